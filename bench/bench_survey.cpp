// Times pravex-survey on the three cases of its speed targets, as whole
// commands (start to exit, the best of kRepeats runs, output discarded):
//   (a) design, H = 1,000,000, P 0.001, HSe 0.95, HSp 0.99, --threads 2
//       (the answer and the size from which all larger meet; target 0.5 s);
//   (b) least cost, herd size 2000, H = 10,000, P 0.02, p* 0.05, Se 0.9,
//       Sp 0.99, 100 a herd and 2 an animal, targets 0.95 (every core;
//       target 5 s);
//   (c) a register of 100,000 herds of sizes drawn uniformly from 1 to
//       10,000, P 0.01, Se 0.9, Sp 0.99, p* 0.05, every target 0.95, the
//       herds' designs from the targets (every core; target 3 s and a peak
//       memory of at most 200 MB).
// Then the rows of the speed goals on two cores (the child bound to CPUs 0
// and 1, default threads), each the median of kRepeats whole commands:
//   4  design, H 100,000, P 0.01, HSe 0.9, HSp 0.99, target survey spec 0 (1 s);
//   5  least cost, herd 2000, Se 0.5, Sp 0.99, p* 0.01, H 10,000, P 0.02 (2 s);
//   6  least cost where nothing meets, herd 400, Se 0.001 (1 s);
//   7  least cost at herd size 1,000,000, H 1,000,000, P 0.001 (10 s);
//   8  the README's least cost with --table, herd 2000 (5 s);
//   9  a register of 10,000 herds of sizes 1 to 10,000 at Sp 0.5 (5 s);
//   10 a register of 1,000,000 herds, sizes 1 to 10,000 in turn (5 s).
// Exits 1 when a target is missed.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef PRAVEX_SURVEY_BINARY
#error "PRAVEX_SURVEY_BINARY names the pravex-survey program"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRepeats = 3;
constexpr double kDesignTarget = 0.5;
constexpr double kLeastCostTarget = 5.0;
constexpr double kRegisterTarget = 3.0;
constexpr double kRegisterMemoryTarget = 200.0;  // MB
constexpr int kRegisterHerds = 100'000;
constexpr int kLargestHerd = 10'000;

struct Timing {
    double seconds = 1e300;
    double peakMegabytes = 0;
};

// The program run with the arguments, its output to /dev/null; the best time
// (or with `median`, the median) and the largest peak memory of the runs; on
// CPUs 0 and 1 only with `twoCores`.
Timing TimeCommand(const std::vector<std::string>& args, bool twoCores = false, bool median = false)
{
    Timing best;
    std::vector<double> times;
    for (int i = 0; i < kRepeats; ++i) {
        std::fflush(stdout);  // the child must not print this process's buffer again
        const auto start = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (twoCores) {
                cpu_set_t cpus;
                CPU_ZERO(&cpus);
                CPU_SET(0, &cpus);
                CPU_SET(1, &cpus);
                if (::sched_setaffinity(0, sizeof cpus, &cpus) != 0) std::_Exit(126);
            }
            std::vector<char*> argv{const_cast<char*>(PRAVEX_SURVEY_BINARY)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            if (!std::freopen("/dev/null", "w", stdout)) std::_Exit(127);
            ::execv(PRAVEX_SURVEY_BINARY, argv.data());
            std::_Exit(127);
        }
        int status = 0;
        struct rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        // 3: nothing meets, an answer too.
        if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)) {
            std::printf("pravex-survey failed (status %d)\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            std::exit(1);
        }
        best.seconds = std::min(best.seconds, t);
        times.push_back(t);
        best.peakMegabytes = std::max(best.peakMegabytes, static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
    if (median) {
        std::sort(times.begin(), times.end());
        best.seconds = times[times.size() / 2];
    }
    return best;
}

bool Check(const char* what, bool ok)
{
    std::printf("  %-58s %s\n", what, ok ? "met" : "MISSED");
    return ok;
}

std::string RegisterPath(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            ("pravex-bench-" + std::string(name) + "-" + std::to_string(::getpid()) + ".csv"))
        .string();
}

std::string WriteRegister()
{
    const std::string path = RegisterPath("register");
    std::ofstream out(path);
    std::mt19937 random(20261226);
    std::uniform_int_distribution<int> size(1, kLargestHerd);
    out << "herd_id,herd_size\n";
    for (int i = 1; i <= kRegisterHerds; ++i) out << "H" << i << "," << size(random) << "\n";
    return path;
}

// `herds` herds of sizes 1, 2, ... kLargestHerd in turn.
std::string WriteSizesInTurn(const char* name, int herds)
{
    const std::string path = RegisterPath(name);
    std::ofstream out(path);
    out << "herd_id,herd_size\n";
    for (int i = 1; i <= herds; ++i) out << "H" << i << "," << (i - 1) % kLargestHerd + 1 << "\n";
    return path;
}

