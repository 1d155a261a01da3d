// The Design window's computation on a worker: the newest inputs win. Each
// Start cancels the run before it (the finder stops at its next evaluation)
// and nothing a superseded run finds is reported, so the window never shows
// an answer to inputs it no longer holds. The run is on a thread of Qt's
// pool, never the window's, and its search uses one thread fewer than the
// CPUs the process may run on (at least one), so the window stays free.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "design/design.h"
#include "ui/common/latestrun.h"

namespace pravex {

// The sample sizes the chart shows: from 1 to a quarter beyond the size from
// which every larger one meets (so the sawtooth below it shows), at least
// kChartLeastSizes, never beyond M. Up to kChartEverySize sizes the chart
// holds every size; beyond, the first and last size of each run of equal
// c(n) (within a run HSe rises and HSp falls), and the design's own.
inline constexpr std::int32_t kChartLeastSizes = 40;
inline constexpr std::int32_t kChartEverySize = 20'000;
std::int32_t ChartLastSize(const design::DesignAnswer& answer);

// What a run hands back: first the smallest design alone, then the complete
// answer with the rows of the chart (sample sizes 1 .. ChartLastSize), in
// order of n.
struct DesignResult {
    design::DesignAnswer answer;
    std::vector<design::DesignRow> rows;
    bool complete = false;
    QString failure;  // the cause, when the finder could not answer
};


// Progress in thousandths of the run's work.
inline constexpr int kDesignProgressRange = 1000;

// A test's hold on a run: called on the worker before the search, which
// starts when it returns (at the latest once the run is cancelled); it may
// report progress in thousandths meanwhile.
using DesignJobHold = std::function<void(const std::atomic<bool>& cancel, const std::function<void(int)>& progress)>;

class DesignJob : public QObject {
    Q_OBJECT
public:
    explicit DesignJob(QObject* parent = nullptr);
    ~DesignJob() override;

    // Starts on inputs that pass design::CheckInputs.
    void Start(const design::DesignInputs& inputs);
    // Cancels the run, if any: nothing more is reported.
    void Cancel();
    bool Running() const { return run_.Running(); }
    // Every later run is held so (none when empty).
    void SetHold(DesignJobHold hold) { hold_ = std::move(hold); }

signals:
    void FirstAnswer(const pravex::DesignResult& result);
    void Finished(const pravex::DesignResult& result);
    // The run's progress, 0 to kDesignProgressRange.
    void Progress(int thousandths);

private:
    void Ready(const DesignResult& result);

    DesignJobHold hold_;
    LatestRun<DesignResult> run_;
};

}  // namespace pravex
