// The reference report: a title, a separator, and one section per cut-point,
// each with the table of the plan's sampling protocol, every cell summed
// afresh from its terms as the probability functions define them.
//
// The programs do not use it: the desktop program and pravex-report write
// their reports with the fast engine (engine/fastreport.h), which gives the same
// bytes many times faster. This one stays because it is the plain statement
// of what every cell is: the tests compare the fast engine with it byte for
// byte and bit for bit, and the benchmark times the fast engine against it.
// It reads the same plan as the fast engine; the golden reports and the
// plan's own tests check the plan's rules independently.
#pragma once

#include <functional>

#include "report/section.h"

namespace pravex {

// Clears the lines, then writes the whole report. CurrentCut holds the
// cut-point of the section being written, and the last one afterwards.
void BuildReport(const ReportPlan& plan, ReportLines& lines, Count& CurrentCut);

// The report after the Clear: for a stream that starts empty.
void WriteReport(const ReportPlan& plan, LineSink& lines, Count& CurrentCut);

// One section without its closing separator.
void WriteCutPointSection(const ReportPlan& plan, LineSink& lines, Count cut);

// The table of one section: head, rows, closing rule.
void WriteBinomialTable(const ReportPlan& plan, LineSink& lines, Count CurrentCut);
void WriteHypergeometricTable(const ReportPlan& plan, LineSink& lines, Count CurrentCut);

// The rows of every section in report order, computed as the tables do.
void ForEachTableRow(const ReportPlan& plan, const std::function<void(Count cut, const TableRow& row)>& visit);

// One row: HSPEC = P(X <= cut - 1) at the apparent prevalence of column 0,
// HSENS i = 1 - P(X <= cut - 1) at column i's, each cumulative probability
// summed afresh; the hypergeometric one with the columns' positive counts
// in the plan's herd.
TableRow BinomialRow(const ReportPlan& plan, Count n, Count count);
TableRow HypergeometricRow(const ReportPlan& plan, Count n, Count count);

}  // namespace pravex
