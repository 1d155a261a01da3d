// Times the reference report (BuildReport, one thread) against the fast
// engine (two threads, and every core) on the same scenarios, checks that
// every run wrote the same bytes, and prints the speed-up ratios.
//
//   (a) hypergeometric, herd 2000, sample sizes 100 to 2000 by 100,
//       cut-points 1 to 60, Sens 0.5, Spec 0.95, prevalences 0.01 .. 0.05;
//   (b) binomial, the same samples, cut-points and test figures;
//   (c) both again with cut-points 1 to 120: the fast engine's time should
//       at most double, the reference's grows about fourfold.
//
// The reference takes seconds per report, so it runs once per scenario.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include <unistd.h>

#include "report/engine/fastreport.h"
#include "report/reference/report.h"

namespace {

using pravex::BoundedReportLines;
using pravex::Count;
using pravex::FieldId;
using pravex::Scenario;

constexpr std::size_t kCapacity = std::size_t{1} << 30;  // no report here comes near
constexpr int kShortStop = 60;
constexpr int kLongStop = 120;
constexpr unsigned kTargetThreads = 2;

struct Workload {
    const char* label;
    int protocol;  // Distributions item index
    int stopCut;
};

const Workload kWorkloads[] = {
    {"hypergeometric/cuts60", 1, kShortStop},
    {"binomial/cuts60", 0, kShortStop},
    {"hypergeometric/cuts120", 1, kLongStop},
    {"binomial/cuts120", 0, kLongStop},
};

Scenario MakeScenario(const Workload& w)
{
    Scenario s;  // Sens 0.5, Spec 0.95, prevalences 0.01 .. 0.05
    s.Distributions = w.protocol;
    s.WriteInt(FieldId::StartSam, 100);
    s.WriteInt(FieldId::StopSam, 2000);
    s.WriteInt(FieldId::StepSam, 100);
    s.WriteInt(FieldId::PopSize, 2000);
    s.WriteInt(FieldId::StartCut, 1);
    s.WriteInt(FieldId::StopCut, w.stopCut);
    return s;
}

unsigned AllCores() { return std::max(1u, std::thread::hardware_concurrency()); }

// The reference text of each workload, from its timed run or made on demand.
std::map<std::string, std::string>& ReferenceTexts()
{
    static std::map<std::string, std::string> texts;
    return texts;
}

const std::string& ReferenceText(const Workload& w)
{
    auto& texts = ReferenceTexts();
    auto it = texts.find(w.label);
    if (it == texts.end()) {
        BoundedReportLines lines(kCapacity);
        Count cut = 0;
        pravex::BuildReport(pravex::ResolvePlan(MakeScenario(w)), lines, cut);
        it = texts.emplace(w.label, lines.Text()).first;
    }
    return it->second;
}

void BM_Reference(benchmark::State& state, const Workload* w)
{
    const Scenario s = MakeScenario(*w);
    BoundedReportLines lines(kCapacity);
    for (auto _ : state) {
        Count cut = 0;
        pravex::BuildReport(pravex::ResolvePlan(s), lines, cut);
        benchmark::DoNotOptimize(lines.Text().data());
    }
    ReferenceTexts()[w->label] = lines.Text();
    state.counters["lines"] = static_cast<double>(lines.Count());
}

void BM_Fast(benchmark::State& state, const Workload* w, unsigned threads)
{
    const Scenario s = MakeScenario(*w);
    BoundedReportLines lines(kCapacity);
    pravex::FastReportOptions options;
    options.threads = threads;
    for (auto _ : state) {
        pravex::BuildReportFast(pravex::ResolvePlan(s), lines, options);
        benchmark::DoNotOptimize(lines.Text().data());
    }
    if (lines.Text() != ReferenceText(*w)) {
        state.SkipWithError("the fast report differs from the reference");
        std::fprintf(stderr, "%s: the fast report differs from the reference\n", w->label);
        std::exit(EXIT_FAILURE);
    }
}

std::string ReferenceName(const Workload& w) { return std::string("Reference/") + w.label; }
std::string FastName(const Workload& w, unsigned threads)
{
    return std::string("Fast/") + w.label + "/workers:" + std::to_string(threads);
}

// Keeps each run's mean wall time (milliseconds) by name for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void PrintRatios(const RatioReporter& reporter)
{
    const auto time = [&](const std::string& name) {
        const auto it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
    std::printf("\nSpeed-up of the fast engine over the single-threaded reference (same bytes):\n");
    for (const Workload& w : kWorkloads) {
        const double reference = time(ReferenceName(w));
        std::printf("  %-24s reference %9.1f ms   %u threads %8.2f ms (%6.1fx)   %u threads %8.2f ms (%6.1fx)\n", w.label,
                    reference, kTargetThreads, time(FastName(w, kTargetThreads)),
                    ratio(reference, time(FastName(w, kTargetThreads))), AllCores(), time(FastName(w, AllCores())),
                    ratio(reference, time(FastName(w, AllCores()))));
    }
    std::printf("\nCut-points 1..%d against 1..%d (time ratio):\n", kLongStop, kShortStop);
    for (std::size_t i = 0; i < 2; ++i) {
        const Workload& shortRun = kWorkloads[i];
        const Workload& longRun = kWorkloads[i + 2];
        std::printf("  %-15s reference %5.2f   fast, %u threads %5.2f   fast, %u threads %5.2f\n",
                    i == 0 ? "hypergeometric" : "binomial", ratio(time(ReferenceName(longRun)), time(ReferenceName(shortRun))),
                    kTargetThreads, ratio(time(FastName(longRun, kTargetThreads)), time(FastName(shortRun, kTargetThreads))),
                    AllCores(), ratio(time(FastName(longRun, AllCores())), time(FastName(shortRun, AllCores()))));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    for (const Workload& w : kWorkloads) {
        benchmark::RegisterBenchmark(ReferenceName(w).c_str(), BM_Reference, &w)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (unsigned threads : {kTargetThreads, AllCores()}) {
            benchmark::RegisterBenchmark(FastName(w, threads).c_str(), BM_Fast, &w, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            if (threads == AllCores()) break;  // a two-core machine runs it once
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
