// The survey of least cost over the herd designs (n, c).
//
// For each n the cut-points c run upwards, each (n, c) tried only where the
// bounds of costbounds.h leave room for a survey as cheap as the best so far:
//  - the largest m worth trying for n is the best cost so far (and its ties)
//    over the cost of one herd, cost_herd + n cost_animal; both bounds grow
//    with m, so one check at that m settles every smaller m;
//  - the separation bound with HSe = 1 needs only HSp(n, c) (one free herd's
//    row for all c of n), so most small c are skipped before their HSe is
//    formed;
//  - the sensitivity ceiling with HSe = 1 needs only HSp, and falls as c
//    grows (HSp rises); below the target at some c, it is below it at every
//    larger c of n, which are skipped too;
//  - HSe(n, c) falls and HSp(n, c) rises as c grows, so the separation bound
//    at q = 0 (E[Y] HSe) and the ceiling with HSe fall too: once below at
//    some c, every larger c of n is skipped;
//  - with HSe at most 1 and the minimum at most 1, no c of n can pass when
//    m (D / H) < tSe + tSp - 1; the largest m only falls as n grows, so no
//    larger n can pass either and the search ends.
// Every other (n, c) gets its smallest survey up to that m by the design
// finder's search. Each n first tries the cut-point that won nearby (the best
// so far, or in the table the previous n's), the cheapest candidate as a
// rule, so that the largest m worth trying is small from the start. The
// skips keep a margin (kBoundMargin) for the roundings of the herd
// probabilities and of the bounds. With tSe + tSp <= 1 the separation bound
// skips nothing.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "design/evaluator.h"
#include "survey/costbounds.h"
#include "survey/parallel.h"
#include "survey/survey.h"
#include "tails/tails.h"

