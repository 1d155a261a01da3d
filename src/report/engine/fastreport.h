// The fast report engine: the same bytes as BuildReport, many times faster.
// The desktop program and pravex-report write every report with it; the
// reference (reference/report.h) stays as the oracle of the tests and the benchmark.
//
// Each cell's value comes from the accurate tails, carried from one
// cut-point section to the next, and is printed where it is certified to
// print as the reference's chain would (certified.h); the few other cells,
// and plans outside the tails' ranges, take the chain itself, whose sums
// are carried from section to section in the same way with the power
// sequences formed once and shared. The cells are computed on several
// threads, a batch of consecutive sections at a time. Sections stream out in
// order as their batch completes; memory stays bounded by the number of rows.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

#include "report/engine/certified.h"
#include "report/section.h"

namespace pravex {

struct ReportProgress {
    int sectionsDone = 0;   // sections written completely
    int sectionsTotal = 0;
    // Rows of the section under way: computed, while the engine computes
    // it; then handed on (written), every 1000 rows.
    int rowsDone = 0;
    int rowsTotal = 0;      // rows per section
};

struct FastReportOptions {
    unsigned threads = 0;  // 0: every CPU the process may run on (cpus.h)
    // Called from the writing thread after each section, every 1000 rows
    // written of it, and every 50 ms while sections are computed; keep it
    // cheap.
    std::function<void(const ReportProgress&)> progress;
    // Called from the writing thread with each section's cut-point before
    // its first line is written (the report's CurrentCut); not called when
    // start is above stop, nor for a section that a cancel stops before its
    // first line.
    SectionStarted sectionStarted;
    // Set from any thread to stop the report: the workers stop at their next
    // term, and the engine joins them and throws ReportCancelled. Looked at
    // after every progress report.
    const std::atomic<bool>* cancel = nullptr;
    // If set, receives the number of cells whose text the reference's chain
    // decided (near a rounding boundary) once the report is written.
    std::uint64_t* chainCells = nullptr;
    // False: every cell by the chain, none certified (for comparisons).
    bool certify = true;
};

class ReportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "report cancelled"; }
};

// Same effect as BuildReport / WriteReport; the sections' cut-points go to
// options.sectionStarted.
void BuildReportFast(const ReportPlan& plan, ReportLines& lines, const FastReportOptions& options = {});
void WriteReportFast(const ReportPlan& plan, LineSink& lines, const FastReportOptions& options = {});

// The rows of every section in report order, with the values the report
// prints (as ForEachTableRow gives them).
void ForEachTableRowFast(const ReportPlan& plan, const std::function<void(Count cut, const TableRow& row)>& visit,
                         const FastReportOptions& options = {});

// The rows of every section in report order with the exact probabilities to
// the accurate tails' precision (within 1e-14 relative): HSPEC the lower
// tail, each HSENS the upper tail computed as such, with exponents beyond the
// double range. For machine-readable output and charts; the report's text
// stays the reference's.
void ForEachAccurateRow(const ReportPlan& plan, const std::function<void(Count cut, const AccurateRow& row)>& visit,
                        const FastReportOptions& options = {});

}  // namespace pravex
