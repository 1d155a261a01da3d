#include "design/ends.h"

#include <algorithm>
#include <utility>

namespace pravex::design {

Ends::Ends(const DesignEvaluator& ev, const Sweep& sweep, std::vector<RunEstimate> estimates, ParallelRunner parallel)
    : ev_(ev), sweep_(sweep), parallel_(std::move(parallel)), bounds_(ev), exact_(ev), estimates_(std::move(estimates)),
      states_(sweep.runs.size())
{
    // The single laws' estimates came with the pass; the exact model's are
    // made when asked for (its freeTails were kept for that).
    const bool later = !sweep.freeTails.empty();
    for (std::size_t i = 0; i < states_.size(); ++i) {
        states_[i].estimated = !later;
        if (!later && estimates_[i].Known())
            Tighten(i, estimates_[i].hse - estimates_[i].error, estimates_[i].hse + estimates_[i].error);
    }
}

void Ends::Tighten(std::size_t i, long double lower, long double upper)
{
    EndState& end = states_[i];
    end.lower = std::max(end.lower, lower);
    end.upper = std::min(end.upper, upper);
}

namespace {

// The variance of Bin(E[Y], Se) from which the band's rows (some 14 standard
// deviations wide) cost more than the fine bound's two normal tails a count.
constexpr long double kCheapBandVariance = 9;

}  // namespace

bool Ends::FineFirst(std::size_t i) const
{
    const DesignInputs& in = ev_.inputs();
    const long double se = in.sens, meanY = static_cast<long double>(run(i).end) * ev_.figures().infected / in.herd;
    return se >= 1 || meanY * se * (1 - se) > kCheapBandVariance;
}

bool Ends::Coarse(const std::vector<std::size_t>& runs)
{
    if (!bounds_.Usable()) return true;
    return parallel_(static_cast<std::int64_t>(runs.size()), [&](std::int64_t k) {
        const std::size_t i = runs[static_cast<std::size_t>(k)];
        if (states_[i].coarse || states_[i].exact) return;
        states_[i].coarse = true;
        const HseRange r = bounds_.Coarse(run(i).end, run(i).cut);
        Tighten(i, r.lower, r.upper);
    });
}

bool Ends::Fine(const std::vector<std::size_t>& runs)
{
    if (!bounds_.Usable()) return true;
    return parallel_(static_cast<std::int64_t>(runs.size()), [&](std::int64_t k) {
        const std::size_t i = runs[static_cast<std::size_t>(k)];
        if (states_[i].fine || states_[i].exact || !FineFirst(i)) return;
        states_[i].fine = true;
        const HseRange r = bounds_.Fine(run(i).end, run(i).cut);
        Tighten(i, r.lower, r.upper);
    });
}

bool Ends::Estimate(const std::vector<std::size_t>& runs)
{
    return parallel_(static_cast<std::int64_t>(runs.size()), [&](std::int64_t k) {
        const std::size_t i = runs[static_cast<std::size_t>(k)];
        if (states_[i].estimated || states_[i].exact) return;
        states_[i].estimated = true;
        const RunEstimate e = exact_.At(sweep_.freeTails[i], sweep_.backs[i]);
        estimates_[i] = e;
        if (e.Known()) Tighten(i, e.hse - e.error, e.hse + e.error);
    });
}

bool Ends::Evaluate(const std::vector<std::size_t>& runs)
{
    return parallel_(static_cast<std::int64_t>(runs.size()), [&](std::int64_t k) {
        const std::size_t i = runs[static_cast<std::size_t>(k)];
        if (!states_[i].exact) states_[i].exact = ev_.Sens(run(i).end, run(i).cut);
    });
}

}  // namespace pravex::design
