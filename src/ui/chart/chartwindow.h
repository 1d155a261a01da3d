// The Chart window of the output window: the report's HSPEC and HSENS as
// curves, against sample size for one cut-point, or against the cut-point
// for one sample size.
//
// It is a window of its own that belongs to the output window: a child of
// that modal window, so the output window does not block it, and closed when
// the output window closes. Its values are the row-value API's (those of the
// CSV export), computed on a worker when the window opens.
#pragma once

#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

#include "session/chartvalues.h"
#include "plan/plan.h"
#include "scenario/scenario.h"

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QTabWidget;

namespace pravex {

class ChartView;

class ChartWindow : public QWidget {
    Q_OBJECT
public:
    // A window of the owner's, for the owner's report of the scenario,
    // whose plan it is.
    ChartWindow(QWidget* owner, const Scenario& scenario, ReportPlan plan);
    ~ChartWindow() override;

    const Scenario& ChartedScenario() const { return scenario_; }
    // Whether the values are in and the charts drawn.
    bool IsReady() const { return ready_; }
    const ReportValues& Values() const { return values_; }

    // Shows the curves of the cut-point on the first tab (at once, or when
    // the values are in); a cut-point the report has not is ignored.
    void SelectCutPoint(int cut);

    // The chart on show, of the tab chosen.
    ChartView* CurrentChart() const;

    QTabWidget* Views;
    QComboBox* CutPointBox;   // the first tab: the cut-point whose curves are drawn
    ChartView* BySampleSize;
    QComboBox* SampleSizeBox; // the second tab: the sample size
    ChartView* ByCutPoint;
    QLabel* Status;
    QPushButton* SaveChart;
    QPushButton* Close;

    static constexpr int kDefaultWidth = 760;
    static constexpr int kDefaultHeight = 520;

signals:
    void Ready();

public slots:
    void SaveChartClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeTab(QComboBox*& box, ChartView*& view, const char* caption);
    void StartComputing();
    void ValuesArrived();
    void ShowCutPoint(int index);
    void ShowSampleSize(int index);
    void RestoreSize();
    void StoreSize() const;

    struct Job;
    Scenario scenario_;
    ReportPlan plan_;
    ReportValues values_;
    std::shared_ptr<Job> job_;
    bool ready_ = false;
    std::optional<int> requestedCut_;
};

// Opens the output window's Chart window for its report of the scenario, or
// brings it to the front when it is open for the same scenario already, at
// the cut-point given (such as the one of the section that holds the caret).
// The window closes when the output window does.
ChartWindow* ShowChartWindow(QDialog* output, const Scenario& scenario, const ReportPlan& plan,
                             std::optional<int> cutPoint = {});
// The same, the plan resolved from the scenario here.
ChartWindow* ShowChartWindow(QDialog* output, const Scenario& scenario, std::optional<int> cutPoint = {});
// The output window's open Chart window, if any.
ChartWindow* FindChartWindow(QDialog* output);

}  // namespace pravex
