#include "fastterms.h"

namespace pravex {

Wide HypergeometricTermFast(Count N, Count n, Count D, Count x)
{
    const Count restHerd = static_cast<Count>(N - D);
    const Count restSample = static_cast<Count>(n - x);
    if (x > D || restSample > restHerd || restSample < 0) return Wide(0.0L);
    if (N < 0 || N > kPlainHerdLimit) return HypergeometricTermWide(N, n, D, x);

    Count a1 = D, b1 = x;
    Count a2 = restHerd, b2 = restSample;
    Count a3 = N, b3 = n;
    SmallerComplement(a1, b1);
    SmallerComplement(a2, b2);
    SmallerComplement(a3, b3);

    // The counters run as exact extended values; the 16-bit counts above
    // are all between 0 and the herd size, so nothing wraps.
    long double r = 1.0L;
    for (long double a = a1, b = b1; b > 0; a -= 1, b -= 1) r = StoredExtended(a * r / b);
    for (long double a = a2, b = b2; b > 0; a -= 1, b -= 1) r = StoredExtended(a * r / b);
    for (long double a = a3, b = b3; b > 0; a -= 1, b -= 1) r = StoredExtended(b * r / a);
    if (!(r >= 0)) r = 0;
    // Stored on the already rounded value only puts it in Wide's unique form.
    return Stored(Wide(r));
}

Wide BinomialTermFromPowers(Count n, Count k, Wide pk, Wide qnk)
{
    Wide r = Stored(pk * qnk);
    if (r.IsZero()) {
        // A zero product stays zero through the steps; only its sign can
        // change, when n - i turns negative for k > n.
        if (k <= n) return r;
    } else if (k <= n && r.exponent() == 0) {
        long double v = r.mantissa();
        for (long double left = k, right = n; left > 0; left -= 1, right -= 1) v = StoredExtended(v / left * right);
        return Stored(Wide(v));
    }
    for (Count i = 0; i < k; ++i) {
        r = Stored(r / Wide(static_cast<Count>(k - i)) * Wide(static_cast<Count>(n - i)));
    }
    return r;
}

}  // namespace pravex
