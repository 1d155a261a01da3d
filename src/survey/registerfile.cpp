#include "survey/registerfile.h"

#include <charconv>

#include "survey/survey.h"

namespace pravex::survey {

namespace {

constexpr char kSizeColumn[] = "herd_size";
constexpr char kIdColumn[] = "herd_id";

// The fields of one line, each as written (quotes kept).
std::vector<std::string> SplitFields(std::string_view line, std::size_t number)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char ch : line) {
        if (ch == '"') quoted = !quoted;
        if (ch == ',' && !quoted) {
            fields.emplace_back();
            continue;
        }
        fields.back() += ch;
    }
    if (quoted) throw RegisterError("line " + std::to_string(number) + ": a quote is not closed");
    return fields;
}

// A field's value: the quotes of a quoted field removed, "" read as ".
std::string Unquoted(const std::string& field)
{
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') return field;
    std::string out;
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
        out += field[i];
        if (field[i] == '"') ++i;
    }
    return out;
}

std::string Trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::int32_t SizeOf(const std::string& field, std::size_t number)
{
    const std::string text = Trimmed(Unquoted(field));
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const std::string where = "line " + std::to_string(number) + ": " + kSizeColumn + " \"" + text + "\" ";
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        throw RegisterError(where + "is not a whole number");
    if (value < 1 || value > kMaxHerds) throw RegisterError(where + "is out of range (1 to 1000000)");
    return static_cast<std::int32_t>(value);
}

}  // namespace

HerdRegister ParseRegister(std::string_view text)
{
    HerdRegister reg;
    std::vector<std::string> header;
    std::size_t sizeAt = 0, idAt = 0, number = 0, herdLine = 0;
    bool haveHeader = false, haveId = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        std::vector<std::string> fields = SplitFields(line, number);
        if (!haveHeader) {
            header = fields;
            bool haveSize = false;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const std::string name = Trimmed(Unquoted(fields[i]));
                if (name == kSizeColumn && !haveSize) sizeAt = i, haveSize = true;
                else if (name == kIdColumn && !haveId) idAt = i, haveId = true;
                else reg.keptHeader.push_back(fields[i]);
            }
            if (!haveSize) throw RegisterError("line " + std::to_string(number) + ": no herd_size column");
            haveHeader = true;
            continue;
        }
        if (fields.size() != header.size())
            throw RegisterError("line " + std::to_string(number) + ": " + std::to_string(fields.size()) +
                                " fields where the header has " + std::to_string(header.size()));
        ++herdLine;
        reg.sizes.push_back(SizeOf(fields[sizeAt], number));
        reg.ids.push_back(haveId ? fields[idAt] : std::to_string(herdLine));
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (i != sizeAt && !(haveId && i == idAt)) kept.push_back(fields[i]);
        reg.kept.push_back(std::move(kept));
    }
    if (!haveHeader) throw RegisterError("no header line");
    if (reg.sizes.empty()) throw RegisterError("no herds listed");
    if (reg.sizes.size() > static_cast<std::size_t>(kMaxHerds)) throw RegisterError("more than 1000000 herds");
    return reg;
}

}  // namespace pravex::survey
