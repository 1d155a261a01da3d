// The survey core against exact rational arithmetic, a full scan and a brute
// force over subsets of herds.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <boost/multiprecision/cpp_dec_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "survey/registerfile.h"
#include "survey/survey.h"
#include "support/testsupport.h"

namespace {

using namespace pravex::survey;
using Rational = boost::multiprecision::cpp_rational;
using Integer = boost::multiprecision::cpp_int;
using Dec50 = boost::multiprecision::cpp_dec_float_50;

// ------------------------------------------------------------ exact rationals

Integer Choose(int n, int k)
{
    if (k < 0 || k > n) return 0;
    Integer r = 1;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

Rational Power(const Rational& x, int e)
{
    Rational r = 1;
    for (int i = 0; i < e; ++i) r *= x;
    return r;
}

Rational BinomialPmf(int n, const Rational& p, int j)
{
    if (j < 0 || j > n) return 0;
    return Rational(Choose(n, j)) * Power(p, j) * Power(1 - p, n - j);
}

Rational BinomialAtLeast(int n, const Rational& p, int k)
{
    Rational s = 0;
    for (int j = std::max(k, 0); j <= n; ++j) s += BinomialPmf(n, p, j);
    return s;
}

// A double's exact value; the decimal a user types, as a rational.
Rational Exact(double x) { return Rational(x); }
Rational DecimalRational(const std::string& digits, int places)
{
    return Rational(Integer(digits), boost::multiprecision::pow(Integer(10), places));
}

// SSe = sum over y of h(y; H, D, m) P(Bin(y, se) + Bin(m - y, q) >= k),
// SSp = P(Bin(m, q) <= k - 1), term by term.
Rational ExactSens(int H, int D, int m, int k, const Rational& se, const Rational& q)
{
    Rational total = 0;
    const Integer all = Choose(H, m);
    for (int y = std::max(0, m - (H - D)); y <= std::min(m, D); ++y) {
        Rational inner = 0;
        for (int j = 0; j <= y; ++j) inner += BinomialPmf(y, se, j) * BinomialAtLeast(m - y, q, k - j);
        total += Rational(Choose(D, y) * Choose(H - D, m - y), all) * inner;
    }
    return total;
}
Rational ExactSpec(int m, int k, const Rational& q) { return 1 - BinomialAtLeast(m, q, k); }

double RelativeError(double computed, const Rational& exact)
{
    if (exact == 0) return computed == 0 ? 0 : 1;
    const Dec50 e = Dec50(boost::multiprecision::numerator(exact)) / Dec50(boost::multiprecision::denominator(exact));
    return static_cast<double>(abs((Dec50(computed) - e) / e));
}

// ------------------------------------------------------------ evaluate

struct EvalCase {
    const char* what;
    int H, D, m, k;
    double hse, hsp;
};

// Each case's exact value is the rational sum above on the doubles' exact
// values (q = 1 - HSp exactly: every HSp here is at least 1/2 or 0, where the
// double difference is exact).
TEST(SurveyEvaluate, SensAndSpecAgainstExactRationals)
{
    const EvalCase cases[] = {
        {"typical", 40, 4, 12, 2, 0.9, 0.95},
        {"D = H", 25, 25, 7, 3, 0.8, 0.9},
        {"m = H", 30, 3, 30, 2, 0.85, 0.97},
        {"D = H = m", 12, 12, 12, 5, 0.6, 0.7},
        {"k = m + 1", 30, 5, 10, 11, 0.9, 0.95},
        {"k beyond m", 30, 5, 10, 14, 0.9, 0.95},
        {"HSp = 1", 50, 2, 20, 1, 0.7, 1.0},
        {"HSp = 1, k above D", 50, 2, 20, 3, 0.7, 1.0},
        {"HSe = 1", 40, 6, 9, 2, 1.0, 0.9},
        {"HSe = 1, HSp = 1", 40, 6, 9, 1, 1.0, 1.0},
        {"HSp = 0", 20, 3, 5, 5, 0.5, 0.0},
        {"small SSe", 60, 1, 30, 9, 0.9, 0.99},
        {"tiny SSe (about 1e-14)", 60, 2, 30, 12, 0.5, 0.995},
        {"k = 1", 100, 1, 1, 1, 0.9, 0.5},
    };
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SurveyRow row = EvaluateSurvey({c.H, c.D}, {c.hse, c.hsp}, c.m, c.k);
        const Rational q = 1 - Exact(c.hsp);
        const Rational sens = ExactSens(c.H, c.D, c.m, c.k, Exact(c.hse), q);
        const Rational spec = ExactSpec(c.m, c.k, q);
        EXPECT_LE(RelativeError(row.sens, sens), 1e-14) << row.sens;
        EXPECT_LE(RelativeError(row.spec, spec), 1e-14) << row.spec;
        EXPECT_EQ(row.herdsSampled, c.m);
        EXPECT_EQ(row.cutPoint, c.k);
    }
}

TEST(SurveyEvaluate, TiesAndTargetOneDecidedOnTheDecimals)
{
    // HSp 0.9, two herds, k = 1: SSp = 0.81 exactly as decimals, while the
    // long double value lies 1.3e-17 below the double 0.81.
    const SurveyRow tie = EvaluateSurvey({10, 1}, {0.9, 0.9}, 2, 1, {0.5, 0.81});
    EXPECT_TRUE(tie.specMeets);
    const SurveyRow above = EvaluateSurvey({10, 1}, {0.9, 0.9}, 2, 1, {0.5, std::nextafter(0.81, 1.0)});
    EXPECT_FALSE(above.specMeets);
    // A target of 1 only where the support gives exactly 1: HSe = 1 and
    // D = H make every sampled herd positive.
    EXPECT_TRUE(EvaluateSurvey({8, 8}, {1.0, 0.9}, 3, 3, {1.0, 0.5}).sensMeets);
    EXPECT_FALSE(EvaluateSurvey({8, 7}, {1.0, 0.9}, 3, 3, {1.0, 0.5}).sensMeets);
    EXPECT_TRUE(EvaluateSurvey({8, 7}, {0.9, 1.0}, 3, 1, {0.5, 1.0}).specMeets);
    EXPECT_FALSE(EvaluateSurvey({8, 7}, {0.9, 0.999999}, 3, 1, {0.5, 1.0}).specMeets);
}

// ------------------------------------------------------------ design

// The design by exact rationals: for each m, the smallest k with SSp at least
// the target, the smallest m whose SSe there reaches too, and the first m of
// the tail of sizes that all meet.
struct ExactDesign {
    int m = 0, k = 0;
    std::optional<int> allFrom;
};
std::optional<ExactDesign> DesignByRationals(int H, int D, const Rational& se, const Rational& q,
                                             const Rational& tSe, const Rational& tSp, int maxHerds)
{
    std::vector<bool> meets(static_cast<std::size_t>(maxHerds) + 1);
    std::vector<int> cut(static_cast<std::size_t>(maxHerds) + 1);
    for (int m = 1; m <= maxHerds; ++m) {
        int k = 1;
        while (ExactSpec(m, k, q) < tSp) ++k;
        cut[static_cast<std::size_t>(m)] = k;
        meets[static_cast<std::size_t>(m)] = ExactSens(H, D, m, k, se, q) >= tSe;
    }
    std::optional<ExactDesign> d;
    for (int m = 1; m <= maxHerds && !d; ++m)
        if (meets[static_cast<std::size_t>(m)]) d = ExactDesign{m, cut[static_cast<std::size_t>(m)], {}};
    if (!d || !meets[static_cast<std::size_t>(maxHerds)]) return d;
    int from = maxHerds;
    while (from > 1 && meets[static_cast<std::size_t>(from - 1)]) --from;
    d->allFrom = from;
    return d;
}

TEST(SurveyDesign, SmallestAndAllLargerAgainstExactRationals)
{
    struct Case {
        int H, D;
        double hse, hsp;
        const char *tse, *tsp;  // two-decimal targets as typed
        int maxHerds;
    };
    const Case cases[] = {
        {40, 4, 0.9, 0.95, "90", "90", 40},
        {30, 30, 0.8, 0.9, "95", "95", 30},     // D = H
        {35, 2, 1.0, 1.0, "80", "95", 35},      // a perfect herd test
        {36, 3, 0.95, 0.85, "85", "90", 36},    // a sawtooth
        {24, 2, 0.6, 0.9, "99", "95", 10},      // nothing up to the largest m
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.H) + " " + std::to_string(c.D) + " " + c.tse);
        const Rational tse = DecimalRational(c.tse, 2), tsp = DecimalRational(c.tsp, 2);
        const auto exact = DesignByRationals(c.H, c.D, Exact(c.hse), 1 - Exact(c.hsp), tse, tsp, c.maxHerds);
        const Targets targets{std::stod(std::string("0.") + c.tse), std::stod(std::string("0.") + c.tsp)};
        const auto got = DesignSurvey({c.H, c.D}, {c.hse, c.hsp}, targets, c.maxHerds);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->found, exact.has_value());
        if (!exact) continue;
        EXPECT_EQ(got->design.herdsSampled, exact->m);
        EXPECT_EQ(got->design.cutPoint, exact->k);
        EXPECT_EQ(got->allLargerMeetFrom, exact->allFrom);
        const Rational q = 1 - Exact(c.hsp);
        EXPECT_LE(RelativeError(got->design.sens, ExactSens(c.H, c.D, exact->m, exact->k, Exact(c.hse), q)), 1e-14);
        EXPECT_LE(RelativeError(got->design.spec, ExactSpec(exact->m, exact->k, q)), 1e-14);
    }
}

