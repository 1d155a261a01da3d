// The search over sample sizes.
//
// c(n) never decreases with n and grows by at most one from n to n + 1 (a
// sample of n + 1 holds the sample of n and one animal more), so the sizes
// 1 .. M fall into runs of equal c(n), one run for each cut-point from c(1) to
// c(M). Within a run the cut-point is fixed and HSe grows with n in all three
// models, so the run's first size that meets is found by bisection and every
// later size of the run meets too. The smallest design lies in the first run
// whose last size meets; the size from which all larger meet is found from
// the last run backwards, with each run's first size evaluated on the worker
// threads (or taken as meeting where a Chernoff bound already proves it). The
// run ends come from HSp alone: the last n of a run is the largest with
// HSp(n, c) reaching the target, found by doubling steps and bisection. The
// table evaluates every n instead.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "cpus.h"
#include "design.h"
#include "evaluator.h"

namespace pravex::design {

namespace {

struct Run {
    std::int32_t cut, start, end;
};

bool Cancelled(const DesignControl& control) { return control.cancel && control.cancel->load(); }

unsigned ThreadCount(const DesignControl& control) { return ToolThreads(control.threads); }

// fn(i) for i = 0 .. count - 1 on up to `threads` threads, in blocks taken in
// order; stops early when cancelled. progress(done) is called under a lock,
// with done never smaller than before.
template <class Fn, class Progress>
void ParallelFor(std::int64_t count, unsigned threads, const DesignControl& control, Fn fn, Progress progress)
{
    constexpr std::int64_t kBlock = 16;
    if (count <= 0) return;
    std::atomic<std::int64_t> next{0}, done{0};
    std::mutex lock;
    std::int64_t reported = 0;
    auto work = [&] {
        for (;;) {
            if (Cancelled(control)) return;
            const std::int64_t first = next.fetch_add(kBlock);
            if (first >= count) return;
            const std::int64_t last = std::min(count, first + kBlock);
            for (std::int64_t i = first; i < last; ++i) fn(i);
            const std::int64_t now = done += last - first;
            const std::lock_guard<std::mutex> guard(lock);
            reported = std::max(reported, now);
            progress(reported);
        }
    };
    const unsigned extra = static_cast<unsigned>(std::min<std::int64_t>(threads, (count + kBlock - 1) / kBlock)) - 1;
    // The threads the system gives, down to none: this one works too.
    std::vector<std::thread> pool = StartThreads(extra, work);
    const struct Join {
        std::vector<std::thread>& pool;
        ~Join()
        {
            for (auto& thread : pool) thread.join();
        }
    } join{pool};
    work();
}

// The runs of equal c(n), made one at a time.
class Runs {
public:
    Runs(const DesignEvaluator& evaluator, std::int32_t maxSample) : ev_(evaluator), max_(maxSample) {}

    // Appends the next run; false when every size up to M is covered.
    bool Next()
    {
        const std::int32_t start = runs_.empty() ? 1 : runs_.back().end + 1;
        if (start > max_) return false;
        // c(1) is 1 or 2 (n + 1 always reaches); after a run of cut-point c,
        // c(n) = c + 1: the last n failed at c, and c(n) grows by one at most.
        std::int32_t cut = runs_.empty() ? (ev_.Spec(1, 1).reaches ? 1 : 2) : runs_.back().cut + 1;
        runs_.push_back({cut, start, LastReaching(start, cut)});
        return true;
    }
    const std::vector<Run>& all() const { return runs_; }

private:
    // The largest n in [start, M] with HSp(n, cut) reaching the target; it
    // reaches at start. Neighbouring runs are about as long, so the search
    // starts from the last run's length: a guess one off costs two
    // evaluations, and doubling steps from the guess bracket it otherwise.
    std::int32_t LastReaching(std::int32_t start, std::int32_t cut) const
    {
        const auto reaches = [&](std::int32_t n) { return ev_.Spec(n, cut).reaches; };
        const std::int32_t length = runs_.empty() ? 1 : runs_.back().end - runs_.back().start + 1;
        const std::int32_t guess = std::min(max_, start + length - 1);
        std::int32_t good = start, bad = max_ + 1;
        if (guess > start) (reaches(guess) ? good : bad) = guess;
        if (bad > max_) {
            for (std::int32_t step = 1; good + step <= max_; step *= 2) {
                if (!reaches(good + step)) {
                    bad = good + step;
                    break;
                }
                good += step;
            }
        } else {
            for (std::int32_t step = 1; bad - step > good; step *= 2) {
                if (reaches(bad - step)) {
                    good = bad - step;
                    break;
                }
                bad -= step;
            }
        }
        while (bad - good > 1) {
            const std::int32_t mid = good + (bad - good) / 2;
            (reaches(mid) ? good : bad) = mid;
        }
        return good;
    }

