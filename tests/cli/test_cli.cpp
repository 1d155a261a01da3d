// pravex-report as a script sees it: standard output, standard error, exit status.
//
// Whole reports are compared with the golden files, whose figures the report's
// tests check against Boost.Math and exact decimals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "numberfields/numberfields.h"
#include "scenario/scenario.h"
#include "scenario/scenariofile.h"
#include "support/testsupport.h"

namespace {

using namespace pravex;
using namespace pravex::testsupport;
namespace fs = std::filesystem;

using Result = RunResult;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("pravex-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Result Run(const std::vector<std::string>& args, const std::string& shellSetup = "") const
    {
        return RunProgram(PRAVEX_REPORT_BINARY, args, dir_, shellSetup);
    }

    fs::path dir_;
};

// The options of WorkedBinomial("1", "3"), the scenario of the golden file
// kGoldenWorkedBinomial.
const std::vector<std::string> kWorkedBinomialOptions{"--protocol", "with", "--sens", "0.9", "--spec", "0.95",
                                                      "--prev", "0.1,0.2,0.3,0.4,0.5", "--samples", "10:35:10",
                                                      "--cuts", "1:3"};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST_F(CliTest, DefaultsGiveTheInputWindowsReport)
{
    const Result r = Run({});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == GoldenText(kGoldenDefault)) << "the report differs from " << kGoldenDefault;
}

TEST_F(CliTest, WorkedBinomialExample)
{
    const Result r = Run(kWorkedBinomialOptions);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == GoldenText(kGoldenWorkedBinomial)) << "the report differs from " << kGoldenWorkedBinomial;

    // The options make the golden file's scenario, member for member.
    const std::string saved = (dir_ / "saved.PVX").string(), expected = (dir_ / "expected.PVX").string();
    std::vector<std::string> saving = kWorkedBinomialOptions;
    saving.insert(saving.end(), {"--save-scenario", saved});
    ASSERT_EQ(Run(saving).status, 0);
    SaveScenarioFile(expected, RecordFromScenario(WorkedBinomial("1", "3")));
    EXPECT_EQ(ReadFile(saved), ReadFile(expected));
}

// A user's comma-decimal locale changes no byte of the report or the table.
TEST_F(CliTest, ReportAndCsvTheSameInACommaDecimalLocale)
{
    const std::string locale = std::string("LC_ALL=") + kCommaDecimalLocale + " ";
    const Result report = Run({}, locale);
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(report.out == GoldenText(kGoldenDefault)) << "the report differs from " << kGoldenDefault;
    std::vector<std::string> csv = kWorkedBinomialOptions;
    csv.insert(csv.end(), {"--format", "csv"});
    const Result inC = Run(csv), inComma = Run(csv, locale);
    ASSERT_EQ(inComma.status, 0) << inComma.err;
    EXPECT_EQ(inComma.out, inC.out);
}

TEST_F(CliTest, ScenarioFileLoadsWithTheWriteSemantics)
{
    ScenarioRecord record = RecordFromScenario(Scenario{});
    record.Sens = 0.12345;
    record.PopSize = 70000;  // the herd field keeps the low 16 bits: 4464
    record.StopSam = 300;
    record.StartSam = 100;
    record.StepSam = 100;
    SaveScenarioFile((dir_ / "herd.PVX").string(), record);

    const Result r = Run({(dir_ / "herd.PVX").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3], "Assumptions: Cut-point =   1, Sensitivity = 0.123, Specificity = 0.950.");
    EXPECT_EQ(lines[4], "Sampling without replacement. Herd size =  4464.");

    // Options are applied after the file.
    const Result changed = Run({(dir_ / "herd.PVX").string(), "--herd", "500", "--sens", "0.8"});
    ASSERT_EQ(changed.status, 0) << changed.err;
    const auto changedLines = Lines(changed.out);
    ASSERT_GE(changedLines.size(), 5u);
    EXPECT_EQ(changedLines[3], "Assumptions: Cut-point =   1, Sensitivity = 0.800, Specificity = 0.950.");
    EXPECT_EQ(changedLines[4], "Sampling without replacement. Herd size =   500.");
}

