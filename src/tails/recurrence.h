// Accurate binomial and hypergeometric tails by the ratio recurrence.
//
// For one distribution (a row's sample size and a column's probability or
// positive count) the probabilities T_k of exactly k test positives are formed
// one from the next, T_(k+1) = T_k * rho_k, from the first term that can
// differ from 0, and summed into the lower tail P(X <= c - 1) for every
// cut-point c of the row in one pass. Every step runs in x87 extended
// precision (64-bit significand) and nothing is stored as a double, so each
// rounding errs by at most one unit u = 2^-64 relative; the binary exponent
// is kept apart (ScaledReal), so nothing underflows or overflows.
//
// Error bounds are counted, not estimated: every value carries the number of
// roundings m that reached it through products, quotients and sums of
// non-negative numbers, and its relative error is at most
// gamma(m) = m u / (1 - m u) (the product of m factors 1 + d, |d| <= u).
// A sum of non-negative terms whose terms carry at most m_t roundings, after
// a additions, carries at most m_t + a.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "probability/laws.h"

static_assert(std::numeric_limits<long double>::digits == 64, "the tails count roundings of the x87 64-bit significand");

namespace pravex {

// One rounding of an x87 extended step, relative.
inline constexpr long double kExtendedUnit = 0x1p-64L;

// gamma(units) = units u / (1 - units u), rounded up: the relative error bound
// of a value reached through that many roundings of at most u each; as
// x (1 + 2x) with x = units u, which is at least that for x <= 1/2. The
// products' own roundings are far below the 2^-40 added.
inline long double RelativeBoundExtended(std::int64_t units)
{
    const long double x = static_cast<long double>(units) * kExtendedUnit;
    return x * (1.0L + 2 * x) * (1.0L + 0x1p-40L);
}
inline double RelativeBound(std::int64_t units) { return static_cast<double>(RelativeBoundExtended(units)); }

// m * 2^e, with e apart from the x87 exponent range; m is 0 or a normal x87
// value (Normalized puts it in [1, 2)).
struct ScaledReal {
    long double m = 0;
    std::int64_t e = 0;

    static ScaledReal Normalized(long double m, std::int64_t e);
    // The value in the x87 range: a subnormal or 0 below it, infinity above.
    long double ToLongDouble() const;
    bool IsZero() const { return m == 0; }
};

// 2^e as an x87 value: exact from 2^-16382 to 2^16383, 0 below, infinity
// above.
long double PowerOfTwo(std::int64_t e);

// A computed value and the roundings that reached it.
struct CountedReal {
    ScaledReal value;
    std::int64_t units = 0;
    double Bound() const { return RelativeBound(units); }  // relative to the exact value
};

// The first binomial term T_0 = (1 - p)^n for each of the ascending sample
// sizes n (in their order): q = 1 - p in
// extended precision (exact when p >= 2^-11, one rounding otherwise), then n
// products, q^(n+1) = q^n * q, one rounding each. A rounding of q carries
// into q^n as n roundings. p is in [0, 1]. The values' m lie in
// [2^-8000, 1] (or are 0), not normalized.
std::vector<CountedReal> BinomialStarts(double p, const std::vector<int>& sizes);

// The first hypergeometric term that can differ from 0, for a herd of N with
// D test-positive animals and each of the ascending sample sizes n <= N (in
// their order): with
// M = N - D, S(n) = C(M, n) / C(N, n) at x = 0 while n <= M, and
// S(n) = C(n, M) / C(N, M) at x = n - M beyond. From S(0) = 1:
// S(n + 1) = S(n) * ((M - n) / (N - n)) while n < M, else
// S(n) * ((n + 1) / (n + 1 - M)); the quotient of two exact integers and the
// product are one rounding each, two per step.
std::vector<CountedReal> HypergeometricStarts(int N, int D, const std::vector<int>& sizes);

// The tails of one distribution, cut-point by cut-point (cuts not decreasing
// between calls).
class TailRecurrence {
public:
    // Binomial(n, p), p in [0, 1]; start is BinomialStarts' value at n.
    static TailRecurrence Binomial(int n, double p, const CountedReal& start);
    // Hypergeometric(N, D, n), 0 <= D <= N, 0 <= n <= N; start is
    // HypergeometricStarts' value at n.
    static TailRecurrence Hypergeometric(int N, int n, int D, const CountedReal& start);

