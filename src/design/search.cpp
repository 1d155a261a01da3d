// The search over sample sizes.
//
// c(n) never decreases with n and grows by at most one from n to n + 1 (a
// sample of n + 1 holds the sample of n and one animal more), so the sizes
// 1 .. M fall into runs of equal c(n), one run for each cut-point from c(1) to
// c(M). Within a run the cut-point is fixed and HSe grows with n in all three
// models, so the run's first size that meets is found by bisection and every
// later size of the run meets too. The runs come from one pass over n
// (runs.h) that carries HSp's tail from size to size at a cost that does not
// grow with n, and decides each size from it with a bound on its error (the
// rows only near a tie, so every decision is the rows' own); the pass also
// estimates HSe at each run's end, with its bound, where the model allows
// (the exact model's over a band of the terms that carry mass, for any
// number of infected in the sample: runs.h, band.cpp).
// The smallest design lies in the first run whose last size meets: cheap
// bounds on the exact model's HSe (hsebounds.h), the estimates or a
// Chernoff bound settle the hopeless runs, each only where the cheaper
// could not (ends.h), and only the undecided are evaluated, in blocks on the
// worker threads. Where a total-variation bound shows that no size up to M
// can meet, that search is not made. The best HSe when nothing meets is
// looked for from the highest bounds down, and evaluated only at the runs
// whose bounds reach the largest lower bound. The size from which all
// larger meet is found from the last run backwards, in blocks, each run's
// first size settled by the bounds or a Chernoff bound where they can and
// evaluated on the worker threads where they cannot, until one fails.
// The table evaluates every n instead. Every value shown, the search's, the
// table's and the chart's alike, comes from the evaluator at its (n, c), so
// they are the same bits whatever the path and the threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "cpus/cpus.h"
#include "cpus/parallel.h"
#include "design/design.h"
#include "design/ends.h"
#include "design/evaluator.h"
#include "design/hsebounds.h"
#include "design/runs.h"

