// The behaviours every command-line tool shares, one table over the four
// programs: an empty value, an option taken for a value, standard output
// that fails or is a full pipe, --help and --version.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using pravex::testsupport::RunResult;

// Where a program's arguments name the test's folder.
constexpr char kFolder[] = "{dir}";

struct Tool {
    const char* name;
    const char* binary;
    std::vector<std::string> answer;       // a quick run that answers
    std::vector<std::string> longAnswer;   // an answer of many pages; kFolder is the test's folder
    std::vector<std::string> valueOptions; // every option that takes a value, as --help lists them
    std::vector<std::string> flags;        // the options that take none
    std::vector<std::string> next;         // an option and its value, to follow the one tried
};

const std::vector<std::string> kOutputs = {"-o", "--output"};

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The rounds file of the interpretation's long answer: a thousand rounds.
constexpr char kRoundsFile[] = "rounds.csv";
constexpr int kRounds = 1000;

const Tool kTools[] = {
    {"pravex-report", PRAVEX_REPORT_BINARY, {}, {"--herd", "1000", "--samples", "10:200:1", "--cuts", "1:5"},
     Plus({"--protocol", "--sens", "--spec", "--samples", "--herd", "--prev", "--cuts", "--save-scenario", "--format",
           "--threads"}, kOutputs),
     {}, {"--herd", "500"}},
    {"pravex-design", PRAVEX_DESIGN_BINARY,
     {"--herd", "2000", "--sens", "0.85", "--spec", "0.98", "--prevalence", "0.02"},
     {"--herd", "1000", "--sens", "0.9", "--spec", "0.99", "--prevalence", "0.05", "--table"},
     Plus({"--model", "--sens", "--spec", "--herd", "--prevalence", "--target-sens", "--target-spec", "--max-sample",
           "--format", "--threads"}, kOutputs),
     {"--table"}, {"--herd", "500"}},
    {"pravex-interpret", PRAVEX_INTERPRET_BINARY,
     {"--herd", "2000", "--sample", "300", "--reactors", "1", "--sens", "0.85", "--spec", "0.98", "--prevalence",
      "0.02"},
     {"--herd", "2000", "--sample", "300", "--reactors", "1", "--sens", "0.85", "--spec", "0.98", "--prevalence",
      "0.02", "--prior-free", "0.5", "--rounds", std::string(kFolder) + "/" + kRoundsFile, "--format", "csv"},
     Plus({"--model", "--herd", "--sample", "--reactors", "--sens", "--spec", "--prevalence", "--alpha", "--cut-point",
           "--prior-free", "--rounds", "--introduction", "--format", "--threads"}, kOutputs),
     {}, {"--herd", "500"}},
    {"pravex-survey", PRAVEX_SURVEY_BINARY,
     {"--herds", "1000", "--herd-prevalence", "0.02", "--herd-sens", "0.95", "--herd-spec", "0.99"},
     {"--herds", "1000", "--herd-prevalence", "0.02", "--herd-size", "200", "--sens", "0.9", "--spec", "0.99",
      "--prevalence", "0.05", "--cost-herd", "100", "--cost-animal", "2", "--table"},
     Plus({"--herds", "--herd-prevalence", "--herds-sampled", "--herd-cut-point", "--max-herds", "--herd-sens",
           "--herd-spec", "--herd-size", "--sample", "--cut-point", "--sens", "--spec", "--prevalence", "--model",
           "--target-herd-sens", "--target-herd-spec", "--target-survey-sens", "--target-survey-spec", "--cost-herd",
           "--cost-animal", "--register", "--herds-out", "--format", "--threads"}, kOutputs),
     {"--table"}, {"--herds", "500"}},
};

// A case is named by its program in the test's messages.
void PrintTo(const Tool& tool, std::ostream* os) { *os << tool.name; }

// An option as the refusals name it: its long name.
std::string LongName(const std::string& option) { return option == "-o" ? "--output" : option; }

class ToolsShared : public ::testing::TestWithParam<Tool> {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("pravex-tools-shared-") + std::to_string(::getpid()) + "-" + test->name();
        for (char& ch : name) ch = ch == '/' ? '-' : ch;
        dir_ = fs::temp_directory_path() / name;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream rounds(dir_ / kRoundsFile);
        rounds << "herd_sensitivity,herd_specificity\n";
        for (int i = 0; i < kRounds; ++i) rounds << "0.9,0.99\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    const Tool& T() const { return GetParam(); }

    std::vector<std::string> InFolder(std::vector<std::string> args) const
    {
        for (std::string& a : args)
            if (const auto at = a.find(kFolder); at != std::string::npos) a.replace(at, sizeof kFolder - 1, dir_.string());
        return args;
    }
    RunResult Run(const std::vector<std::string>& args, const std::string& setup = "") const
    {
        return pravex::testsupport::RunProgram(T().binary, InFolder(args), dir_, setup);
    }
    RunResult RunWithOutput(const std::vector<std::string>& args, const std::string& redirection,
                            const std::string& setup = "") const
    {
        return pravex::testsupport::RunProgramWithOutput(T().binary, InFolder(args), dir_, redirection, setup);
    }
    std::string Refusal(const std::string& what) const
    {
        return std::string(T().name) + ": " + what + " (see " + T().name + " --help)\n";
    }

    fs::path dir_;
};

