// pravex-interpret: what x reactors in a sample of n animals say about the
// herd, and the confidence of freedom over rounds of testing.
#include <CLI/CLI.hpp>

#include <array>
#include <charconv>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "failure/failuretext.h"
#include "scenario/atomicfile.h"
#include "cpus/cpus.h"
#include "interpret/interpret.h"
#include "interpret/roundsfile.h"
#include "tools/toolrun.h"

#ifndef PRAVEX_VERSION
#define PRAVEX_VERSION "3"
#endif

namespace {

using namespace pravex;
using namespace pravex::interpret;
using namespace pravex::tool;

constexpr char kProgram[] = "pravex-interpret";
constexpr unsigned kMaxThreads = 1024;

// The options' texts as given; empty when not given.
struct OptionTexts {
    std::string model, herd, sample, reactors, sens, spec, prevalence, alpha, cutPoint, priorFree;
    std::string rounds, introduction, format, output, threads;
};

Model ModelOf(const OptionTexts& t)
{
    if (t.model.empty()) return t.herd.empty() ? Model::Binomial : Model::Exact;
    return Choice("model", t.model, std::array{Model::Binomial, Model::Hypergeometric, Model::Exact}, design::ModelName);
}

const char* OptionOf(Field field)
{
    switch (field) {
    case Field::Herd: return "herd";
    case Field::Sample: return "sample";
    case Field::Reactors: return "reactors";
    case Field::Sens: return "sens";
    case Field::Spec: return "spec";
    case Field::Prevalence: return "prevalence";
    case Field::Alpha: return "alpha";
    case Field::CutPoint: return "cut-point";
    case Field::PriorFree: break;
    }
    return "prior-free";
}

const std::string& TextOf(const OptionTexts& t, Field field)
{
    switch (field) {
    case Field::Herd: return t.herd;
    case Field::Sample: return t.sample;
    case Field::Reactors: return t.reactors;
    case Field::Sens: return t.sens;
    case Field::Spec: return t.spec;
    case Field::Prevalence: return t.prevalence;
    case Field::Alpha: return t.alpha;
    case Field::CutPoint: return t.cutPoint;
    case Field::PriorFree: break;
    }
    return t.priorFree;
}

unsigned ThreadsOf(const OptionTexts& t)
{
    if (t.threads.empty()) return ToolThreads();
    const auto threads = Parse<std::int64_t>("threads", t.threads);
    if (threads < 1 || threads > kMaxThreads)
        Refuse("threads", t.threads, "out of range (1 to " + std::to_string(kMaxThreads) + ")");
    return static_cast<unsigned>(threads);
}

// The answer's inputs from the options (the numbers' own forms first, then
// their ranges, which depend on one another).
InterpretInputs InputsOf(const OptionTexts& t)
{
    InterpretInputs in;
    in.model = ModelOf(t);
    if (in.model != Model::Binomial && t.herd.empty())
        throw UsageError{std::string("--herd: the ") + design::ModelName(in.model) + " model needs a herd size"};
    if (!t.herd.empty()) {
        if (in.model == Model::Binomial)
            std::cerr << kProgram << ": note: the binomial model does not use the herd size; --herd ignored\n";
        else
            in.herd = Parse<std::int32_t>("herd", t.herd);
    }
    const std::pair<const char*, const std::string*> required[] = {
        {"sample", &t.sample}, {"reactors", &t.reactors}, {"prevalence", &t.prevalence}};
    for (const auto& [name, text] : required)
        if (text->empty()) throw UsageError{std::string("--") + name + " is required (or --rounds alone)"};
    in.sample = Parse<std::int32_t>("sample", t.sample);
    in.reactors = Parse<std::int32_t>("reactors", t.reactors);
    if (!t.sens.empty()) in.sens = Parse<double>("sens", t.sens);
    if (!t.spec.empty()) in.spec = Parse<double>("spec", t.spec);
    Parse<double>("prevalence", t.prevalence);
    in.prevalenceText = std::string(TrimmedValue(t.prevalence));  // the exact model counts the decimals as typed
    if (!t.alpha.empty()) in.alpha = Parse<double>("alpha", t.alpha);
    if (!t.cutPoint.empty()) {
        in.cutPoint = Parse<std::int32_t>("cut-point", t.cutPoint);
        if (in.cutPoint < 1) Refuse("cut-point", t.cutPoint, "out of range (at least 1)");
    }
    if (!t.priorFree.empty()) in.priorFree = Parse<double>("prior-free", t.priorFree);
    in.threads = ThreadsOf(t);
    if (const auto error = CheckInputs(in)) Refuse(OptionOf(error->field), TextOf(t, error->field), error->why);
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
    ThreadsOf(t);
}

}  // namespace

namespace {

std::string Compute(const OptionTexts& t, bool answer, const InterpretInputs& in, const std::vector<Round>& rounds)
{
    const bool csv = t.format == "csv";
    std::string out;
    if (answer) {
        const Interpretation r = Interpret(in);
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
    app.add_option("--model", t.model, "exact (default with --herd), hypergeometric (the report's model) or "
                                       "binomial (default without --herd)")->type_name("binomial|hypergeometric|exact");
    app.add_option("--herd", t.herd, "Herd size N, 1 to 1000000 (not used by the binomial model)")->type_name("N");
    app.add_option("--sample", t.sample, "Animals tested n, 1 to N (1 to 100000 binomial)")->type_name("n");
    app.add_option("--reactors", t.reactors, "Reactors found x, 0 to n")->type_name("x");
    app.add_option("--sens", t.sens, "Sensitivity of the individual test, 0 to 1 (default 0.9)")->type_name("X");
    app.add_option("--spec", t.spec, "Specificity of the individual test, 0 to 1 (default 0.99)")->type_name("X");
    app.add_option("--prevalence", t.prevalence, "Design prevalence in an infected herd, above 0, at most 1")
        ->type_name("P");
    app.add_option("--alpha", t.alpha, "Level at which the herd is shown free, above 0, below 1 (default 0.05)")
        ->type_name("A");
    app.add_option("--cut-point", t.cutPoint, "Reactors at which the herd reads positive, 1 to n + 1 "
                                              "(default x + 1: the result read as negative)")->type_name("c");
    app.add_option("--prior-free", t.priorFree, "Prior probability that the herd is free, 0 to 1")->type_name("PI");
    app.add_option("--rounds", t.rounds, "CSV of rounds (columns herd_sensitivity, herd_specificity), each read "
                                         "as negative: the probability of freedom round by round")->type_name("FILE");
    app.add_option("--introduction", t.introduction, "Probability of introduction between rounds, 0 to 1 "
                                                     "(default 0)")->type_name("Q");
    app.add_option("--format", t.format, "text (default) or csv")->type_name("text|csv");
    app.add_option("-o,--output", t.output, "Write to FILE (replaced only when complete)")->type_name("FILE");
    app.add_option("--threads", t.threads, "Threads for the computation (default: every CPU the program may run on)")->type_name("N");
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
