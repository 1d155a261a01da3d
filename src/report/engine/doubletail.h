// A cell's lower tails in double precision, for the certified table's text:
// the accurate tails' ratio recurrence (tails/recurrence.h) with its steps
// in SSE doubles instead of x87 extended ones, which halves the cost of a
// step and of its certificate.
//
// The bound. Every step rounds once to nearest, relative error at most
// u = 2^-53, as long as no value leaves the double's normal range (below).
// As in the extended recurrence, each value carries the count m of the
// roundings that reached it through products, quotients and sums of
// non-negative numbers, and lies within a relative gamma(m) = m u / (1 - m u)
// of the exact value (Higham, Lemma 3.1: a product of m factors (1 + d)^+-1,
// |d| <= u). The counts:
//  - the start T_first from the extended starts (BinomialStarts,
//    HypergeometricStarts) carries a roundings of 2^-64; 2^11 of them
//    together stay within [1 - u, 1 / (1 - u)], so they count as
//    ceil(a / 2^11) roundings of u, and its conversion to a double as one
//    more;
//  - a binomial step T_(k+1) = T_k ((n - k) r) / (k + 1), r = p / q with
//    q = 1 - p: the product with r, the division, the product with the
//    term, r's own quotient and, where 1 - p is not exact, q's rounding:
//    four or five;
//  - a hypergeometric step T_(x+1) = T_x ((D - x)(n - x)) / ((x + 1)(N - D -
//    n + x + 1)): both products of integers below 2^53 are exact, then the
//    quotient and the product with the term: two;
//  - the sum of T_first .. T_k: the largest term's count and one per
//    addition.
// The range. The term is kept in [2^-500, 2^500] times a frame 2^e, scaled
// back to [1, 2) (exactly, by a power of 2) when a step takes it out. A step
// multiplies by a ratio within [2^-400, 2^400] (checked when the tail is
// made), so nothing leaves the normal range between two scalings; the sum,
// scaled with the term, stays above 2^-415 once it holds a term (it holds
// the previous term, at most 2^400 times smaller than the new one), and it
// is kept apart, frozen, once it is beyond 2^900 times the term: the terms
// have passed the mode then (before it the sum is at most 10001 times the
// term), so all later terms together are below 2^-886 of it, one more
// rounding. The value s 2^e is formed only at the end, by one product with
// 2^e, exact or a subnormal result (an absolute 2^-1075 at most); for 2^e
// below 2^-1074 it is taken as 0, and since s < 2^902 (below kFreeze times
// a term in [1, 2), plus at most 10001 terms below 2) the value is then
// below 2^-172: an absolute error of 2^-160 covers both.
#pragma once

#include <cfloat>
#include <cstdint>
#include <optional>

#include "tails/recurrence.h"

// Each double operation rounds once, to double: SSE arithmetic, no excess
// precision (and -ffp-contract=off: no fused steps).
static_assert(FLT_EVAL_METHOD == 0, "the double tails count one rounding of 2^-53 per operation");

namespace pravex {

// One rounding of a double step, relative.
inline constexpr double kDoubleUnit = 0x1p-53;
// The tails' absolute error on top of the relative one (values far below
// the double range).
inline constexpr double kDoubleTailAbsolute = 0x1p-160;

// gamma(units) for roundings of 2^-53, rounded up as RelativeBoundExtended
// rounds it (x (1 + 2x) for x = units u <= 1/2, and a margin of 2^-40 over
// the products' own roundings).
inline double RelativeBoundDouble(std::int64_t units)
{
    const double x = static_cast<double>(units) * kDoubleUnit;
    return x * (1.0 + 2 * x) * (1.0 + 0x1p-40);
}

// The lower tails P(X <= cut - 1) of one distribution, cut-point by
// cut-point (cuts not decreasing between calls), each with its count of
// roundings of 2^-53.
class DoubleTail {
public:
    // Binomial(n, p) from BinomialStarts' value at n, or none where a step's
    // ratio could leave [2^-400, 2^400] (p or 1 - p below about 2^-386).
    static std::optional<DoubleTail> Binomial(int n, double p, const CountedReal& start);
    // Hypergeometric(N, D, n) from HypergeometricStarts' value at n, for
    // herds up to kLargestRatioHerd: every ratio inside the support then
    // lies within [1 / N^2, N^2], inside [2^-52, 2^52], and both products
    // of integers stay below 2^53.
    static DoubleTail Hypergeometric(int N, int n, int D, const CountedReal& start);

    // visit(i, L, units) for cut = first + i, i = 0 .. count - 1: L the
    // computed lower tail (a double), its exact value P within
    // RelativeBoundDouble(units) P + kDoubleTailAbsolute of it.
    template <class Visit>
    void ForEachLower(int first, int count, Visit&& visit);

private:
    static constexpr double kFrameHigh = 0x1p500;
    static constexpr double kFrameLow = 0x1p-500;
    static constexpr double kFreeze = 0x1p900;

    DoubleTail() = default;
    void Start(const CountedReal& start);
    void Reframe();
    double FrameScale() const;

    bool binomial_ = true;
    int first_ = 0, last_ = -1;  // the terms that can differ from 0
    int unitsPerStep_ = 0;
    // The ratio's factors for the next step, exact integers: binomial
    // (a r) / b with a = n - k, b = k + 1; hypergeometric (a c) / (b d),
    // a = D - x, c = n - x, b = x + 1, d = N - D - n + x + 1.
    double r_ = 0;
    double a_ = 0, b_ = 0, c_ = 0, d_ = 0;

    int k_ = 0;
    double t_ = 0;  // T_k / 2^e_
    double s_ = 0;  // (T_first + .. + T_(k-1)) / 2^e_
    std::int64_t e_ = 0;
    double scale_ = 1;  // 2^e_, 0 below the double range
    std::int64_t termUnits_ = 0;
    std::int64_t sumUnits_ = 0;
    bool frozen_ = false;
    double frozenValue_ = 0;  // the frozen sum's value
};

// The largest herd whose hypergeometric ratios stay within the frame's step.
inline constexpr int kLargestRatioHerd = 1 << 26;

template <class Visit>
void DoubleTail::ForEachLower(int first, int count, Visit&& visit)
{
    double t = t_, s = s_;
    double a = a_, b = b_, c = c_, d = d_;
    int k = k_;
    std::int64_t termUnits = termUnits_;
    for (int i = 0; i < count; ++i) {
        const int cut = first + i;
        if (cut - 1 < first_ || cut - 1 >= last_) {  // no term: exactly 0; every term: exactly 1
            visit(i, cut - 1 < first_ ? 0.0 : 1.0, std::int64_t{0});
            continue;
        }
        while (k <= cut - 1) {
            if (!frozen_) {
                s += t;
                sumUnits_ = termUnits + (k - first_ + 1);
            }
            const double ratio = binomial_ ? a * r_ / b : (a * c) / (b * d);
            t *= ratio;
            a -= 1;
            b += 1;
            c -= 1;
            d += 1;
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
        visit(i, frozen_ ? frozenValue_ : s * scale_, sumUnits_);
    }
    t_ = t;
    s_ = s;
    a_ = a;
    b_ = b;
    c_ = c;
    d_ = d;
    k_ = k;
    termUnits_ = termUnits;
}

}  // namespace pravex
