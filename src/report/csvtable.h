// The report's table as comma-separated values, for spreadsheets and
// scripts: a head row, then one row per cut-point and sample size, in report
// order, with the exact probabilities that the report rounds to three
// decimals, each to 17 significant digits.
#pragma once

#include <string>
#include <vector>

#include "certified.h"
#include "fastreport.h"

namespace pravex {

inline constexpr char kCsvSeparator = ',';

// The table's column names, which every table of ours that shows these
// columns uses (Copy table, the chart's curves): "cut_point", "sample_size",
// "HSPEC", then "HSENS_" and each prevalence as its entry field shows it.
inline constexpr std::size_t kCsvValueColumn = 2;  // the first of HSPEC and HSENS
std::vector<std::string> CsvColumnNames(const Scenario& scenario);
// "cut_point,sample_size,HSPEC,HSENS_<prevalence>" for the five prevalences.
std::string CsvHeadRow(const Scenario& scenario);
// The row's cut-point, sample size, HSPEC and the five HSENS values
// (FormatAccurate).
std::string CsvRow(Count cut, const AccurateRow& row);

// The head row, then every row (ForEachAccurateRow), each appended as one
// line.
void WriteCsvTable(const Scenario& scenario, LineSink& rows, const FastReportOptions& options = {});

}  // namespace pravex
