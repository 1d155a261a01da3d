// The report's sections as the output window uses them: the one that holds
// a line, and a section's table for a spreadsheet. The writer indexes the
// sections (ReportLines::Sections).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/reportlines.h"

namespace pravex {

// A line of the report by its index, without the read limit.
using LineAt = std::function<std::string_view(std::size_t)>;

// The section's table for a spreadsheet: the head row's cells as given (the
// CSV table's column names: cut_point, sample_size, HSPEC, HSENS_...), then
// one row per sample size, the section's cut-point before the row's figures
// as the report prints them; cells separated by tabs, rows ended by '\n'.
inline constexpr char kCellSeparator = '\t';
std::string SectionTable(const ReportSection& section, const LineAt& line, const std::vector<std::string>& head);

}  // namespace pravex
