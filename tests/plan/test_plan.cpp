// The plan's rules, each checked against values worked out by hand (stated
// beside each case), so that the reference report, which reads the same plan
// as the fast engine, still has a check of its own besides the golden reports.
#include <gtest/gtest.h>

#include <vector>

#include "plan/plan.h"
#include "support/testsupport.h"

namespace pravex {
namespace {

using testsupport::MakeScenario;

TEST(PlanSampleSizes, StepStopAndTheSixteenBitRange)
{
    const struct {
        const char* what;
        std::int32_t start, stop, step;
        std::vector<Count> expected;
    } cases[] = {
        {"start to stop by step", 10, 35, 10, {10, 20, 30}},
        {"stop reached exactly", 10, 30, 10, {10, 20, 30}},
        {"start alone", 10, 10, 10, {10}},
        {"start above stop", 40, 30, 10, {}},
        {"step 0 would never end", 10, 80, 0, {}},
        {"negative step", 10, 80, -10, {}},
        // 32700 + 50 = 32750; 32750 + 50 = 32800 would wrap to -32736.
        {"no wrap past 32767", 32700, 40000, 50, {32700, 32750}},
        // 65546 = 65536 + 10: its low 16 bits are 10.
        {"start kept in 16 bits", 65546, 20, 10, {10, 20}},
        // 40000 - 65536 = -25536: the start wraps below 0 and counts up from there.
        {"start wrapped below 0", 40000, -25500, 20, {-25536, -25516}},
    };
    for (const auto& c : cases) EXPECT_EQ(SampleSizes(c.start, c.stop, c.step), c.expected) << c.what;
}

TEST(PlanCutPoints, StartAboveStopHasNoSectionsAndCountsKeepSixteenBits)
{
    EXPECT_EQ(CutPoints(1, 10).Sections(), 10);
    EXPECT_EQ(CutPoints(5, 5).Sections(), 1);
    EXPECT_TRUE(CutPoints(6, 5).Empty());
    EXPECT_EQ(CutPoints(6, 5).Sections(), 0);
    // 70000 - 65536 = 4464.
    const CutRange wrapped = CutPoints(70000, 70005);
    EXPECT_EQ(wrapped.start, 4464);
    EXPECT_EQ(wrapped.stop, 4469);
    // 32768 wraps to -32768, below a start of 1: no sections.
    EXPECT_TRUE(CutPoints(1, 32768).Empty());
}

TEST(PlanProtocol, OnlyItemIndexZeroIsWithReplacement)
{
    EXPECT_EQ(ProtocolOf(0), SamplingProtocol::WithReplacement);
    for (int index : {1, 2, -1}) EXPECT_EQ(ProtocolOf(index), SamplingProtocol::WithoutReplacement) << index;
}

PlanInputs Inputs(double sens, double spec, std::int32_t herd, std::array<double, kPrevalenceCount> prev)
{
    PlanInputs in;
    in.sens = sens;
    in.spec = spec;
    in.popSize = herd;
    in.prev = prev;
    in.startSam = 1;
    in.stopSam = 1;
    in.stepSam = 1;
    in.startCut = 1;
    in.stopCut = 1;
    return in;
}

TEST(PlanColumns, CountsGoHalvesToEvenFromTheExtendedProduct)
{
    // Se = Sp = 1: each apparent prevalence is the prevalence itself.
    const ReportPlan tens = ResolvePlan(Inputs(1, 1, 10, {0.25, 0.75, 0.35, 0.5, 1.0}));
    const struct {
        std::size_t column;
        Count expected;
        const char* why;
    } cases[] = {
        {0, 0, "prevalence 0"},
        {1, 2, "2.5 goes to 2"},
        {2, 8, "7.5 goes to 8"},
        // The double 0.35 is 0.34999999999999997780...: 3.4999999999999997780
        // in extended precision gives 3, where the product rounded to a double
        // (3.5) would give 4.
        {3, 3, "the extended product, not the double one"},
        {4, 5, "5 exactly"},
        {5, 10, "the whole herd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tens.Column(c.column).infected, c.expected) << c.why;
        EXPECT_EQ(tens.Column(c.column).positives, c.expected) << c.why;
    }
    // The double 0.05 is 0.05000000000000000277...: 90 times it is
    // 4.50000000000000025, above the half: 5.
    EXPECT_EQ(ResolvePlan(Inputs(1, 1, 90, {0.05, 0, 0, 0, 0})).Column(1).infected, 5);
    // Se 0.5, Sp 0.5: every apparent prevalence is 0.5 exactly; 3.5 of a
    // herd of 7 goes to 4, 2.5 of a herd of 5 to 2.
    EXPECT_EQ(ResolvePlan(Inputs(0.5, 0.5, 7, {0.1, 0.2, 0.3, 0.4, 0.5})).Column(3).positives, 4);
    EXPECT_EQ(ResolvePlan(Inputs(0.5, 0.5, 5, {0.1, 0.2, 0.3, 0.4, 0.5})).Column(0).positives, 2);
}

TEST(PlanColumns, ApparentPrevalencesAndLabels)
{
    // Se 0.9, Sp 0.95 at prevalence 0.1: 0.09 + 0.05 * 0.9 = 0.135.
    const ReportPlan plan = ResolvePlan(Inputs(0.9, 0.95, 100, {0.1, 0.2, 0.3, 0.4, 0.5}));
    EXPECT_NEAR(plan.Column(0).apparent, 0.05, 1e-16);
    EXPECT_NEAR(plan.Column(1).apparent, 0.135, 1e-16);
    // The doubles' own errors put it at 0.13500000000000004, so 100 times it
    // lies just above 13.5: 14.
    EXPECT_EQ(plan.Column(1).positives, 14);
    EXPECT_EQ(plan.Column(0).label, "HSPEC");
    EXPECT_EQ(plan.Column(1).label, "HSENS_0.100");
    EXPECT_EQ(plan.Column(5).prevalenceText, "0.500");
}

TEST(PlanCertified, WhichPlansTheAccurateTailsServe)
{
    PlanInputs in = Inputs(0.9, 0.95, 100, {0.1, 0.2, 0.3, 0.4, 0.5});
    in.startSam = 10;
    in.stopSam = 100;
    in.stepSam = 10;
    const auto certified = [](PlanInputs changed, int distributions) {
        changed.distributions = distributions;
        return ResolvePlan(changed).Certified();
    };
    EXPECT_TRUE(certified(in, 0));
    EXPECT_TRUE(certified(in, 1));
    PlanInputs above = in;
    above.stopSam = 110;  // a sample of 110 from a herd of 100
    EXPECT_TRUE(certified(above, 0));
    EXPECT_FALSE(certified(above, 1));
    PlanInputs noHerd = in;
    noHerd.popSize = 0;  // a refused herd reads 0
    EXPECT_FALSE(certified(noHerd, 1));
    PlanInputs negative = in;
    negative.startSam = 40000;  // -25536 in 16 bits
    negative.stopSam = -25000;
    EXPECT_FALSE(certified(negative, 0));
}

TEST(PlanFromScenario, ReadsTheMembersAsTheEntryFieldsDo)
{
    // A refused step reads 0, a step below 1: no rows, whatever the range.
    const ReportPlan refused = ResolvePlan(MakeScenario({{FieldId::StepSam, "x"}}));
    EXPECT_TRUE(refused.Sizes().empty());
    // The defaults: samples 10 to 80 by 10, cut-points 1 to 10, herd 90.
    const ReportPlan defaults = ResolvePlan(Scenario());
    EXPECT_EQ(defaults.Sizes(), (std::vector<Count>{10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_EQ(defaults.Cuts().Sections(), 10);
    EXPECT_EQ(defaults.Herd(), 90);
    EXPECT_FALSE(defaults.WithReplacement());
    EXPECT_TRUE(defaults.Certified());
    // Start above stop: no sections.
    EXPECT_TRUE(ResolvePlan(MakeScenario({{FieldId::StartCut, "7"}, {FieldId::StopCut, "3"}})).Cuts().Empty());
}

}  // namespace
}  // namespace pravex
