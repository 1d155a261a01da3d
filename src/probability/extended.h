// Extended-precision reals without the double's exponent limits.
//
// The probability functions run each arithmetic step in x87 extended precision
// (64-bit significand, round to nearest even) and round the running value to a
// 53-bit significand wherever it is stored. A plain double would also clip the
// exponent at every store: powers such as 0.5^1100 flush to zero and binomial
// coefficients such as C(9000, 150) overflow, giving plainly wrong tables.
//
// Wide keeps every significand rounding but carries the binary exponent apart:
// the value is m * 2^e. While the value lies within 2^±kSpan it is held in m
// alone with e = 0, so every step is the same x87 instruction on the same
// operands as with plain extended arithmetic, and results that stay inside the
// double's normal range are bit-identical to a double computation. Outside
// that window m is normalised to [1, 2) and e holds the exponent. The
// representation is unique, so equal values have equal bits.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "Pravex needs the x87 80-bit extended long double (64-bit significand)");
static_assert(std::numeric_limits<long double>::max_exponent == 16384,
              "Pravex needs the x87 80-bit extended long double exponent range");

namespace pravex {

class Wide {
public:
    constexpr Wide() = default;
    // Integers and doubles convert exactly.
    constexpr Wide(long double v) : m_(v) {}  // NOLINT: exact for |v| < 2^kSpan

    // The value m * 2^e.
    long double mantissa() const { return m_; }
    std::int32_t exponent() const { return e_; }

    friend Wide operator*(Wide a, Wide b) { return Canonical(a.m_ * b.m_, a.e_ + b.e_); }
    friend Wide operator/(Wide a, Wide b) { return Canonical(a.m_ / b.m_, a.e_ - b.e_); }
    friend Wide operator+(Wide a, Wide b)
    {
        if (a.e_ == 0 && b.e_ == 0) return Canonical(a.m_ + b.m_, 0);
        return AddApart(a, b);
    }

    // Rounds the significand to 53 bits, round to nearest even: what storing
    // an extended value as a double does, apart from the exponent range.
    friend Wide Stored(Wide w)
    {
        Bits b = Split(w.m_);
        const std::uint64_t low = b.sig & 0x7FFu;
        b.sig -= low;
        if (low > 0x400u || (low == 0x400u && (b.sig & 0x800u))) {
            b.sig += 0x800u;
            if (b.sig == 0) {  // carried out of the top bit
                b.sig = std::uint64_t{1} << 63;
                b.se = static_cast<std::uint16_t>(b.se + 1);
            }
        }
        return Canonical(Join(b), w.e_);
    }

    bool IsGreaterThanOne() const { return e_ == 0 ? m_ > 1.0L : (e_ > 0 && m_ > 0); }
    bool IsNonNegative() const { return m_ >= 0; }  // m is never NaN here
    bool IsZero() const { return m_ == 0; }

    // The value in the x87 range: values beyond it go to 0 or infinity.
    long double ToLongDouble() const { return e_ == 0 ? m_ : ScaleOut(m_, e_); }
    // The value rounded once to a double (subnormal or 0 below the double's range).
    double ToDouble() const { return static_cast<double>(ToLongDouble()); }

    // The same form bit for bit. The engines never compare Wide values; the
    // tests do, to show that two ways of computing agree in every bit.
    friend bool operator==(Wide a, Wide b)
    {
        return a.e_ == b.e_ && std::memcmp(&a.m_, &b.m_, 10) == 0;
    }

private:
    static constexpr int kBias = 16383;
    static constexpr int kSpan = 4096;

    struct Bits {
        std::uint64_t sig;
        std::uint16_t se;  // sign bit and biased exponent
    };
    static Bits Split(long double v)
    {
        Bits b;
        std::memcpy(&b.sig, &v, 8);
        std::memcpy(&b.se, reinterpret_cast<const char*>(&v) + 8, 2);
        return b;
    }
    static long double Join(Bits b)
    {
        long double v = 0;
        std::memcpy(&v, &b.sig, 8);
        std::memcpy(reinterpret_cast<char*>(&v) + 8, &b.se, 2);
        return v;
    }

    Wide(long double m, std::int32_t e, int) : m_(m), e_(e) {}

    // m is zero or a normal x87 value; m * 2^e is put in its unique form.
    static Wide Canonical(long double m, std::int32_t e)
    {
        Bits b = Split(m);
        const int biased = b.se & 0x7FFF;
        if (e == 0 && biased >= kBias - kSpan && biased <= kBias + kSpan) return Wide(m, 0, 0);
        if (biased == 0) return Wide(0.0L * m, 0, 0);  // zero, sign kept
        const std::int32_t exp2 = biased - kBias + e;  // value in [2^exp2, 2^(exp2+1))
        const bool inside = exp2 >= -kSpan && exp2 <= kSpan;
        b.se = static_cast<std::uint16_t>((b.se & 0x8000) | (inside ? exp2 + kBias : kBias));
        return Wide(Join(b), inside ? 0 : exp2, 0);
    }

    static long double ScaleOut(long double m, std::int32_t e);
    static Wide AddApart(Wide a, Wide b);

    long double m_ = 0;
    std::int32_t e_ = 0;
};

}  // namespace pravex