// An empty value is refused, never read as "not given" nor as the next word,
// and nothing is written.
TEST_P(ToolsShared, EmptyValuesAreRefusedAndTouchNothing)
{
    const std::string kept = (dir_ / "kept").string();
    for (const std::string& option : T().valueOptions) {
        std::vector<std::vector<std::string>> runs = {{option + "=", "-o", kept},
                                                      {option, "", "-o", kept},
                                                      Plus({option, ""}, T().next),
                                                      {option + "=", "500"},
                                                      Plus(T().answer, {option, ""})};
        // A flag before it takes no word: the option is still seen.
        for (const std::string& flag : T().flags) {
            runs.push_back({flag, option, "", "-o", kept});
            runs.push_back(Plus({flag, option, ""}, T().next));
        }
        for (const auto& args : runs) {
            const RunResult r = Run(args);
            EXPECT_EQ(r.status, 2) << args[0] << " " << args[1];
            EXPECT_EQ(r.err, Refusal(option + ": empty value")) << args[0] << " " << args[1];
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_FALSE(fs::exists(kept));
}

// A value's word that is an option itself is no value: "-o --help" would
// write a file named "--help". Run in the test's folder, where such a file
// would appear.
TEST_P(ToolsShared, AnOptionIsNeverTakenForTheValueBeforeIt)
{
    const std::string inFolder = "cd '" + dir_.string() + "' && ";
    for (const std::string& option : T().valueOptions) {
        std::vector<std::vector<std::string>> runs = {{option, "-h"},       {option, "--help"},
                                                      {option, "--version"}, {option, "--", "x"},
                                                      Plus(T().answer, {option}), Plus({option}, T().next)};
        for (const std::string other : {"-o", "--threads"})
            if (LongName(option) != LongName(other)) runs.push_back({option, other, "x"});
        // "-o --table" would write a file named "--table" and leave out the table.
        for (const std::string& flag : T().flags) runs.push_back({option, flag});
        for (const auto& args : runs) {
            const RunResult r = Run(args, inFolder);
            EXPECT_EQ(r.status, 2) << args[0] << " " << args[1];
            EXPECT_EQ(r.err, Refusal(LongName(option) + " needs a value")) << args[0] << " " << args[1];
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_EQ(pravex::testsupport::FolderNames(dir_.string()),
              (std::set<std::string>{kRoundsFile, "stderr", "stdout"}));

    // Joined by "=", the value is taken as written.
    const RunResult r = Run(Plus(T().answer, {"--output=--x"}), inFolder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pravex::testsupport::ReadFile((dir_ / "--x").string()), Run(T().answer).out);
}

// Standard output that cannot be written says why, as -o does, and so do
// --help and --version: a closed descriptor, a reader gone where SIGPIPE is
// ignored.
TEST_P(ToolsShared, StandardOutputFailuresNameTheReason)
{
    const pravex::testsupport::ReaderlessPipe readerless;
    const struct {
        std::vector<std::string> args;
        std::string redirection, setup, reason;
    } cases[] = {
        {T().answer, ">&-", "", "Bad file descriptor"},
        {{"--help"}, ">&-", "", "Bad file descriptor"},
        {{"--version"}, ">&-", "", "Bad file descriptor"},
        {T().answer, readerless.Redirection(), "trap '' PIPE; ", "Broken pipe"},
        {{"--help"}, readerless.Redirection(), "trap '' PIPE; ", "Broken pipe"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunWithOutput(c.args, c.redirection, c.setup);
        const std::string label = (c.args.empty() ? "answer" : c.args.front()) + " " + c.redirection;
        EXPECT_EQ(r.status, 1) << label;
        EXPECT_EQ(r.err, std::string(T().name) + ": standard output: write failed: " + c.reason + "\n") << label;
    }
}

// And a full device (a node of the test's own) is "Disk full".
TEST_P(ToolsShared, FullStandardOutputIsDiskFull)
{
    const fs::path full = dir_ / "full";
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making a device node needs root: " << std::strerror(errno);
    for (const std::vector<std::string>& args : {T().answer, {"--help"}, {"--version"}}) {
        const RunResult r = RunWithOutput(args, ">'" + full.string() + "'");
        EXPECT_EQ(r.status, 1) << (args.empty() ? "answer" : args.front());
        EXPECT_EQ(r.err, std::string(T().name) + ": standard output: write failed: Disk full\n");
    }
}

// A pipe left non-blocking is waited on when full, as -o /dev/stdout waits:
// the answer, pages long, arrives whole.
TEST_P(ToolsShared, FullNonBlockingPipeIsWaitedOn)
{
    const RunResult expected = Run(T().longAnswer);
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_GT(expected.out.size(), 4 * static_cast<std::size_t>(::getpagesize())) << "the answer fills the pipe";
    const RunResult r = pravex::testsupport::RunIntoFullNonBlockingPipe(T().binary, InFolder(T().longAnswer), dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == expected.out) << r.out.size() << " bytes, not " << expected.out.size();
}

// --help (and -h) lists every option and the exit statuses; --version is the
// program's name and the project's version.
TEST_P(ToolsShared, HelpAndVersion)
{
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const std::string& option : Plus(Plus(T().valueOptions, T().flags), {"--version", "--help", "Exit status"}))
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(Run({"-h"}).out, help.out);

    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, std::string(T().name) + " " + PRAVEX_VERSION + "\n");
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ToolsShared, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<Tool>& tool) {
                             return std::string(tool.param.name).substr(std::string("pravex-").size());
                         });

}  // namespace