struct Row {
    const char* name;
    std::vector<std::string> args;
    double goal;  // seconds
};

// The goals' rows on two cores, the median of kRepeats each.
bool GoalRows()
{
    const std::string sizes = WriteSizesInTurn("sizes", kLargestHerd);
    const std::string million = WriteSizesInTurn("million", 1'000'000);
    const std::vector<std::string> herds2000 = {"--herds", "10000", "--herd-prevalence", "0.02", "--herd-size", "2000"};
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Row> rows = {
        {"4 design, target survey spec 0",
         {"--herds", "100000", "--herd-prevalence", "0.01", "--herd-sens", "0.9", "--herd-spec", "0.99",
          "--target-survey-spec", "0"},
         1},
        {"5 least cost, Se 0.5",
         with(herds2000, {"--sens", "0.5", "--spec", "0.99", "--prevalence", "0.01", "--cost-herd", "100",
                          "--cost-animal", "2"}),
         2},
        {"6 least cost, nothing meets",
         {"--herds", "3000", "--herd-prevalence", "0.11", "--herd-size", "400", "--sens", "0.001", "--spec",
          "0.907931", "--prevalence", "0.001534", "--cost-herd", "1", "--cost-animal", "1", "--target-survey-sens",
          "0.715", "--target-survey-spec", "0.765"},
         1},
        {"7 least cost, herd size 1000000",
         {"--herds", "1000000", "--herd-prevalence", "0.001", "--herd-size", "1000000", "--prevalence", "0.001",
          "--sens", "0.9", "--spec", "0.99", "--cost-herd", "100", "--cost-animal", "1"},
         10},
        {"8 least cost --table, herd 2000",
         with(herds2000, {"--sens", "0.9", "--spec", "0.99", "--prevalence", "0.05", "--cost-herd", "100",
                          "--cost-animal", "2", "--table"}),
         5},
        {"9 register, sizes 1 to 10000, Sp 0.5",
         {"--register", sizes, "--herd-prevalence", "0.01", "--prevalence", "0.05", "--sens", "0.9", "--spec", "0.5"},
         5},
        {"10 register, 1000000 herds",
         {"--register", million, "--herd-prevalence", "0.01", "--prevalence", "0.05", "--sens", "0.9", "--spec",
          "0.99"},
         5},
    };
    bool ok = true;
    std::printf("\n(d) the goals' rows on CPUs 0 and 1, default threads, median of %d\n", kRepeats);
    for (const Row& row : rows) {
        const Timing t = TimeCommand(row.args, true, true);
        char what[128];
        std::snprintf(what, sizeof what, "%-40s %8.3f s, at most %.0f s", row.name, t.seconds, row.goal);
        ok &= Check(what, t.seconds <= row.goal);
    }
    std::filesystem::remove(sizes);
    std::filesystem::remove(million);
    return ok;
}

}  // namespace

int main()
{
    bool ok = true;
    std::printf("(a) design, H 1000000, P 0.001, HSe 0.95, HSp 0.99, --threads 2\n");
    const Timing design = TimeCommand({"--herds", "1000000", "--herd-prevalence", "0.001", "--herd-sens", "0.95",
                                       "--herd-spec", "0.99", "--threads", "2"});
    std::printf("  whole command: %.3f s\n", design.seconds);
    ok &= Check("at most 0.5 s", design.seconds <= kDesignTarget);

    std::printf("\n(b) least cost, herd 2000, H 10000, P 0.02, p* 0.05, Se 0.9, Sp 0.99, costs 100 and 2\n");
    const Timing cost = TimeCommand({"--herds", "10000", "--herd-prevalence", "0.02", "--herd-size", "2000",
                                     "--prevalence", "0.05", "--sens", "0.9", "--spec", "0.99", "--cost-herd", "100",
                                     "--cost-animal", "2"});
    std::printf("  whole command, every core: %.3f s\n", cost.seconds);
    ok &= Check("at most 5 s", cost.seconds <= kLeastCostTarget);

    std::printf("\n(c) register of 100000 herds of 1 to 10000 animals, P 0.01, p* 0.05, Se 0.9, Sp 0.99\n");
    const std::string path = WriteRegister();
    const Timing reg = TimeCommand({"--register", path, "--herd-prevalence", "0.01", "--prevalence", "0.05",
                                    "--sens", "0.9", "--spec", "0.99"});
    std::filesystem::remove(path);
    std::printf("  whole command, every core: %.3f s, peak memory %.0f MB\n", reg.seconds, reg.peakMegabytes);
    ok &= Check("at most 3 s", reg.seconds <= kRegisterTarget);
    ok &= Check("peak memory at most 200 MB", reg.peakMegabytes <= kRegisterMemoryTarget);
    ok &= GoalRows();
    return ok ? 0 : 1;
}
