// The reactors' tails of one herd, accurate relative to themselves.
//
// The rows and the exact model's mixture (the tails module) are built with a
// cutoff: the mass each row may leave out. Relative to 1 that is harmless,
// but a tail of 1e-30 would drown in it. So each tail is formed with a cutoff
// of 1e-30 first, and again with a smaller one while the mass the rows may
// have left out, (2 n + 6) times the cutoff, exceeds kRelativeGoal times the
// value found. The search stops too once value plus that mass is below half
// the smallest double: the exact value then reads as 0 in a double.
//
// Precision: within kRelativeGoal (8.7e-19) plus the rows' rounding,
// (7 w + 6 s + 2) u relative with u = 2^-64, w the widest row and s the span
// of infected counts (the tails module counts it): below 2e-15 for rows up to
// 10^4 wide, and bounded by 4e-14 for the widest the limits allow (10^5); the
// rounding is a random walk in practice, and the tests find every value within
// 1e-15 relative of its exact rational. A value positive and within the
// double range never comes out as 0. A tail that Chernoff's bound puts below
// half the smallest double is 0 at once (its double is 0).
#pragma once

#include <cstdint>

namespace pravex::interpret {

// How the reactors R of a sample of n animals arise.
struct ReactorLaw {
    enum class Kind {
        Binomial,        // R ~ Bin(n, p)
        Hypergeometric,  // R ~ Hyp(herd, marked, n)
        Mixture,         // Y ~ Hyp(herd, marked, n) infected, R | Y ~ Bin(Y, se) + Bin(n - Y, 1 - sp)
    };
    Kind kind = Kind::Binomial;
    std::int32_t n = 0;
    long double p = 0;
    std::int32_t herd = 0;
    std::int32_t marked = 0;  // test positives (hypergeometric) or infected animals (mixture)
    double se = 0;
    double sp = 1;
};

// The mass left out may be at most this share of the value: 2^-60.
inline constexpr long double kRelativeGoal = 0x1p-60L;

// P(R <= x): 0 for x < 0, 1 for x >= n. With a floor, to the stated
// precision only where it is at least the floor, and otherwise within
// kRelativeGoal times the floor: enough to compare it with the floor, and far
// cheaper for a value far below it.
long double AtMost(const ReactorLaw& law, std::int32_t x, long double floor = 0);
// P(R >= c): 1 for c <= 0, 0 for c > n.
long double AtLeast(const ReactorLaw& law, std::int32_t c);

// Chernoff's bound on a tail, as its logarithm (0 when it says nothing):
// ln P(R <= k) (lower) or ln P(R >= k) (upper) is at most -n KL(k / n || m),
// m the share of test positives the animals carry on average, for k below
// (lower) or above (upper) n m;
//   KL(a || m) = a ln(a / m) + (1 - a) ln((1 - a) / (1 - m)).
// It holds for a binomial sum, and (Hoeffding 1963, Theorem 4) for draws
// without replacement: the mixture's R | Y is a sum of independent draws and
// e^(t R) averaged over Y is convex in Y, so sampling the animals with
// replacement bounds it. Rounded in extended precision (some 1e-15 of n KL).
long double LogTailBound(const ReactorLaw& law, std::int32_t k, bool lower);

}  // namespace pravex::interpret
