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
// zero or normal x87 value. Branch-free in the rounding direction, which is
// as good as random; only a carry out of the top bit takes the slow branch.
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

}  // namespace pravex
