// The Interpret window: what x reactors in a sample of n say about the herd,
// answered as the user types, in the words of pravex-interpret, with a chart
// of P(R <= x | infected at p) against the design prevalence p (alpha and the
// freedom prevalence marked), Copy and Save as CSV giving pravex-interpret's
// CSV bytes.
//
// It belongs to the input window (a window of its own, child of it) and
// starts from the input model's test and herd. The answer is computed on a
// worker: the newest entries win (a run that is overtaken is cancelled and
// not shown), and a wrong entry (a red field, named with what it takes) shows
// no answer at all.
#pragma once

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "interpret/interpret.h"
#include "scenario/scenario.h"
#include "session/toolsession.h"
#include "ui/common/toolwindow.h"
#include "ui/interpret/interpretjob.h"

class QComboBox;
class QTableWidget;
class QTabWidget;
class QGridLayout;
class QLabel;
class QPushButton;

namespace pravex {

class NumericField;
class ChartView;

class InterpretWindow : public ToolWindow {
    Q_OBJECT
public:
    InterpretWindow(QWidget* owner, std::shared_ptr<ToolSession> session);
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

    // The answer on show: none while an entry is wrong or a newer run is
    // under way.
    const std::optional<InterpretResult>& Shown() const { return shown_; }
    // pravex-interpret --format csv's bytes for the answer on show, and the
    // rounds' table after a blank line when the rounds are complete (as with
    // --rounds, --prior-free and --introduction).
    std::string CsvBytes() const override;
    // The rounds' table as computed for the entries, or nothing while a cell
    // is wrong or no prior is given.
    const std::vector<interpret::RoundRow>& RoundRows() const { return roundRows_; }
    // Save as CSV and Copy refuse, with a message box, while rounds are
    // typed that cannot be computed (the box gives the rounds' message).

    static constexpr int kDefaultWidth = 820;
    static constexpr int kDefaultHeight = 700;

signals:
    // An answer is on show for the newest entries.
    void Answered();

public slots:
    void AddRoundClick();
    void RemoveRoundClick();

private:
    QGridLayout* BuildFields();
    void StartFromInput();
    std::optional<interpret::InterpretInputs> ReadInputs();
    void InputsChanged() override;
    void AnswerArrived(const InterpretResult& result);
    void DrawChart();
    void UpdateButtons() override;
    bool HasAnswer() const override { return shown_.has_value(); }
    bool CsvRefused() override { return RoundsRefused(); }
    QWidget* BuildRoundsPage();
    void RoundsChanged();
    std::optional<std::vector<interpret::Round>> ReadRounds();
    void DrawRounds();
    bool RoundsRefused();
    // The typed rounds and the introduction live in the settings, so that
    // closing the window or the program keeps them.
    void RestoreRounds();
    void KeepRounds() const;

    std::shared_ptr<ToolSession> session_;
    InterpretJob* job_;
    std::array<NumericField*, 9> fields_{};
    std::array<FieldSpec, 9> specs_{};  // their entry rules, which the fields refer to
    std::optional<InterpretResult> shown_;
    std::vector<interpret::RoundRow> roundRows_;
    bool filling_ = false;
    bool fillingRounds_ = false;  // the computed columns are being written
    bool restored_ = false;       // the kept rounds are on show
};

}  // namespace pravex
