#include "ui/interpret/interpretjob.h"

#include <QPromise>

#include <algorithm>
#include <utility>

#include "cpus/cpus.h"
#include "ui/common/apperror.h"

namespace pravex {

namespace {

// The chart runs to a few times the freedom prevalence or p*, whichever is
// larger, and at least to kChartLeastTop, in kCurvePoints points.
constexpr double kChartReach = 3;
constexpr double kChartLeastTop = 0.02;
constexpr int kCurvePoints = 40;

double ChartTop(const interpret::Interpretation& answer)
{
    const double freedom = answer.freedomFromPrevalence.value_or(0);
    return std::min(1.0, std::max({kChartReach * freedom, kChartReach * answer.prevalence, kChartLeastTop}));
}

// The worker: the answer and its chart, or nothing once cancelled.
void Compute(QPromise<InterpretResult>& promise, std::shared_ptr<std::atomic<bool>> cancel,
             interpret::InterpretInputs in, JobHold hold)
{
    promise.setProgressRange(0, kJobProgressRange);
    in.threads = WindowJobThreads();  // the window keeps a CPU of its own
    in.cancel = cancel.get();
    // A failure anywhere, the test's hold too, ends as the run's failure.
    try {
        if (hold) hold(*cancel, [&promise](int thousandths) { promise.setProgressValue(thousandths); });
        // The answer is the first half of the progress, the chart the second.
        const auto top = [&promise](const interpret::Interpretation& answer) {
            promise.setProgressValue(kJobProgressRange / 2);
            return ChartTop(answer);
        };
        interpret::AnswerAndCurve both = interpret::InterpretAndCurve(in, top, kCurvePoints);
        in.cancel = nullptr;  // the result outlives the run's flag
        promise.addResult(InterpretResult{in, std::move(both.answer), std::move(both.curve), {}});
    } catch (const interpret::InterpretCancelled&) {
        // nothing to hand on
    } catch (...) {
        InterpretResult failed;
        failed.inputs = in;
        failed.inputs.cancel = nullptr;
        failed.failure = CurrentErrorText();
        promise.addResult(std::move(failed));
    }
}

}  // namespace

InterpretJob::InterpretJob(QObject* parent)
    : ToolJob(parent), run_(this, [this](const InterpretResult& r) { emit Finished(r); }, [this](int value) { emit Progress(value); })
{
}

InterpretJob::~InterpretJob() = default;

void InterpretJob::Start(const interpret::InterpretInputs& inputs) { run_.Start(Compute, inputs, hold_); }

void InterpretJob::Cancel() { run_.Cancel(); }

}  // namespace pravex
