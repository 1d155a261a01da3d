// pravex-report: the Pravex report for scripts and batch work.
//
// Starts from the input window's defaults (or a scenario file, loaded as Load
// Info loads it), applies the options through the entry fields' rules, runs
// the input window's consistency checks and writes the report exactly as the
// report file holds it.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "atomicfile.h"
#include "fastreport.h"
#include "numberfields.h"
#include "report.h"
#include "scenario.h"
#include "scenariofile.h"

#ifndef PRAVEX_VERSION
#define PRAVEX_VERSION "3"
#endif

namespace {

using namespace pravex;

constexpr char kProgram[] = "pravex-report";
constexpr int kExitChecks = 1;  // consistency checks and file errors
constexpr int kExitUsage = 2;

struct UsageError {
    std::string message;
};

// Where the report's bytes go: standard output as it is computed, or a file
// replaced safely when the report is complete.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
    virtual void Finish() = 0;
};

class StdoutSink : public ByteSink {
public:
    void Write(std::string_view bytes) override
    {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) Fail();
    }
    void Finish() override
    {
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail();
    }

private:
    [[noreturn]] static void Fail() { throw std::runtime_error("standard output: write failed"); }
};

class FileSink : public ByteSink {
public:
    explicit FileSink(const std::string& path) : file_(path) {}
    void Write(std::string_view bytes) override
    {
        buffer_.append(bytes);
        if (buffer_.size() >= kChunk) Flush();
    }
    void Finish() override
    {
        Flush();
        file_.Commit();
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    void Flush()
    {
        file_.Write(buffer_);
        buffer_.clear();
    }
    AtomicFile file_;
    std::string buffer_;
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
    if (value.status != EntryStatus::Valid)
        throw UsageError{"--" + option + " " + text + ": " + EntryMessage(value.status)};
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

void ApplyList(Scenario& scenario, const std::string& option, const std::string& text, char separator,
               const std::vector<FieldId>& ids, const char* shape)
{
    const auto parts = SplitOn(text, separator);
    if (parts.size() != ids.size()) throw UsageError{"--" + option + " " + text + ": expected " + shape};
    for (std::size_t i = 0; i < ids.size(); ++i) ApplyOption(scenario, ids[i], option, parts[i]);
}

std::string CsvNumber(long double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    return text;
}

void WriteCsv(const Scenario& scenario, ByteSink& out, const FastReportOptions& options)
{
    std::string header = "cut_point,sample_size,HSPEC";
    for (int i = 1; i <= kPrevalenceCount; ++i) header += ",HSENS_" + FormatEntryReal(scenario.Prev(i));
    out.Write(header + kLineEnd);
    ForEachTableRowFast(
        scenario,
        [&](Count cut, const TableRow& row) {
            std::string line = std::to_string(cut) + "," + std::to_string(row.n) + "," + CsvNumber(row.hspec);
            for (long double v : row.hsens) line += "," + CsvNumber(v);
            out.Write(line + kLineEnd);
        },
        options);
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

int Run(int argc, char** argv)
{
    CLI::App app{"Pravex: herd-level (aggregate) sensitivity and specificity.\n"
                 "Writes the report of a scenario: the input window's defaults, or SCENARIO.PVX,\n"
                 "changed by the options below (reals are kept to three decimals, as the\n"
                 "input window's fields keep them).",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + PRAVEX_VERSION);
    
    std::string scenarioFile, protocol = "without", sens, spec, samples, herd, prev, cuts, output, saveScenario;
    std::string format = "report";
    unsigned threads = 0;
    app.add_option("SCENARIO.PVX", scenarioFile, "Scenario file to start from (80-byte record)")->type_name("");
    app.add_option("--protocol", protocol, "Sampling with or without replacement (default: without)")
        ->type_name("with|without")->check(CLI::IsMember({"with", "without"}).description(""));
    app.add_option("--sens", sens, "Sensitivity of the individual test, 0 to 1")->type_name("X");
    app.add_option("--spec", spec, "Specificity of the individual test, 0 to 1")->type_name("X");
    app.add_option("--samples", samples, "Sample sizes, 1 to 10000, step 1 to 100")->type_name("START:STOP:STEP");
    app.add_option("--herd", herd, "Herd (population) size, 1 to 10000")->type_name("N");
    app.add_option("--prev", prev, "The five prevalences, each 0 to 1")->type_name("P1,P2,P3,P4,P5");
    app.add_option("--cuts", cuts, "Cut-points, 1 to 10000")->type_name("START:STOP");
    app.add_option("-o,--output", output, "Write the report to FILE instead of standard output")->type_name("FILE");
    app.add_option("--save-scenario", saveScenario, "Also save the scenario as an 80-byte .PVX file")->type_name("FILE");
    app.add_option("--format", format, "report: the report text (default); csv: one row per cut-point and sample size")
        ->type_name("report|csv")->check(CLI::IsMember({"report", "csv"}).description(""));
    app.add_option("--threads", threads, "Threads for the computation (default: every core)")
        ->type_name("N")->check(CLI::Range(1u, 1024u).description(""));
    app.footer("Examples:\n"
               "  pravex-report\n"
               "  pravex-report --protocol with --sens 0.9 --spec 0.95 --prev 0.1,0.2,0.3,0.4,0.5 \\\n"
               "                --samples 10:35:10 --cuts 2:2\n"
               "  pravex-report herd.PVX --herd 500 -o report.txt\n"
               "  pravex-report --format csv --samples 10:200:10 > table.csv\n"
               "Exit status: 0 report written, 1 a consistency check or a file error, 2 a usage error.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << kProgram << ": " << e.what() << " (see " << kProgram << " --help)\n";
        return kExitUsage;
    }

    Scenario scenario;
    try {
        if (!scenarioFile.empty()) {
            try {
                ApplyRecord(LoadScenarioFile(scenarioFile), scenario);
            } catch (const InOutError& e) {
                std::cerr << kProgram << ": " << scenarioFile << ": " << e.what() << "\n";
                return kExitChecks;
            }
        }
        scenario.Distributions = static_cast<int>(protocol == "with" ? SamplingProtocol::WithReplacement
                                                                     : SamplingProtocol::WithoutReplacement);
        if (app.count("--sens")) ApplyOption(scenario, FieldId::Sens, "sens", sens);
        if (app.count("--spec")) ApplyOption(scenario, FieldId::Spec, "spec", spec);
        if (app.count("--samples"))
            ApplyList(scenario, "samples", samples, ':', {FieldId::StartSam, FieldId::StopSam, FieldId::StepSam},
                      "START:STOP:STEP");
        if (app.count("--herd")) ApplyOption(scenario, FieldId::PopSize, "herd", herd);
        if (app.count("--prev"))
            ApplyList(scenario, "prev", prev, ',',
                      {FieldId::Prev1, FieldId::Prev2, FieldId::Prev3, FieldId::Prev4, FieldId::Prev5},
                      "five prevalences P1,P2,P3,P4,P5");
        if (app.count("--cuts"))
            ApplyList(scenario, "cuts", cuts, ':', {FieldId::StartCut, FieldId::StopCut}, "START:STOP");
    } catch (const UsageError& e) {
        std::cerr << kProgram << ": " << e.message << " (see " << kProgram << " --help)\n";
        return kExitUsage;
    }

    if (!saveScenario.empty()) {
        try {
            SaveScenarioFile(saveScenario, RecordFromScenario(scenario));
        } catch (const InOutError& e) {
            std::cerr << kProgram << ": " << saveScenario << ": " << e.what() << "\n";
            return kExitChecks;
        }
    }

    const auto failures = CheckScenario(scenario);
    for (const CheckFailure& f : failures) std::cerr << f.message << "\n";
    if (!failures.empty()) return kExitChecks;

    try {
        std::optional<FileSink> file;
        StdoutSink console;
        if (!output.empty()) file.emplace(output);
        ByteSink& out = file ? static_cast<ByteSink&>(*file) : console;
        ProgressLine progress;
        FastReportOptions options;
        options.threads = threads;
        options.progress = [&progress](const ReportProgress& p) { progress.Update(p); };
        if (format == "csv") {
            WriteCsv(scenario, out, options);
        } else {
            ReportTextSink lines(out);
            Count currentCut = 0;
            WriteReportFast(scenario, lines, currentCut, options);
        }
        out.Finish();
    } catch (const AtomicFileError& e) {
        std::cerr << kProgram << ": " << (e.stage() == AtomicFileError::Stage::Create ? "Cannot create file " : "")
                  << e.what() << "\n";
        return kExitChecks;
    } catch (const std::exception& e) {
        std::cerr << kProgram << ": " << e.what() << "\n";
        return kExitChecks;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
