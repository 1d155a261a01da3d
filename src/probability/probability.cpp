#include "probability/probability.h"

#include <cmath>

namespace pravex {

void SmallerComplement(Count a, Count& b)
{
    const Count rest = static_cast<Count>(a - b);
    if (rest < b) b = rest;
}

Wide HypergeometricTermWide(Count N, Count n, Count D, Count x)
{
    const Count restHerd = static_cast<Count>(N - D);
    const Count restSample = static_cast<Count>(n - x);
    if (x > D || restSample > restHerd || restSample < 0) return Wide(0.0L);

    Count a1 = D, b1 = x;
    Count a2 = restHerd, b2 = restSample;
    Count a3 = N, b3 = n;
    SmallerComplement(a1, b1);
    SmallerComplement(a2, b2);
    SmallerComplement(a3, b3);

    Wide r(1.0L);
    for (; b1 > 0; --a1, --b1) r = Stored(Wide(a1) * r / Wide(b1));
    for (; b2 > 0; --a2, --b2) r = Stored(Wide(a2) * r / Wide(b2));
    for (; b3 > 0; --a3, --b3) r = Stored(Wide(b3) * r / Wide(a3));
    if (!r.IsNonNegative()) r = Wide(0.0L);
    return r;
}

double HypergeometricTerm(Count N, Count n, Count D, Count x)
{
    return HypergeometricTermWide(N, n, D, x).ToDouble();
}

std::int32_t WholeCount(double probability, std::int32_t herd)
{
    const long double product = static_cast<long double>(probability) * herd;
    return static_cast<std::int32_t>(std::nearbyint(product));
}

double ClampedProbability(Wide sum)
{
    if (sum.IsGreaterThanOne()) return 1.0;
    return sum.ToDouble();
}

double HypergeometricCumulative(Count N, Count n, Count D, Count count)
{
    Wide r(0.0L);
    for (Count x = 0; x <= count; ++x) {
        r = Stored(HypergeometricTermWide(N, n, D, x) + r);
        if (x == count) break;  // count may be the largest 16-bit value
    }
    return ClampedProbability(r);
}

ExtendedShare ApparentShares(double se, double sp, double x)
{
    const long double t = static_cast<long double>(se) * x;
    const long double u = (1.0L - sp) * (1.0L - x);
    const long double missed = (1.0L - se) * x;
    const long double kept = static_cast<long double>(sp) * (1.0L - x);
    return {u + t, kept + missed};
}

double ApparentPrevalence(double se, double sp, double x) { return static_cast<double>(ApparentShares(se, sp, x).positive); }

Wide IntPower(double x, Count m)
{
    Wide r(1.0L);
    const Wide factor(x);
    for (Count i = 0; i < m; ++i) r = Stored(r * factor);
    return r;
}

Wide BinomialTerm(Count n, Count k, double p)
{
    const Wide t = IntPower(p, k);
    const double q = static_cast<double>(1.0L - p);
    const Wide u = IntPower(q, static_cast<Count>(n - k));
    Wide r = Stored(t * u);
    for (Count i = 0; i < k; ++i) {
        r = Stored(r / Wide(static_cast<Count>(k - i)) * Wide(static_cast<Count>(n - i)));
    }
    return r;
}

double BinomialCumulative(Count n, Count count, double p)
{
    Wide r(0.0L);
    for (Count k = 0; k <= count; ++k) {
        r = Stored(BinomialTerm(n, k, p) + r);
        if (k == count) break;
    }
    return ClampedProbability(r);
}

void BracketField(std::string& text, Count width)
{
    if (static_cast<int>(text.size()) > width - 2) {
        text = "(********)";
        return;
    }
    const int pad = 8 - static_cast<int>(text.size());
    text = std::string(pad > 0 ? static_cast<std::size_t>(pad) : 0, ' ') + "(" + text + ")";
}

}  // namespace pravex