    const DesignEvaluator& ev_;
    std::int32_t max_;
    std::vector<Run> runs_;
};

// The first n in [from, run.end] that meets; run.end meets.
std::int32_t FirstMeeting(const DesignEvaluator& ev, const Run& run, std::int32_t from)
{
    std::int32_t bad = from - 1, good = run.end;
    while (good - bad > 1) {
        const std::int32_t mid = bad + (good - bad) / 2;
        (ev.Sens(mid, run.cut).reaches ? good : bad) = mid;
    }
    return good;
}

DesignRow RowOf(const DesignEvaluator& ev, std::int32_t n, std::int32_t cut, const Reach& sens)
{
    return {n, cut, static_cast<double>(sens.value), static_cast<double>(ev.Hsp(n, cut)), sens.reaches};
}

}  // namespace

namespace {

void Report(const DesignControl& control, std::int64_t done, std::int64_t total)
{
    if (control.progress) control.progress({done, total});
}

// Phase one: the runs in order until the first whose last size meets; the
// smallest design is the first meeting size of that run. Records the best HSe
// at the target specificity on the way. Returns the run's index, or -1 when
// nothing up to M meets; false in `ok` when cancelled.
std::ptrdiff_t FindSmallest(const DesignEvaluator& ev, Runs& runs, const DesignControl& control,
                            DesignAnswer& answer, bool& ok)
{
    const std::int64_t total = 2LL * answer.maxSample;
    long double best = -1;
    ok = true;
    for (std::size_t i = 0; runs.Next(); ++i) {
        if (Cancelled(control)) return ok = false, -1;
        const Run run = runs.all()[i];
        const Reach last = ev.Sens(run.end, run.cut);
        if (last.value > best) {
            best = last.value;
            answer.best = RowOf(ev, run.end, run.cut, last);
        }
        if (last.reaches) {
            const std::int32_t n = FirstMeeting(ev, run, run.start);
            answer.found = true;
            answer.design = RowOf(ev, n, run.cut, ev.Sens(n, run.cut));
            return static_cast<std::ptrdiff_t>(i);
        }
        Report(control, run.end, total);
    }
    return -1;
}

// Phase two: every size from m to M meets. The remaining runs are made, the
// first size of each later run is evaluated on the worker threads, and the
// runs are read from the last backwards until one does not meet at its start.
bool FindAllLargerFrom(const DesignEvaluator& ev, Runs& runs, std::size_t designRun, const DesignControl& control,
                       DesignAnswer& answer)
{
    const std::int64_t total = 2LL * answer.maxSample;
    while (runs.Next()) {
        if (Cancelled(control)) return false;
        Report(control, runs.all().back().end, total);
    }
    const std::vector<Run>& all = runs.all();
    const std::size_t later = all.size() - designRun - 1;
    std::vector<char> startMeets(later, 0);
    const Reach lastMeets = ev.Sens(all.back().end, all.back().cut);
    ParallelFor(
        static_cast<std::int64_t>(later), ThreadCount(control), control,
        [&](std::int64_t i) {
            const Run& run = all[designRun + 1 + static_cast<std::size_t>(i)];
            const bool meets = ev.SurelyMeets(run.start, run.cut) || ev.Sens(run.start, run.cut).reaches;
            startMeets[static_cast<std::size_t>(i)] = meets ? 1 : 0;
        },
        [&](std::int64_t done) {
            Report(control, answer.maxSample + done * answer.maxSample / std::max<std::int64_t>(1, later), total);
        });
    if (Cancelled(control)) return false;
    answer.complete = true;
    if (!lastMeets.reaches) return true;
    for (std::size_t i = all.size() - 1; i > designRun; --i) {
        if (startMeets[i - designRun - 1]) {
            answer.allLargerMeetFrom = all[i].start;
            continue;
        }
        const bool endMeets = i == all.size() - 1 || ev.Sens(all[i].end, all[i].cut).reaches;
        if (endMeets) answer.allLargerMeetFrom = FirstMeeting(ev, all[i], all[i].start + 1);
        return true;
    }
    answer.allLargerMeetFrom = answer.design.sampleSize;
    return true;
}

}  // namespace

std::optional<DesignAnswer> FindDesign(const DesignInputs& in, const DesignControl& control)
{
    const DesignEvaluator ev(in);
    DesignAnswer answer;
    answer.maxSample = EffectiveMaxSample(in);
    answer.figures = ev.figures();
    Runs runs(ev, answer.maxSample);
    bool ok = true;
    const std::ptrdiff_t designRun = FindSmallest(ev, runs, control, answer, ok);
    if (!ok) return std::nullopt;
    if (designRun < 0) {
        answer.complete = true;
        return answer;
    }
    if (control.firstAnswer) control.firstAnswer(answer);
    if (!FindAllLargerFrom(ev, runs, static_cast<std::size_t>(designRun), control, answer)) return std::nullopt;
    return answer;
}

namespace {

// The rows of the given sizes (n and c(n) filled in), evaluated on the
// worker threads; false when cancelled.
bool EvaluateRows(const DesignEvaluator& ev, std::vector<DesignRow>& rows, const DesignControl& control)
{
    const auto total = static_cast<std::int64_t>(rows.size());
    ParallelFor(
        total, ThreadCount(control), control,
        [&](std::int64_t i) {
            DesignRow& row = rows[static_cast<std::size_t>(i)];
            const Reach sens = ev.Sens(row.sampleSize, row.cutPoint);
            row.hsens = static_cast<double>(sens.value);
            row.hspec = static_cast<double>(ev.Hsp(row.sampleSize, row.cutPoint));
            row.meets = sens.reaches;
        },
        [&](std::int64_t done) { Report(control, done, total); });
    return !Cancelled(control);
}

// Every run of equal c(n) up to M; false when cancelled.
bool AllRuns(Runs& runs, const DesignControl& control)
{
    while (runs.Next())
        if (Cancelled(control)) return false;
    return true;
}

}  // namespace

std::optional<std::vector<DesignRow>> DesignTable(const DesignInputs& in, const DesignControl& control)
{
    const DesignEvaluator ev(in);
    Runs runs(ev, EffectiveMaxSample(in));
    if (!AllRuns(runs, control)) return std::nullopt;
    std::vector<DesignRow> rows;
    for (const Run& run : runs.all())
        for (std::int32_t n = run.start; n <= run.end; ++n) rows.push_back({n, run.cut, 0, 0, false});
    if (!EvaluateRows(ev, rows, control)) return std::nullopt;
    return rows;
}

std::optional<std::vector<DesignRow>> DesignRunEnds(const DesignInputs& in, const DesignControl& control)
{
    const DesignEvaluator ev(in);
    Runs runs(ev, EffectiveMaxSample(in));
    if (!AllRuns(runs, control)) return std::nullopt;
    std::vector<DesignRow> rows;
    for (const Run& run : runs.all()) {
        rows.push_back({run.start, run.cut, 0, 0, false});
        if (run.end > run.start) rows.push_back({run.end, run.cut, 0, 0, false});
    }
    if (!EvaluateRows(ev, rows, control)) return std::nullopt;
    return rows;
}

}  // namespace pravex::design
