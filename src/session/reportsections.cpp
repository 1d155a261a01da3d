#include "session/reportsections.h"

#include <sstream>

#include "report/section.h"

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

// The rows lie between the table's head and its closing rule.
std::string SectionTable(const ReportSection& section, const LineAt& line, const std::vector<std::string>& head)
{
    std::string table = JoinCells(head);
    const std::string cut = std::to_string(section.cut);
    for (std::size_t i = section.rows; i < section.rowsEnd; ++i) {
        std::vector<std::string> cells = Words(line(i));
        cells.insert(cells.begin(), cut);
        table += JoinCells(cells);
    }
    return table;
}

}  // namespace pravex
