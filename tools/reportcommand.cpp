// pravex-report's run: the Pravex report for scripts and batch work.
//
// Starts from the input window's defaults (or a scenario file, loaded as Load
// Info loads it), applies the options through the entry fields' rules, runs
// the input window's consistency checks and writes the report exactly as the
// report file holds it, computed by the fast engine. Run does it in three
// steps: ParseOptions, BuildScenario, WriteOutput.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "failure/failuretext.h"
#include "scenario/atomicfile.h"
#include "report/csvtable.h"
#include "report/engine/fastreport.h"
#include "numberfields/numberfields.h"
#include "tools/fileclash.h"
#include "tools/optionvalues.h"
#include "plan/plan.h"
#include "tools/reportcommand.h"
#include "tools/toolrun.h"
#include "report/reportlines.h"
#include "scenario/scenario.h"
#include "scenario/scenariofile.h"
#include "tools/standardoutput.h"

#ifndef PRAVEX_VERSION
#define PRAVEX_VERSION "3"
#endif

namespace {

using namespace pravex;

constexpr char kProgram[] = "pravex-report";
constexpr char kScenarioArgument[] = "SCENARIO.PVX";
constexpr int kExitChecks = 1;  // consistency checks and file errors
constexpr int kExitUsage = 2;
// Longer stored reals are noted by their leading digits.
constexpr std::size_t kLongestStoredValueText = 16;

// A failure that ends the run: the exit status and the message shown after the
// program's name.
struct RunError {
    int status;
    std::string message;
};

RunError UsageFailure(const std::string& message)
{
    return {kExitUsage, message + " (see " + kProgram + " --help)"};
}

// Where the report's bytes go: standard output as it is computed, or a file
// replaced safely when the report is complete.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
    virtual void Finish() = 0;
};

// Gathers the bytes into large writes: a report of many short lines
// otherwise spends its time in per-call overhead.
class BufferedSink : public ByteSink {
public:
    void Write(std::string_view bytes) override
    {
        buffer_.append(bytes);
        if (buffer_.size() >= kChunk) Flush();
    }

protected:
    void Flush()
    {
        WriteOut(buffer_);
        buffer_.clear();
    }
    virtual void WriteOut(std::string_view bytes) = 0;

private:
    static constexpr std::size_t kChunk = 1 << 16;
    std::string buffer_;
};

class StdoutSink : public BufferedSink {
public:
    void Finish() override { Flush(); }

private:
    void WriteOut(std::string_view bytes) override { WriteStandardOutput(bytes); }
};

class FileSink : public BufferedSink {
public:
    explicit FileSink(const std::string& path) : file_(path, {FifoOpen::WaitForReader}) {}
    void Finish() override
    {
        Flush();
        file_.Commit();
    }

private:
    void WriteOut(std::string_view bytes) override { file_.Write(bytes); }
    AtomicFile file_;
};

class ReportTextSink : public LineSink {
public:
    explicit ReportTextSink(ByteSink& out) : out_(out) {}
    void Append(std::string_view line) override
    {
        out_.Write(line);
        out_.Write(kLineEnd);
    }

private:
    ByteSink& out_;
};

// A field's value as its entry field would take it: refused with the field's
// own message, otherwise written with the field's write semantics.
void ApplyOption(Scenario& scenario, FieldId id, const std::string& option, const std::string& text)
{
    const FieldSpec& spec = Field(id);
    EntryValue value = ParseEntry(spec, text);
    if (text.find_first_not_of(' ') == std::string::npos) value.status = EntryStatus::NotValid;
    if (value.status == EntryStatus::NotInRange)
        throw UsageFailure("--" + option + " " + text + ": " + EntryMessage(value.status) + " (" +
                           FieldRangeText(spec) + ")");
    if (value.status != EntryStatus::Valid)
        throw UsageFailure("--" + option + " " + text + ": " + EntryMessage(value.status));
    if (spec.kind == FieldKind::Real)
        scenario.WriteReal(id, value.real);
    else
        scenario.WriteInt(id, value.integer);
}

