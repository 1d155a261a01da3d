#include "csvtable.h"

#include "numberfields.h"

namespace pravex {

namespace {
constexpr char kCutPointName[] = "cut_point";
constexpr char kSampleSizeName[] = "sample_size";
constexpr char kHspecName[] = "HSPEC";
constexpr char kHsensPrefix[] = "HSENS_";
}  // namespace

std::vector<std::string> CsvColumnNames(const Scenario& scenario)
{
    std::vector<std::string> names{kCutPointName, kSampleSizeName, kHspecName};
    for (int i = 1; i <= kPrevalenceCount; ++i) names.push_back(kHsensPrefix + FormatEntryReal(scenario.Prev(i)));
    return names;
}

std::string CsvHeadRow(const Scenario& scenario)
{
    std::string head;
    for (const std::string& name : CsvColumnNames(scenario)) {
        if (!head.empty()) head += kCsvSeparator;
        head += name;
    }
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
