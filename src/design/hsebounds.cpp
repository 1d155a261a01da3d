#include "design/hsebounds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "tails/tails.h"

namespace pravex::design {

namespace {

// Shevtsova (2010): the Berry-Esseen constant for sums of independent
// summands that need not be identically distributed.
constexpr long double kBerryEsseen = 0.5600L;
// See the header: above every rounding and the evaluator's own bound.
constexpr long double kMargin = 1e-9L;
// H(m)'s few roundings in double, some 1e-15 relative, counted with room.
constexpr long double kPointMassSlack = 1 + 1e-9L;
// The blocks of sizes over which the nothing-meets bound is taken.
constexpr std::int32_t kBlockShare = 64;

std::atomic<double> testScale{1.0};

long double Scale() { return testScale.load(std::memory_order_relaxed); }

// P(N(0, 1) > z) in double: its relative error, some 1e-16, is far inside
// kMargin.
long double NormalUpper(long double z) { return 0.5L * std::erfc(static_cast<double>(z / std::sqrt(2.0L))); }

// E|B - p|^3 for a 0/1 variable of mean p.
long double ThirdMoment(long double p) { return p * (1 - p) * (p * p + (1 - p) * (1 - p)); }

long double Clip(long double p) { return std::clamp(p, 0.0L, 1.0L); }
long double ClipUpper(long double p) { return std::clamp(p, 0.0L, kAboveOne); }

}  // namespace

void ScaleHseBoundsForTests(long double s) { testScale.store(static_cast<double>(s)); }

HseBounds::HseBounds(const DesignEvaluator& ev) : ev_(ev)
{
    const DesignInputs& in = ev.inputs();
    se_ = in.sens;
    q_ = ev.figures().falsePositive;
    herd_ = in.herd;
    infected_ = ev.figures().infected;
    share_ = herd_ > 0 ? static_cast<long double>(infected_) / herd_ : 0;
    usable_ = in.model == Model::Exact && q_ > 0 && q_ < 1 && se_ >= q_ && herd_ > 0;
}

// The mode's term of Bin(m, q), k = floor((m + 1) q), from above. For
// 1 <= k <= m - 1, Robbins' Stirling bounds (n! = sqrt(2 pi n) (n / e)^n
// e^r, 1 / (12 n + 1) < r < 1 / (12 n)) give C(m, k) <= sqrt(m / (2 pi k
// (m - k))) m^m / (k^k (m - k)^(m - k)) (the exponents' sum r_m - r_k -
// r_(m-k) is negative), and q^k (1 - q)^(m - k) m^m / (k^k (m - k)^(m - k))
// = exp(-m KL(k / m || q)) <= 1; so H(m) <= sqrt(m / (2 pi k (m - k))), within
// some 1 / (m q (1 - q)) relative of H itself. At k = 0 or m the term is
// (1 - q)^m or q^m. Taken up by a slack for the roundings.
long double HseBounds::LargestPointMass(std::int32_t m) const
{
    if (m <= 0) return 1;
    // In double: its roundings, some 1e-15 relative, are inside the slack.
    const auto q = static_cast<double>(q_);
    const auto k = std::min<std::int32_t>(m, static_cast<std::int32_t>((m + 1.0) * q));
    double term = 0;
    if (k == 0)
        term = std::pow(1 - q, m);
    else if (k == m)
        term = std::pow(q, m);
    else
        term = std::sqrt(m / (2 * std::numbers::pi * k * static_cast<double>(m - k)));
    return std::min(1.0L, term * kPointMassSlack);
}

// X_y's moments at y infected (y may be any real in [0, n]: they are linear
// in it), with Berry-Esseen's term for the bounds on G(y).
HseBounds::Moments HseBounds::AtInfected(std::int32_t n, long double y) const
{
    const long double free = n - y;
    const long double var = y * se_ * (1 - se_) + free * q_ * (1 - q_);
    if (!(var > 0)) return {0, 0, 0, true};
    const long double sd = std::sqrt(var);
    const long double third = y * ThirdMoment(se_) + free * ThirdMoment(q_);
    return {y * se_ + free * q_, sd, kBerryEsseen * third / (var * sd), false};
}

// G(y) <= Phibar((c - mu) / s) + Delta: x rising to c in P(X_y <= x) >=
// Phi((x - mu) / s) - Delta.
long double HseBounds::Moments::Upper(std::int32_t c, long double scale) const
{
    return degenerate ? 1 : NormalUpper((c - mean) / sd) + scale * delta;
}

// G(y) >= Phibar((c - 1 - mu) / s) - Delta: x = c - 1 in P(X_y <= x) <=
// Phi((x - mu) / s) + Delta.
long double HseBounds::Moments::Lower(std::int32_t c, long double scale) const
{
    return degenerate ? 0 : NormalUpper((c - 1 - mean) / sd) - scale * delta;
}

// G(Y) <= G(y0) + (Se - q) H (Y - y0)+ with y0 = ceil(E[Y]) (G grows with y,
// by at most (Se - q) H a step), and E[(Y - y0)+] <= sd(Y) / 2, sd(Y) of
// Hyp(N, d, n); below, G(Y) >= G(y0) - (Se - q) H (y0 - Y)+ with y0 =
// floor(E[Y]). E[Y]'s rounding moves y0 by far less than kMargin covers.
HseRange HseBounds::Coarse(std::int32_t n, std::int32_t c) const
{
    if (!usable_ || n < 1) return {};
    const long double meanY = n * share_;
    const long double varY =
        herd_ > 1 ? n * share_ * (1 - share_) * (herd_ - n) / static_cast<long double>(herd_ - 1) : 0.0L;
    const long double spread = (se_ - q_) * std::sqrt(std::max(0.0L, varY)) / 2;
    const long double mixture = spread > 0 ? spread * LargestPointMass(n - std::min(n, infected_)) : 0;
    const long double s = Scale();
    const long double upper = AtInfected(n, std::ceil(meanY)).Upper(c, s);
    const long double lower = AtInfected(n, std::floor(meanY)).Lower(c, s);
    return {Clip(lower - s * (mixture + kMargin)), ClipUpper(upper + s * (mixture + kMargin))};
}

// sum over Y's row of P(Y = y) min(1, upper at y), and the same of
// max(0, lower at y): the row's terms are within 1e-12 relative (tails.h),
// inside kMargin.
HseRange HseBounds::Fine(std::int32_t n, std::int32_t c) const
{
    if (!usable_ || n < 1) return {};
    thread_local PmfRow<long double> infected;
    infected.Hypergeometric(herd_, infected_, n);
    const long double s = Scale(), out = 2 * TailCutoff<long double>();
    long double upper = 0, lower = 0;
    for (std::int32_t y = infected.lo(); y <= infected.hi(); ++y) {
        const long double w = infected.Term(y);
        const Moments at = AtInfected(n, y);
        upper += w * std::min(1.0L, at.Upper(c, s));
        lower += w * std::max(0.0L, at.Lower(c, s));
    }
    // The row leaves out at most 2 kCutoff of Y's mass, which may hold G = 1.
    return {Clip(lower - s * kMargin), ClipUpper(upper + s * (out + kMargin))};
}

// HSe(n, c(n)) <= 1 - tSp + TV, TV <= E[Y] (Se - q) H(n - min(n, d)) (see
// the header); on a block a .. b, E[Y] <= b d / N and H(n - min(n, d)) <=
// H(a - min(a, d)), since n - min(n, d) grows with n and H falls with its
// size. HSp(n, c(n)) reaches tSp at least to within 1e-12 (the tie width),
// inside kMargin.
bool HseBounds::NothingMeetsUpTo(std::int32_t maxSample) const
{
    if (!usable_) return false;
    const DesignInputs& in = ev_.inputs();
    long double distance = 0;  // the largest TV bound over the blocks
    for (std::int32_t a = 1; a <= maxSample;) {
        const std::int32_t b = std::min(maxSample, a + a / kBlockShare);
        distance = std::max(distance, b * share_ * (se_ - q_) * LargestPointMass(a - std::min(a, infected_)));
        a = b + 1;
    }
    return 1 - in.targetSpec + Scale() * (distance + kMargin) < in.targetSens;
}

}  // namespace pravex::design
