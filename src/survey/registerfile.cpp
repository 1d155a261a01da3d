#include "survey/registerfile.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "survey/survey.h"

namespace pravex::survey {

namespace {

constexpr char kSizeColumn[] = "herd_size";
constexpr char kIdColumn[] = "herd_id";
constexpr char kHerdsNamed[] = "herds";

std::int32_t SizeOf(const std::string& field, std::size_t line)
{
    const std::string_view text = csv::Trimmed(field);
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const std::string where = std::string(kSizeColumn) + " \"" + csv::Shown(text) + "\" ";
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        throw RegisterError(csv::AtLine(line, where + "is not a whole number"));
    if (value < 1 || value > kMaxHerds) throw RegisterError(csv::AtLine(line, where + "is out of range (1 to 1000000)"));
    return static_cast<std::int32_t>(value);
}

// The header's columns, then a herd from each record.
class RegisterReader {
public:
    void operator()(const csv::Record& r)
    {
        if (!haveHeader_) return Header(r);
        if (r.fields.size() != columns_)
            throw RegisterError(csv::AtLine(r.line, std::to_string(r.fields.size()) + " fields where the header has " +
                                                        std::to_string(columns_)));
        reg_.sizes.push_back(SizeOf(r.fields[sizeAt_], r.line));
        reg_.ids.push_back(haveId_ ? r.written[idAt_] : std::to_string(reg_.sizes.size()));
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < r.written.size(); ++i)
            if (i != sizeAt_ && !(haveId_ && i == idAt_)) kept.push_back(r.written[i]);
        reg_.kept.push_back(std::move(kept));
    }
    HerdRegister Register() &&
    {
        if (!haveHeader_) throw RegisterError("no header line");
        if (reg_.sizes.empty()) throw RegisterError("no herds listed");
        return std::move(reg_);
    }

private:
    void Header(const csv::Record& r)
    {
        bool haveSize = false;
        for (std::size_t i = 0; i < r.fields.size(); ++i) {
            const std::string_view name = csv::Trimmed(r.fields[i]);
            if (name == kSizeColumn && !haveSize) sizeAt_ = i, haveSize = true;
            else if (name == kIdColumn && !haveId_) idAt_ = i, haveId_ = true;
            else reg_.keptHeader.push_back(r.written[i]);
        }
        if (!haveSize) throw RegisterError(csv::AtLine(r.line, "no herd_size column"));
        columns_ = r.fields.size();
        haveHeader_ = true;
    }

    HerdRegister reg_;
    std::size_t columns_ = 0, sizeAt_ = 0, idAt_ = 0;
    bool haveHeader_ = false, haveId_ = false;
};

// A register lists at most as many herds as a survey's population holds.
csv::Limits Named(csv::Limits limits)
{
    limits.records = std::min(limits.records, static_cast<std::size_t>(kMaxHerds));
    limits.recordsNamed = kHerdsNamed;
    return limits;
}

}  // namespace

HerdRegister ParseRegister(std::string_view text, const csv::Limits& limits)
{
    RegisterReader reader;
    csv::ReadCsvText(text, std::ref(reader), Named(limits));
    return std::move(reader).Register();
}

HerdRegister ReadRegister(const std::string& path, const csv::Limits& limits, PipeRule pipes)
{
    RegisterReader reader;
    csv::ReadCsvFile(path, std::ref(reader), Named(limits), pipes);
    return std::move(reader).Register();
}

}  // namespace pravex::survey
