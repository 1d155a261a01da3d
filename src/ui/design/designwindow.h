// The Design window: the smallest sample size and cut-point that reach a
// target herd sensitivity and specificity, answered as the user types, in the
// words of pravex-design, with a chart of HSe(n, c(n)) and HSp(n, c(n))
// against n, and "Use in report", which sets the input window's pages to a
// neighbourhood of the design.
//
// It belongs to the input window (a window of its own, child of it), so it
// waits, as the input window does, while the modal output window is open. It
// starts from the input model and hands its design on show to the Tools
// windows' session.
#pragma once

#include <QString>

#include <array>
#include <memory>
#include <optional>

#include "design/design.h"
#include "forms/designform.h"
#include "session/toolsession.h"
#include "ui/common/toolwindow.h"
#include "ui/design/designjob.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace pravex {

class NumericField;
class ChartView;

class DesignWindow : public ToolWindow {
    Q_OBJECT
public:
    // The fields start from the input model's sensitivity, specificity, herd
    // size and first prevalence.
    DesignWindow(QWidget* owner, std::shared_ptr<ToolSession> session);
    ~DesignWindow() override;

    NumericField* Sens;
    NumericField* Spec;
    NumericField* Herd;
    NumericField* Prevalence;
    NumericField* TargetSens;
    NumericField* TargetSpec;
    NumericField* MaxSample;
    QComboBox* ModelBox;  // in the order of design::Model
    ChartView* Chart;
    QLabel* ReportNote;   // what Use in report did
    QPushButton* UseInReport;

    // The inputs of the answer on show, and the answer: none while an entry is
    // wrong or nothing is computed yet.
    const std::optional<DesignResult>& Shown() const { return shown_; }
    const design::DesignInputs& ShownInputs() const { return inputs_; }
    // The answer is complete and the chart drawn.
    bool IsComplete() const { return shown_ && shown_->complete; }

    static constexpr int kDefaultWidth = 860;
    static constexpr int kDefaultHeight = 680;

signals:
    void Completed();

public slots:
    void UseInReportClick();
    // The input window's scenario was edited: the note on Use in report is
    // no longer true.
    void ScenarioEdited();

private:
    QGridLayout* BuildFields();
    void StartFromInput();
    // The entries on show as the design form's texts.
    forms::DesignForm Form() const;
    // Reads and judges the entries; shows what is wrong and returns nothing
    // when an entry is wrong.
    std::optional<design::DesignInputs> ReadInputs();
    void InputsChanged() override;
    void FirstAnswerArrived(const DesignResult& result);
    void AnswerArrived(const DesignResult& result);
    // The answer on show, handed to the session when it holds a design.
    void SetShown(std::optional<DesignResult> result);
    void DrawChart();
    void UpdateButtons() override;
    bool HasAnswer() const override { return shown_.has_value(); }
    ChartView* ChartToSave(QString& name) override;

    std::shared_ptr<ToolSession> session_;  // shared: it outlives the window, which may close last
    DesignJob* job_;
    std::array<NumericField*, 7> fields_{};  // in the order of the form's table, the model left out
    std::array<FieldSpec, 7> specs_{};        // their entry rules, which the fields refer to
    design::DesignInputs inputs_;
    std::optional<DesignResult> shown_;
    bool filling_ = false;  // the fields are being set together: one computation after
};

}  // namespace pravex
