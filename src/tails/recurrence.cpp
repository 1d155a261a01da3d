#include "tails/recurrence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pravex {

namespace {

// The starts are put back to [1, 2) below this, as the terms are.
constexpr long double kStartFloor = 0x1p-8000L;
// A sum beyond this in the term's frame is more than 2^16000 times the term.
constexpr long double kFreeze = 0x1p16000L;
// The look-ahead of an upper tail stops past the mode once its term is this
// far below the first: what is left out is then at most that term.
constexpr long double kLookAheadDrop = 0x1p-130L;
constexpr long double kLookAheadRise = 0x1p64L;
// A look-ahead sum serves a cut-point while what it leaves out is below this
// part of it: less than one rounding, counted as one.
constexpr long double kLeftOutShare = 0x1p-70L;
constexpr long double kHalf = 0.5L;

constexpr int kExponentBias = 16383;
constexpr std::int64_t kMinNormalExponent = -16382;
constexpr std::int64_t kMaxExponent = 16383;

// A bound b on a relative error as a count of roundings m with gamma(m) >= b.
std::int64_t UnitsFor(long double bound)
{
    return static_cast<std::int64_t>(std::ceil(bound / kExtendedUnit)) + 1;
}

}  // namespace

ScaledReal ScaledReal::Normalized(long double m, std::int64_t e)
{
    std::uint16_t se = 0;
    std::memcpy(&se, reinterpret_cast<const char*>(&m) + 8, 2);
    const int biased = se & 0x7FFF;
    if (biased == 0 || biased == 0x7FFF) {  // zero, subnormal, or not finite
        if (m == 0) return {};
        int shift = 0;
        const long double f = std::frexp(m, &shift);  // m = f * 2^shift, f in [0.5, 1)
        return {2 * f, e + shift - 1};
    }
    // The same significand with the exponent of [1, 2): exact.
    const std::uint16_t one = static_cast<std::uint16_t>((se & 0x8000) | kExponentBias);
    std::memcpy(reinterpret_cast<char*>(&m) + 8, &one, 2);
    return {m, e + biased - kExponentBias};
}

long double PowerOfTwo(std::int64_t e)
{
    if (e > kMaxExponent) return std::numeric_limits<long double>::infinity();
    if (e < kMinNormalExponent) return std::ldexp(1.0L, static_cast<int>(std::max<std::int64_t>(e, -20000)));
    const std::uint64_t sig = std::uint64_t{1} << 63;
    const std::uint16_t se = static_cast<std::uint16_t>(e + kExponentBias);
    long double v = 0;
    std::memcpy(&v, &sig, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &se, 2);
    return v;
}

long double ScaledReal::ToLongDouble() const
{
    if (m == 0) return 0;
    // The product is exact unless it falls below the normal range.
    if (e >= kMinNormalExponent && e <= kMaxExponent) return m * PowerOfTwo(e);
    const ScaledReal n = Normalized(m, e);
    if (n.e > kMaxExponent) return std::numeric_limits<long double>::infinity();
    if (n.e >= kMinNormalExponent) return n.m * PowerOfTwo(n.e);
    return std::ldexp(n.m, static_cast<int>(std::max<std::int64_t>(n.e, -20000)));
}

namespace {

// The values of a sequence v(0) = 1, v(m + 1) = v(m) * factor(m) (each
// step adding unitsPerStep roundings: the product and the factor's own) at the
// ascending sizes, in their order.
template <class Factor>
std::vector<CountedReal> SequenceAt(const std::vector<int>& sizes, std::int64_t unitsPerStep, Factor factor)
{
    std::vector<CountedReal> out;
    out.reserve(sizes.size());
    long double v = 1.0L;
    std::int64_t e = 0, units = 0;
    int m = 0;
    for (int size : sizes) {
        for (; m < size; ++m) {
            v *= factor(m);
            units += unitsPerStep;
            if (v != 0 && v < kStartFloor) {
                const ScaledReal r = ScaledReal::Normalized(v, e);
                v = r.m;
                e = r.e;
            }
        }
        out.push_back({{v, e}, units});
    }
    return out;
}

}  // namespace

std::vector<CountedReal> BinomialStarts(double p, const std::vector<int>& sizes)
{
    const long double q = 1.0L - p;
    const bool qExact = 1.0L - q == static_cast<long double>(p);  // 1 - q is exact for q in [1/2, 1]
    return SequenceAt(sizes, qExact ? 1 : 2, [q](int) { return q; });
}

std::vector<CountedReal> HypergeometricStarts(int N, int D, const std::vector<int>& sizes)
{
    const std::int64_t M = N - D;
    return SequenceAt(sizes, 2, [N, M](std::int64_t n) {
        return n < M ? static_cast<long double>(M - n) / static_cast<long double>(N - n)
                     : static_cast<long double>(n + 1) / static_cast<long double>(n + 1 - M);
    });
}

TailRecurrence TailRecurrence::Binomial(int n, double p, const CountedReal& start)
{
    TailRecurrence t;
    t.binomial_ = true;
    t.t_ = 1.0L;  // p = 0 or p = 1: one term, exactly 1
    t.binomialLaw_ = BinomialLaw<long double>(n, p);
    const BinomialLaw<long double>& law = t.binomialLaw_;
    const TermRange support = Support(law);
    t.first_ = support.first;
    t.last_ = support.last;
    if (p > 0 && p < 1) {
        const bool qExact = 1.0L - law.q == law.p;
        t.r_ = Odds(law);
        // rho_k = ((n - k) r) / (k + 1): two roundings, the product with the
        // term one, r itself one, and q's rounding (if any) once more.
        t.unitsPerStep_ = qExact ? 4 : 5;
        t.t_ = start.value.m;
        t.e_ = start.value.e;
        t.termUnits_ = start.units;
    }
    t.frameScale_ = PowerOfTwo(t.e_);
    t.k_ = t.first_;
    return t;
}

