// Times the design finder and compares it with R's epiR.
//
//   (a) herd 10,000, exact model, p 0.01, Se 0.9, Sp 0.99, every n from 1 to
//       10,000 considered: the whole pravex-design command with --threads 2
//       (target: at most 1 s), and the first answer in the library (the
//       smallest design, before the size from which all larger meet; target:
//       at most 50 ms); the --table command for comparison;
//   (b) herd 2000, Se 0.85, Sp 0.98, p 0.02, targets 0.95/0.95: the whole
//       command against the compute time alone of epiR's
//       rsu.sssep.rsfreecalc, measured in the same run (target: at least 10
//       times faster); skipped with a note where Rscript or epiR is missing;
//   (c) herd 1,000,000 with --max-sample 100000: the time it takes;
//   (d) the hard answers, specificity 0.5 and cut-points a size or two
//       apart, --threads 2 (target: at most 1 s each): binomial to 100,000;
//       herd 1,000,000 with one infected animal to 1,000,000; herd 1,000,000
//       with p 0.001 to 80,000 (the Design window's case: some 80 infected
//       in the sample); herd 1,000,000 with 30 infected to 1,000,000 (half a
//       million runs to estimate);
//   (e) --table for herd 1,000,000 and M 1,000,000 on every core (target: at
//       most 20 s), timed once;
//   (f) the searches that the bounds decide early, each whole command on two
//       cores (taskset -c 0,1, the default threads; --threads 2 where
//       taskset is missing), the median of kMedianRuns: a target specificity
//       of 0 (cut-point 1) to 100,000 binomial and in a herd of 1,000,000 to
//       1,000,000 (target 1 s each); herd 1,000,000 at Sp 0.5, p 0.001, where
//       nothing meets (1 s); and p 0.006, a design in the sawtooth at 469,344
//       animals (5 s), with p 0.003 and Sp 0.7 at p 0.003 beside it.
//
// Commands are timed from start to exit, the best of kRepeats runs ((f):
// the median). Exits 1 when a target is missed.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "design/design.h"

#ifndef PRAVEX_DESIGN_BINARY
#error "PRAVEX_DESIGN_BINARY names the pravex-design program"
#endif

namespace {

using namespace pravex::design;
using Clock = std::chrono::steady_clock;

constexpr int kRepeats = 5;
constexpr double kWholeTarget = 1.0;         // seconds, (a)
constexpr double kFirstAnswerTarget = 0.050;  // seconds, (a)
constexpr double kRatioTarget = 10.0;         // (b)

const char kHerd10000[] = "--herd 10000 --sens 0.9 --spec 0.99 --prevalence 0.01";
const char kHerd2000[] = "--herd 2000 --sens 0.85 --spec 0.98 --prevalence 0.02";
const char kHerdMillion[] = "--herd 1000000 --max-sample 100000 --sens 0.9 --spec 0.99 --prevalence 0.01";
constexpr double kHardTarget = 1.0;    // seconds, (d)
constexpr double kTableTarget = 20.0;  // seconds, (e)
const char* const kHardAnswers[] = {
    "--sens 0.9 --spec 0.5 --prevalence 0.01 --max-sample 100000",
    "--herd 1000000 --prevalence 0.000001 --sens 0.5 --spec 0.5 --max-sample 1000000",
    "--herd 1000000 --prevalence 0.001 --sens 0.9 --spec 0.5 --max-sample 80000",
    "--herd 1000000 --prevalence 0.00003 --sens 0.9 --spec 0.5 --max-sample 1000000",
};
const char kTableMillion[] = "--herd 1000000 --max-sample 1000000 --table --format csv";
constexpr int kMedianRuns = 3;
struct EarlyCase {
    const char* options;
    double target;     // seconds; 0: shown beside the others, no target
    const char* goal;  // the target in words
};
const EarlyCase kDecidedEarly[] = {
    {"--target-spec 0 --max-sample 100000", 1.0, "at most 1 s"},
    {"--target-spec 0 --herd 1000000 --max-sample 1000000", 1.0, "at most 1 s"},
    {"--herd 1000000 --sens 0.9 --spec 0.5 --prevalence 0.001 --max-sample 1000000", 1.0, "at most 1 s"},
    {"--herd 1000000 --sens 0.9 --spec 0.5 --prevalence 0.006 --max-sample 1000000", 5.0, "at most 5 s"},
    {"--herd 1000000 --sens 0.9 --spec 0.5 --prevalence 0.003 --max-sample 1000000", 0, ""},
    {"--herd 1000000 --sens 0.9 --spec 0.7 --prevalence 0.003 --max-sample 1000000", 0, ""},
};

// R prints its compute time alone (the call between two clock readings) on
// the last line; loading the package is not counted.
const char kRScript[] =
    "suppressMessages(suppressWarnings(library(epiR)));"
    "t0 <- proc.time()[['elapsed']];"
    "r <- rsu.sssep.rsfreecalc(N = 2000, pstar = 0.02, mse.p = 0.95, msp.p = 0.95, se.u = 0.85, sp.u = 0.98,"
    " method = 'hypergeometric', max.ss = 32000);"
    "t1 <- proc.time()[['elapsed']];"
    "cat(r$summary$n, r$summary$c, sprintf('%.6f', t1 - t0), '\\n')";

DesignInputs Herd10000()
{
    DesignInputs in;
    in.model = Model::Exact;
    in.sens = 0.9;
    in.spec = 0.99;
    in.herd = 10'000;
    in.prevalence = 0.01;
    return in;
}

// The library's first answer: the search stops as soon as it is known.
void FirstAnswer(benchmark::State& state)
{
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        DesignControl control;
        control.threads = 2;
        control.cancel = &stop;
        control.firstAnswer = [&](const DesignAnswer& a) {
            benchmark::DoNotOptimize(a.design.sampleSize);
            stop = true;
        };
        benchmark::DoNotOptimize(FindDesign(Herd10000(), control));
    }
}
BENCHMARK(FirstAnswer)->Unit(benchmark::kMillisecond)->UseRealTime();

