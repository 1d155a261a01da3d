// The report the output window shows, without its widgets: the scenario it
// was computed from, resolved into its plan, the scenario's file name, and
// the report's lines with the index of their sections. The output window,
// its Chart, Save, Save as CSV, Copy table and page headers read it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "plan/plan.h"
#include "report/reportlines.h"
#include "scenario/scenario.h"

namespace pravex {

// The section that holds the line: the last one that starts at or before
// it, else the first; none when there is no section.
const ReportSection* SectionHolding(const SectionIndex& sections, std::size_t line);

class ReportSession {
public:
    // Lines of at most `capacityBytes` in all (CR LF after each).
    explicit ReportSession(std::size_t capacityBytes) : lines_(capacityBytes) {}

    // A report of the scenario, resolved into `plan`, is about to be written
    // into the lines; `name` is the scenario's file name, empty when it has
    // none.
    void Begin(const Scenario& scenario, const ReportPlan& plan, std::string name);

    const Scenario& Source() const { return scenario_; }
    const ReportPlan& Plan() const { return plan_; }
    const std::string& ScenarioName() const { return name_; }

    const BoundedReportLines& Lines() const { return lines_; }
    // The store a report is written into: the output view writes through
    // it (ReportView), a test may write to it directly.
    BoundedReportLines& Store() { return lines_; }
    const SectionIndex& Sections() const { return lines_.Sections(); }
    const ReportSection* SectionHolding(std::size_t line) const;
    // The cut-point of the section that holds the line.
    std::optional<int> CutPointAt(std::size_t line) const;

private:
    BoundedReportLines lines_;
    Scenario scenario_;
    ReportPlan plan_ = ResolvePlan(Scenario{});
    std::string name_;
};

}  // namespace pravex
