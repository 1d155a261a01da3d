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
// Exits 1 when a target is missed.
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
// and the largest peak memory of the runs.
Timing TimeCommand(const std::vector<std::string>& args)
{
    Timing best;
    for (int i = 0; i < kRepeats; ++i) {
        std::fflush(stdout);  // the child must not print this process's buffer again
        const auto start = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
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
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("pravex-survey failed (status %d)\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            std::exit(1);
        }
        best.seconds = std::min(best.seconds, t);
        best.peakMegabytes = std::max(best.peakMegabytes, static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
    return best;
}

bool Check(const char* what, bool ok)
{
    std::printf("  %-58s %s\n", what, ok ? "met" : "MISSED");
    return ok;
}

std::string WriteRegister()
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("pravex-bench-register-" + std::to_string(::getpid()) + ".csv"))
            .string();
    std::ofstream out(path);
    std::mt19937 random(20261226);
    std::uniform_int_distribution<int> size(1, kLargestHerd);
    out << "herd_id,herd_size\n";
    for (int i = 1; i <= kRegisterHerds; ++i) out << "H" << i << "," << size(random) << "\n";
    return path;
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
    return ok ? 0 : 1;
}
