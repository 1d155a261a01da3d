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
// The smallest design lies in the first run whose last size meets: the
// estimates (or a Chernoff bound) settle the hopeless runs, and only the
// undecided are evaluated, in blocks on the worker threads; the best HSe
// when nothing meets is evaluated only at the runs whose bounds reach the
// largest lower bound. The size from which all larger meet is found from the
// last run backwards, with each run's first size evaluated on the worker
// threads (or taken as meeting where a Chernoff bound already proves it).
// The table evaluates every n instead. Every value shown, the search's, the
// table's and the chart's alike, comes from the evaluator at its (n, c), so
// they are the same bits whatever the path and the threads.
#include <algorithm>
#include <cmath>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "cpus/cpus.h"
#include "cpus/parallel.h"
#include "design/design.h"
#include "design/evaluator.h"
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
// the progress (`share` of it counted), and the exact model's estimates at
// their ends on the worker threads where asked; std::nullopt when cancelled.
std::optional<Sweep> AllRuns(const DesignEvaluator& ev, std::int32_t maxSample,
                            const DesignControl& control, std::int64_t total, std::int64_t share = 1,
                            bool estimate = true)
{
    std::optional<Sweep> sweep = SweepRuns(
        ev, maxSample, [&] { return Cancelled(control); }, [&](std::int32_t n) { TellProgress(control, n / share, total); });
    if (!sweep || !estimate || sweep->freeTails.empty()) return sweep;
    const ExactEstimate exact(ev);
    ParallelFor(
        static_cast<std::int64_t>(sweep->runs.size()), ThreadCount(control), control,
        [&](std::int64_t i) {
            const auto k = static_cast<std::size_t>(i);
            sweep->estimates[k] = exact.At(sweep->freeTails[k], sweep->backs[k]);
        },
        [](std::int64_t) {});
    if (Cancelled(control)) return std::nullopt;
    return sweep;
}

// What phase one knows of a run's end: HSe evaluated, or estimated, or
// bounded by Chernoff.
struct EndState {
    std::optional<Reach> exact;
    long double upper = 1, lower = 0;  // bounds on the evaluated HSe
};

// Phase one, part one: the first run whose last size meets. A run whose
// estimate lies clearly on one side of the target (beyond its bound and the
// tie width) is decided by it; a run without an estimate that a Chernoff
// bound puts clearly below the target fails; the others are evaluated, in
// blocks on the worker threads (growing from kFirstBlock to kLastBlock runs
// whatever the threads). Returns the index, or the number of runs when none
// meets; std::nullopt when cancelled.
std::optional<std::size_t> FirstMeetingRun(const DesignEvaluator& ev, const Sweep& sweep, std::vector<EndState>& ends,
                                           const DesignControl& control, std::int32_t maxSample)
{
    constexpr std::size_t kFirstBlock = 16, kLastBlock = 4096;
    const std::vector<Run>& runs = sweep.runs;
    const long double target = ev.inputs().targetSens;
    for (std::size_t first = 0, block = kFirstBlock; first < runs.size();
         first += block, block = std::min(2 * block, kLastBlock)) {
        const std::size_t count = std::min(block, runs.size() - first);
        std::vector<char> decided(count, 0);  // 1 fails, 2 meets
        std::vector<std::size_t> open;
        for (std::size_t j = 0; j < count; ++j) {
            const RunEstimate& e = sweep.estimates[first + j];
            EndState& end = ends[first + j];
            const Run& run = runs[first + j];
            if (e.Known()) {
                end.upper = e.hse + e.error;
                end.lower = e.hse - e.error;
                const long double margin = e.error + kTieWidth;
                if (target < 1 && std::fabs(e.hse - target) > margin) {
                    decided[j] = e.hse > target ? 2 : 1;
                    if (decided[j] == 1) continue;
                }
            } else if (ev.SurelyBelow(run.end, run.cut, target)) {
                decided[j] = 1;
                continue;
            }
            open.push_back(j);  // evaluated: undecided, or meets and so needed
        }
        ParallelFor(
            static_cast<std::int64_t>(open.size()), ThreadCount(control), control,
            [&](std::int64_t i) {
                const std::size_t j = first + open[static_cast<std::size_t>(i)];
                ends[j].exact = ev.Sens(runs[j].end, runs[j].cut);
            },
            [](std::int64_t) {});
        if (Cancelled(control)) return std::nullopt;
        for (std::size_t j = 0; j < count; ++j)
            if (decided[j] != 1 && ends[first + j].exact->reaches) return first + j;
        TellProgress(control, maxSample + runs[first + count - 1].end, kAnswerStretches * maxSample);
    }
    return runs.size();
}

