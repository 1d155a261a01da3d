// The report's plan: the scenario read once and everything the report, its
// CSV table, its charts and its size forecast derive from it, resolved before
// any of them starts. The consistency checks (CheckScenario) run on the
// scenario before it is resolved; the plan takes whatever they let through,
// with the report's own rules for what the checks cannot see (a step below 1
// gives no rows, a start above the stop no sections).
//
// A plan is an immutable value: it is copied to the worker that writes the
// report, and every engine reads the same figures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "probability/probability.h"
#include "scenario/scenario.h"

namespace pravex {

inline constexpr std::size_t kTableColumns = kPrevalenceCount + 1;  // HSPEC, then one HSENS per prevalence

// The lines of a table's head, with the rules around it.
inline constexpr char kRuleLine[] =
    "_____________________________________________________________________";  // 69
inline constexpr char kHeadSampleLine[] = "Sample   HSPEC     HSENS:";
inline constexpr std::size_t kHeadLines = 5;  // rule, the two heading lines, the bracketed line, rule
using TableHead = std::array<std::string, kHeadLines>;

// The cut-points of the sections, none when the start is above the stop.
struct CutRange {
    Count start = 0;
    Count stop = 0;
    bool Empty() const { return start > stop; }
    int Sections() const { return Empty() ? 0 : stop - start + 1; }
};

// One column of the table: HSPEC (column 0, prevalence 0), then the HSENS
// of each prevalence.
struct PlanColumn {
    double prevalence = 0;
    double apparent = 0;   // ApparentPrevalence(Se, Sp, prevalence)
    Count infected = 0;    // WholeCount(prevalence, herd), kept in 16 bits
    Count positives = 0;   // WholeCount(apparent, herd), kept in 16 bits
    std::string prevalenceText;  // the prevalence as its entry field shows it ("0.010"; "0.000" for HSPEC)
    std::string label;           // "HSPEC", "HSENS_0.010": the CSV table's names
};

// The scenario's members as the report reads them (ReadReal / ReadInt: 0
// where a text is refused), before any of the report's rules.
struct PlanInputs {
    int distributions = static_cast<int>(SamplingProtocol::WithoutReplacement);  // the radio group's item index
    double sens = 0;
    double spec = 0;
    std::int32_t startSam = 0, stopSam = 0, stepSam = 0;
    std::int32_t popSize = 0;
    std::array<double, kPrevalenceCount> prev{};
    std::int32_t startCut = 0, stopCut = 0;
};
PlanInputs ReadPlanInputs(const Scenario& scenario);  // each member read once

class ReportPlan {
public:
    SamplingProtocol Protocol() const { return protocol_; }
    bool WithReplacement() const { return protocol_ == SamplingProtocol::WithReplacement; }  // the binomial table
    double Sens() const { return sens_; }
    double Spec() const { return spec_; }
    std::int32_t HerdSize() const { return herdSize_; }  // as read (the section's opening prints it)
    Count Herd() const { return static_cast<Count>(herdSize_); }  // as the hypergeometric terms count it
    const std::vector<Count>& Sizes() const { return sizes_; }
    const CutRange& Cuts() const { return cuts_; }
    const std::array<PlanColumn, kTableColumns>& Columns() const { return columns_; }
    const PlanColumn& Column(std::size_t j) const { return columns_[j]; }
    const TableHead& Head() const { return head_; }  // the protocol's table head
    // Whether the fast engine's certified cells (the accurate tails) serve
    // this plan: binomial plans with sample sizes of at least 0 and apparent
    // prevalences in 0 .. 1; hypergeometric ones with a herd of 1 ..
    // kLargestHerd that holds every sample size and positive count. Others
    // go the chain's way whole.
    bool Certified() const { return certified_; }

private:
    friend ReportPlan ResolvePlan(const PlanInputs& in);
    ReportPlan() = default;

    SamplingProtocol protocol_ = SamplingProtocol::WithoutReplacement;
    double sens_ = 0, spec_ = 0;
    std::int32_t herdSize_ = 0;
    std::vector<Count> sizes_;
    CutRange cuts_;
    std::array<PlanColumn, kTableColumns> columns_{};
    TableHead head_;
    bool certified_ = false;
};

ReportPlan ResolvePlan(const PlanInputs& in);
ReportPlan ResolvePlan(const Scenario& scenario);  // ResolvePlan(ReadPlanInputs(scenario))

// The rules the plan gathers, each on its own.

// The protocol of the radio group's item index: with replacement for exactly
// 0, without for any other value.
SamplingProtocol ProtocolOf(int distributions);

// The rows' sample sizes: start (low 16 bits), then n + step (low 16 bits)
// while n <= stop; none when step is below 1, which would never end the
// loop, and the last before a step past 32767, which would wrap to the
// bottom of the 16-bit range and start over.
std::vector<Count> SampleSizes(std::int32_t start, std::int32_t stop, std::int32_t step);

// StartCut to StopCut as 16-bit counts (low 16 bits).
CutRange CutPoints(std::int32_t start, std::int32_t stop);

// The heads: the binomial one shows the prevalences and, bracketed, the
// apparent prevalences; the hypergeometric one the infected counts and,
// bracketed, the positive counts.
TableHead BinomialHead(const std::array<PlanColumn, kTableColumns>& columns);
TableHead HypergeometricHead(const std::array<PlanColumn, kTableColumns>& columns);

}  // namespace pravex
