// pravex-design: the smallest herd test that reaches target herd sensitivity
// and specificity, for plans and scripts.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <array>
#include <charconv>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "failure/failuretext.h"
#include "scenario/atomicfile.h"
#include "design/design.h"
#include "design/paragraph.h"
#include "tools/progressline.h"
#include "tools/toolrun.h"

#ifndef PRAVEX_VERSION
#define PRAVEX_VERSION "3"
#endif

namespace {

using namespace pravex;
using namespace pravex::design;
using namespace pravex::tool;

constexpr char kProgram[] = "pravex-design";
constexpr unsigned kMaxThreads = 1024;

// The option's texts as given; empty when not given.
struct OptionTexts {
    std::string model, sens, spec, herd, prevalence, targetSens, targetSpec, maxSample;
    std::string format, output, threadsText;
    unsigned threads = 0;  // from threadsText
    bool table = false;
};

const char* OptionOf(InputField field)
{
    switch (field) {
    case InputField::Sens: return "sens";
    case InputField::Spec: return "spec";
    case InputField::Herd: return "herd";
    case InputField::Prevalence: return "prevalence";
    case InputField::TargetSens: return "target-sens";
    case InputField::TargetSpec: return "target-spec";
    case InputField::MaxSample: break;
    }
    return "max-sample";
}

const std::string& TextOf(const OptionTexts& t, InputField field)
{
    switch (field) {
    case InputField::Sens: return t.sens;
    case InputField::Spec: return t.spec;
    case InputField::Herd: return t.herd;
    case InputField::Prevalence: return t.prevalence;
    case InputField::TargetSens: return t.targetSens;
    case InputField::TargetSpec: return t.targetSpec;
    case InputField::MaxSample: break;
    }
    return t.maxSample;
}

Model ModelOf(const OptionTexts& t)
{
    if (t.model.empty()) return t.herd.empty() ? Model::Binomial : Model::Exact;
    return Choice("model", t.model, std::array{Model::Binomial, Model::Hypergeometric, Model::Exact}, ModelName);
}

// The options that steer the run rather than the design.
void ReadRunOptions(OptionTexts& t)
{
    t.format = t.format.empty() ? "text" : Word("format", t.format, {"text", "csv"});
    if (t.threadsText.empty()) return;
    const auto threads = Parse<std::int64_t>("threads", t.threadsText);
    if (threads < 1 || threads > kMaxThreads)
        Refuse("threads", t.threadsText, "out of range (1 to " + std::to_string(kMaxThreads) + ")");
    t.threads = static_cast<unsigned>(threads);
}

// The inputs from the options; a herd given to the binomial model is noted
// on standard error and left out.
DesignInputs InputsOf(const OptionTexts& t)
{
    DesignInputs in;
    in.model = ModelOf(t);
    if (!t.sens.empty()) in.sens = Parse<double>("sens", t.sens);
    if (!t.spec.empty()) in.spec = Parse<double>("spec", t.spec);
    if (!t.prevalence.empty()) {
        in.prevalence = Parse<double>("prevalence", t.prevalence);
        in.prevalenceText = std::string(TrimmedValue(t.prevalence));  // the exact model counts the decimals as typed
    }
    if (!t.targetSens.empty()) in.targetSens = Parse<double>("target-sens", t.targetSens);
    if (!t.targetSpec.empty()) in.targetSpec = Parse<double>("target-spec", t.targetSpec);
    if (!t.herd.empty()) {
        if (in.model == Model::Binomial)
            std::cerr << kProgram << ": note: the binomial model does not use the herd size; --herd ignored\n";
        else
            in.herd = Parse<std::int32_t>("herd", t.herd);
    }
    if (!t.maxSample.empty()) {
        in.maxSample = Parse<std::int32_t>("max-sample", t.maxSample);
        if (in.maxSample < 1) Refuse("max-sample", t.maxSample, "out of range (at least 1)");
    }
    if (const auto error = CheckInputs(in)) {
        const std::string& text = TextOf(t, error->field);
        if (error->problem == InputProblem::HerdNeeded && !t.herd.empty())
            Refuse("herd", t.herd, ProblemText({InputField::Herd, InputProblem::OutOfRange}));
        if (error->problem == InputProblem::HerdNeeded)
            throw UsageError{std::string("--herd: the ") + ModelName(in.model) + " model needs a herd size"};
        std::string why = ProblemText(*error);
        if (error->problem == InputProblem::AboveHerd) why += " (" + std::to_string(in.herd) + ")";
        Refuse(OptionOf(error->field), text, why);
    }
    return in;
}

// "pravex-design: 42% done": the share of the finder's work.
std::string ProgressText(const DesignProgress& p)
{
    const std::int64_t percent = p.total > 0 ? p.done * 100 / p.total : 0;
    return std::string(kProgram) + ": " + std::to_string(percent) + "% done";
}

// The whole output and whether a design was found.
std::pair<std::string, bool> Compute(const DesignInputs& in, const OptionTexts& t)
{
    DesignControl control;
    control.threads = t.threads;
    ProgressLine line(stderr, IsTerminal(STDERR_FILENO));
    control.progress = [&line](const DesignProgress& p) { line.Show(ProgressText(p)); };
    if (t.table) {
        const auto rows = DesignTable(in, control);
        std::string out = t.format == "csv" ? DesignTableCsvHeader() : DesignTableTextHeader();
        bool any = false;
        for (const DesignRow& r : *rows) {
            out += t.format == "csv" ? DesignTableCsvRow(r) : DesignTableTextRow(r, in);
            any = any || r.meets;
        }
        return {out, any};
    }
    const auto answer = FindDesign(in, control);
    const std::string out = t.format == "csv" ? DesignCsv(*answer) : Wrapped(DesignParagraph(in, *answer));
    return {out, answer->found};
}

void AddOptions(CLI::App& app, OptionTexts& t)
{
    app.add_option("--model", t.model, "exact (default with --herd), hypergeometric (the report's model) or "
                                       "binomial (default without --herd)")->type_name("binomial|hypergeometric|exact");
    app.add_option("--sens", t.sens, "Sensitivity of the individual test, 0 to 1 (default 0.9)")->type_name("X");
    app.add_option("--spec", t.spec, "Specificity of the individual test, 0 to 1 (default 0.99)")->type_name("X");
    app.add_option("--herd", t.herd, "Herd size, 1 to 1000000 (not used by the binomial model)")->type_name("N");
    app.add_option("--prevalence", t.prevalence, "Design prevalence in an infected herd, 0 to 1 (default 0.01)")
        ->type_name("P");
    app.add_option("--target-sens", t.targetSens, "Target herd sensitivity, 0 to 1 (default 0.95)")->type_name("X");
    app.add_option("--target-spec", t.targetSpec, "Target herd specificity, 0 to 1 (default 0.95)")->type_name("X");
    app.add_option("--max-sample", t.maxSample, "Largest sample size considered (default: the herd or 10000, "
                                                "whichever is smaller; 10000 binomial; at most 100000 binomial)")
        ->type_name("M");
    app.add_option("--format", t.format, "text (default) or csv")->type_name("text|csv");
    app.add_flag("--table", t.table, "One row per sample size 1 .. M instead of the answer");
    app.add_option("-o,--output", t.output, "Write to FILE (replaced only when complete)")->type_name("FILE");
    app.add_option("--threads", t.threadsText, "Threads for the computation (default: every CPU the program may run on)")->type_name("N");
}

// Whether a run goes on once its options are read: the options fuzzer,
// which runs the tool in its process, stops the long ones there (status 0).
using PlanGate = std::function<bool(const DesignInputs&, const OptionTexts&)>;

int Run(int argc, char** argv, const PlanGate& goOn = {})
{
    CLI::App app{"Pravex design: the smallest sample size and cut-point (reactors at which the herd is\n"
                 "declared positive) that reach a target herd sensitivity and herd specificity.",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + PRAVEX_VERSION);
    OptionTexts t;
    AddOptions(app, t);
    app.footer("Examples:\n"
               "  pravex-design --herd 2000 --sens 0.85 --spec 0.98 --prevalence 0.02\n"
               "  pravex-design --sens 0.9 --spec 0.99 --prevalence 0.05 --format csv\n"
               "  pravex-design --herd 120 --sens 0.9 --spec 0.99 --prevalence 0.05 --table --format csv -o t.csv\n"
               "Exit status: 0 a design found, 3 no sample size up to M meets the targets,\n"
               "2 a bad option or value, 1 a file error.");
    if (const auto status = ParseCommandLine(app, kProgram, argc, argv)) return *status;
    DesignInputs in;
    try {
        ReadRunOptions(t);
        in = InputsOf(t);
    } catch (const UsageError& e) {
        return Usage(kProgram, e.message);
    }
    if (goOn && !goOn(in, t)) return kExitAnswer;
    try {
        const auto [bytes, found] = Compute(in, t);
        Emit(bytes, t.output);
        return found ? kExitAnswer : kExitNone;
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
