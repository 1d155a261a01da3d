// pravex-interpret: what x reactors in a sample of n animals say about the
// herd, and the confidence of freedom over rounds of testing.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <unistd.h>

#include "failure/failuretext.h"
#include "scenario/atomicfile.h"
#include "cpus/cpus.h"
#include "interpret/interpret.h"
#include "interpret/roundsfile.h"
#include "tools/progressline.h"
#include "tools/toolrun.h"
#include "forms/interpretform.h"

#ifndef PRAVEX_VERSION
#define PRAVEX_VERSION "3"
#endif

namespace {

using namespace pravex;
using namespace pravex::interpret;
using namespace pravex::tool;

constexpr char kProgram[] = "pravex-interpret";

// The options' texts as given; empty when not given.
struct OptionTexts {
    std::string model, herd, sample, reactors, sens, spec, prevalence, alpha, cutPoint, priorFree;
    std::string rounds, introduction, format, output, threads;
};

// The member that holds the form's field's option, in the order of its table.
std::string OptionTexts::*MemberOf(std::string_view key)
{
    static constexpr std::pair<const char*, std::string OptionTexts::*> kMembers[] = {
        {forms::kInterpretModel, &OptionTexts::model},         {forms::kInterpretHerd, &OptionTexts::herd},
        {forms::kInterpretSample, &OptionTexts::sample},       {forms::kInterpretReactors, &OptionTexts::reactors},
        {forms::kInterpretSens, &OptionTexts::sens},           {forms::kInterpretSpec, &OptionTexts::spec},
        {forms::kInterpretPrevalence, &OptionTexts::prevalence}, {forms::kInterpretAlpha, &OptionTexts::alpha},
        {forms::kInterpretCutPoint, &OptionTexts::cutPoint},   {forms::kInterpretPriorFree, &OptionTexts::priorFree},
    };
    for (const auto& [name, member] : kMembers)
        if (key == name) return member;
    throw std::logic_error("no option for " + std::string(key));
}

// The answer's inputs from the options as the form reads them; the herd
// given to the binomial model is noted on standard error and left out.
InterpretInputs InputsOf(const OptionTexts& t)
{
    const std::pair<const char*, const std::string*> required[] = {
        {"sample", &t.sample}, {"reactors", &t.reactors}, {"prevalence", &t.prevalence}};
    for (const auto& [name, text] : required)
        if (text->empty()) throw UsageError{std::string("--") + name + " is required (or --rounds alone)"};
    forms::InterpretForm form;
    for (const forms::Field& f : forms::InterpretFields()) {
        const std::string& text = t.*MemberOf(f.key);
        if (text.empty()) continue;
        // Given, an option has a value: blanks alone are none.
        if (forms::Trimmed(text).empty())
            throw UsageError{forms::CommandLineText(f, {f.key, forms::Problem::Empty, text})};
        form.Set(f.key, text);
    }
    auto read = form.Read();
    if (const auto* error = std::get_if<forms::FieldError>(&read))
        throw UsageError{forms::CommandLineText(forms::FieldOf(forms::InterpretFields(), error->key), *error)};
    for (const forms::Field* f : form.Ignored())
        std::cerr << kProgram << ": note: " << forms::IgnoredText(*f, "the binomial model") << "\n";
    InterpretInputs in = std::get<InterpretInputs>(read);
    in.threads = ToolThreads(ThreadsOf(t.threads));
    return in;
}

// Options given that the answer reads: without any, --rounds may stand alone.
bool AnswerAsked(const OptionTexts& t)
{
    for (const std::string* s : {&t.herd, &t.sample, &t.reactors, &t.sens, &t.spec, &t.prevalence, &t.alpha,
                                 &t.cutPoint, &t.model})
        if (!s->empty()) return true;
    return t.rounds.empty();
}

void CheckRunOptions(OptionTexts& t)
{
    if (!t.format.empty()) t.format = Word("format", t.format, {"text", "csv"});
    if (!t.introduction.empty()) {
        Proportion("introduction", t.introduction);
        if (t.rounds.empty()) throw UsageError{"--introduction: only with --rounds"};
    }
    if (!t.rounds.empty() && t.priorFree.empty()) throw UsageError{"--rounds: needs --prior-free"};
    if (!t.priorFree.empty()) Proportion("prior-free", t.priorFree);
    ThreadsOf(t.threads);
}

}  // namespace

