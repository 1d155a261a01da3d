// The Design window: the smallest sample size and cut-point that reach a
// target herd sensitivity and specificity, answered as the user types, in the
// words of pravex-design, with a chart of HSe(n, c(n)) and HSp(n, c(n))
// against n, and "Use in report", which sets the input window's pages to a
// neighbourhood of the design.
//
// It belongs to the input window (a window of its own, child of it), so it
// waits, as the input window does, while the modal output window is open.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

#include "design/design.h"
#include "forms/designform.h"
#include "ui/design/designjob.h"
#include "session/inputmodel.h"

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pravex {

class NumericField;
class TPXIn;

class ChartView;

class DesignWindow : public QWidget {
    Q_OBJECT
public:
    // The fields start from the input window's sensitivity, specificity, herd
    // size and first prevalence.
    explicit DesignWindow(TPXIn* input);
    ~DesignWindow() override;

    NumericField* Sens;
    NumericField* Spec;
    NumericField* Herd;
    NumericField* Prevalence;
    NumericField* TargetSens;
    NumericField* TargetSpec;
    NumericField* MaxSample;
    QComboBox* ModelBox;  // in the order of design::Model
    QLabel* Answer;       // the paragraph of pravex-design
    QLabel* Status;       // computing, or the entry that is wrong and why
    // Shown once a search has run kProgressDelayMs: how far it is, and
    // Cancel (or Escape), after which the window says "Cancelled" and the
    // next edit starts a new search.
    QProgressBar* Progress;
    QPushButton* CancelSearch;
    ChartView* Chart;
    QLabel* ReportNote;   // what Use in report did
    QPushButton* SaveChart;
    QPushButton* UseInReport;
    QPushButton* Close;

    // The inputs of the answer on show, and the answer: none while an entry is
    // wrong or nothing is computed yet.
    const std::optional<DesignResult>& Shown() const { return shown_; }
    const design::DesignInputs& ShownInputs() const { return inputs_; }
    // The answer is complete and the chart drawn.
    bool IsComplete() const { return shown_ && shown_->complete; }

    // The search's job, for tests that hold it.
    DesignJob* Job() const { return job_; }

    static constexpr int kProgressDelayMs = 500;
    static constexpr int kDefaultWidth = 860;
    static constexpr int kDefaultHeight = 680;

signals:
    void Completed();

public slots:
    void CancelSearchClick();
    void SaveChartClick();
    void UseInReportClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QGridLayout* BuildFields();
    void BuildButtons(QVBoxLayout* layout);
    void StartFromInput();
    // The entries on show as the design form's texts.
    forms::DesignForm Form() const;
    // Reads and judges the entries; shows what is wrong and returns nothing
    // when an entry is wrong.
    std::optional<design::DesignInputs> ReadInputs();
    void ShowError(NumericField* field, const QString& text);
    void InputsChanged();
    void FirstAnswerArrived(const DesignResult& result);
    void AnswerArrived(const DesignResult& result);
    void DrawChart();
    QHBoxLayout* BuildProgress();
    void ShowProgress();
    void HideProgress();
    QString ToolTipText(double n) const;
    void UpdateButtons();

    InputModel& input_;  // the input window's scenario
    DesignJob* job_;
    QTimer* progressDelay_;
    std::array<NumericField*, 7> fields_{};  // in the order of the form's table, the model left out
    std::array<FieldSpec, 7> specs_{};        // their entry rules, which the fields refer to
    design::DesignInputs inputs_;
    std::optional<DesignResult> shown_;
    bool filling_ = false;  // the fields are being set together: one computation after
};

// Opens the input window's Design window, or brings it to the front when it
// is open already.
DesignWindow* ShowDesignWindow(TPXIn* input);
// The input window's Design window, if open.
DesignWindow* FindDesignWindow(const TPXIn* input);

}  // namespace pravex
