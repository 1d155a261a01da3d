// pravex-report's own option reading, scenario and checks in the process
// (the report has no form); the CSV table written here with the cancel flag.
#include "tools/reportcommand.cpp"

#include "toolcall.h"

namespace pravex::r {

namespace {

class TextSink : public ByteSink {
public:
    explicit TextSink(std::string& text) : text_(text) {}
    void Write(std::string_view bytes) override { text_.append(bytes); }
    void Finish() override {}

private:
    std::string& text_;
};

int ReportBody(int argc, char** argv, RowAnswer& a, const std::atomic<bool>& cancel)
{
    try {
        Options options;
        if (const auto done = ParseOptions(argc, argv, options)) return *done;
        const Scenario scenario = BuildScenario(options);
        const auto failures = CheckScenario(scenario);
        for (const CheckFailure& f : failures) std::cerr << f.message << "\n";
        if (!failures.empty()) return kExitChecks;
        FastReportOptions engine;
        engine.threads = options.threads;
        engine.cancel = &cancel;
        TextSink out(a.csv);
        ReportTextSink lines(out);
        const ReportPlan plan = ResolvePlan(scenario);
        a.used = {{"protocol", plan.WithReplacement() ? "with" : "without"}, {"sens", NumberText(plan.Sens())},
                  {"spec", NumberText(plan.Spec())}, {"herd", std::to_string(plan.HerdSize())}};
        WriteCsvTable(plan, lines, engine);
    } catch (const RunError& e) {
        std::cerr << kProgram << ": " << e.message << "\n";
        return e.status;
    } catch (const ReportCancelled&) {
        return kCancelled;
    }
    return 0;
}

}  // namespace

RowAnswer ReportRun(const RowEntries& entries, const std::atomic<bool>& cancel)
{
    // The report has no form: its arguments are read by its own options.
    std::vector<std::string> words;
    for (const RowEntry& e : entries) {
        words.push_back("--" + e.key);
        if (!e.flag) words.push_back(e.text);
    }
    return ToolRow(kProgram, words, [&](int argc, char** argv, RowAnswer& a) { return ReportBody(argc, argv, a, cancel); });
}

}  // namespace pravex::r
