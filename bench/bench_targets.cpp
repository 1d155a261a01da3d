// The report engine against the tool a user would pick instead, and against
// the disk, in one run:
//
//   1. herd 10000, sample sizes 100 to 10000 by 100, cut-points 1 to 1000,
//      Sens 0.9, Spec 0.95, prevalences 0.1 .. 0.5, both protocols: the
//      whole command `pravex-report ... --threads 1 > /dev/null` (the median
//      of 15 runs) against R's pbinom / phyper over the same cells (compute
//      time alone, the median of 5 runs; where
//      Rscript is missing, Boost.Math's cdf over the same cells instead);
//   2. the largest report (sample sizes 1 to 10000 by 1, cut-points 1 to
//      1000) written with -o FILE on every core against
//      `dd bs=4M conv=fsync` copying the same bytes on the same disk;
//   3. how many cells the chain decided, and the certified text against the
//      chain's for every cell of scenario 1 (byte for byte).
//
// Usage: pravex_bench_targets [SCRATCH_FOLDER]; the scratch folder (default:
// the build folder) should be on the disk to measure; the files written
// there are removed afterwards.
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/hypergeometric.hpp>

#include "report/engine/fastreport.h"

extern char** environ;

namespace {

using pravex::Count;
using pravex::FieldId;
using pravex::Scenario;

constexpr int kRuns = 5;  // R's median, the disk's best
constexpr double kComputeTarget = 10.0;  // at least this many times faster than R
constexpr double kDiskTarget = 3.0;     // at most this many times dd's time

struct Timed {
    double seconds = 0;
    long peakKilobytes = 0;
    int status = 0;
};

// Runs argv with standard output to `out` (a path), waits, and gives the
// wall time and the child's peak resident size.
Timed Run(const std::vector<std::string>& args, const std::string& out = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Timed t;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        t.status = -1;
        return t;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.peakKilobytes = usage.ru_maxrss;
    t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return t;
}

Timed Best(const std::vector<std::string>& args, const std::string& out = "/dev/null")
{
    Timed best;
    for (int i = 0; i < kRuns; ++i) {
        const Timed t = Run(args, out);
        if (i == 0 || t.seconds < best.seconds) best = t;
        best.peakKilobytes = std::max(best.peakKilobytes, t.peakKilobytes);
        if (t.status != 0) return t;
    }
    return best;
}

// The median of kMedianRuns runs after one not counted: the machine may be
// shared, and the median holds where the best would flatter.
constexpr int kMedianRuns = 15;
Timed Median(const std::vector<std::string>& args)
{
    Run(args);
    std::vector<Timed> runs;
    for (int i = 0; i < kMedianRuns; ++i) {
        runs.push_back(Run(args));
        if (runs.back().status != 0) return runs.back();
    }
    std::sort(runs.begin(), runs.end(), [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
    Timed median = runs[runs.size() / 2];
    for (const Timed& t : runs) median.peakKilobytes = std::max(median.peakKilobytes, t.peakKilobytes);
    return median;
}

const char* const kScenarioArgs[] = {"--herd", "10000", "--samples", "100:10000:100", "--cuts", "1:1000", "--sens", "0.9",
                                     "--spec", "0.95",  "--prev",    "0.1,0.2,0.3,0.4,0.5"};

std::vector<std::string> ReportCommand(const char* protocol, const std::vector<std::string>& more)
{
    std::vector<std::string> args{PRAVEX_REPORT_PATH, "--protocol", protocol};
    args.insert(args.end(), std::begin(kScenarioArgs), std::end(kScenarioArgs));
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

Scenario BenchScenario(int protocol, int startSam, int stepSam)
{
    Scenario s;
    s.Distributions = protocol;
    s.WriteReal(FieldId::Sens, 0.9);
    s.WriteReal(FieldId::Spec, 0.95);
    for (int k = 1; k <= pravex::kPrevalenceCount; ++k) s.WriteReal(pravex::PrevalenceField(k), 0.1 * k);
    s.WriteInt(FieldId::StartSam, startSam);
    s.WriteInt(FieldId::StopSam, 10000);
    s.WriteInt(FieldId::StepSam, stepSam);
    s.WriteInt(FieldId::PopSize, 10000);
    s.WriteInt(FieldId::StartCut, 1);
    s.WriteInt(FieldId::StopCut, 1000);
    return s;
}

// R's compute time over the cells of scenario 1, binomial and
// hypergeometric, or negative where R is missing.
std::pair<double, double> RTimes(const std::filesystem::path& scratch)
{
    const std::filesystem::path script = scratch / "pravex_bench_cells.R";
    std::ofstream(script) << "se <- 0.9; sp <- 0.95; prev <- c(0, 0.1, 0.2, 0.3, 0.4, 0.5)\n"
                             "ap <- se * prev + (1 - sp) * (1 - prev)\n"
                             "grid <- expand.grid(cut = 1:1000, n = seq(100, 10000, by = 100))\n"
                             "b <- system.time(for (p in ap) x <- pbinom(grid$cut - 1, grid$n, p))[['elapsed']]\n"
                             "D <- round(ap * 10000)\n"
                             "h <- system.time(for (d in D) y <- phyper(grid$cut - 1, d, 10000 - d, grid$n))[['elapsed']]\n"
                             "cat(b, h, '\\n')\n";
    const std::filesystem::path out = scratch / "pravex_bench_cells.out";
    std::vector<double> binomial, hypergeometric;
    for (int i = 0; i < kRuns; ++i) {
        if (Run({"Rscript", script.string()}, out.string()).status != 0) break;
        std::ifstream in(out);
        double b = 0, h = 0;
        if (!(in >> b >> h)) break;
        binomial.push_back(b);
        hypergeometric.push_back(h);
    }
    std::filesystem::remove(script);
    std::filesystem::remove(out);
    if (binomial.size() != static_cast<std::size_t>(kRuns)) return {-1, -1};
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(binomial), median(hypergeometric)};
}

// Boost.Math's cdf over the same cells, one thread.
std::pair<double, double> BoostTimes()
{
    const Scenario s = BenchScenario(0, 100, 100);
    std::vector<double> ap;
    const pravex::ReportPlan plan = pravex::ResolvePlan(s);  // kept: the loop's range lives in it
    for (const pravex::PlanColumn& column : plan.Columns()) ap.push_back(column.apparent);
    double sink = 0;
    const auto time = [&](auto cell) {
        const auto start = std::chrono::steady_clock::now();
        for (double p : ap)
            for (int n = 100; n <= 10000; n += 100)
                for (int cut = 1; cut <= 1000; ++cut) sink += cell(p, n, cut);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double b = time([](double p, int n, int cut) {
        return boost::math::cdf(boost::math::binomial_distribution<double>(n, p), cut - 1);
    });
    const double h = time([](double p, int n, int cut) {
        const unsigned D = static_cast<unsigned>(std::lround(p * 10000));
        const boost::math::hypergeometric_distribution<double> d(D, static_cast<unsigned>(n), 10000);
        const int x = cut - 1;
        if (x < std::max(0, n + static_cast<int>(D) - 10000)) return 0.0;
        if (x >= std::min(static_cast<int>(D), n)) return 1.0;
        return boost::math::cdf(d, static_cast<unsigned>(x));
    });
    std::printf("  (Boost.Math checksum %g)\n", sink);
    return {b, h};
}

// Lines into one text, for comparing whole reports.
class TextSink : public pravex::LineSink {
public:
    void Append(std::string_view line) override
    {
        text.append(line);
        text.append(pravex::kLineEnd);
    }
    std::string text;
};

// The certified report's text, its chain cells, and whether it equals the
// chain's text for every cell.
void CheckCertified(const char* label, const Scenario& s, std::uint64_t cells)
{
    TextSink certified, chain;
    std::uint64_t chainCells = 0;
    pravex::FastReportOptions options;
    options.chainCells = &chainCells;
    pravex::WriteReportFast(pravex::ResolvePlan(s), certified, options);
    options.certify = false;
    pravex::WriteReportFast(pravex::ResolvePlan(s), chain, options);
    const bool same = certified.text == chain.text;
    std::printf("  %-15s %llu of %llu cells needed the chain; certified text %s the chain's (%zu bytes)\n", label,
                static_cast<unsigned long long>(chainCells), static_cast<unsigned long long>(cells),
                same ? "equals" : "DIFFERS FROM", certified.text.size());
    if (!same) std::exit(EXIT_FAILURE);
}

bool ComputeTargets(const std::filesystem::path& scratch)
{
    std::printf("Scenario 1: herd 10000, samples 100..10000 by 100, cuts 1..1000, 600000 cells per protocol\n");
    auto [rBinomial, rHyper] = RTimes(scratch);
    const char* versus = "R pbinom/phyper";
    if (rBinomial < 0) {
        std::printf("  Rscript not found: comparing against Boost.Math's cdf over the same cells instead\n");
        std::tie(rBinomial, rHyper) = BoostTimes();
        versus = "Boost.Math cdf";
    }
    bool met = true;
    for (auto [protocol, other] : {std::pair{"with", rBinomial}, std::pair{"without", rHyper}}) {
        const Timed t = Median(ReportCommand(protocol, {"--threads", "1"}));
        const double ratio = other / t.seconds;
        std::printf("  %-8s pravex-report --threads 1 > /dev/null %7.1f ms (peak %ld KB); %s %7.1f ms: %5.1fx %s\n",
                    protocol, 1e3 * t.seconds, t.peakKilobytes, versus, 1e3 * other, ratio,
                    ratio >= kComputeTarget ? "(target met)" : "(target NOT met)");
        met = met && t.status == 0 && ratio >= kComputeTarget;
    }
    return met;
}

bool DiskTargets(const std::filesystem::path& scratch)
{
    std::printf("Largest report: samples 1..10000 by 1, cuts 1..1000, -o FILE on every core, in %s\n", scratch.c_str());
    const std::string report = (scratch / "pravex_bench_largest.txt").string();
    const std::string copy = (scratch / "pravex_bench_copy.txt").string();
    bool met = true;
    for (const char* protocol : {"with", "without"}) {
        std::vector<std::string> args = ReportCommand(protocol, {"-o", report});
        args[std::find(args.begin(), args.end(), "100:10000:100") - args.begin()] = "1:10000:1";
        const Timed t = Best(args);
        const Timed dd = Best({"dd", "if=" + report, "of=" + copy, "bs=4M", "conv=fsync", "status=none"});
        const auto bytes = std::filesystem::file_size(report);
        const double ratio = t.seconds / dd.seconds;
        std::printf("  %-8s %llu bytes: pravex-report -o %6.2f s (peak %ld KB); dd conv=fsync %5.2f s: %4.2fx %s\n", protocol,
                    static_cast<unsigned long long>(bytes), t.seconds, t.peakKilobytes, dd.seconds, ratio,
                    ratio <= kDiskTarget ? "(target met)" : "(target NOT met)");
        met = met && t.status == 0 && ratio <= kDiskTarget;
        std::filesystem::remove(report);
        std::filesystem::remove(copy);
    }
    return met;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path scratch = argc > 1 ? argv[1] : PRAVEX_BENCH_SCRATCH;
    const bool compute = ComputeTargets(scratch);
    const bool disk = DiskTargets(scratch);
    std::printf("Certified cells (every core):\n");
    CheckCertified("binomial", BenchScenario(0, 100, 100), 600000);
    CheckCertified("hypergeometric", BenchScenario(1, 100, 100), 600000);
    std::printf("%s\n", compute && disk ? "All targets met." : "Some targets NOT met.");
    return EXIT_SUCCESS;
}
