// The figures of the design finder, the interpretation and the survey against
// 50-digit sums of the exact laws for the inputs' doubles, each held to the
// bound stated beside its code: far binomial tails (where a double AP was
// magnified some 10^4 times), and surveys whose SSe hangs on a small 1 - HSp
// (where 1 minus the rounded HSp lost eleven digits of it).
//
// The references are formed here from the definitions alone: every term of
// a binomial law from (1 - p)^n by the ratio (n - k) p / ((k + 1)(1 - p)),
// every term of a hypergeometric law from its first by its ratio, and the
// tails summed term by term, all in 50 digits (cpp_bin_float_50), whose
// roundings (some 10^5 steps of 10^-50) lie far below the bounds held.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "design/design.h"
#include "interpret/interpret.h"
#include "interpret/reactortails.h"
#include "interpret/readinginputs.h"
#include "survey/survey.h"

namespace {

using Float50 = boost::multiprecision::cpp_bin_float_50;
using pravex::design::Model;
using pravex::interpret::testinputs::ReadingOf;

// The bounds stated beside the code: the interpretation's and the design
// finder's tails (reactortails.h, evaluator.h) by the sample's size, the
// survey's sums (survey.h).
long double TailBound(int n)
{
    return n <= 10'000 ? pravex::interpret::kTailBoundTo10000 : pravex::interpret::kTailBound;
}
using pravex::survey::kSurveyBound;

// Within bound relative of the exact value, plus `absolute`.
::testing::AssertionResult Near(long double computed, const Float50& exact, long double bound,
                                long double absolute = 0)
{
    if (exact == 0 && computed == 0) return ::testing::AssertionSuccess();
    const Float50 error = abs(Float50(computed) - exact);
    if (error <= Float50(bound) * exact + Float50(absolute)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << static_cast<double>(computed) << " against " << exact
                                         << " (relative " << error / exact << ", bound " << static_cast<double>(bound)
                                         << " plus " << static_cast<double>(absolute) << ")";
}

// A figure the tools give as a double: within bound relative where the exact
// value lies in the double's normal range, and within the smallest
// subnormal below it (a tail below half of it is given as 0).
::testing::AssertionResult NearDouble(long double computed, const Float50& exact, long double bound)
{
    if (exact < Float50(std::numeric_limits<double>::min()))
        return Near(static_cast<double>(computed), exact, 0, std::numeric_limits<double>::denorm_min());
    return Near(computed, exact, bound);
}

// The rows of the design finder leave out up to 2^-7 epsilon a side of
// their sum (tails.h): its tails are within their relative bound plus that.
constexpr long double kRowLeftOut = 2 * 0x1p-63L / 128;

// ------------------------------------------------------------ 50-digit laws

std::vector<Float50> BinomialPmf(int n, const Float50& p)
{
    std::vector<Float50> t(static_cast<std::size_t>(n) + 1, Float50(0));
    if (p == 0 || p == 1) {
        t[p == 0 ? 0 : static_cast<std::size_t>(n)] = 1;
        return t;
    }
    const Float50 q = 1 - p;
    t[0] = pow(q, n);
    for (int k = 0; k < n; ++k) t[static_cast<std::size_t>(k) + 1] = t[static_cast<std::size_t>(k)] * (n - k) * p / ((k + 1) * q);
    return t;
}

// P(Hyp(N, D, n) = y) for y = 0 .. n.
std::vector<Float50> HypergeometricPmf(int N, int D, int n)
{
    std::vector<Float50> t(static_cast<std::size_t>(n) + 1, Float50(0));
    const int lo = std::max(0, n - (N - D)), hi = std::min(D, n);
    // C(D, lo) C(N - D, n - lo) / C(N, n) as a product of ratios.
    Float50 first = 1;
    for (int i = 0; i < lo; ++i) first = first * (D - i) / (i + 1);
    for (int i = 0; i < n - lo; ++i) first = first * (N - D - i) / (i + 1);
    for (int i = 0; i < n; ++i) first = first * (i + 1) / (N - i);
    t[static_cast<std::size_t>(lo)] = first;
    for (int y = lo; y < hi; ++y)
        t[static_cast<std::size_t>(y) + 1] = t[static_cast<std::size_t>(y)] * (Float50(D - y) * (n - y)) /
                                             (Float50(y + 1) * (N - D - n + y + 1));
    return t;
}

Float50 SumFrom(const std::vector<Float50>& t, int from)
{
    Float50 s = 0;
    for (int k = static_cast<int>(t.size()) - 1; k >= std::max(from, 0); --k) s += t[static_cast<std::size_t>(k)];
    return s;
}
Float50 SumTo(const std::vector<Float50>& t, int to)
{
    Float50 s = 0;
    for (int k = 0; k <= std::min(to, static_cast<int>(t.size()) - 1); ++k) s += t[static_cast<std::size_t>(k)];
    return s;
}

// P(Bin(Y, se) + Bin(n - Y, q) >= c), Y ~ Hyp(N, d, n).
Float50 MixtureUpper(int N, int d, int n, const Float50& se, const Float50& q, int c)
{
    const std::vector<Float50> infected = HypergeometricPmf(N, d, n);
    Float50 total = 0;
    for (int y = 0; y <= n; ++y) {
        if (infected[static_cast<std::size_t>(y)] == 0) continue;
        const std::vector<Float50> a = BinomialPmf(y, se), b = BinomialPmf(n - y, q);
        Float50 inner = 0;
        for (int j = 0; j <= y; ++j) inner += a[static_cast<std::size_t>(j)] * SumFrom(b, c - j);
        total += infected[static_cast<std::size_t>(y)] * inner;
    }
    return total;
}

// The exact model's herd test of the animal test (se, sp as doubles) in a
// herd of N with d infected, n sampled, positive at c.
struct Herd50 {
    Float50 hsens, hspec, falsePositive;
};
Herd50 HerdTest50(int N, int d, int n, int c, double se, double sp)
{
    const Float50 q = 1 - Float50(sp);
    const std::vector<Float50> free = BinomialPmf(n, q);
    return {MixtureUpper(N, d, n, Float50(se), q, c), SumTo(free, c - 1), SumFrom(free, c)};
}

pravex::design::DesignInputs ExactAnimalTest(int herd, double sens, double spec, double prevalence)
{
    pravex::design::DesignInputs a;
    a.model = Model::Exact;
    a.herd = herd;
    a.sens = sens;
    a.spec = spec;
    a.prevalence = prevalence;
    return a;
}

// ------------------------------------------------------------ binomial tails

struct BinomialCase {
    const char* name;
    int n, x;
    double se, sp;
    const char* prevalence;
};

// Far tails of wide rows, AP near 1 (where 1 - AP carries the odds) and near 0.
const BinomialCase kBinomialCases[] = {
    {"FarLowerNearOne", 100000, 96300, 0.993, 0.5, "0.97"},
    {"FarLowerAlmostOne", 100000, 99700, 0.9999, 0.8, "0.999"},
    {"FarLowerSmallShare", 50000, 100, 0.9, 0.99, "0.001"},
    {"ModerateRow", 10000, 9000, 0.95, 0.7, "0.95"},
    {"FarUpperSmallShare", 20000, 900, 0.8, 0.98, "0.02"},
};

class BinomialTails : public ::testing::TestWithParam<BinomialCase> {};

// Every probability of the answer at the default cut-point x + 1, against
// the 50-digit tails of Bin(n, AP) with AP exact for the doubles.
TEST_P(BinomialTails, InterpretationWithinItsBound)
{
    const BinomialCase& c = GetParam();
    const pravex::interpret::InterpretInputs in = ReadingOf(Model::Binomial, 0, c.n, c.x, c.se, c.sp, c.prevalence);
    ASSERT_FALSE(pravex::interpret::CheckInputs(in));
    const pravex::interpret::Interpretation r = pravex::interpret::Interpret(in);
    const Float50 p(std::stod(c.prevalence)), se(c.se), q = 1 - Float50(c.sp);
    const std::vector<Float50> infected = BinomialPmf(c.n, se * p + q * (1 - p)), free = BinomialPmf(c.n, q);
    const long double bound = TailBound(c.n);
    EXPECT_TRUE(NearDouble(r.pAtMostIfInfected, SumTo(infected, c.x), bound)) << "P(R <= x | infected)";
    EXPECT_TRUE(NearDouble(r.confidence, SumFrom(infected, c.x + 1), bound)) << "confidence";
    EXPECT_TRUE(NearDouble(r.herdSensitivity, SumFrom(infected, c.x + 1), bound)) << "herd sensitivity";
    EXPECT_TRUE(NearDouble(r.pAtLeastIfFree, SumFrom(free, c.x), bound)) << "P(R >= x | free)";
    EXPECT_TRUE(NearDouble(r.herdSpecificity, SumTo(free, c.x), bound)) << "herd specificity";
}

// The design finder's binomial model: HSe(n, c) at c = x + 1 and at the
// mean's other side, HSp and 1 - HSp, within the rows' bound (relative, plus
// what the rows leave out).
TEST_P(BinomialTails, DesignWithinItsBound)
{
    const BinomialCase& c = GetParam();
    pravex::design::DesignInputs in;
    in.model = Model::Binomial;
    in.sens = c.se;
    in.spec = c.sp;
    in.prevalence = std::stod(c.prevalence);
    const Float50 p(in.prevalence), se(c.se), q = 1 - Float50(c.sp);
    const std::vector<Float50> infected = BinomialPmf(c.n, se * p + q * (1 - p)), free = BinomialPmf(c.n, q);
    const long double bound = TailBound(c.n);
    // Five standard deviations above the mean: a tail of some 3e-7, far
    // above what the rows leave out.
    const double ap = static_cast<double>(se * p + q * (1 - p));
    const int fiveAbove = static_cast<int>(std::ceil(c.n * ap + 5 * std::sqrt(c.n * ap * (1 - ap))));
    for (const int cut : {c.x + 1, c.n - c.x / 2, fiveAbove}) {
        const pravex::design::HerdTails t = pravex::design::EvaluateTails(in, c.n, cut);
        EXPECT_TRUE(Near(t.hsens, SumFrom(infected, cut), bound, kRowLeftOut)) << "HSe at " << cut;
        EXPECT_TRUE(Near(t.hspec, SumTo(free, cut - 1), bound, kRowLeftOut)) << "HSp at " << cut;
        EXPECT_TRUE(Near(t.falsePositive, SumFrom(free, cut), bound, kRowLeftOut)) << "1 - HSp at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BinomialTails, ::testing::ValuesIn(kBinomialCases),
                         [](const auto& c) { return std::string(c.param.name); });

// The figure the double AP got wrong in its twelfth digit (6.3984813796107e-198).
TEST(BinomialTails, FarTailOfTheDoubleApIsExactForTheDoubles)
{
    // Source: a 60-digit sum of the exact binomial law for the doubles
    // 0.993, 0.5 and 0.97 (also an mpmath sum at 60 digits); the 50-digit
    // sum here agrees with it.
    const Float50 published("6.3984813796304073e-198");
    const Float50 p(0.97), se(0.993), q = 1 - Float50(0.5);
    const Float50 here = SumTo(BinomialPmf(100000, se * p + q * (1 - p)), 96300);
    ASSERT_LT(abs(here - published) / published, Float50("1e-16"));
    const pravex::interpret::InterpretInputs in = ReadingOf(Model::Binomial, 0, 100000, 96300, 0.993, 0.5, "0.97");
    EXPECT_TRUE(Near(pravex::interpret::Interpret(in).pAtMostIfInfected, here, 1e-15L));
}

// ------------------------------------------------------------ hypergeometric tails

struct HypergeometricCase {
    const char* name;
    int N, n, x;
    double se, sp;
    const char* prevalence;
};

// Large herds, far tails on either side.
const HypergeometricCase kHypergeometricCases[] = {
    {"FarLowerLargeHerd", 100000, 20000, 15000, 0.95, 0.9, "0.8"},
    {"FarUpperFree", 50000, 10000, 400, 0.9, 0.99, "0.01"},
    {"WholeHerdAlmostSampled", 20000, 19000, 18500, 0.99, 0.6, "0.97"},
};

class HypergeometricTails : public ::testing::TestWithParam<HypergeometricCase> {};

// The answer's tails against the 50-digit Hyp(N, D, n) with the report's
// counts D and D0 (round(AP N), round((1 - Sp) N) from its doubles).
TEST_P(HypergeometricTails, InterpretationWithinItsBound)
{
    const HypergeometricCase& c = GetParam();
    const pravex::interpret::InterpretInputs in =
        ReadingOf(Model::Hypergeometric, c.N, c.n, c.x, c.se, c.sp, c.prevalence);
    ASSERT_FALSE(pravex::interpret::CheckInputs(in));
    const pravex::interpret::Interpretation r = pravex::interpret::Interpret(in);
    const double p = std::stod(c.prevalence);
    EXPECT_LE(std::fabs(r.positives - (c.se * p + (1 - c.sp) * (1 - p)) * c.N), 1.0);
    EXPECT_LE(std::fabs(r.freePositives - (1 - c.sp) * c.N), 1.0);
    const std::vector<Float50> infected = HypergeometricPmf(c.N, r.positives, c.n),
                               free = HypergeometricPmf(c.N, r.freePositives, c.n);
    const long double bound = TailBound(c.n);
    EXPECT_TRUE(NearDouble(r.pAtMostIfInfected, SumTo(infected, c.x), bound)) << "P(R <= x | infected)";
    EXPECT_TRUE(NearDouble(r.confidence, SumFrom(infected, c.x + 1), bound)) << "confidence";
    EXPECT_TRUE(NearDouble(r.pAtLeastIfFree, SumFrom(free, c.x), bound)) << "P(R >= x | free)";
    EXPECT_TRUE(NearDouble(r.herdSpecificity, SumTo(free, c.x), bound)) << "herd specificity";
}

INSTANTIATE_TEST_SUITE_P(Cases, HypergeometricTails, ::testing::ValuesIn(kHypergeometricCases),
                         [](const auto& c) { return std::string(c.param.name); });

// ------------------------------------------------------------ surveys

struct SurveyCase {
    const char* name;
    int H, D, m, k;
    int N, d, n, c;  // the herd test: the animal test in herds of N with d infected, n sampled, cut c
    double prevalence;  // design prevalence within a herd (d = max(1, round(p N)), counted by hand)
};

const double kSens = 0.9, kSpec = 0.99;

// SSe where false-positive herds lead (1 - HSp some 5e-6), and with many
// infected herds.
const SurveyCase kSurveyCases[] = {
    {"FalsePositivesLead", 1000, 1, 1000, 3, 100, 5, 12, 4, 0.05},
    {"FalsePositivesLeadFewSampled", 1000, 1, 400, 2, 100, 5, 12, 4, 0.05},
    {"ManyInfected", 500, 25, 60, 3, 300, 15, 40, 2, 0.05},
    {"SmallSurveySensitivity", 2000, 4, 300, 4, 50, 2, 15, 3, 0.05},
};

class Surveys : public ::testing::TestWithParam<SurveyCase> {};

TEST_P(Surveys, EvaluateWithinItsBound)
{
    const SurveyCase& s = GetParam();
    const auto animal = ExactAnimalTest(s.N, kSens, kSpec, s.prevalence);
    const pravex::survey::HerdTest herd =
        pravex::survey::HerdTest::FromTails(pravex::design::EvaluateTails(animal, s.n, s.c));
    const Herd50 exact = HerdTest50(s.N, s.d, s.n, s.c, kSens, kSpec);
    EXPECT_TRUE(Near(herd.sens, exact.hsens, kSurveyBound));
    EXPECT_TRUE(Near(herd.spec, exact.hspec, kSurveyBound));
    EXPECT_TRUE(Near(herd.falsePositive, exact.falsePositive, kSurveyBound));
    const pravex::survey::SurveyRow row = pravex::survey::EvaluateSurvey({s.H, s.D}, herd, s.m, s.k);
    EXPECT_TRUE(Near(row.sens, MixtureUpper(s.H, s.D, s.m, exact.hsens, exact.falsePositive, s.k), kSurveyBound))
        << "SSe";
    EXPECT_TRUE(Near(row.spec, SumTo(BinomialPmf(s.m, exact.falsePositive), s.k - 1), kSurveyBound)) << "SSp";
}

// The design search reads the same carried figures: its row at its (m, k).
TEST_P(Surveys, DesignRowWithinItsBound)
{
    const SurveyCase& s = GetParam();
    const auto animal = ExactAnimalTest(s.N, kSens, kSpec, s.prevalence);
    const pravex::survey::HerdTest herd =
        pravex::survey::HerdTest::FromTails(pravex::design::EvaluateTails(animal, s.n, s.c));
    const Herd50 exact = HerdTest50(s.N, s.d, s.n, s.c, kSens, kSpec);
    pravex::survey::Targets targets;
    targets.sens = static_cast<double>(MixtureUpper(s.H, s.D, s.m, exact.hsens, exact.falsePositive, s.k)) * 0.999;
    targets.spec = 0.1;
    const auto design = pravex::survey::DesignSurvey({s.H, s.D}, herd, targets, s.m, {}, true);
    ASSERT_TRUE(design && design->found);
    const pravex::survey::SurveyRow& row = design->design;
    EXPECT_TRUE(Near(row.sens,
                     MixtureUpper(s.H, s.D, row.herdsSampled, exact.hsens, exact.falsePositive, row.cutPoint),
                     kSurveyBound))
        << "SSe at " << row.herdsSampled << ", " << row.cutPoint;
    EXPECT_TRUE(Near(row.spec, SumTo(BinomialPmf(row.herdsSampled, exact.falsePositive), row.cutPoint - 1),
                     kSurveyBound))
        << "SSp at " << row.herdsSampled << ", " << row.cutPoint;
}

INSTANTIATE_TEST_SUITE_P(Cases, Surveys, ::testing::ValuesIn(kSurveyCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Surveys, FalsePositivesLeadingAsPublished)
{
    // Source: a 60-digit computation of the same survey (H 1000, D 1, m 1000,
    // k 3; herds of 100 with 5 infected, 12 sampled, positive at 4; Se 0.9,
    // Sp 0.99), also an exact rational sum (Python fractions):
    // 3.26205325625358583597e-8. 1 minus the rounded HSp gave 3.262053256191109e-08.
    const Herd50 exact = HerdTest50(100, 5, 12, 4, kSens, kSpec);
    const Float50 here = MixtureUpper(1000, 1, 1000, exact.hsens, exact.falsePositive, 3);
    ASSERT_LT(abs(here - Float50("3.262053256253586e-08")) / here, Float50("1e-15"));
    const auto animal = ExactAnimalTest(100, kSens, kSpec, 0.05);
    const auto herd = pravex::survey::HerdTest::FromTails(pravex::design::EvaluateTails(animal, 12, 4));
    EXPECT_TRUE(Near(pravex::survey::EvaluateSurvey({1000, 1}, herd, 1000, 3).sens, here, 1e-15L));
}

// A register of small herds at herd prevalence 0.001: the Poisson-binomial
// sums over each herd's own tails, against the same sums in 50 digits.
TEST(Surveys, RegisterOfSmallHerdsWithinItsBound)
{
    struct Listed {
        int size, infected;  // d = max(1, round-half-even(0.2 N)), by hand
    };
    const Listed listed[] = {{3, 1}, {5, 1}, {8, 2}, {10, 2}, {12, 2}, {20, 4}, {7, 1}, {9, 2}, {15, 3}, {6, 1},
                             {25, 5}, {40, 8}, {11, 2}, {30, 6}, {18, 4}};
    constexpr int kSample = 10, kCut = 3;
    constexpr double kPrevalence = 0.001;
    std::vector<std::int32_t> sizes;
    for (const Listed& h : listed) sizes.push_back(h.size);
    pravex::survey::HerdPlanRule rule;
    rule.animal = ExactAnimalTest(0, kSens, kSpec, 0.2);
    rule.sample = kSample;
    rule.cut = kCut;
    const auto plans = pravex::survey::PlanHerds(sizes, rule);
    ASSERT_TRUE(plans);
    std::vector<pravex::survey::HerdTest> tests;
    // The 50-digit distributions of the positive herds (SSe) and of the
    // false positives (SSp), herd by herd.
    std::vector<Float50> positives{1}, falsePositives{1};
    const Float50 P(kPrevalence);
    const auto add = [](std::vector<Float50>& dist, const Float50& p) {
        dist.push_back(0);
        for (std::size_t j = dist.size() - 1; j > 0; --j) dist[j] = dist[j] * (1 - p) + dist[j - 1] * p;
        dist[0] *= 1 - p;
    };
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int n = std::min(kSample, listed[i].size), c = std::min(kCut, n + 1);
        const Herd50 exact = HerdTest50(listed[i].size, listed[i].infected, n, c, kSens, kSpec);
        tests.push_back((*plans)[i].test);
        ASSERT_EQ((*plans)[i].sampleSize, n);
        EXPECT_TRUE(Near((*plans)[i].test.falsePositive, exact.falsePositive, kSurveyBound)) << "herd " << i;
        add(positives, P * exact.hsens + (1 - P) * exact.falsePositive);
        add(falsePositives, exact.falsePositive);
    }
    for (const int k : {1, 2, 3, 4}) {
        const auto answer = pravex::survey::RegisterSurvey(tests, kPrevalence, {}, k);
        EXPECT_TRUE(Near(answer.row.sens, SumFrom(positives, k), kSurveyBound)) << "SSe at " << k;
        EXPECT_TRUE(Near(answer.row.spec, SumTo(falsePositives, k - 1), kSurveyBound)) << "SSp at " << k;
    }
}

}  // namespace
