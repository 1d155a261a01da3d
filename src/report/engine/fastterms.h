// Probability terms for the fast report engine: the same bits as the
// probability functions, computed with plain x87 extended arithmetic where
// that is provably the same as Wide arithmetic.
//
// Wide rounds every step exactly as the x87 does and only carries the binary
// exponent apart, so a chain of plain long double steps gives the same bits
// as the Wide chain whenever every intermediate stays inside the x87 normal
// range (about 2^-16382 to 2^16384). The functions below hold that bound by
// the argument given at each of them; the binomial terms go through Wide
// where it does not hold.
#pragma once

#include <cstdint>
#include <vector>

#include "probability/probability.h"

namespace pravex {

// Largest herd for which HypergeometricTermsFast is shown to stay in range.
inline constexpr Count kPlainHerdLimit = 10000;

// v rounded to a 53-bit significand, nearest even, as Wide's Stored rounds
// it, without leaving the x87 registers. Rounding the bits in memory would
// stall every step on a store that a load of another size must wait for,
// which serialises the loops; instead, the x87 rounds an addition of +0 to
// 53 bits, nearest even, when its precision control says double: the
// significand is rounded exactly as a store rounds it, and the exponent keeps
// the extended range (the x87's well-known double-rounding behaviour, here
// wanted). The arithmetic steps themselves run under the
// thread's own control word, as the reference's steps do.
// The words sit in a cache line of their own: loaded by every step, they
// made the loops ten times slower when stack spills of the loop shared
// their line.
struct alignas(64) StoreControl {
    std::uint16_t arithmetic;  // the thread's control word
    std::uint16_t store;       // the same with 53-bit precision, round to nearest
};
StoreControl CurrentStoreControl();

inline constexpr double kZeroAddend = 0.0;

inline long double StoredByPrecision(long double v, const StoreControl& control)
{
    asm("fldcw %1\n\tfaddl %2\n\tfldcw %3"
        : "+t"(v)
        : "m"(control.store), "m"(kZeroAddend), "m"(control.arithmetic));
    return v;
}

// Stored((f * r) / g): the hypergeometric step, product first.
inline long double MulDivStored(long double r, long double f, long double g, const StoreControl& control)
{
    asm("fmul %1\n\tfdiv %2\n\tfldcw %3\n\tfaddl %4\n\tfldcw %5"
        : "+&t"(r)
        : "f"(f), "f"(g), "m"(control.store), "m"(kZeroAddend), "m"(control.arithmetic));
    return r;
}

// Stored((r / g) * f): the binomial coefficient step, division first.
inline long double DivMulStored(long double r, long double g, long double f, const StoreControl& control)
{
    asm("fdiv %1\n\tfmul %2\n\tfldcw %3\n\tfaddl %4\n\tfldcw %5"
        : "+&t"(r)
        : "f"(g), "f"(f), "m"(control.store), "m"(kZeroAddend), "m"(control.arithmetic));
    return r;
}

// Stored((r / g) * f) for a step whose result lies in the double's normal
// range: storing it as a double rounds the significand to 53 bits, nearest
// even, exactly as Stored does, and a load of the same width right after the
// store is forwarded from it. No control word is touched, so the speed does
// not hang on where the loop's other data happen to lie.
inline long double DivMulStoredAsDouble(long double r, long double g, long double f)
{
    double slot;
    asm("fdiv %2\n\tfmul %3\n\tfstpl %1\n\tfldl %1" : "+&t"(r), "=m"(slot) : "f"(g), "f"(f));
    return r;
}

// IntPower(x, m) for m = 0 .. last, each the prefix of one chain of stored
// products.
std::vector<Wide> PowerSequence(double x, int last);

// Whether a term past the mode is too small ever to change the sum again.
// A computed term is the exact one within a relative 3e-12 (at most about
// 20000 roundings of 2^-53 each), and the exact terms only fall from here, so
// every later computed term stays below 2^-66 of the sum: the extended
// addition then rounds back to the sum itself, and so does the store. Sums
// and terms outside the plain x87 window are left to the ordinary way.
bool NeverChangesTheSum(Wide term, Wide sum);

// Several terms at once, one per lane, the same bits as one term at a time.
// The lanes' chains are independent, so running them side by side lets the
// processor overlap their divisions instead of waiting on each in turn.
inline constexpr int kMaxTermLanes = 6;

// HypergeometricTermWide(N, n, D[j], x) into out[j] for j < lanes, bit for
// bit, for 0 <= N <= kPlainHerdLimit. For such a herd every intermediate lies
// in the x87 normal range: the two numerator coefficients, built up first,
// satisfy C(D, a) C(N - D, b) <= C(N, a + b) <= 2^N <= 2^10000 (Vandermonde),
// and the division by C(N, n) only shrinks the value, down to the term
// itself, which is at least 1 / C(N, n) >= 2^-10000. The report's herd comes
// from the entry field, which takes no larger herd (asserted where the
// engine reads it).
void HypergeometricTermsFast(Count N, Count n, const Count* D, Count x, int lanes, Wide* out);

// BinomialTerm(n, k, p[j]) into out[j] for j < lanes, bit for bit, from the
// shared powers pk[j] = IntPower(p[j], k) and qnk[j] = IntPower(1 - p[j],
// n - k). The coefficient steps (division by k - i first, then the product
// with n - i) take the power product r0 up to the term; for 0 <= k <= n each
// step's factor (n - i) / (k - i) is at least 1, so the intermediates lie
// between r0 / k and the term, at most about 1. The plain chain runs when r0
// is at least 2^-16000: r0 / k is then above 2^-16014, inside the x87 normal
// range, where a plain step rounds its significand as Wide does; tinier
// products, and k > n, go through the Wide chain.
void BinomialTermsFromPowers(Count n, Count k, const Wide* pk, const Wide* qnk, int lanes, Wide* out);

}  // namespace pravex
