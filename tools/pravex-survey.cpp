// pravex-survey: surveys of many herds (evaluate, design, least cost, herd
// registers), for plans and scripts.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "failure/failuretext.h"
#include "scenario/atomicfile.h"
#include "tools/toolrun.h"
#include "tools/progressline.h"
#include "survey/registerfile.h"
#include "design/shownvalue.h"
#include "tools/standardoutput.h"
#include "survey/survey.h"
#include "survey/surveyanswer.h"
#include "forms/surveyform.h"

#ifndef PRAVEX_VERSION
// Stands in only when the build defines no version itself; Run prints it after the program's name
// for --version.
#define PRAVEX_VERSION "3"
#endif

namespace {

using namespace pravex;
using namespace pravex::survey;
using namespace pravex::tool;

constexpr char kProgram[] = "pravex-survey";


// The options' texts as given; empty when not given. The survey's own
// entries are the form's, in the order of its table.
struct OptionTexts {
    std::vector<std::string> fields = std::vector<std::string>(forms::SurveyFields().size());
    std::string registerFile, herdsOut, format, output, threads;
    bool table = false;
};

// Adds to the survey's plan what only this command needs. Zero threads means --threads was not
// given; a given value is at least 1.
struct Plan : SurveyPlan {
    bool csv = false;
    unsigned threads = 0;
};

struct Output {
    std::string answer;  // text or CSV
    std::string herds;   // --herds-out
    // False becomes exit status kExitNone in Run, after the answer has been written all the same.
    bool found = true;
};

using tool::Refuse;
// For refusals that concern a combination rather than one value. The using-declaration above is
// needed beside it: without it this overload would hide the three-argument Refuse of pravex::tool.
[[noreturn]] void Refuse(const std::string& message) { throw UsageError{message}; }

// ------------------------------------------------------------ the plan

// The form with the options' texts; a register once read gives its herds.
forms::SurveyForm FormOf(const OptionTexts& t, std::optional<std::int64_t> registerHerds = std::nullopt)
{
    forms::SurveyForm form;
    const forms::FieldTable fields = forms::SurveyFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (t.fields[i].empty()) continue;
        // Given, an option has a value: blanks alone are none.
        if (forms::Trimmed(t.fields[i]).empty())
            throw UsageError{forms::CommandLineText(fields[i], {fields[i].key, forms::Problem::Empty, t.fields[i]})};
        form.Set(fields[i].key, t.fields[i]);
    }
    form.SetRegister(!t.registerFile.empty(), registerHerds);
    return form;
}

// The plan as the form reads it, its errors in the command line's words.
SurveyPlan SurveyPlanOf(const forms::SurveyForm& form)
{
    auto read = form.Read();
    if (const auto* error = std::get_if<forms::FieldError>(&read))
        throw UsageError{forms::CommandLineText(forms::FieldOf(forms::SurveyFields(), error->key), *error)};
    return std::get<SurveyPlan>(read);
}

// The options beside the form's: the table, the herds' file, the format and
// the threads.
void ReadRunOptions(const OptionTexts& t, Plan& p)
{
    if (t.table && p.mode != Mode::LeastCost) Refuse(forms::kTableBelongsText);
    if (!t.herdsOut.empty() && p.mode != Mode::Register) Refuse("--herds-out belongs to --register");
    p.csv = !t.format.empty() && Word("format", t.format, {"text", "csv"}) == "csv";
    p.table = t.table;
    p.threads = ThreadsOf(t.threads);
}

Plan PlanOf(const OptionTexts& t)
{
    Plan p;
    static_cast<SurveyPlan&>(p) = SurveyPlanOf(FormOf(t));
    ReadRunOptions(t, p);
    return p;
}


