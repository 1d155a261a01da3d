#include "ui/design/designjob.h"

#include <QPromise>

#include <algorithm>
#include <optional>

#include "ui/common/apperror.h"
#include "cpus/cpus.h"

namespace pravex {

namespace {

using design::DesignAnswer;
using design::DesignInputs;

// The row among the rows in order of n, unless one of its size is there.
void WithRow(std::vector<design::DesignRow>& rows, const design::DesignRow& row)
{
    const auto at = std::lower_bound(rows.begin(), rows.end(), row.sampleSize,
                                     [](const design::DesignRow& r, std::int32_t n) { return r.sampleSize < n; });
    if (at == rows.end() || at->sampleSize != row.sampleSize) rows.insert(at, row);
}

// The worker: the answer (its first part as soon as known), then the rows of
// the chart, which need every sample size up to the chart's last one only.
// The answer is the first half of the progress, the chart the second.
void Compute(QPromise<DesignResult>& promise, std::shared_ptr<std::atomic<bool>> cancel, DesignInputs in,
             JobHold hold)
{
    promise.setProgressRange(0, kJobProgressRange);
    const auto report = [&promise](int thousandths) { promise.setProgressValue(thousandths); };
    // A failure anywhere, the test's hold too, ends as the run's failure.
    try {
        if (hold) hold(*cancel, report);
        design::DesignControl control;
        control.cancel = cancel.get();
        control.threads = WindowJobThreads();  // the window keeps a CPU of its own
        int half = 0;  // 0 while the answer is sought, then kJobProgressRange / 2
        control.progress = [&](std::int64_t done, std::int64_t total) {
            if (total > 0) report(half + static_cast<int>(done * (kJobProgressRange / 2) / total));
        };
        control.firstAnswer = [&promise](const DesignAnswer& first) { promise.addResult(DesignResult{first, {}, false, {}}); };
        const std::optional<DesignAnswer> answer = design::FindDesign(in, control);
        if (!answer) return;
        control.firstAnswer = nullptr;
        half = kJobProgressRange / 2;
        DesignInputs chart = in;
        chart.maxSample = ChartLastSize(*answer);
        std::optional<std::vector<design::DesignRow>> rows = chart.maxSample <= kChartEverySize
                                                                 ? design::DesignTable(chart, control)
                                                                 : design::DesignRunEnds(chart, control);
        if (!rows) return;
        if (answer->found) WithRow(*rows, answer->design);
        promise.addResult(DesignResult{*answer, std::move(*rows), true, {}});
    } catch (...) {
        DesignResult failed;
        failed.failure = CurrentErrorText();
        failed.complete = true;
        promise.addResult(std::move(failed));
    }
}

}  // namespace

std::int32_t ChartLastSize(const DesignAnswer& answer)
{
    std::int32_t reach = answer.maxSample;
    if (answer.found && answer.allLargerMeetFrom) reach = *answer.allLargerMeetFrom + *answer.allLargerMeetFrom / 4;
    return std::min(answer.maxSample, std::max(reach, kChartLeastSizes));
}

DesignJob::DesignJob(QObject* parent)
    : ToolJob(parent), run_(this, [this](const DesignResult& r) { Ready(r); }, [this](int value) { emit Progress(value); })
{
}

DesignJob::~DesignJob() = default;

void DesignJob::Start(const DesignInputs& inputs)
{
    run_.Start(Compute, inputs, hold_);
}

void DesignJob::Cancel() { run_.Cancel(); }

void DesignJob::Ready(const DesignResult& result)
{
    if (result.complete)
        emit Finished(result);
    else
        emit FirstAnswer(result);
}

}  // namespace pravex
