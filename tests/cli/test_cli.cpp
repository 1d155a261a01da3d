// pravex-report as a script sees it: standard output, standard error, exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numberfields.h"
#include "report.h"
#include "scenario.h"
#include "scenariofile.h"

namespace {

using namespace pravex;
namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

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

    // Arguments are passed through the shell in single quotes.
    Result Run(const std::vector<std::string>& args) const
    {
        std::string command = "'" PRAVEX_REPORT_BINARY "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >'" + (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() + "' </dev/null";
        const int raw = std::system(command.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadAll(dir_ / "stdout");
        r.err = ReadAll(dir_ / "stderr");
        return r;
    }

    fs::path dir_;
};

// The report as the library writes it, with the report file's line ends.
std::string ReportText(const Scenario& s)
{
    BoundedReportLines lines(1u << 26);
    Count cut = 0;
    BuildReport(s, lines, cut);
    return lines.Text();
}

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
    EXPECT_EQ(r.out, ReportText(Scenario{}));
    // The opening of the default report, as the report driver documents it.
    const std::vector<std::string> opening{
        "Pravex version 3",
        "------------------------------------------------------------------------",
        "",
        "Assumptions: Cut-point =   1, Sensitivity = 0.500, Specificity = 0.950.",
        "Sampling without replacement. Herd size =    90.",
        "Columns are HSPEC/HSENS followed by no. of infected animals in the herd.",
        "Numbers in brackets are the predicted no. of test positives in the herd.",
    };
    const auto lines = Lines(r.out);
    ASSERT_GE(lines.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), opening);
    // Ten sections of 12 fixed lines and eight rows, after the title and separator.
    EXPECT_EQ(lines.size(), 2u + 10u * (12u + 8u));
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
}

TEST_F(CliTest, WorkedBinomialExample)
{
    const Result r = Run({"--protocol", "with", "--sens", "0.9", "--spec", "0.95", "--prev", "0.1,0.2,0.3,0.4,0.5",
                          "--samples", "10:35:10", "--cuts", "2:2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The worked table of the binomial model, line for line.
    const std::vector<std::string> table{
        "_____________________________________________________________________",
        "Sample   HSPEC     HSENS:",
        "size:        0      0.100     0.200     0.300     0.400     0.500",
        "         (0.050)   (0.135)   (0.220)   (0.305)   (0.390)   (0.475)",
        "_____________________________________________________________________",
        "   10     0.914     0.399     0.682     0.858     0.947     0.984",
        "   20     0.736     0.773     0.954     0.993     0.999     1.000",
        "   30     0.554     0.927     0.995     1.000     1.000     1.000",
        "_____________________________________________________________________",
    };
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u + 5u + table.size() + 1u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end() - 1), table);
    EXPECT_EQ(lines[3], "Assumptions: Cut-point =   2, Sensitivity = 0.900, Specificity = 0.950.");
    EXPECT_EQ(lines[4], "Sampling with replacement");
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
    EXPECT_EQ(lines[3], "Assumptions: Cut-point =   1, Sensitivity = 0.123, Specificity = 0.950.");
    EXPECT_EQ(lines[4], "Sampling without replacement. Herd size =  4464.");

    // Options are applied after the file.
    const Result changed = Run({(dir_ / "herd.PVX").string(), "--herd", "500", "--sens", "0.8"});
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(Lines(changed.out)[4], "Sampling without replacement. Herd size =   500.");
    EXPECT_EQ(Lines(changed.out)[3], "Assumptions: Cut-point =   1, Sensitivity = 0.800, Specificity = 0.950.");
}

TEST_F(CliTest, EveryCheckMessageInCheckOrder)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"--cuts", "5:3"}, "Start cut point is bigger than stop cut point!\n"},
        {{"--cuts", "1:90"}, "Stop cut point is bigger than sample size!\n"},
        {{"--samples", "50:40:10", "--cuts", "1:10"}, "Start sample size is bigger than stop sample size!\n"},
        {{"--samples", "10:95:20"}, "Sample size will be larger than population size!\n"},
        {{"--cuts", "5:3", "--samples", "50:40:10"},
         "Start cut point is bigger than stop cut point!\nStart sample size is bigger than stop sample size!\n"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // The population check belongs to sampling without replacement only.
    EXPECT_EQ(Run({"--samples", "10:95:20", "--protocol", "with"}).status, 0);
}

TEST_F(CliTest, StepBelowOneFromAFileIsAFailedCheck)
{
    ScenarioRecord record = RecordFromScenario(Scenario{});
    record.StepSam = 0;  // a damaged file: the step field reads 0
    SaveScenarioFile((dir_ / "step.PVX").string(), record);
    const Result r = Run({(dir_ / "step.PVX").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Step sample size must be at least 1!\n");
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
    EXPECT_EQ(ReadAll(out), ReportText(Scenario{}));

    // A folder that does not exist cannot hold the file; nothing is written.
    const std::string nowhere = (dir_ / "no-such-folder" / "pxout.txt").string();
    r = Run({"-o", nowhere});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot create file " + nowhere), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(nowhere));

    // A failed check writes no report and leaves the old file alone.
    r = Run({"-o", out, "--cuts", "5:3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadAll(out), ReportText(Scenario{}));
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
    const std::vector<std::string> scenario{"--protocol", "with", "--sens", "0.9", "--spec", "0.95", "--prev",
                                            "0.1,0.2,0.3,0.4,0.5", "--samples", "10:35:10", "--cuts", "1:3"};
    std::vector<std::string> args = scenario;
    args.insert(args.end(), {"--format", "csv"});
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Lines(r.out);
    ASSERT_EQ(rows.size(), 1u + 3u * 3u);
    EXPECT_EQ(rows[0], "cut_point,sample_size,HSPEC,HSENS_0.100,HSENS_0.200,HSENS_0.300,HSENS_0.400,HSENS_0.500");

    // Each CSV value, printed as the report prints it, gives the report's row.
    const auto report = Lines(Run(scenario).out);
    std::vector<std::string> reportRows;
    for (const std::string& line : report)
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
