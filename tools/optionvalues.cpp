#include "tools/optionvalues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace pravex {

namespace {

// The option named so ("--herd", "-o") when it takes a value, a flag too
// ("--table=false"); nothing for a name the program does not know (the parser
// refuses that itself).
const CLI::Option* ValueOption(const CLI::App& app, const std::string& name)
{
    const CLI::Option* option = app.get_option_no_throw(name);
    return option != nullptr && option->get_type_size_max() > 0 ? option : nullptr;
}

// A word that the parser reads as an option, never as a value.
bool IsOptionWord(const CLI::App& app, std::string_view word)
{
    if (word.size() >= 2 && word[0] == '-' && word[1] == '-') return true;
    return word.size() >= 2 && word[0] == '-' && app.get_option_no_throw(std::string(word)) != nullptr;
}

std::string LongName(const CLI::Option& option, const std::string& written)
{
    const auto& names = option.get_lnames();
    return names.empty() ? written : "--" + names.front();
}

// The refusal of the first misread value: an empty one ("-o: empty value",
// the name as written) and, when asked, an option taken for a value
// ("--output needs a value").
std::optional<std::string> FirstMisreadValue(const CLI::App& app, int argc, const char* const* argv,
                                             bool optionsAsValues)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") break;
        if (word.size() < 2 || word[0] != '-') continue;
        const std::size_t equals = word.find('=');
        const std::string name(word.substr(0, equals));
        const CLI::Option* option = ValueOption(app, name);
        if (option == nullptr) continue;
        if (equals != std::string_view::npos) {
            if (equals + 1 == word.size()) return name + ": " + kEmptyValue;
        } else if (word.size() == 2 || word[1] == '-') {
            // "-o" or "--output" alone: the next word is its value.
            // A flag takes no next word ("--table --herd 5"); a bool one still takes "=false".
            const bool takesNextWord = option->get_items_expected_max() > 0;
            if (takesNextWord && i + 1 < argc && argv[i + 1][0] == '\0') return name + ": " + kEmptyValue;
            if (optionsAsValues && takesNextWord && (i + 1 == argc || IsOptionWord(app, argv[i + 1])))
                return LongName(*option, name) + " " + kNeedsValue;
            if (takesNextWord) ++i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> EmptyOptionValue(const CLI::App& app, int argc, const char* const* argv)
{
    const auto refusal = FirstMisreadValue(app, argc, argv, false);
    if (!refusal) return std::nullopt;
    return refusal->substr(0, refusal->rfind(std::string(": ") + kEmptyValue));
}

std::optional<std::string> MisreadOptionValue(const CLI::App& app, int argc, const char* const* argv)
{
    return FirstMisreadValue(app, argc, argv, true);
}

std::string_view TrimmedValue(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

std::optional<long long> WholeNumberValue(std::string_view text)
{
    const std::string_view t = TrimmedValue(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || end != t.data() + t.size()) return std::nullopt;
    // Digits beyond the type are still a whole number, outside any range.
    if (error == std::errc::result_out_of_range)
        return t.front() == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    if (error != std::errc()) return std::nullopt;
    return value;
}

std::string NotWholeNumberText(std::string_view text)
{
    const std::string_view t = TrimmedValue(text);
    double value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    // Beyond 1e15 a double's text would no longer be the number meant.
    constexpr double kLargestHinted = 1e15;
    if (t.empty() || error != std::errc() || end != t.data() + t.size() || !(std::fabs(value) <= kLargestHinted) ||
        value != std::trunc(value))
        return kNotWholeNumber;
    return std::string(kNotWholeNumber) + " (write a whole number, like " +
           std::to_string(static_cast<long long>(value)) + ")";
}

}  // namespace pravex