// The chart's rows: every m from 1 at k(m), the smallest k whose SSp
// reaches the target (by exact rationals, the target as typed), SSe and SSp
// within 1e-14 of the exact sums; the run ends are rows of the table, the
// first and last m of each run of equal k(m).
TEST(SurveyDesign, ChartRowsAgainstExactRationals)
{
    const int H = 36, D = 3;
    const double hse = 0.95, hsp = 0.85;
    const Rational q = 1 - Exact(hsp), tsp = DecimalRational("90", 2);
    const Targets targets{0.85, 0.9};
    const auto rows = SurveyChartRows({H, D}, {hse, hsp}, targets, H, false);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), std::size_t{H});
    for (int m = 1; m <= H; ++m) {
        SCOPED_TRACE(m);
        const SurveyRow& row = (*rows)[static_cast<std::size_t>(m - 1)];
        int k = 1;
        while (ExactSpec(m, k, q) < tsp) ++k;
        EXPECT_EQ(row.herdsSampled, m);
        EXPECT_EQ(row.cutPoint, k);
        EXPECT_LE(RelativeError(row.sens, ExactSens(H, D, m, k, Exact(hse), q)), 1e-14);
        EXPECT_LE(RelativeError(row.spec, ExactSpec(m, k, q)), 1e-14);
    }
    const auto ends = SurveyChartRows({H, D}, {hse, hsp}, targets, H, true);
    ASSERT_TRUE(ends);
    std::vector<SurveyRow> expected;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const bool first = i == 0 || (*rows)[i - 1].cutPoint != (*rows)[i].cutPoint;
        const bool last = i + 1 == rows->size() || (*rows)[i + 1].cutPoint != (*rows)[i].cutPoint;
        if (first || last) expected.push_back((*rows)[i]);
    }
    ASSERT_EQ(ends->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*ends)[i].herdsSampled, expected[i].herdsSampled);
        EXPECT_EQ((*ends)[i].sens, expected[i].sens);
        EXPECT_EQ((*ends)[i].spec, expected[i].spec);
    }
}

