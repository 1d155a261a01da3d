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
#include <optional>
#include <vector>

#include "interpret.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class NumericField;
class TPXIn;

namespace pravex {

class ChartView;

// One run's answer and chart, for the entries it was started on.
struct InterpretResult {
    interpret::InterpretInputs inputs;
    interpret::Interpretation answer;
    std::vector<interpret::CurvePoint> curve;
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
    ChartView* Chart;
    QPushButton* Copy;
    QPushButton* SaveCsv;
    QPushButton* Close;

    // The answer on show: none while an entry is wrong or a newer run is
    // under way.
    const std::optional<InterpretResult>& Shown() const { return shown_; }
    // pravex-interpret --format csv's bytes for the answer on show.
    std::string CsvBytes() const;
    // Writes CsvBytes() to the file (replaced only when complete); false with
    // a message box when it cannot.
    bool SaveCsvTo(const QString& path);

    static constexpr int kDefaultWidth = 820;
    static constexpr int kDefaultHeight = 700;

signals:
    // An answer is on show for the newest entries.
    void Answered();

public slots:
    void CopyClick();
    void SaveCsvClick();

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

    TPXIn* input_;
    std::array<NumericField*, 9> fields_{};
    QFutureWatcher<InterpretResult>* watcher_ = nullptr;
    std::optional<interpret::InterpretInputs> pending_;  // the newest entries, while a run is under way
    bool stale_ = false;  // the run under way answers entries no longer held
    std::optional<InterpretResult> shown_;
    bool filling_ = false;
};

// Opens the input window's Interpret window, or brings it to the front.
InterpretWindow* ShowInterpretWindow(TPXIn* input);
InterpretWindow* FindInterpretWindow(const TPXIn* input);

}  // namespace pravex
