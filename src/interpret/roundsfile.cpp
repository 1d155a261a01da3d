#include "interpret/roundsfile.h"

#include <charconv>
#include <optional>

namespace pravex::interpret {

namespace {

constexpr char kRoundsNamed[] = "rounds";

std::string Where(std::size_t line, const char* column) { return "line " + std::to_string(line) + ", column " + column; }

std::size_t ColumnOf(const csv::Record& header, const char* name)
{
    for (std::size_t i = 0; i < header.fields.size(); ++i)
        if (csv::Trimmed(header.fields[i]) == name) return i;
    throw RoundsFileError(csv::AtLine(header.line, std::string("no column ") + name));
}

double ProbabilityIn(const csv::Record& r, std::size_t column, const char* name)
{
    if (column >= r.fields.size()) throw RoundsFileError(Where(r.line, name) + ": missing");
    const std::string_view text = csv::Trimmed(r.fields[column]);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        throw RoundsFileError(Where(r.line, name) + ": \"" + csv::Shown(text) + "\" is not a number");
    if (!(value >= 0 && value <= 1))
        throw RoundsFileError(Where(r.line, name) + ": " + std::string(text) + " is not a probability (0 to 1)");
    return value;
}

// The header's columns, then a round from each record.
class RoundsReader {
public:
    void operator()(const csv::Record& r)
    {
        if (!columns_) {
            columns_ = {ColumnOf(r, kSensColumn), ColumnOf(r, kSpecColumn)};
            return;
        }
        rounds_.push_back({ProbabilityIn(r, columns_->first, kSensColumn), ProbabilityIn(r, columns_->second, kSpecColumn)});
    }
    std::vector<Round> Rounds() &&
    {
        if (!columns_) throw RoundsFileError("line 1: no header (the columns herd_sensitivity, herd_specificity)");
        return std::move(rounds_);
    }

private:
    std::optional<std::pair<std::size_t, std::size_t>> columns_;  // sensitivity, specificity
    std::vector<Round> rounds_;
};

csv::Limits Named(csv::Limits limits)
{
    limits.recordsNamed = kRoundsNamed;
    return limits;
}

}  // namespace

std::vector<Round> ParseRounds(std::string_view text, const csv::Limits& limits)
{
    RoundsReader reader;
    csv::ReadCsvText(text, std::ref(reader), Named(limits));
    return std::move(reader).Rounds();
}

std::vector<Round> ReadRounds(const std::string& path, const csv::Limits& limits)
{
    RoundsReader reader;
    csv::ReadCsvFile(path, std::ref(reader), Named(limits));
    return std::move(reader).Rounds();
}

}  // namespace pravex::interpret
