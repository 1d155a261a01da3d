// The output window's menus and the commands they hold beside Save, Print
// and Resume (also in the File menu): the CSV table, printing with page headers, the preview, copy,
// find, go to a section, the chart and the Report window.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProgressDialog>

#include <sstream>
#include <string>

#include "ui/common/apperror.h"
#include "ui/common/freedmemory.h"
#include "scenario/atomicfile.h"
#include "ui/chart/chartwindow.h"
#include "report/csvtable.h"
#include "ui/output/outputboxes.h"
#include "ui/common/programsettings.h"
#include "ui/output/layoutjob.h"
#include "ui/output/printfile.h"
#include "ui/output/pxoutput.h"
#include "ui/common/reportjob.h"
#include "session/reportsections.h"
#include "ui/output/reportpreview.h"
#include "ui/output/reportwindow.h"
#include "report/section.h"

namespace pravex {

namespace {

constexpr char kFileMenu[] = "&File";
constexpr char kSaveItem[] = "&Save...";
constexpr char kSaveCsvItem[] = "Save &as CSV...";
constexpr char kPrintItem[] = "&Print...";
constexpr char kPrintHeadersItem[] = "Print with page &headers...";
constexpr char kPreviewItem[] = "Print Pre&view...";
// What the Resume button does, by its name.
constexpr char kResumeItem[] = "&Resume";
constexpr char kEditMenu[] = "&Edit";
constexpr char kCopyItem[] = "&Copy";
constexpr char kCopyTableItem[] = "Copy &table";
constexpr char kSelectAllItem[] = "Select &All";
constexpr char kFindItem[] = "&Find...";
constexpr char kFindNextItem[] = "Find &Next";
constexpr char kFindPreviousItem[] = "Find Pre&vious";
constexpr char kViewMenu[] = "&View";
constexpr char kChartItem[] = "C&hart...";
// The object name of the page range group in Qt's own print dialog.
constexpr char kQtPageRangeGroup[] = "gbPrintRange";
constexpr char kGoToItem[] = "&Go to Cut-point...";
constexpr char kReportItem[] = "&Report window...";
constexpr int kProgressSteps = 1000;

QString Text(const char* text) { return QString::fromLatin1(text); }

// The report's lines as one text, CR LF after each, as the CSV file holds
// them.
class TextRows : public pravex::LineSink {
public:
    void Append(std::string_view line) override
    {
        text.append(line);
        text.append(pravex::kLineEnd);
    }
    std::string text;
};

// The CSV table's head row, cell by cell: Copy table's head.
std::vector<std::string> CsvHeadCells(const pravex::ReportPlan& plan)
{
    std::vector<std::string> cells;
    std::istringstream head(pravex::CsvHeadRow(plan));
    for (std::string cell; std::getline(head, cell, pravex::kCsvSeparator);) cells.push_back(cell);
    return cells;
}

// A menu item with its shortcut, which works while the window is active.
template <typename Receiver, typename Slot>
QAction* AddItem(QMenu* menu, const char* text, const QKeySequence& keys, Receiver* receiver, Slot slot)
{
    QAction* action = menu->addAction(Text(text));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, receiver, slot);
    return action;
}

}  // namespace

