// What the search knows of HSe at each run's end, learnt only as it is
// needed, cheapest first: the bounds of hsebounds.h at Y's mean (coarse) and
// over Y's row (fine), the pass's estimate (the exact model's made on the
// worker threads when first asked for), the evaluation itself. Every bound
// is a bound on the value the evaluator gives, so a run settled by one is
// settled as its evaluation would settle it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "design/evaluator.h"
#include "design/hsebounds.h"
#include "design/runs.h"

namespace pravex::design {

struct EndState {
    std::optional<Reach> exact;
    long double upper = kAboveOne, lower = 0;  // bounds on the evaluated HSe
    bool coarse = false, fine = false, estimated = false;  // what has been asked
};

// fn(i) for i = 0 .. count - 1 on the worker threads; false when cancelled.
using ParallelRunner = std::function<bool(std::int64_t count, const std::function<void(std::int64_t)>& fn)>;

class Ends {
public:
    // The pass's estimates handed over (they are one per run).
    Ends(const DesignEvaluator& ev, const Sweep& sweep, std::vector<RunEstimate> estimates, ParallelRunner parallel);

    std::size_t size() const { return states_.size(); }
    EndState& operator[](std::size_t i) { return states_[i]; }
    const EndState& operator[](std::size_t i) const { return states_[i]; }
    const Run& run(std::size_t i) const { return sweep_.runs[i]; }
    // Whether the pass or ExactEstimate gave an estimate at run i.
    bool HasEstimate(std::size_t i) const { return estimates_[i].Known(); }
    const HseBounds& bounds() const { return bounds_; }
    // Whether the fine bounds cost less than the estimate at run i: where
    // the sample holds few infected the band (or the triangle of every
    // count) is a few cells a row and far tighter, so the run goes from the
    // coarse bounds straight to it (Fine passes it over).
    bool FineFirst(std::size_t i) const;

    // Each fills in what it names for the runs given (those already known
    // are passed over) on the worker threads; false when cancelled.
    bool Coarse(const std::vector<std::size_t>& runs);
    bool Fine(const std::vector<std::size_t>& runs);
    bool Estimate(const std::vector<std::size_t>& runs);
    bool Evaluate(const std::vector<std::size_t>& runs);

private:
    void Tighten(std::size_t i, long double lower, long double upper);

    const DesignEvaluator& ev_;
    const Sweep& sweep_;
    ParallelRunner parallel_;
    HseBounds bounds_;
    ExactEstimate exact_;
    std::vector<RunEstimate> estimates_;
    std::vector<EndState> states_;
};

// Whether a value within [lower, upper] (an EndState, an HseRange) surely
// fails or surely reaches a target, clear of the tie width, so that the
// evaluator decides the same way.
template <class Bounds>
bool SurelyFails(const Bounds& b, long double target)
{
    return b.upper < target - kTieWidth;
}
template <class Bounds>
bool SurelyReaches(const Bounds& b, long double target)
{
    return b.lower > target + kTieWidth;
}

}  // namespace pravex::design