std::vector<std::string> SplitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// The options that set scenario members, in the order --help lists them and
// they are applied. A list's values go to its fields in order.
struct MemberOption {
    const char* name;      // without the dashes
    const char* typeName;  // the value's shape in --help
    const char* help;
    char separator;        // between a list's values
    const char* expected;  // a list's shape in a refusal
    std::vector<FieldId> fields;
};

std::vector<FieldId> PrevalenceFields()
{
    std::vector<FieldId> fields;
    for (int k = 1; k <= kPrevalenceCount; ++k) fields.push_back(PrevalenceField(k));
    return fields;
}

static_assert(kPrevalenceCount == 5, "the --prev texts name five prevalences");

const std::vector<MemberOption>& MemberOptions()
{
    static const std::vector<MemberOption> options{
        {"sens", "X", "Sensitivity of the individual test, 0 to 1", 0, "", {FieldId::Sens}},
        {"spec", "X", "Specificity of the individual test, 0 to 1", 0, "", {FieldId::Spec}},
        {"samples", "START:STOP:STEP", "Sample sizes, 1 to 10000, step 1 to 100", ':', "START:STOP:STEP",
         {FieldId::StartSam, FieldId::StopSam, FieldId::StepSam}},
        {"herd", "N", "Herd (population) size, 1 to 10000", 0, "", {FieldId::PopSize}},
        {"prev", "P1,P2,P3,P4,P5", "The five prevalences, each 0 to 1", ',', "five prevalences P1,P2,P3,P4,P5",
         PrevalenceFields()},
        {"cuts", "START:STOP", "Cut-points, 1 to 10000", ':', "START:STOP", {FieldId::StartCut, FieldId::StopCut}},
    };
    return options;
}

// One option's text into its field, or a list's values into its fields.
void ApplyMemberOption(Scenario& scenario, const MemberOption& option, const std::string& text)
{
    if (option.fields.size() == 1) return ApplyOption(scenario, option.fields.front(), option.name, text);
    const auto parts = SplitOn(text, option.separator);
    if (parts.size() != option.fields.size())
        throw UsageFailure("--" + std::string(option.name) + " " + text + ": expected " + option.expected);
    for (std::size_t i = 0; i < parts.size(); ++i) ApplyOption(scenario, option.fields[i], option.name, parts[i]);
}

// One updating line on a terminal once the report has taken a second.
class ProgressLine {
public:
    ProgressLine() : enabled_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}
    ~ProgressLine()
    {
        if (shown_) std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    }
    void Update(const ReportProgress& p)
    {
        if (!enabled_) return;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        char text[128];
        const int n = std::snprintf(text, sizeof text, "%s: section %d of %d, row %d of %d", kProgram,
                                    p.sectionsDone + (p.sectionsDone < p.sectionsTotal ? 1 : 0), p.sectionsTotal,
                                    p.rowsDone, p.rowsTotal);
        width_ = std::max<std::size_t>(width_, static_cast<std::size_t>(n));
        std::fprintf(stderr, "\r%-*s", static_cast<int>(width_), text);
        std::fflush(stderr);
        shown_ = true;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool shown_ = false;
    std::size_t width_ = 0;
    Clock::time_point start_;
    Clock::time_point last_{};
};

// What the command line asks for.
struct Options {
    std::string scenarioFile, protocol = "without", output, saveScenario, format = "report";
    unsigned threads = 0;
    std::vector<std::optional<std::string>> members;  // by MemberOptions(), when given
};

// --threads: a whole number (blanks around it trimmed, as the fields trim
// them) from 1 to kMaxThreads.
CLI::Validator ThreadCount()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const auto value = WholeNumberValue(text);
            if (!value) return "Value " + text + " is " + NotWholeNumberText(text);
            if (*value < 1 || *value > tool::kMaxThreads)
                return "Value " + text + " not in range 1 to " + std::to_string(tool::kMaxThreads);
            text = std::to_string(*value);
            return {};
        },
        "");
}

