// The report's structure as the output window reads it back from its lines:
// the sections, one per cut-point, and the table of a section.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pravex {

// A line of the report by its index, without the read limit.
using LineAt = std::function<std::string_view(std::size_t)>;

struct ReportSection {
    int cut = 0;
    std::size_t first = 0;     // the empty line that opens it
    std::size_t heading = 0;   // its assumptions line
    std::size_t end = 0;       // one past its last line (its closing separator)
};

// Every section in report order; the lines before the first one (the title
// and its separator) belong to none.
std::vector<ReportSection> FindSections(std::size_t count, const LineAt& line);

// The section that holds the line: the last one that starts at or before
// it, else the first; nothing when the report has no section.
const ReportSection* SectionHolding(const std::vector<ReportSection>& sections, std::size_t line);

// The section's table for a spreadsheet: a head row ("Sample size", "HSPEC",
// then "HSENS" with each column's heading), then one row per sample size,
// cells separated by tabs, rows ended by '\n'.
inline constexpr char kCellSeparator = '\t';
inline constexpr char kHeadSampleCell[] = "Sample size";
inline constexpr char kHeadHspecCell[] = "HSPEC";
inline constexpr char kHeadHsensCell[] = "HSENS ";
std::string SectionTable(const ReportSection& section, const LineAt& line);

}  // namespace pravex
