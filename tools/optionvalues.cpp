#include "optionvalues.h"

#include <string_view>

namespace pravex {

namespace {

// Whether the option named so ("--herd", "-o") takes a value; false for a
// flag or a name the program does not know (the parser refuses that itself).
bool TakesValue(const CLI::App& app, const std::string& name)
{
    const CLI::Option* option = app.get_option_no_throw(name);
    return option != nullptr && option->get_type_size_max() > 0;
}

}  // namespace

std::optional<std::string> EmptyOptionValue(const CLI::App& app, int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") break;
        if (word.size() < 2 || word[0] != '-') continue;
        const std::size_t equals = word.find('=');
        const std::string name(word.substr(0, equals));
        if (!TakesValue(app, name)) continue;
        if (equals != std::string_view::npos) {
            if (equals + 1 == word.size()) return name;
        } else if (word.size() == 2 || word[1] == '-') {
            // "-o" or "--output" alone: the next word is its value.
            if (i + 1 < argc && argv[i + 1][0] == '\0') return name;
            ++i;
        }
    }
    return std::nullopt;
}

}  // namespace pravex
