#include "evaluator.h"

#include <boost/multiprecision/cpp_dec_float.hpp>

#include <charconv>
#include <cmath>
#include <string>

#include "tails.h"

namespace pravex::design {

namespace {

// 50 significant decimal digits: the decimal inputs (0.95, 0.02, ...) and
// their differences from 1 are exact, so a probability that equals a target
// as decimals compares equal here.
using Precise50 = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<50>,
                                                boost::multiprecision::et_off>;

// Two 50-digit values this close count as equal: far above the 50-digit
// rows' error bound (1e-45), far below any difference the inputs can make.
const Precise50 kPreciseEqual("1e-40");

// The shortest decimal that reads back as x: what the user typed.
Precise50 Decimal(double x)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, x).ptr;
    return Precise50(std::string(text, end));
}

}  // namespace

struct DesignEvaluator::Precise {
    Precise50 se, q, ap, targetSens, targetSpec;
};

DesignEvaluator::DesignEvaluator(const DesignInputs& in)
    : in_(in), figures_(FiguresOf(in)), precise_(std::make_unique<Precise>())
{
    se_ = in.sens;
    q_ = figures_.falsePositive;
    ap_ = figures_.apparentPrevalence;
    const Precise50 se = Decimal(in.sens), sp = Decimal(in.spec), p = Decimal(in.prevalence);
    precise_->se = se;
    precise_->q = 1 - sp;
    precise_->ap = p * se + (1 - p) * (1 - sp);
    precise_->targetSens = Decimal(in.targetSens);
    precise_->targetSpec = Decimal(in.targetSpec);
}

DesignEvaluator::~DesignEvaluator() = default;

namespace {

// The two probabilities in one precision: each thread keeps its own rows.
template <class Real>
Real SpecIn(const DesignInputs& in, const HerdFigures& f, const Real& q, std::int32_t n, std::int32_t c)
{
    thread_local PmfRow<Real> row;
    if (in.model == Model::Hypergeometric)
        row.Hypergeometric(in.herd, f.freePositives, n);
    else
        row.Binomial(n, q);
    return row.Lower(c - 1);
}

template <class Real>
Real SensIn(const DesignInputs& in, const HerdFigures& f, const Real& se, const Real& q, const Real& ap,
            std::int32_t n, std::int32_t c)
{
    thread_local PmfRow<Real> row;
    thread_local ExactMixture<Real> mixture;
    switch (in.model) {
    case Model::Binomial:
        row.Binomial(n, ap);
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

long double DesignEvaluator::Hsp(std::int32_t n, std::int32_t c) const { return SpecIn(in_, figures_, q_, n, c); }

long double DesignEvaluator::Hse(std::int32_t n, std::int32_t c) const
{
    return SensIn(in_, figures_, se_, q_, ap_, n, c);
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
    if (target == 1) return CertainlyOne(sens, n, c);
    if (std::fabs(value - static_cast<long double>(target)) > kTieWidth) return value >= target;
    const Precise& p = *precise_;
    const Precise50 exact = sens ? SensIn(in_, figures_, p.se, p.q, p.ap, n, c) : SpecIn(in_, figures_, p.q, n, c);
    const Precise50& goal = sens ? p.targetSens : p.targetSpec;
    return exact >= goal || abs(exact - goal) <= kPreciseEqual;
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
