#include "ui/survey/surveyjob.h"

#include <QPromise>

#include <algorithm>
#include <optional>

#include "ui/common/apperror.h"
#include "cpus/cpus.h"

namespace pravex {

namespace {

using survey::Mode;
using survey::SurveyOutput;
using survey::SurveyPlan;

// The chart's rows for the herd test the answer used; empty where no herd
// test was found (nothing meets, or a register, whose herds differ).
std::optional<std::vector<survey::SurveyRow>> ChartRows(const SurveyPlan& plan, const SurveyOutput& out,
                                                        const survey::Control& control)
{
    const bool herdTest = out.evaluated || (out.design && out.design->found) || out.leastCost;
    if (!herdTest) return std::vector<survey::SurveyRow>{};
    const std::int32_t last = SurveyChartLast(plan, out);
    return survey::SurveyChartRows(plan.pop, out.herdTest, plan.targets, last, last > kChartEverySize, control);
}

// The worker: the answer (the first half of the progress), then the charts.
void Compute(QPromise<SurveyResult>& promise, std::shared_ptr<std::atomic<bool>> cancel, SurveyPlan plan,
             std::shared_ptr<const survey::HerdRegister> reg, JobHold hold, JobHold tableHold)
{
    promise.setProgressRange(0, kJobProgressRange);
    const auto report = [&promise](int thousandths) { promise.setProgressValue(thousandths); };
    // A failure anywhere, the test's hold too, ends as the run's failure.
    try {
        if (hold) hold(*cancel, report);
        int half = 0, share = kJobProgressRange / 2;
        survey::Control control;
        control.cancel = cancel.get();
        control.threads = WindowJobThreads();  // the window keeps a CPU of its own
        control.progress = [&](std::int64_t done, std::int64_t total) {
            if (total > 0) report(half + static_cast<int>(done * share / total));
        };
        const std::optional<SurveyOutput> out = survey::AnswerSurvey(plan, reg.get(), control);
        if (!out) return;
        promise.addResult(SurveyResult{*out, {}, {}, false, {}});
        half = kJobProgressRange / 2;
        const bool costs = plan.mode == Mode::LeastCost && out->leastCost;
        if (costs) share = kJobProgressRange / 4;
        std::optional<std::vector<survey::SurveyRow>> rows = ChartRows(plan, *out, control);
        if (!rows) return;
        std::vector<survey::CostChoice> table;
        if (costs) {
            // The Survey chart needs no table: it shows while the table is
            // found, and stays when that is cancelled.
            promise.addResult(SurveyResult{*out, *rows, {}, false, {}});
            half += share;
            if (tableHold) tableHold(*cancel, report);
            auto found = survey::LeastCostTable(plan.pop, plan.animal, plan.costs, plan.targets, plan.maxHerds, control);
            if (!found) return;
            table = std::move(*found);
        }
        promise.addResult(SurveyResult{*out, std::move(*rows), std::move(table), true, {}});
    } catch (...) {
        SurveyResult failed;
        failed.failure = CurrentErrorText();
        failed.complete = true;
        promise.addResult(std::move(failed));
    }
}

}  // namespace

std::int32_t SurveyChartLast(const SurveyPlan& plan, const SurveyOutput& out)
{
    const std::int32_t most = plan.mode == Mode::Evaluate ? plan.pop.herds : plan.maxHerds;
    std::int32_t reach = most;
    const survey::SurveyDesign* d = out.design ? &*out.design : out.leastCost ? &out.leastCost->survey : nullptr;
    if (plan.mode == Mode::Evaluate) reach = plan.herdsSampled + plan.herdsSampled / 4;
    if (d && d->found && d->allLargerMeetFrom) reach = *d->allLargerMeetFrom + *d->allLargerMeetFrom / 4;
    return std::min(most, std::max(reach, kChartLeastSizes));
}

SurveyJob::SurveyJob(QObject* parent)
    : ToolJob(parent), run_(this, [this](const SurveyResult& r) { Ready(r); }, [this](int value) { emit Progress(value); })
{
}

SurveyJob::~SurveyJob() = default;

void SurveyJob::Start(const SurveyPlan& plan, std::shared_ptr<const survey::HerdRegister> reg)
{
    run_.Start(Compute, plan, std::move(reg), hold_, tableHold_);
}

void SurveyJob::Cancel() { run_.Cancel(); }

void SurveyJob::Ready(const SurveyResult& result)
{
    if (result.complete)
        emit Finished(result);
    else
        emit FirstAnswer(result);
}

}  // namespace pravex
