// What the Tools windows' jobs share: each is a LatestRun (the newest inputs
// win) on the window jobs' pool that reports its progress in thousandths and
// may be held by a test before it computes.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace pravex {

// Progress in thousandths of a run's work.
inline constexpr int kJobProgressRange = 1000;

// The sizes a Tools window's chart shows against its count (sample sizes,
// herds sampled): from 1 to a quarter beyond the count from which every
// larger one meets, at least kChartLeastSizes. Up to kChartEverySize counts
// the chart holds every count; beyond, the ends of each run of equal
// cut-points.
inline constexpr std::int32_t kChartLeastSizes = 40;
inline constexpr std::int32_t kChartEverySize = 20'000;

// A test's hold on a run: called on the worker before the computation,
// which starts when it returns (at the latest once the run is cancelled);
// it may report progress in thousandths meanwhile.
using JobHold = std::function<void(const std::atomic<bool>& cancel, const std::function<void(int)>& progress)>;

class ToolJob : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool Running() const = 0;
    // Cancels the run, if any: nothing more is reported.
    virtual void Cancel() = 0;
    // Every later run is held so (none when empty).
    void SetHold(JobHold hold) { hold_ = std::move(hold); }

signals:
    // The run's progress, 0 to kJobProgressRange.
    void Progress(int thousandths);

protected:
    JobHold hold_;
};

}  // namespace pravex
