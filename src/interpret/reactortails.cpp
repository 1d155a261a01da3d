#include "reactortails.h"

#include <algorithm>
#include <cmath>

#include "tails.h"

namespace pravex::interpret {

namespace {

constexpr long double kFirstCutoff = 1e-30L;
// Half the smallest positive double: below it the double of a value is 0.
constexpr long double kHalfSmallestDouble = 0x1p-1075L;
constexpr int kMaxPasses = 16;
// A comparison with a floor tries this cutoff first; the rows' rounding
// stays within kRoundingBound relative (reactortails.h).
constexpr long double kDecisionCutoff = 1e-16L;
constexpr long double kRoundingBound = 1e-13L;

// eval(cutoff) formed with smaller cutoffs until the mass left out is below
// kRelativeGoal of the value, or the whole is below the double range. With a
// floor (the value only compared with it), from a coarse cutoff, and done as
// soon as the value's bounds, [v (1 - kRoundingBound), v (1 + kRoundingBound)
// + left out], lie on one side of the floor, or the mass left out is below
// kRelativeGoal of the floor.
template <class Eval>
long double Refined(std::int32_t n, long double floor, Eval eval)
{
    const long double spread = 2.0L * n + 6;  // mass left out per unit of cutoff
    long double cutoff = floor > 0 ? kDecisionCutoff : kFirstCutoff;
    long double value = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        value = eval(cutoff);
        const long double leftOut = spread * cutoff;
        if (leftOut <= kRelativeGoal * std::max(value, floor) || value + leftOut < kHalfSmallestDouble) break;
        const bool decided = value * (1 + kRoundingBound) + leftOut < floor || value * (1 - kRoundingBound) > floor;
        if (floor > 0 && decided) break;
        const long double wanted = std::max(value, floor) * kRelativeGoal / spread / 4;
        // The value found is at most the exact one (the rows only leave mass
        // out), so the cutoff it asks for suffices; without one, a far smaller.
        cutoff = value > 0 ? wanted : cutoff * cutoff;
    }
    return value;
}

// The share m of test positives the law's animals carry on average: p, D / N,
// or (d / N) se + (1 - d / N)(1 - sp).
long double MeanShare(const ReactorLaw& law)
{
    switch (law.kind) {
    case ReactorLaw::Kind::Binomial:
        return law.p;
    case ReactorLaw::Kind::Hypergeometric:
        return static_cast<long double>(law.marked) / law.herd;
    case ReactorLaw::Kind::Mixture:
        break;
    }
    const long double share = static_cast<long double>(law.marked) / law.herd;
    return share * law.se + (1 - share) * (1.0L - law.sp);
}

// A tail that Chernoff's bound puts below half the smallest double: its
// double is 0. A margin of e^-8 covers the rounding of n KL.
bool BelowDoubles(const ReactorLaw& law, std::int32_t k, bool lower)
{
    return LogTailBound(law, k, lower) < std::log(kHalfSmallestDouble) - 8;
}

// The tail from one row of the law (binomial or hypergeometric) at a cutoff.
template <class Read>
long double RowTail(const ReactorLaw& law, long double cutoff, Read read)
{
    thread_local PmfRow<long double> row;
    row.SetCutoff(cutoff);
    if (law.kind == ReactorLaw::Kind::Binomial)
        row.Binomial(law.n, law.p);
    else
        row.Hypergeometric(law.herd, law.marked, law.n);
    return read(row);
}

// P(R >= c) of the mixture: the infected animals test positive with se, the
// others with q. Called with (1 - se, sp) it gives P(n - R >= c).
long double MixtureUpper(const ReactorLaw& law, long double se, long double q, std::int32_t c, long double cutoff)
{
    thread_local ExactMixture<long double> mixture;
    mixture.SetCutoff(cutoff);
    return mixture.Upper(law.herd, law.marked, law.n, se, q, c);
}

}  // namespace

long double LogTailBound(const ReactorLaw& law, std::int32_t k, bool lower)
{
    const long double m = MeanShare(law);
    if (!(m > 0 && m < 1)) return 0;
    const long double a = static_cast<long double>(k) / law.n;
    if (lower ? !(a < m) : !(a > m)) return 0;
    const long double kl = (a > 0 ? a * std::log(a / m) : 0.0L) + (a < 1 ? (1 - a) * std::log((1 - a) / (1 - m)) : 0.0L);
    return -law.n * kl;
}

// Bin, Hyp: the row's lower tail, summed from the bottom. Mixture:
// P(R <= x) = P(n - R >= n - x), and n - R is the mixture with the test's
// negatives, 1 - se and sp, both exact in extended precision for doubles
// above 2^-11.
long double AtMost(const ReactorLaw& law, std::int32_t x, long double floor)
{
    if (x < 0) return 0;
    if (x >= law.n) return 1;
    if (BelowDoubles(law, x, true)) return 0;
    if (law.kind == ReactorLaw::Kind::Mixture) {
        const long double se = 1.0L - law.se, q = law.sp;
        return Refined(law.n, floor, [&](long double cutoff) { return MixtureUpper(law, se, q, law.n - x, cutoff); });
    }
    return Refined(law.n, floor, [&](long double cutoff) {
        return RowTail(law, cutoff, [&](const PmfRow<long double>& row) { return row.Lower(x); });
    });
}

// The row's upper tail, summed from the top; the mixture's with se and
// q = 1 - sp (exact in extended precision for sp above 2^-11).
long double AtLeast(const ReactorLaw& law, std::int32_t c)
{
    constexpr long double floor = 0;
    if (c <= 0) return 1;
    if (c > law.n) return 0;
    if (BelowDoubles(law, c, false)) return 0;
    if (law.kind == ReactorLaw::Kind::Mixture) {
        const long double se = law.se, q = 1.0L - law.sp;
        return Refined(law.n, floor, [&](long double cutoff) { return MixtureUpper(law, se, q, c, cutoff); });
    }
    return Refined(law.n, floor, [&](long double cutoff) {
        return RowTail(law, cutoff, [&](const PmfRow<long double>& row) { return row.Upper(c); });
    });
}

}  // namespace pravex::interpret
