// The register's sums by binomial factors joined in a tree, against the same
// herds summed one by one and against 50-digit sums herd by herd.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "survey/poissonbinomial.h"
#include "survey/survey.h"

namespace {

using pravex::survey::FactorTree;
using pravex::survey::PoissonBinomial;
using Wide = boost::multiprecision::cpp_bin_float_50;

struct Group {
    double p;
    std::int64_t herds;
};

// The exact law of the sum, herd by herd in 50 digits with nothing left out.
std::vector<Wide> WideLaw(const std::vector<std::pair<Wide, std::int64_t>>& groups)
{
    std::vector<Wide> law{1};
    for (const auto& [p, herds] : groups)
        for (std::int64_t i = 0; i < herds; ++i) {
            law.push_back(0);
            for (std::size_t j = law.size() - 1; j > 0; --j) law[j] = (1 - p) * law[j] + p * law[j - 1];
            law[0] *= 1 - p;
        }
    return law;
}
std::vector<Wide> WideLaw(const std::vector<Group>& groups)
{
    std::vector<std::pair<Wide, std::int64_t>> wide;
    for (const Group& g : groups) wide.emplace_back(Wide(g.p), g.herds);
    return WideLaw(wide);
}

long double Stay(double p) { return static_cast<long double>(1 - Wide(p)); }

PoissonBinomial<long double> ByFactors(const std::vector<Group>& groups)
{
    FactorTree<long double> tree;
    for (const Group& g : groups) {
        if (g.herds <= PoissonBinomial<long double>::kChain)
            for (std::int64_t i = 0; i < g.herds; ++i) tree.AddHerd(g.p, Stay(g.p));
        else
            tree.Push(PoissonBinomial<long double>::Binomial(g.herds, g.p, Stay(g.p)));
    }
    return std::move(tree).Sum();
}

std::int32_t HerdsOf(const std::vector<Group>& groups)
{
    std::int64_t h = 0;
    for (const Group& g : groups) h += g.herds;
    return static_cast<std::int32_t>(h);
}

// Every upper and lower tail of `sum` within its stated bound of the 50-digit
// law: (R + 3 H + w + 1) u relative plus Dropped() Drop() (here the chances
// are exact and each stay is rounded once, inside the 3 H).
void ExpectWithinBound(const PoissonBinomial<long double>& sum, const std::vector<Group>& groups)
{
    const std::int32_t herds = HerdsOf(groups);
    const std::vector<Wide> law = WideLaw(groups);
    std::vector<long double> upper, lower;
    sum.Tails(herds, upper, lower);
    const long double u = std::numeric_limits<long double>::epsilon() / 2;
    const long double relative = (sum.Roundings() + 3.0L * herds + herds + 2) * u;
    const long double absolute = static_cast<long double>(sum.Dropped()) * 1e-40L;
    Wide up = 0;
    std::vector<Wide> exactUpper(law.size() + 1, 0);
    for (std::size_t k = law.size(); k-- > 0;) exactUpper[k] = up += law[k];
    Wide low = 0;
    for (std::int32_t k = 0; k <= herds + 1; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const Wide exactUp = i < exactUpper.size() ? exactUpper[i] : Wide(0);
        if (k >= 1) low += law[i - 1];
        SCOPED_TRACE(k);
        EXPECT_LE(static_cast<long double>(abs(Wide(upper[i]) - exactUp)),
                  relative * static_cast<long double>(exactUp) + absolute);
        EXPECT_LE(static_cast<long double>(abs(Wide(lower[i]) - low)),
                  relative * static_cast<long double>(low) + absolute);
    }
}

// Groups of equal chance of every kind: herds in chains, factors squared
// (above 256 herds), chances near 0, near 1
// and exactly 1, and a register of many groups of each size.
TEST(RegisterSums, BinomialFactorsWithinTheirBoundOfTheWideLaw)
{
    const std::vector<std::vector<Group>> cases = {
        {{0.03, 1}, {0.5, 37}, {1e-5, 1000}, {0.97, 64}, {0.2, 255}},
        {{0.25, 257}, {0.0625, 513}, {0.75, 1}, {0.75, 1}},
        {{1e-12, 2000}, {0.999999, 300}},
        {{1.0, 3}, {0.3, 600}, {0.0, 5}},
        {{0.01, 1}, {0.02, 1}, {0.03, 1}, {0.015, 1}, {0.5, 1}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        ExpectWithinBound(ByFactors(cases[c]), cases[c]);
    }
}

// The tree gives herd by herd's sums within both bounds on a register of
// many distinct and repeated chances; R stays below 4 H, as the bound's
// figures for registers of 10^4 and 10^6 herds take it.
TEST(RegisterSums, TreeAgreesWithHerdByHerdAndKeepsItsRoundings)
{
    std::mt19937 random(24);
    std::uniform_real_distribution<double> chance(0.01, 0.05);
    for (const std::int64_t repeat : {1, 3, 100, 300}) {
        SCOPED_TRACE(repeat);
        std::vector<Group> groups;
        PoissonBinomial<long double> herdByHerd;
        for (int i = 0; i < 3000 / repeat; ++i) {
            groups.push_back({chance(random), repeat});
            for (std::int64_t h = 0; h < repeat; ++h) herdByHerd.Add(groups.back().p, Stay(groups.back().p));
        }
        const PoissonBinomial<long double> tree = ByFactors(groups);
        const std::int32_t herds = HerdsOf(groups);
        EXPECT_LT(tree.Roundings(), 4.0L * herds);
        EXPECT_EQ(herdByHerd.Roundings(), 3.0L * herds);
        ExpectWithinBound(tree, groups);
        std::vector<long double> u1, l1, u2, l2;
        tree.Tails(herds, u1, l1);
        herdByHerd.Tails(herds, u2, l2);
        for (std::size_t k = 0; k < u1.size(); ++k) {
            EXPECT_LE(std::fabs(u1[k] - u2[k]), 1e-13L * u2[k] + 1e-35L) << k;
            EXPECT_LE(std::fabs(l1[k] - l2[k]), 1e-13L * l2[k] + 1e-35L) << k;
        }
    }
}

// A register of three herd tests, 400 herds each, in an interleaved order:
// SSe and SSp at several k against the 50-digit law of the chances
// P HSe + (1 - P)(1 - HSp) and 1 - HSp, within the sums' bound.
TEST(RegisterSums, RepeatedHerdTestsAgainstTheWideLaw)
{
    const std::vector<pravex::survey::HerdTest> tests = {{0.95, 0.97}, {0.8, 0.995}, {0.99, 0.9}};
    const double P = 0.02;
    std::vector<pravex::survey::HerdTest> herds;
    for (int i = 0; i < 1200; ++i) herds.push_back(tests[static_cast<std::size_t>(i * 7 % 3)]);
    std::vector<std::pair<Wide, std::int64_t>> positive, falsePositive;
    for (const auto& t : tests) {
        const Wide q = 1 - Wide(t.hspec);
        positive.emplace_back(Wide(P) * Wide(t.hsens) + (1 - Wide(P)) * q, 400);
        falsePositive.emplace_back(q, 400);
    }
    const std::vector<Wide> sensLaw = WideLaw(positive), specLaw = WideLaw(falsePositive);
    for (const std::int32_t k : {1, 20, 45, 60, 80, 120, 300}) {
        SCOPED_TRACE(k);
        Wide sens = 0, spec = 0;
        for (std::size_t j = 0; j < sensLaw.size(); ++j)
            if (static_cast<std::int32_t>(j) >= k) sens += sensLaw[j];
        for (std::size_t j = 0; j < specLaw.size(); ++j)
            if (static_cast<std::int32_t>(j) < k) spec += specLaw[j];
        const auto a = pravex::survey::RegisterSurvey(herds, P, {}, k);
        EXPECT_LE(static_cast<double>(abs(Wide(a.row.sens) - sens)), 1e-15 * static_cast<double>(sens) + 1e-36);
        EXPECT_LE(static_cast<double>(abs(Wide(a.row.spec) - spec)), 1e-15 * static_cast<double>(spec) + 1e-36);
    }
}

// A register of distinct herds, fewer than a chain holds, is summed herd by
// herd in its own order: the same bits as Add.
TEST(RegisterSums, DistinctHerdsKeepHerdByHerdBits)
{
    std::vector<pravex::survey::HerdTest> herds;
    PoissonBinomial<long double> sens, spec;
    const double P = 0.05;
    for (int i = 0; i < 200; ++i) {
        herds.push_back({0.5 + i / 500.0, 0.9 + i / 2500.0});
        const auto& h = herds.back();
        const long double LP = P;
        sens.Add(LP * h.sens + (1 - LP) * h.falsePositive, LP * (1 - h.sens) + (1 - LP) * h.spec);
        spec.Add(h.falsePositive, h.spec);
    }
    std::vector<long double> up, unusedLow, unusedUp, low;
    sens.Tails(200, up, unusedLow);
    spec.Tails(200, unusedUp, low);
    for (const std::int32_t k : {1, 5, 10, 20, 40}) {
        const auto a = pravex::survey::RegisterSurvey(herds, P, {}, k);
        EXPECT_EQ(a.row.sens, static_cast<double>(up[static_cast<std::size_t>(k)])) << k;
        EXPECT_EQ(a.row.spec, static_cast<double>(low[static_cast<std::size_t>(k)])) << k;
    }
}

}  // namespace

namespace {

// Planning reports its progress by the samples each size's search may take,
// so a register of small herds and one large one is not "half done" after
// the small ones.
TEST(RegisterSums, PlanningProgressCountsTheWork)
{
    pravex::survey::HerdPlanRule rule;
    rule.animal.model = pravex::design::Model::Exact;
    rule.animal.sens = 0.9;
    rule.animal.spec = 0.99;
    rule.animal.prevalence = 0.05;
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    pravex::survey::Control control;
    control.threads = 1;
    control.progress = [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); };
    ASSERT_TRUE(pravex::survey::PlanHerds({20, 3000, 20, 5}, rule, control));
    // Sizes 5, 20 and 3000 once each, in order: 5, 25 and 3025 of 3025.
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{5, 3025}, {25, 3025}, {3025, 3025}};
    EXPECT_EQ(calls, expected);
}

}  // namespace
