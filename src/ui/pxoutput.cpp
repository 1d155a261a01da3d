/*
 * Presents a finished report in a modal window of fixed size and acts on its three buttons. The
 * text is held by the view Memo1, which is filled from outside through Lines() before the window
 * is shown; showEvent then refreshes the view, and both saving and printing draw on it. The window
 * is hidden, not destroyed, when the user goes back, so the last save name and the printer's
 * settings are still there at the next report. Saving and printing catch exceptions and turn them
 * into a message.
 */
#include "pxoutput.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPrintDialog>
#include <QPushButton>

#include <cstring>

#include "apperror.h"
#include "atomicfile.h"
#include "textprinter.h"

TPXout* PXout = nullptr;

namespace {

constexpr char kCaption[] = "Pravex Output";
constexpr int kClientWidth = 616;
constexpr int kClientHeight = 346;
constexpr int kButtonWidth = 89;
constexpr int kButtonHeight = 33;
constexpr int kButtonTop = 304;
constexpr int kResumeLeft = 64;
constexpr int kPrintLeft = 272;
constexpr int kSaveLeft = 480;
constexpr int kMemoLeft = 13;
constexpr int kMemoTop = 8;
constexpr int kMemoWidth = 588;
constexpr int kMemoHeight = 289;
constexpr char kResumeText[] = "Resume";
constexpr char kResumeHint[] = "Return to assumptions input";
constexpr char kPrintText[] = "Print";
constexpr char kSaveText[] = "Save";
constexpr char kDesignerLine[] = "Memo1";

constexpr char kMemoFontFamily[] = "Courier New";
constexpr int kMemoFontPoints = 10;  // 13 pixels at 96 dpi

constexpr char kSaveDialogTitle[] = "Save Pravex Output";
constexpr char kSaveFilter[] = "Text files (*.TXT)";
constexpr char kSaveSuffix[] = "txt";
constexpr char kInitialSaveName[] = "pxout.txt";
constexpr char kCannotCreate[] = "Cannot create file %1";
constexpr char kCannotWrite[] = "Cannot write file %1: %2";
constexpr char kCannotReplace[] = "Cannot replace file %1: %2";

// Words the message by the step that failed; only a Create failure leaves the cause out. error()
// is used as an errno value. Commit leaves the switch for the last return, so the function ends
// with a message for any stage.
QString SaveErrorMessage(const pravex::AtomicFileError& error, const QString& fileName)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    const QString cause = QString::fromLocal8Bit(std::strerror(error.error()));
    switch (error.stage()) {
    case pravex::AtomicFileError::Stage::Create: return QString::fromLatin1(kCannotCreate).arg(shown);
    case pravex::AtomicFileError::Stage::Write: return QString::fromLatin1(kCannotWrite).arg(shown, cause);
    case pravex::AtomicFileError::Stage::Commit: break;
    }
    return QString::fromLatin1(kCannotReplace).arg(shown, cause);
}

}  // namespace

QFont TPXout::ReportFont()
{
    QFont font(QString::fromLatin1(kMemoFontFamily));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // QFontInfo describes the font actually matched, not the one asked for. Where "Courier New" is
    // missing and its substitute is proportional, the report's columns would not line up, so the
    // system's fixed font takes over. Size and weight are set afterwards so that they hold for
    // either font.
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(kMemoFontPoints);
    font.setBold(true);
    return font;
}

