#include "chartvalues.h"

#include <algorithm>

#include "csvtable.h"

namespace pravex {

ReportValues CollectReportValues(const Scenario& scenario, const FastReportOptions& options)
{
    ReportValues values;
    const std::vector<std::string> names = CsvColumnNames(scenario);
    std::copy(names.begin() + kCsvValueColumn, names.end(), values.labels.begin());

    const auto start = static_cast<Count>(scenario.StartCut());
    const auto stop = static_cast<Count>(scenario.StopCut());
    if (start <= stop)
        values.cells.reserve(static_cast<std::size_t>(stop - start + 1) * SampleSizes(scenario).size() *
                             ReportValues::kColumns);
    ForEachAccurateRow(
        scenario,
        [&values](Count cut, const AccurateRow& row) {
            if (values.cuts.empty() || values.cuts.back() != cut) values.cuts.push_back(cut);
            if (values.cuts.size() == 1) values.sizes.push_back(row.n);
            values.cells.push_back(static_cast<double>(row.hspec.ToLongDouble()));
            for (const ScaledReal& hsens : row.hsens) values.cells.push_back(static_cast<double>(hsens.ToLongDouble()));
        },
        options);
    return values;
}

}  // namespace pravex