void TPXout::BuildMenus()
{
    QMenu* file = MenuBar->addMenu(Text(kFileMenu));
    SaveAction = AddItem(file, kSaveItem, QKeySequence::Save, this, &TPXout::SaveClick);
    SaveCsvAction = AddItem(file, kSaveCsvItem, {}, this, &TPXout::SaveCsvClick);
    file->addSeparator();
    PrintAction = AddItem(file, kPrintItem, QKeySequence::Print, this, &TPXout::printClick);
    PrintHeadersAction = AddItem(file, kPrintHeadersItem, {}, this, &TPXout::PrintWithHeadersClick);
    PreviewAction = AddItem(file, kPreviewItem, {}, this, &TPXout::PreviewClick);
    file->addSeparator();
    ResumeAction = AddItem(file, kResumeItem, QKeySequence::Close, this, &TPXout::ResumeClick);

    QMenu* edit = MenuBar->addMenu(Text(kEditMenu));
    CopyAction = AddItem(edit, kCopyItem, QKeySequence::Copy, Memo1, &pravex::ReportView::Copy);
    CopyTableAction = AddItem(edit, kCopyTableItem, {}, this, &TPXout::CopyTableClick);
    SelectAllAction = AddItem(edit, kSelectAllItem, QKeySequence::SelectAll, Memo1, &pravex::ReportView::SelectAll);
    edit->addSeparator();
    FindAction = AddItem(edit, kFindItem, QKeySequence::Find, this, &TPXout::FindClick);
    FindNextAction = AddItem(edit, kFindNextItem, QKeySequence::FindNext, this, &TPXout::FindNextClick);
    FindPreviousAction = AddItem(edit, kFindPreviousItem, QKeySequence::FindPrevious, this, &TPXout::FindPreviousClick);

    QMenu* view = MenuBar->addMenu(Text(kViewMenu));
    ChartAction = AddItem(view, kChartItem, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this, &TPXout::ChartClick);
    GoToAction = AddItem(view, kGoToItem, QKeySequence(Qt::CTRL | Qt::Key_G), this, &TPXout::GoToClick);
    ReportAction = AddItem(view, kReportItem, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this, &TPXout::ReportClick);
    menus_ = {file, edit, view};

    Memo1->SetContextActions({CopyAction, CopyTableAction, SelectAllAction});
}

std::optional<int> TPXout::CaretCutPoint() const
{
    return Session().CutPointAt(Memo1->Caret().line);
}

void TPXout::CopyTableClick()
{
    const pravex::ReportSection* section = Session().SectionHolding(Memo1->Caret().line);
    if (!section) return;
    const pravex::BoundedReportLines& lines = Session().Lines();
    const std::string table = pravex::SectionTable(
        *section, [&lines](std::size_t i) { return lines.LineView(i); }, CsvHeadCells(Session().Plan()));
    QApplication::clipboard()->setText(QString::fromLatin1(table.data(), static_cast<qsizetype>(table.size())));
}

void TPXout::FindClick()
{
    if (!findBox_) {
        findBox_ = new FindBox(this);
        connect(findBox_, &FindBox::FindRequested, this, [this](const QString&, bool forward) { Find(forward); });
        // F3 and Shift+F3 work in the box as in the window.
        findBox_->addAction(FindNextAction);
        findBox_->addAction(FindPreviousAction);
    }
    findBox_->Open();
}

void TPXout::Find(bool forward)
{
    if (!findBox_ || findBox_->Text().isEmpty()) return FindClick();
    findBox_->ShowResult(Memo1->Find(findBox_->Text(), forward));
}

void TPXout::FindNextClick()
{
    Find(true);
}

void TPXout::FindPreviousClick()
{
    Find(false);
}

void TPXout::GoToClick()
{
    const pravex::SectionIndex& sections = Session().Sections();
    if (sections.empty()) return;
    const std::optional<std::size_t> chosen = ChooseSection(this, sections, Memo1->Caret().line);
    if (chosen) Memo1->GoToLine(sections[*chosen].heading);
}

void TPXout::ChartClick()
{
    pravex::ShowChartWindow(this, Session().Source(), Session().Plan(), CaretCutPoint());
}

