// The fast report engine: the same bytes as BuildReport, for large scenarios.
//
// Each cell's cumulative probability is carried from one cut-point section to
// the next, the power sequences are formed once and shared, and the cells of a
// section are computed on several threads. Sections stream out in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

#include "report.h"

namespace pravex {

struct ReportProgress {
    int sectionsDone = 0;   // sections written completely
    int sectionsTotal = 0;
    int rowsDone = 0;       // rows of the section being computed
    int rowsTotal = 0;      // rows per section
};

struct FastReportOptions {
    unsigned threads = 0;  // 0: every core
    // Called from the writing thread between rows or sections; keep it cheap.
    std::function<void(const ReportProgress&)> progress;
    // Set from any thread to stop the report at the next row; the engine then
    // throws ReportCancelled.
    const std::atomic<bool>* cancel = nullptr;
};

class ReportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "report cancelled"; }
};

// Same effect as BuildReport / WriteReport.
void BuildReportFast(const Scenario& scenario, ReportLines& lines, Count& CurrentCut,
                     const FastReportOptions& options = {});
void WriteReportFast(const Scenario& scenario, LineSink& lines, Count& CurrentCut,
                     const FastReportOptions& options = {});

// The report's size, known from the scenario before anything is computed:
// lines, and bytes with CR LF after every line.
struct ReportSize {
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
};
ReportSize PredictReportSize(const Scenario& scenario);

}  // namespace pravex
