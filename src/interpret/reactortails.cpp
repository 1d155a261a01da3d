#include "interpret/reactortails.h"

#include <algorithm>
#include <cmath>

#include "tails/tails.h"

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

// A pass whose value lies this far below the top of its bounds asks the
// next for the top's cutoff times this: the rows widen only as the root of
// the cutoff's logarithm, so a far smaller cutoff costs little, while one
// asked for by a value far below the exact one (a coarse pass that left out
// the tail's bulk: 1e-1209 for 6.7e-226) costs seconds.
constexpr long double kBoundSlack = 1e-16L;
// A margin on Chernoff's logarithm for its rounding (some 1e-15 of n KL).
constexpr long double kLogMargin = 1e-6L;

// eval(cutoff) formed with smaller cutoffs until the mass left out is below
// kRelativeGoal of the value, or the whole is below the double range. With a
// floor (the value only compared with it), from a coarse cutoff, and done as
// soon as the value's bounds, [v (1 - kRoundingBound), v (1 + kRoundingBound)
// + left out], lie on one side of the floor, or the mass left out is below
// kRelativeGoal of the floor; at once where `bound`, above the exact value
// (Chernoff's), is at most kRelativeGoal times the floor (it is returned).
template <class Eval>
long double Refined(std::int32_t n, long double floor, long double bound, Eval eval)
{
    if (floor > 0 && bound <= kRelativeGoal * floor) return bound;
    const long double spread = 2.0L * n + 6;  // mass left out per unit of cutoff
    // The cutoff that leaves out at most a quarter of kRelativeGoal of v.
    const auto asked = [&](long double v) { return std::max(v, floor) * kRelativeGoal / spread / 4; };
    long double cutoff = floor > 0 ? kDecisionCutoff : kFirstCutoff;
    long double value = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        value = eval(cutoff);
        const long double leftOut = spread * cutoff;
        if (leftOut <= kRelativeGoal * std::max(value, floor) || value + leftOut < kHalfSmallestDouble) break;
        const bool decided = value * (1 + kRoundingBound) + leftOut < floor || value * (1 - kRoundingBound) > floor;
        if (floor > 0 && decided) break;
        // The exact value lies in [value, top] (the rows only leave mass
        // out), so the cutoff asked by value suffices; where value is far
        // below top, one kBoundSlack below top's serves at less cost, and the
        // pass after it has a lower top.
        const long double top = std::min(value + leftOut, bound);
        cutoff = std::max(asked(value), asked(top) * kBoundSlack);
    }
    return value;
}