// ------------------------------------------------------------ least cost

AnimalTest SmallAnimalTest(pravex::design::Model model, int herd)
{
    AnimalTest a;
    a.model = model;
    a.sens = 0.9;
    a.spec = 0.97;
    a.herd = herd;
    a.prevalence = 0.25;
    return a;
}

TEST(SurveyLeastCost, SearchAgreesWithTheFullScan)
{
    struct Case {
        pravex::design::Model model;
        int herd, H, D;
        Costs costs;
        Targets targets;
        bool meets;
    };
    using pravex::design::Model;
    const Case cases[] = {
        {Model::Exact, 14, 60, 6, {100, 2}, {0.95, 0.95}, true},
        {Model::Exact, 30, 120, 12, {50, 1}, {0.95, 0.9}, true},
        {Model::Binomial, 25, 200, 4, {20, 3}, {0.9, 0.95}, true},
        {Model::Exact, 10, 40, 8, {10, 10}, {0.9, 0.9}, true},
        {Model::Binomial, 12, 50, 5, {1, 0}, {0.9, 0.95}, true},    // only herds cost: ties on n go to the smaller
        {Model::Hypergeometric, 12, 50, 10, {0, 1}, {0.8, 0.8}, true},
        {Model::Exact, 8, 30, 6, {0, 0}, {0.9, 0.9}, true},         // nothing costs: the smallest m wins
        {Model::Exact, 6, 20, 1, {5, 1}, {0.99, 0.99}, false},      // nothing meets
        {Model::Exact, 12, 45, 9, {3, 1}, {0.3, 0.6}, true},        // targets summing below 1: nothing skipped
        {Model::Exact, 70, 40, 6, {20, 1}, {0.9, 0.9}, true},       // every second n first, then the others
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.herd) + " " + std::to_string(c.H) + " " + std::to_string(c.costs.herd));
        const AnimalTest animal = SmallAnimalTest(c.model, c.herd);
        const auto search = LeastCost({c.H, c.D}, animal, c.costs, c.targets, c.H);
        const auto scan = LeastCostFullScan({c.H, c.D}, animal, c.costs, c.targets, c.H);
        ASSERT_TRUE(search);
        ASSERT_EQ(scan.has_value(), c.meets);
        ASSERT_EQ(search->has_value(), c.meets);
        if (!scan) continue;
        const CostChoice& a = **search;
        EXPECT_EQ(a.sampleSize, scan->sampleSize);
        EXPECT_EQ(a.cutPoint, scan->cutPoint);
        EXPECT_EQ(a.survey.design.herdsSampled, scan->survey.design.herdsSampled);
        EXPECT_EQ(a.survey.design.cutPoint, scan->survey.design.cutPoint);
        EXPECT_EQ(a.survey.allLargerMeetFrom, scan->survey.allLargerMeetFrom);
        EXPECT_EQ(a.cost, scan->cost);
        EXPECT_EQ(a.cost, a.survey.design.herdsSampled * (c.costs.herd + a.sampleSize * c.costs.animal));
        // The chosen survey's figures against exact rationals on its herd test
        // (where the rational sums stay quick).
        const Rational q = 1 - Exact(a.herd.hspec);
        const int m = a.survey.design.herdsSampled, k = a.survey.design.cutPoint;
        if (m > 50) continue;
        EXPECT_LE(RelativeError(a.survey.design.sens, ExactSens(c.H, c.D, m, k, Exact(a.herd.hsens), q)), 1e-14);
        EXPECT_LE(RelativeError(a.survey.design.spec, ExactSpec(m, k, q)), 1e-14);
    }
}

