// The report: a title, a separator, and one section per cut-point, each with
// the table of the scenario's sampling protocol.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "probability.h"
#include "reportlines.h"
#include "scenario.h"

namespace pravex {

inline constexpr char kTitleLine[] = "Pravex version 3";
inline constexpr char kSeparatorLine[] =
    "------------------------------------------------------------------------";  // 72
inline constexpr char kRuleLine[] =
    "_____________________________________________________________________";  // 69
inline constexpr char kHeadSampleLine[] = "Sample   HSPEC     HSENS:";

// Clears the lines, then writes the whole report. CurrentCut holds the
// cut-point of the section being written, and the last one afterwards.
void BuildReport(const Scenario& scenario, ReportLines& lines, Count& CurrentCut);

// The report after the Clear: for a stream that starts empty.
void WriteReport(const Scenario& scenario, LineSink& lines, Count& CurrentCut);

// One section without its closing separator.
void WriteCutPointSection(const Scenario& scenario, LineSink& lines, Count cut);
// The section's opening lines, up to the table.
void WriteSectionOpening(const Scenario& scenario, LineSink& lines, Count cut);

void WriteBinomialTable(const Scenario& scenario, LineSink& lines, Count CurrentCut);
void WriteHypergeometricTable(const Scenario& scenario, LineSink& lines, Count CurrentCut);

bool IsWithReplacement(const Scenario& scenario);  // item index exactly 0

// The rows' sample sizes: StartSam (low 16 bits), then n + StepSam (low 16
// bits) while n <= StopSam; none when StepSam is below 1, which would never
// end the loop.
std::vector<Count> SampleSizes(const Scenario& scenario);

// One row's probabilities: HSPEC as returned, each HSENS the extended
// difference 1 - P, never stored as a double.
struct TableRow {
    Count n = 0;
    double hspec = 0;
    std::array<long double, kPrevalenceCount> hsens{};
};
std::string FormatTableRow(const TableRow& row);

// The rows of every section in report order, computed as the tables do.
void ForEachTableRow(const Scenario& scenario, const std::function<void(Count cut, const TableRow& row)>& visit);

// AP0 = ApparentPrevalence(0), then AP1..AP5 for the five prevalences.
std::array<double, kPrevalenceCount + 1> ApparentPrevalences(const Scenario& scenario);
TableRow BinomialRow(Count n, Count count, const std::array<double, kPrevalenceCount + 1>& ap);
std::array<std::string, 5> BinomialHead(const Scenario& scenario, const std::array<double, kPrevalenceCount + 1>& ap);

// probability * herd size, the product in extended precision, rounded to the
// nearest whole number with halves to even, kept in 16 bits.
Count WholeCount(double probability, std::int32_t herdSize);
struct HerdCounts {
    std::array<Count, kPrevalenceCount> infected{};      // prevalence i * herd
    std::array<Count, kPrevalenceCount + 1> positive{};  // apparent prevalence i * herd, 0 = uninfected
};
HerdCounts HypergeometricCounts(const Scenario& scenario);
std::array<std::string, 5> HypergeometricHead(const HerdCounts& counts);
TableRow HypergeometricRow(Count herd, Count n, const HerdCounts& counts, Count count);

}  // namespace pravex
