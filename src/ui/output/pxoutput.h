// PXoutput: the output window, which shows the report, saves it as a text
// file or a table of comma-separated values, prints it, and goes back to the
// input window. Its menu bar sits above the client area.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPrinter>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "report/engine/fastreport.h"
#include "session/reportsession.h"
#include "ui/output/reportview.h"
#include "scenario/scenario.h"
#include "ui/output/textprinter.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QPrintDialog;
class QPushButton;

namespace pravex {

class FindBox;

class TPXout : public QDialog {
    Q_OBJECT
public:
    explicit TPXout(QWidget* parent = nullptr,
                    std::size_t capacityBytes = pravex::ReportView::kDefaultCapacityBytes);
    ~TPXout() override;

    // The view's lines, into which Crunch writes the report.
    pravex::ReportLines& Lines() { return *Memo1; }

    // The printer the print dialog sets up; it keeps the user's choices for
    // the rest of the run.
    QPrinter& Printer() { return printer_; }
    // The name the save dialog starts from.
    const QString& SaveFileName() const { return saveFileName_; }

    // The view's font: "Courier New" (Liberation Mono on Debian), else the
    // system's fixed-pitch font; bold, 10 points.
    static QFont ReportFont();

    // The report shown: its scenario, plan and name, its lines and
    // sections. Crunch's job begins it; the CSV table, the chart, Copy
    // table, Go to Cut-point and the page headers read it.
    pravex::ReportSession& Session() { return *session_; }
    const pravex::ReportSession& Session() const { return *session_; }
    // Called on the print preview's layout thread at each of its progress
    // reports: a test holds the layout there (ReportPreview::Gate).
    std::function<void()> PreviewGate;
    // Called on the thread that counts the pages before Print and Print
    // Preview, at each of its progress reports: a test holds the count there.
    std::function<void()> CountGate;
    // Called on the CSV table's writing thread after each progress report,
    // before the engine looks at the cancel flag: a test holds the save
    // there (ReportJob::ProgressGate).
    std::function<void(const pravex::ReportProgress&)> CsvGate;
    // The cut-point of the section that holds the caret; none without one.
    std::optional<int> CaretCutPoint() const;
    // The page headers' texts for the report shown.
    pravex::PageFrame Frame() const;

    // Components in their declaration order.
    QPushButton* Save;
    QPushButton* Resume;
    pravex::ReportView* Memo1;
    QFileDialog* SaveDialog1;
    QPushButton* print;
    QPrintDialog* PrintDialog1;

    // Above the client area, which holds the components as they were laid out.
    QMenuBar* MenuBar;
    QWidget* Client;
    // File
    QAction* SaveAction;
    QAction* SaveCsvAction;
    QAction* PrintAction;
    QAction* PrintHeadersAction;
    QAction* PreviewAction;
    QAction* ResumeAction;
    // Edit
    QAction* CopyAction;
    QAction* CopyTableAction;
    QAction* SelectAllAction;
    QAction* FindAction;
    QAction* FindNextAction;
    QAction* FindPreviousAction;
    // View
    QAction* ChartAction;
    QAction* GoToAction;
    QAction* ReportAction;
    // Where the view stands while the Report window holds it.
    QLabel* ReportElsewhere;

    FindBox* Finder() const { return findBox_; }

public slots:
    void ResumeClick();
    void SaveClick();
    void printClick();
    void SaveCsvClick();
    void PrintWithHeadersClick();
    void PreviewClick();
    void CopyTableClick();
    void FindClick();
    void FindNextClick();
    void FindPreviousClick();
    void GoToClick();
    // The Chart window for this report, at the caret's cut-point.
    void ChartClick();
    // The Report window, which holds the view until it closes.
    void ReportClick();

    // Escape and the title bar's close button come here.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenus();
    // Places the view back in the client area, as laid out.
    void TakeBackView();
    // A save dialog of Qt's own that asks before it replaces a file.
    // Starts in the folder the dialog of this name was last used in.
    QFileDialog* MakeSaveDialog(const char* title, const char* filter, const char* suffix, const char* folderName);
    void Find(bool forward);
    bool ChoosePrinter();
    // Prints with or without page headers: asks first for a long job, shows
    // its progress with Cancel.
    void PrintJob(bool headers);
    // The same on the printer chosen; `ask`: whether a long job asks first.
    void PrintChosen(bool headers, bool ask);
    // The preview over the report until it closes. When its Print chose a
    // printer: whether its pages had headers.
    std::optional<bool> ShowPreview();
    pravex::PrintOptions Options(bool headers, const pravex::PageFrame& frame) const;
    // The pages the report takes with these options, counted on the worker
    // (LayoutJob) under the title given; none when the user cancelled or the
    // count failed (its message is shown).
    std::optional<int> CountPagesOnWorker(pravex::PrintOptions options, const char* title);
    bool ConfirmPages(int pages, const char* question);
    std::optional<QString> ChooseCsvFile();
    // The error box for a save that failed; call it inside the catch block.
    void ShowSaveError(const QString& fileName);

    QPrinter printer_{QPrinter::HighResolution};
    QString saveFileName_;
    QFileDialog* csvDialog_ = nullptr;  // made when first used
    QString csvFileName_;
    FindBox* findBox_ = nullptr;        // made when first used
    QList<QMenu*> menus_;               // File, Edit, View
    std::unique_ptr<pravex::ReportSession> session_;
};

extern TPXout* PXout;

// The output window's fixed texts beside the layout's.
inline constexpr char kUnnamedScenario[] = "Untitled scenario";
inline constexpr char kManyPagesTitle[] = "Print";
inline constexpr char kManyPages[] = "The report takes %1 pages. Print all %1 pages?";
inline constexpr char kManyPagesPreview[] = "The report takes %1 pages. Show all %1 pages?";
inline constexpr char kPrintingTitle[] = "Printing";
inline constexpr char kPrintingLabel[] = "Printing page %1 of %2...";
inline constexpr char kCsvDialogTitle[] = "Save Pravex Table as CSV";
inline constexpr char kCsvFilter[] = "CSV files (*.csv)";
inline constexpr char kCsvSuffix[] = "csv";
inline constexpr char kInitialCsvName[] = "pxout.csv";
inline constexpr char kCancelText[] = "Cancel";
inline constexpr char kReportElsewhere[] = "The report is shown in the Report window.";
// A job longer than this asks first; one longer than kQuietPages shows its
// progress.
inline constexpr int kAskPages = 100;
inline constexpr int kQuietPages = 10;

}  // namespace pravex