// The word among `words` that the option's value is, blanks around it
// trimmed, as the other tools read their words.
std::string WordOption(const char* option, const std::string& text, const std::vector<std::string_view>& words)
{
    const auto index = WordIndex(text, words);
    if (!index) throw UsageFailure("--" + std::string(option) + " " + text + ": " + NotOneOfText(words));
    return std::string(words[*index]);
}

void DeclareOptions(CLI::App& app, Options& o, std::vector<std::string>& memberTexts)
{
    app.set_version_flag("--version", std::string(kProgram) + " " + PRAVEX_VERSION);
    app.add_option(kScenarioArgument, o.scenarioFile, "Scenario file to start from (80-byte record)")->type_name("");
    app.add_option("--protocol", o.protocol, "Sampling with or without replacement (default: without)")
        ->type_name("with|without");
    const auto& members = MemberOptions();
    memberTexts.resize(members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        app.add_option(std::string("--") + members[i].name, memberTexts[i], members[i].help)
            ->type_name(members[i].typeName);
    app.add_option("-o,--output", o.output, "Write the report to FILE instead of standard output")->type_name("FILE");
    app.add_option("--save-scenario", o.saveScenario, "Also save the scenario as an 80-byte .PVX file")
        ->type_name("FILE");
    app.add_option("--format", o.format, "report: the report text (default); csv: one row per cut-point and sample size, "
                   "the exact probabilities to 17 significant digits (HSENS as the upper tail itself)")
        ->type_name("report|csv");
    app.add_option("--threads", o.threads, tool::kThreadsHelp)
        ->type_name("N")->transform(ThreadCount());
    app.footer("Examples:\n"
               "  pravex-report\n"
               "  pravex-report --protocol with --sens 0.9 --spec 0.95 --prev 0.1,0.2,0.3,0.4,0.5 \\\n"
               "                --samples 10:35:10 --cuts 2:2\n"
               "  pravex-report herd.PVX --herd 500 -o report.txt\n"
               "  pravex-report --format csv --samples 10:200:10 > table.csv\n"
               "Exit status: 0 report written, 1 a consistency check or a file error, 2 a usage error.");
}

// The command line read into options. --help and --version end the run with
// status 0 (their text printed), a malformed command line with a RunError.
std::optional<int> ParseOptions(int argc, char** argv, Options& options)
{
    CLI::App app{"Pravex: herd-level (aggregate) sensitivity and specificity.\n"
                 "Writes the report of a scenario: the input window's defaults, or SCENARIO.PVX,\n"
                 "changed by the options below (reals are kept to three decimals, as the\n"
                 "input window's fields keep them).",
                 kProgram};
    std::vector<std::string> memberTexts;
    DeclareOptions(app, options, memberTexts);
    if (const auto misread = MisreadOptionValue(app, argc, argv)) throw UsageFailure(*misread);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // --help and --version: their text is output like a report, failures and all.
        std::ostringstream text;
        const int status = app.exit(e, text, std::cerr);
        try {
            WriteStandardOutput(text.str());
        } catch (const StandardOutputError& failure) {
            throw RunError{kExitChecks, failure.what()};
        }
        return status;
    } catch (const CLI::ParseError& e) {
        throw UsageFailure(e.what());
    }
    // An empty name (an unset variable in "$FILE") is not "no file".
    if (app.count(kScenarioArgument) && options.scenarioFile.empty())
        throw UsageFailure(std::string(kScenarioArgument) + ": " + kEmptyValue);
    options.protocol = WordOption("protocol", options.protocol, {"with", "without"});
    options.format = WordOption("format", options.format, {"report", "csv"});
    if (const auto clash = OutputClash({{kScenarioArgument, options.scenarioFile}},
                                       {{"-o", options.output}, {"--save-scenario", options.saveScenario, true}}))
        throw UsageFailure(*clash);
    for (std::size_t i = 0; i < memberTexts.size(); ++i)
        options.members.push_back(app.count(std::string("--") + MemberOptions()[i].name) ? std::optional(memberTexts[i])
                                                                                          : std::nullopt);
    return std::nullopt;
}

