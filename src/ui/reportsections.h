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

// The section's table for a spreadsheet: the head row's cells as given (the
// CSV table's column names: cut_point, sample_size, HSPEC, HSENS_...), then
// one row per sample size, the section's cut-point before the row's figures
// as the report prints them; cells separated by tabs, rows ended by '\n'.
inline constexpr char kCellSeparator = '\t';
std::string SectionTable(const ReportSection& section, const LineAt& line, const std::vector<std::string>& head);

}  // namespace pravex