    // P(X <= cut - 1), the sum of the terms below cut.
    CountedReal Lower(int cut);
    // The same as an x87 value, for callers that need no exponent beyond its
    // range: values below 2^-9000 may come out as 0 or subnormal (an absolute
    // error below 2^-9000); units receives the roundings.
    long double LowerInRange(int cut, std::int64_t& units);
    // LowerInRange(cut) for cut = first .. first + count - 1, handed to
    // visit(i, value, units) with i = cut - first: one pass that keeps the
    // term and the sum in registers.
    template <class Visit>
    void ForEachLowerInRange(int first, int count, Visit&& visit);
    // P(X >= cut), computed as such where it is small: 1 - Lower(cut) while
    // that lower tail is at most one half, otherwise the sum of the terms
    // from cut on (the part left out is bounded and counted). Call after
    // Lower(cut).
    CountedReal Upper(int cut);

    int FirstTerm() const { return first_; }
    int LastTerm() const { return last_; }

private:
    // A term is kept within 2^+-8000 of its frame; a step changes it by at
    // most a factor 10000 * 2^1074 either way (the binomial ratio with p and
    // 1 - p at least the smallest double), so the next step is still far
    // inside the x87 range, and a sum, at most 10001 such terms, too.
    static constexpr long double kFrameHigh = 0x1p8000L;
    static constexpr long double kFrameLow = 0x1p-8000L;

    TailRecurrence() = default;
    // T_(k+1) / T_k, rounded: the law's UpRatio, the binomial one from the
    // odds r_ (laws.h).
    long double Ratio(int k) const
    {
        if (binomial_) return UpRatio(binomialLaw_, r_, k);
        return Quotient<long double>(UpRatio(hypergeometricLaw_, k));
    }
    void Reframe();
    bool BuildLookAhead(int cut);

    bool binomial_ = true;
    BinomialLaw<long double> binomialLaw_;
    HypergeometricLaw hypergeometricLaw_;
    long double r_ = 0;        // binomial: p / (1 - p), one rounding (two with q's)
    int unitsPerStep_ = 0;     // roundings added to a term by one step
    int first_ = 0, last_ = -1;  // the terms that can differ from 0

    // The term T_k and the sum of T_first .. T_(k-1), both times 2^e_.
    int k_ = 0;
    long double t_ = 0;
    long double s_ = 0;
    std::int64_t e_ = 0;
    long double frameScale_ = 1;  // 2^e_ in the x87 range (0 below it)
    std::int64_t termUnits_ = 0;
    std::int64_t sumUnits_ = 0;
    // Once the sum lies beyond 2^16000 times the term (past the mode, so all
    // later terms together are below 2^-15986 of it), it is kept here apart.
    bool frozen_ = false;
    ScaledReal frozenSum_;

    // Upper tails past the median: the suffix sums of the terms base .. end
    // in their own frame (2^e), and a bound on the terms beyond end. Made
    // when first needed: most tails never need one, and a report keeps a
    // tail per cell of a row.
    struct LookAhead {
        int base = 0;
        int end = -1;
        std::vector<long double> suffix;
        long double rest = 0;
        std::int64_t e = 0;
        std::int64_t units = 0;
    };
    std::unique_ptr<LookAhead> look_;
};

template <class Visit>
void TailRecurrence::ForEachLowerInRange(int first, int count, Visit&& visit)
{
    long double t = t_, s = s_;
    int k = k_;
    std::int64_t termUnits = termUnits_;
    for (int i = 0; i < count; ++i) {
        const int cut = first + i;
        if (cut - 1 < first_ || cut - 1 >= last_) {  // no term: exactly 0; every term: exactly 1
            visit(i, cut - 1 < first_ ? 0.0L : 1.0L, std::int64_t{0});
            continue;
        }
        while (k <= cut - 1) {
            if (!frozen_) {
                s += t;
                // The terms' roundings only grow with k; one more per addition.
                sumUnits_ = termUnits + (k - first_ + 1);
            }
            t *= Ratio(k);
            ++k;
            termUnits += unitsPerStep_;
            if (!(t <= kFrameHigh && t >= kFrameLow)) {
                t_ = t;
                s_ = s;
                Reframe();
                t = t_;
                s = s_;
            }
        }
        // The sum times its frame's scale: s <= 10001 * 2^8000 and the value
        // is at most about 1, so a frame below the x87 range holds only
        // values below 2^-9000.
        visit(i, frozen_ ? frozenSum_.ToLongDouble() : s * frameScale_, sumUnits_);
    }
    t_ = t;
    s_ = s;
    k_ = k;
    termUnits_ = termUnits;
}

}  // namespace pravex
