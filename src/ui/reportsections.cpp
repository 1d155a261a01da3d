#include "reportsections.h"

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

// The head's third line names the columns; the rows lie between the head
// and the closing rule.
std::string SectionTable(const ReportSection& section, const LineAt& line)
{
    std::vector<std::string> head{kHeadSampleCell, kHeadHspecCell};
    // "size:", HSPEC's heading, then the five HSENS headings.
    const std::vector<std::string> headings = Words(line(section.head + 2));
    for (std::size_t k = 2; k < headings.size(); ++k) head.push_back(kHeadHsensCell + headings[k]);
    std::string table = JoinCells(head);
    for (std::size_t i = section.rows; i < section.rowsEnd; ++i) table += JoinCells(Words(line(i)));
    return table;
}

}  // namespace pravex