// Phase one, part two: the best HSe over the runs up to `last` (the
// smallest n where several are equal). Only a run whose upper bound reaches
// the largest lower bound among them can be it; those are evaluated on the
// worker threads. false when cancelled.
bool BestUpTo(const DesignEvaluator& ev, const Sweep& sweep, std::vector<EndState>& ends, std::size_t last,
              const DesignControl& control, DesignAnswer& answer)
{
    long double floor = -1;
    for (std::size_t i = 0; i <= last; ++i)
        floor = std::max(floor, ends[i].exact ? ends[i].exact->value : ends[i].lower);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i <= last; ++i) {
        const EndState& end = ends[i];
        if (end.exact || end.upper < floor) continue;
        const Run& run = sweep.runs[i];
        if (!sweep.estimates[i].Known() && floor > 0 && ev.SurelyBelow(run.end, run.cut, floor)) continue;
        open.push_back(i);
    }
    ParallelFor(
        static_cast<std::int64_t>(open.size()), ThreadCount(control), control,
        [&](std::int64_t k) {
            const std::size_t i = open[static_cast<std::size_t>(k)];
            ends[i].exact = ev.Sens(sweep.runs[i].end, sweep.runs[i].cut);
        },
        [](std::int64_t) {});
    if (Cancelled(control)) return false;
    long double best = -1;
    for (std::size_t i = 0; i <= last; ++i) {
        if (!ends[i].exact || ends[i].exact->value <= best) continue;
        best = ends[i].exact->value;
        answer.best = RowOf(ev, sweep.runs[i].end, sweep.runs[i].cut, *ends[i].exact);
    }
    return true;
}

// Phase one: the runs in order until the first whose last size meets; the
// smallest design is the first meeting size of that run, and the best HSe at
// the target specificity is recorded up to it. Returns the run's index, or
// -1 when nothing up to M meets; false in `ok` when cancelled.
std::ptrdiff_t FindSmallest(const DesignEvaluator& ev, const Sweep& sweep, const DesignControl& control,
                            DesignAnswer& answer, bool& ok)
{
    std::vector<EndState> ends(sweep.runs.size());
    const std::optional<std::size_t> meeting = FirstMeetingRun(ev, sweep, ends, control, answer.maxSample);
    ok = meeting && BestUpTo(ev, sweep, ends, std::min(*meeting, sweep.runs.size() - 1), control, answer);
    if (!ok || *meeting == sweep.runs.size()) return -1;
    const Run& run = sweep.runs[*meeting];
    const std::int32_t n = FirstMeeting(ev, run, run.start);
    answer.found = true;
    answer.design = RowOf(ev, n, run.cut, ev.Sens(n, run.cut));
    return static_cast<std::ptrdiff_t>(*meeting);
}

// Phase two: every size from m to M meets. The first size of each later run
// is evaluated on the worker threads, and the runs are read from the last
// backwards until one does not meet at its start.
bool FindAllLargerFrom(const DesignEvaluator& ev, const std::vector<Run>& all, std::size_t designRun,
                       const DesignControl& control, DesignAnswer& answer)
{
    const std::int64_t total = kAnswerStretches * answer.maxSample;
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
            TellProgress(control, 2 * answer.maxSample + done * answer.maxSample / std::max<std::int64_t>(1, later), total);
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
    const std::optional<Sweep> sweep = AllRuns(ev, answer.maxSample, control, kAnswerStretches * answer.maxSample);
    if (!sweep) return std::nullopt;
    const std::vector<Run>* runs = &sweep->runs;
    bool ok = true;
    const std::ptrdiff_t designRun = FindSmallest(ev, *sweep, control, answer, ok);
    if (!ok) return std::nullopt;
    if (designRun < 0) {
        answer.complete = true;
        return answer;
    }
    if (control.firstAnswer) control.firstAnswer(answer);
    if (!FindAllLargerFrom(ev, *runs, static_cast<std::size_t>(designRun), control, answer)) return std::nullopt;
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
        AllRuns(ev, EffectiveMaxSample(in), control, TableTotal(EffectiveMaxSample(in)), kPassShare, false);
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
        AllRuns(ev, EffectiveMaxSample(in), control, TableTotal(EffectiveMaxSample(in)), kPassShare, false);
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
