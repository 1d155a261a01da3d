// What both report engines share: the report's fixed lines, a section's
// opening lines, the row's text and the report's line layout, all written
// from the resolved plan (plan.h: sample sizes, cut-points, columns, head).
// The reference (reference/report.h) and the fast engine (engine/fastreport.h) write
// their sections from these.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plan/plan.h"
#include "probability/probability.h"
#include "report/reportlines.h"

namespace pravex {

inline constexpr char kTitleLine[] = "Pravex version 3";
inline constexpr char kSeparatorLine[] =
    "------------------------------------------------------------------------";  // 72
// How a section's assumptions line begins; the cut-point follows.
inline constexpr char kAssumptionsLead[] = "Assumptions: Cut-point = ";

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

// The section's opening lines, up to the table: a blank line, the
// assumptions line and the protocol's three lines.
inline constexpr std::size_t kOpeningLines = 5;
void WriteSectionOpening(const ReportPlan& plan, LineSink& lines, Count cut);

// One row's probabilities: HSPEC as returned, each HSENS the extended
// difference 1 - P, never stored as a double.
struct TableRow {
    Count n = 0;
    double hspec = 0;
    std::array<long double, kPrevalenceCount> hsens{};
};
std::string FormatTableRow(const TableRow& row);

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
void WriteSection(const ReportPlan& plan, LineSink& lines, Count cut, Table&& table)
{
    WriteSectionOpening(plan, lines, cut);
    table();
}

// Where the section of the cut-point lies when it opens at line `first`:
// its opening lines, the plan's head, a row per sample size, the closing rule
// and the separator.
ReportSection SectionLayout(const ReportPlan& plan, Count cut, std::size_t first);

// Told the cut-point of each section once its writer has begun it, before
// the section's first line.
using SectionStarted = std::function<void(Count cut)>;

// The whole report. The writer supplies each section:
//   writer.BeginSection(cut)       before the section's first line; it may
//                                  throw, `started` then has not heard of
//                                  the section;
//   writer.Section(lines, cut)     the section, through WriteSection;
//   writer.EndSection(cut)         after the section's separator.
// The sink is told where each section lies once it is written.
template <class Writer>
void WriteSections(const ReportPlan& plan, LineSink& lines, Writer& writer, const SectionStarted& started = {})
{
    lines.Append(kTitleLine);
    lines.Append(kSeparatorLine);
    std::size_t first = 2;  // after the title and its separator
    ForEachCutPoint(plan.Cuts(), [&](Count cut) {
        writer.BeginSection(cut);
        if (started) started(cut);
        writer.Section(lines, cut);
        lines.Append(kSeparatorLine);
        const ReportSection written = SectionLayout(plan, cut, first);
        lines.SectionWritten(written);
        first = written.end;
        writer.EndSection(cut);
    });
}

// A writer with nothing to do before or after a section.
struct PlainSectionWriter {
    void BeginSection(Count) {}
    void EndSection(Count) {}
};

// The report's size, known from the plan before anything is computed:
// lines, and bytes with CR LF after every line.
struct ReportSize {
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
};
ReportSize PredictReportSize(const ReportPlan& plan);

}  // namespace pravex