// The table's best c for each n is the full scan restricted to that n.
TEST(SurveyLeastCost, TableRowsAreEachSampleSizesBest)
{
    const AnimalTest animal = SmallAnimalTest(pravex::design::Model::Exact, 10);
    const Costs costs{20, 3};
    const Targets targets{0.9, 0.9};
    const auto rows = LeastCostTable({40, 6}, animal, costs, targets, 40);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 10u);
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        int bestM = 0, bestC = 0;
        for (int c = 1; c <= n + 1; ++c) {
            const auto h = pravex::design::EvaluateDesign(animal, n, c);
            const auto d = DesignSurvey({40, 6}, {h.hsens, h.hspec}, targets, 40);
            if (d->found && (bestM == 0 || d->design.herdsSampled < bestM)) {
                bestM = d->design.herdsSampled;
                bestC = c;
            }
        }
        const CostChoice& row = (*rows)[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(row.sampleSize, n);
        EXPECT_EQ(row.survey.found, bestM > 0);
        if (bestM == 0) continue;
        EXPECT_EQ(row.cutPoint, bestC);
        EXPECT_EQ(row.survey.design.herdsSampled, bestM);
    }
}

// The skip rests on max_j P(Bin(m, q) = j) <= 0.4688 / sqrt(m q (1 - q));
// checked here with Boost.Math on a grid.
TEST(SurveyLeastCost, BinomialModeBoundHolds)
{
    for (int m : {1, 2, 3, 5, 8, 13, 40, 200, 1000})
        for (double q : {1e-4, 0.01, 0.05, 0.1, 0.2, 0.3, 0.45, 0.5, 0.7, 0.9, 0.99}) {
            boost::math::binomial_distribution<double> b(m, q);
            double top = 0;
            for (int j = 0; j <= m; ++j) top = std::max(top, boost::math::pdf(b, j));
            EXPECT_LE(top * std::sqrt(m * q * (1 - q)), 0.4689) << m << " " << q;
        }
}

