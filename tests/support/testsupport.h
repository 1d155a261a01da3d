// What the test programs share: bit patterns of doubles and long doubles,
// reading a file whole, the golden reports in tests/data by name, one scenario
// builder and the reference report's text. Header-only and Qt-free, so the
// core's GoogleTest programs and the windows' Qt Test programs can both
// include it.
//
// The scenario builder needs the scenario library and the reference text the
// report library; each is declared only where that library's header is on the
// include path (a test that links it), so a test links no more than it uses.
#pragma once

#include <bit>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef PRAVEX_TEST_DATA
#error "PRAVEX_TEST_DATA names the folder of the golden files; link pravex_testsupport"
#endif

namespace pravex::testsupport {

// ---------------------------------------------------------------- bit patterns

// The binary64 pattern: equal patterns are the same double, so -0.0 differs
// from 0.0 and a NaN equals itself.
inline std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

static_assert(sizeof(long double) >= 10, "the tests compare x87 80-bit extended values");

// The x87 80-bit pattern as hex, sign and exponent first, then the 64-bit
// significand ("3fff 8000000000000000" is 1.0L); the padding bytes of the
// long double are not part of it.
inline std::string Bits(long double value)
{
    std::uint64_t significand = 0;
    std::uint16_t signExponent = 0;
    std::memcpy(&significand, &value, sizeof significand);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&value) + 8, sizeof signExponent);
    char text[32];
    std::snprintf(text, sizeof text, "%04x %016llx", static_cast<unsigned>(signExponent),
                  static_cast<unsigned long long>(significand));
    return text;
}

// The long double of an 80-bit pattern (padding bytes zero).
inline long double LongDoubleFromBits(std::uint64_t significand, std::uint16_t signExponent)
{
    long double value = 0;
    std::memset(&value, 0, sizeof value);
    std::memcpy(&value, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &signExponent, sizeof signExponent);
    return value;
}

// ---------------------------------------------------------------- files

// The file's bytes, unchanged. A file that cannot be opened is an error of the
// test, not an empty text that might compare equal to something.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The golden reports: whole reports as the report file holds them (CR LF after
// every line), checked figure by figure in the report's tests.
inline constexpr char kGoldenDefault[] = "default.txt";                 // the default scenario
inline constexpr char kGoldenWorkedBinomial[] = "worked_binomial.txt";  // WorkedBinomial(), cuts 1 to 3

inline std::string GoldenPath(std::string_view name) { return std::string(PRAVEX_TEST_DATA) + "/" + std::string(name); }
inline std::string GoldenText(std::string_view name) { return ReadFile(GoldenPath(name)); }

// Every name in the folder, hidden ones too, so that a temporary file left
// behind by a save shows.
inline std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The regular files of the folder (through links too) with their bytes, and
// the names of everything else in it: equal before and after a run, they
// show that the run wrote nothing there.
inline std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code error;
        const bool regular = std::filesystem::is_regular_file(entry.path(), error);
        contents[entry.path().filename().string()] = regular ? ReadFile(entry.path().string()) : "(not a file)";
    }
    return contents;
}

// ---------------------------------------------------------------- processes

// While it lives, every thread of the process runs on the first `count`
// CPUs of the calling thread's mask, as taskset confines a program; each
// thread gets that mask back after. Threads started meanwhile inherit the
// smaller mask.
class ConfinedTo {
public:
    explicit ConfinedTo(int count)
    {
        CPU_ZERO(&before_);
        if (::sched_getaffinity(0, sizeof before_, &before_) != 0) return;
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        active_ = taken == count && ForEveryThread(fewer);
    }
    ~ConfinedTo()
    {
        if (active_) ForEveryThread(before_);
    }
    ConfinedTo(const ConfinedTo&) = delete;
    ConfinedTo& operator=(const ConfinedTo&) = delete;
    bool Active() const { return active_; }

private:
    static bool ForEveryThread(const cpu_set_t& mask)
    {
        std::error_code error;
        bool all = true;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
        {
            const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
            // A thread that ended meanwhile (ESRCH) needs no mask.
            all = (::sched_setaffinity(tid, sizeof mask, &mask) == 0 || errno == ESRCH) && all;
        }
        return !error && all;
    }
    cpu_set_t before_;
    bool active_ = false;
};

