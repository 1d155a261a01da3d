// The Design window's computation on a worker: the newest inputs win. Each
// Start cancels the run before it (the finder stops at its next evaluation)
// and nothing a superseded run finds is reported, so the window never shows
// an answer to inputs it no longer holds. The run is on the window jobs'
// pool, never the window's thread, and its search uses one thread fewer than the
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
#include "ui/common/tooljob.h"

namespace pravex {

// The sample sizes the chart shows: from 1 to a quarter beyond the size from
// which every larger one meets (so the sawtooth below it shows), at least
// kChartLeastSizes, never beyond M. Up to kChartEverySize sizes the chart
// holds every size; beyond, the first and last size of each run of equal
// c(n) (within a run HSe rises and HSp falls), and the design's own.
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


class DesignJob : public ToolJob {
    Q_OBJECT
public:
    explicit DesignJob(QObject* parent = nullptr);
    ~DesignJob() override;

    // Starts on inputs that pass design::CheckInputs.
    void Start(const design::DesignInputs& inputs);
    void Cancel() override;
    bool Running() const override { return run_.Running(); }

signals:
    void FirstAnswer(const pravex::DesignResult& result);
    void Finished(const pravex::DesignResult& result);

private:
    void Ready(const DesignResult& result);

    LatestRun<DesignResult> run_;
};

}  // namespace pravex
