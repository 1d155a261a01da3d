#include "tools/toolrun.h"

#include <iostream>
#include <sstream>
#include <utility>

#include "scenario/atomicfile.h"
#include "tools/standardoutput.h"

namespace pravex::tool {

void Refuse(const std::string& option, const std::string& text, const std::string& why)
{
    throw UsageError{"--" + option + " " + text + ": " + why};
}

std::size_t WordChoice(const std::string& option, const std::string& given, const std::vector<std::string_view>& words)
{
    const auto index = WordIndex(given, words);
    if (!index) Refuse(option, given, NotOneOfText(words));
    return *index;
}

std::string Word(const std::string& option, const std::string& given, std::initializer_list<std::string_view> words)
{
    const std::vector<std::string_view> choices(words);
    return std::string(choices[WordChoice(option, given, choices)]);
}

void CheckOutputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs)
{
    if (auto clash = OutputClash(inputs, outputs)) throw UsageError{std::move(*clash)};
}

void AddThreadsOption(CLI::App& app, std::string& text)
{
    app.add_option("--threads", text, kThreadsHelp)->type_name("N");
}

unsigned ThreadsOf(const std::string& text)
{
    if (text.empty()) return 0;
    const auto threads = Parse<std::int64_t>("threads", text);
    if (threads < 1 || threads > kMaxThreads)
        Refuse("threads", text, "out of range (1 to " + std::to_string(kMaxThreads) + ")");
    return static_cast<unsigned>(threads);
}

double Proportion(const std::string& option, const std::string& text)
{
    const double v = Parse<double>(option, text);
    if (!(v >= 0 && v <= 1)) Refuse(option, text, "out of range (0 to 1)");
    return v;
}

int Usage(const char* program, const std::string& message)
{
    std::cerr << program << ": " << message << " (see " << program << " --help)\n";
    return kExitUsage;
}

std::optional<int> ParseCommandLine(CLI::App& app, const char* program, int argc, char** argv)
{
    if (const auto misread = MisreadOptionValue(app, argc, argv)) return Usage(program, *misread);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // --help and --version: their text is output like an answer, failures and all.
        std::ostringstream text;
        const int status = app.exit(e, text, std::cerr);
        try {
            WriteStandardOutput(text.str());
        } catch (const StandardOutputError& failure) {
            std::cerr << program << ": " << failure.what() << "\n";
            return kExitFile;
        }
        return status;
    } catch (const CLI::ParseError& e) {
        return Usage(program, e.what());
    }
    return std::nullopt;
}

void Emit(const std::string& bytes, const std::string& output)
{
    if (!output.empty()) {
        WriteFileAtomically(output, bytes, {FifoOpen::WaitForReader});
        return;
    }
    WriteStandardOutput(bytes);
}

}  // namespace pravex::tool