// The stored value as the field shows it ("2.500"), or, for a real too long
// to read at a glance (a text file's bytes read as 9.07e259 give 264
// characters), its six significant digits.
std::string StoredValueText(const Scenario& scenario, FieldId id)
{
    const std::string& text = scenario.Text(id);
    if (Field(id).kind != FieldKind::Real || text.size() <= kLongestStoredValueText)
        return text;
    const std::size_t first = text.find_first_not_of(' ');
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + first, text.data() + text.size(), value);
    return error == std::errc{} ? GeneralText(value, 6) : text;
}

// A member of the scenario file that its entry field refuses reads as 0, as
// on loading into the input window: the report goes on with 0, and standard
// error says which. The options' values are never refused ones, so every
// member refused after them came from the file.
void NoteRefusedMembers(const Scenario& scenario, const std::string& file)
{
    for (FieldId id : RefusedFields(scenario))
        std::cerr << kProgram << ": " << file << ": " << FieldTitle(id) << " reads as 0: its stored value "
                  << StoredValueText(scenario, id) << " lies outside the range (" << FieldRangeText(id) << ")\n";
}

// The defaults or the scenario file, then the protocol and the options, each
// through its entry field's rules.
Scenario BuildScenario(const Options& options)
{
    Scenario scenario;
    if (!options.scenarioFile.empty()) {
        try {
            ApplyRecord(LoadScenarioFile(options.scenarioFile), scenario);
        } catch (const InOutError& e) {
            throw RunError{kExitChecks, options.scenarioFile + ": " + e.what()};
        }
    }
    scenario.Distributions = static_cast<int>(options.protocol == "with" ? SamplingProtocol::WithReplacement
                                                                         : SamplingProtocol::WithoutReplacement);
    for (std::size_t i = 0; i < options.members.size(); ++i)
        if (options.members[i]) ApplyMemberOption(scenario, MemberOptions()[i], *options.members[i]);
    if (!options.scenarioFile.empty()) NoteRefusedMembers(scenario, options.scenarioFile);
    return scenario;
}

void SaveScenario(const Scenario& scenario, const std::string& path)
{
    try {
        SaveScenarioFile(path, RecordFromScenario(scenario), {FifoOpen::WaitForReader});
    } catch (const InOutError& e) {
        throw RunError{kExitChecks, path + ": " + e.what()};
    }
}

// The report or the CSV table, to standard output or to the file replaced
// when it is complete.
void WriteOutput(const ReportPlan& plan, const Options& o)
{
    try {
        std::optional<FileSink> file;
        StdoutSink console;
        if (!o.output.empty()) file.emplace(o.output);
        ByteSink& out = file ? static_cast<ByteSink&>(*file) : console;
        ProgressLine progress;
        FastReportOptions engine;
        engine.threads = o.threads;
        engine.progress = [&progress](const ReportProgress& p) { progress.Update(p); };
        ReportTextSink lines(out);
        if (o.format == "csv") {
            WriteCsvTable(plan, lines, engine);
        } else {
            WriteReportFast(plan, lines, engine);
        }
        out.Finish();
    } catch (const AtomicFileError& e) {
        throw RunError{kExitChecks, AtomicFileMessage(e, o.output)};
    } catch (const std::exception& e) {
        throw RunError{kExitChecks, FailureText(e)};
    }
}

}  // namespace

int pravex::RunReportCommand(int argc, char** argv)
{
    try {
        Options options;
        if (const auto done = ParseOptions(argc, argv, options)) return *done;
        const Scenario scenario = BuildScenario(options);
        if (!options.saveScenario.empty()) SaveScenario(scenario, options.saveScenario);
        const auto failures = CheckScenario(scenario);
        for (const CheckFailure& f : failures) std::cerr << f.message << "\n";
        if (!failures.empty()) return kExitChecks;
        WriteOutput(ResolvePlan(scenario), options);
    } catch (const RunError& e) {
        std::cerr << kProgram << ": " << e.message << "\n";
        return e.status;
    } catch (const std::exception& e) {  // out of memory while reading the scenario, say
        std::cerr << kProgram << ": " << FailureText(e) << "\n";
        return kExitChecks;
    }
    return 0;
}