// The checks themselves are the scenario's; here their messages arrive on
// standard error, in order, with no report. The step can only be 0 from a
// damaged file: the option refuses it.
TEST_F(CliTest, CheckMessagesArriveOnStandardErrorAndStopTheReport)
{
    ScenarioRecord record = RecordFromScenario(Scenario{});
    record.StepSam = 0;
    SaveScenarioFile((dir_ / "step.PVX").string(), record);
    const Result r = Run({(dir_ / "step.PVX").string(), "--cuts", "5:3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pravex-report: " + (dir_ / "step.PVX").string() +
                         ": Sample size step reads as 0: its stored value 0 lies outside the range (a whole number "
                         "from 1 to 100)\nStart cut point is bigger than stop cut point!\nStep sample size must be at "
                         "least 1!\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, RefusedOptionValuesNameTheOptionAndTheFieldsMessage)
{
    struct Case {
        std::vector<std::string> args;
        std::string option;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"--sens", "1.5"}, "--sens", "Value is not within required range"},
        {{"--spec", "-0.1"}, "--spec", "Value is not within required range"},
        {{"--sens", "abc"}, "--sens", "Value is not valid for this field type"},
        {{"--sens", " "}, "--sens", "Value is not valid for this field type"},
        {{"--herd", "10001"}, "--herd", "Value is not within required range"},
        {{"--herd", "90.5"}, "--herd", "Value is not valid for this field type"},
        {{"--samples", "10:80:101"}, "--samples", "Value is not within required range"},
        {{"--samples", "10:x:10"}, "--samples", "Value is not valid for this field type"},
        {{"--cuts", "0:10"}, "--cuts", "Value is not within required range"},
        {{"--prev", "0.1,0.2,0.3,0.4,2"}, "--prev", "Value is not within required range"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_NE(r.err.find(c.option), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliTest, UsageErrorsAreOneLinePointingToHelp)
{
    const std::vector<std::vector<std::string>> cases{
        {"--bogus"},
        {"--protocol", "sometimes"},
        {"--prev", "0.1,0.2"},
        {"--samples", "10:80"},
        {"--threads", "0"},
        {"a.PVX", "b.PVX"},
    };
    for (const auto& args : cases) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
    const Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--samples"), std::string::npos);
    const Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("pravex-report"), std::string::npos);
}

// A stored value outside its field's range reads as 0, as in the input
// window: the report and the exit status are those of the scenario with 0
// there, and standard error names each such member.
TEST_F(CliTest, StoredValuesOutsideTheRangeAreNamedOnStandardError)
{
    ScenarioRecord record = RecordFromScenario(Scenario{});
    record.Sens = 2.5;
    const std::string file = (dir_ / "sens.PVX").string();
    SaveScenarioFile(file, record);
    Result r = Run({file});
    const Result zero = Run({"--sens", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.status, zero.status);
    EXPECT_TRUE(r.out == zero.out) << "the report differs from that of Sensitivity 0";
    EXPECT_EQ(r.err, "pravex-report: " + file +
                         ": Sensitivity reads as 0: its stored value 2.500 lies outside the range (a number from 0 "
                         "to 1)\n");

    // Two members, the one the option replaces no longer read as 0; the
    // stop cut-point read as 0 fails the first check, as it always did.
    record.Prev[2] = -1;
    record.StopCut = 20000;
    SaveScenarioFile(file, record);
    r = Run({file, "--sens", "0.9"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pravex-report: " + file +
                         ": Prevalence 3 reads as 0: its stored value -1.000 lies outside the range (a number from 0 "
                         "to 1)\npravex-report: " + file +
                         ": Stop cut-point reads as 0: its stored value 20000 lies outside the range (a whole number "
                         "from 1 to 10000)\nStart cut point is bigger than stop cut point!\n");

    // A real far outside the range (a text file's bytes) is named by its
    // leading digits, not by the 264 characters of its three-decimal text.
    record = RecordFromScenario(Scenario{});
    record.Sens = 9.07e259;
    SaveScenarioFile(file, record);
    r = Run({file});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "pravex-report: " + file +
                         ": Sensitivity reads as 0: its stored value 9.07e+259 lies outside the range (a number from "
                         "0 to 1)\n");

    // A NaN with its sign bit set (bytes 01 00 00 00 00 00 f8 ff) is no -inf.
    record = RecordFromScenario(Scenario{});
    const std::uint64_t negativeNaN = 0xfff8000000000001u;
    std::memcpy(&record.Sens, &negativeNaN, sizeof record.Sens);
    SaveScenarioFile(file, record);
    r = Run({file});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "pravex-report: " + file +
                         ": Sensitivity reads as 0: its stored value nan lies outside the range (a number from 0 to "
                         "1)\n");
}

// An empty value never lets the option take the next word ("--output= herd.PVX"
// would write the report over the scenario) nor stands for "not given".
TEST_F(CliTest, EmptyOptionValuesAreRefusedAndTouchNothing)
{
    const std::string scenario = (dir_ / "herd.PVX").string();
    SaveScenarioFile(scenario, RecordFromScenario(Scenario{}));
    const std::string before = ReadFile(scenario);
    const std::vector<std::string> options{"--protocol", "--sens", "--samples", "--spec", "--herd", "--prev", "--cuts",
                                           "-o", "--output", "--save-scenario", "--format", "--threads"};
    for (const std::string& option : options) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{option + "=", scenario},
                                                     std::vector<std::string>{option, "", scenario},
                                                     std::vector<std::string>{scenario, option + "=", "5"}}) {
            const Result r = Run(args);
            EXPECT_EQ(r.status, 2) << args[0] << " " << args[1];
            EXPECT_EQ(r.err, "pravex-report: " + option + ": empty value (see pravex-report --help)\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(ReadFile(scenario), before) << args[0] << " " << args[1];
        }
    }
    // The scenario file's name given empty, as "$FILE" of an unset variable.
    const Result r = Run({"", "-o", (dir_ / "report.txt").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "pravex-report: SCENARIO.PVX: empty value (see pravex-report --help)\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3) << "herd.PVX and the captured output only";
}

// A value's word that is an option itself is no value: "-o --help" would
// write a file named "--help". Run in the test's folder, where such a file
// would appear.
TEST_F(CliTest, AnOptionIsNeverTakenForTheValueBeforeIt)
{
    const std::string inFolder = "cd '" + dir_.string() + "' && ";
    const struct {
        std::vector<std::string> args;
        std::string option;
    } cases[] = {
        {{"--samples", "10:10:1", "--cuts", "1:1", "-o", "--help"}, "--output"},
        {{"--output", "--version"}, "--output"},
        {{"--sens", "--spec", "0.5"}, "--sens"},
        {{"--save-scenario", "-o", "x"}, "--save-scenario"},
        {{"--herd", "-h"}, "--herd"},
        {{"--cuts", "1:1", "-o"}, "--output"},
        {{"--threads", "--", "x"}, "--threads"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args, inFolder);
        EXPECT_EQ(r.status, 2) << c.args.front();
        EXPECT_EQ(r.err, "pravex-report: " + c.option + " needs a value (see pravex-report --help)\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"stderr", "stdout"}));

    // Such a name is written with its folder, or joined by "=" as written; a
    // negative number is a value.
    ASSERT_EQ(Run({"--output=--x"}, inFolder).status, 0);
    EXPECT_EQ(ReadFile(dir_ / "--x"), GoldenText(kGoldenDefault));
    ASSERT_EQ(Run({"-o", "./--help"}, inFolder).status, 0);
    EXPECT_EQ(ReadFile(dir_ / "--help"), GoldenText(kGoldenDefault));
    EXPECT_EQ(Run({"--spec", "-0.1"}).err, "pravex-report: --spec -0.1: Value is not within required range (a number "
                                           "from 0 to 1) (see pravex-report --help)\n");
}

TEST_F(CliTest, FileErrorsNameTheFile)
{
    const std::string missing = (dir_ / "missing.PVX").string();
    Result r = Run({missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pravex-report: " + missing + ": File not found\n");

    const std::string shortFile = (dir_ / "short.PVX").string();
    std::ofstream(shortFile, std::ios::binary) << std::string(79, '\0');
    r = Run({shortFile});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pravex-report: " + shortFile + ": Read beyond end of file\n");

    // A kernel file is never read as a scenario.
    r = Run({"/proc/self/status"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pravex-report: /proc/self/status: File access denied: it is a kernel file on /proc, not a "
                     "regular file\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, OutputFileHoldsTheSameBytesAndFailedSavesKeepTheOldFile)
{
    const std::string out = (dir_ / "pxout.txt").string();
    std::ofstream(out, std::ios::binary) << std::string(100000, 'x');  // an older, longer report
    Result r = Run({"-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(out), GoldenText(kGoldenDefault));

    // A folder that does not exist cannot hold the file; nothing is written.
    const std::string nowhere = (dir_ / "no-such-folder" / "pxout.txt").string();
    r = Run({"-o", nowhere});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pravex-report: Cannot create file " + nowhere + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(nowhere));

    // A write cut short (by a file-size limit of a few kilobytes, below the
    // report's 12652 bytes) fails with the system's reason and keeps the old file.
    r = Run({"-o", out, "--sens", "0.6"}, "trap '' XFSZ; ulimit -f 8; ");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pravex-report: Cannot write file " + out + ": File too large\n");
    EXPECT_EQ(ReadFile(out), GoldenText(kGoldenDefault));

    // A failed check writes no report and leaves the old file alone.
    r = Run({"-o", out, "--cuts", "5:3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(out), GoldenText(kGoldenDefault));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // pxout, stdout, stderr
}

// The longest name a folder holds, though the hidden temporary's adds to it.
TEST_F(CliTest, NamesOfTheLongestLengthAreSaved)
{
    const fs::path report = dir_ / std::string(255, 'r'), record = dir_ / std::string(250, 's');
    const Result r = Run({"-o", report.string(), "--save-scenario", record.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(report), GoldenText(kGoldenDefault));
    EXPECT_EQ(fs::file_size(record), kScenarioRecordSize);
    EXPECT_EQ(FolderNames(dir_).size(), 4u) << "the two files and the captured output only";
}

TEST_F(CliTest, SaveScenarioWritesTheRecord)
{
    const std::string file = (dir_ / "saved.PVX").string();
    Result r = Run({"--herd", "120", "--save-scenario", file});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(fs::file_size(file), kScenarioRecordSize);
    const ScenarioRecord record = LoadScenarioFile(file);
    EXPECT_EQ(record.PopSize, 120);
    EXPECT_EQ(record.StopSam, 80);

    const std::string nowhere = (dir_ / "no-such-folder" / "saved.PVX").string();
    r = Run({"--save-scenario", nowhere});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pravex-report: " + nowhere + ": Invalid filename\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, CsvRowsCarryTheReportsValues)
{
    std::vector<std::string> args = kWorkedBinomialOptions;
    args.insert(args.end(), {"--format", "csv"});
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Lines(r.out);
    ASSERT_EQ(rows.size(), 1u + 3u * 3u);
    EXPECT_EQ(rows[0], "cut_point,sample_size,HSPEC,HSENS_0.100,HSENS_0.200,HSENS_0.300,HSENS_0.400,HSENS_0.500");

    // Each CSV value, printed as the report prints it, gives the report's row.
    std::vector<std::string> reportRows;
    for (const std::string& line : Lines(GoldenText(kGoldenWorkedBinomial)))
        if (line.size() == 65 && line[0] == ' ') reportRows.push_back(line);
    ASSERT_EQ(reportRows.size(), 9u);
    for (std::size_t i = 0; i < reportRows.size(); ++i) {
        std::istringstream fields(rows[i + 1]);
        std::string field;
        std::vector<std::string> values;
        while (std::getline(fields, field, ',')) values.push_back(field);
        ASSERT_EQ(values.size(), 8u);
        EXPECT_EQ(values[0], std::to_string(i / 3 + 1));
        std::string rebuilt = FormatInteger(std::stoi(values[1]), 5);
        for (std::size_t v = 2; v < values.size(); ++v) rebuilt += FormatFixed(std::strtod(values[v].c_str(), nullptr), 10, 3);
        EXPECT_EQ(rebuilt, reportRows[i]);
    }
}

// --threads takes a whole number as the fields take one, blanks trimmed.
TEST_F(CliTest, ThreadCountIsAWholeNumberInRange)
{
    const struct {
        const char* text;
        std::string why;
    } refused[] = {
        {"abc", "Value abc is not a whole number"},
        {"2.5", "Value 2.5 is not a whole number"},
        {"1e3", "Value 1e3 is not a whole number (write a whole number, like 1000)"},
        {"0", "Value 0 not in range 1 to 1024"},
        {"1025", "Value 1025 not in range 1 to 1024"},
        {"99999999999999999999", "Value 99999999999999999999 not in range 1 to 1024"},
    };
    for (const auto& c : refused) {
        const Result r = Run({"--threads", c.text});
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_EQ(r.err, "pravex-report: --threads: " + c.why + " (see pravex-report --help)\n");
    }
    const Result r = Run({"--threads", " 2 "});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == GoldenText(kGoldenDefault)) << "the report differs from " << kGoldenDefault;
}

TEST_F(CliTest, ThreadCountDoesNotChangeTheReport)
{
    const std::vector<std::string> scenario{"--protocol", "with", "--samples", "100:1000:100", "--cuts", "1:40",
                                            "--sens", "0.7", "--spec", "0.9"};
    std::vector<std::string> one = scenario, many = scenario;
    one.insert(one.end(), {"--threads", "1"});
    many.insert(many.end(), {"--threads", "7"});
    const Result a = Run(one);
    const Result b = Run(many);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, "");  // no progress line when standard error is not a terminal
}


// Standard output that cannot be written says why, as -o does, and so do
// --help and --version: a closed descriptor, a reader gone where SIGPIPE is
// ignored.
TEST_F(CliTest, StandardOutputFailuresNameTheReason)
{
    const pravex::testsupport::ReaderlessPipe readerless;
    const struct {
        std::vector<std::string> args;
        std::string redirection, setup, reason;
    } cases[] = {
        {{}, ">&-", "", "Bad file descriptor"},
        {{"--help"}, ">&-", "", "Bad file descriptor"},
        {{"--version"}, ">&-", "", "Bad file descriptor"},
        {{}, readerless.Redirection(), "trap '' PIPE; ", "Broken pipe"},
    };
    for (const auto& c : cases) {
        const Result r = RunProgramWithOutput(PRAVEX_REPORT_BINARY, c.args, dir_, c.redirection, c.setup);
        const std::string label = (c.args.empty() ? "report" : c.args.front()) + " " + c.redirection;
        EXPECT_EQ(r.status, 1) << label;
        EXPECT_EQ(r.err, "pravex-report: standard output: write failed: " + c.reason + "\n") << label;
    }
}

// And a full device (a node of the test's own) is "Disk full".
TEST_F(CliTest, FullStandardOutputIsDiskFull)
{
    const fs::path full = dir_ / "full";
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making a device node needs root: " << std::strerror(errno);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--help"}, {"--version"}}) {
        const Result r = RunProgramWithOutput(PRAVEX_REPORT_BINARY, args, dir_, ">'" + full.string() + "'");
        EXPECT_EQ(r.status, 1) << (args.empty() ? "report" : args.front());
        EXPECT_EQ(r.err, "pravex-report: standard output: write failed: Disk full\n");
    }
}

// A pipe left non-blocking is waited on when full, as -o /dev/stdout waits.
TEST_F(CliTest, NonBlockingStandardOutputIsWaitedOn)
{
    const Result r = RunIntoFullNonBlockingPipe(PRAVEX_REPORT_BINARY, {}, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == GoldenText(kGoldenDefault)) << "the report differs from " << kGoldenDefault;
}

// ---------------------------------------------------------------------------
// Save targets of every kind. Devices and FIFOs live in the test's folder
// only: a save that replaced one replaces the test's own node.

// The program started without a shell, the signals it is sent at their
// default actions (a shell leaves SIGINT ignored in a background job), its
// standard output and error on the descriptors given.
pid_t Spawn(const std::vector<std::string>& args, int out, int err)
{
    std::vector<std::string> words{PRAVEX_REPORT_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

int WaitStatus(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A report of some 15 MB that takes seconds on one thread.
const std::vector<std::string> kLargeReport{"--samples", "100:10000:100", "--herd", "10000", "--cuts", "1:2000",
                                            "--threads", "1"};

mode_t TypeOf(const fs::path& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

TEST_F(CliTest, DevicesAreWrittenInPlaceOtherKindsAndLoopsRefused)
{
    const fs::path null = dir_ / "null", full = dir_ / "full", folder = dir_ / "folder", loop = dir_ / "loop";
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making device nodes needs root: " << std::strerror(errno);
    fs::create_directory(folder);
    fs::create_symlink("loop", loop);
    const std::string loadedLoop = Run({loop.string()}).err;
    EXPECT_EQ(loadedLoop, "pravex-report: " + loop.string() + ": Invalid filename\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"-o", null}, 0, ""},
        {{"--save-scenario", null}, 0, ""},
        {{"-o", full}, 1, "pravex-report: Cannot write file " + full.string() + ": Disk full\n"},
        {{"--save-scenario", full}, 1, "pravex-report: " + full.string() + ": Disk full\n"},
        {{"-o", folder}, 1, "pravex-report: Cannot create file " + folder.string() + ": it is a directory\n"},
        {{"--save-scenario", folder}, 1,
         "pravex-report: " + folder.string() + ": File access denied: it is a directory\n"},
        {{"-o", loop}, 1, "pravex-report: Cannot create file " + loop.string() + ": Invalid filename\n"},
        {{"--save-scenario", loop}, 1, loadedLoop},  // as on loading
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
        if (c.args[0] == "-o") {
            EXPECT_EQ(r.out, "") << c.args[1];
        }
    }
    EXPECT_EQ(TypeOf(null), S_IFCHR);
    EXPECT_EQ(TypeOf(full), S_IFCHR);
    EXPECT_EQ(TypeOf(folder), S_IFDIR);
    EXPECT_EQ(TypeOf(loop), S_IFLNK);
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"folder", "full", "loop", "null", "stderr", "stdout"}));
}

// The main thread of the process waits in open() for the other end of a FIFO.
bool WaitsForFifoPartner(pid_t pid)
{
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    wchan >> where;
    return where == "wait_for_partner";
}

TEST_F(CliTest, FifoOutputWaitsForItsReaderAsCatDoes)
{
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = Spawn({"-o", fifo}, err, err);
    ::close(err);
    ASSERT_GT(pid, 0);
    bool waiting = false;
    int status = 0;
    while (!waiting && ::waitpid(pid, &status, WNOHANG) == 0) waiting = WaitsForFifoPartner(pid);
    ASSERT_TRUE(waiting) << "the report did not wait for a reader: " << ReadFile(dir_ / "stderr");
    EXPECT_EQ(ReadFile(fifo), GoldenText(kGoldenDefault));
    status = WaitStatus(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir_ / "stderr");
    EXPECT_EQ(TypeOf(fifo), S_IFIFO);
}

TEST_F(CliTest, FifoScenarioIsRefusedWithoutWaiting)
{
    const fs::path fifo = dir_ / "pipe.PVX";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // A writer that a waiting load would meet (and read an empty file from).
    std::thread writer([&] { ::close(::open(fifo.c_str(), O_WRONLY)); });
    const Result r = Run({fifo});
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // the writer's partner, now or later
    writer.join();
    ::close(release);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pravex-report: " + fifo.string() + ": File access denied: it is a FIFO, not a regular file\n");
}

TEST_F(CliTest, DescriptorTargetsAreWrittenThroughTheDescriptor)
{
    // { echo x; pravex-report -o /proc/self/fd/1; } > f keeps the x; so does a
    // link that leads there.
    fs::create_symlink("/proc/self/fd/1", dir_ / "to-stdout");
    for (const std::string& target : {std::string("/proc/self/fd/1"), (dir_ / "to-stdout").string()}) {
        const fs::path f = dir_ / "f";
        const std::string command = "{ echo x; '" PRAVEX_REPORT_BINARY "' -o '" + target + "'; } >'" + f.string() +
                                    "' 2>'" + (dir_ / "stderr").string() + "'";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << target << ": " << ReadFile(dir_ / "stderr");
        EXPECT_EQ(ReadFile(f), "x\n" + GoldenText(kGoldenDefault)) << target;
        EXPECT_EQ(TypeOf(dir_ / "to-stdout"), S_IFLNK);
    }
}

TEST_F(CliTest, BrokenPipeEndsQuietlyAsAFilterDoes)
{
    // pravex-report ... | head -1, to standard output and through its name.
    for (const bool named : {false, true}) {
        // Some 1.3 MB, far more than a pipe holds.
        std::vector<std::string> args{"--protocol", "with", "--samples", "10:10000:10", "--cuts", "1:20"};
        if (named) args.insert(args.end(), {"-o", "/proc/self/fd/1"});
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const pid_t pid = Spawn(args, pipe[1], err);
        ::close(pipe[1]);
        ::close(err);
        ASSERT_GT(pid, 0);
        std::string first;
        char c = 0;
        while (first.find('\n') == std::string::npos && ::read(pipe[0], &c, 1) == 1) first += c;
        ::close(pipe[0]);
        const int status = WaitStatus(pid);
        EXPECT_EQ(first, "Pravex version 3\r\n") << named;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << named << ": status " << status;
        EXPECT_EQ(ReadFile(dir_ / "stderr"), "") << named;
    }
}

TEST_F(CliTest, ReadOnlyTargetsAreRefusedToAnOrdinaryUser)
{
    // As root, the user nobody runs a copy of the program that it may run.
    std::string as;
    fs::path program = PRAVEX_REPORT_BINARY;
    if (::geteuid() == 0) {
        if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is missing";
        program = dir_ / "bin" / "pravex-report";
        fs::create_directories(program.parent_path());
        fs::copy_file(PRAVEX_REPORT_BINARY, program);
        fs::permissions(program, fs::perms(0755));
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    // Anyone may make files in the folder: only the targets' modes refuse.
    fs::permissions(dir_, fs::perms::all);
    const fs::path report = dir_ / "report.txt", record = dir_ / "kept.PVX";
    std::ofstream(report) << "old report";
    std::ofstream(record) << "old record";
    fs::permissions(report, fs::perms(0444));
    fs::permissions(record, fs::perms(0444));
    std::ofstream(dir_ / "stdout").flush();
    std::ofstream(dir_ / "stderr").flush();
    const std::set<std::string> before = FolderNames(dir_);
    auto runAs = [&](const std::string& option, const fs::path& target) {
        return RunProgram(program.string(), {option, target.string()}, dir_, as).status;
    };
    EXPECT_EQ(runAs("-o", report), 1);
    EXPECT_EQ(ReadFile(dir_ / "stderr"), "pravex-report: Cannot create file " + report.string() + ": File access denied\n");
    EXPECT_EQ(runAs("--save-scenario", record), 1);
    EXPECT_EQ(ReadFile(dir_ / "stderr"), "pravex-report: " + record.string() + ": File access denied\n");
    EXPECT_EQ(ReadFile(report), "old report");
    EXPECT_EQ(ReadFile(record), "old record");
    EXPECT_EQ(FolderNames(dir_), before);

    // Root may write a file of mode 0444, as with any Unix tool.
    if (::geteuid() == 0) {
        EXPECT_EQ(Run({"-o", report}).status, 0);
        EXPECT_EQ(ReadFile(report), GoldenText(kGoldenDefault));
    }
}

TEST_F(CliTest, SignalsLeaveTheFolderAsItWas)
{
    const fs::path out = dir_ / "big.txt";
    std::ofstream(out) << "old report";
    const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::set<std::string> before = FolderNames(dir_);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        std::vector<std::string> args = kLargeReport;
        args.insert(args.end(), {"-o", out.string()});
        const pid_t pid = Spawn(args, err, err);
        ASSERT_GT(pid, 0);
        // The signal comes once the report's file is open with data in it.
        bool saving = false;
        int status = 0;
        while (!saving && ::waitpid(pid, &status, WNOHANG) == 0) saving = HoldsFileWithData(pid, dir_.string());
        ASSERT_TRUE(saving) << strsignal(signal) << ": the report ended before its file was seen";
        ASSERT_EQ(::kill(pid, signal), 0);
        status = WaitStatus(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal) << ": status " << status;
        EXPECT_EQ(FolderNames(dir_), before) << strsignal(signal);
        EXPECT_EQ(ReadFile(out), "old report") << strsignal(signal);
    }
    ::close(err);
    EXPECT_EQ(ReadFile(dir_ / "stderr"), "");
}
}  // namespace

namespace {

// The program run in a child that may start no thread at all (RLIMIT_NPROC 1:
// the child is its user's only task; root ignores the limit, so a child of
// root first becomes the user nobody), its output to files in the folder.
RunResult RunWithoutThreads(const std::vector<std::string>& args, const fs::path& folder)
{
    fs::permissions(folder, fs::perms::all);  // nobody writes the output there
    const std::string out = (folder / "stdout").string(), err = (folder / "stderr").string();
    // As root, nobody runs a copy of the program in the folder: the build's
    // own may lie in a folder that only its owner may search.
    std::string program = PRAVEX_REPORT_BINARY;
    if (::geteuid() == 0) {
        const fs::path copy = folder / "bin" / "pravex-report";
        fs::create_directories(copy.parent_path());
        fs::copy_file(PRAVEX_REPORT_BINARY, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy.parent_path(), fs::perms(0755));
        fs::permissions(copy, fs::perms(0755));
        program = copy.string();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(120);
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(121);
        // LeakSanitizer (under scripts/sanitize.sh) checks from a task of its
        // own at exit, which the limit refuses as well.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
        const rlimit one{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &one) != 0) ::_exit(122);
        std::vector<char*> argv{program.data()};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(123);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

// Threads that cannot start (the user's thread limit) mean fewer threads,
// down to the main one: the same report and CSV table, status 0, never an
// abort or "Resource temporarily unavailable".
TEST_F(CliTest, ThreadsTheSystemRefusesMeanFewerThreads)
{
    for (const std::string format : {"report", "csv"}) {
        const std::vector<std::string> args{"--samples", "1:2000:1", "--herd", "10000", "--cuts", "1:5", "--format", format};
        std::vector<std::string> many = args;
        many.insert(many.end(), {"--threads", "16"});
        const Result expected = Run(args);
        ASSERT_EQ(expected.status, 0) << expected.err;
        const Result limited = RunWithoutThreads(many, dir_);
        ASSERT_LT(limited.status, 120) << "the child could not be set up";
        EXPECT_EQ(limited.status, 0) << limited.err;
        EXPECT_EQ(limited.err, "");
        EXPECT_TRUE(limited.out == expected.out) << format;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Outputs onto the scenario file or onto one another, and the refusals that
// the option parser worded in its own way.

namespace {

class CliFilesTest : public CliTest {
protected:
    // Run in the test's folder, so that names are spelled as a user spells them.
    Result RunHere(const std::vector<std::string>& args) const
    {
        return RunProgram(PRAVEX_REPORT_BINARY, args, dir_, "cd '" + dir_.string() + "' && ");
    }
};

// -o onto the scenario file, or both outputs onto one file, by any name that
// reaches it, is refused before anything is read or written: the 80 bytes
// of the scenario stay as they were.
TEST_F(CliFilesTest, OutputsOntoTheScenarioOrOneAnotherAreRefused)
{
    SaveScenarioFile((dir_ / "s.PVX").string(), RecordFromScenario(WorkedBinomial()));
    std::ofstream(dir_ / "old.txt") << "old report";
    fs::create_hard_link(dir_ / "s.PVX", dir_ / "hard.PVX");
    fs::create_symlink("s.PVX", dir_ / "link.PVX");
    fs::create_directory(dir_ / "sub");
    const struct {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {{"s.PVX", "-o", "s.PVX"}, "-o names the input file s.PVX"},
        {{"s.PVX", "--output", "hard.PVX"}, "-o names the input file s.PVX"},
        {{"link.PVX", "-o", "./s.PVX"}, "-o names the input file link.PVX"},
        {{"s.PVX", "-o", "sub/../link.PVX"}, "-o names the input file s.PVX"},
        {{"s.PVX", "-o", "s.PVX", "--save-scenario", "s.PVX"}, "-o names the input file s.PVX"},
        {{"-o", "old.txt", "--save-scenario", "old.txt"}, "--save-scenario names the same file as -o: old.txt"},
        {{"-o", "f", "--save-scenario", "f"}, "--save-scenario names the same file as -o: f"},
        {{"-o", "f", "--save-scenario", "./f"}, "--save-scenario names the same file as -o: f"},
        {{"-o", "sub/../f", "--save-scenario", "f"}, "--save-scenario names the same file as -o: sub/../f"},
        {{"s.PVX", "-o", "x.txt", "--save-scenario", "x.txt"}, "--save-scenario names the same file as -o: x.txt"},
    };
    const auto before = FolderContents(dir_.string());
    for (const auto& c : cases) {
        const Result r = RunHere(c.args);
        EXPECT_EQ(r.status, 2) << c.refusal;
        EXPECT_EQ(r.err, "pravex-report: " + c.refusal + " (see pravex-report --help)\n");
        EXPECT_EQ(r.out, "");
    }
    auto after = FolderContents(dir_.string());
    after.erase("stdout"), after.erase("stderr");
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.at("s.PVX").size(), kScenarioRecordSize);
}

// --save-scenario onto the scenario read is an update that loses nothing;
// what is written in place stays allowed as both outputs.
TEST_F(CliFilesTest, SavingTheScenarioBackAndOutputsWrittenInPlaceAreAllowed)
{
    const std::string scenario = (dir_ / "s.PVX").string();
    SaveScenarioFile(scenario, RecordFromScenario(WorkedBinomial()));
    const Result updated = RunHere({"s.PVX", "--herd", "500", "--save-scenario", "./s.PVX", "-o", "report.txt"});
    EXPECT_EQ(updated.status, 0) << updated.err;
    Scenario expected = WorkedBinomial();
    expected.SetText(FieldId::PopSize, "500");
    const std::string expectedFile = (dir_ / "expected.PVX").string();
    SaveScenarioFile(expectedFile, RecordFromScenario(expected));
    EXPECT_EQ(ReadFile(scenario), ReadFile(expectedFile));
    const std::string report = Run({expectedFile}).out;
    EXPECT_NE(report.find("Herd size =   500."), std::string::npos) << report;
    EXPECT_TRUE(ReadFile(dir_ / "report.txt") == report);

    const Result descriptor = RunHere({"s.PVX", "-o", "/proc/self/fd/1", "--save-scenario", "/proc/self/fd/1"});
    EXPECT_EQ(descriptor.status, 0) << descriptor.err;
    EXPECT_EQ(descriptor.out.substr(0, kScenarioRecordSize), ReadFile(scenario));
    EXPECT_TRUE(descriptor.out.substr(kScenarioRecordSize) == report);
    if (::mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root: " << std::strerror(errno);
    const Result device = RunHere({"s.PVX", "-o", "null", "--save-scenario", "./null"});
    EXPECT_EQ(device.status, 0) << device.err;
    EXPECT_EQ(device.out, "");
}

TEST_F(CliTest, UnknownOptionsHugeNumbersAndBlankedWords)
{
    const struct {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {{"--herd-size", "100"}, "--herd-size: unknown option; did you mean --herd?"},
        {{"--prevalence", "0.1"}, "--prevalence: unknown option; did you mean --prev?"},
        {{"--cut-point=2"}, "--cut-point: unknown option; did you mean --cuts?"},
        {{"--sample", "10:20:10"}, "--sample: unknown option; did you mean --samples?"},
        {{"--bogus"}, "--bogus: unknown option"},
        {{"-x"}, "-x: unknown option"},
        {{"--herd", "9223372036854775807"},
         "--herd 9223372036854775807: Value is not within required range (a whole number from 1 to 10000)"},
        {{"--samples", "10:99999999999999999999:10"},
         "--samples 99999999999999999999: Value is not within required range (a whole number from 1 to 10000)"},
        {{"--protocol", "sometimes"}, "--protocol sometimes: not one of with, without"},
        {{"--format", "xml"}, "--format xml: not one of report, csv"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.refusal;
        EXPECT_EQ(r.err, "pravex-report: " + c.refusal + " (see pravex-report --help)\n");
        EXPECT_EQ(r.out, "");
    }
    std::vector<std::string> blanks = kWorkedBinomialOptions;
    blanks[1] = " with ";
    blanks.insert(blanks.end(), {"--format", " csv"});
    std::vector<std::string> plain = kWorkedBinomialOptions;
    plain.insert(plain.end(), {"--format", "csv"});
    const Result expected = Run(plain), trimmed = Run(blanks);
    ASSERT_EQ(expected.status, 0) << expected.err;
    EXPECT_EQ(trimmed.status, 0) << trimmed.err;
    EXPECT_EQ(trimmed.out, expected.out);
    const Result report = Run({"--protocol", "with ", "--sens", "0.9", "--spec", "0.95", "--prev",
                               "0.1,0.2,0.3,0.4,0.5", "--samples", "10:35:10", "--cuts", "1:3"});
    EXPECT_TRUE(report.out == GoldenText(kGoldenWorkedBinomial)) << report.err;
}

}  // namespace
