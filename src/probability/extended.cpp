#include "probability/extended.h"

#include <cmath>

namespace pravex {

long double Wide::ScaleOut(long double m, std::int32_t e)
{
    // m is in [1, 2) and |e| > kSpan: ldexpl saturates to 0 or infinity as IEEE does.
    return std::ldexp(m, e);
}

// Sum of operands not both in the plain window. Each operand is taken as a
// significand in [1, 2) with its true exponent; the smaller is scaled to the
// larger's exponent, which is exact while they are no more than 200 binades
// apart. Further apart, the smaller lies far below half a unit in the last
// place of the larger, so the rounded sum is the larger operand itself.
Wide Wide::AddApart(Wide a, Wide b)
{
    if (a.m_ == 0) return b;
    if (b.m_ == 0) return a;
    int ea = 0;
    int eb = 0;
    const long double ma = std::frexp(a.m_, &ea);
    const long double mb = std::frexp(b.m_, &eb);
    const std::int64_t ta = static_cast<std::int64_t>(ea) + a.e_;
    const std::int64_t tb = static_cast<std::int64_t>(eb) + b.e_;
    if (ta >= tb) {
        if (ta - tb > 200) return a;
        return Canonical(ma + std::ldexp(mb, static_cast<int>(tb - ta)), static_cast<std::int32_t>(ta));
    }
    if (tb - ta > 200) return b;
    return Canonical(mb + std::ldexp(ma, static_cast<int>(ta - tb)), static_cast<std::int32_t>(tb));
}

}  // namespace pravex
