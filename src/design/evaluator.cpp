#include "design/evaluator.h"

#include <cmath>

#include "design/decide.h"
#include "probability/probability.h"
#include "tails/reactors.h"
#include "tails/tails.h"

namespace pravex::design {

struct DesignEvaluator::Precise {
    Precise50 se, q, sp, ap, apMiss;
};

struct DesignEvaluator::Reactors {
    ReactorMixture<long double> mixture;
};

DesignEvaluator::DesignEvaluator(const DesignInputs& in)
    : in_(in), figures_(FiguresOf(in)), precise_(std::make_unique<Precise>())
{
    const ExtendedShare free = ApparentShares(in.sens, in.spec, 0.0);
    const ExtendedShare infected = ApparentShares(in.sens, in.spec, in.prevalence);
    se_ = in.sens;
    q_ = free.positive;
    sp_ = free.negative;
    ap_ = infected.positive;
    apMiss_ = infected.negative;
    if (in.rates) {
        se_ = in.rates->sens;
        q_ = in.rates->falsePositive;
        sp_ = in.rates->spec;
    }
    const Precise50 se = DecimalOf(in.sens), sp = DecimalOf(in.spec), p = DecimalOf(in.prevalence);
    precise_->se = se;
    precise_->q = 1 - sp;
    precise_->sp = sp;
    precise_->ap = p * se + (1 - p) * (1 - sp);
    precise_->apMiss = p * (1 - se) + (1 - p) * sp;
}

DesignEvaluator::~DesignEvaluator() = default;

namespace {

// The free herd's row in one precision: Bin(n, q) with sp = 1 - q as given,
// or Hyp(N, D0, n). Each thread keeps its own rows.
template <class Real>
const PmfRow<Real>& FreeRow(const DesignInputs& in, const HerdFigures& f, const Real& q, const Real& sp,
                            std::int32_t n)
{
    thread_local PmfRow<Real> row;
    if (in.model == Model::Hypergeometric)
        row.Hypergeometric(in.herd, f.freePositives, n);
    else
        row.Binomial(n, q, sp);
    return row;
}

// The two probabilities in one precision.
template <class Real>
Real SpecIn(const DesignInputs& in, const HerdFigures& f, const Real& q, const Real& sp, std::int32_t n,
            std::int32_t c)
{
    return FreeRow(in, f, q, sp, n).Lower(c - 1);
}

// ap and apMiss: AP and 1 - AP, each formed as a sum of its own.
template <class Real>
Real SensIn(const DesignInputs& in, const HerdFigures& f, const Real& se, const Real& q, const Real& ap,
            const Real& apMiss, std::int32_t n, std::int32_t c)
{
    thread_local PmfRow<Real> row;
    thread_local ExactMixture<Real> mixture;
    switch (in.model) {
    case Model::Binomial:
        row.Binomial(n, ap, apMiss);
        return row.Upper(c);
    case Model::Hypergeometric:
        row.Hypergeometric(in.herd, f.positives, n);
        return row.Upper(c);
    case Model::Exact:
        break;
    }
    return mixture.Upper(in.herd, f.infected, n, se, q, c);
}

}  // namespace

DesignEvaluator::Law DesignEvaluator::LawOf(Herd herd) const
{
    const bool free = herd == Herd::Free;
    if (in_.model == Model::Hypergeometric) return {true, 0, 1, in_.herd, free ? figures_.freePositives : figures_.positives};
    return {false, free ? q_ : ap_, free ? sp_ : apMiss_, 0, 0};
}

void DesignEvaluator::Row(Herd herd, std::int32_t n, PmfRow<long double>& row) const
{
    const Law law = LawOf(herd);
    if (law.hypergeometric)
        row.Hypergeometric(law.N, law.D, n);
    else
        row.Binomial(n, law.p, law.q);
}

long double DesignEvaluator::Hsp(std::int32_t n, std::int32_t c) const { return SpecIn(in_, figures_, q_, sp_, n, c); }

long double DesignEvaluator::MissHsp(std::int32_t n, std::int32_t c) const
{
    return FreeRow(in_, figures_, q_, sp_, n).Upper(c);
}

long double DesignEvaluator::Hse(std::int32_t n, std::int32_t c) const
{
    if (in_.model == Model::Exact && ByReactors(n)) return ExactHse(n, c);
    return SensIn(in_, figures_, se_, q_, ap_, apMiss_, n, c);
}

// Which sum of the exact model costs less at this n, from the widths of the
// rows each builds (some 20 standard deviations): over the infected in the
// sample, a row of the free for each of them and a row of the infected per
// number; over the herd's reactors, one row and the span of R. A function of
// n alone, so every caller gets the same value for the same design.
bool DesignEvaluator::ByReactors(std::int32_t n) const
{
    constexpr long double kWidth = 20;
    const long double N = in_.herd, d = figures_.infected, m = n, se = se_, q = q_;
    const long double f = d / N, spread = (N - m) / N;
    const long double infected = std::min(std::min(m, d) + 1, kWidth * std::sqrt(m * f * (1 - f) * spread) + 1);
    const long double infectedRow = kWidth * std::sqrt(m * f * se * (1 - se)) + 1;
    const long double byInfected = infected * (infectedRow + infected) + kWidth * std::sqrt(m * q * (1 - q));
    const long double g = (d * se + (N - d) * q) / N;
    const long double span = kWidth * std::sqrt(d * se * (1 - se) + (N - d) * q * (1 - q)) + 1;
    const long double byReactors = 2 * (kWidth * std::sqrt(m * g * (1 - g) * spread) + span);
    return byReactors < byInfected;
}

long double DesignEvaluator::ExactHse(std::int32_t n, std::int32_t c) const
{
    std::call_once(reactorsMade_, [this] {
        reactors_ = std::make_unique<Reactors>(Reactors{{in_.herd, figures_.infected, se_, q_}});
    });
    return reactors_->mixture.Upper(n, c);
}

// Whether the probability is 1 by the support alone: every possible count of
// reactors is at least c (sens), or below c (spec). A target of 1 is reached
// only so; no finite precision tells 1 - 2^-200 from 1.
bool DesignEvaluator::CertainlyOne(bool sens, std::int32_t n, std::int32_t c) const
{
    const bool herd = in_.model != Model::Binomial;
    const std::int32_t N = in_.herd;
    if (!sens) {  // the largest count a free herd can show
        const std::int32_t top = in_.model == Model::Hypergeometric ? std::min(n, figures_.freePositives)
                                                                    : (q_ == 0 ? 0 : n);
        return c - 1 >= top;
    }
    if (in_.model == Model::Binomial) return c <= (ap_ == 1 ? n : 0);
    if (in_.model == Model::Hypergeometric) return c <= std::max(0, n - (N - figures_.positives));
    // Exact: the fewest reactors over the possible numbers y of infected.
    const std::int32_t d = figures_.infected;
    std::int32_t fewest = n;
    for (std::int32_t y = std::max(0, n - (N - d)); herd && y <= std::min(n, d); ++y)
        fewest = std::min(fewest, (se_ == 1 ? y : 0) + (q_ == 1 ? n - y : 0));
    return c <= fewest;
}

bool DesignEvaluator::Reaches(long double value, double target, bool sens, std::int32_t n, std::int32_t c) const
{
    const Precise& p = *precise_;
    return Decide(value, target, target == 1 && CertainlyOne(sens, n, c), [&] {
        return sens ? SensIn(in_, figures_, p.se, p.q, p.ap, p.apMiss, n, c) : SpecIn(in_, figures_, p.q, p.sp, n, c);
    });
}

namespace {

// Chernoff's bound on a lower tail: for a sum of n independent 0/1 variables
// with mean n p, and (Hoeffding 1963, Theorem 4) for n drawn without
// replacement from a herd whose share of ones is p,
//   P(X <= k) <= exp(-n KL(k / n || p)),  k < n p,
//   KL(a || p) = a ln(a / p) + (1 - a) ln((1 - a) / (1 - p)).
// Returns 1 (no information) when k >= n p.
long double LowerTailBound(std::int32_t n, std::int32_t k, long double p)
{
    if (k < 0) return 0;
    const long double a = static_cast<long double>(k) / n;
    if (a >= p || p <= 0) return 1;
    if (p >= 1) return 0;  // every draw is a one; k < n of them impossible
    const long double kl = (a > 0 ? a * std::log(a / p) : 0.0L) + (1 - a) * std::log((1 - a) / (1 - p));
    return std::exp(-n * kl);
}

}  // namespace

// P(X <= c - 1) bounded from above. Exact model, with Se >= 1 - Sp so that
// the reactors grow with the number Y of infected in the sample: for any y0,
//   P(X <= c - 1) <= P(Y <= y0 - 1) + P(Bin(y0, Se) + Bin(n - y0, q) <= c - 1),
// both bounded as above; y0 is tried at some spreads below the mean of Y.
bool DesignEvaluator::SurelyMeets(std::int32_t n, std::int32_t c) const
{
    const long double allowed = (1.0L - in_.targetSens) * (1 - 1e-9L) - 1e-12L;  // far beyond rounding
    if (allowed <= 0) return false;
    const std::int32_t k = c - 1;
    switch (in_.model) {
    case Model::Binomial:
        return LowerTailBound(n, k, ap_) <= allowed;
    case Model::Hypergeometric:
        return LowerTailBound(n, k, static_cast<long double>(figures_.positives) / in_.herd) <= allowed;
    case Model::Exact:
        break;
    }
    if (se_ < q_) return false;
    const long double share = static_cast<long double>(figures_.infected) / in_.herd;
    const long double mean = n * share, spread = std::sqrt(n * share * (1 - share)) + 1;
    for (int step = 1; step <= 16; ++step) {
        const auto y0 = static_cast<std::int32_t>(std::floor(mean - step * spread / 2));
        if (y0 < 0) break;
        const long double infected = LowerTailBound(n, y0 - 1, share);
        const long double reactors = LowerTailBound(n, k, (y0 * se_ + (n - y0) * q_) / n);
        if (infected + reactors <= allowed) return true;
    }
    return false;
}

namespace {

// The same bound on an upper tail: P(X >= k) <= exp(-n KL(k / n || p)) for
// k > n p, as the lower tail of the n - X others.
long double UpperTailBound(std::int32_t n, std::int32_t k, long double p)
{
    return LowerTailBound(n, n - k, 1 - p);
}

}  // namespace

// P(X >= c) bounded from above. Exact model, with Se >= 1 - Sp so that the
// reactors grow with the number Y of infected in the sample: for any y1,
//   P(X >= c) <= P(Y >= y1 + 1) + P(Bin(y1, Se) + Bin(n - y1, q) >= c),
// y1 tried at some spreads above the mean of Y.
bool DesignEvaluator::SurelyBelow(std::int32_t n, std::int32_t c, long double level) const
{
    const long double allowed = level * (1 - 1e-9L) - 2 * kTieWidth;  // far beyond rounding
    if (allowed <= 0) return false;
    switch (in_.model) {
    case Model::Binomial:
        return UpperTailBound(n, c, ap_) <= allowed;
    case Model::Hypergeometric:
        return UpperTailBound(n, c, static_cast<long double>(figures_.positives) / in_.herd) <= allowed;
    case Model::Exact:
        break;
    }
    if (se_ < q_) return false;
    const long double share = static_cast<long double>(figures_.infected) / in_.herd;
    const long double mean = n * share, spread = std::sqrt(n * share * (1 - share)) + 1;
    for (int step = 0; step <= 16; ++step) {
        const auto y1 = static_cast<std::int32_t>(std::ceil(mean + step * spread / 2));
        if (y1 > n) break;
        const long double infected = UpperTailBound(n, y1 + 1, share);
        const long double reactors = UpperTailBound(n, c, (y1 * se_ + (n - y1) * q_) / n);
        if (infected + reactors <= allowed) return true;
    }
    return false;
}

Reach DesignEvaluator::Spec(std::int32_t n, std::int32_t c) const
{
    const long double v = Hsp(n, c);
    return {v, Reaches(v, in_.targetSpec, false, n, c)};
}

Reach DesignEvaluator::Sens(std::int32_t n, std::int32_t c) const
{
    const long double v = Hse(n, c);
    return {v, Reaches(v, in_.targetSens, true, n, c)};
}

}  // namespace pravex::design
