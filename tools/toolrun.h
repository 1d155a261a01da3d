// What every Pravex command-line tool does around its own computation: the
// exit statuses, refusing an option's value in one wording, reading a
// number the way the input window's fields read it and a word among the
// option's words, parsing the command line (misread values and unknown
// options refused first, --help and --version written as an answer is),
// refusing outputs onto the inputs, and writing the answer to standard output
// or through the atomic save.
#pragma once

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "tools/fileclash.h"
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
// number", "out of range"). A whole number beyond the type is its lowest or
// highest value, so that the caller's range check refuses it with the range
// ("--herd 9223372036854775807: out of range (1 to 1000000)").
template <class T>
T Parse(const std::string& option, const std::string& given)
{
    if constexpr (std::is_integral_v<T>) {
        static_assert(std::is_signed_v<T> && sizeof(T) <= sizeof(long long));
        const auto value = WholeNumberValue(given);
        if (!value) Refuse(option, given, NotWholeNumberText(given));
        return static_cast<T>(std::clamp<long long>(*value, std::numeric_limits<T>::min(),
                                                    std::numeric_limits<T>::max()));
    } else {
        const std::string_view text = TrimmedValue(given);
        T value{};
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (ec == std::errc::result_out_of_range) Refuse(option, given, "out of range");
        if (ec != std::errc() || ptr != end || text.empty()) Refuse(option, given, "not a number");
        return value;
    }
}

// The position of the word among `words` that the value is, blanks around it
// trimmed, or a usage error: "--format xml: not one of text, csv".
std::size_t WordChoice(const std::string& option, const std::string& given, const std::vector<std::string_view>& words);

// The word itself: Word("format", " csv", {"text", "csv"}) is "csv".
std::string Word(const std::string& option, const std::string& given, std::initializer_list<std::string_view> words);

// The choice whose name the value is: Choice("model", "exact ", models, ModelName).
template <class T, std::size_t N>
T Choice(const std::string& option, const std::string& given, const std::array<T, N>& choices, const char* (*nameOf)(T))
{
    std::vector<std::string_view> words;
    for (const T& choice : choices) words.push_back(nameOf(choice));
    return choices[WordChoice(option, given, words)];
}

// The most threads --threads may ask for: far beyond any machine's CPUs, low
// enough that a mistyped count starts no runaway number of threads.
inline constexpr unsigned kMaxThreads = 1024;
inline constexpr char kThreadsHelp[] = "Threads for the computation (default: every CPU the program may run on)";

// --threads N, its text kept in `text` for ThreadsOf.
void AddThreadsOption(CLI::App& app, std::string& text);

// The threads --threads asks for, 1 to kMaxThreads ("--threads 0: out of
// range (1 to 1024)"); 0 when it is not given, for every CPU the program may
// run on (ToolThreads).
unsigned ThreadsOf(const std::string& text);

// A probability, 0 to 1 ("out of range (0 to 1)" otherwise).
double Proportion(const std::string& option, const std::string& text);

// Writes "program: message (see program --help)" to standard error; kExitUsage.
int Usage(const char* program, const std::string& message);

// A usage error for the first output that names an input's file or an
// earlier output's (OutputClash words it); checked before anything is read
// or written.
void CheckOutputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

// Parses the command line. Nothing when the tool goes on; otherwise its exit
// status: --help and --version written to standard output (kExitFile with
// the reason when that fails), or a refused line (kExitUsage, said on
// standard error).
std::optional<int> ParseCommandLine(CLI::App& app, const char* program, int argc, char** argv);

// The answer to `output` through the atomic save, or to standard output
// when no file is named.
void Emit(const std::string& bytes, const std::string& output);

}  // namespace pravex::tool
