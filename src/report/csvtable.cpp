#include "report/csvtable.h"

#include "numberfields/numberfields.h"

namespace pravex {

namespace {
constexpr char kHeadFixed[] = "cut_point,sample_size";
}  // namespace

std::string CsvHeadRow(const ReportPlan& plan)
{
    std::string head = kHeadFixed;
    for (const PlanColumn& column : plan.Columns()) head += kCsvSeparator + column.label;
    return head;
}

std::string CsvRow(Count cut, const AccurateRow& row)
{
    std::string line = std::to_string(cut) + kCsvSeparator + std::to_string(row.n) + kCsvSeparator + FormatAccurate(row.hspec);
    for (const ScaledReal& v : row.hsens) line += kCsvSeparator + FormatAccurate(v);
    return line;
}

void WriteCsvTable(const ReportPlan& plan, LineSink& rows, const FastReportOptions& options)
{
    rows.Append(CsvHeadRow(plan));
    ForEachAccurateRow(plan, [&rows](Count cut, const AccurateRow& row) { rows.Append(CsvRow(cut, row)); }, options);
}

}  // namespace pravex
