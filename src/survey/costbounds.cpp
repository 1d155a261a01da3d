// The bounds of costbounds.h; the argument is written there.
#include "survey/costbounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pravex::survey {

namespace {

constexpr long double kModeBound = 0.5L;
// The Berry-Esseen constant for sums of independent equal terms (Shevtsova
// 2011: 0.4748), taken a little larger.
constexpr long double kBerryEsseen = 0.48L;
// The herd test's figures are tails within some 1e-14 relative of the exact
// ones (tails.h); the bounds take them this far in their own favour.
constexpr long double kFigureSlack = 1e-12L;

long double MeanInfected(const Population& pop, std::int32_t m)
{
    return static_cast<long double>(m) * pop.infected / pop.herds;
}

// min(1, kModeBound / sqrt(m q (1 - q))): a bound on max_j P(Bin(m, q) = j).
long double ModeBound(long double q, std::int32_t m)
{
    const long double variance = m * q * (1 - q);
    return variance > 0 ? std::min(1.0L, kModeBound / std::sqrt(variance)) : 1.0L;
}

// log P(Y = 0) = log C(H - D, m) - log C(H, m); -infinity where m > H - D.
long double LogNoneInfected(const Population& pop, std::int32_t m)
{
    const long double H = pop.herds, D = pop.infected;
    if (m > pop.herds - pop.infected) return -std::numeric_limits<long double>::infinity();
    return std::lgamma(H - D + 1) - std::lgamma(H - D - m + 1) - std::lgamma(H + 1) + std::lgamma(H - m + 1);
}


// Bounds (a) and (b) at m, the smaller: both grow with m.
long double LinearSeparation(const Population& pop, long double se, long double g, long double q, std::int32_t m)
{
    const long double mean = MeanInfected(pop, m), mode = ModeBound(q, m);
    const long double a = mean * se * std::min(1 - q, mode);
    return q >= 1 ? a : std::min(a, mean * g * mode);
}

// 2 Phi(shift / (2 sigma)) - 1 + 2 eps: the bound of (c) and (d) on the mass
// of `shift` neighbouring counts of Bin(count, q), sigma^2 = count q (1 - q),
// with eps taken at `epsCount` <= count herds (it falls as they grow).
long double NormalWindow(long double shift, long double q, std::int32_t count, std::int32_t epsCount)
{
    const long double variance = q * (1 - q);
    if (variance <= 0 || epsCount <= 0) return 1;
    const long double eps = kBerryEsseen * (q * q + (1 - q) * (1 - q)) / std::sqrt(epsCount * variance);
    return std::erf(shift / (2 * std::sqrt(count * variance)) / std::sqrt(2.0L)) + 2 * eps;
}

}  // namespace

long double SeparationBound(const Population& pop, long double hsens, long double q, std::int32_t m)
{
    const long double se = std::min(1.0L, hsens * (1 + kFigureSlack));
    const long double lift = std::max(0.0L, se - q * (1 - kFigureSlack));  // HSe - q
    const long double g = q >= 1 ? 1.0L : lift / (1 - q);
    const long double mean = MeanInfected(pop, m);
    const std::int32_t D = pop.infected, free = m - std::min(m, D);
    // Every m' <= m: those up to m0 below (a) and (b) at m0 (they grow with
    // m'), those above it below (c) and (d) at m with eps at m0 + 1: the
    // shift over sigma grows with m' (as sqrt(m') in (c), as
    // m' / sqrt(m' - D) in (d) from m' = 2 D on) and eps falls. The best
    // over m0 = m, 0.9 m, 0.81 m, ... and 0.
    long double best = LinearSeparation(pop, se, g, q, m);
    for (long double r = 0.9L * m;; r *= 0.9L) {
        const auto m0 = static_cast<std::int32_t>(r);
        const std::int32_t above = m0 + 1;
        long double window = NormalWindow(mean * g, q, m, above);
        if (above >= 2 * static_cast<std::int64_t>(D))
            window = std::min(window, NormalWindow(mean * lift, q, free, above - D));
        best = std::min(best, std::max(m0 >= 1 ? LinearSeparation(pop, se, g, q, m0) : 0.0L, window));
        if (m0 < 1) break;
    }
    return best;
}

long double SensCeiling(const Population& pop, long double hsens, long double q, std::int32_t m)
{
    // Each factor taken at its smallest: HSe and q a little larger.
    const long double miss = std::max(0.0L, 1 - hsens * (1 + kFigureSlack));
    const long double logSpec = std::log1p(-std::min(1.0L, q * (1 + kFigureSlack)));
    const long double mean = MeanInfected(pop, m);
    const long double byNone = LogNoneInfected(pop, m) + m * logSpec;
    const long double freeTerm = m > mean ? (m - mean) * logSpec : 0.0L;
    const long double byJensen =
        miss > 0 ? mean * std::log(miss) + freeTerm : -std::numeric_limits<long double>::infinity();
    const long double none = std::exp(std::max(byNone, byJensen));
    return 1 - none;
}

}  // namespace pravex::survey
