#include "report/engine/doubletail.h"

#include <cmath>

namespace pravex {

namespace {

// A step's ratio stays within 2^+-kRatioLimit; with the frame's 2^+-500 a
// stepped term stays inside the double's normal range (2^-1022 .. 2^1024).
constexpr double kRatioLimit = 0x1p400;
// Extended roundings of 2^-64 that together count as one of 2^-53.
constexpr std::int64_t kExtendedPerDouble = 1 << 11;
constexpr std::int64_t kSmallestSubnormalExponent = -1074;

}  // namespace

std::optional<DoubleTail> DoubleTail::Binomial(int n, double p, const CountedReal& start)
{
    DoubleTail t;
    t.binomial_ = true;
    const TermRange support = Support(BinomialLaw<double>(n, p));
    t.first_ = support.first;
    t.last_ = support.last;
    t.t_ = 1.0;  // p = 0 or p = 1: one term, exactly 1
    if (p > 0 && p < 1) {
        const double q = 1.0 - p;
        const bool qExact = 1.0 - q == p;
        t.r_ = p / q;
        // The ratio (n - k) r / (k + 1) lies within [r / n, n r].
        const double wide = std::fmax(t.r_, 1.0 / t.r_) * static_cast<double>(n);
        if (!(wide <= kRatioLimit)) return std::nullopt;
        t.unitsPerStep_ = qExact ? 4 : 5;
        t.a_ = static_cast<double>(n);
        t.b_ = 1.0;
        t.Start(start);
    }
    t.k_ = t.first_;
    return t;
}

DoubleTail DoubleTail::Hypergeometric(int N, int n, int D, const CountedReal& start)
{
    DoubleTail t;
    t.binomial_ = false;
    const TermRange support = Support(HypergeometricLaw{N, D, n});
    t.first_ = support.first;
    t.last_ = support.last;
    t.unitsPerStep_ = 2;
    const int x = t.first_;
    t.a_ = static_cast<double>(D - x);
    t.c_ = static_cast<double>(n - x);
    t.b_ = static_cast<double>(x + 1);
    t.d_ = static_cast<double>(static_cast<std::int64_t>(N) - D - n + x + 1);
    t.Start(start);
    t.k_ = t.first_;
    return t;
}

// The extended start as a double in [1, 2) times its frame: one rounding.
void DoubleTail::Start(const CountedReal& start)
{
    const ScaledReal v = ScaledReal::Normalized(start.value.m, start.value.e);
    t_ = static_cast<double>(v.m);
    e_ = v.e;
    scale_ = FrameScale();
    termUnits_ = (start.units + kExtendedPerDouble - 1) / kExtendedPerDouble + 1;
}

// 2^e_, exact down to the smallest subnormal, 0 below it (see the header).
double DoubleTail::FrameScale() const
{
    if (e_ < kSmallestSubnormalExponent) return 0.0;
    return std::ldexp(1.0, static_cast<int>(e_));
}

// The term back to [1, 2) in a new frame, the sum along with it: exact
// scalings by powers of 2. A sum beyond kFreeze times the term is kept
// apart as it is (see the header).
void DoubleTail::Reframe()
{
    if (!(t_ > 0)) return;
    const int d = std::ilogb(t_);
    t_ = std::scalbn(t_, -d);
    if (!frozen_) {
        const double s = std::scalbn(s_, -d);
        if (s > kFreeze) {
            frozen_ = true;
            frozenValue_ = s_ * scale_;
            ++sumUnits_;  // the later terms, below 2^-886 of it, left out
        } else {
            s_ = s;
        }
    }
    e_ += d;
    scale_ = FrameScale();
}

}  // namespace pravex