void WholeSearch(benchmark::State& state)
{
    DesignControl control;
    control.threads = 2;
    for (auto _ : state) benchmark::DoNotOptimize(FindDesign(Herd10000(), control));
}
BENCHMARK(WholeSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The best wall time of the command over kRepeats runs, output discarded.
double TimeCommand(const std::string& options, int repeats = kRepeats, const std::string& prefix = "")
{
    const std::string command = prefix + "'" + PRAVEX_DESIGN_BINARY + "' " + options + " >/dev/null";
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const int status = std::system(command.c_str());
        const double t = Seconds(Clock::now() - start);
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 3) {
            std::printf("command failed: %s\n", command.c_str());
            std::exit(1);
        }
        best = std::min(best, t);
    }
    return best;
}

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    return text;
}

// R's design and compute time, the best of kRepeats; false when R or epiR
// is not there. The script goes through a temporary file, away from the
// shell's quoting.
bool TimeR(int& n, int& c, double& seconds)
{
    char path[] = "/tmp/pravex-bench-design-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return false;
    const bool written = ::write(fd, kRScript, sizeof kRScript - 1) == static_cast<ssize_t>(sizeof kRScript - 1);
    ::close(fd);
    seconds = 1e300;
    for (int i = 0; written && i < kRepeats; ++i) {
        const std::string out = Output(std::string("Rscript '") + path + "' 2>/dev/null");
        double t = 0;
        if (std::sscanf(out.c_str(), "%d %d %lf", &n, &c, &t) != 3) break;
        seconds = std::min(seconds, t);
    }
    ::unlink(path);
    return seconds < 1e300;
}

// The median wall time of the command on cores 0 and 1 (or on two threads
// where taskset is missing), output discarded.
double MedianOnTwoCores(const std::string& options)
{
    static const bool taskset = std::system("taskset -c 0,1 true >/dev/null 2>&1") == 0;
    std::vector<double> times;
    for (int i = 0; i < kMedianRuns; ++i)
        times.push_back(taskset ? TimeCommand(options, 1, "taskset -c 0,1 ") : TimeCommand(options + " --threads 2", 1));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool Check(const char* what, bool ok)
{
    std::printf("  %-58s %s\n", what, ok ? "met" : "MISSED");
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    bool ok = true;
    std::printf("\n(a) herd 10000, exact model, p 0.01, Se 0.9, Sp 0.99\n");
    const double whole = TimeCommand(std::string(kHerd10000) + " --threads 2");
    std::printf("  pravex-design --threads 2: %.1f ms\n", whole * 1e3);
    std::printf("  pravex-design --threads 2 --table: %.1f ms\n",
                TimeCommand(std::string(kHerd10000) + " --threads 2 --table") * 1e3);
    double first = 1e300;
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = Clock::now();
        double at = 0;
        DesignControl control;
        control.threads = 2;
        control.firstAnswer = [&](const DesignAnswer&) { at = Seconds(Clock::now() - start); };
        FindDesign(Herd10000(), control);
        first = std::min(first, at);
    }
    std::printf("  first answer (library): %.2f ms\n", first * 1e3);
    ok &= Check("whole command at most 1 s", whole <= kWholeTarget);
    ok &= Check("first answer at most 50 ms", first <= kFirstAnswerTarget);

    std::printf("\n(b) herd 2000, Se 0.85, Sp 0.98, p 0.02, against epiR rsu.sssep.rsfreecalc\n");
    const double ours = TimeCommand(kHerd2000);
    std::printf("  pravex-design (whole command): %.1f ms\n", ours * 1e3);
    int n = 0, c = 0;
    double r = 0;
    if (TimeR(n, c, r)) {
        std::printf("  R epiR (compute time alone): %.1f ms, answering %d animals at cut-point %d\n", r * 1e3, n, c);
        std::printf("  ratio: %.1f times faster\n", r / ours);
        ok &= Check("at least 10 times faster than R", r / ours >= kRatioTarget);
    } else {
        std::printf("  R or the epiR package is not installed here: no comparison\n");
    }

    std::printf("\n(c) herd 1000000, --max-sample 100000, exact model, p 0.01, Se 0.9, Sp 0.99\n");
    std::printf("  pravex-design --threads 2: %.2f s\n", TimeCommand(std::string(kHerdMillion) + " --threads 2"));
    std::printf("  pravex-design (every core): %.2f s\n", TimeCommand(kHerdMillion));

    std::printf("\n(d) specificity 0.5, --threads 2\n");
    for (const char* options : kHardAnswers) {
        const double t = TimeCommand(std::string(options) + " --threads 2");
        std::printf("  %s: %.2f s\n", options, t);
        ok &= Check("at most 1 s", t <= kHardTarget);
    }

    std::printf("\n(e) %s, every core\n", kTableMillion);
    const double table = TimeCommand(kTableMillion, 1);
    std::printf("  pravex-design: %.1f s\n", table);
    ok &= Check("at most 20 s", table <= kTableTarget);

    std::printf("\n(f) decided early by the bounds, two cores, median of %d\n", kMedianRuns);
    for (const EarlyCase& k : kDecidedEarly) {
        const double t = MedianOnTwoCores(k.options);
        std::printf("  %s: %.2f s\n", k.options, t);
        if (k.target > 0) ok &= Check(k.goal, t <= k.target);
    }
    return ok ? 0 : 1;
}
