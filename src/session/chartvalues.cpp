#include "session/chartvalues.h"

namespace pravex {

ReportValues CollectReportValues(const ReportPlan& plan, const FastReportOptions& options)
{
    ReportValues values;
    for (std::size_t j = 0; j < kTableColumns; ++j) values.labels[j] = plan.Column(j).label;

    values.cells.reserve(static_cast<std::size_t>(plan.Cuts().Sections()) * plan.Sizes().size() * ReportValues::kColumns);
    ForEachAccurateRow(
        plan,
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
