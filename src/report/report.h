// The reference report: a title, a separator, and one section per cut-point,
// each with the table of the scenario's sampling protocol, every cell summed
// afresh from its terms as the probability functions define them.
//
// The programs do not use it: the desktop program and pravex-report write
// their reports with the fast engine (fast/fastreport.h), which gives the same
// bytes many times faster. This one stays because it is the plain statement
// of what every cell is: the tests compare the fast engine with it byte for
// byte and bit for bit, and the benchmark times the fast engine against it.
#pragma once

#include <functional>

#include "section.h"

namespace pravex {

// Clears the lines, then writes the whole report. CurrentCut holds the
// cut-point of the section being written, and the last one afterwards.
void BuildReport(const Scenario& scenario, ReportLines& lines, Count& CurrentCut);

// The report after the Clear: for a stream that starts empty.
void WriteReport(const Scenario& scenario, LineSink& lines, Count& CurrentCut);

// One section without its closing separator.
void WriteCutPointSection(const Scenario& scenario, LineSink& lines, Count cut);

// The table of one section: head, rows, closing rule.
void WriteBinomialTable(const Scenario& scenario, LineSink& lines, Count CurrentCut);
void WriteHypergeometricTable(const Scenario& scenario, LineSink& lines, Count CurrentCut);

// The rows of every section in report order, computed as the tables do.
void ForEachTableRow(const Scenario& scenario, const std::function<void(Count cut, const TableRow& row)>& visit);

// One row: HSPEC = P(X <= cut - 1) at AP0, HSENS i = 1 - P(X <= cut - 1) at
// APi, each cumulative probability summed afresh.
TableRow BinomialRow(Count n, Count count, const std::array<double, kPrevalenceCount + 1>& ap);
TableRow HypergeometricRow(Count herd, Count n, const HerdCounts& counts, Count count);

}  // namespace pravex