namespace pravex::survey {

namespace {

bool CannotMeet(const Population& pop, const Targets& t, long double hsens, long double q, std::int32_t m)
{
    const long double need = static_cast<long double>(t.sens) + t.spec - 1;
    return need > 0 && SeparationBound(pop, hsens, q, m) * (1 + kBoundMargin) + kBoundMargin < need;
}

bool SensBelow(const Population& pop, const Targets& t, long double hsens, long double q, std::int32_t m)
{
    return SensCeiling(pop, hsens, q, m) * (1 + kBoundMargin) + kBoundMargin < t.sens;
}

bool EqualCost(double a, double b) { return std::fabs(a - b) <= kCostTieWidth * std::max(std::fabs(a), std::fabs(b)); }

// The order of choices: lower cost, then (costs equal) smaller m, n, c.
bool Better(const CostChoice& a, const CostChoice& b)
{
    if (!EqualCost(a.cost, b.cost)) return a.cost < b.cost;
    if (a.survey.design.herdsSampled != b.survey.design.herdsSampled)
        return a.survey.design.herdsSampled < b.survey.design.herdsSampled;
    if (a.sampleSize != b.sampleSize) return a.sampleSize < b.sampleSize;
    return a.cutPoint < b.cutPoint;
}

// The largest m whose survey could tie with or beat `best` at n.
std::int32_t LargestWorthTrying(const std::optional<CostChoice>& best, const Costs& costs, std::int32_t n,
                                std::int32_t maxHerds)
{
    if (!best) return maxHerds;
    const double herdCost = costs.herd + n * costs.animal;
    if (herdCost <= 0) return best->survey.design.herdsSampled;
    const double m = std::floor(best->cost * (1 + 2 * kCostTieWidth) / herdCost);
    return static_cast<std::int32_t>(std::clamp(m, 0.0, static_cast<double>(maxHerds)));
}

// The herd figures of every (n, c) from one evaluator (the exact model's
// reactors' law built once for the search) and, for each n, one free herd's
// row for HSp and 1 - HSp of every c: the same bits as EvaluateTails.
class HerdDesigns {
public:
    explicit HerdDesigns(const AnimalTest& test) : evaluator_(test) {}
    void FreeRow(std::int32_t n, PmfRow<long double>& row) const
    {
        evaluator_.Row(design::DesignEvaluator::Herd::Free, n, row);
    }
    HerdTest At(std::int32_t n, std::int32_t c, const PmfRow<long double>& free) const
    {
        return HerdTest::FromTails({evaluator_.Hse(n, c), free.Lower(c - 1), free.Upper(c)});
    }

private:
    design::DesignEvaluator evaluator_;
};

// (n, c) with its herd probabilities: its smallest survey up to m; nullopt
// when none.
std::optional<CostChoice> Evaluate(const Population& pop, const Costs& costs, const Targets& targets,
                                   std::int32_t n, std::int32_t c, const HerdTest& herd, std::int32_t m)
{
    Control one;
    one.threads = 1;
    const auto survey = DesignSurvey(pop, herd, targets, m, one, true);
    if (!survey || !survey->found) return std::nullopt;
    return CostChoice{n, c, herd, *survey, SurveyCost(costs, n, survey->design.herdsSampled)};
}

HerdTest HerdOf(const AnimalTest& test, std::int32_t n, std::int32_t c)
{
    return HerdTest::FromTails(design::EvaluateTails(test, n, c));
}

// The best choice so far, shared by the threads that search.
class Best {
public:
    std::optional<CostChoice> Get() const
    {
        const std::lock_guard<std::mutex> guard(lock_);
        return best_;
    }
    void Offer(const CostChoice& choice)
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (!best_ || Better(choice, *best_)) best_ = choice;
    }

private:
    mutable std::mutex lock_;
    std::optional<CostChoice> best_;
};

// What one (n, c) left: skipped, tried, or ruling out every larger c of n.
enum class Step { Skipped, Tried, LargerOut };

struct Search {
    const Population& pop;
    const AnimalTest& test;
    const Costs& costs;
    const Targets& targets;
    std::int32_t maxHerds;
    const HerdDesigns& designs;
};

// (n, c) by the bounds above, its survey offered to the best where it passes.
Step TryDesign(const Search& s, std::int32_t n, std::int32_t c, const PmfRow<long double>& free, Best& best)
{
    const std::int32_t m = LargestWorthTrying(best.Get(), s.costs, n, s.maxHerds);
    if (m < 1) return Step::LargerOut;
    const long double q = free.Upper(c);
    if (CannotMeet(s.pop, s.targets, 1, q, m)) return Step::Skipped;
    if (SensBelow(s.pop, s.targets, 1, q, m)) return Step::LargerOut;
    const HerdTest herd = s.designs.At(n, c, free);
    if (CannotMeet(s.pop, s.targets, herd.sens, 0, m)) return Step::LargerOut;
    if (SensBelow(s.pop, s.targets, herd.sens, q, m)) return Step::LargerOut;
    if (CannotMeet(s.pop, s.targets, herd.sens, q, m)) return Step::Skipped;
    if (auto found = Evaluate(s.pop, s.costs, s.targets, n, c, herd, m)) best.Offer(*found);
    return Step::Tried;
}

// The best c of n by the search above, offered to the best so far, the
// `first` cut-point tried before the others; the largest m worth trying
// follows the best as it improves.
void SearchSample(const Search& s, std::int32_t n, std::optional<std::int32_t> first, Best& best)
{
    PmfRow<long double> free;
    s.designs.FreeRow(n, free);
    if (first && *first >= 1 && *first <= n + 1) TryDesign(s, n, *first, free, best);
    for (std::int32_t c = 1; c <= n + 1; ++c) {
        if (first && c == *first) continue;
        if (TryDesign(s, n, c, free, best) == Step::LargerOut) break;
    }
}

// A first choice that makes the largest m worth trying small from the start:
// the design finder's herd design at the herd targets, one of the (n, c)
// that the search would evaluate anyway.
void Seed(const Population& pop, const AnimalTest& test, const Costs& costs, const Targets& targets,
          std::int32_t maxHerds, Best& best)
{
    AnimalTest in = test;
    in.maxSample = LargestAnimalSample(test);
    std::atomic<bool> stop{false};
    std::optional<design::DesignRow> first;
    design::DesignControl dc;
    dc.threads = 1;
    dc.cancel = &stop;
    dc.firstAnswer = [&](const design::DesignAnswer& a) {
        first = a.design;
        stop = true;
    };
    design::FindDesign(in, dc);
    if (!first) return;
    const HerdTest herd = HerdOf(test, first->sampleSize, first->cutPoint);
    if (auto found = Evaluate(pop, costs, targets, first->sampleSize, first->cutPoint, herd, maxHerds))
        best.Offer(*found);
}

// The sample sizes in the order least cost searches them: first every
// kSpread-th of the whole range from the top down, so that a cheap survey
// anywhere in it makes the largest m worth trying small for all the others,
// then the rest in order.
constexpr std::int32_t kSpread = 32;
std::vector<std::int32_t> SearchOrder(std::int32_t top)
{
    const std::int32_t step = std::max(1, top / kSpread);
    std::vector<std::int32_t> order;
    order.reserve(static_cast<std::size_t>(top));
    std::vector<bool> taken(static_cast<std::size_t>(top) + 1, false);
    for (std::int32_t n = top; n >= 1; n -= step) {
        order.push_back(n);
        taken[static_cast<std::size_t>(n)] = true;
    }
    for (std::int32_t n = 1; n <= top; ++n)
        if (!taken[static_cast<std::size_t>(n)]) order.push_back(n);
    return order;
}

}  // namespace

