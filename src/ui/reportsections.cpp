#include "reportsections.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "section.h"

namespace pravex {

namespace {

std::vector<std::string> Words(std::string_view text)
{
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string JoinCells(const std::vector<std::string>& cells)
{
    std::string row;
    for (const std::string& cell : cells) {
        if (!row.empty()) row += kCellSeparator;
        row += cell;
    }
    return row + '\n';
}

}  // namespace

std::vector<ReportSection> FindSections(std::size_t count, const LineAt& line)
{
    const std::string_view lead = kAssumptionsLead;
    std::vector<ReportSection> sections;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view text = line(i);
        if (text.substr(0, lead.size()) != lead) continue;
        ReportSection section;
        const std::string_view number = text.substr(lead.size());
        const std::size_t digits = number.find_first_not_of(' ');
        if (digits != std::string_view::npos)
            std::from_chars(number.data() + digits, number.data() + number.size(), section.cut);
        section.heading = i;
        section.first = i > 0 && line(i - 1).empty() ? i - 1 : i;
        if (!sections.empty()) sections.back().end = section.first;
        sections.push_back(section);
    }
    if (!sections.empty()) sections.back().end = count;
    return sections;
}

const ReportSection* SectionHolding(const std::vector<ReportSection>& sections, std::size_t line)
{
    if (sections.empty()) return nullptr;
    const auto after = std::upper_bound(sections.begin(), sections.end(), line,
                                        [](std::size_t at, const ReportSection& s) { return at < s.first; });
    return after == sections.begin() ? &sections.front() : &*(after - 1);
}

// The table lies between the section's rules: the head between the first
// two, the rows between the second and the third.
std::string SectionTable(const ReportSection& section, const LineAt& line, const std::vector<std::string>& head)
{
    std::vector<std::size_t> rules;
    for (std::size_t i = section.heading; i < section.end; ++i)
        if (line(i) == kRuleLine) rules.push_back(i);
    if (rules.size() < 3) return {};
    std::string table = JoinCells(head);
    const std::string cut = std::to_string(section.cut);
    for (std::size_t i = rules[1] + 1; i < rules[2]; ++i) {
        std::vector<std::string> cells = Words(line(i));
        cells.insert(cells.begin(), cut);
        table += JoinCells(cells);
    }
    return table;
}

}  // namespace pravex
