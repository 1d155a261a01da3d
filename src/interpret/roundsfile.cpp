#include "interpret/roundsfile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace pravex::interpret {

namespace {

std::string_view Trimmed(std::string_view s)
{
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsBlankRecord(const CsvRecord& r) { return r.fields.size() == 1 && Trimmed(r.fields[0]).empty(); }

std::string Where(std::size_t line, const char* column)
{
    return "line " + std::to_string(line) + ", column " + column;
}

std::size_t ColumnOf(const CsvRecord& header, const char* name)
{
    for (std::size_t i = 0; i < header.fields.size(); ++i)
        if (Trimmed(header.fields[i]) == name) return i;
    throw RoundsFileError("line " + std::to_string(header.line) + ": no column " + name);
}

double ProbabilityIn(const CsvRecord& r, std::size_t column, const char* name)
{
    if (column >= r.fields.size()) throw RoundsFileError(Where(r.line, name) + ": missing");
    const std::string_view text = Trimmed(r.fields[column]);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        throw RoundsFileError(Where(r.line, name) + ": \"" + std::string(text) + "\" is not a number");
    if (!(value >= 0 && value <= 1))
        throw RoundsFileError(Where(r.line, name) + ": " + std::string(text) + " is not a probability (0 to 1)");
    return value;
}

}  // namespace

std::vector<CsvRecord> ParseCsv(std::string_view text)
{
    std::vector<CsvRecord> records;
    CsvRecord record{1, {std::string()}};
    std::size_t line = 1;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                record.fields.back() += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                if (ch == '\n') ++line;
                record.fields.back() += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            record.fields.emplace_back();
        } else if (ch == '\n') {
            records.push_back(std::move(record));
            record = CsvRecord{++line, {std::string()}};
        } else {
            record.fields.back() += ch;
        }
    }
    if (quoted) throw RoundsFileError("line " + std::to_string(record.line) + ": a quote is not closed");
    if (!IsBlankRecord(record)) records.push_back(std::move(record));
    return records;
}

std::vector<Round> ParseRounds(std::string_view text)
{
    std::vector<CsvRecord> records = ParseCsv(text);
    std::erase_if(records, IsBlankRecord);
    if (records.empty()) throw RoundsFileError("line 1: no header (the columns herd_sensitivity, herd_specificity)");
    const std::size_t sens = ColumnOf(records[0], kSensColumn), spec = ColumnOf(records[0], kSpecColumn);
    std::vector<Round> rounds;
    for (std::size_t i = 1; i < records.size(); ++i)
        rounds.push_back({ProbabilityIn(records[i], sens, kSensColumn), ProbabilityIn(records[i], spec, kSpecColumn)});
    return rounds;
}

std::vector<Round> ReadRounds(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RoundsFileError(std::strerror(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw RoundsFileError(std::strerror(errno));
    return ParseRounds(text);
}

}  // namespace pravex::interpret
