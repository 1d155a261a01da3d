// pravex-interpret as a script sees it: standard output and error, the exit
// status, the file -o writes and the rounds' file it reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "interpret/interpret.h"
#include "interpret/roundsfile.h"
#include "support/testsupport.h"

namespace {

using namespace pravex::interpret;
namespace fs = std::filesystem;
using pravex::testsupport::ReadFile;
using Result = pravex::testsupport::RunResult;

class InterpretCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("pravex-interpret-cli-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by a killed run may have this name.
        // Its files would upset the folder listing checked in BadOptionsAndValues.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Run in the test's folder, so that even a file named by mistake stays in it.
    // shellSetup runs first (a resource limit).
    Result Run(const std::vector<std::string>& args, const std::string& shellSetup = "") const
    {
        return pravex::testsupport::RunProgram(PRAVEX_INTERPRET_BINARY, args, dir_,
                                               shellSetup + "cd '" + dir_.string() + "' && ");
    }
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path dir_;
};

// Must state the same inputs as Herd2000() below: tests run the program with this list and take
// the expected text from that struct, so change both together.
const std::vector<std::string> kHerd2000 = {"--herd", "2000", "--sample", "300", "--reactors", "1",
                                            "--sens", "0.85", "--spec", "0.98", "--prevalence", "0.02"};

// The command line names no model, yet Exact is set here: giving --herd alone must select it.
// Fields not set keep their defaults, which the program's own defaults have to match wherever the
// output shows them.
InterpretInputs Herd2000()
{
    InterpretInputs in;
    in.model = Model::Exact;
    in.herd = 2000;
    in.sample = 300;
    in.reactors = 1;
    in.sens = 0.85;
    in.spec = 0.98;
    in.prevalenceText = "0.02";
    return in;
}

// Takes args by value, so the shared lists passed in stay unchanged from one case to the next.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(InterpretCli, TextAndCsvAnswers)
{
    Result r = Run(kHerd2000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Interpretation answer = Interpret(Herd2000());
    EXPECT_EQ(r.out, Wrapped(InterpretParagraph(Herd2000(), answer)));
    // Both sides of the comparison above come from the same library code, so a fixed figure is
    // checked too: 0.02 of 2000 is 40.
    EXPECT_NE(r.out.find("40 infected animals"), std::string::npos) << r.out;
    // Walks the lines by their newlines; end - start is a line's length without its newline.
    for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 78u);

    // The expected text reuses the answer computed above, so asking for two threads must not
    // change a single byte.
    r = Run(With(kHerd2000, {"--format", "csv", "--threads", "2"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, InterpretCsv(Herd2000(), answer));
    EXPECT_NE(r.out.find("\nexact,2000,300,1,40,"), std::string::npos) << r.out;

    // The decimals as typed give the count: .35 of 90 is 31.5, so 32 (the
    // double product would give 31).
    r = Run({"--herd", "90", "--sample", "20", "--reactors", "0", "--prevalence", " 3.5e-1", "--format", "csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The typed value also has a leading space and an exponent, and both must be accepted. The
    // fifth column is the infected count.
    EXPECT_NE(r.out.find("\nexact,90,20,0,32,"), std::string::npos) << r.out;
}

TEST_F(InterpretCli, RoundsAloneAndAfterTheAnswer)
{
    // The quoted dates contain commas, so a plain split at commas would shift the columns. The
    // extra date column must be passed over, the quoted header name recognised, and a specificity
    // of exactly 1 accepted.
    const std::string rounds = Write("rounds.csv", "date,\"herd_sensitivity\",herd_specificity\n"
                                                   "\"1 May, 2026\",0.9,0.99\n\"8 May, 2026\",0.8,1\n");
    const std::vector<RoundRow> rows = Rounds(0.5, 0.01, ParseRounds(ReadFile(rounds)));
    // No --sample, --reactors or --prevalence here: with --rounds alone they aren't required, and
    // only the rounds table is printed.
    Result r = Run({"--rounds", rounds, "--prior-free", "0.5", "--introduction", "0.01", "--format", "csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, RoundsCsv(rows));
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "round,prior_free,herd_sensitivity,herd_specificity,probability_free");

    // --prior-free serves both the answer and the rounds, so the expected paragraph needs it as
    // well; --introduction enters only the rounds.
    InterpretInputs in = Herd2000();
    in.priorFree = 0.5;
    r = Run(With(kHerd2000, {"--rounds", rounds, "--prior-free", "0.5", "--introduction", "0.01"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Wrapped(InterpretParagraph(in, Interpret(in))) + "\n" + RoundsText(rows));
}

// A round impossible under its prior: the text says why the later rounds are
// empty, on a line after the table; the CSV leaves their fields empty.
TEST_F(InterpretCli, ImpossibleRoundIsNoted)
{
    // Prior 0 and herd sensitivity 1: both terms of Bayes' rule 0.
    const std::string rounds = Write("rounds.csv", "herd_sensitivity,herd_specificity\n1,0.9\n0.9,0.99\n");
    Result r = Run({"--rounds", rounds, "--prior-free", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string note = "round 1 is impossible under its prior: later rounds have no prior\n";
    ASSERT_GE(r.out.size(), note.size());
    EXPECT_EQ(r.out.substr(r.out.size() - note.size()), note) << r.out;
    EXPECT_NE(r.out.find("\n    2           -            0.9000            0.9900                 -\n"), std::string::npos)
        << r.out;
    r = Run({"--rounds", rounds, "--prior-free", "0", "--format", "csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "round,prior_free,herd_sensitivity,herd_specificity,probability_free\n1,0,1,0.9,\n2,,0.9,0.99,\n");
}

TEST_F(InterpretCli, OutputFileHoldsTheBytes)
{
    const std::string out = (dir_ / "answer.csv").string();
    Result r = Run(With(kHerd2000, {"--format", "csv", "-o", out}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(out), InterpretCsv(Herd2000(), Interpret(Herd2000())));
}

// Bad options and values: status 2, the option named, nothing written.
TEST_F(InterpretCli, BadOptionsAndValues)
{
    const std::vector<std::string> base = {"--sample", "20", "--reactors", "1", "--prevalence", "0.1"};
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--model", "exact", "--sample", "20", "--reactors", "1", "--prevalence", "0.1"}, "--herd"},
        {{"--model", "hypergeometric", "--sample", "20", "--reactors", "1", "--prevalence", "0.1"}, "--herd"},
        {{"--model", "poisson", "--sample", "20", "--reactors", "1", "--prevalence", "0.1"}, "--model poisson"},
        {With(base, {"--herd", "0"}), "--herd 0: out of range (1 to 1000000)"},
        {With(base, {"--herd", "1e6"}), "--herd 1e6: not a whole number"},
        {With(base, {"--herd", "10"}), "--sample 20: out of range (1 to 10, the herd size)"},
        {{"--sample", "100001", "--reactors", "1", "--prevalence", "0.1"}, "--sample 100001: out of range"},
        {{"--sample", "20", "--reactors", "21", "--prevalence", "0.1"}, "--reactors 21: out of range (0 to 20"},
        {{"--sample", "20", "--reactors", "-1", "--prevalence", "0.1"}, "--reactors -1: out of range"},
        {{"--sample", "20", "--reactors", "1", "--prevalence", "0"}, "--prevalence 0: out of range"},
        {{"--sample", "20", "--reactors", "1", "--prevalence", "1.5"}, "--prevalence 1.5: out of range"},
        {{"--sample", "20", "--reactors", "1", "--prevalence", "abc"}, "--prevalence abc: not a number"},
        {With(base, {"--sens", "1.5"}), "--sens 1.5: out of range (0 to 1)"},
        {With(base, {"--spec", "x"}), "--spec x: not a number"},
        {With(base, {"--alpha", "1"}), "--alpha 1: out of range"},
        {With(base, {"--alpha", "0"}), "--alpha 0: out of range"},
        {With(base, {"--cut-point", "0"}), "--cut-point 0: out of range"},
        {With(base, {"--cut-point", "22"}), "--cut-point 22: out of range (1 to 21, the sample size + 1)"},
        {With(base, {"--prior-free", "2"}), "--prior-free 2: out of range (0 to 1)"},
        {With(base, {"--format", "xml"}), "--format xml"},
        {With(base, {"--threads", "0"}), "--threads 0: out of range"},
        {With(base, {"--threads", "abc"}), "--threads abc: not a whole number"},
        {{"--reactors", "1", "--prevalence", "0.1"}, "--sample is required"},
        {{"--rounds", "r.csv"}, "--rounds: needs --prior-free"},
        {With(base, {"--introduction", "0.1"}), "--introduction: only with --rounds"},
        {With(base, {"--sens="}), "--sens: empty value"},
        {With(base, {"--sens", "--spec", "0.5"}), "--sens needs a value"},
        {With(base, {"-o", "--help"}), "--output needs a value"},
        {With(base, {"--output", "--format"}), "--output needs a value"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.said << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.said;
    }
    EXPECT_EQ(pravex::testsupport::FolderNames(dir_.string()), (std::set<std::string>{"stderr", "stdout"}));
    // Joined by "=", a value that looks like an option is a file name.
    const Result r = Run(With(base, {"--output=--x"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "--x"));
}

// File errors: status 1, the file and the reason named.
TEST_F(InterpretCli, FileErrors)
{
    const std::vector<std::string> prior = {"--prior-free", "0.5"};
    const std::string bad = Write("bad.csv", "herd_sensitivity,herd_specificity\n0.9,0.95\n0.9,1.5\n");
    const std::string noColumn = Write("nocolumn.csv", "herd_sensitivity,spec\n0.9,0.95\n");
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {With({"--rounds", (dir_ / "missing.csv").string()}, prior), "missing.csv: No such file or directory"},
        {With({"--rounds", dir_.string()}, prior),
         dir_.string() + ": File access denied: it is a directory, not a regular file or a pipe"},
        {With({"--rounds", bad}, prior), "bad.csv: line 3, column herd_specificity: 1.5 is not a probability"},
        {With({"--rounds", noColumn}, prior), "nocolumn.csv: line 1: no column herd_specificity"},
        {{"--sample", "20", "--reactors", "1", "--prevalence", "0.1", "-o", (dir_ / "no" / "a.csv").string()},
         "a.csv"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.said << "\n" << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// An address-space limit (ulimit -v) holds the program to a memory size;
// the sanitizers' builds reserve shadow memory far beyond any such limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A herd of 10^6 at prevalence 0.5: the mixture's rows are some 10^4 wide
// over a span of some 10^4 (they took 2.4 GB kept all at once).
const std::vector<std::string> kLargeHerd = {"--herd",  "1000000", "--sample", "100000", "--reactors",
                                             "50000",   "--sens",  "0.7",      "--spec", "0.6",
                                             "--prevalence", "0.5", "--format", "csv"};

InterpretInputs LargeHerd()
{
    InterpretInputs in;
    in.model = Model::Exact;
    in.herd = 1'000'000;
    in.sample = 100'000;
    in.reactors = 50'000;
    in.sens = 0.7;
    in.spec = 0.6;
    in.prevalenceText = "0.5";
    return in;
}

// Within 400 MB of address space, thread stacks and all, on three threads;
// the same answer as the library's.
TEST_F(InterpretCli, LargeHerdWithinItsMemory)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory exceeds any address-space limit";
    const Result r = Run(With(kLargeHerd, {"--threads", "3"}), "ulimit -v 409600; ");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, InterpretCsv(LargeHerd(), Interpret(LargeHerd())));
}

// Out of memory, on the calling thread or a worker's, is said as such with
// status 1: never the runtime's abort (SIGABRT).
// 32 MB holds the program itself (16 MB answer a small herd) but not the
// large herd's rows (some 45 MB on one thread).
TEST_F(InterpretCli, OutOfMemoryIsSaidWithStatusOne)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory exceeds any address-space limit";
    for (const char* threads : {"1", "3"}) {
        const Result r = Run(With(kLargeHerd, {"--threads", threads}), "ulimit -v 32768; ");
        EXPECT_EQ(r.status, 1) << threads << " threads";
        EXPECT_EQ(r.err, "pravex-interpret: not enough memory\n") << threads << " threads";
        EXPECT_EQ(r.out, "") << threads << " threads";
    }
}

// An output onto the rounds' file, by any name that reaches it, is refused
// before anything is read or written: the rounds stay as they were.
TEST_F(InterpretCli, OutputOntoTheRoundsIsRefused)
{
    Write("rounds.csv", "herd_sensitivity,herd_specificity\n0.9,0.99\n");
    fs::create_hard_link(dir_ / "rounds.csv", dir_ / "hard.csv");
    fs::create_symlink("rounds.csv", dir_ / "link.csv");
    fs::create_directory(dir_ / "sub");
    const struct {
        std::string rounds, output, input;  // the input as the refusal names it
    } cases[] = {
        {"rounds.csv", "rounds.csv", "rounds.csv"},
        {"rounds.csv", "hard.csv", "rounds.csv"},
        {"rounds.csv", "link.csv", "rounds.csv"},
        {"link.csv", "rounds.csv", "link.csv"},
        {"rounds.csv", "./rounds.csv", "rounds.csv"},
        {"rounds.csv", "sub/../rounds.csv", "rounds.csv"},
        {"missing.csv", "./missing.csv", "missing.csv"},  // a name not there yet
    };
    const auto before = pravex::testsupport::FolderContents(dir_.string());
    for (const auto& c : cases) {
        for (const char* option : {"-o", "--output"}) {
            const Result r = Run({"--rounds", c.rounds, "--prior-free", "0.5", option, c.output});
            EXPECT_EQ(r.status, 2) << c.rounds << " " << c.output;
            EXPECT_EQ(r.err, "pravex-interpret: -o names the input file " + c.input +
                                 " (see pravex-interpret --help)\n");
            EXPECT_EQ(r.out, "");
        }
    }
    auto after = pravex::testsupport::FolderContents(dir_.string());
    after.erase("stdout"), after.erase("stderr");
    EXPECT_EQ(after, before);
    const Result other = Run({"--rounds", "link.csv", "--prior-free", "0.5", "-o", "sub/rounds.csv"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(ReadFile((dir_ / "sub" / "rounds.csv").string()), Run({"--rounds", "rounds.csv", "--prior-free", "0.5"}).out);
}

// What is written in place stays allowed: a descriptor of the program's own
// (here the test's standard output file) and a device (a node of the test's).
TEST_F(InterpretCli, OutputsWrittenInPlaceAreAllowed)
{
    const std::string rounds = Write("rounds.csv", "herd_sensitivity,herd_specificity\n0.9,0.99\n");
    const std::vector<std::string> base = {"--rounds", rounds, "--prior-free", "0.5"};
    const Result plain = Run(base);
    const Result descriptor = Run(With(base, {"-o", "/proc/self/fd/1"}));
    EXPECT_EQ(descriptor.status, 0) << descriptor.err;
    EXPECT_EQ(descriptor.out, plain.out);
    if (::mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root: " << std::strerror(errno);
    const Result device = Run(With(base, {"-o", "null"}));
    EXPECT_EQ(device.status, 0) << device.err;
    EXPECT_EQ(device.out, "");
    EXPECT_EQ(ReadFile(rounds), "herd_sensitivity,herd_specificity\n0.9,0.99\n");
}

// The refusals that the option parser worded in its own way: an unknown
// option with the nearest names, a whole number beyond any type with the
// option's range; and words read with the blanks around them trimmed.
TEST_F(InterpretCli, UnknownOptionsHugeNumbersAndBlankedWords)
{
    const std::vector<std::string> base = {"--sample", "20", "--reactors", "1", "--prevalence", "0.1"};
    const struct {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {With(base, {"--herd-size", "100"}), "--herd-size: unknown option; did you mean --herd?"},
        {With(base, {"--sampel", "100"}), "--sampel: unknown option; did you mean --sample?"},
        {With(base, {"--cutpoint=2"}), "--cutpoint: unknown option; did you mean --cut-point?"},
        {With(base, {"--xyz"}), "--xyz: unknown option"},
        {With(base, {"--herd", "9223372036854775807"}), "--herd 9223372036854775807: out of range (1 to 1000000)"},
        {{"--sample", "99999999999999999999", "--reactors", "1", "--prevalence", "0.1"},
         "--sample 99999999999999999999: out of range (1 to 100000, the binomial model's limit)"},
        {{"--sample", "20", "--reactors", "-9223372036854775809", "--prevalence", "0.1"},
         "--reactors -9223372036854775809: out of range (0 to 20, the sample size)"},
        {With(base, {"--cut-point", "9223372036854775807"}), "--cut-point 9223372036854775807: out of range (1 to 21, the sample size + 1)"},
        {With(base, {"--threads", "9223372036854775808"}), "--threads 9223372036854775808: out of range (1 to 1024)"},
        {With(base, {"--model", "poisson"}), "--model poisson: not one of binomial, hypergeometric, exact"},
        {With(base, {"--format", " xml "}), "--format  xml : not one of text, csv"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.refusal;
        EXPECT_EQ(r.err, "pravex-interpret: " + c.refusal + " (see pravex-interpret --help)\n");
        EXPECT_EQ(r.out, "");
    }
    const std::vector<std::string> herd = With(base, {"--herd", "100"});
    const Result plain = Run(With(herd, {"--model", "hypergeometric", "--format", "csv"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Result blanks = Run(With(herd, {"--model", " hypergeometric ", "--format", "csv  "}));
    EXPECT_EQ(blanks.status, 0) << blanks.err;
    EXPECT_EQ(blanks.out, plain.out);
    EXPECT_NE(plain.out.find("\nhypergeometric,100,20,1,"), std::string::npos) << plain.out;
}

// The rounds' file read only where it is a file or a pipe, and within the
// bounds: a refusal is a file error naming the file.
TEST_F(InterpretCli, RoundsFileKindsAndBounds)
{
    const std::string header = "herd_sensitivity,herd_specificity\n";
    std::string many = header;
    for (int i = 0; i <= 1'000'000; ++i) many += "1,1\n";
    fs::create_directory(dir_ / "folder");
    fs::create_directory_symlink(dir_ / "folder", dir_ / "link-to-folder");
    fs::create_symlink("/proc/self/mem", dir_ / "link-to-mem");
    const struct {
        std::string path;
        const char* said;
    } cases[] = {
        {(dir_ / "link-to-folder").string(), "File access denied: it is a directory, not a regular file or a pipe"},
        {(dir_ / "link-to-mem").string(), "File access denied: it is a kernel file on /proc, not a regular file or a pipe"},
        {Write("many.csv", many), "line 1000002: more than 1000000 rounds"},
        {Write("long.csv", header + std::string((std::size_t{1} << 20) + 1, '1') + "\n"),
         "line 2: longer than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        const Result r = Run({"--rounds", c.path, "--prior-free", "0.5"});
        EXPECT_EQ(r.status, 1) << c.said;
        EXPECT_EQ(r.err, "pravex-interpret: " + c.path + ": " + c.said + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(InterpretCli, RoundsFromADeviceRefused)
{
    const std::string node = (dir_ / "zero").string();
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)
        GTEST_SKIP() << "making device nodes needs root: " << std::strerror(errno);
    const Result r = Run({"--rounds", node, "--prior-free", "0.5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pravex-interpret: " + node + ": File access denied: it is a character device, not a regular "
                                                   "file or a pipe\n");
}

// A spreadsheet's byte-order mark and a FIFO read as the plain file is.
TEST_F(InterpretCli, RoundsWithAMarkAndFromAFifo)
{
    const std::string rounds = "herd_sensitivity,herd_specificity\r\n0.9,0.95\r\n0.8,1\r\n";
    const Result plain = Run({"--rounds", Write("plain.csv", rounds), "--prior-free", "0.5"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Result marked = Run({"--rounds", Write("marked.csv", "\xEF\xBB\xBF" + rounds), "--prior-free", "0.5"});
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(marked.out, plain.out);

    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << rounds; });
    const Result piped = Run({"--rounds", fifo, "--prior-free", "0.5"});
    // Should the program not have opened the FIFO, a reader lets the writer go.
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(release);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, plain.out);
}

}  // namespace