// The register, its errors naming the file.
HerdRegister RegisterFile(const std::string& path)
{
    try {
        return ReadRegister(path);
    } catch (const RegisterError& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// ------------------------------------------------------------ the run

Output Chosen(const Plan& p, const SurveyOutput& out) { return {p.csv ? out.csv : out.text, out.herds, out.found}; }

// The answer, or nothing where the control's cancel flag stopped it (the
// tool sets none; a caller in the process may).
std::optional<Output> Compute(const Plan& p, const OptionTexts& t, const Control& control)
{
    std::optional<SurveyOutput> out;
    if (p.mode == Mode::Register) {
        const HerdRegister reg = RegisterFile(t.registerFile);
        // The register's herds bound the herd cut-point.
        SurveyPlanOf(FormOf(t, static_cast<std::int64_t>(reg.sizes.size())));
        out = AnswerSurvey(p, &reg, control);
    } else {
        out = AnswerSurvey(p, nullptr, control);
    }
    if (!out) return std::nullopt;
    return Chosen(p, *out);
}

// The atomic save, its failure in the shared words naming the file.
// The answer, with a progress line on standard error (a terminal's only,
// after kProgressDelay), wiped before the answer is written.
Output ComputeWithProgress(const Plan& plan, const OptionTexts& t)
{
    // The share as last reported, put on the line by the ticker (from the
    // delay on, "0.0% done" before the first report).
    std::atomic<std::int64_t> done{0}, total{1};
    ProgressLine line(stderr, IsTerminal(STDERR_FILENO));
    std::optional<ProgressTicker> ticker;
    if (IsTerminal(STDERR_FILENO)) ticker.emplace(line, [&] { return ProgressText(kProgram, done, total); });
    Control control;
    control.threads = plan.threads;
    control.progress = [&](std::int64_t nowDone, std::int64_t nowTotal) {
        total = nowTotal;
        done = nowDone;
    };
    return *Compute(plan, t, control);  // no cancel flag: always an answer
}

void Save(const std::string& path, const std::string& bytes)
{
    // Translated here because Run's handler for AtomicFileError names the --output file, and a
    // failed --herds-out would be reported against the wrong path.
    try {
        WriteFileAtomically(path, bytes, {FifoOpen::WaitForReader});
    } catch (const AtomicFileError& e) {
        throw std::runtime_error(AtomicFileMessage(e, path));
    }
}

void AddOptions(CLI::App& app, OptionTexts& t)
{
    const auto add = [&](const std::string& name, std::string& to, const std::string& help, const char* type) {
        app.add_option(name, to, help)->type_name(type);
    };
    const forms::FieldTable fields = forms::SurveyFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        add(std::string("--") + fields[i].option, t.fields[i], fields[i].help, fields[i].valueName);
    add("--register", t.registerFile, "A CSV of herds with a herd_size column (and herd_id): every herd tested",
        "FILE");
    add("--herds-out", t.herdsOut, "Register: one row per herd into FILE", "FILE");
    app.add_flag("--table", t.table, "Least cost: the least cost for each sample size n");
    add("--format", t.format, "text (default) or csv", "text|csv");
    add("-o,--output", t.output, "Write the answer to FILE (replaced only when complete)", "FILE");
    AddThreadsOption(app, t.threads);
}

// The blank line sets the examples apart, so that the manual page gives them a
// section of their own.
constexpr char kFooter[] =
    "Modes: --register FILE a herd register; --herds-sampled evaluate; --cost-herd or --cost-animal with\n"
    "the animal test and no --sample least cost; otherwise the design.\n"
    "\n"
    "Examples:\n"
    "  pravex-survey --herds 1000 --herd-prevalence 0.02 --herd-sens 0.95 --herd-spec 0.99\n"
    "  pravex-survey --herds 1000 --herd-prevalence 0.02 --herd-size 200 --sens 0.9 --spec 0.99 --prevalence 0.05\n"
    "  pravex-survey --herds 10000 --herd-prevalence 0.02 --herd-size 2000 --sens 0.9 --spec 0.99 \\\n"
    "      --prevalence 0.05 --cost-herd 100 --cost-animal 2\n"
    "  pravex-survey --register herds.csv --herd-prevalence 0.01 --prevalence 0.05 --herds-out plan.csv\n"
    "Exit status: 0 an answer, 3 nothing meets the targets, 2 a bad option or value, 1 a file error.";

// Whether a run goes on once its options are read: the options fuzzer,
// which runs the tool in its process, stops the long ones there (status 0).
using PlanGate = std::function<bool(const Plan&, const OptionTexts&)>;

int Run(int argc, char** argv, const PlanGate& goOn = {})
{
    CLI::App app{"Pravex survey: surveys of many herds, each tested with a herd test, declared positive\n"
                 "at k or more positive herds.",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + PRAVEX_VERSION);
    OptionTexts t;
    AddOptions(app, t);
    app.footer(kFooter);
    if (const auto status = ParseCommandLine(app, kProgram, argc, argv)) return *status;
    Plan plan;
    try {
        plan = PlanOf(t);
        CheckOutputs({{"--register", t.registerFile}}, {{"-o", t.output}, {"--herds-out", t.herdsOut}});
    } catch (const UsageError& e) {
        return Usage(kProgram, e.message);
    }
    if (goOn && !goOn(plan, t)) return kExitAnswer;
    try {
        const Output out = ComputeWithProgress(plan, t);
        Emit(out.answer, t.output);
        if (!t.herdsOut.empty()) Save(t.herdsOut, out.herds);
        return out.found ? kExitAnswer : kExitNone;
    } catch (const UsageError& e) {
        return Usage(kProgram, e.message);
    } catch (const AtomicFileError& e) {
        std::cerr << kProgram << ": " << AtomicFileMessage(e, t.output) << "\n";
    } catch (const std::exception& e) {
        std::cerr << kProgram << ": " << FailureText(e) << "\n";
    }
    return kExitFile;
}

}  // namespace

#ifndef PRAVEX_TOOL_IN_PROCESS
int main(int argc, char** argv)
{
    return pravex::GuardedMain(
        kProgram, pravex::tool::kExitFile, [](int count, char** words) { return Run(count, words); }, argc, argv);
}
#endif
