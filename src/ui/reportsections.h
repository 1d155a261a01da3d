// The report's sections as the output window uses them: the one that holds
// a line, and a section's table for a spreadsheet. The writer indexes the
// sections (ReportLines::Sections).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reportlines.h"

namespace pravex {

// A line of the report by its index, without the read limit.
using LineAt = std::function<std::string_view(std::size_t)>;

// The section's table for a spreadsheet: a head row ("Sample size", "HSPEC",
// then "HSENS" with each column's heading), then one row per sample size,
// cells separated by tabs, rows ended by '\n'.
inline constexpr char kCellSeparator = '\t';
inline constexpr char kHeadSampleCell[] = "Sample size";
inline constexpr char kHeadHspecCell[] = "HSPEC";
inline constexpr char kHeadHsensCell[] = "HSENS ";
std::string SectionTable(const ReportSection& section, const LineAt& line);

}  // namespace pravex