// ------------------------------------------------------------ register

// Every subset of infected herds with its probability, and in each every
// subset of positive herds: SSe(k) and SSp(k) for all k.
void BruteForce(const std::vector<HerdTest>& herds, const Rational& P, std::vector<Rational>& sens,
                std::vector<Rational>& spec)
{
    const int H = static_cast<int>(herds.size());
    sens.assign(static_cast<std::size_t>(H) + 2, 0);
    spec.assign(static_cast<std::size_t>(H) + 2, 0);
    for (unsigned infected = 0; infected < (1u << H); ++infected) {
        Rational pInf = 1;
        for (int i = 0; i < H; ++i) pInf *= (infected >> i & 1) ? P : 1 - P;
        for (unsigned pos = 0; pos < (1u << H); ++pos) {
            Rational pPos = 1, pFree = 1;
            for (int i = 0; i < H; ++i) {
                const Rational se = Exact(herds[static_cast<std::size_t>(i)].hsens);
                const Rational q = 1 - Exact(herds[static_cast<std::size_t>(i)].hspec);
                const Rational p = (infected >> i & 1) ? se : q;
                const bool positive = pos >> i & 1;
                pPos *= positive ? p : 1 - p;
                pFree *= positive ? q : 1 - q;
            }
            const int count = __builtin_popcount(pos);
            for (int k = 0; k <= count; ++k) sens[static_cast<std::size_t>(k)] += pInf * pPos;
            if (infected == 0)
                for (int k = count + 1; k <= H + 1; ++k) spec[static_cast<std::size_t>(k)] += pFree;
        }
    }
}

TEST(SurveyRegister, PoissonBinomialSumsAgainstSubsets)
{
    const std::vector<HerdTest> herds = {{0.9, 0.95}, {0.6, 0.99}, {0.99, 0.75}, {0.75, 1.0},
                                         {1.0, 0.875}, {0.5, 0.5}, {0.3, 0.9375}};
    const double P = 0.125;
    std::vector<Rational> sens, spec;
    BruteForce(herds, Exact(P), sens, spec);
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        const RegisterAnswer a = RegisterSurvey(herds, P, {}, k);
        EXPECT_LE(RelativeError(a.row.sens, sens[static_cast<std::size_t>(k)]), 1e-12);
        EXPECT_LE(RelativeError(a.row.spec, spec[static_cast<std::size_t>(k)]), 1e-12);
    }
    // k from the targets: the smallest with SSp at least 0.9, if SSe holds.
    int k = 1;
    while (spec[static_cast<std::size_t>(k)] < Rational(9, 10)) ++k;
    const RegisterAnswer chosen = RegisterSurvey(herds, P, {0.3, 0.9});
    EXPECT_EQ(chosen.row.cutPoint, k);
    EXPECT_EQ(chosen.found, sens[static_cast<std::size_t>(k)] >= Rational(3, 10));
    EXPECT_FALSE(RegisterSurvey(herds, P, {0.99, 0.9}).found);
}

