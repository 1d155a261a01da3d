#include "design/hsebounds.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "tails/tails.h"

namespace pravex::design {

namespace {

// Shevtsova (2010): the Berry-Esseen constant for sums of independent
// summands that need not be identically distributed.
constexpr long double kBerryEsseen = 0.5600L;
// See the header: above every rounding and the evaluator's own bound.
constexpr long double kMargin = 1e-9L;
// H(m) from lgamma is within some 1e-12 relative; counted with room.
constexpr long double kPointMassSlack = 1 + 1e-9L;
// The blocks of sizes over which the nothing-meets bound is taken.
constexpr std::int32_t kBlockShare = 64;

std::atomic<double> scale{1.0};

long double Scale() { return scale.load(std::memory_order_relaxed); }

// P(N(0, 1) > z) in double: its relative error, some 1e-16, is far inside
// kMargin.
long double NormalUpper(long double z) { return 0.5L * std::erfc(static_cast<double>(z / std::sqrt(2.0L))); }

// E|B - p|^3 for a 0/1 variable of mean p.
long double ThirdMoment(long double p) { return p * (1 - p) * (p * p + (1 - p) * (1 - p)); }

long double Clip(long double p) { return std::clamp(p, 0.0L, 1.0L); }
long double ClipUpper(long double p) { return std::clamp(p, 0.0L, kAboveOne); }

}  // namespace

void ScaleHseBoundsForTests(long double s) { scale.store(static_cast<double>(s)); }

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

// The mode's term of Bin(m, q) (the mode at floor((m + 1) q)) from lgamma,
// taken up by its slack; 1 for m = 0.
long double HseBounds::LargestPointMass(std::int32_t m) const
{
    if (m <= 0) return 1;
    const auto k = std::min<std::int32_t>(m, static_cast<std::int32_t>(std::floor((m + 1) * q_)));
    const long double log = std::lgamma(m + 1.0L) - std::lgamma(k + 1.0L) - std::lgamma(m - k + 1.0L) +
                            k * std::log(q_) + (m - k) * std::log1p(-q_);
    return std::min(1.0L, std::exp(log) * kPointMassSlack);
}

// The Berry-Esseen bounds on G(y) at y infected (y may be any real in
// [0, n]: the moments are linear in it).
HseBounds::Normal HseBounds::AtInfected(std::int32_t n, std::int32_t c, long double y) const
{
    const long double free = n - y;
    const long double mean = y * se_ + free * q_;
    const long double var = y * se_ * (1 - se_) + free * q_ * (1 - q_);
    if (!(var > 0)) return {1, 0};
    const long double sd = std::sqrt(var);
    const long double delta = kBerryEsseen * (y * ThirdMoment(se_) + free * ThirdMoment(q_)) / (var * sd);
    const long double s = Scale();
    return {NormalUpper((c - mean) / sd) + s * delta, NormalUpper((c - 1 - mean) / sd) - s * delta};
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
    const long double mixture =
        (se_ - q_) * LargestPointMass(n - std::min(n, infected_)) * std::sqrt(std::max(0.0L, varY)) / 2;
    const long double s = Scale();
    const Normal above = AtInfected(n, c, std::ceil(meanY)), below = AtInfected(n, c, std::floor(meanY));
    return {Clip(below.lower - s * (mixture + kMargin)), ClipUpper(above.upper + s * (mixture + kMargin))};
}

// sum over Y's row of P(Y = y) min(1, upper at y), and the same of
// max(0, lower at y): the row's terms are within 1e-12 relative (tails.h),
// inside kMargin.
HseRange HseBounds::Fine(std::int32_t n, std::int32_t c) const
{
    if (!usable_ || n < 1) return {};
    thread_local PmfRow<long double> infected;
    infected.Hypergeometric(herd_, infected_, n);
    long double upper = 0, lower = 0;
    for (std::int32_t y = infected.lo(); y <= infected.hi(); ++y) {
        const long double w = infected.Term(y);
        const Normal at = AtInfected(n, c, y);
        upper += w * std::min(1.0L, at.upper);
        lower += w * std::max(0.0L, at.lower);
    }
    // The row leaves out at most 2 kCutoff of Y's mass, which may hold G = 1.
    const long double s = Scale(), out = 2 * TailCutoff<long double>();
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
