// The Tools windows (Design, Interpret, Survey): one of each kind per input
// window, a direct child of it, brought to the front when asked for again;
// and the shell they share.
//
// The shell holds what every Tools window does alike: its entry fields built
// from a table (caption, title, entry rule), the answer and the status line,
// the job where the newest entries win, with its progress and Cancel shown
// once a run has taken half a second (Escape cancels a running job and
// closes the window when none runs), Copy, Save as CSV and Save chart, and
// the size kept from the last run. Its fields show their form's tooltip,
// take typing in insert mode, and a wrong entry left is told in the status
// line in the form's words, never in a box. A window adds only its own widgets and
// what it computes.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "scenario/scenario.h"

namespace pravex::forms {
struct Field;
}

class QComboBox;
class QGridLayout;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace pravex {

class ChartView;
class NumericField;
class ToolJob;

// The owner's open window of this kind, if any.
template <class Window>
Window* FindToolWindow(const QWidget* owner)
{
    return owner ? owner->findChild<Window*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The owner's window of this kind, made by `make` when there is none, shown
// in front.
template <class Window, class Make>
Window* ShowToolWindow(QWidget* owner, Make make)
{
    Window* window = FindToolWindow<Window>(owner);
    if (!window) window = make();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// What tells one Tools window from another in the shell.
struct ToolLook {
    const char* objectName;
    const char* caption;     // the title bar's and the message boxes'
    const char* sizeKey;     // where the window's size is kept
    QSize defaultSize;
    QSize minimumSize;
    const char* csvName;     // Save as CSV's file name to start with (empty: no Save as CSV)
};

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    ~ToolWindow() override;

    QLabel* Answer = nullptr;  // the command line's paragraph
    QLabel* Status = nullptr;  // computing, or the entry that is wrong and why
    // Shown once a run has taken kProgressDelayMs: how far it is, and Cancel
    // (or Escape), after which the window says "Cancelled" and the next edit
    // starts a new run.
    QProgressBar* Progress = nullptr;
    QPushButton* CancelSearch = nullptr;
    QPushButton* Copy = nullptr;       // where the window has them
    QPushButton* SaveCsv = nullptr;
    QPushButton* SaveChart = nullptr;
    QPushButton* Close = nullptr;

    // The window's job, for tests that hold it.
    ToolJob* Job() const { return job_; }

    // The command line's CSV bytes for the answer on show.
    virtual std::string CsvBytes() const { return {}; }
    // Writes CsvBytes() to the file (replaced only when complete); false with
    // a message box when it cannot or the window refuses (CsvRefused).
    bool SaveCsvTo(const QString& path);

    static constexpr int kProgressDelayMs = 500;
    static constexpr int kFieldWidth = 96;

public slots:
    void CancelSearchClick();
    void CopyClick();
    void SaveCsvClick();
    void SaveChartClick();

protected:
    // The job becomes the window's child.
    ToolWindow(QWidget* owner, const ToolLook& look, ToolJob* job);

    // Building, in the order the window is drawn (which Tab follows): the
    // window's fields, then StartContent, its pages, its buttons, and
    // FinishWindow last.
    //
    // The field's caption at (row, column) and the field beside it; each
    // edit runs InputsChanged. Caption and entry rule are a row of the
    // window's field table, which the window keeps in one place; the title
    // and the tooltip are the form's field's.
    NumericField* AddField(QGridLayout* grid, int row, int column, const char* caption, const forms::Field& form,
                           const FieldSpec& spec);
    // A field of the window's own, not a form's: insert mode, and no box
    // on a wrong entry left (the window tells it beside the field).
    void TakeField(NumericField* field);
    // The models in the order of design::Model, each edit InputsChanged; the
    // tooltip the form's model field's.
    QComboBox* AddModelBox(QGridLayout* grid, int row, int column, const char* caption, const forms::Field& form);
    // Tab goes down each column of the grid's fields and boxes, the columns
    // from left to right: the order they are drawn in (set by FinishWindow,
    // once the fields have their last parent).
    void TabDownColumns(QGridLayout* grid) { tabGrids_.push_back(grid); }
    // The scrolling content: the fields, the answer and the status line with
    // the progress and Cancel; the window adds its pages to it.
    QVBoxLayout* StartContent(QLayout* fields);
    QPushButton* AddCopyButton(const char* text);
    QPushButton* AddSaveCsvButton(const char* text);
    QPushButton* AddSaveChartButton(const char* text);  // and Ctrl+S
    // The pages under the status line, taking the height left; under the
    // scrolling content `note` (or room) and the buttons, then Close. The
    // window takes its kept size.
    void FinishWindow(QWidget* pages, QWidget* note, std::initializer_list<QPushButton*> buttons);

    // Runs: the status line back to plain before the entries are judged; a
    // run started on them ("Computing...", the progress after its delay); a
    // run ended; the first wrong entry (marked, when given) and why; a run
    // that failed, in the window's words.
    void ClearStatus();
    void JobStarted();
    void JobEnded();
    void ShowError(NumericField* field, const QString& text);
    void ShowFailure(const QString& text);

    // Writes the bytes to the file (replaced only when complete); false with
    // a message box when it cannot.
    bool SaveBytesTo(const QString& path, const std::string& bytes);
    // Asks for a CSV file to write, the dialog so titled and starting at the
    // name; nothing when the user gives none.
    QString AskForCsvFile(const char* title, const char* name);

    // What the window tells the shell.
    virtual void InputsChanged() = 0;
    virtual void UpdateButtons() = 0;
    // An answer is on show (Copy and Save as CSV have bytes to give).
    virtual bool HasAnswer() const = 0;
    // True (having said why) when the bytes are not to be given now.
    virtual bool CsvRefused() { return false; }
    // The chart to save and its file name to start with; none when there is
    // none to save.
    virtual ChartView* ChartToSave(QString& /*name*/) { return nullptr; }

    const ToolLook& Look() const { return look_; }

    void closeEvent(QCloseEvent* event) override;

private:
    void ShowProgress();
    void EscapePressed();
    // A wrong entry was left: the status line names it unless it names that
    // field already (by the bound another entry sets).
    void FieldLeftInError(NumericField* field);
    static void SetTabDownColumns(QGridLayout* grid);

    ToolLook look_;
    ToolJob* job_;
    QTimer* progressDelay_;
    QWidget* content_ = nullptr;
    QVBoxLayout* upper_ = nullptr;
    std::vector<QGridLayout*> tabGrids_;
    NumericField* errorField_ = nullptr;  // the field the status line names
    std::vector<std::pair<const NumericField*, const forms::Field*>> forms_;  // each form field's form field
};

}  // namespace pravex
