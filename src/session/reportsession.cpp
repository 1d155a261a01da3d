#include "session/reportsession.h"

#include <algorithm>
#include <utility>

namespace pravex {

void ReportSession::Begin(const Scenario& scenario, const ReportPlan& plan, std::string name)
{
    scenario_ = scenario;
    plan_ = plan;
    name_ = std::move(name);
}

const ReportSection* ReportSession::SectionHolding(std::size_t line) const
{
    return pravex::SectionHolding(Sections(), line);
}

std::optional<int> ReportSession::CutPointAt(std::size_t line) const
{
    const ReportSection* section = SectionHolding(line);
    if (!section) return std::nullopt;
    return section->cut;
}

const ReportSection* SectionHolding(const SectionIndex& sections, std::size_t line)
{
    if (sections.empty()) return nullptr;
    const auto after = std::upper_bound(sections.begin(), sections.end(), line,
                                        [](std::size_t at, const ReportSection& s) { return at < s.first; });
    return after == sections.begin() ? &sections.front() : &*(after - 1);
}

}  // namespace pravex
