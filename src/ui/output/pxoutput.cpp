#include "ui/output/pxoutput.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "ui/common/apperror.h"
#include "scenario/atomicfile.h"
#include "ui/output/outputboxes.h"
#include "ui/common/programsettings.h"
#include "ui/output/textprinter.h"
#include "ui/common/widgets.h"
#include "ui/common/windowsize.h"

namespace pravex {

TPXout* PXout = nullptr;

namespace {

constexpr char kCaption[] = "Pravex Output";
constexpr int kClientWidth = 616;
constexpr int kClientHeight = 346;
constexpr Box kMemo1{13, 8, 588, 289};
constexpr ButtonSpec kResume{"Resume", "Resume", "Return to assumptions input", {64, 304, 89, 33}};
constexpr ButtonSpec kPrint{"print", "Print", "", {272, 304, 89, 33}};
constexpr ButtonSpec kSave{"Save", "Save", "", {480, 304, 89, 33}};
constexpr char kDesignerLine[] = "Memo1";

constexpr char kMemoFontFamily[] = "Courier New";
constexpr int kMemoFontPoints = 10;  // 13 pixels at 96 dpi

constexpr char kSaveDialogTitle[] = "Save Pravex Output";
constexpr char kSaveFilter[] = "Text files (*.TXT)";
constexpr char kSaveSuffix[] = "txt";
constexpr char kInitialSaveName[] = "pxout.txt";

}  // namespace

QFont TPXout::ReportFont()
{
    QFont font(Latin1(kMemoFontFamily));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(kMemoFontPoints);
    font.setBold(true);
    return font;
}

TPXout::TPXout(QWidget* parent, std::size_t capacityBytes) : QDialog(parent)
{
    setWindowTitle(Latin1(kCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(false);

    // The menu bar above the client area: the window grows by its height
    // only, and the components keep their places in the client area.
    const MenuFrame frame = BuildMenuFrame(this, kClientWidth, kClientHeight, "client");
    MenuBar = frame.menuBar;
    Client = frame.client;

    // Enter presses the button that has the focus, as on the old platform.
    Save = MakeButton(kSave, Client);
    Resume = MakeButton(kResume, Client);
    session_ = std::make_unique<pravex::ReportSession>(capacityBytes);
    Memo1 = new pravex::ReportView(Client, session_->Store());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Place(Memo1, kMemo1);
    Memo1->setFont(ReportFont());
    Memo1->Append(kDesignerLine);
    print = MakeButton(kPrint, Client);
    ReportElsewhere = new QLabel(Latin1(kReportElsewhere), Client);
    ReportElsewhere->setAlignment(Qt::AlignCenter);
    Place(ReportElsewhere, kMemo1);
    ReportElsewhere->hide();

    setTabOrder(Save, Resume);
    setTabOrder(Resume, Memo1);
    setTabOrder(Memo1, print);
    // Without a default of its own the dialog would make the first button
    // after the focus its default when shown, which is Print, and so a key
    // that no focused button takes would print. Resume, which has the first
    // focus, is the one a button gives the default back to.
    Resume->setDefault(true);

    SaveDialog1 = nullptr;  // made when first used: start-up looks at no folder
    saveFileName_ = Latin1(kInitialSaveName);

    PrintDialog1 = nullptr;  // made for each print, see printClick

    connect(Resume, &QPushButton::clicked, this, &TPXout::ResumeClick);
    connect(Save, &QPushButton::clicked, this, &TPXout::SaveClick);
    connect(print, &QPushButton::clicked, this, &TPXout::printClick);
    BuildMenus();
    layout()->activate();  // the fixed size, now that the menus are known
}

QFileDialog* TPXout::MakeSaveDialog(const char* title, const char* filter, const char* suffix,
                                    const char* folderName)
{
    auto* dialog = new QFileDialog(this, Latin1(title), pravex::StartFolder(folderName));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(Latin1(filter));
    dialog->setDefaultSuffix(Latin1(suffix));
    // Qt's own dialog on every platform: the same dialog for every user, and
    // one that a test can answer.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    return dialog;
}

TPXout::~TPXout()
{
    if (PXout == this) PXout = nullptr;
    // The view shows the session's lines: it goes first.
    delete Memo1;
}

void TPXout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    pravex::KeepOnScreen(*this);
    Memo1->Refresh();
    Resume->setFocus(Qt::OtherFocusReason);
}

void TPXout::TakeBackView()
{
    Memo1->setParent(Client);
    Place(Memo1, kMemo1);
    setTabOrder(Resume, Memo1);
    setTabOrder(Memo1, print);
    ReportElsewhere->hide();
    Memo1->show();
}

void TPXout::ResumeClick()
{
    if (findBox_) findBox_->hide();
    done(QDialog::Accepted);
}

void TPXout::reject()
{
    ResumeClick();
}

void TPXout::SaveClick()
{
    if (!SaveDialog1) SaveDialog1 = MakeSaveDialog(kSaveDialogTitle, kSaveFilter, kSaveSuffix, pravex::kReportSaveDialog);
    SaveDialog1->selectFile(saveFileName_);
    if (SaveDialog1->exec() != QDialog::Accepted) return;
    const QStringList chosen = SaveDialog1->selectedFiles();
    if (chosen.isEmpty()) return;
    const QString fileName = chosen.front();
    saveFileName_ = fileName;
    pravex::RememberFolder(pravex::kReportSaveDialog, fileName);
    try {
        pravex::WriteFileAtomically(QFile::encodeName(fileName).toStdString(), Session().Lines().Text());
    } catch (...) {
        ShowSaveError(fileName);
    }
}

void TPXout::ShowSaveError(const QString& fileName)
{
    try {
        throw;
    } catch (const pravex::AtomicFileError& error) {
        const std::string shown = QFile::encodeName(QDir::toNativeSeparators(fileName)).toStdString();
        ShowApplicationError(this, QString::fromLocal8Bit(pravex::AtomicFileMessage(error, shown)));
    } catch (...) {
        ShowApplicationError(this, CurrentErrorText());
    }
}

void TPXout::printClick()
{
    PrintJob(false);
}

}  // namespace pravex