// Small tails keep their digits: a register of 40 herds against the exact
// distribution of the sum, formed in rationals herd by herd.
TEST(SurveyRegister, SmallTailsAgainstExactRationals)
{
    std::vector<HerdTest> herds;
    for (int i = 0; i < 40; ++i) herds.push_back({0.5 + i / 100.0, i % 3 == 0 ? 1.0 : 0.999 - i / 10000.0});
    const double P = 0.001;
    std::vector<Rational> sum{1}, free{1};
    for (const HerdTest& h : herds) {
        const Rational q = 1 - Exact(h.hspec), p = Exact(P) * Exact(h.hsens) + (1 - Exact(P)) * q;
        for (auto [dist, chance] : {std::pair{&sum, p}, std::pair{&free, q}}) {
            std::vector<Rational> next(dist->size() + 1, 0);
            for (std::size_t j = 0; j < dist->size(); ++j) {
                next[j] += (*dist)[j] * (1 - chance);
                next[j + 1] += (*dist)[j] * chance;
            }
            *dist = next;
        }
    }
    for (int k : {1, 2, 3, 5, 8, 12}) {
        SCOPED_TRACE(k);
        Rational sens = 0, spec = 0;
        for (std::size_t j = 0; j < sum.size(); ++j) {
            if (static_cast<int>(j) >= k) sens += sum[j];
            if (static_cast<int>(j) <= k - 1) spec += free[j];
        }
        const RegisterAnswer a = RegisterSurvey(herds, P, {}, k);
        EXPECT_LE(RelativeError(a.row.sens, sens), 1e-12) << a.row.sens;
        EXPECT_LE(RelativeError(a.row.spec, spec), 1e-12) << a.row.spec;
    }
}

// Near a tie the register decides on the decimals: two herds of HSp 0.9 give
// SSp(1) = 0.81 exactly, while the long double sum lies 1.3e-17 below the
// double 0.81. A target of 1 only where every herd's HSp is 1.
TEST(SurveyRegister, TiesAndTargetOneDecidedOnTheDecimals)
{
    const std::vector<HerdTest> two = {{0.9, 0.9}, {0.9, 0.9}};
    EXPECT_TRUE(RegisterSurvey(two, 0.1, {0.01, 0.81}, 1).row.specMeets);
    EXPECT_FALSE(RegisterSurvey(two, 0.1, {0.01, std::nextafter(0.81, 1.0)}, 1).row.specMeets);
    EXPECT_TRUE(RegisterSurvey({{0.9, 1.0}, {0.8, 1.0}}, 0.1, {0.01, 1.0}, 1).row.specMeets);
    EXPECT_FALSE(RegisterSurvey({{0.9, 1.0}, {0.8, 0.999999}}, 0.1, {0.01, 1.0}, 1).row.specMeets);
    // Every herd infected and found: SSe is exactly 1 at k = H.
    EXPECT_TRUE(RegisterSurvey({{1.0, 0.9}, {1.0, 0.9}}, 1.0, {1.0, 0.01}, 2).row.sensMeets);
    EXPECT_FALSE(RegisterSurvey({{1.0, 0.9}, {0.999, 0.9}}, 1.0, {1.0, 0.01}, 2).row.sensMeets);
}

// With HSp = 1 and k = 1 the register's SSe is 1 - prod(1 - P HSe_i), and
// it never exceeds the chance that some listed herd is infected.
TEST(SurveyRegister, PerfectSpecificityIsTheProductFormula)
{
    std::vector<HerdTest> herds;
    Rational none = 1;
    const double P = 0.01;
    for (int i = 0; i < 300; ++i) {
        herds.push_back({0.5 + i / 1000.0, 1.0});
        none *= 1 - Exact(P) * Exact(herds.back().hsens);
    }
    const RegisterAnswer a = RegisterSurvey(herds, P, {}, 1);
    EXPECT_LE(RelativeError(a.row.sens, 1 - none), 1e-12);
    EXPECT_EQ(a.row.spec, 1.0);
    EXPECT_LT(a.row.sens, 1 - std::pow(1 - P, 300.0));
}

