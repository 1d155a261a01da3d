// Times pravex-interpret as a whole command (start to exit, best of
// kRepeats runs) on herd 1,000,000 with a sample of 100,000 on 2 threads,
// for reactor counts from none to a fifth of the sample and the three
// models; the target is at most 0.2 s each. Exits 1 when a target is missed.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    return missed ? 1 : 0;
}
