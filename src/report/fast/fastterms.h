// Probability terms for the fast report engine: the same bits as the
// probability functions, computed with plain x87 extended arithmetic where
// that is provably the same as Wide arithmetic.
//
// Wide rounds every step exactly as the x87 does and only carries the binary
// exponent apart, so a chain of plain long double steps gives the same bits
// as the Wide chain whenever every intermediate stays inside the x87 normal
// range (about 2^-16382 to 2^16384). The functions below hold that bound by
// the argument given at each of them and fall back to Wide otherwise.
#pragma once

#include <cstdint>
#include <cstring>

#include "probability.h"

namespace pravex {

// Largest herd for which HypergeometricTermFast is shown to stay in range.
inline constexpr Count kPlainHerdLimit = 10000;

// v rounded to a 53-bit significand, nearest even: Wide's Stored on a plain
// zero or normal x87 value, by bit manipulation. Branch-free in the rounding
// direction, which is as good as random; only a carry out of the top bit
// takes the slow branch.
inline long double StoredExtended(long double v)
{
    std::uint64_t sig = 0;
    std::uint16_t se = 0;
    std::memcpy(&sig, &v, 8);
    std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
    // Adding 0x3FF plus the lowest kept bit carries into bit 11 exactly when
    // the dropped 11 bits exceed half, or equal half with an odd kept part.
    std::uint64_t rounded = 0;
    const bool carried = __builtin_add_overflow(sig, 0x3FFu + ((sig >> 11) & 1u), &rounded);
    rounded &= ~std::uint64_t{0x7FF};
    if (carried) {
        rounded = std::uint64_t{1} << 63;
        se = static_cast<std::uint16_t>(se + 1);
    }
    long double out = 0;
    std::memcpy(&out, &rounded, 8);
    std::memcpy(reinterpret_cast<char*>(&out) + 8, &se, 2);
    return out;
}

// The same rounding without leaving the x87 registers. Going through memory
// as StoredExtended does stalls every step on a store that a load of another
// size must wait for, which serialises the loops; instead, the x87 rounds an
// addition of +0 to 53 bits, nearest even, when its precision control says
// double: the significand is rounded exactly as a store rounds it, and the
// exponent keeps the extended range (the x87's well-known double-rounding
// behaviour, here wanted). The arithmetic steps themselves run under the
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

// HypergeometricTermWide(N, n, D, x), bit for bit. For a herd of at most
// kPlainHerdLimit every intermediate lies in the x87 normal range: the two
// numerator coefficients, built up first, satisfy
// C(D, a) C(N - D, b) <= C(N, a + b) <= 2^N <= 2^10000 (Vandermonde), and the
// division by C(N, n) only shrinks the value, down to the term itself, which
// is at least 1 / C(N, n) >= 2^-10000. Larger herds use Wide.
Wide HypergeometricTermFast(Count N, Count n, Count D, Count x);

// BinomialTerm(n, k, p) from the shared powers pk = IntPower(p, k) and
// qnk = IntPower(1 - p, n - k), bit for bit. The coefficient steps (division
// by k - i first, then the product with n - i) take the power product r0 up
// to the term; for 0 <= k <= n each step's factor (n - i) / (k - i) is at
// least 1, so the intermediates lie between r0 / k and the term, at most
// about 1. The plain chain runs when r0 is at least 2^-4096 (Wide's plain
// window), leaving more than 2^12000 of headroom below; tinier products, and
// k > n, go through the Wide chain.
Wide BinomialTermFromPowers(Count n, Count k, Wide pk, Wide qnk);

// Several terms at once, one per lane, the same bits as one call per lane.
// The lanes' chains are independent, so running them side by side lets the
// processor overlap their divisions instead of waiting on each in turn.
inline constexpr int kMaxTermLanes = 6;

// HypergeometricTermFast(N, n, D[j], x) into out[j] for j < lanes.
void HypergeometricTermsFast(Count N, Count n, const Count* D, Count x, int lanes, Wide* out);

// BinomialTermFromPowers(n, k, pk[j], qnk[j]) into out[j] for j < lanes.
void BinomialTermsFromPowers(Count n, Count k, const Wide* pk, const Wide* qnk, int lanes, Wide* out);

}  // namespace pravex
