// The report's table as comma-separated values, for spreadsheets and
// scripts: a head row, then one row per cut-point and sample size, in report
// order, with the exact probabilities that the report rounds to three
// decimals, each to 17 significant digits.
#pragma once

#include <string>

#include "report/engine/certified.h"
#include "report/engine/fastreport.h"

namespace pravex {

inline constexpr char kCsvSeparator = ',';

// "cut_point,sample_size", then the columns' labels: "HSPEC,HSENS_<prevalence>"
// for the five prevalences.
std::string CsvHeadRow(const ReportPlan& plan);
// The row's cut-point, sample size, HSPEC and the five HSENS values
// (FormatAccurate).
std::string CsvRow(Count cut, const AccurateRow& row);

// The head row, then every row (ForEachAccurateRow), each appended as one
// line.
void WriteCsvTable(const ReportPlan& plan, LineSink& rows, const FastReportOptions& options = {});

}  // namespace pravex
