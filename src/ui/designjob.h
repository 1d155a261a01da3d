// The Design window's computation on a worker: the newest inputs win. Each
// Start cancels the run before it (the finder stops at its next evaluation)
// and nothing a superseded run finds is reported, so the window never shows
// an answer to inputs it no longer holds.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "design.h"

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

class DesignJob : public QObject {
    Q_OBJECT
public:
    explicit DesignJob(QObject* parent = nullptr);
    ~DesignJob() override;

    // Starts on inputs that pass design::CheckInputs.
    void Start(const design::DesignInputs& inputs);
    // Cancels the run, if any: nothing more is reported.
    void Cancel();
    bool Running() const { return watcher_ != nullptr; }

signals:
    void FirstAnswer(const pravex::DesignResult& result);
    void Finished(const pravex::DesignResult& result);

private:
    void ResultReady(int index);
    void RunEnded();

    std::shared_ptr<std::atomic<bool>> cancel_;
    QFutureWatcher<DesignResult>* watcher_ = nullptr;
};

}  // namespace pravex
