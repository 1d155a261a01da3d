// pravex-report as a script sees it: standard output, standard error, exit status.
//
// Whole reports are compared with the golden files, whose figures the report's
// tests check against Boost.Math and exact decimals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numberfields.h"
#include "scenario.h"
#include "scenariofile.h"
#include "testsupport.h"

namespace {

using namespace pravex;
using namespace pravex::testsupport;
namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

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

    // Arguments are passed through the shell in single quotes; shellSetup runs
    // in that shell first (a resource limit, say).
    Result Run(const std::vector<std::string>& args, const std::string& shellSetup = "") const
    {
        std::string command = shellSetup + "'" PRAVEX_REPORT_BINARY "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >'" + (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() + "' </dev/null";
        const int raw = std::system(command.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadFile(dir_ / "stdout");
        r.err = ReadFile(dir_ / "stderr");
        return r;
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
    EXPECT_EQ(r.err, "Start cut point is bigger than stop cut point!\nStep sample size must be at least 1!\n");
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
        {{"--sens", ""}, "--sens", "Value is not valid for this field type"},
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
    EXPECT_EQ(r.err, "pravex-report: Cannot create file " + nowhere + "\n");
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

}  // namespace
