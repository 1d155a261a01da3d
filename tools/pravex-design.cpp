// pravex-design: the smallest herd test that reaches target herd sensitivity
// and specificity, for plans and scripts.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <array>
#include <atomic>
#include <charconv>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include "failure/failuretext.h"
#include "scenario/atomicfile.h"
#include "design/design.h"
#include "design/paragraph.h"
#include "forms/designform.h"
#include "tools/progressline.h"
#include "tools/toolrun.h"

#ifndef PRAVEX_VERSION
// Stands in when the build gives no version. It has to be a string literal, because Run joins it
// to the program's name for --version.
#define PRAVEX_VERSION "3"
#endif

namespace {

using namespace pravex;
using namespace pravex::design;
using namespace pravex::tool;

constexpr char kProgram[] = "pravex-design";

// The options' texts as given; empty when not given. The design's own
// entries are the form's, in the order of its table.
struct OptionTexts {
    std::vector<std::string> fields = std::vector<std::string>(forms::DesignFields().size());
    std::string format, output, threadsText;
    unsigned threads = 0;  // from threadsText
    bool table = false;
};

// The options that steer the run rather than the design.
void ReadRunOptions(OptionTexts& t)
{
    t.format = t.format.empty() ? "text" : Word("format", t.format, {"text", "csv"});
    t.threads = ThreadsOf(t.threadsText);
}

// The inputs from the options as the form reads them; an option the model
// does not read is noted on standard error and left out.
DesignInputs InputsOf(const OptionTexts& t)
{
    forms::DesignForm form;
    const forms::FieldTable fields = forms::DesignFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (t.fields[i].empty()) continue;
        // Given, an option has a value: blanks alone are none.
        if (forms::Trimmed(t.fields[i]).empty())
            throw UsageError{forms::CommandLineText(fields[i], {fields[i].key, forms::Problem::Empty, t.fields[i]})};
        form.Set(fields[i].key, t.fields[i]);
    }
    auto read = form.Read();
    if (const auto* error = std::get_if<forms::FieldError>(&read))
        throw UsageError{forms::CommandLineText(forms::FieldOf(fields, error->key), *error)};
    for (const forms::Field* f : form.Ignored())
        std::cerr << kProgram << ": note: " << forms::IgnoredText(*f, "the binomial model") << "\n";
    return std::get<DesignInputs>(read);
}

// The whole output and whether a design was found.
std::pair<std::string, bool> Compute(const DesignInputs& in, const OptionTexts& t)
{
    DesignControl control;
    control.threads = t.threads;
    // The share as last reported, put on the line by the ticker (from the
    // delay on, "0.0% done" before the first report).
    std::atomic<std::int64_t> done{0}, total{1};
    ProgressLine line(stderr, IsTerminal(STDERR_FILENO));
    std::optional<ProgressTicker> ticker;
    if (IsTerminal(STDERR_FILENO)) ticker.emplace(line, [&] { return ProgressText(kProgram, done, total); });
    control.progress = [&](std::int64_t doneNow, std::int64_t totalNow) {
        total = totalNow;
        done = doneNow;
    };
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
    const forms::FieldTable fields = forms::DesignFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        app.add_option(std::string("--") + fields[i].option, t.fields[i], fields[i].help)->type_name(fields[i].valueName);
    app.add_option("--format", t.format, "text (default) or csv")->type_name("text|csv");
    app.add_flag("--table", t.table, "One row per sample size 1 .. M instead of the answer");
    app.add_option("-o,--output", t.output, "Write to FILE (replaced only when complete)")->type_name("FILE");
    AddThreadsOption(app, t.threadsText);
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
