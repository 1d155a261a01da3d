// One survey's SSe and SSp by the tails module's rows and mixture.
//
// The tails' rows leave out the terms below 2^-7 epsilon of their mode, so a
// tail of their mixture is exact only to (4 + 2 s) times that, absolute (s
// the span of infected counts, at most min(m, D) + 1). A probability smaller
// than 10^15 times that bound is formed again with wider numbers (50, then
// 350 decimal digits, whose rows leave out less than 10^-52 and 10^-352), so
// every value is within 1e-14 relative: the left-out part below 1e-15 of it,
// the roundings (7 w + 6 s + 2) u below 5e-15 for rows narrower than 10^5.
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>

#include "design/decide.h"
#include "survey/survey.h"
#include "tails/tails.h"

namespace pravex::survey {

using design::DecimalOf;
using design::Decide;
using design::Precise50;

namespace {

// P(reactors >= k) in the mixture, in the given precision.
template <class Real>
Real SensIn(const Population& pop, std::int32_t m, std::int32_t k, const Real& se, const Real& q)
{
    thread_local ExactMixture<Real> mixture;
    return mixture.Upper(pop.herds, pop.infected, m, se, q, k);
}

// P(false positives <= k - 1), q and sp = 1 - q each as the herd test holds it.
template <class Real>
Real SpecIn(std::int32_t m, std::int32_t k, const Real& q, const Real& sp)
{
    thread_local PmfRow<Real> row;
    row.Binomial(m, q, sp);
    return row.Lower(k - 1);
}

using Wide50 = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<50>,
                                             boost::multiprecision::et_off>;
using Wide350 = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<350>,
                                              boost::multiprecision::et_off>;

constexpr long double kWantedRelative = 1e-15L;

template <class Real>
long double LeftOut(std::int32_t span)
{
    return (4.0L + 2.0L * span) * static_cast<long double>(TailCutoff<Real>());
}

// form(Real{}) in the narrowest precision whose left-out part is below
// kWantedRelative of the value.
template <class Form>
long double Accurate(std::int32_t span, Form form)
{
    const long double v = form(0.0L);
    if (v * kWantedRelative >= LeftOut<long double>(span)) return v;
    const auto wide = static_cast<long double>(form(Wide50(0)));
    if (wide * kWantedRelative >= LeftOut<Wide50>(span)) return wide;
    return static_cast<long double>(form(Wide350(0)));
}

// The fewest positive herds any sample can show: SSe is exactly 1 at k at
// most that.
std::int32_t FewestPositives(const Population& pop, const HerdTest& test, std::int32_t m)
{
    const std::int32_t lo = std::max(0, m - (pop.herds - pop.infected)), hi = std::min(m, pop.infected);
    std::int32_t fewest = m;
    for (std::int32_t y = lo; y <= hi; ++y)
        fewest = std::min(fewest, (test.sens == 1 ? y : 0) + (test.spec == 0 ? m - y : 0));
    return fewest;
}

}  // namespace

HerdTest::HerdTest(double hse, double hsp)
    : hsens(hse), hspec(hsp), sens(hse), spec(hsp), falsePositive(1.0L - hsp)
{
}

HerdTest HerdTest::FromTails(const design::HerdTails& tails)
{
    HerdTest t(static_cast<double>(tails.hsens), static_cast<double>(tails.hspec));
    t.sens = tails.hsens;
    t.spec = tails.hspec;
    t.falsePositive = tails.falsePositive;
    return t;
}

// The herd test's figures as it carries them: SSe's mixture reads HSe and
// 1 - HSp (its own 1 - HSe and HSp formed inside, whose absolute error is
// all an upper tail feels), SSp's row 1 - HSp and HSp.
SurveyRow EvaluateSurvey(const Population& pop, const HerdTest& test, std::int32_t m, std::int32_t k,
                         const Targets& targets)
{
    const long double se = test.sens, q = test.falsePositive, sp = test.spec;
    const std::int32_t span = std::min(m, pop.infected) + 1;
    const long double sens = k > m ? 0.0L : Accurate(span, [&](auto zero) {
        using Real = decltype(zero);
        return SensIn<Real>(pop, m, k, Real(se), Real(q));
    });
    // A single row leaves out at most 2 cutoffs: span 0 in the bound.
    const long double spec = Accurate(0, [&](auto zero) {
        using Real = decltype(zero);
        return SpecIn<Real>(m, k, Real(q), Real(sp));
    });
    SurveyRow row{m, k, static_cast<double>(sens), static_cast<double>(spec), false, false};
    row.sensMeets = Decide(sens, targets.sens, targets.sens == 1 && k <= FewestPositives(pop, test, m), [&] {
        return SensIn<Precise50>(pop, m, k, DecimalOf(test.hsens), 1 - DecimalOf(test.hspec));
    });
    row.specMeets = Decide(spec, targets.spec, q == 0 || k > m,
                           [&] { return SpecIn<Precise50>(m, k, 1 - DecimalOf(test.hspec), DecimalOf(test.hspec)); });
    return row;
}

}  // namespace pravex::survey