void TPXout::ReportClick()
{
    pravex::ReportWindow* window = pravex::FindReportWindow(this);
    if (!window) {
        window = new pravex::ReportWindow(this, Memo1, menus_);
        connect(window, &pravex::ReportWindow::Closing, this, &TPXout::TakeBackView);
        ReportElsewhere->show();
    }
    window->show();
    window->raise();
    window->activateWindow();
    Memo1->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> TPXout::ChooseCsvFile()
{
    if (!csvDialog_) {
        csvDialog_ = MakeSaveDialog(kCsvDialogTitle, kCsvFilter, kCsvSuffix, pravex::kCsvSaveDialog);
        csvFileName_ = Text(kInitialCsvName);
    }
    csvDialog_->selectFile(csvFileName_);
    if (csvDialog_->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = csvDialog_->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    csvFileName_ = chosen.front();
    pravex::RememberFolder(pravex::kCsvSaveDialog, csvFileName_);
    return csvFileName_;
}

// The rows are computed again from the scenario, with every digit the
// engine holds: the same file as pravex-report --format csv writes. They
// are computed as Crunch computes a report, on the job's threads with a
// progress box whose Cancel keeps the file as it was.
void TPXout::SaveCsvClick()
{
    const std::optional<QString> fileName = ChooseCsvFile();
    if (!fileName) return;
    TextRows rows;
    QString error;
    bool completed = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        ReportJob job(this, Session(), Lines(), 0, CsvGate);
        completed = job.RunComputation(
            [plan = Session().Plan(), &rows](const pravex::FastReportOptions& options) {
                pravex::WriteCsvTable(plan, rows, options);
            },
            kCsvProgressLabel, error);
    }
    if (!error.isNull()) return ShowApplicationError(this, error);
    if (!completed) return;  // cancelled
    try {
        pravex::WriteFileAtomically(QFile::encodeName(*fileName).toStdString(), rows.text);
    } catch (...) {
        ShowSaveError(*fileName);
    }
}

pravex::PageFrame TPXout::Frame() const
{
    const QString name = QString::fromStdString(Session().ScenarioName());
    pravex::PageFrame frame;
    const pravex::BoundedReportLines& lines = Session().Lines();
    frame.title = lines.Count() > 0 ? QString::fromStdString(lines.Line(0)) : Text(pravex::kTitleLine);
    frame.name = name.isEmpty() ? Text(kUnnamedScenario) : name;
    frame.date = QDate::currentDate().toString(Qt::ISODate);
    return frame;
}

pravex::PrintOptions TPXout::Options(bool headers, const pravex::PageFrame& frame) const
{
    pravex::PrintOptions options;
    if (!headers) return options;
    options.frame = &frame;
    for (const pravex::ReportSection& section : Session().Sections()) options.sectionStarts.push_back(section.first);
    return options;
}

namespace {

// With CUPS, Qt's print dialog shows its group of page ranges whenever the
// range is not offered, for the server to pick the pages. The group moves
// into a hidden holder of the dialog's own, where the dialog may show it
// unseen (its pointers stay valid); "Print all" stays chosen.
void HidePageRanges(QPrintDialog& dialog)
{
    dialog.printer()->setPrintRange(QPrinter::AllPages);
    auto* range = dialog.findChild<QWidget*>(QString::fromLatin1(kQtPageRangeGroup));
    if (!range) return;
    auto* holder = new QWidget(&dialog);
    holder->hide();
    range->setParent(holder);
}

}  // namespace

bool TPXout::ChoosePrinter()
{
    // A new dialog each time: Qt's dialog reads the printer's settings when it
    // is made, so the last choices (a printer, or a PDF file) are offered again.
    delete PrintDialog1;
    PrintDialog1 = new QPrintDialog(&printer_, this);
    // Printing to a file stays: it is how Qt offers printing to PDF.
    PrintDialog1->setOption(QAbstractPrintDialog::PrintPageRange, false);
    PrintDialog1->setOption(QAbstractPrintDialog::PrintSelection, false);
    PrintDialog1->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    HidePageRanges(*PrintDialog1);
    return PrintDialog1->exec() == QDialog::Accepted;
}

std::optional<int> TPXout::CountPagesOnWorker(pravex::PrintOptions options, const char* title)
{
    int pages = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pravex::LayoutJob job(this, Text(title), CountGate);
    const bool counted = job.Run([&](const pravex::LayoutJob::Watch& watch) {
        watch(options, pravex::kCountProgressLabel);
        pages = pravex::CountPages(printer_, Memo1->font(), Session().Lines(), options);
    });
    QApplication::restoreOverrideCursor();
    if (!counted) return std::nullopt;
    return pages;
}

bool TPXout::ConfirmPages(int pages, const char* question)
{
    if (pages <= kAskPages) return true;
    QMessageBox box(QMessageBox::Question, Text(kManyPagesTitle), Text(question).arg(pages),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TPXout::PrintWithHeadersClick()
{
    PrintJob(true);
}

// The pages are counted first on the worker, with the progress box and
// Cancel of a long count; the question about a long job follows. The job
// is drawn in slices of lines; between them the progress box is brought up
// to date and its Cancel seen. A PDF file is printed as a save
// writes one: a cancelled or failed job keeps the file that was there.
void TPXout::PrintJob(bool headers)
{
    if (ChoosePrinter()) PrintChosen(headers, true);
}

void TPXout::PrintChosen(bool headers, bool ask)
{
    const pravex::PageFrame frame = Frame();
    pravex::PrintOptions options = Options(headers, frame);
    const QString fileName = printer_.outputFormat() == QPrinter::PdfFormat ? printer_.outputFileName() : QString();
    const std::optional<int> counted = CountPagesOnWorker(options, kPrintingTitle);
    if (!counted) return;
    const int pages = *counted;
    if (ask && !ConfirmPages(pages, kManyPages)) return;
    // The pages' feet need not count them again.
    options.pages = pages;
    try {
        std::unique_ptr<QProgressDialog> progress;
        if (pages > kQuietPages) {
            progress = std::make_unique<QProgressDialog>(Text(kPrintingLabel).arg(1).arg(pages),
                                                         QString::fromLatin1(kCancelText), 0, kProgressSteps, this);
            progress->setWindowTitle(Text(kPrintingTitle));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            progress->setAutoClose(false);
            progress->setAutoReset(false);
            progress->show();
            options.progress = [&progress, pages](std::size_t done, std::size_t total) {
                const double share = static_cast<double>(done) / static_cast<double>(total);
                progress->setValue(static_cast<int>(share * kProgressSteps));
                progress->setLabelText(Text(kPrintingLabel).arg(1 + static_cast<int>(share * (pages - 1))).arg(pages));
                QCoreApplication::processEvents();
                return !progress->wasCanceled();
            };
        }
        pravex::PrintFile file(printer_);
        options.outputName = file.Name();
        pravex::PrintReport(printer_, Memo1->font(), Session().Lines(), options);
        file.Commit();
    } catch (const pravex::PrintCancelled&) {
    } catch (...) {
        if (fileName.isEmpty()) ShowApplicationError(this, CurrentErrorText());
        else ShowSaveError(fileName);
    }
}

// A long report is asked about first, as a long print is, once its pages
// are counted on the worker. The preview's
// Print asks through this window's print dialog, the one without page
// ranges, with the paper the preview shows, and prints the pages on show:
// the report laid out again, with page headers or without.
void TPXout::PreviewClick()
{
    const std::optional<int> pages = CountPagesOnWorker({}, pravex::kPreviewTitle);
    if (!pages || !ConfirmPages(*pages, kManyPagesPreview)) return;
    const std::optional<bool> printHeaders = ShowPreview();
    // The preview's pages are freed by now.
    pravex::ReturnFreedMemory();
    if (printHeaders) PrintChosen(*printHeaders, false);
}

std::optional<bool> TPXout::ShowPreview()
{
    std::vector<std::size_t> starts;
    for (const pravex::ReportSection& section : Session().Sections()) starts.push_back(section.first);
    pravex::ReportPreview preview(this, printer_, Memo1->font(), Session().Lines(), Frame(), std::move(starts));
    preview.Gate = PreviewGate;
    bool printAsked = false;
    connect(preview.PrintAction, &QAction::triggered, &preview, [this, &preview, &printAsked] {
        printer_.setPageLayout(preview.Printer().pageLayout());
        if (!ChoosePrinter()) return;
        printAsked = true;
        preview.accept();
    });
    if (!preview.LayOutFirst()) return std::nullopt;
    preview.exec();
    if (!printAsked) return std::nullopt;
    return preview.Headers();
}

}  // namespace pravex