// While it lives, a process run as root acts as the user nobody (its
// effective user; the real and saved users stay root, so it changes back);
// another user stays who it is. Either way the files' mode bits bind it. The
// files it should reach must be in folders that nobody may search.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() : changed_(::geteuid() == 0 && ::seteuid(kNobody) == 0) {}
    ~AsOrdinaryUser()
    {
        if (changed_ && ::seteuid(0) != 0) std::abort();  // a test must not go on as another user
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
    bool Bound() const { return ::geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    bool changed_;
};

// Whether the process holds open a file in the folder that has data in it
// (one of its descriptors in /proc/PID/fd names such a file, a file without a
// name of its own included): a save is then under way and not yet complete.
inline bool HoldsFileWithData(pid_t pid, const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unreadable;
        const std::string named = std::filesystem::read_symlink(entry.path(), unreadable).string();
        struct stat info{};
        if (!unreadable && named.rfind(folder + "/", 0) == 0 && ::stat(entry.path().c_str(), &info) == 0 &&
            info.st_size > 0)
            return true;
    }
    return false;
}

// A command-line program's run as a script sees it.
struct RunResult {
    int status = -1;  // the exit status; -1 when it did not exit (a signal)
    std::string out;
    std::string err;
};

// The program run through the shell with each argument in single quotes and
// standard input empty; shellSetup runs in that shell first (a resource
// limit, a variable, a trap). Standard error goes to the file "stderr" in the
// folder and is read back from there; standard output where the shell's
// redirection says (">'FILE'", ">&-" for a closed one, a ReaderlessPipe's),
// and out stays empty.
inline RunResult RunProgramWithOutput(const std::string& program, const std::vector<std::string>& args,
                                      const std::filesystem::path& folder, const std::string& outputRedirection,
                                      const std::string& shellSetup = "")
{
    std::string command = shellSetup + "'" + program + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>'" + (folder / "stderr").string() + "' </dev/null " + outputRedirection;
    const int raw = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = ReadFile((folder / "stderr").string());
    return r;
}

// As RunProgramWithOutput, standard output to the file "stdout" in the
// folder, read back from there.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& folder, const std::string& shellSetup = "")
{
    RunResult r = RunProgramWithOutput(program, args, folder, ">'" + (folder / "stdout").string() + "'", shellSetup);
    r.out = ReadFile((folder / "stdout").string());
    return r;
}

// A pipe whose reader is gone: a write to it fails with EPIPE where SIGPIPE
// is ignored. Its writing end stays open (and is inherited) while this lives.
class ReaderlessPipe {
public:
    ReaderlessPipe()
    {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
        ::close(ends[0]);
        writer_ = ends[1];
    }
    ~ReaderlessPipe() { ::close(writer_); }
    ReaderlessPipe(const ReaderlessPipe&) = delete;
    ReaderlessPipe& operator=(const ReaderlessPipe&) = delete;
    // The shell's redirection of standard output into it.
    std::string Redirection() const { return ">&" + std::to_string(writer_); }

private:
    int writer_ = -1;
};

// The program's standard output into a pipe of one page whose writing end is
// non-blocking (O_NONBLOCK, as a reader's program may leave a shared pipe):
// nothing is read until the pipe is full or the program has ended, then
// everything. A program that does not wait for the full pipe fails there.
// Standard error goes to the file "stderr" in the folder.
inline RunResult RunIntoFullNonBlockingPipe(const std::string& program, const std::vector<std::string>& args,
                                            const std::filesystem::path& folder)
{
    RunResult r;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    const int capacity = ::fcntl(ends[1], F_SETPIPE_SZ, ::getpagesize());
    if (capacity <= 0) throw std::runtime_error("the pipe's size cannot be set");
    const std::string errName = (folder / "stderr").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || ::dup2(ends[1], STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(127);
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    int status = 0;
    bool ended = false;
    for (int held = 0; !ended && held < capacity;) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (::ioctl(ends[0], FIONREAD, &held) != 0) break;
        ::sched_yield();
    }
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) r.out.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    if (!ended) ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadFile(errName);
    return r;
}