// Above the exact tail by Chernoff's bound (1 where it says nothing).
long double ChernoffAbove(const ReactorLaw& law, std::int32_t k, bool lower)
{
    return std::min(1.0L, std::exp(LogTailBound(law, k, lower) + kLogMargin));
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
        row.Binomial(law.n, law.p, law.q ? *law.q : 1 - law.p);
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
    mixture.SetBandDrop(cutoff);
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
    const long double bound = ChernoffAbove(law, x, true);
    if (law.kind == ReactorLaw::Kind::Mixture) {
        const long double se = 1.0L - law.se, q = law.sp;
        return Refined(law.n, floor, bound,
                       [&](long double cutoff) { return MixtureUpper(law, se, q, law.n - x, cutoff); });
    }
    return Refined(law.n, floor, bound, [&](long double cutoff) {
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
    const long double bound = ChernoffAbove(law, c, false);
    if (law.kind == ReactorLaw::Kind::Mixture) {
        const long double se = law.se, q = 1.0L - law.sp;
        return Refined(law.n, floor, bound, [&](long double cutoff) { return MixtureUpper(law, se, q, c, cutoff); });
    }
    return Refined(law.n, floor, bound, [&](long double cutoff) {
        return RowTail(law, cutoff, [&](const PmfRow<long double>& row) { return row.Upper(c); });
    });
}

}  // namespace pravex::interpret

namespace pravex::interpret {

// H is 1 below ya_ and 0 above yb_, found by bisection. The bounds move one
// way with y: with se > q the mean share grows with y, ln P(... >= x + 1)
// rises and ln P(... <= x) falls, so every y beyond an edge is settled as
// surely as the edge itself (a margin of e^-1 covers the rounding of n KL).
// With se < q they move the other way: then an end settled settles every y
// and otherwise the span is the whole of 0 to n. An end whose bound says
// nothing (a share of 0 or 1) is not settled.
AtMostByInfected::AtMostByInfected(const ReactorLaw& law, std::int32_t x, long double cutoff)
    : law_(law), x_(x), cutoff_(cutoff)
{
    const long double logCutoff = std::log(cutoff) - 1;
    const std::int32_t n = law.n;
    const long double se = law.se, q = 1.0L - law.sp;
    const auto given = [&](std::int32_t y) {  // the reactors of a sample holding y infected
        ReactorLaw r;
        r.n = n;
        r.p = (y * se + (n - y) * q) / n;
        return r;
    };
    const auto one = [&](std::int32_t y) { return LogTailBound(given(y), x + 1, false) < logCutoff; };
    const auto zero = [&](std::int32_t y) { return LogTailBound(given(y), x, true) < logCutoff; };
    // The last y in [lo, hi] with test(y), test true at lo and false at hi.
    const auto last = [](std::int32_t lo, std::int32_t hi, auto test) {
        while (hi - lo > 1) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            (test(mid) ? lo : hi) = mid;
        }
        return lo;
    };
    const auto notZero = [&](std::int32_t y) { return !zero(y); };
    if (!one(0))
        ya_ = 0;
    else
        ya_ = one(n) ? n + 1 : last(0, n, one) + 1;
    if (ya_ > n || !zero(n))
        yb_ = n;
    else
        yb_ = zero(ya_) ? ya_ - 1 : last(ya_, n, notZero);
}

// The walk from y = yb_ down keeps the free row's lower tails at the t that
// the infected rows read (t = x - j) and, below them, the t - 1 that the
// steps still to come read.
bool AtMostByInfected::Build()
{
    constexpr std::int32_t kWindowMargin = 4;
    h_.assign(static_cast<std::size_t>(Span()), 0.0L);
    if (h_.empty()) return true;
    const long double se = law_.se, q = 1.0L - law_.sp;
    PmfRow<long double> row, free;
    row.SetCutoff(cutoff_);
    free.SetCutoff(cutoff_);
    // The rows' windows move up with y: those of the ends, with a margin,
    // hold every row's (checked below; a row outside them fails the build).
    row.Binomial(ya_, se);
    const std::int32_t jlo = std::max(0, row.lo() - kWindowMargin);
    row.Binomial(yb_, se);
    const std::int32_t jhi = std::min(yb_, row.hi() + kWindowMargin);
    const std::int32_t base = x_ - jhi - (yb_ - ya_), top = x_ - jlo;
    free.Binomial(law_.n - yb_, q);
    std::vector<long double> lower(static_cast<std::size_t>(top - base + 1));
    for (std::int32_t t = base; t <= top; ++t) lower[static_cast<std::size_t>(t - base)] = free.Lower(t);
    for (std::int32_t y = yb_; y >= ya_; --y) {
        if (y < yb_) {  // one free animal more
            const auto lowest = static_cast<std::size_t>(yb_ - y);
            for (std::size_t i = lower.size() - 1; i >= lowest; --i) lower[i] = q * lower[i - 1] + (1 - q) * lower[i];
        }
        row.Binomial(y, se);
        if (row.lo() < jlo || row.hi() > jhi) {
            h_.clear();
            return false;
        }
        long double inner = 0;
        for (std::int32_t j = row.lo(); j <= row.hi(); ++j)
            inner += row.Term(j) * lower[static_cast<std::size_t>(x_ - j - base)];
        h_[static_cast<std::size_t>(y - ya_)] = inner;
    }
    return true;
}

bool AtMostByInfected::Pays(int evaluations) const
{
    if (Span() == 0) return true;
    const std::int32_t middle = ya_ + (yb_ - ya_) / 2;
    const std::int64_t n = law_.n, herd = law_.herd;
    const auto d = static_cast<std::int32_t>(std::clamp<std::int64_t>((middle * herd + n / 2) / n, 1, herd));
    PmfRow<long double> row;
    row.SetCutoff(cutoff_);
    row.Binomial(middle, law_.se);
    const long double w = row.hi() - row.lo() + 1;
    row.Hypergeometric(law_.herd, d, law_.n);
    const long double h = row.hi() - row.lo() + 1, s = Span();
    return s * (s + 2 * w) <= evaluations * h * (h + 2 * w);
}

long double AtMostByInfected::At(std::int32_t d) const
{
    thread_local PmfRow<long double> row;
    row.SetCutoff(cutoff_);
    row.Hypergeometric(law_.herd, d, law_.n);
    long double total = row.Lower(ya_ - 1);
    const std::int32_t last = std::min(yb_, row.hi());
    for (std::int32_t y = std::max(ya_, row.lo()); y <= last; ++y)
        total += row.Term(y) * h_[static_cast<std::size_t>(y - ya_)];
    return std::min(total, 1.0L);
}

long double AtMostByInfected::Error() const { return 16 * cutoff_; }

}  // namespace pravex::interpret