TailRecurrence TailRecurrence::Hypergeometric(int N, int n, int D, const CountedReal& start)
{
    TailRecurrence t;
    t.binomial_ = false;
    t.hypergeometricLaw_ = HypergeometricLaw{N, D, n};
    // rho_x = ((D - x)(n - x)) / ((x + 1)(N - D - n + x + 1)): exact
    // integers, one rounding for the quotient and one for the product.
    t.unitsPerStep_ = 2;
    const TermRange support = Support(t.hypergeometricLaw_);
    t.first_ = support.first;
    t.last_ = support.last;
    t.t_ = start.value.m;
    t.e_ = start.value.e;
    t.frameScale_ = PowerOfTwo(t.e_);
    t.termUnits_ = start.units;
    t.k_ = t.first_;
    return t;
}

// The term back to [1, 2) in a new frame, the sum along with it: exact
// scalings by powers of 2. A sum that would leave the range is far above
// every later term and is kept apart as it is.
void TailRecurrence::Reframe()
{
    if (!(t_ > 0)) return;
    const int d = std::ilogb(t_);
    t_ = std::scalbn(t_, -d);
    e_ += d;
    frameScale_ = PowerOfTwo(e_);
    if (frozen_) return;
    const long double s = std::scalbn(s_, -d);
    if (s > kFreeze) {
        frozen_ = true;
        frozenSum_ = ScaledReal::Normalized(s_, e_ - d);
        ++sumUnits_;  // the later terms, below 2^-15986 of it, left out
    } else {
        s_ = s;
    }
}

CountedReal TailRecurrence::Lower(int cut)
{
    if (cut - 1 < first_) return {};        // no term: exactly 0
    if (cut - 1 >= last_) return {{1.0L, 0}, 0};  // every term: exactly 1
    ForEachLowerInRange(cut, 1, [](int, long double, std::int64_t) {});
    if (frozen_) return {frozenSum_, sumUnits_};
    return {ScaledReal::Normalized(s_, e_), sumUnits_};
}

long double TailRecurrence::LowerInRange(int cut, std::int64_t& units)
{
    long double value = 0;
    ForEachLowerInRange(cut, 1, [&](int, long double v, std::int64_t u) {
        value = v;
        units = u;
    });
    return value;
}

CountedReal TailRecurrence::Upper(int cut)
{
    if (cut > last_) return {};
    if (cut <= first_) return {{1.0L, 0}, 0};
    const CountedReal lower = Lower(cut);
    const long double L = lower.value.ToLongDouble();
    if (L <= kHalf) {
        // 1 - L: L's error, and half a unit of the difference in [1/2, 1].
        const long double upper = 1.0L - L;
        const long double error = L * static_cast<long double>(lower.Bound()) + kExtendedUnit / 2;
        return {ScaledReal::Normalized(upper, 0), UnitsFor(error / (upper - error))};
    }
    const auto valid = [&] {
        if (!look_ || cut < look_->base || cut > look_->end) return false;
        return look_->rest <= kLeftOutShare * look_->suffix[static_cast<std::size_t>(cut - look_->base)];
    };
    if (!valid() && !BuildLookAhead(cut)) return {ScaledReal::Normalized(1.0L - L, 0), UnitsFor(L / (1.0L - L))};
    return {ScaledReal::Normalized(look_->suffix[static_cast<std::size_t>(cut - look_->base)], look_->e), look_->units};
}

// The terms from cut on (k_ == cut here, t_ the term T_cut) in a frame of
// their own, until past the mode (ratio at most 1/2) a term is below
// kLookAheadDrop of the first: the terms beyond end then sum to at most
// T_end rho / (1 - rho) <= T_end, since the ratios only fall as k grows
// (both distributions are log-concave). Past the median the terms fall from
// cut on, or rise by at most a step near the mode, so nothing leaves the
// frame; should they rise further, there is no look-ahead (false).
bool TailRecurrence::BuildLookAhead(int cut)
{
    const ScaledReal w0 = ScaledReal::Normalized(t_, e_);
    if (!look_) look_ = std::make_unique<LookAhead>();
    LookAhead& look = *look_;
    look.end = -1;
    std::vector<long double> terms{w0.m};
    long double w = w0.m;
    long double rho = 0;
    int k = cut;
    while (k < last_) {
        rho = Ratio(k);
        if (rho <= kHalf && w <= kLookAheadDrop) break;
        w *= rho;
        ++k;
        if (w > kLookAheadRise) return false;
        terms.push_back(w);
    }
    look.base = cut;
    look.end = k;
    look.e = w0.e;
    look.rest = k < last_ ? w * rho / (1 - rho) * (1.0L + 0x1p-60L) : 0.0L;
    look.suffix.assign(terms.size(), 0.0L);
    long double sum = 0;
    for (std::size_t i = terms.size(); i-- > 0;) look.suffix[i] = sum += terms[i];
    // T_cut's roundings, the steps', one per addition, one for what is left out.
    look.units = termUnits_ + unitsPerStep_ * static_cast<std::int64_t>(k - cut) + (k - cut + 1) + 1;
    return true;
}

}  // namespace pravex
