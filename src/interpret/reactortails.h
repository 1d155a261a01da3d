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
// Precision, proven, relative to the exact tail for the inputs' doubles,
// u = 2^-64 (every step in x87 extended precision):
//  - the mass left out, at most kRelativeGoal (8.7e-19);
//  - the rows' rounding, (7 w + 6 s + 2) u, w the widest row and s the span
//    of infected counts (the tails module counts it; s = 0 for one row);
//  - binomial laws: the chance p and its complement q each within 4.0001 u
//    (ApparentShares; 1 - Sp and Sp exact for Sp of at least 2^-11), so the
//    odds p / q within 8.0002 u, which moves a tail T by at most 8.0002 u
//    kappa, kappa = n p q P(Bin(n - 1, p) = x) / T, at most (n - x) p for
//    T = P(R <= x) and c q for P(R >= c) (T holds its largest term).
// With w <= n + 1 and kappa <= n that is below 15 n u + 2 u: 8.2e-15 for
// samples up to 10^4 and 8.2e-14 at the largest, 10^5; a tail within the
// double range lies within some 40 standard deviations of the mean, where
// w and kappa stay below 3 10^4 and the bound below 5e-14 (kTailBound).
// Measured: the tests' exact cases (rationals and 50-digit sums, far tails
// of 10^5 animals among them) are all within 1e-16 relative, the rounding a
// random walk. A value positive and within the double range never comes out
// as 0. A tail that Chernoff's bound puts below half the smallest double is
// 0 at once (its double is 0).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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
    // Binomial: 1 - p where it is formed as a sum of its own (the odds read
    // it, so a p near 1 keeps its relative precision); unset, 1 - p.
    std::optional<long double> q;
};

// The relative bound above for the widest rows (samples of 10^5) whose
// tails lie within the double range; 1e-14 for samples up to 10^4.
inline constexpr long double kTailBound = 5e-14L;
inline constexpr long double kTailBoundTo10000 = 1e-14L;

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

// P(R <= x) of the exact model (Kind::Mixture) for any count d of infected
// animals, from one piece of work shared by all of them:
//   P(R <= x | d) = sum over y of P(Hyp(N, d, n) = y) H(y),
//   H(y) = P(Bin(y, se) + Bin(n - y, q) <= x),  q = 1 - sp,
// and H depends on y alone. H is 1 for the y where Chernoff's bound
// (Hoeffding's, for a sum of independent draws) puts P(... >= x + 1) below
// the cutoff, 0 where it puts P(... <= x) below it, and between them formed
// as the tails module's mixture forms its inner sums: one free row's lower
// tails walked one free animal at a time,
//   P(Bin(m + 1, q) <= t) = q P(Bin(m, q) <= t - 1) + (1 - q) P(Bin(m, q) <= t),
// each row built at the cutoff. Each value then costs one hypergeometric row.
//
// Error: every row leaves out at most the cutoff a side, relative to its
// sum, and is scaled to sum to 1, so each moves its terms by at most 4
// cutoffs in all; the values they weigh are in [0, 1] and the walk takes
// convex combinations, so the hypergeometric row, the rows of Bin(y, se) and
// the free row move the value by at most 4 cutoffs each, and H's edges (set
// to 0 or 1) by at most 1: Error() = 16 cutoffs absolute. Rounding: sums and
// products of positive terms, each row (7 w + 1) u and its sum with the
// next 2 w u, the walk 3 u a step: within (9 w + 9 h + 3 s + 4) u relative,
// w and h the widths of the rows of Bin(y, se) and of the hypergeometric
// row, s the span, u = 2^-64: below 5e-15 for widths and spans up to 10^4
// (the search allows spans up to 6000), so below kMixtureRounding.
class AtMostByInfected {
public:
    // law.kind is Mixture; law.marked is not read. 0 <= x < n.
    AtMostByInfected(const ReactorLaw& law, std::int32_t x, long double cutoff);
    // The span of y where H is formed: the work of Build is about its square.
    std::int32_t Span() const { return yb_ >= ya_ ? yb_ - ya_ + 1 : 0; }
    // Whether Build pays against forming `evaluations` counts each as a
    // mixture of their own: Build's work is about S (S + 2 w), S the span
    // and w the width of the rows Bin(y, se); a count's own about h (h + 2 w),
    // h its hypergeometric row's width (1 when the whole herd is sampled),
    // taken at the count whose sample holds the middle of the span.
    bool Pays(int evaluations) const;
    // False where a row's window left the span the walk keeps (then At may
    // not be used).
    bool Build();
    // P(R <= x) at d infected animals, within Error() absolute plus
    // kMixtureRounding relative; after Build.
    long double At(std::int32_t d) const;
    long double Error() const;

private:
    ReactorLaw law_;
    std::int32_t x_;
    long double cutoff_;
    std::int32_t ya_ = 0, yb_ = -1;  // H is 1 below ya_, 0 above yb_
    std::vector<long double> h_;     // H(ya_ + i)
};

// The relative rounding of a mixture's tail (the bound above, with room).
inline constexpr long double kMixtureRounding = 1e-13L;

}  // namespace pravex::interpret
