// The bounds that let the design finder pass over runs unevaluated: each
// holds against the evaluator at every run's ends, the search that prunes on
// them answers as the full scan (every size evaluated) does, and bounds made
// too tight on purpose break both.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "design/design.h"
#include "designinputs.h"
#include "design/evaluator.h"
#include "design/hsebounds.h"
#include "design/runs.h"

namespace {

using namespace pravex::design;
using pravex::design::testinputs::Inputs;

struct BoundCase {
    const char* what;
    DesignInputs in;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.what; }

// Small and medium cases (a dozen and more) where the runs lie a size or two apart (Sp near
// 0.5), with few and many infected, meeting in a sawtooth and not, the
// targets at their ends, and the two models the bounds leave alone.
const BoundCase kCases[] = {
    {"Sp 0.5, 200 infected, none meets", Inputs(Model::Exact, 0.9, 0.5, 20'000, 0.01, 3000)},
    {"Sp 0.5, a sawtooth design", Inputs(Model::Exact, 0.9, 0.5, 20'000, 0.05, 8000)},
    {"Sp 0.55, many infected", Inputs(Model::Exact, 0.9, 0.55, 5000, 0.05, 5000, 0.9, 0.9)},
    // Some 200 infected in the larger samples: the fine bounds come before
    // the estimates there, the runs taken from the highest bound down.
    {"Sp 0.5, 1000 infected, none meets", Inputs(Model::Exact, 0.9, 0.5, 50'000, 0.02, 10'000)},
    {"tiny p: 30 infected in a million", Inputs(Model::Exact, 0.9, 0.5, 1'000'000, 0.00003, 4000)},
    {"Se 0.6, Sp 0.7", Inputs(Model::Exact, 0.6, 0.7, 5000, 0.05, 2500, 0.8, 0.9)},
    {"Sp 0.99, ordinary herd", Inputs(Model::Exact, 0.9, 0.99, 3000, 0.02, 3000)},
    {"target specificity 0", Inputs(Model::Exact, 0.9, 0.99, 5000, 0.01, 5000, 0.95, 0.0)},
    {"target specificity 1", Inputs(Model::Exact, 0.9, 0.99, 2000, 0.05, 2000, 0.95, 1.0)},
    {"target sensitivity 1", Inputs(Model::Exact, 0.9, 0.5, 5000, 0.05, 2000, 1.0, 0.95)},
    {"binomial, Sp 0.5", Inputs(Model::Binomial, 0.9, 0.5, 0, 0.05, 3000)},
    {"binomial, target specificity 0", Inputs(Model::Binomial, 0.9, 0.99, 0, 0.01, 100'000, 0.95, 0.0)},
    {"hypergeometric, Sp 0.5", Inputs(Model::Hypergeometric, 0.9, 0.5, 5000, 0.1, 3000)},
};

// Restores the bounds as proven whatever the test does.
struct Scaled {
    explicit Scaled(long double s) { ScaleHseBoundsForTests(s); }
    ~Scaled() { ScaleHseBoundsForTests(1); }
};

// What the full scan says: the smallest meeting size, the start of the last
// unbroken stretch of meeting sizes, the best HSe (smallest n) otherwise.
struct Verdict {
    std::optional<DesignRow> smallest;
    std::optional<std::int32_t> allLargerFrom;
    DesignRow best;
};

Verdict FromTable(const std::vector<DesignRow>& table)
{
    Verdict v;
    for (const DesignRow& r : table) {
        if (r.meets && !v.smallest) v.smallest = r;
        if (r.hsens > v.best.hsens || v.best.sampleSize == 0) v.best = r;
    }
    for (auto r = table.rbegin(); r != table.rend() && r->meets; ++r) v.allLargerFrom = r->sampleSize;
    return v;
}

// The differences between the search's answer and the scan's, empty when
// they agree bit for bit.
std::string Differences(const DesignAnswer& a, const Verdict& v)
{
    std::string out;
    if (a.found != v.smallest.has_value()) return "found " + std::to_string(a.found);
    if (a.allLargerMeetFrom != v.allLargerFrom) out += "all larger from; ";
    if (a.found) {
        const DesignRow& s = *v.smallest;
        if (a.design.sampleSize != s.sampleSize || a.design.cutPoint != s.cutPoint) out += "design; ";
        if (a.design.hsens != s.hsens || a.design.hspec != s.hspec) out += "design's values; ";
    } else if (a.best.sampleSize != v.best.sampleSize || a.best.cutPoint != v.best.cutPoint ||
               a.best.hsens != v.best.hsens) {
        out += "best; ";
    }
    return out;
}

class PrunedSearch : public ::testing::TestWithParam<BoundCase> {};

TEST_P(PrunedSearch, AnswersAsTheFullScan)
{
    const DesignInputs& in = GetParam().in;
    const auto table = pravex::design::DesignTable(in, {2, nullptr, {}, {}});
    const auto answer = FindDesign(in, {2, nullptr, {}, {}});
    ASSERT_TRUE(table && answer);
    EXPECT_TRUE(answer->complete);
    EXPECT_EQ(Differences(*answer, FromTable(*table)), "");
}

INSTANTIATE_TEST_SUITE_P(Bounds, PrunedSearch, ::testing::ValuesIn(kCases));

// The runs of a case and how many of their ends the bounds put below the
// target: the bounds must hold at every end and start, and must prune.
class BoundsHold : public ::testing::TestWithParam<BoundCase> {};

// Every coarse and fine range holds the evaluator's value at each run's
// first and last size; the nothing-meets bound claims only what the scan
// confirms.
TEST_P(BoundsHold, AtEveryRunsEnds)
{
    const DesignInputs& in = GetParam().in;
    const DesignEvaluator ev(in);
    const HseBounds bounds(ev);
    const auto sweep = SweepRuns(ev, EffectiveMaxSample(in), [] { return false; }, [](std::int32_t) {});
    ASSERT_TRUE(sweep);
    int pruned = 0;
    for (const pravex::design::Run& run : sweep->runs) {
        for (const std::int32_t n : {run.start, run.end}) {
            const long double value = ev.Hse(n, run.cut);
            for (const HseRange r : {bounds.Coarse(n, run.cut), bounds.Fine(n, run.cut)}) {
                ASSERT_LE(r.lower, value) << "n " << n << " c " << run.cut;
                ASSERT_GE(r.upper, value) << "n " << n << " c " << run.cut;
            }
            pruned += bounds.Fine(n, run.cut).upper < in.targetSens ? 1 : 0;
        }
    }
    if (bounds.Usable() && in.targetSpec > 0) {
        EXPECT_GT(pruned, 0);  // the bounds settle runs at all
    }
    if (bounds.NothingMeetsUpTo(EffectiveMaxSample(in))) {
        const auto answer = FindDesign(in);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->found);
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, BoundsHold, ::testing::ValuesIn(kCases));

// The nothing-meets bound decides the cases it was made for: Sp 0.5 in a
// herd of a million, where 1 - tSp plus the distance bound comes to 0.451,
// 0.146, 0.082 (against 0.95) at p 0.001, 0.0003, 0.0001 (the same blocks
// summed in Python); and it stays silent where a design exists.
TEST(HseBounds, NothingMeetsInAHerdOfAMillionAtSpecificityHalf)
{
    for (const double p : {0.001, 0.0003, 0.0001}) {
        const DesignInputs in = Inputs(Model::Exact, 0.9, 0.5, 1'000'000, p, 1'000'000);
        const DesignEvaluator ev(in);
        EXPECT_TRUE(HseBounds(ev).NothingMeetsUpTo(1'000'000)) << p;
    }
    // A design exists (469,344 animals at p 0.006; 6760 or so at p 0.05).
    for (const DesignInputs& in : {Inputs(Model::Exact, 0.9, 0.5, 1'000'000, 0.006, 1'000'000),
                                   Inputs(Model::Exact, 0.9, 0.5, 20'000, 0.05, 8000)}) {
        const DesignEvaluator ev(in);
        EXPECT_FALSE(HseBounds(ev).NothingMeetsUpTo(in.maxSample)) << in.prevalence;
    }
}

// H(m) is Bin(m, q)'s largest point mass from above, and close (within
// exp(1 / (m q (1 - q))), the Stirling bound's own slack): against
// Boost.Math's pdf at every k of small laws and around the mode of large ones.
TEST(HseBounds, LargestPointMassAgainstBoost)
{
    for (const double sp : {0.5, 0.7, 0.99, 0.999}) {
        const DesignInputs in = Inputs(Model::Exact, 0.9, sp, 1'000'000, 0.01, 1000);
        const DesignEvaluator ev(in);
        const HseBounds bounds(ev);
        const long double q = ev.figures().falsePositive;
        for (const int m : {0, 1, 2, 3, 7, 50, 999, 12'345, 1'000'000}) {
            const boost::math::binomial_distribution<long double> law(m, q);
            long double largest = 0;
            const int mode = static_cast<int>(std::floor((m + 1) * q));
            for (int k = std::max(0, mode - 3); k <= std::min(m, mode + 3); ++k) largest = std::max(largest, pdf(law, k));
            if (m <= 50) {
                for (int k = 0; k <= m; ++k) largest = std::max(largest, pdf(law, k));
            }
            const long double h = bounds.LargestPointMass(m);
            EXPECT_GE(h, largest) << "Sp " << sp << " m " << m;
            const long double room = m > 0 ? std::exp(1 / (m * q * (1 - q))) : 1;
            EXPECT_LE(h, largest * room * (1 + 1e-8L)) << "Sp " << sp << " m " << m;
        }
    }
}

// Bounds that claim too much (their Berry-Esseen, mixture and margin terms
// dropped) break the tests above: some range misses the evaluator's value,
// the nothing-meets bound claims a case with a design, and the pruned search
// answers otherwise than the scan in some case.
TEST(HseBounds, BoundsMadeTooTightFailTheseTests)
{
    const Scaled tight(0);
    int missed = 0, differing = 0, wrongNone = 0;
    for (const BoundCase& k : kCases) {
        const DesignEvaluator ev(k.in);
        const HseBounds bounds(ev);
        const auto sweep = SweepRuns(ev, EffectiveMaxSample(k.in), [] { return false; }, [](std::int32_t) {});
        ASSERT_TRUE(sweep);
        for (const pravex::design::Run& run : sweep->runs) {
            const long double value = ev.Hse(run.end, run.cut);
            const HseRange r = bounds.Coarse(run.end, run.cut);
            missed += r.lower > value || r.upper < value ? 1 : 0;
        }
        const auto table = pravex::design::DesignTable(k.in, {2, nullptr, {}, {}});
        const auto answer = FindDesign(k.in, {2, nullptr, {}, {}});
        ASSERT_TRUE(table && answer);
        const Verdict v = FromTable(*table);
        differing += Differences(*answer, v).empty() ? 0 : 1;
        wrongNone += bounds.NothingMeetsUpTo(EffectiveMaxSample(k.in)) && v.smallest ? 1 : 0;
    }
    EXPECT_GT(missed, 0);
    EXPECT_GT(differing, 0);
    EXPECT_GT(wrongNone, 0);
}

// A target specificity of 0 needs no pass over the sizes: one run at
// cut-point 1 (no carried tails kept for estimates), and the answer is the
// scan's.
TEST(HseBounds, TargetSpecificityZeroIsOneRunAtCutPointOne)
{
    for (const DesignInputs& in : {Inputs(Model::Exact, 0.9, 0.99, 1'000'000, 0.01, 1'000'000, 0.95, 0.0),
                                   Inputs(Model::Binomial, 0.9, 0.99, 0, 0.01, 100'000, 0.95, 0.0)}) {
        const DesignEvaluator ev(in);
        const auto sweep = SweepRuns(ev, in.maxSample, [] { return false; }, [](std::int32_t) {});
        ASSERT_TRUE(sweep);
        ASSERT_EQ(sweep->runs.size(), 1u);
        EXPECT_EQ(sweep->runs[0].cut, 1);
        EXPECT_EQ(sweep->runs[0].end, in.maxSample);
        EXPECT_TRUE(sweep->freeTails.empty());
        const auto answer = FindDesign(in);
        ASSERT_TRUE(answer && answer->found);
        EXPECT_EQ(answer->design.cutPoint, 1);
        // 1 - (1 - AP)^n first reaches 0.95 where the evaluator says so.
        EXPECT_TRUE(ev.Sens(answer->design.sampleSize, 1).reaches);
        EXPECT_FALSE(ev.Sens(answer->design.sampleSize - 1, 1).reaches);
        EXPECT_EQ(answer->allLargerMeetFrom, answer->design.sampleSize);
        if (in.model == Model::Binomial) {
            // AP = 0.0189: 1 - 0.9811^157 = 0.949998355..., 1 - 0.9811^158 =
            // 0.950943386... (50 digits).
            EXPECT_EQ(answer->design.sampleSize, 158);
        }
    }
}

}  // namespace
