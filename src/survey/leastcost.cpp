// The survey of least cost over the herd designs (n, c).
//
// The search's argument. Take any survey of m herds at cut-point k with herd
// test (HSe, q = 1 - HSp). Give every sampled herd a result it would show if
// free, F_i ~ Bernoulli(q), independent of everything; an infected herd's
// real result is R_i ~ Bernoulli(HSe), a free herd's is F_i. The survey's
// positives are X = sum of the real results; B = sum of the F_i is
// Bin(m, q) and independent of the infected herds' results, and
// SSp = P(B <= k - 1). Then
//   SSe + SSp - 1 = P(X >= k) - P(B >= k) <= P(X >= k > B),
// and two bounds hold:
//  (a) X <= B + A with A = sum of R_i over the infected, so
//      P(X >= k > B) <= sum over a of P(A = a) P(k - a <= B <= k - 1)
//                    <= E[A] max_j P(B = j);
//  (b) X > B needs some infected herd with R_i = 1 and F_i = 0, so
//      P(X >= k > B) <= E[Y] HSe (1 - q).
// With E[A] = E[Y] HSe = m (D / H) HSe and max_j P(Bin(m, q) = j) at most
// 0.4688 / sqrt(m q (1 - q)) (Baillon, Cominetti and Vaisman 2016, sharp for
// sums of Bernoulli trials; kModeBound takes 1/2) and at most 1:
//   SSe + SSp - 1 <= m (D / H) HSe min(1 - q, 1, kModeBound / sqrt(m q (1 - q))),
// a bound that grows with m. A survey that meets both targets has
// SSe + SSp - 1 >= tSe + tSp - 1, so a herd design whose bound at the largest
// m worth trying falls below that cannot be part of a survey as cheap as the
// best so far, and is skipped unevaluated:
//  - the largest m worth trying for n is the best cost so far (and its ties)
//    over the cost of one herd, cost_herd + n cost_animal;
//  - the bound with HSe = 1 needs only HSp(n, c) (one binomial row for all c),
//    so most c are skipped before their HSe is formed;
//  - HSe(n, c) = P(reactors >= c) falls as c grows, and the bound is at most
//    m (D / H) HSe; once that is below the need at some c, every larger c
//    of n is skipped too;
//  - with HSe at most 1 and the minimum at most 1, no c of n can pass when
//    m (D / H) < tSe + tSp - 1; the largest m only falls as n grows, so no
//    larger n can pass either and the search ends.
// Every other (n, c) gets its smallest survey up to that m by the design
// finder's search. The skip keeps a margin of 1e-9 for the roundings of the
// herd probabilities and of the bound. With tSe + tSp <= 1 nothing is skipped.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "survey/parallel.h"
#include "survey/survey.h"
#include "tails/tails.h"

namespace pravex::survey {

namespace {

constexpr long double kModeBound = 0.5L;
constexpr long double kSkipMargin = 1e-9L;

long double CouplingBound(const Population& pop, long double hsens, long double q, std::int32_t m)
{
    const long double variance = m * q * (1 - q);
    const long double mode = variance > 0 ? std::min(1.0L, kModeBound / std::sqrt(variance)) : 1.0L;
    return m * (static_cast<long double>(pop.infected) / pop.herds) * hsens * std::min(1 - q, mode);
}

bool CannotMeet(const Population& pop, const Targets& t, long double hsens, long double q, std::int32_t m)
{
    const long double need = static_cast<long double>(t.sens) + t.spec - 1;
    return need > 0 && CouplingBound(pop, hsens, q, m) * (1 + kSkipMargin) + kSkipMargin < need;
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

// 1 - HSp(n, c) for c = 1 .. n + 1 (index c - 1), as the design finder forms
// HSp: the free herd's reactors, binomial, or hypergeometric with D0.
std::vector<long double> FalsePositives(const AnimalTest& test, std::int32_t n)
{
    const design::HerdFigures f = design::FiguresOf(test);
    PmfRow<long double> row;
    if (test.model == design::Model::Hypergeometric)
        row.Hypergeometric(test.herd, f.freePositives, n);
    else
        row.Binomial(n, f.falsePositive);
    std::vector<long double> q(static_cast<std::size_t>(n) + 1);
    for (std::int32_t c = 1; c <= n + 1; ++c) q[static_cast<std::size_t>(c - 1)] = 1 - row.Lower(c - 1);
    return q;
}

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

// The best c of n by the search above, offered to the best so far; the
// largest m worth trying follows the best as it improves.
void SearchSample(const Population& pop, const AnimalTest& test, const Costs& costs, const Targets& targets,
                  std::int32_t maxHerds, std::int32_t n, Best& best)
{
    const std::vector<long double> q = FalsePositives(test, n);
    for (std::int32_t c = 1; c <= n + 1; ++c) {
        const std::int32_t m = LargestWorthTrying(best.Get(), costs, n, maxHerds);
        const long double qc = q[static_cast<std::size_t>(c - 1)];
        if (m < 1 || CannotMeet(pop, targets, 1, qc, m)) continue;
        const HerdTest herd = HerdOf(test, n, c);
        if (CannotMeet(pop, targets, herd.hsens, 0, m)) break;  // nor any larger c: HSe only falls
        if (CannotMeet(pop, targets, herd.hsens, qc, m)) continue;
        if (auto found = Evaluate(pop, costs, targets, n, c, herd, m)) best.Offer(*found);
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
    Best best;
    Seed(pop, test, costs, targets, maxHerds, best);
    // Sizes from `end` on cannot pass (the end of the argument above).
    std::atomic<std::int32_t> end{top + 1};
    std::mutex lock;
    std::int64_t done = 0;
    ForEachIndex(
        top, ThreadsOf(control.threads),
        [&](std::int64_t i) {
            const auto n = static_cast<std::int32_t>(i + 1);
            if (n >= end) return;
            if (CannotMeet(pop, targets, 1, 0, LargestWorthTrying(best.Get(), costs, n, maxHerds))) {
                for (std::int32_t e = end; n < e && !end.compare_exchange_weak(e, n);) {
                }
                return;
            }
            SearchSample(pop, test, costs, targets, maxHerds, n, best);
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
    const std::int32_t top = LargestAnimalSample(test);
    std::vector<CostChoice> rows(static_cast<std::size_t>(top));
    std::int64_t done = 0;
    std::mutex lock;
    ForEachIndex(
        top, ThreadsOf(control.threads),
        [&](std::int64_t i) {
            const auto n = static_cast<std::int32_t>(i + 1);
            Best best;
            SearchSample(pop, test, costs, targets, maxHerds, n, best);
            const auto found = best.Get();
            rows[static_cast<std::size_t>(i)] = found ? *found : CostChoice{n, 0, {}, {}, 0};
            const std::lock_guard<std::mutex> guard(lock);
            TellProgress(control, ++done, top);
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
