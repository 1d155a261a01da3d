// The Interpret window: what x reactors in a sample of n say about the herd,
// answered as the user types, in the words of pravex-interpret, with a chart
// of P(R <= x | infected at p) against the design prevalence p (alpha and the
// freedom prevalence marked), Copy and Save as CSV giving pravex-interpret's
// CSV bytes.
//
// It belongs to the input window (a window of its own, child of it) and
// starts from its test and herd. The answer is computed on a worker: the
// newest entries win (a run that is overtaken is not shown), and a wrong entry
// (a red field, named with what it takes) shows no answer at all.
#pragma once

#include <QFutureWatcher>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "interpret/interpret.h"
#include "scenario/scenario.h"

class QComboBox;
class QTableWidget;
class QTabWidget;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pravex {

class NumericField;
class TPXIn;

class ChartView;

// One run's answer and chart, for the entries it was started on; or why
// there is none (failure, "not enough memory", say).
struct InterpretResult {
    interpret::InterpretInputs inputs;
    interpret::Interpretation answer;
    std::vector<interpret::CurvePoint> curve;
    QString failure;
};

class InterpretWindow : public QWidget {
    Q_OBJECT
public:
    explicit InterpretWindow(TPXIn* input);
    ~InterpretWindow() override;

    NumericField* Herd;
    NumericField* Sample;
    NumericField* Reactors;
    NumericField* Sens;
    NumericField* Spec;
    NumericField* Prevalence;
    NumericField* Alpha;
    NumericField* CutPoint;   // empty: x + 1
    NumericField* PriorFree;  // empty: no prior
    QComboBox* ModelBox;      // in the order of design::Model
    QLabel* Answer;           // the paragraph of pravex-interpret
    QLabel* Status;           // computing, or the entry that is wrong and why
    QTabWidget* Pages;        // the chart; the rounds
    ChartView* Chart;
    // The rounds of testing: herd sensitivity and specificity typed in the
    // first two columns, the prior and the probability of freedom each round
    // gives in the last two (with a prior); the introduction between rounds.
    QTableWidget* RoundsTable;
    NumericField* Introduction;  // empty: 0
    QLabel* RoundsStatus;        // what the rounds need, or the cell that is wrong
    ChartView* RoundsChart;
    QPushButton* AddRound;
    QPushButton* RemoveRound;
    QPushButton* Copy;
    QPushButton* SaveCsv;
    QPushButton* Close;

    // The answer on show: none while an entry is wrong or a newer run is
    // under way.
    const std::optional<InterpretResult>& Shown() const { return shown_; }
    // pravex-interpret --format csv's bytes for the answer on show, and the
    // rounds' table after a blank line when the rounds are complete (as with
    // --rounds, --prior-free and --introduction).
    std::string CsvBytes() const;
    // The rounds' table as computed for the entries, or nothing while a cell
    // is wrong or no prior is given.
    const std::vector<interpret::RoundRow>& RoundRows() const { return roundRows_; }
    // Writes CsvBytes() to the file (replaced only when complete); false with
    // a message box when it cannot, or while rounds are typed that cannot be
    // computed (the box gives the rounds' message; Copy refuses so too).
    bool SaveCsvTo(const QString& path);
    // For tests: run on the worker before each computation (a failure
    // injected there is the run's failure).
    void SetHold(std::function<void()> hold) { hold_ = std::move(hold); }

    static constexpr int kDefaultWidth = 820;
    static constexpr int kDefaultHeight = 700;

signals:
    // An answer is on show for the newest entries.
    void Answered();

public slots:
    void CopyClick();
    void SaveCsvClick();
    void AddRoundClick();
    void RemoveRoundClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QGridLayout* BuildFields();
    void BuildButtons(QVBoxLayout* layout);
    void StartFromInput();
    std::optional<interpret::InterpretInputs> ReadInputs();
    void ShowError(NumericField* field, const QString& text);
    void InputsChanged();
    void Start(const interpret::InterpretInputs& in);
    void RunEnded();
    void DrawChart();
    void UpdateButtons();
    QWidget* BuildRoundsPage();
    void RoundsChanged();
    std::optional<std::vector<interpret::Round>> ReadRounds();
    void DrawRounds();
    bool RoundsRefused();

    TPXIn* input_;
    std::array<NumericField*, 9> fields_{};
    std::array<FieldSpec, 9> specs_{};  // their entry rules, which the fields refer to
    QFutureWatcher<InterpretResult>* watcher_ = nullptr;
    std::optional<interpret::InterpretInputs> pending_;  // the newest entries, while a run is under way
    bool stale_ = false;  // the run under way answers entries no longer held
    std::optional<InterpretResult> shown_;
    std::vector<interpret::RoundRow> roundRows_;
    bool filling_ = false;
    bool fillingRounds_ = false;  // the computed columns are being written
    std::function<void()> hold_;
};

// Opens the input window's Interpret window, or brings it to the front.
InterpretWindow* ShowInterpretWindow(TPXIn* input);
InterpretWindow* FindInterpretWindow(const TPXIn* input);

}  // namespace pravex
