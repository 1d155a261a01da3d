// Times pravex-interpret as a whole command (start to exit, best of
// kRepeats runs) on herd 1,000,000 with a sample of 100,000 on 2 threads,
// for reactor counts from none to a fifth of the sample and the three
// models; the target is at most 0.2 s each. Then the Interpret window's work
// for one keystroke (the answer, then the chart's 40 points of
// P(R <= x | infected at p) up to three times the larger of the freedom
// prevalence and p*, as the window forms them) at herds up to 100,000, in
// the library, against 50 ms. Then the exact model's grid (GridCases).
// Exits 1 when a target is missed.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "interpret/interpret.h"

#ifndef PRAVEX_INTERPRET_BINARY
#error "PRAVEX_INTERPRET_BINARY names the pravex-interpret program"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRepeats = 5;
constexpr double kTarget = 0.2;  // seconds
constexpr const char* kModels[] = {"exact", "hypergeometric", "binomial"};
constexpr int kReactors[] = {0, 10, 100, 1000, 1900, 5000, 20000};

// The best time of the command, or a negative value when it failed.
double BestOf(const std::string& command)
{
    double best = 1e9;
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = Clock::now();
        const int status = std::system(command.c_str());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
        best = std::min(best, seconds);
    }
    return best;
}

constexpr double kWindowTarget = 0.05;  // seconds
constexpr int kChartPoints = 40;       // as the window draws them
constexpr double kChartReach = 3;
constexpr double kChartLeastTop = 0.02;

struct WindowCase {
    pravex::interpret::Model model;
    int herd, sample, reactors;
    const char* prevalence;
};
constexpr WindowCase kWindowCases[] = {
    {pravex::interpret::Model::Exact, 100000, 30000, 3000, "0.1"},
    {pravex::interpret::Model::Exact, 100000, 30000, 300, "0.01"},
    {pravex::interpret::Model::Exact, 100000, 10000, 1000, "0.1"},
    {pravex::interpret::Model::Exact, 100000, 100000, 20000, "0.01"},
    {pravex::interpret::Model::Hypergeometric, 100000, 30000, 3000, "0.1"},
};

// The window's work for one keystroke: its answer, then its chart.
double WindowSeconds(const WindowCase& c, std::size_t& points)
{
    pravex::interpret::InterpretInputs in;
    in.model = c.model;
    in.herd = c.herd;
    in.sample = c.sample;
    in.reactors = c.reactors;
    in.prevalenceText = c.prevalence;
    in.threads = std::max(1u, std::thread::hardware_concurrency());
    double best = 1e9;
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = Clock::now();
        const auto top = [](const pravex::interpret::Interpretation& answer) {
            const double freedom = answer.freedomFromPrevalence.value_or(0);
            return std::min(1.0, std::max({kChartReach * freedom, kChartReach * answer.prevalence, kChartLeastTop}));
        };
        points = pravex::interpret::InterpretAndCurve(in, top, kChartPoints).curve.size();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

bool WindowCases()
{
    bool missed = false;
    std::printf("\nthe Interpret window's work for one keystroke (Se 0.9, Sp 0.99, best of %d)\n", kRepeats);
    std::printf("%-15s %7s %7s %9s %6s %10s\n", "model", "herd", "sample", "reactors", "p*", "seconds");
    for (const WindowCase& c : kWindowCases) {
        std::size_t points = 0;
        const double seconds = WindowSeconds(c, points);
        const bool ok = seconds <= kWindowTarget && points > 0;
        missed = missed || !ok;
        std::printf("%-15s %7d %7d %9d %6s %10.3f%s\n", c.model == pravex::interpret::Model::Exact ? "exact" : "hypergeometric",
                    c.herd, c.sample, c.reactors, c.prevalence, seconds, ok ? "" : "  above 50 ms");
    }
    return missed;
}

// The exact model at herd 1,000,000: samples of 10,000 and 100,000, reactors
// none to 60 % of the sample, three tests, alpha 0.05 and 1e-300 at design
// prevalence 0.3, and 60,000 reactors at 0.5 (Se 0.7, Sp 0.6); whole commands on cores 0 and 1
// (taskset), the median of three, against 0.5 s each.
constexpr double kGridTarget = 0.5;  // seconds
constexpr int kGridRepeats = 3;

double MedianOf(const std::string& command)
{
    double times[kGridRepeats];
    for (double& t : times) {
        const auto start = Clock::now();
        const int status = std::system(command.c_str());
        t = std::chrono::duration<double>(Clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    }
    std::sort(std::begin(times), std::end(times));
    return times[kGridRepeats / 2];
}

bool GridCase(int sample, int reactors, const char* sens, const char* spec, const char* prevalence, const char* alpha)
{
    const std::string command = std::string("taskset -c 0,1 '") + PRAVEX_INTERPRET_BINARY +
                                "' --herd 1000000 --sample " + std::to_string(sample) + " --reactors " +
                                std::to_string(reactors) + " --sens " + sens + " --spec " + spec + " --prevalence " +
                                prevalence + " --alpha " + alpha + " > /dev/null";
    const double seconds = MedianOf(command);
    const bool ok = seconds >= 0 && seconds <= kGridTarget;
    std::printf("%7d %9d %5s %5s %5s %7s %8.3f%s\n", sample, reactors, sens, spec, prevalence, alpha, seconds,
                seconds < 0 ? "  failed" : ok ? "" : "  above 0.5 s");
    return !ok;
}

bool GridCases()
{
    constexpr int kSamples[] = {10000, 100000};
    constexpr int kPercents[] = {0, 1, 10, 50, 60};
    constexpr const char* kTests[][2] = {{"0.9", "0.99"}, {"0.6", "0.5"}, {"0.7", "0.6"}};
    constexpr const char* kAlphas[] = {"0.05", "1e-300"};
    bool missed = false;
    std::printf("\nexact model, herd 1,000,000, taskset -c 0,1 (median of %d)\n", kGridRepeats);
    std::printf("%7s %9s %5s %5s %5s %7s %8s\n", "sample", "reactors", "Se", "Sp", "p*", "alpha", "seconds");
    for (int n : kSamples)
        for (int percent : kPercents)
            for (const auto& test : kTests)
                for (const char* alpha : kAlphas) missed = GridCase(n, n / 100 * percent, test[0], test[1], "0.3", alpha) || missed;
    missed = GridCase(100000, 60000, "0.7", "0.6", "0.5", "0.05") || missed;
    return missed;
}

}  // namespace

int main()
{
    bool missed = false;
    std::printf("herd 1,000,000, sample 100,000, Se 0.9, Sp 0.99, p* 0.01, --threads 2 (best of %d)\n", kRepeats);
    std::printf("%-15s %9s %10s\n", "model", "reactors", "seconds");
    for (const char* model : kModels) {
        for (int x : kReactors) {
            std::string command = std::string("'") + PRAVEX_INTERPRET_BINARY + "' --model " + model +
                                  " --sample 100000 --reactors " + std::to_string(x) +
                                  " --prevalence 0.01 --sens 0.9 --spec 0.99 --prior-free 0.5 --threads 2";
            if (std::string(model) != "binomial") command += " --herd 1000000";
            const double seconds = BestOf(command + " > /dev/null");
            const bool ok = seconds >= 0 && seconds <= kTarget;
            missed = missed || !ok;
            std::printf("%-15s %9d %10.3f%s\n", model, x, seconds, seconds < 0 ? "  failed" : ok ? "" : "  above 0.2 s");
        }
    }
    missed = WindowCases() || missed;
    missed = GridCases() || missed;
    return missed ? 1 : 0;
}
