/*
 * Resolves a scenario into a ReportPlan in one pass: ReadPlanInputs copies the entries, then
 * ResolvePlan derives sample sizes, cut-points and columns, builds the head from those columns,
 * and finally judges whether the certified cells apply. Sizes, cut-points and the columns' counts
 * are narrowed to 16 bits on the way, so a large entry can turn negative or shrink, and the later
 * steps work with the narrowed figures.
 */
#include "plan/plan.h"

#include <algorithm>

#include "numberfields/numberfields.h"

namespace pravex {

namespace {

constexpr int kValueWidth = 10;
constexpr int kDecimals = 3;
constexpr int kBracketedWidth = 5;
constexpr char kHspecLabel[] = "HSPEC";
constexpr char kHsensPrefix[] = "HSENS_";

static_assert(kLargestHerd <= 32767, "the herd is a 16-bit count in the hypergeometric terms");

// v kept in its low 16 bits, as a 16-bit member keeps it.
Count LowBits(std::int32_t v) { return static_cast<Count>(v); }

// Column 0 is fixed at prevalence 0, so entry j - 1 feeds column j. Two prevalences with the same
// text get the same label.
std::array<PlanColumn, kTableColumns> ResolveColumns(const PlanInputs& in)
{
    std::array<PlanColumn, kTableColumns> columns{};
    for (std::size_t j = 0; j < kTableColumns; ++j) {
        PlanColumn& c = columns[j];
        c.prevalence = j == 0 ? 0.0 : in.prev[j - 1];
        c.apparent = ApparentPrevalence(in.sens, in.spec, c.prevalence);
        c.infected = LowBits(WholeCount(c.prevalence, in.popSize));
        // Wraps past 32767: 40000 becomes -25536, which CertifiedApplies then refuses for a
        // hypergeometric plan.
        c.positives = LowBits(WholeCount(c.apparent, in.popSize));
        c.prevalenceText = FormatEntryReal(c.prevalence);
        c.label = j == 0 ? std::string(kHspecLabel) : kHsensPrefix + c.prevalenceText;
    }
    return columns;
}

bool IsProportion(double p) { return p >= 0 && p <= 1; }  // false for NaN

// Reads the protocol, herd, sizes and columns back from the plan, so these must be set first. An
// empty size list passes, since any_of finds nothing to object to.
bool CertifiedApplies(const ReportPlan& plan)
{
    const std::vector<Count>& sizes = plan.Sizes();
    if (std::any_of(sizes.begin(), sizes.end(), [](Count n) { return n < 0; })) return false;
    const auto& columns = plan.Columns();
    // The binomial case rests on the apparent prevalences alone; herd and positive counts are not
    // looked at.
    if (plan.WithReplacement())
        return std::all_of(columns.begin(), columns.end(), [](const PlanColumn& c) { return IsProportion(c.apparent); });
    const Count herd = plan.Herd();
    if (herd < 1 || herd > kLargestHerd) return false;
    if (std::any_of(sizes.begin(), sizes.end(), [&](Count n) { return n > herd; })) return false;
    return std::all_of(columns.begin(), columns.end(),
                       [&](const PlanColumn& c) { return c.positives >= 0 && c.positives <= herd; });
}

}  // namespace

PlanInputs ReadPlanInputs(const Scenario& scenario)
{
    PlanInputs in;
    in.distributions = scenario.Distributions;
    in.sens = scenario.Sens();
    in.spec = scenario.Spec();
    in.startSam = scenario.StartSam();
    in.stopSam = scenario.StopSam();
    in.stepSam = scenario.StepSam();
    in.popSize = scenario.PopSize();
    for (int k = 1; k <= kPrevalenceCount; ++k) in.prev[static_cast<std::size_t>(k - 1)] = scenario.Prev(k);
    in.startCut = scenario.StartCut();
    in.stopCut = scenario.StopCut();
    return in;
}

SamplingProtocol ProtocolOf(int distributions)
{
    return distributions == static_cast<int>(SamplingProtocol::WithReplacement) ? SamplingProtocol::WithReplacement
                                                                                 : SamplingProtocol::WithoutReplacement;
}

std::vector<Count> SampleSizes(std::int32_t start, std::int32_t stop, std::int32_t step)
{
    std::vector<Count> sizes;
    if (step < 1) return sizes;
    // Start 10, stop 24 and step 5 give 10, 15 and 20. The comparison is in 32 bits, so a stop
    // above 32767 cannot end the loop and the break below does: 10 to 40000 by 10000 gives 10,
    // 10010, 20010 and 30010.
    for (Count n = LowBits(start); static_cast<std::int32_t>(n) <= stop; n = LowBits(static_cast<std::int32_t>(n) + step)) {
        sizes.push_back(n);
        // A wrap past the 16-bit range would start over from the bottom.
        if (static_cast<std::int32_t>(n) + step > 32767) break;
    }
    return sizes;
}

// The ends wrap separately: 1 to 40000 becomes 1 to -25536, an empty range.
CutRange CutPoints(std::int32_t start, std::int32_t stop) { return {LowBits(start), LowBits(stop)}; }

TableHead BinomialHead(const std::array<PlanColumn, kTableColumns>& columns)
{
    std::string prevalences = "size:        0 ";
    for (std::size_t j = 1; j < kTableColumns; ++j) prevalences += FormatFixed(columns[j].prevalence, kValueWidth, kDecimals);
    std::string brackets = "         (" + FormatFixed(columns[0].apparent, kBracketedWidth, kDecimals) + ")";
    // Three blanks, two brackets and five characters make the ten of kValueWidth, so both lines
    // advance in step; a longer number is not cut and pushes the rest right.
    for (std::size_t j = 1; j < kTableColumns; ++j)
        brackets += "   (" + FormatFixed(columns[j].apparent, kBracketedWidth, kDecimals) + ")";
    return {kRuleLine, kHeadSampleLine, prevalences, brackets, kRuleLine};
}

TableHead HypergeometricHead(const std::array<PlanColumn, kTableColumns>& columns)
{
    std::string infected = "size:        0";
    for (std::size_t j = 1; j < kTableColumns; ++j) infected += FormatInteger(columns[j].infected, kValueWidth);
    std::string positive = "     ";
    for (const PlanColumn& c : columns) {
        // Width 0 leaves the digits unpadded; BracketField then works on the text in place.
        std::string text = FormatInteger(c.positives, 0);
        BracketField(text, kValueWidth);
        positive += text;
    }
    return {kRuleLine, kHeadSampleLine, infected, positive, kRuleLine};
}

ReportPlan ResolvePlan(const PlanInputs& in)
{
    ReportPlan plan;
    plan.protocol_ = ProtocolOf(in.distributions);
    plan.sens_ = in.sens;
    plan.spec_ = in.spec;
    plan.herdSize_ = in.popSize;
    plan.sizes_ = SampleSizes(in.startSam, in.stopSam, in.stepSam);
    plan.cuts_ = CutPoints(in.startCut, in.stopCut);
    plan.columns_ = ResolveColumns(in);
    plan.head_ = plan.WithReplacement() ? BinomialHead(plan.columns_) : HypergeometricHead(plan.columns_);
    plan.certified_ = CertifiedApplies(plan);
    return plan;
}

ReportPlan ResolvePlan(const Scenario& scenario) { return ResolvePlan(ReadPlanInputs(scenario)); }

}  // namespace pravex
