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
// starts from its test and herd; its herd design may be taken from the Design
// window's answer on show (the data it hands out, never its widgets).
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "scenario/scenario.h"
#include "survey/surveyanswer.h"
#include "ui/survey/surveyjob.h"

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace pravex {

class HerdsTableModel;
class NumericField;
class TPXIn;

class ChartView;

// Where the herd test comes from, in the order of the window's list.
enum class SurveyHerdTest { Typed, Animal };

class SurveyWindow : public QWidget {
    Q_OBJECT
public:
    explicit SurveyWindow(TPXIn* input);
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

    QLabel* Answer;  // the paragraph of pravex-survey
    QLabel* Status;  // computing, or the entry that is wrong and why
    QProgressBar* Progress;
    QPushButton* CancelSearch;
    QTabWidget* Charts;
    ChartView* Chart;      // SSe and SSp against m
    ChartView* CostChart;  // least cost against n
    QTableView* HerdsTable;  // a register's herds and the design each gets
    QPushButton* SaveCostTable;  // under the cost chart: its per-n table
    QPushButton* Copy;
    QPushButton* SaveCsv;
    QPushButton* SaveHerds;
    QPushButton* SaveChart;
    QPushButton* Close;

    // The plan and the answer on show: none while an entry is wrong or
    // nothing is computed yet.
    const std::optional<SurveyResult>& Shown() const { return shown_; }
    const survey::SurveyPlan& ShownPlan() const { return plan_; }
    bool IsComplete() const { return shown_ && shown_->complete; }
    // pravex-survey --format csv's bytes, and --herds-out's, for the answer on show.
    std::string CsvBytes() const;
    std::string HerdsBytes() const;
    // pravex-survey --table --format csv's bytes, once least cost's per-n
    // table is complete (empty before).
    std::string CostTableBytes() const;
    // Reads the register (a message in Status when it cannot); false then.
    bool LoadRegister(const QString& path);
    // The files written (replaced only when complete); false with a message box.
    bool SaveCsvTo(const QString& path);
    bool SaveHerdsTo(const QString& path);
    bool SaveCostTableTo(const QString& path);

    SurveyJob* Job() const { return job_; }

    static constexpr int kProgressDelayMs = 500;
    static constexpr int kDefaultWidth = 940;
    static constexpr int kDefaultHeight = 760;

signals:
    void Completed();

public slots:
    void CancelSearchClick();
    void CopyClick();
    void SaveCsvClick();
    void SaveHerdsClick();
    void SaveChartClick();
    void SaveCostTableClick();
    void ChooseRegisterClick();
    void ClearRegisterClick();
    void FromDesignClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildFieldPage(const char* title, std::size_t from, std::size_t to);
    QWidget* BuildFields();
    QWidget* BuildCostPage();
    ChartView* CurrentChart() const;  // the chart of the page on show, if any
    QHBoxLayout* BuildProgress();
    void BuildButtons(QVBoxLayout* layout);
    void StartFromInput();
    std::optional<survey::SurveyPlan> ReadPlan();
    bool CheckEntries(survey::Mode mode, bool typed, design::Model model);
    std::optional<QString> CheckRanges(const survey::SurveyPlan& plan);
    void ShowError(NumericField* field, const QString& text);
    void InputsChanged();
    void ShowProgress();
    void HideProgress();
    void FirstAnswerArrived(const SurveyResult& result);
    void AnswerArrived(const SurveyResult& result);
    void DrawCharts();
    void UpdateButtons();
    bool SaveBytes(const QString& path, const std::string& bytes);

    TPXIn* input_;
    HerdsTableModel* herds_;
    SurveyJob* job_;
    QTimer* progressDelay_;
    std::array<NumericField*, 19> fields_{};  // in the order of kSurveyFields
    std::array<FieldSpec, 19> specs_{};        // their entry rules, which the fields refer to
    std::shared_ptr<const survey::HerdRegister> register_;
    survey::SurveyPlan plan_;
    std::optional<SurveyResult> shown_;
    bool filling_ = false;
};

// Opens the input window's Survey window, or brings it to the front.
SurveyWindow* ShowSurveyWindow(TPXIn* input);
SurveyWindow* FindSurveyWindow(const TPXIn* input);

}  // namespace pravex
