// The Survey window: a survey of many herds (evaluate, design, least cost, a
// herd register) answered as the user types, in the words and CSV bytes of
// pravex-survey, with a chart of SSe and SSp against the herds sampled m (the
// targets and the design marked) and, for least cost, the cost against the
// animals a herd n; Copy, Save as CSV, Save herds as CSV and Save chart.
//
// The mode follows from the entries as the command line's from its options:
// a register file gives the register; herds sampled gives evaluate; a cost
// with the animal test and no sample gives least cost; otherwise the design.
//
// It belongs to the input window (a window of its own, child of it) and
// starts from the input model's test and herd; its herd design may be taken
// from the Design window's design on show, through the Tools windows'
// session.
#pragma once

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "scenario/scenario.h"
#include "session/toolsession.h"
#include "survey/surveyanswer.h"
#include "ui/common/toolwindow.h"
#include "ui/survey/surveyjob.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace pravex::forms {
class SurveyForm;
}

namespace pravex {

class HerdsTableModel;
class NumericField;

class ChartView;

// Where the herd test comes from, in the order of the window's list.
enum class SurveyHerdTest { Typed, Animal };

class SurveyWindow : public ToolWindow {
    Q_OBJECT
public:
    SurveyWindow(QWidget* owner, std::shared_ptr<ToolSession> session);
    ~SurveyWindow() override;

    // The entries' pages: the population and the survey, the herd test,
    // least cost and the register.
    QTabWidget* FieldPages;
    // The population and the survey.
    NumericField* Herds;
    NumericField* HerdPrevalence;
    NumericField* TargetSurveySens;
    NumericField* TargetSurveySpec;
    NumericField* HerdsSampled;  // empty: the design (or least cost)
    NumericField* HerdCut;       // with herds sampled, or in a register (empty: from the targets)
    NumericField* MaxHerds;      // empty: every herd
    // The herd test: typed, or from the animal test.
    QComboBox* HerdTestBox;  // in the order of SurveyHerdTest
    NumericField* HerdSens;
    NumericField* HerdSpec;
    NumericField* HerdSize;
    NumericField* Sample;    // empty: from the herd targets (or least cost)
    NumericField* CutPoint;  // with the sample
    NumericField* Sens;
    NumericField* Spec;
    NumericField* Prevalence;  // within an infected herd
    NumericField* TargetHerdSens;
    NumericField* TargetHerdSpec;
    QComboBox* ModelBox;  // in the order of design::Model
    QPushButton* FromDesign;  // the Design window's design
    // Least cost.
    NumericField* CostHerd;
    NumericField* CostAnimal;
    // The register.
    QPushButton* ChooseRegister;
    QPushButton* ClearRegister;
    QLabel* RegisterName;
    QLabel* RegisterFormat;  // what a register file holds

    QTabWidget* Charts;
    ChartView* Chart;      // SSe and SSp against m
    ChartView* CostChart;  // least cost against n
    QTableView* HerdsTable;  // a register's herds and the design each gets
    QPushButton* SaveCostTable;  // under the cost chart: its per-n table
    QPushButton* SaveHerds;

    // The plan and the answer on show: none while an entry is wrong or
    // nothing is computed yet.
    const std::optional<SurveyResult>& Shown() const { return shown_; }
    const survey::SurveyPlan& ShownPlan() const { return plan_; }
    bool IsComplete() const { return shown_ && shown_->complete; }
    // pravex-survey --format csv's bytes, and --herds-out's, for the answer on show.
    std::string CsvBytes() const override;
    std::string HerdsBytes() const;
    // pravex-survey --table --format csv's bytes, once least cost's per-n
    // table is complete (empty before).
    std::string CostTableBytes() const;
    // Reads the register (a message in Status when it cannot); false then.
    bool LoadRegister(const QString& path);
    // The files written (replaced only when complete); false with a message box.
    bool SaveHerdsTo(const QString& path);
    bool SaveCostTableTo(const QString& path);

    SurveyJob* Job() const { return job_; }

    static constexpr int kDefaultWidth = 940;
    static constexpr int kDefaultHeight = 760;

signals:
    void Completed();

public slots:
    void SaveHerdsClick();
    void SaveCostTableClick();
    void ChooseRegisterClick();
    void ClearRegisterClick();
    void FromDesignClick();

private:
    QWidget* BuildFieldPage(const char* title, std::size_t from, std::size_t to);
    QWidget* BuildFields();
    QWidget* BuildCostPage();
    ChartView* CurrentChart() const;  // the chart of the page on show, if any
    void StartFromInput();
    std::optional<survey::SurveyPlan> ReadPlan();
    forms::SurveyForm EntriesForm() const;
    void InputsChanged() override;
    void FirstAnswerArrived(const SurveyResult& result);
    void AnswerArrived(const SurveyResult& result);
    void DrawCharts();
    void UpdateButtons() override;
    bool HasAnswer() const override { return shown_.has_value(); }
    ChartView* ChartToSave(QString& name) override;

    std::shared_ptr<ToolSession> session_;
    SurveyJob* job_;
    HerdsTableModel* herds_;
    std::array<NumericField*, 19> fields_{};  // in the order of kSurveyFields
    std::array<FieldSpec, 19> specs_{};        // their entry rules, which the fields refer to
    std::shared_ptr<const survey::HerdRegister> register_;
    survey::SurveyPlan plan_;
    std::optional<SurveyResult> shown_;
    bool filling_ = false;
};

}  // namespace pravex