namespace pravex::design {

namespace {

unsigned ThreadCount(const DesignControl& control) { return ToolThreads(control.threads); }

// fn(i) for i = 0 .. count - 1 on up to `threads` threads, in blocks taken in
// order; stops early when cancelled, or when a call throws (thrown here).
// progress(done) is called under a lock, with done never smaller than
// before.
template <class Fn, class Progress>
void ParallelFor(std::int64_t count, unsigned threads, const DesignControl& control, Fn fn, Progress progress)
{
    constexpr std::int64_t kBlock = 16;
    if (count <= 0) return;
    std::atomic<std::int64_t> done{0};
    std::mutex lock;
    std::int64_t reported = 0;
    ForEachIndex(
        (count + kBlock - 1) / kBlock, threads,
        [&](std::int64_t block) {
            const std::int64_t first = block * kBlock, last = std::min(count, first + kBlock);
            for (std::int64_t i = first; i < last; ++i) fn(i);
            const std::int64_t now = done += last - first;
            const std::lock_guard<std::mutex> guard(lock);
            reported = std::max(reported, now);
            progress(reported);
        },
        [&] { return Cancelled(control); });
}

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

unsigned DefaultThreads() { return ThreadCount({}); }

namespace {

// Progress runs over stretches of M each: for the answer three (the pass
// over n, the smallest design, the size from which all larger meet); for
// the table the pass takes an eighth of a stretch (a row is far dearer than
// a step of the pass) and the rows one.
constexpr std::int64_t kAnswerStretches = 3;
constexpr std::int64_t kPassShare = 8;

// The runs of equal c(n) up to M in one pass over n, the first stretch of
// the progress (`share` of it counted); std::nullopt when cancelled. The
// exact model's estimates at the runs' ends are made later, where asked
// (Ends).
std::optional<Sweep> AllRuns(const DesignEvaluator& ev, std::int32_t maxSample, const DesignControl& control,
                            std::int64_t total, std::int64_t share = 1)
{
    return SweepRuns(
        ev, maxSample, [&] { return Cancelled(control); }, [&](std::int32_t n) { TellProgress(control, n / share, total); });
}

ParallelRunner RunnerFor(const DesignControl& control)
{
    return [&control](std::int64_t count, const std::function<void(std::int64_t)>& fn) {
        ParallelFor(count, ThreadCount(control), control, fn, [](std::int64_t) {});
        return !Cancelled(control);
    };
}

// The runs given whose end is not yet known to fail the target.
std::vector<std::size_t> Undecided(const Ends& ends, const std::vector<std::size_t>& runs, long double target)
{
    std::vector<std::size_t> open;
    for (const std::size_t i : runs)
        if (!SurelyFails(ends[i], target)) open.push_back(i);
    return open;
}

// The index of the run at the given cut-point, or the number of runs where
// none is.
std::size_t LikelyRun(const Ends& ends, std::int32_t cut)
{
    if (ends.size() == 0 || cut < ends.run(0).cut) return ends.size();
    const auto i = static_cast<std::size_t>(cut - ends.run(0).cut);
    return i < ends.size() && ends.run(i).cut == cut ? i : ends.size();
}

// Phase one, part one: the first run whose last size meets. A run is
// settled as failing by the first of these that puts it clearly below the
// target: the coarse bounds, the fine ones, its estimate, a Chernoff bound;
// the others are evaluated, in blocks on the worker threads (growing from
// kFirstBlock to kLastBlock runs whatever the threads). Returns the index,
// or the number of runs when none meets; std::nullopt when cancelled.
std::optional<std::size_t> FirstMeetingRun(const DesignEvaluator& ev, Ends& ends, const DesignControl& control,
                                           std::int32_t maxSample)
{
    constexpr std::size_t kFirstBlock = 16, kLastBlock = 4096;
    const long double target = ev.inputs().targetSens;
    const std::size_t likely = LikelyRun(ends, control.likelyCut);
    for (std::size_t first = 0, block = kFirstBlock, count = 0; first < ends.size(); first += count) {
        count = std::min(block, ends.size() - first);
        // A block ends at the likely run; past it (missed) they grow afresh.
        const bool ending = first <= likely && likely - first < count;
        if (ending) count = likely - first + 1;
        block = ending ? kFirstBlock : std::min(2 * block, kLastBlock);
        std::vector<std::size_t> runs(count);
        for (std::size_t j = 0; j < count; ++j) runs[j] = first + j;
        if (!ends.Coarse(runs)) return std::nullopt;
        std::vector<std::size_t> open = Undecided(ends, runs, target);
        if (!ends.Fine(open)) return std::nullopt;
        open = Undecided(ends, open, target);
        if (!ends.Estimate(open)) return std::nullopt;
        open = Undecided(ends, open, target);
        // Evaluated: the undecided, and those that meet (needed for the answer).
        std::erase_if(open, [&](std::size_t i) {
            return !ends.HasEstimate(i) && ev.SurelyBelow(ends.run(i).end, ends.run(i).cut, target);
        });
        if (!ends.Evaluate(open)) return std::nullopt;
        for (const std::size_t i : open)
            if (ends[i].exact->reaches) return i;
        TellProgress(control, maxSample + ends.run(first + count - 1).end, kAnswerStretches * maxSample);
    }
    return ends.size();
}

// The largest lower bound (or evaluated value) among the runs 0 .. last.
long double Floor(const Ends& ends, std::size_t last)
{
    long double floor = -1;
    for (std::size_t i = 0; i <= last; ++i) floor = std::max(floor, ends[i].exact ? ends[i].exact->value : ends[i].lower);
    return floor;
}

// Where the bounds say something: the runs 0 .. last that their coarse
// bounds leave able to reach the best lower bound so far, those whose
// estimate is cheap (Ends::FineFirst) estimated at once, the others in order
// of their coarse upper bounds, highest first, in growing batches while one
// can still reach the floor: each batch's fine bounds, then the estimates
// of those whose fine bound still reaches it. Most runs are then left below
// the floor without an estimate. false when cancelled.
bool RaiseFloor(Ends& ends, std::size_t last)
{
    constexpr std::size_t kFirstBatch = 64, kLastBatch = 65536;
    if (!ends.bounds().Usable()) return true;
    std::vector<std::size_t> order(last + 1);
    for (std::size_t i = 0; i <= last; ++i) order[i] = i;
    if (!ends.Coarse(order)) return false;
    long double floor = Floor(ends, last);
    const auto below = [&](std::size_t i) { return ends[i].exact || ends[i].upper < floor; };
    std::erase_if(order, below);
    std::vector<std::size_t> cheap;
    std::copy_if(order.begin(), order.end(), std::back_inserter(cheap), [&](std::size_t i) { return !ends.FineFirst(i); });
    if (!ends.Estimate(cheap)) return false;
    floor = Floor(ends, last);
    std::erase_if(order, [&](std::size_t i) { return below(i) || !ends.FineFirst(i); });
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return ends[a].upper > ends[b].upper || (ends[a].upper == ends[b].upper && a < b);
    });
    for (std::size_t at = 0, batch = kFirstBatch; at < order.size() && ends[order[at]].upper >= floor;
         at += batch, batch = std::min(2 * batch, kLastBatch)) {
        std::vector<std::size_t> runs(order.begin() + static_cast<std::ptrdiff_t>(at),
                                      order.begin() + static_cast<std::ptrdiff_t>(std::min(order.size(), at + batch)));
        std::erase_if(runs, below);
        if (!ends.Fine(runs)) return false;
        for (const std::size_t i : runs) floor = std::max(floor, ends[i].lower);
        std::erase_if(runs, below);
        if (!ends.Estimate(runs)) return false;
        for (const std::size_t i : runs) floor = std::max(floor, ends[i].lower);
    }
    return true;
}

// Phase one, part two: the best HSe over the runs up to `last` (the
// smallest n where several are equal). Only a run whose upper bound reaches
// the largest lower bound among them can be it; those are evaluated on the
// worker threads. false when cancelled.
bool BestUpTo(const DesignEvaluator& ev, Ends& ends, std::size_t last, DesignAnswer& answer)
{
    const long double floor = Floor(ends, last);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i <= last; ++i) {
        const EndState& end = ends[i];
        if (end.exact || end.upper < floor) continue;
        const Run& run = ends.run(i);
        if (!ends.HasEstimate(i) && floor > 0 && ev.SurelyBelow(run.end, run.cut, floor)) continue;
        open.push_back(i);
    }
    if (!ends.Evaluate(open)) return false;
    long double best = -1;
    for (std::size_t i = 0; i <= last; ++i) {
        if (!ends[i].exact || ends[i].exact->value <= best) continue;
        best = ends[i].exact->value;
        answer.best = RowOf(ev, ends.run(i).end, ends.run(i).cut, *ends[i].exact);
    }
    return true;
}

