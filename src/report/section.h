// What both report engines share: the report's fixed lines, a section's
// opening lines and table heads, the rows' sample sizes, the herd counts, the
// row's text and the range of cut-points. The reference (report.h) and the
// fast engine (fast/fastreport.h) write their sections from these.
#pragma once

#include <array>
#include <cstdint>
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
// How a section's assumptions line begins; the cut-point follows.
inline constexpr char kAssumptionsLead[] = "Assumptions: Cut-point = ";
inline constexpr std::size_t kHeadLines = 5;  // rule, the two heading lines, the bracketed line, rule

bool IsWithReplacement(const Scenario& scenario);  // item index exactly 0

// The cut-points of the sections: StartCut to StopCut read as 16-bit counts,
// none when the start is above the stop.
struct CutRange {
    Count start = 0;
    Count stop = 0;
    bool Empty() const { return start > stop; }
    int Sections() const { return Empty() ? 0 : stop - start + 1; }
};
CutRange CutPoints(const Scenario& scenario);

// visit(cut) for every cut-point of the range, in order.
template <class Visit>
void ForEachCutPoint(const CutRange& cuts, Visit&& visit)
{
    if (cuts.Empty()) return;
    for (Count cut = cuts.start;; ++cut) {
        visit(cut);
        if (cut == cuts.stop) break;  // compared before the increase: 32767 ends normally
    }
}

// The section's opening lines, up to the table.
void WriteSectionOpening(const Scenario& scenario, LineSink& lines, Count cut);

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

using TableHead = std::array<std::string, kHeadLines>;

// AP0 = ApparentPrevalence(0), then AP1..AP5 for the five prevalences.
std::array<double, kPrevalenceCount + 1> ApparentPrevalences(const Scenario& scenario);
TableHead BinomialHead(const Scenario& scenario, const std::array<double, kPrevalenceCount + 1>& ap);

// probability * herd size, the product in extended precision, rounded to the
// nearest whole number with halves to even, kept in 16 bits.
Count WholeCount(double probability, std::int32_t herdSize);
struct HerdCounts {
    std::array<Count, kPrevalenceCount> infected{};      // prevalence i * herd
    std::array<Count, kPrevalenceCount + 1> positive{};  // apparent prevalence i * herd, 0 = uninfected
};
HerdCounts HypergeometricCounts(const Scenario& scenario);
TableHead HypergeometricHead(const HerdCounts& counts);

// The head of the scenario's protocol.
TableHead ProtocolHead(const Scenario& scenario);

// ---------------------------------------------------------------------------
// The report's line layout, the one place it is written down. The reference,
// the fast engine and the size forecast all write through it:
//
//   the title and a separator, then for each cut-point a section and a
//   separator; a section is its opening lines and its table; a table is the
//   protocol's head, one row per sample size and a closing rule.

// The table: head, the rows that rows() appends, the closing rule.
template <class Rows>
void WriteTable(LineSink& lines, const TableHead& head, Rows&& rows)
{
    for (const std::string& line : head) lines.Append(line);
    rows();
    lines.Append(kRuleLine);
}

// The section without its closing separator: the opening lines, then the
// table that table() appends.
template <class Table>
void WriteSection(const Scenario& scenario, LineSink& lines, Count cut, Table&& table)
{
    WriteSectionOpening(scenario, lines, cut);
    table();
}

// The whole report. The writer supplies each section:
//   writer.BeginSection(cut)       before the section's first line; it may
//                                  throw, CurrentCut then still holds the
//                                  section before;
//   writer.Section(lines, cut)     the section, through WriteSection;
//   writer.EndSection(cut)         after the section's separator.
// CurrentCut holds the cut-point of the section being written, and the last
// one afterwards.
template <class Writer>
void WriteSections(const Scenario& scenario, LineSink& lines, Count& CurrentCut, Writer& writer)
{
    lines.Append(kTitleLine);
    lines.Append(kSeparatorLine);
    ForEachCutPoint(CutPoints(scenario), [&](Count cut) {
        writer.BeginSection(cut);
        CurrentCut = cut;
        writer.Section(lines, cut);
        lines.Append(kSeparatorLine);
        writer.EndSection(cut);
    });
}

// A writer with nothing to do before or after a section.
struct PlainSectionWriter {
    void BeginSection(Count) {}
    void EndSection(Count) {}
};

// The report's size, known from the scenario before anything is computed:
// lines, and bytes with CR LF after every line.
struct ReportSize {
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
};
ReportSize PredictReportSize(const Scenario& scenario);

}  // namespace pravex