TPXout::TPXout(QWidget* parent, std::size_t capacityBytes) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    setSizeGripEnabled(false);

    Save = new QPushButton(QString::fromLatin1(kSaveText), this);
    Save->setGeometry(kSaveLeft, kButtonTop, kButtonWidth, kButtonHeight);
    Resume = new QPushButton(QString::fromLatin1(kResumeText), this);
    Resume->setGeometry(kResumeLeft, kButtonTop, kButtonWidth, kButtonHeight);
    Resume->setToolTip(QString::fromLatin1(kResumeHint));
    Memo1 = new pravex::ReportView(this, capacityBytes);
    Memo1->setGeometry(kMemoLeft, kMemoTop, kMemoWidth, kMemoHeight);
    Memo1->setFont(ReportFont());
    Memo1->Append(kDesignerLine);
    print = new QPushButton(QString::fromLatin1(kPrintText), this);
    print->setGeometry(kPrintLeft, kButtonTop, kButtonWidth, kButtonHeight);

    // Enter presses the button that has the focus, as on the old platform.
    for (QPushButton* button : {Save, Resume, print}) {
        button->setAutoDefault(true);
        button->setDefault(false);
    }
    // The Tab key goes Save, Resume, Memo1, Print, which differs from the order on screen, where
    // Resume is at 64, Print at 272 and Save at 480.
    setTabOrder(Save, Resume);
    setTabOrder(Resume, Memo1);
    setTabOrder(Memo1, print);

    SaveDialog1 = new QFileDialog(this, QString::fromLatin1(kSaveDialogTitle));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilter(QString::fromLatin1(kSaveFilter));
    SaveDialog1->setDefaultSuffix(QString::fromLatin1(kSaveSuffix));
    // Qt's own dialog on every platform: the same dialog for every user, and
    // one that a test can answer.
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog, true);
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, false);
    saveFileName_ = QString::fromLatin1(kInitialSaveName);

    PrintDialog1 = nullptr;  // made for each print, see printClick

    connect(Resume, &QPushButton::clicked, this, &TPXout::ResumeClick);
    connect(Save, &QPushButton::clicked, this, &TPXout::SaveClick);
    connect(print, &QPushButton::clicked, this, &TPXout::printClick);
}

TPXout::~TPXout()
{
    // Another window may be the current one; clearing the global only when it points here leaves
    // that one reachable.
    if (PXout == this) PXout = nullptr;
}

void TPXout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Memo1->Refresh();
    // Repeated at every showing, since the focus may have been left elsewhere. As the button is
    // auto-default, Enter then goes back to the input.
    Resume->setFocus(Qt::OtherFocusReason);
}

void TPXout::ResumeClick()
{
    done(QDialog::Accepted);
}

void TPXout::reject()
{
    // Ends with Accepted like the Resume button, so exec gives the same result however the window
    // is left.
    ResumeClick();
}

void TPXout::SaveClick()
{
    SaveDialog1->selectFile(saveFileName_);
    if (SaveDialog1->exec() != QDialog::Accepted) return;
    const QStringList chosen = SaveDialog1->selectedFiles();
    if (chosen.isEmpty()) return;
    const QString fileName = chosen.front();
    // Remembered before the write is tried, so after a failure the dialog starts from the same
    // name.
    saveFileName_ = fileName;
    try {
        pravex::WriteFileAtomically(QFile::encodeName(fileName).toStdString(), Memo1->Text());
    } catch (const pravex::AtomicFileError& error) {
        // Caught ahead of the general handler because this error knows its stage, and the message
        // can then name the file.
        ShowApplicationError(this, SaveErrorMessage(error, fileName));
    } catch (...) {
        ShowApplicationError(this, CurrentErrorText());
    }
}

void TPXout::printClick()
{
    // A new dialog each time: Qt's dialog reads the printer's settings when it
    // is made, so the last choices (a printer, or a PDF file) are offered again.
    delete PrintDialog1;
    // The pointer starts as null, so the delete before the first print does nothing. The dialog
    // works on printer_, which outlives it and so carries the choices over.
    PrintDialog1 = new QPrintDialog(&printer_, this);
    // Printing to a file stays: it is how Qt offers printing to PDF.
    PrintDialog1->setOption(QAbstractPrintDialog::PrintPageRange, false);
    PrintDialog1->setOption(QAbstractPrintDialog::PrintSelection, false);
    PrintDialog1->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (PrintDialog1->exec() != QDialog::Accepted) return;
    try {
        pravex::PrintReport(printer_, Memo1->font(), *Memo1);
    } catch (...) {
        ShowApplicationError(this, CurrentErrorText());
    }
}
