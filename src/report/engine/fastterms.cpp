#include "report/engine/fastterms.h"

#include <algorithm>
#include <array>

namespace pravex {

namespace {

// x87 control word fields: precision control (bits 8-9, 10 = 53 bits) and
// rounding control (bits 10-11, 00 = nearest even).
constexpr std::uint16_t kPrecisionAndRounding = 0x0F00;
constexpr std::uint16_t kDoublePrecision = 0x0200;

bool IsZeroTerm(Count N, Count n, Count D, Count x)
{
    const Count restHerd = static_cast<Count>(N - D);
    const Count restSample = static_cast<Count>(n - x);
    return x > D || restSample > restHerd || restSample < 0;
}

// One lane of a hypergeometric term: runs of r = Stored((f * r) / g) with f
// and g going down by 1 after each step.
struct Run {
    long double f = 0;
    long double g = 0;
    int steps = 0;
};

// Lanes are run two at a time: the pair's values, counters and factors then
// stay in x87 registers (an array of lanes would go through memory on every
// step), and two independent chains already keep the divider busy.

// steps of r = Stored((f * r) / g) on two lanes, each with its own factors.
void MulDivPair(long double& ra, long double& rb, long double fa, long double ga, long double fb, long double gb, int steps,
                const StoreControl& control)
{
    long double a = ra, b = rb;
    for (int step = 0; step < steps; ++step) {
        a = MulDivStored(a, fa, ga, control);
        b = MulDivStored(b, fb, gb, control);
        fa -= 1;
        ga -= 1;
        fb -= 1;
        gb -= 1;
    }
    ra = a;
    rb = b;
}

void MulDivOne(long double& r, long double f, long double g, int steps, const StoreControl& control)
{
    long double a = r;
    for (int step = 0; step < steps; ++step, f -= 1, g -= 1) a = MulDivStored(a, f, g, control);
    r = a;
}

// steps of v = Stored((v / g) * f) on two lanes with the same factors.
void DivMulPair(long double& va, long double& vb, long double g, long double f, int steps, const StoreControl& control)
{
    long double a = va, b = vb;
    for (int step = 0; step < steps; ++step, g -= 1, f -= 1) {
        a = DivMulStored(a, g, f, control);
        b = DivMulStored(b, g, f, control);
    }
    va = a;
    vb = b;
}

void DivMulOne(long double& v, long double g, long double f, int steps, const StoreControl& control)
{
    long double a = v;
    for (int step = 0; step < steps; ++step, g -= 1, f -= 1) a = DivMulStored(a, g, f, control);
    v = a;
}

// The same steps for chains that stay in the double's normal range.
void DivMulPairAsDouble(long double& va, long double& vb, long double g, long double f, int steps)
{
    long double a = va, b = vb;
    for (int step = 0; step < steps; ++step, g -= 1, f -= 1) {
        a = DivMulStoredAsDouble(a, g, f);
        b = DivMulStoredAsDouble(b, g, f);
    }
    va = a;
    vb = b;
}

void DivMulQuadAsDouble(long double* v, long double g, long double f, int steps)
{
    long double a = v[0], b = v[1], c = v[2], e = v[3];
    for (int step = 0; step < steps; ++step, g -= 1, f -= 1) {
        a = DivMulStoredAsDouble(a, g, f);
        b = DivMulStoredAsDouble(b, g, f);
        c = DivMulStoredAsDouble(c, g, f);
        e = DivMulStoredAsDouble(e, g, f);
    }
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = e;
}

void DivMulOneAsDouble(long double& v, long double g, long double f, int steps)
{
    long double a = v;
    for (int step = 0; step < steps; ++step, g -= 1, f -= 1) a = DivMulStoredAsDouble(a, g, f);
    v = a;
}

// A coefficient chain starting here stays in the double's normal range: for
// k <= n each step multiplies by (n - i) / (k - i) >= 1, up to the term,
// which is at most about 1.
constexpr long double kDoubleChainFloor = 0x1p-1000L;
// A coefficient chain starting here stays in the x87 normal range.
constexpr long double kPlainChainFloor = 0x1p-16000L;

}  // namespace

StoreControl CurrentStoreControl()
{
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return {word, static_cast<std::uint16_t>((word & ~kPrecisionAndRounding) | kDoublePrecision)};
}

std::vector<Wide> PowerSequence(double x, int last)
{
    std::vector<Wide> powers(static_cast<std::size_t>(std::max(last, 0)) + 1);
    const Wide factor(x);
    Wide r(1.0L);
    powers[0] = r;
    for (std::size_t m = 1; m < powers.size(); ++m) powers[m] = r = Stored(r * factor);
    return powers;
}

bool NeverChangesTheSum(Wide term, Wide sum)
{
    if (term.exponent() != 0 || sum.exponent() != 0 || !(sum.mantissa() > 0)) return false;
    return term.mantissa() * 0x1p67L < sum.mantissa();
}

void HypergeometricTermsFast(Count N, Count n, const Count* D, Count x, int lanes, Wide* out)
{
    const StoreControl control = CurrentStoreControl();
    // Per lane, the two numerator coefficients (f = a, g = b, built up in
    // full) as its own runs; then the division by C(N, n) (f = b3, g = a3),
    // the same run for every lane, done side by side. The 16-bit counts all
    // lie between 0 and the herd size, so the extended counters are exact.
    Count a3 = N, b3 = n;
    SmallerComplement(a3, b3);
    std::array<long double, kMaxTermLanes> r{};
    std::array<std::array<Run, 2>, kMaxTermLanes> runs{};
    std::array<int, kMaxTermLanes> lane{};  // the lanes with a term that is not 0
    int live = 0;
    for (int j = 0; j < lanes; ++j) {
        if (IsZeroTerm(N, n, D[j], x)) {
            out[j] = Wide(0.0L);
            continue;
        }
        Count a1 = D[j], b1 = x;
        Count a2 = static_cast<Count>(N - D[j]), b2 = static_cast<Count>(n - x);
        SmallerComplement(a1, b1);
        SmallerComplement(a2, b2);
        const std::size_t i = static_cast<std::size_t>(live++);
        lane[i] = j;
        r[i] = 1.0L;
        runs[i] = {Run{static_cast<long double>(a1), static_cast<long double>(b1), b1},
                   Run{static_cast<long double>(a2), static_cast<long double>(b2), b2}};
    }
    const std::size_t count = static_cast<std::size_t>(live);
    for (std::size_t i = 0; i < count; i += 2) {
        if (i + 1 == count) {
            for (const Run& run : runs[i]) MulDivOne(r[i], run.f, run.g, run.steps, control);
            break;
        }
        // The pair side by side while both lanes' runs last, then each
        // lane's rest of the run on its own.
        for (std::size_t stage = 0; stage < 2; ++stage) {
            const Run& a = runs[i][stage];
            const Run& b = runs[i + 1][stage];
            const int common = std::min(a.steps, b.steps);
            MulDivPair(r[i], r[i + 1], a.f, a.g, b.f, b.g, common, control);
            MulDivOne(r[i], a.f - common, a.g - common, a.steps - common, control);
            MulDivOne(r[i + 1], b.f - common, b.g - common, b.steps - common, control);
        }
    }
    for (std::size_t i = 0; i < count; i += 2) {
        if (i + 1 == count)
            MulDivOne(r[i], b3, a3, b3, control);
        else
            MulDivPair(r[i], r[i + 1], b3, a3, b3, a3, b3, control);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const long double v = r[i] >= 0 ? r[i] : 0.0L;
        // Stored on the already rounded value only puts it in Wide's unique form.
        out[lane[i]] = Stored(Wide(v));
    }
}

void BinomialTermsFromPowers(Count n, Count k, const Wide* pk, const Wide* qnk, int lanes, Wide* out)
{
    std::array<long double, kMaxTermLanes> v{}, d{};
    std::array<int, kMaxTermLanes> lane{}, dlane{};
    std::size_t plain = 0, inDouble = 0;
    for (int j = 0; j < lanes; ++j) {
        Wide r = Stored(pk[j] * qnk[j]);
        if (k <= n && r.IsZero()) {
            // A zero product stays +0 through steps whose factors are all
            // positive.
            out[j] = r;
        } else if (k <= n && r.exponent() == 0 && r.mantissa() >= kDoubleChainFloor) {
            d[inDouble] = r.mantissa();
            dlane[inDouble++] = j;
        } else if (k <= n && r.ToLongDouble() >= kPlainChainFloor) {
            v[plain] = r.ToLongDouble();  // exact: a normal x87 value
            lane[plain++] = j;
        } else {
            // Tiny products, and k > n where n - i turns 0 and then negative.
            for (Count i = 0; i < k; ++i)
                r = Stored(r / Wide(static_cast<Count>(k - i)) * Wide(static_cast<Count>(n - i)));
            out[j] = r;
        }
    }
    // Every lane divides by the same k - i and multiplies by the same n - i.
    std::size_t quads = inDouble - inDouble % 4;
    for (std::size_t q = 0; q < quads; q += 4) DivMulQuadAsDouble(&d[q], k, n, k);
    for (std::size_t q = quads; q < inDouble; q += 2) {
        if (q + 1 == inDouble)
            DivMulOneAsDouble(d[q], k, n, k);
        else
            DivMulPairAsDouble(d[q], d[q + 1], k, n, k);
    }
    for (std::size_t i = 0; i < inDouble; ++i) out[dlane[i]] = Stored(Wide(d[i]));
    if (plain == 0) return;
    const StoreControl control = CurrentStoreControl();
    // Every lane divides by the same k - i and multiplies by the same n - i.
    for (std::size_t i = 0; i < plain; i += 2) {
        if (i + 1 == plain)
            DivMulOne(v[i], k, n, k, control);
        else
            DivMulPair(v[i], v[i + 1], k, n, k, control);
    }
    for (std::size_t i = 0; i < plain; ++i) out[lane[i]] = Stored(Wide(v[i]));
}

}  // namespace pravex