TEST(SurveyRegister, HerdPlansAndTheirNotes)
{
    HerdPlanRule rule;
    rule.animal = SmallAnimalTest(pravex::design::Model::Exact, 0);
    rule.animal.sens = 0.9;
    rule.animal.spec = 0.98;
    rule.animal.prevalence = 0.1;
    const std::vector<int> sizes = {200, 3, 200, 50};
    const auto plans = PlanHerds(sizes, rule);
    ASSERT_TRUE(plans);
    ASSERT_EQ(plans->size(), 4u);
    AnimalTest at200 = rule.animal;
    at200.herd = 200;
    const auto design = pravex::design::FindDesign(at200);
    EXPECT_EQ((*plans)[0].sampleSize, design->design.sampleSize);
    EXPECT_EQ((*plans)[0].cutPoint, design->design.cutPoint);
    EXPECT_EQ((*plans)[0].test.hsens, design->design.hsens);
    EXPECT_EQ((*plans)[2].sampleSize, (*plans)[0].sampleSize);
    EXPECT_EQ((*plans)[0].note, HerdNote::None);
    // A herd of 3 with 1 infected cannot reach 0.95 (HSe at most 0.9): the
    // whole herd, at the smallest c with HSp = P(Bin(3, 0.02) <= c - 1) at
    // least 0.95, which is c = 1 (0.98^3 = 0.941192 fails) + 1.
    EXPECT_EQ((*plans)[1].note, HerdNote::TargetsNotMet);
    EXPECT_EQ((*plans)[1].sampleSize, 3);
    EXPECT_EQ((*plans)[1].cutPoint, 2);

    rule.sample = 60;
    rule.cut = 70;
    const auto fixed = PlanHerds({100, 40, 65}, rule);
    rule.cut = 5;
    const auto plain = PlanHerds({65}, rule);
    ASSERT_TRUE(plain);
    EXPECT_EQ((*plain)[0].note, HerdNote::None);
    EXPECT_EQ((*plain)[0].sampleSize, 60);
    EXPECT_EQ((*plain)[0].cutPoint, 5);
    ASSERT_TRUE(fixed);
    EXPECT_EQ((*fixed)[0].note, HerdNote::NeverPositive);
    EXPECT_EQ((*fixed)[0].cutPoint, 61);
    EXPECT_EQ((*fixed)[0].test.hsens, 0.0);
    EXPECT_EQ((*fixed)[0].test.hspec, 1.0);
    EXPECT_EQ((*fixed)[1].note, HerdNote::SampleCappedNeverPositive);
    EXPECT_EQ((*fixed)[1].sampleSize, 40);
    EXPECT_EQ((*fixed)[1].cutPoint, 41);
    EXPECT_EQ((*fixed)[2].note, HerdNote::NeverPositive);
    EXPECT_EQ((*fixed)[2].sampleSize, 60);
}

// A sample alone takes, in each herd, the smallest cut-point whose HSp
// reaches the herd specificity target: P(Bin(n, 0.02) <= c - 1) >= 0.95 by
// Boost.Math.
TEST(SurveyRegister, FixedSampleTakesTheSpecificityCut)
{
    HerdPlanRule rule;
    rule.animal.model = pravex::design::Model::Exact;
    rule.animal.sens = 0.9;
    rule.animal.spec = 0.98;
    rule.animal.prevalence = 0.1;
    rule.sample = 150;
    const auto plans = PlanHerds({400, 90}, rule);
    ASSERT_TRUE(plans);
    for (const HerdPlan& p : *plans) {
        SCOPED_TRACE(p.herdSize);
        const int n = std::min(150, p.herdSize);
        boost::math::binomial_distribution<double> free(n, 0.02);
        int c = 1;
        while (boost::math::cdf(free, c - 1) < 0.95) ++c;
        EXPECT_EQ(p.sampleSize, n);
        EXPECT_EQ(p.cutPoint, c);
        EXPECT_EQ(p.note, n < 150 ? HerdNote::SampleCapped : HerdNote::None);
    }
}

TEST(SurveyRegister, RegisterFileColumnsAndLineNumbers)
{
    const HerdRegister reg = ParseRegister("name,herd_size,\"a, b\"\r\n\"x \"\"y\"\"\",12,3\r\n\n  \nz,7,\n");
    EXPECT_EQ(reg.sizes, (std::vector<std::int32_t>{12, 7}));
    EXPECT_EQ(reg.ids, (std::vector<std::string>{"1", "2"}));  // no herd_id: the herds' own numbers
    EXPECT_EQ(reg.keptHeader, (std::vector<std::string>{"name", "\"a, b\""}));
    EXPECT_EQ(reg.kept[0], (std::vector<std::string>{"\"x \"\"y\"\"\"", "3"}));
    EXPECT_EQ(reg.kept[1], (std::vector<std::string>{"z", ""}));
    EXPECT_THROW(ParseRegister("herd_size\n0\n"), RegisterError);
    EXPECT_THROW(ParseRegister("herd_size\n1000001\n"), RegisterError);
    EXPECT_THROW(ParseRegister("herd_size,x\n5,\"open\n"), RegisterError);
}