// Phase one: the runs in order until the first whose last size meets (none
// where the bound of hsebounds.h already says that no size up to M can);
// the smallest design is the first meeting size of that run, and the best
// HSe at the target specificity is recorded up to it. Returns the run's
// index, or -1 when nothing up to M meets; false in `ok` when cancelled.
std::ptrdiff_t FindSmallest(const DesignEvaluator& ev, Ends& ends, const DesignControl& control,
                            DesignAnswer& answer, bool& ok)
{
    const bool none = ends.bounds().NothingMeetsUpTo(answer.maxSample);
    const std::optional<std::size_t> meeting =
        none ? std::optional<std::size_t>(ends.size()) : FirstMeetingRun(ev, ends, control, answer.maxSample);
    const std::size_t last = std::min(meeting.value_or(0), ends.size() - 1);
    ok = meeting && (*meeting < ends.size() || RaiseFloor(ends, last)) && BestUpTo(ev, ends, last, answer);
    if (!ok || *meeting == ends.size()) return -1;
    const Run& run = ends.run(*meeting);
    const std::int32_t n = FirstMeeting(ev, run, run.start);
    answer.found = true;
    answer.design = RowOf(ev, n, run.cut, ev.Sens(n, run.cut));
    return static_cast<std::ptrdiff_t>(*meeting);
}

// Whether a run's first size meets: the coarse bounds, a Chernoff bound or
// the fine bounds where one of them settles it, else the evaluation.
bool StartMeets(const DesignEvaluator& ev, const HseBounds& bounds, const Run& run)
{
    const long double target = ev.inputs().targetSens;
    const auto settled = [&](const HseRange& r, bool& meets) {
        meets = SurelyReaches(r, target);
        return meets || SurelyFails(r, target);
    };
    bool meets = false;
    if (settled(bounds.Coarse(run.start, run.cut), meets)) return meets;
    if (ev.SurelyMeets(run.start, run.cut)) return true;
    if (bounds.Usable() && settled(bounds.Fine(run.start, run.cut), meets)) return meets;
    return ev.Sens(run.start, run.cut).reaches;
}

// Phase two: every size from m to M meets. The runs after the design's are
// read from the last backwards, in blocks whose first sizes are settled on
// the worker threads, until one does not meet at its start.
bool FindAllLargerFrom(const DesignEvaluator& ev, const HseBounds& bounds, const std::vector<Run>& all,
                       std::size_t designRun, const DesignControl& control, DesignAnswer& answer)
{
    constexpr std::size_t kFirstBlock = 16, kLastBlock = 4096;
    const std::int64_t total = kAnswerStretches * answer.maxSample;
    const std::size_t later = all.size() - designRun - 1;
    const auto decided = [&](std::optional<std::int32_t> from) {
        answer.allLargerMeetFrom = from;
        answer.complete = true;
        return true;
    };
    if (!ev.Sens(all.back().end, all.back().cut).reaches) return decided(std::nullopt);
    std::vector<char> startMeets(all.size(), 0);  // by run index
    std::int32_t from = answer.design.sampleSize;
    for (std::size_t done = 0, block = kFirstBlock; done < later;
         done += block, block = std::min(2 * block, kLastBlock)) {
        const std::size_t count = std::min(block, later - done), top = all.size() - 1 - done;
        ParallelFor(
            static_cast<std::int64_t>(count), ThreadCount(control), control,
            [&](std::int64_t k) {
                const std::size_t i = top - static_cast<std::size_t>(k);
                startMeets[i] = StartMeets(ev, bounds, all[i]) ? 1 : 0;
            },
            [](std::int64_t) {});
        if (Cancelled(control)) return false;
        for (std::size_t i = top; i + count > top; --i) {
            if (!startMeets[i]) {
                const bool endMeets = i == all.size() - 1 || ev.Sens(all[i].end, all[i].cut).reaches;
                return decided(endMeets ? std::optional(FirstMeeting(ev, all[i], all[i].start + 1)) :
                                          std::optional(from));
            }
            from = all[i].start;
        }
        const auto share = static_cast<std::int64_t>(done + count) * answer.maxSample / static_cast<std::int64_t>(later);
        TellProgress(control, 2 * answer.maxSample + share, total);
    }
    return decided(answer.design.sampleSize);
}

}  // namespace

