#include "forms/field.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "numberfields/decimals.h"
#include "scenario/scenario.h"

namespace pravex::forms {

namespace {

// What an empty entry says in a window, before what the field takes.
constexpr char kNoEntry[] = "No value entered";
constexpr char kNotANumber[] = "not a number";
// Beyond 1e15 a double's text would no longer be the whole number meant.
constexpr double kLargestHinted = 1e15;

FieldError ErrorOf(const Field& field, Problem problem, std::string_view text, const Bound& bound)
{
    return FieldError{field.key, problem, std::string(text), bound, {}};
}

std::string RangeText(const Bound& bound)
{
    if (bound.lowOpen || bound.highOpen)
        return (bound.lowOpen ? "above " : "from ") + NumberText(bound.low) + ", " +
               (bound.highOpen ? "below " : "at most ") + NumberText(bound.high);
    return NumberText(bound.low) + " to " + NumberText(bound.high);
}

bool Within(double value, const Bound& bound)
{
    return (bound.lowOpen ? value > bound.low : value >= bound.low) &&
           (bound.highOpen ? value < bound.high : value <= bound.high);
}

std::string Lowercase(std::string text)
{
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace

std::string NotWholeNumberText(std::string_view given)
{
    const std::string_view t = Trimmed(given);
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !(std::fabs(value) <= kLargestHinted) ||
        value != std::trunc(value))
        return kNotWholeNumber;
    return std::string(kNotWholeNumber) + " (write a whole number, like " +
           std::to_string(static_cast<long long>(value)) + ")";
}

std::string IgnoredText(const Field& field, const std::string& ignoredBy)
{
    return ignoredBy + " does not use the " + Lowercase(field.title) + "; --" + field.option + " ignored";
}

void SetTips(std::span<Field> fields, std::span<const FieldTip> tips)
{
    if (fields.size() != tips.size()) throw std::logic_error("a tooltip column of another length");
    for (Field& f : fields) {
        const FieldTip* row = nullptr;
        for (const FieldTip& t : tips)
            if (std::string_view(f.key) == t.key) row = &t;
        if (!row) throw std::logic_error(std::string("no tooltip for ") + f.key);
        f.tip = row->tip;
        f.tipTakes = row->takes;
    }
}

std::string ToolTipText(const Field& field)
{
    const std::string takes = field.tipTakes.empty() ? TakesText(field, FixedBound(field)) : field.tipTakes;
    return field.tip + "\nTakes " + takes + ".\nCommand line: --" + field.option + " " + field.valueName;
}

const Field& FieldOf(FieldTable table, std::string_view key)
{
    for (const Field& f : table)
        if (key == f.key) return f;
    throw std::logic_error("no field " + std::string(key));
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

std::string NumberText(double value)
{
    return PlainDecimal(value);
}

Bound FixedBound(const Field& field) { return {field.low, field.high, {}, field.lowOpen, field.highOpen}; }

std::string TakesText(const Field& field, const Bound& bound)
{
    switch (field.kind) {
    case Kind::Choice: return std::string("one of ") + field.choices;
    case Kind::File: return "the name of a file";
    case Kind::Count: break;
    case Kind::Proportion:
    case Kind::Cost:
        return std::string("a number ") + (bound.lowOpen || bound.highOpen ? "" : "from ") + RangeText(bound) +
               (bound.by.empty() ? "" : " (" + bound.by + ")");
    }
    return "a whole number from " + RangeText(bound) + (bound.by.empty() ? "" : " (" + bound.by + ")");
}

std::string CommandLineText(const Field& field, const FieldError& error)
{
    const std::string option = std::string("--") + field.option;
    const std::string head = option + " " + error.text + ": ";
    const std::string& with = error.with.commandLine;
    switch (error.problem) {
    case Problem::Needed:
        if (error.neededBy.empty()) return option + " is needed" + (with.empty() ? "" : " (" + with + ")");
        return option + ": " + error.neededBy + " needs a " + Lowercase(field.title);
    case Problem::NotUsedWith: return option + ": not used with " + with;
    case Problem::BelongsTo: return option + " belongs to " + with;
    case Problem::NeedsOther: return option + " needs " + with;
    case Problem::Empty: return head + kEmptyValue;
    case Problem::NotOneOf: return head + "not one of " + field.choices;
    case Problem::NotValid: return head + (field.kind == Kind::Count ? NotWholeNumberText(error.text) : kNotANumber);
    case Problem::OutOfRange: break;
    }
    const Bound& b = error.bound;
    return head + "out of range (" + RangeText(b) + (b.by.empty() ? "" : ", " + b.by) + ")";
}

std::string WindowText(const Field& field, const FieldError& error)
{
    const std::string& with = error.with.window;
    switch (error.problem) {
    case Problem::NotUsedWith: return std::string(field.title) + ": not used with " + with;
    case Problem::BelongsTo: return std::string(field.title) + ": belongs to " + with;
    case Problem::NeedsOther: return std::string(field.title) + ": needs " + with;
    case Problem::Empty:
    case Problem::NotValid:
    case Problem::OutOfRange:
    case Problem::Needed:
    case Problem::NotOneOf: break;
    }
    const char* why = kMessageNotValid;
    if (error.problem == Problem::Empty || error.problem == Problem::Needed) why = kNoEntry;
    if (error.problem == Problem::OutOfRange) why = kMessageNotInRange;
    return std::string(why) + ". " + field.title + " takes " + TakesText(field, error.bound) + ".";
}

double ReadNumber(const Field& field, std::string_view text, const Bound& bound)
{
    const std::string_view t = Trimmed(text);
    if (t.empty()) throw ErrorOf(field, Problem::Empty, text, bound);
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (end != t.data() + t.size() || (ec != std::errc() && ec != std::errc::result_out_of_range) ||
        std::isnan(value))
        throw ErrorOf(field, Problem::NotValid, text, bound);
    if (ec == std::errc::result_out_of_range || !Within(value, bound))
        throw ErrorOf(field, Problem::OutOfRange, text, bound);
    return value == 0 ? 0.0 : value;  // "-0" is the number 0
}

std::int64_t ReadCount(const Field& field, std::string_view text, const Bound& bound)
{
    const std::string_view t = Trimmed(text);
    if (t.empty()) throw ErrorOf(field, Problem::Empty, text, bound);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (end != t.data() + t.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        throw ErrorOf(field, Problem::NotValid, text, bound);
    // Digits beyond the type are a whole number too, outside any range.
    if (ec == std::errc::result_out_of_range || !Within(static_cast<double>(value), bound))
        throw ErrorOf(field, Problem::OutOfRange, text, bound);
    return value;
}

FormTexts::FormTexts(FieldTable table) : table_(table)
{
    for (const Field& f : table) texts_.emplace(f.key, f.defaultText);
}

const std::string& FormTexts::Text(std::string_view key) const
{
    const auto at = texts_.find(key);
    if (at == texts_.end()) throw std::logic_error("no field " + std::string(key));
    return at->second;
}

void FormTexts::Set(std::string_view key, std::string text)
{
    const auto at = texts_.find(key);
    if (at == texts_.end()) throw std::logic_error("no field " + std::string(key));
    at->second = std::move(text);
}

}  // namespace pravex::forms
