// The least-cost bounds against a full scan of every survey of small
// populations: each bound above the exact SSe + SSp - 1 and SSe of every
// m' <= m and every k, and close enough that a bound made smaller fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "survey/costbounds.h"
#include "survey/survey.h"

namespace {

using namespace pravex::survey;

struct Case {
    Population pop;
    double hsens, hspec;
};

// Herd tests of every kind: HSe far above, near and below 1 - HSp, HSp near
// 0 and 1, few and many infected herds.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {{60, 6}, 0.9, 0.95},  {{60, 6}, 0.5, 0.6},    {{80, 40}, 0.3, 0.75}, {{120, 3}, 0.99, 0.999},
        {{120, 12}, 0.2, 0.9}, {{90, 9}, 0.1, 0.85},   {{90, 9}, 0.95, 0.2},  {{200, 20}, 0.6, 0.7},
        {{200, 2}, 0.8, 0.99}, {{150, 30}, 0.05, 0.97}, {{150, 30}, 1.0, 0.5}, {{40, 40}, 0.7, 0.8},
    };
    return cases;
}

// The largest SSe + SSp - 1 and SSe over every k and every m' <= m, by
// evaluating each survey.
struct Scan {
    std::vector<long double> separation, sens;  // index m
};
Scan FullScan(const Case& c)
{
    const HerdTest test(c.hsens, c.hspec);
    Scan s{std::vector<long double>(static_cast<std::size_t>(c.pop.herds) + 1, -1),
           std::vector<long double>(static_cast<std::size_t>(c.pop.herds) + 1, 0)};
    for (std::int32_t m = 1; m <= c.pop.herds; ++m) {
        long double sep = s.separation[static_cast<std::size_t>(m - 1)], sens = s.sens[static_cast<std::size_t>(m - 1)];
        // SSe falls as k grows: k = 1 gives the largest, and once SSe is
        // below the largest separation no larger k can exceed it.
        for (std::int32_t k = 1; k <= m + 1; ++k) {
            const SurveyRow row = EvaluateSurvey(c.pop, test, m, k);
            sep = std::max<long double>(sep, row.sens + row.spec - 1);
            sens = std::max<long double>(sens, row.sens);
            if (row.sens < sep) break;
        }
        s.separation[static_cast<std::size_t>(m)] = sep;
        s.sens[static_cast<std::size_t>(m)] = sens;
    }
    return s;
}

// Each bound at m holds every m' <= m; the scale multiplies the bound (1 for
// the bounds as they are). Returns how many (case, m) the bound failed.
const std::vector<Scan>& Scans()
{
    static const std::vector<Scan> scans = [] {
        std::vector<Scan> out;
        for (const Case& c : Cases()) out.push_back(FullScan(c));
        return out;
    }();
    return scans;
}

int Violations(long double scale, bool ceiling)
{
    int failed = 0;
    for (std::size_t n = 0; n < Cases().size(); ++n) {
        const Case& c = Cases()[n];
        const Scan& scan = Scans()[n];
        const HerdTest test(c.hsens, c.hspec);
        for (std::int32_t m = 1; m <= c.pop.herds; ++m) {
            const auto i = static_cast<std::size_t>(m);
            const long double bound = ceiling ? SensCeiling(c.pop, test.sens, test.falsePositive, m)
                                              : SeparationBound(c.pop, test.sens, test.falsePositive, m);
            const long double exact = ceiling ? scan.sens[i] : scan.separation[i];
            failed += scale * bound * (1 + kBoundMargin) + kBoundMargin < exact;
        }
    }
    return failed;
}

TEST(CostBounds, SeparationBoundHoldsOverEverySurvey) { EXPECT_EQ(Violations(1, false), 0); }

TEST(CostBounds, SensCeilingHoldsOverEverySurvey) { EXPECT_EQ(Violations(1, true), 0); }

// A bound made 30 % smaller (an error in its argument) no longer holds on
// these cases: the scan catches a wrong bound.
TEST(CostBounds, SmallerBoundsFailTheScan)
{
    EXPECT_GT(Violations(0.7L, false), 0);
    EXPECT_GT(Violations(0.7L, true), 0);
}

}  // namespace
