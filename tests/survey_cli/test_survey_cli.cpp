// pravex-survey as a script sees it: standard output, standard error, exit
// status, and the files that -o and --herds-out write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "survey/survey.h"
#include "support/testsupport.h"

namespace {

using namespace pravex::survey;
namespace fs = std::filesystem;
using pravex::testsupport::ReadFile;
using Result = pravex::testsupport::RunResult;

constexpr char kHeader[] =
    "herds,infected_herds,herds_sampled,herd_cut_point,survey_sensitivity,survey_specificity,"
    "all_larger_meet_from,sample_size,cut_point,herd_sensitivity,herd_specificity,cost\n";

class SurveyCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("pravex-survey-cli-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Result Run(const std::vector<std::string>& args) const
    {
        return pravex::testsupport::RunProgram(PRAVEX_SURVEY_BINARY, args, dir_);
    }
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path dir_;
};

std::string F(double x)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}
std::string F(int n) { return std::to_string(n); }

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& more)
{
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

const std::vector<std::string> kGiven = {"--herds", "1000", "--herd-prevalence", "0.02", "--herd-sens", "0.95",
                                         "--herd-spec", "0.99", "--format", "csv"};

TEST_F(SurveyCli, DesignRowIsTheLibrarysAnswerAtFullPrecision)
{
    const Result r = Run(kGiven);
    ASSERT_EQ(r.status, 0) << r.err;
    const SurveyDesign d = *DesignSurvey({1000, 20}, {0.95, 0.99}, {}, 1000);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(r.out, std::string(kHeader) + "1000,20," + F(d.design.herdsSampled) + "," + F(d.design.cutPoint) + "," +
                         F(d.design.sens) + "," + F(d.design.spec) + "," + F(*d.allLargerMeetFrom) + ",,,0.95,0.99,\n");
    EXPECT_EQ(r.err, "");  // no progress line off a terminal
}

TEST_F(SurveyCli, InfectedHerdsFromTheDecimalAsTyped)
{
    // 0.35 of 10 is 3.5, which rounds to 4; the double 0.35 times 10 gives 3.
    for (const char* typed : {"0.35", ".35", "3.5e-1"}) {
        const Result r = Run({"--herds", "10", "--herd-prevalence", typed, "--herd-sens", "0.9", "--herd-spec", "1",
                              "--herds-sampled", "3", "--herd-cut-point", "1", "--format", "csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        const SurveyRow row = EvaluateSurvey({10, 4}, {0.9, 1.0}, 3, 1);
        EXPECT_EQ(r.out, std::string(kHeader) + "10,4,3,1," + F(row.sens) + "," + F(row.spec) + ",,,,0.9,1,\n")
            << typed;
    }
}

TEST_F(SurveyCli, EvaluateWithTheAnimalTestShowsTheHerdDesign)
{
    const Result r = Run({"--herds", "500", "--herd-prevalence", "0.05", "--herd-size", "300", "--sens", "0.9",
                          "--spec", "0.99", "--prevalence", "0.05", "--sample", "40", "--cut-point", "2",
                          "--herds-sampled", "60", "--herd-cut-point", "3", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    AnimalTest a;
    a.model = pravex::design::Model::Exact;
    a.sens = 0.9;
    a.spec = 0.99;
    a.herd = 300;
    a.prevalence = 0.05;
    const auto h = pravex::survey::HerdTest::FromTails(pravex::design::EvaluateTails(a, 40, 2));
    const SurveyRow row = EvaluateSurvey({500, 25}, h, 60, 3);
    EXPECT_EQ(r.out, std::string(kHeader) + "500,25,60,3," + F(row.sens) + "," + F(row.spec) + ",,40,2," +
                         F(h.hsens) + "," + F(h.hspec) + ",\n");
    const Result text = Run({"--herds", "500", "--herd-prevalence", "0.05", "--herd-sens", "0.9", "--herd-spec",
                             "0.99", "--herds-sampled", "60", "--herd-cut-point", "3"});
    std::string words = text.out;
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_NE(words.find("Sample 60 of 500 herds"), std::string::npos) << text.out;
    EXPECT_NE(words.find("declare the population positive at 3 or more positive herds"), std::string::npos);
}

TEST_F(SurveyCli, NothingMeetsGivesStatusThreeAndAnEmptyRow)
{
    const Result r = Run(With(kGiven, {"--max-herds", "50"}));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, std::string(kHeader) + ",,,,,,,,,,,\n");
    const Result text = Run({"--herds", "1000", "--herd-prevalence", "0.02", "--herd-sens", "0.95", "--herd-spec",
                             "0.99", "--max-herds", "50"});
    EXPECT_EQ(text.status, 3);
    EXPECT_NE(text.out.find("No number of herds up to 50 meets both targets."), std::string::npos) << text.out;
}

TEST_F(SurveyCli, LeastCostAndItsTable)
{
    const std::vector<std::string> args = {"--herds", "200", "--herd-prevalence", "0.2", "--herd-size", "40",
                                           "--sens", "0.9", "--spec", "0.97", "--prevalence", "0.1",
                                           "--cost-herd", "20", "--cost-animal", "1.5", "--format", "csv"};
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    AnimalTest a;
    a.model = pravex::design::Model::Exact;
    a.sens = 0.9;
    a.spec = 0.97;
    a.herd = 40;
    a.prevalence = 0.1;
    const auto best = LeastCostFullScan({200, 40}, a, {20, 1.5}, {}, 200);
    ASSERT_TRUE(best);
    EXPECT_EQ(r.out, std::string(kHeader) + "200,40," + F(best->survey.design.herdsSampled) + "," +
                         F(best->survey.design.cutPoint) + "," + F(best->survey.design.sens) + "," +
                         F(best->survey.design.spec) + "," + F(*best->survey.allLargerMeetFrom) + "," +
                         F(best->sampleSize) + "," + F(best->cutPoint) + "," + F(best->herd.hsens) + "," +
                         F(best->herd.hspec) + "," + F(best->cost) + "\n");
    const Result table = Run(With(args, {"--table"}));
    ASSERT_EQ(table.status, 0) << table.err;
    std::istringstream lines(table.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "sample_size,cut_point,herd_sensitivity,herd_specificity,herds_sampled,herd_cut_point,cost");
    int rows = 0;
    bool sawBest = false;
    while (std::getline(lines, line)) {
        ++rows;
        if (line.rfind(F(best->sampleSize) + ",", 0) == 0)
            sawBest = line == F(best->sampleSize) + "," + F(best->cutPoint) + "," + F(best->herd.hsens) + "," +
                                  F(best->herd.hspec) + "," + F(best->survey.design.herdsSampled) + "," +
                                  F(best->survey.design.cutPoint) + "," + F(best->cost);
    }
    EXPECT_EQ(rows, 40);  // n = 1 .. the herd size
    EXPECT_TRUE(sawBest);
}

TEST_F(SurveyCli, RegisterAnswerAndHerdsOut)
{
    const std::string reg = Write("herds.csv",
                                  "farm,herd_size,herd_id\r\n"
                                  "\"Low, north\",120,A7\r\n"
                                  "Hill,3,B2\r\n"
                                  "\r\n"
                                  "Vale,800,C9\r\n");
    const std::string out = (dir_ / "herds-out.csv").string();
    const Result r = Run({"--register", reg, "--herd-prevalence", "0.2", "--sens", "0.9", "--spec", "0.98",
                          "--prevalence", "0.1", "--herds-out", out, "--herd-cut-point", "1", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    HerdPlanRule rule;
    rule.animal.model = pravex::design::Model::Exact;
    rule.animal.sens = 0.9;
    rule.animal.spec = 0.98;
    rule.animal.prevalence = 0.1;
    const auto plans = *PlanHerds({120, 3, 800}, rule);
    std::vector<HerdTest> tests;
    for (const HerdPlan& p : plans) tests.push_back(p.test);
    const RegisterAnswer a = RegisterSurvey(tests, 0.2, {}, 1);
    EXPECT_EQ(r.out, std::string(kHeader) + "3,,3,1," + F(a.row.sens) + "," + F(a.row.spec) + ",,,,,,\n");
    std::string expected = "herd_id,herd_size,sample_size,cut_point,herd_sensitivity,herd_specificity,note,farm\n";
    const char* ids[] = {"A7", "B2", "C9"};
    const char* farms[] = {"\"Low, north\"", "Hill", "Vale"};
    for (std::size_t i = 0; i < 3; ++i) {
        const HerdPlan& p = plans[i];
        const std::string note = HerdNoteText(p.note);
        expected += std::string(ids[i]) + "," + F(p.herdSize) + "," + F(p.sampleSize) + "," + F(p.cutPoint) + "," +
                    F(p.test.hsens) + "," + F(p.test.hspec) + "," +
                    (note.find(',') != std::string::npos ? "\"" + note + "\"" : note) + "," + farms[i] + "\n";
    }
    EXPECT_EQ(ReadFile(out), expected);
    EXPECT_EQ(plans[1].note, HerdNote::TargetsNotMet);  // the herd of 3 cannot reach 0.95
}

// A plan written by --herds-out, read back as a register: Pravex's columns
// replace the register's of the same names, once, and the words say which.
TEST_F(SurveyCli, HerdsOutFedBackAsARegister)
{
    const std::string reg = Write("herds.csv", "herd_id,herd_size,region\nA1,120,north\nB2,3,south\n");
    const std::string plan = (dir_ / "plan.csv").string(), again = (dir_ / "again.csv").string();
    const std::vector<std::string> options = {"--herd-prevalence", "0.2", "--sens", "0.9", "--spec", "0.99",
                                              "--prevalence", "0.1", "--herd-cut-point", "1"};
    Result r = Run(With({"--register", reg, "--herds-out", plan}, options));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("replaced"), std::string::npos) << r.out;
    r = Run(With({"--register", plan, "--herds-out", again}, options));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(again), ReadFile(plan));
    EXPECT_EQ(ReadFile(plan).substr(0, ReadFile(plan).find('\n')),
              "herd_id,herd_size,sample_size,cut_point,herd_sensitivity,herd_specificity,note,region");
    std::string words = r.out;
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_NE(words.find("The register's columns sample_size, cut_point, herd_sensitivity, herd_specificity and "
                         "note are replaced by Pravex's own (see --herds-out)."),
              std::string::npos)
        << r.out;
}

// --max-herds is taken where it bounds a search: the design and least cost.
TEST_F(SurveyCli, MaxHerdsInTheModesThatUseIt)
{
    const Result design = Run(With(kGiven, {"--max-herds", "600"}));
    EXPECT_EQ(design.status, 0) << design.err;
    const Result leastCost = Run({"--herds", "100", "--herd-prevalence", "0.1", "--herd-size", "30", "--sens", "0.9",
                                  "--spec", "0.99", "--prevalence", "0.2", "--cost-herd", "10", "--max-herds", "80",
                                  "--format", "csv"});
    EXPECT_NE(leastCost.status, 2) << leastCost.err;
}

TEST_F(SurveyCli, OptionErrorsAreStatusTwoNamingTheOption)
{
    const std::string reg = Write("r.csv", "herd_size\n10\n");
    const std::vector<std::string> given = {"--herds", "100", "--herd-prevalence", "0.1", "--herd-sens", "0.9",
                                            "--herd-spec", "0.95"};
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--register", reg, "--herd-prevalence", "0.1", "--herds", "5"}, "--herds: not used with --register"},
        {{"--register", reg, "--herd-prevalence", "0.1", "--herd-sens", "0.9", "--herd-spec", "0.9"},
         "--herd-sens: not used with --register"},
        {{"--register", reg, "--herd-prevalence", "0.1", "--max-herds", "5"}, "--max-herds: not used with --register"},
        {{"--register", reg, "--herd-prevalence", "0.1", "--herd-size", "100"},
         "--herd-size: not used with --register (each herd's size comes from the register)"},
        {With(given, {"--herds-sampled", "10", "--herd-cut-point", "2", "--max-herds", "50"}),
         "--max-herds belongs to the design and least cost (not --herds-sampled)"},
        {With(given, {"--cost-herd", "3"}), "--cost-herd belongs to least cost"},
        {{"--herds", "100", "--herd-prevalence", "0.1", "--herd-sens", "0.9"}, "--herd-spec: the herd sensitivity needs a herd specificity"},
        {{"--herds", "100", "--herd-prevalence", "0.1", "--herd-spec", "0.9"}, "--herd-sens: the herd specificity needs a herd sensitivity"},
        {{"--herds", "100", "--herd-prevalence", "0.1", "--herd-size", "50", "--sample", "5"},
         "--cut-point: the sample needs a cut-point"},
        {{"--herds", "100", "--herd-prevalence", "0.1", "--herd-size", "50", "--cut-point", "2"},
         "--cut-point needs --sample"},
        {With(given, {"--herd-cut-point", "2"}), "--herd-cut-point belongs to --herds-sampled or --register"},
        {With(given, {"-o", "--table"}), "--output needs a value"},
        {With(given, {"--format", "--herds", "3"}), "--format needs a value"},
        {With(given, {"--output="}), "--output: empty value"},
        {{"--herds", "1e6", "--herd-prevalence", "0.1", "--herd-sens", "0.9", "--herd-spec", "0.9"},
         "--herds 1e6: not a whole number"},
        {{"--herds", "0", "--herd-prevalence", "0.1", "--herd-sens", "0.9", "--herd-spec", "0.9"},
         "--herds 0: out of range (1 to 1000000)"},
        {{"--herds", "100", "--herd-prevalence", "0", "--herd-sens", "0.9", "--herd-spec", "0.9"},
         "--herd-prevalence 0: out of range (above 0, at most 1)"},
        {{"--herds", "100", "--herd-prevalence", "0.1", "--herd-sens", "1.5", "--herd-spec", "0.9"},
         "--herd-sens 1.5: out of range (0 to 1)"},
        {With(given, {"--herds-sampled", "101"}), "--herds-sampled 101: out of range (1 to 100, the herds H)"},
        {With(given, {"--herds-sampled", "10", "--herd-cut-point", "12"}),
         "--herd-cut-point 12: out of range (1 to 11, the herds sampled + 1)"},
        {{"--herds", "100", "--herd-prevalence", "0.1", "--herd-size", "50", "--cost-animal", "-1"},
         "--cost-animal -1: out of range (0 to 1000000000)"},
        {{"--herds", "100", "--herd-prevalence", "0.1", "--herd-size", "50", "--sample", "51", "--cut-point", "1"},
         "--sample 51: out of range (1 to 50, the herd size)"},
        {{"--herds", "100", "--herd-prevalence", "0.1"}, "--herd-sens is needed (with --herd-spec; or the animal test"},
        {{"--register", reg, "--herd-prevalence", "0.1", "--herd-cut-point", "3"},
         "--herd-cut-point 3: out of range (1 to 2, the register's herds + 1)"},
        {With(given, {"--table"}), "--table belongs to least cost"},
        {With(given, {"--threads", "abc"}), "--threads abc: not a whole number"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(SurveyCli, FileErrorsAreStatusOne)
{
    struct Case {
        std::string name, text;
        const char* message;
    };
    const Case cases[] = {
        {"nosize.csv", "herd_id,size\n1,10\n", "line 1: no herd_size column"},
        {"bad.csv", "herd_size\n10\nabc\n", "line 3: herd_size \"abc\" is not a whole number"},
        {"short.csv", "herd_id,herd_size\n1\n", "line 2: 1 fields where the header has 2"},
        {"empty.csv", "herd_size\n", "no herds listed"},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.name, c.text);
        const Result r = Run({"--register", path, "--herd-prevalence", "0.1"});
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(path + ": " + c.message), std::string::npos) << r.err;
    }
    const Result missing = Run({"--register", (dir_ / "none.csv").string(), "--herd-prevalence", "0.1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
    const Result noFolder = Run(With(kGiven, {"-o", (dir_ / "no" / "x.csv").string()}));
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_NE(noFolder.err.find("x.csv"), std::string::npos) << noFolder.err;
}

TEST_F(SurveyCli, OutputFileHoldsTheAnswer)
{
    const std::string out = (dir_ / "answer.csv").string();
    const Result r = Run(With(kGiven, {"-o", out}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(out), Run(kGiven).out);
    EXPECT_EQ(pravex::testsupport::FolderNames(dir_.string()),
              (std::set<std::string>{"answer.csv", "stdout", "stderr"}));
}

// A register surveyed with every herd's plan written out (status 0).
const std::vector<std::string> kRegisterRun = {"--register", "herds.csv", "--herd-prevalence", "0.2", "--sens", "0.9",
                                               "--spec", "0.98", "--prevalence", "0.1", "--herd-cut-point", "1"};
constexpr char kRegister[] = "herd_id,herd_size\nA7,120\nC9,800\n";

// An output onto the register or onto the other output, by any name that
// reaches it, is refused before anything is read or written. Run in the
// test's folder, so that names are spelled as a user spells them.
TEST_F(SurveyCli, OutputsOntoTheRegisterOrOneAnotherAreRefused)
{
    Write("herds.csv", kRegister);
    Write("answer.txt", "kept\n");
    fs::create_hard_link(dir_ / "herds.csv", dir_ / "hard.csv");
    fs::create_symlink("herds.csv", dir_ / "link.csv");
    fs::create_symlink("sub/../plan.csv", dir_ / "dangling");
    fs::create_directory(dir_ / "sub");
    const struct {
        std::vector<std::string> outputs;
        std::string refusal;
    } cases[] = {
        {{"-o", "herds.csv"}, "-o names the input file herds.csv"},
        {{"--output", "hard.csv"}, "-o names the input file herds.csv"},
        {{"--herds-out", "herds.csv"}, "--herds-out names the input file herds.csv"},
        {{"--herds-out", "link.csv"}, "--herds-out names the input file herds.csv"},
        {{"--herds-out", "sub/../herds.csv"}, "--herds-out names the input file herds.csv"},
        {{"-o", "answer.txt", "--herds-out", "answer.txt"}, "--herds-out names the same file as -o: answer.txt"},
        {{"-o", "plan.csv", "--herds-out", "plan.csv"}, "--herds-out names the same file as -o: plan.csv"},
        {{"-o", "plan.csv", "--herds-out", "./plan.csv"}, "--herds-out names the same file as -o: plan.csv"},
        {{"--herds-out", "sub/../plan.csv", "-o", "plan.csv"}, "--herds-out names the same file as -o: plan.csv"},
        {{"-o", "dangling", "--herds-out", "plan.csv"}, "--herds-out names the same file as -o: dangling"},
    };
    const auto before = pravex::testsupport::FolderContents(dir_.string());
    for (const auto& c : cases) {
        const Result r = pravex::testsupport::RunProgram(PRAVEX_SURVEY_BINARY, With(kRegisterRun, c.outputs), dir_,
                                                         "cd '" + dir_.string() + "' && ");
        EXPECT_EQ(r.status, 2) << c.refusal;
        EXPECT_EQ(r.err, "pravex-survey: " + c.refusal + " (see pravex-survey --help)\n");
        EXPECT_EQ(r.out, "");
    }
    auto after = pravex::testsupport::FolderContents(dir_.string());
    after.erase("stdout"), after.erase("stderr");
    EXPECT_EQ(after, before);
}

// What is written in place stays allowed as both outputs: a descriptor of
// the program's own (the test's standard output file) and a device (a node
// of the test's).
TEST_F(SurveyCli, OutputsWrittenInPlaceAreAllowed)
{
    const std::string reg = Write("herds.csv", kRegister);
    const std::string inFolder = "cd '" + dir_.string() + "' && ";
    const Result answer = pravex::testsupport::RunProgram(PRAVEX_SURVEY_BINARY, kRegisterRun, dir_, inFolder);
    ASSERT_EQ(answer.status, 0) << answer.err;
    const Result both = pravex::testsupport::RunProgram(
        PRAVEX_SURVEY_BINARY, With(kRegisterRun, {"-o", "/proc/self/fd/1", "--herds-out", "/proc/self/fd/1"}), dir_,
        inFolder);
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out.substr(0, answer.out.size()), answer.out);
    EXPECT_NE(both.out.find("\nA7,120,"), std::string::npos) << both.out;
    if (::mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root: " << std::strerror(errno);
    const Result device = pravex::testsupport::RunProgram(
        PRAVEX_SURVEY_BINARY, With(kRegisterRun, {"-o", "null", "--herds-out", "./null"}), dir_, inFolder);
    EXPECT_EQ(device.status, 0) << device.err;
    EXPECT_EQ(device.out, "");
    EXPECT_EQ(ReadFile(reg), kRegister);
}

// The refusals that the option parser worded in its own way: an unknown
// option with the nearest names, a whole number beyond any type with the
// option's range; and words read with the blanks around them trimmed.
TEST_F(SurveyCli, UnknownOptionsHugeNumbersAndBlankedWords)
{
    const struct {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {With(kGiven, {"--herd", "100"}), "--herd: unknown option; did you mean --herds or --herd-size?"},
        {With(kGiven, {"--target-sens", "0.9"}), "--target-sens: unknown option; did you mean --target-herd-sens?"},
        {With(kGiven, {"--herds-smapled", "9"}), "--herds-smapled: unknown option; did you mean --herds-sampled?"},
        {{"--herds", "100", "--herd-prevalence", "0.1", "--herd-size", "9223372036854775807"},
         "--herd-size 9223372036854775807: out of range (1 to 1000000)"},
        {{"--herds", "-99999999999999999999", "--herd-prevalence", "0.1", "--herd-sens", "0.9", "--herd-spec", "0.9"},
         "--herds -99999999999999999999: out of range (1 to 1000000)"},
        {{"--herds", "100", "--herd-prevalence", "0.1", "--herd-sens", "0.9", "--herd-spec", "0.9", "--format", "xml"},
         "--format xml: not one of text, csv"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.refusal;
        EXPECT_EQ(r.err, "pravex-survey: " + c.refusal + " (see pravex-survey --help)\n");
        EXPECT_EQ(r.out, "");
    }
    const std::vector<std::string> animal = {"--herds", "100", "--herd-prevalence", "0.1", "--herd-size", "50",
                                             "--prevalence", "0.2"};
    const Result plain = Run(With(animal, {"--model", "hypergeometric"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("hypergeometric"), std::string::npos) << plain.out;
    const Result blanks = Run(With(animal, {"--model", " hypergeometric ", "--format", " text"}));
    EXPECT_EQ(blanks.status, 0) << blanks.err;
    EXPECT_EQ(blanks.out, plain.out);
}

// The register read only where it is a file or a pipe, and within the
// bounds: a refusal is a file error naming the file.
TEST_F(SurveyCli, RegisterFileKindsAndBounds)
{
    std::string many = "herd_size\n";
    for (int i = 0; i <= 1'000'000; ++i) many += "1\n";
    fs::create_directory(dir_ / "folder");
    fs::create_directory_symlink(dir_ / "folder", dir_ / "link-to-folder");
    fs::create_symlink("/proc/self/mem", dir_ / "link-to-mem");
    const struct {
        std::string path;
        const char* said;
    } cases[] = {
        {(dir_ / "folder").string(), "File access denied: it is a directory, not a regular file or a pipe"},
        {(dir_ / "link-to-folder").string(), "File access denied: it is a directory, not a regular file or a pipe"},
        {(dir_ / "link-to-mem").string(), "File access denied: it is a kernel file on /proc, not a regular file or a pipe"},
        {Write("many.csv", many), "line 1000002: more than 1000000 herds"},
        {Write("long.csv", "herd_size\n" + std::string((std::size_t{1} << 20) + 1, '1') + "\n"),
         "line 2: longer than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        const Result r = Run({"--register", c.path, "--herd-prevalence", "0.1"});
        EXPECT_EQ(r.status, 1) << c.said;
        EXPECT_EQ(r.err, "pravex-survey: " + c.path + ": " + c.said + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(SurveyCli, RegisterFromADeviceRefused)
{
    const std::string node = (dir_ / "zero").string();
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)
        GTEST_SKIP() << "making device nodes needs root: " << std::strerror(errno);
    const Result r = Run({"--register", node, "--herd-prevalence", "0.1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pravex-survey: " + node + ": File access denied: it is a character device, not a regular "
                                                "file or a pipe\n");
}

// A spreadsheet's byte-order mark and a FIFO read as the plain file is.
TEST_F(SurveyCli, RegisterWithAMarkAndFromAFifo)
{
    const std::string reg = "herd_size,herd_id\r\n120,A\r\n40,B\r\n";  // the mark before herd_size
    const std::vector<std::string> rest = {"--herd-prevalence", "0.2", "--sens", "0.9", "--spec", "0.98",
                                           "--prevalence", "0.1", "--herd-cut-point", "1", "--format", "csv"};
    const Result plain = Run(With({"--register", Write("plain.csv", reg)}, rest));
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Result marked = Run(With({"--register", Write("marked.csv", "\xEF\xBB\xBF" + reg)}, rest));
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(marked.out, plain.out);

    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << reg; });
    const Result piped = Run(With({"--register", fifo}, rest));
    // Should the program not have opened the FIFO, a reader lets the writer go.
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(release);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, plain.out);
}

}  // namespace