double SurveyCost(const Costs& costs, std::int32_t n, std::int32_t m) { return m * (costs.herd + n * costs.animal); }

std::int32_t LargestAnimalSample(const AnimalTest& test)
{
    return std::min(test.herd, design::EffectiveMaxSample(test));
}

std::optional<std::optional<CostChoice>> LeastCost(const Population& pop, const AnimalTest& test,
                                                   const Costs& costs, const Targets& targets,
                                                   std::int32_t maxHerds, const Control& control)
{
    const std::int32_t top = LargestAnimalSample(test);
    const HerdDesigns designs(test);
    const Search search{pop, test, costs, targets, maxHerds, designs};
    Best best;
    Seed(pop, test, costs, targets, maxHerds, best);
    // Sizes from `end` on cannot pass (the end of the argument above).
    std::atomic<std::int32_t> end{top + 1};
    std::mutex lock;
    std::int64_t done = 0;
    const std::vector<std::int32_t> order = SearchOrder(top);
    ForEachIndex(
        top, ThreadsOf(control.threads),
        [&](std::int64_t i) {
            const std::int32_t n = order[static_cast<std::size_t>(i)];
            if (n < end) {
                if (CannotMeet(pop, targets, 1, 0, LargestWorthTrying(best.Get(), costs, n, maxHerds))) {
                    for (std::int32_t e = end; n < e && !end.compare_exchange_weak(e, n);) {
                    }
                } else {
                    const std::optional<CostChoice> sofar = best.Get();
                    SearchSample(search, n, sofar ? std::optional(sofar->cutPoint) : std::nullopt, best);
                }
            }
            const std::lock_guard<std::mutex> guard(lock);
            TellProgress(control, ++done, top);
        },
        [&] { return Cancelled(control); });
    if (Cancelled(control)) return std::nullopt;
    std::optional<CostChoice> chosen = best.Get();
    if (!chosen) return std::optional<CostChoice>{};
    const auto full = DesignSurvey(pop, chosen->herd, targets, maxHerds, control);
    if (!full) return std::nullopt;
    chosen->survey = *full;
    return chosen;
}

std::optional<std::vector<CostChoice>> LeastCostTable(const Population& pop, const AnimalTest& test,
                                                      const Costs& costs, const Targets& targets,
                                                      std::int32_t maxHerds, const Control& control)
{
    // Blocks of consecutive n, each searched in order so that every n but the
    // block's first tries the previous n's best c first.
    constexpr std::int32_t kBlock = 64;
    const std::int32_t top = LargestAnimalSample(test);
    const HerdDesigns designs(test);
    const Search search{pop, test, costs, targets, maxHerds, designs};
    std::vector<CostChoice> rows(static_cast<std::size_t>(top));
    std::int64_t done = 0;
    std::mutex lock;
    ForEachIndex(
        (top + kBlock - 1) / kBlock, ThreadsOf(control.threads),
        [&](std::int64_t block) {
            std::optional<std::int32_t> previous;
            const auto from = static_cast<std::int32_t>(block * kBlock) + 1;
            for (std::int32_t n = from; n < from + kBlock && n <= top && !Cancelled(control); ++n) {
                Best best;
                SearchSample(search, n, previous, best);
                const auto found = best.Get();
                rows[static_cast<std::size_t>(n - 1)] = found ? *found : CostChoice{n, 0, {}, {}, 0};
                if (found) previous = found->cutPoint;
                const std::lock_guard<std::mutex> guard(lock);
                TellProgress(control, ++done, top);
            }
        },
        [&] { return Cancelled(control); });
    if (Cancelled(control)) return std::nullopt;
    return rows;
}

std::optional<CostChoice> LeastCostFullScan(const Population& pop, const AnimalTest& test, const Costs& costs,
                                            const Targets& targets, std::int32_t maxHerds)
{
    std::optional<CostChoice> best;
    for (std::int32_t n = 1; n <= LargestAnimalSample(test); ++n)
        for (std::int32_t c = 1; c <= n + 1; ++c) {
            auto found = Evaluate(pop, costs, targets, n, c, HerdOf(test, n, c), maxHerds);
            if (found && (!best || Better(*found, *best))) best = found;
        }
    if (best) best->survey = *DesignSurvey(pop, best->herd, targets, maxHerds);
    return best;
}

}  // namespace pravex::survey