// What the shared CSV reader changed: a quoted line break is read (as in the
// rounds) and kept as written, a byte-order mark skipped, odd bytes shown in
// the message, the herds bounded.
TEST(SurveyRegister, RegisterThroughTheSharedReader)
{
    const HerdRegister reg = ParseRegister("\xEF\xBB\xBFherd_id,herd_size,note\r\nA,12,\"two\nlines\"\r\nB, \"7\" ,x\r\n");
    EXPECT_EQ(reg.ids, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(reg.sizes, (std::vector<std::int32_t>{12, 7}));
    EXPECT_EQ(reg.keptHeader, (std::vector<std::string>{"note"}));
    EXPECT_EQ(reg.kept[0], (std::vector<std::string>{"\"two\nlines\""}));
    const pravex::csv::Limits two{2, 64, "records"};
    const struct {
        std::string text;
        pravex::csv::Limits limits;
        const char* message;
    } bad[] = {
        {std::string("herd_size\n1\0" "2\n", 14), {}, "line 2: herd_size \"1\\02\" is not a whole number"},
        {"herd_size\n1\r2\n", {}, "line 2: herd_size \"1\\r2\" is not a whole number"},
        {"note,herd_size\n\"a\nb\",1\nc,x\n", {}, "line 4: herd_size \"x\" is not a whole number"},
        {"herd_size\n1\n2\n3\n", two, "line 4: more than 2 herds"},
        {"herd_size\n" + std::string(65, '1') + "\n", two, "line 2: longer than 64 bytes"},
    };
    for (const auto& b : bad) {
        try {
            ParseRegister(b.text, b.limits);
            ADD_FAILURE() << "accepted: " << b.text;
        } catch (const RegisterError& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
    EXPECT_EQ(ParseRegister("herd_size\n1\n2\n", two).sizes.size(), 2u);
}

// Each size seeded by its neighbour's cut-point plans exactly as each size
// alone: sizes 900 to 1140 at Sp 0.6 cross from no design (herd 1000) to
// designs at growing cut-points (439 at herd 1500), in blocks of neighbours.
TEST(SurveyRegister, SeededPlansAreEachSizeAlone)
{
    HerdPlanRule rule;
    rule.animal = SmallAnimalTest(pravex::design::Model::Exact, 0);
    rule.animal.sens = 0.9;
    rule.animal.spec = 0.6;
    rule.animal.prevalence = 0.1;
    std::vector<int> sizes;
    for (int size = 1140; size >= 900; size -= 2) sizes.push_back(size);
    sizes.push_back(1001);
    rule.seeded = false;
    const auto alone = PlanHerds(sizes, rule);
    rule.seeded = true;
    const auto seeded = PlanHerds(sizes, rule);
    ASSERT_TRUE(alone && seeded);
    ASSERT_EQ(alone->size(), seeded->size());
    int found = 0;
    for (std::size_t i = 0; i < alone->size(); ++i) {
        const HerdPlan &a = (*alone)[i], &s = (*seeded)[i];
        SCOPED_TRACE(testing::Message() << "herd " << a.herdSize);
        EXPECT_EQ(s.herdSize, a.herdSize);
        EXPECT_EQ(s.sampleSize, a.sampleSize);
        EXPECT_EQ(s.cutPoint, a.cutPoint);
        EXPECT_EQ(s.note, a.note);
        EXPECT_EQ(pravex::testsupport::Bits(s.test.hsens), pravex::testsupport::Bits(a.test.hsens));
        EXPECT_EQ(pravex::testsupport::Bits(s.test.hspec), pravex::testsupport::Bits(a.test.hspec));
        found += a.note == HerdNote::None ? 1 : 0;
    }
    // Both kinds of plan are in the table.
    EXPECT_GT(found, 10);
    EXPECT_LT(found, static_cast<int>(sizes.size()));
}

}  // namespace
