// The report's values for its charts: every section's rows with the exact
// probabilities that the CSV export writes (ForEachAccurateRow), not the
// report's three-decimal text.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "report/engine/fastreport.h"

namespace pravex {

struct ReportValues {
    // A row's columns: HSPEC, then HSENS at the five prevalences.
    static constexpr int kColumns = kPrevalenceCount + 1;

    std::vector<Count> cuts;   // the sections' cut-points, in report order
    std::vector<Count> sizes;  // the rows' sample sizes, the same in every section
    // cuts x sizes x kColumns, each the double that the CSV prints to 17
    // significant digits: the accurate value rounded once to a double (0
    // where it lies below the double range, too small to draw).
    std::vector<double> cells;
    // The CSV table's names: "HSPEC", then "HSENS_" and the prevalence as
    // the report prints it ("HSENS_0.010").
    std::array<std::string, kColumns> labels;

    double Value(std::size_t cut, std::size_t row, int column) const
    {
        return cells[(cut * sizes.size() + row) * kColumns + static_cast<std::size_t>(column)];
    }
};

// The values of the plan's whole report; throws ReportCancelled when the
// options' cancel flag is set. The output view holds at most some two million
// rows, so a report that reached it needs at most about 100 MB here.
ReportValues CollectReportValues(const ReportPlan& plan, const FastReportOptions& options = {});

}  // namespace pravex
