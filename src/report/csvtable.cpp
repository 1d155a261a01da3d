#include "csvtable.h"

#include "numberfields.h"

namespace pravex {

namespace {
constexpr char kHeadFixed[] = "cut_point,sample_size,HSPEC";
constexpr char kHsensPrefix[] = "HSENS_";
}  // namespace

std::string CsvHeadRow(const Scenario& scenario)
{
    std::string head = kHeadFixed;
    for (int i = 1; i <= kPrevalenceCount; ++i) head += kCsvSeparator + (kHsensPrefix + FormatEntryReal(scenario.Prev(i)));
    return head;
}

std::string CsvRow(Count cut, const AccurateRow& row)
{
    std::string line = std::to_string(cut) + kCsvSeparator + std::to_string(row.n) + kCsvSeparator + FormatAccurate(row.hspec);
    for (const ScaledReal& v : row.hsens) line += kCsvSeparator + FormatAccurate(v);
    return line;
}

void WriteCsvTable(const Scenario& scenario, LineSink& rows, const FastReportOptions& options)
{
    rows.Append(CsvHeadRow(scenario));
    ForEachAccurateRow(scenario, [&rows](Count cut, const AccurateRow& row) { rows.Append(CsvRow(cut, row)); }, options);
}

}  // namespace pravex