std::optional<DesignAnswer> FindDesign(const DesignInputs& in, const DesignControl& control)
{
    const DesignEvaluator ev(in);
    DesignAnswer answer;
    answer.maxSample = EffectiveMaxSample(in);
    answer.figures = ev.figures();
    std::optional<Sweep> sweep = AllRuns(ev, answer.maxSample, control, kAnswerStretches * answer.maxSample);
    if (!sweep) return std::nullopt;
    Ends ends(ev, *sweep, std::move(sweep->estimates), RunnerFor(control));
    bool ok = true;
    const std::ptrdiff_t designRun = FindSmallest(ev, ends, control, answer, ok);
    if (!ok) return std::nullopt;
    if (designRun < 0) {
        answer.complete = true;
        return answer;
    }
    if (control.firstAnswer) control.firstAnswer(answer);
    if (!FindAllLargerFrom(ev, ends.bounds(), sweep->runs, static_cast<std::size_t>(designRun), control, answer))
        return std::nullopt;
    return answer;
}

namespace {

std::int64_t TableTotal(std::int32_t maxSample) { return maxSample + maxSample / kPassShare; }

// The rows of the given sizes (n and c(n) filled in), evaluated on the
// worker threads, the rest of the progress; false when cancelled.
bool EvaluateRows(const DesignEvaluator& ev, std::vector<DesignRow>& rows, std::int32_t maxSample,
                  const DesignControl& control)
{
    const auto count = static_cast<std::int64_t>(rows.size());
    const std::int64_t total = TableTotal(maxSample), passed = maxSample / kPassShare;
    ParallelFor(
        count, ThreadCount(control), control,
        [&](std::int64_t i) {
            DesignRow& row = rows[static_cast<std::size_t>(i)];
            const Reach sens = ev.Sens(row.sampleSize, row.cutPoint);
            row.hsens = static_cast<double>(sens.value);
            row.hspec = static_cast<double>(ev.Hsp(row.sampleSize, row.cutPoint));
            row.meets = sens.reaches;
        },
        [&](std::int64_t done) { TellProgress(control, passed + done * maxSample / count, total); });
    return !Cancelled(control);
}

}  // namespace

std::optional<std::vector<DesignRow>> DesignTable(const DesignInputs& in, const DesignControl& control)
{
    const DesignEvaluator ev(in);
    const std::optional<Sweep> sweep =
        AllRuns(ev, EffectiveMaxSample(in), control, TableTotal(EffectiveMaxSample(in)), kPassShare);
    if (!sweep) return std::nullopt;
    std::vector<DesignRow> rows;
    for (const Run& run : sweep->runs)
        for (std::int32_t n = run.start; n <= run.end; ++n) rows.push_back({n, run.cut, 0, 0, false});
    if (!EvaluateRows(ev, rows, EffectiveMaxSample(in), control)) return std::nullopt;
    return rows;
}

std::optional<std::vector<DesignRow>> DesignRunEnds(const DesignInputs& in, const DesignControl& control)
{
    const DesignEvaluator ev(in);
    const std::optional<Sweep> sweep =
        AllRuns(ev, EffectiveMaxSample(in), control, TableTotal(EffectiveMaxSample(in)), kPassShare);
    if (!sweep) return std::nullopt;
    std::vector<DesignRow> rows;
    for (const Run& run : sweep->runs) {
        rows.push_back({run.start, run.cut, 0, 0, false});
        if (run.end > run.start) rows.push_back({run.end, run.cut, 0, 0, false});
    }
    if (!EvaluateRows(ev, rows, EffectiveMaxSample(in), control)) return std::nullopt;
    return rows;
}

}  // namespace pravex::design