namespace {

// "pravex-interpret: 42% done": the tails formed against those foreseen,
// below 100 until the answer is in.
std::string ProgressText(std::int64_t done, std::int64_t total)
{
    constexpr std::int64_t kMostShown = 99;
    const std::int64_t percent = total > 0 ? std::min(done * 100 / total, kMostShown) : 0;
    return std::string(kProgram) + ": " + std::to_string(percent) + "% done";
}

// The answer, with a progress line on standard error where it is a terminal.
Interpretation InterpretWithProgress(const InterpretInputs& in)
{
    ProgressLine line(stderr, IsTerminal(STDERR_FILENO));
    std::atomic<std::int64_t> done{0}, total{1};
    std::optional<ProgressTicker> ticker;
    if (IsTerminal(STDERR_FILENO)) ticker.emplace(line, [&] { return ProgressText(done.load(), total.load()); });
    return Interpret(in, [&](std::int64_t d, std::int64_t t) {
        total = t;
        done = d;
    });
}

std::string Compute(const OptionTexts& t, bool answer, const InterpretInputs& in, const std::vector<Round>& rounds)
{
    const bool csv = t.format == "csv";
    std::string out;
    if (answer) {
        const Interpretation r = InterpretWithProgress(in);
        out = csv ? InterpretCsv(in, r) : Wrapped(InterpretParagraph(in, r));
    }
    if (t.rounds.empty()) return out;
    if (answer) out += "\n";
    const double prior = Parse<double>("prior-free", t.priorFree);
    const double introduction = t.introduction.empty() ? 0.0 : Parse<double>("introduction", t.introduction);
    const std::vector<RoundRow> rows = Rounds(prior, introduction, rounds);
    return out + (csv ? RoundsCsv(rows) : RoundsText(rows));
}

void AddOptions(CLI::App& app, OptionTexts& t)
{
    for (const forms::Field& f : forms::InterpretFields())
        app.add_option(std::string("--") + f.option, t.*MemberOf(f.key), f.help)->type_name(f.valueName);
    app.add_option("--rounds", t.rounds, "CSV of rounds (columns herd_sensitivity, herd_specificity), each read "
                                         "as negative: the probability of freedom round by round")->type_name("FILE");
    app.add_option("--introduction", t.introduction, "Probability of introduction between rounds, 0 to 1 "
                                                     "(default 0)")->type_name("Q");
    app.add_option("--format", t.format, "text (default) or csv")->type_name("text|csv");
    app.add_option("-o,--output", t.output, "Write to FILE (replaced only when complete)")->type_name("FILE");
    AddThreadsOption(app, t.threads);
}

// Whether a run goes on once its options are read: the options fuzzer,
// which runs the tool in its process, stops the long ones there (status 0).
using PlanGate = std::function<bool(const InterpretInputs&, bool, const OptionTexts&)>;

int Run(int argc, char** argv, const PlanGate& goOn = {})
{
    CLI::App app{"Pravex interpret: what x reactors in a sample of n animals say about the herd: shown free\n"
                 "at a design prevalence or not, the herd-level reading, and the probability of freedom.",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + PRAVEX_VERSION);
    OptionTexts t;
    AddOptions(app, t);
    app.footer("Examples:\n"
               "  pravex-interpret --herd 2000 --sample 300 --reactors 0 --prevalence 0.02\n"
               "  pravex-interpret --sample 60 --reactors 1 --prevalence 0.05 --prior-free 0.5 --format csv\n"
               "  pravex-interpret --rounds rounds.csv --prior-free 0.5 --introduction 0.01\n"
               "Exit status: 0 an answer, 2 a bad option or value, 1 a file error.");
    if (const auto status = ParseCommandLine(app, kProgram, argc, argv)) return *status;
    InterpretInputs in;
    const bool answer = AnswerAsked(t);
    try {
        CheckRunOptions(t);
        if (answer) in = InputsOf(t);
        CheckOutputs({{"--rounds", t.rounds}}, {{"-o", t.output}});
    } catch (const UsageError& e) {
        return Usage(kProgram, e.message);
    }
    if (goOn && !goOn(in, answer, t)) return kExitAnswer;
    try {
        const std::vector<Round> rounds = t.rounds.empty() ? std::vector<Round>() : ReadRounds(t.rounds);
        Emit(Compute(t, answer, in, rounds), t.output);
        return kExitAnswer;
    } catch (const RoundsFileError& e) {
        std::cerr << kProgram << ": " << t.rounds << ": " << e.what() << "\n";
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
