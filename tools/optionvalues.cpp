#include "tools/optionvalues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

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

// A word that names an option the program does not know: "--" and a name,
// or "-" and a letter that is not one of its short options ("-ofile" is -o
// with the value "file"). A lone "-" is a value.
bool UnknownOptionWord(const CLI::App& app, std::string_view word, const std::string& name)
{
    if (word.size() < 2 || word[0] != '-') return false;
    if (word[1] == '-') return app.get_option_no_throw(name) == nullptr;
    return app.get_option_no_throw(std::string(word.substr(0, 2))) == nullptr;
}

// "--herd: unknown option; did you mean --herds or --herd-size?"
std::string UnknownOptionText(const CLI::App& app, const std::string& name)
{
    std::string text = name + ": " + kUnknownOption;
    const auto nearest = NearestOptionNames(app, name.substr(std::min(name.find_first_not_of('-'), name.size())));
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        text += i == 0 ? "; did you mean " : i + 1 == nearest.size() ? " or " : ", ";
        text += "--" + nearest[i];
    }
    return nearest.empty() ? text : text + "?";
}

// The refusal of the first misread value: an empty one ("-o: empty value",
// the name as written) and, when asked, an unknown option or an option taken
// for a value ("--output needs a value").
std::optional<std::string> FirstMisreadValue(const CLI::App& app, int argc, const char* const* argv,
                                             bool optionsAsValues)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") break;
        if (word.size() < 2 || word[0] != '-') continue;
        const std::size_t equals = word.find('=');
        const std::string name(word.substr(0, equals));
        if (optionsAsValues && UnknownOptionWord(app, word, name)) return UnknownOptionText(app, name);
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

// Names that two Pravex tools give to the same value, so that a name from one
// tool typed into another points to the other's.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSameValueNames{{
    {"herd", "herd-size"},                // pravex-design, -interpret, -report; pravex-survey
    {"prev", "prevalence"},               // pravex-report; the others
    {"cuts", "cut-point"},                // pravex-report; pravex-interpret, -survey
    {"target-sens", "target-herd-sens"},  // pravex-design; pravex-survey
    {"target-spec", "target-herd-spec"},
}};

bool SameValueNames(std::string_view a, std::string_view b)
{
    return std::any_of(kSameValueNames.begin(), kSameValueNames.end(), [&](const auto& names) {
        return (names.first == a && names.second == b) || (names.first == b && names.second == a);
    });
}

// A misspelling: at most one edit in three letters of the typed name, and at
// most this many ("--herd" is no misspelling of --help).
constexpr std::size_t kMostEdits = 2;
constexpr std::size_t kLettersPerEdit = 3;
// A name shorter than this is no beginning of another.
constexpr std::size_t kShortestBeginning = 3;

bool Begins(std::string_view text, std::string_view start)
{
    return start.size() >= kShortestBeginning && text.substr(0, start.size()) == start;
}

// The program's long names, in the order of --help.
std::vector<std::string> LongNames(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options())
        for (const std::string& name : option->get_lnames()) names.push_back(name);
    return names;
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

std::size_t EditDistance(std::string_view a, std::string_view b)
{
    // Three rows of the table: the row before the last, the last, this one.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    std::iota(last.begin(), last.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

std::vector<std::string> NearestOptionNames(const CLI::App& app, std::string_view typed)
{
    struct Candidate {
        int tier;  // 0 a misspelling, 1 another tool's name, 2 a beginning
        std::size_t edits;
        std::size_t order;
        std::string name;
    };
    std::vector<Candidate> found;
    const std::vector<std::string> names = LongNames(app);
    for (std::size_t order = 0; order < names.size(); ++order) {
        const std::string& name = names[order];
        const std::size_t edits = EditDistance(typed, name);
        if (edits <= kMostEdits && edits * kLettersPerEdit <= typed.size())
            found.push_back({0, edits, order, name});
        else if (SameValueNames(typed, name))
            found.push_back({1, edits, order, name});
        else if (Begins(name, typed) || Begins(typed, name))
            found.push_back({2, edits, order, name});
    }
    const bool closer = std::any_of(found.begin(), found.end(), [](const Candidate& c) { return c.tier < 2; });
    if (closer) std::erase_if(found, [](const Candidate& c) { return c.tier == 2; });
    std::stable_sort(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) {
        return std::tie(x.tier, x.edits, x.order) < std::tie(y.tier, y.edits, y.order);
    });
    std::vector<std::string> nearest;
    for (std::size_t i = 0; i < found.size() && i < kMostSuggestions; ++i) nearest.push_back(found[i].name);
    return nearest;
}

std::optional<std::size_t> WordIndex(std::string_view text, const std::vector<std::string_view>& words)
{
    const auto it = std::find(words.begin(), words.end(), TrimmedValue(text));
    if (it == words.end()) return std::nullopt;
    return static_cast<std::size_t>(it - words.begin());
}

std::string NotOneOfText(const std::vector<std::string_view>& words)
{
    std::string text = "not one of ";
    for (std::size_t i = 0; i < words.size(); ++i) (text += i == 0 ? "" : ", ") += words[i];
    return text;
}

std::string_view TrimmedValue(std::string_view text) { return forms::Trimmed(text); }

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

std::string NotWholeNumberText(std::string_view text) { return forms::NotWholeNumberText(text); }

}  // namespace pravex
