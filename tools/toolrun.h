// What every Pravex command-line tool does around its own computation: the
// exit statuses, refusing an option's value in one wording, reading a
// number the way the input window's fields read it, parsing the command line
// (misread values refused first, --help and --version written as an answer
// is), and writing the answer to standard output or through the atomic save.
#pragma once

#include <CLI/CLI.hpp>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "tools/optionvalues.h"

namespace pravex::tool {

inline constexpr int kExitAnswer = 0;
inline constexpr int kExitFile = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNone = 3;  // the tool's search found nothing that meets

// A bad option or value: its message, without the program's name.
struct UsageError {
    std::string message;
};

// "--option text: why".
[[noreturn]] void Refuse(const std::string& option, const std::string& text, const std::string& why);

// The whole text as a number, blanks around it trimmed as the fields trim
// them, or a usage error naming the option ("not a number", "not a whole
// number", "out of range").
template <class T>
T Parse(const std::string& option, const std::string& given)
{
    const std::string_view text = TrimmedValue(given);
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc::result_out_of_range) Refuse(option, given, "out of range");
    if (ec != std::errc() || ptr != end || text.empty())
        Refuse(option, given, std::is_integral_v<T> ? NotWholeNumberText(given) : "not a number");
    return value;
}

// A probability, 0 to 1 ("out of range (0 to 1)" otherwise).
double Proportion(const std::string& option, const std::string& text);

// Writes "program: message (see program --help)" to standard error; kExitUsage.
int Usage(const char* program, const std::string& message);

// Parses the command line. Nothing when the tool goes on; otherwise its exit
// status: --help and --version written to standard output (kExitFile with
// the reason when that fails), or a refused line (kExitUsage, said on
// standard error).
std::optional<int> ParseCommandLine(CLI::App& app, const char* program, int argc, char** argv);

// The answer to `output` through the atomic save, or to standard output
// when no file is named.
void Emit(const std::string& bytes, const std::string& output);

}  // namespace pravex::tool