// ---------------------------------------------------------------- locales

// A locale that writes 0.5 as "0,5" (scripts/setup.sh generates it). The
// window tests run once more under it (LC_ALL in CTest's environment, which
// Qt adopts); the core's tests switch to it for the cases that must not change.
inline constexpr char kCommaDecimalLocale[] = "de_DE.UTF-8";
inline constexpr char kCommaDecimalMissing[] =
    "the locale de_DE.UTF-8 is not installed: scripts/setup.sh generates it";

// Whether the C library now writes a decimal comma.
inline bool CommaDecimalInEffect() { return std::localeconv()->decimal_point[0] == ','; }

// While it lives, every category of the C library's locale is the
// comma-decimal one, as in a program that has called setlocale(LC_ALL, "")
// for such a user (Qt does); the locale before is restored after.
class InCommaDecimalLocale {
public:
    InCommaDecimalLocale() : saved_(std::setlocale(LC_ALL, nullptr))
    {
        std::setlocale(LC_ALL, kCommaDecimalLocale);
    }
    ~InCommaDecimalLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    InCommaDecimalLocale(const InCommaDecimalLocale&) = delete;
    InCommaDecimalLocale& operator=(const InCommaDecimalLocale&) = delete;
    bool Active() const { return CommaDecimalInEffect(); }

private:
    std::string saved_;
};

}  // namespace pravex::testsupport

#if __has_include("scenario/scenario.h")
#include "scenario/scenario.h"

namespace pravex::testsupport {

// ---------------------------------------------------------------- scenarios

struct FieldText {
    FieldId id;
    const char* text;  // as typed into the entry field
};

// The input window's defaults with some fields typed in and a protocol chosen.
inline Scenario MakeScenario(std::initializer_list<FieldText> typed = {},
                             SamplingProtocol protocol = SamplingProtocol::WithoutReplacement)
{
    Scenario s;
    for (const FieldText& f : typed) s.SetText(f.id, f.text);
    s.Distributions = static_cast<int>(protocol);
    return s;
}

// The worked example of the binomial model: Se 0.9, Sp 0.95, prevalences 0.1
// to 0.5, sample sizes 10 to 35 by 10, with replacement; cut-point 2 alone
// unless other cut-points are given.
inline Scenario WorkedBinomial(const char* startCut = "2", const char* stopCut = "2")
{
    return MakeScenario({{FieldId::Sens, "0.9"},
                         {FieldId::Spec, "0.95"},
                         {FieldId::Prev1, "0.1"},
                         {FieldId::Prev2, "0.2"},
                         {FieldId::Prev3, "0.3"},
                         {FieldId::Prev4, "0.4"},
                         {FieldId::Prev5, "0.5"},
                         {FieldId::StartSam, "10"},
                         {FieldId::StopSam, "35"},
                         {FieldId::StepSam, "10"},
                         {FieldId::StartCut, startCut},
                         {FieldId::StopCut, stopCut}},
                        SamplingProtocol::WithReplacement);
}

}  // namespace pravex::testsupport
#endif

#if __has_include("report/reference/report.h")
#include "report/reference/report.h"

namespace pravex::testsupport {

// The reference report (BuildReport) as the report file holds it: CR LF after
// every line. The capacity only bounds a runaway test.
inline std::string ReferenceText(const Scenario& scenario)
{
    BoundedReportLines lines(std::size_t{1} << 30);
    Count cut = 0;
    BuildReport(ResolvePlan(scenario), lines, cut);
    return lines.Text();
}

}  // namespace pravex::testsupport
#endif
