// pravex-design as a script sees it: standard output, standard error, exit
// status, and the file that -o writes. What it shares with the other tools
// (empty values, an option taken for a value, standard output's failures,
// --help and --version) is the table in tests/tools_shared.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "design/design.h"
#include "support/testsupport.h"

namespace {

using namespace pravex::design;
namespace fs = std::filesystem;
using pravex::testsupport::ReadFile;

using Result = pravex::testsupport::RunResult;

class DesignCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("pravex-design-cli-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Result Run(const std::vector<std::string>& args) const
    {
        return pravex::testsupport::RunProgram(PRAVEX_DESIGN_BINARY, args, dir_);
    }

    fs::path dir_;
};

DesignInputs Herd2000()
{
    DesignInputs in;
    in.model = Model::Exact;
    in.sens = 0.85;
    in.spec = 0.98;
    in.herd = 2000;
    in.prevalence = 0.02;
    return in;
}

const std::vector<std::string> kHerd2000 = {"--herd", "2000", "--sens", "0.85", "--spec", "0.98", "--prevalence",
                                            "0.02"};

std::string Flat(std::string text)
{
    for (char& ch : text) ch = ch == '\n' ? ' ' : ch;
    return text;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(DesignCli, TextAndCsvAnswersWithTheirExitStatus)
{
    Result r = Run(kHerd2000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string flat = r.out;
    for (char& ch : flat) ch = ch == '\n' ? ' ' : ch;
    EXPECT_NE(flat.find("Sample 954 animals and declare the herd positive at 27 or more reactors"), std::string::npos)
        << r.out;
    for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 78u);

    r = Run(With(kHerd2000, {"--format", "csv"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, DesignCsv(*FindDesign(Herd2000())));
    EXPECT_NE(r.out.find("\n954,27,"), std::string::npos);

    r = Run({"--herd", "50", "--sens", "0.5", "--spec", "0.9", "--prevalence", "0.02", "--target-sens", "0.99",
             "--target-spec", "0.99", "--format", "csv"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "sample_size,cut_point,herd_sensitivity,herd_specificity,all_larger_meet_from\n,,,,\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(DesignCli, TableHasEverySizeInCsvAndAlignedText)
{
    Result r = Run({"--herd", "120", "--sens", "0.9", "--spec", "0.99", "--prevalence", "0.05", "--table", "--format",
                    "csv", "--threads", "3"});
    EXPECT_EQ(r.status, 0);
    DesignInputs in = Herd2000();
    in.herd = 120;
    in.sens = 0.9;
    in.spec = 0.99;
    in.prevalence = 0.05;
    std::string expected = DesignTableCsvHeader();
    const auto rows = DesignTable(in);
    ASSERT_TRUE(rows);
    for (const DesignRow& row : *rows) expected += DesignTableCsvRow(row);
    EXPECT_EQ(r.out, expected);
    EXPECT_NE(r.out.find("\n105,4,"), std::string::npos);

    r = Run({"--herd", "120", "--sens", "0.9", "--spec", "0.99", "--prevalence", "0.05", "--table"});
    EXPECT_EQ(r.status, 0);
    std::size_t lines = 0, width = r.out.find('\n');
    for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        EXPECT_EQ(end - start, width);
    EXPECT_EQ(lines, 121u);  // the header and sizes 1 to 120
}

// The exact model counts its infected from --prevalence as typed, in any form
// the option takes, halves to even (worked by hand: 0.35 x 10 = 3.5 -> 4,
// 0.35 x 90 = 31.5 -> 32, 0.545 x 100 = 54.5 -> 54); at Se 0.95 and Sp 1, 4
// infected in 10 need 5 animals (the design finder's test has the rationals).
TEST_F(DesignCli, TheExactModelCountsTheInfectedFromThePrevalenceAsTyped)
{
    const struct {
        const char* herd;
        const char* prevalence;
        const char* infected;
    } cases[] = {
        {"10", "0.35", "10 animals with 4 infected"},   {"10", ".35", "10 animals with 4 infected"},
        {"10", "3.5e-1", "10 animals with 4 infected"}, {"90", "0.35", "90 animals with 32 infected"},
        {"100", "0.545", "100 animals with 54 infected"}, {"100", "1e-6", "100 animals with 1 infected"},
        // The digits typed, not the double they read as (0.35) nor its shortest text.
        {"10", "0.34999999999999999999", "10 animals with 3 infected"},
    };
    for (const auto& c : cases) {
        const Result r = Run({"--herd", c.herd, "--prevalence", c.prevalence, "--sens", "0.95", "--spec", "1"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string flat = Flat(r.out);
        EXPECT_NE(flat.find(c.infected), std::string::npos) << c.prevalence << ": " << r.out;
        if (std::string(c.infected) == "10 animals with 4 infected") {
            EXPECT_NE(flat.find("Sample 5 animals and declare the herd positive at 1 or more reactors"),
                      std::string::npos)
                << r.out;
        }
    }
}

// Beside a target the shown values agree with the decision, in the paragraph
// and the aligned table; the CSV keeps every digit.
TEST_F(DesignCli, ShownValuesAgreeWithTheDecision)
{
    Result r = Run({"--sens", "0.3", "--spec", "0.9", "--prevalence", "0.3", "--target-sens", "0.16",
                    "--target-spec", "0.9"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(Flat(r.out).find("herd sensitivity 0.1600, herd specificity 0.9000."), std::string::npos) << r.out;
    const std::vector<std::string> one = {"--sens", "1", "--spec", "1", "--prevalence", "0.5", "--target-sens", "1",
                                          "--max-sample", "60"};
    r = Run(one);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(Flat(r.out).find("at the target specificity is 0.9999, with 60 animals"), std::string::npos) << r.out;
    r = Run(With(one, {"--table"}));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("\n         60          1    0.999999999999    1.000000000000              0\n"),
              std::string::npos)
        << r.out;
    r = Run(With(one, {"--table", "--format", "csv"}));
    EXPECT_NE(r.out.find("\n60,1,1,1,0\n"), std::string::npos) << r.out;
    r = Run({"--herd", "50", "--target-spec", "1"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(Flat(r.out).find("with 1 animal at 2 or more reactors: a cut-point above the sample size, so the herd "
                               "is then never declared positive."),
              std::string::npos)
        << r.out;
}

TEST_F(DesignCli, ModelFollowsTheHerdAndABinomialHerdIsIgnoredWithANote)
{
    const std::vector<std::string> test = {"--sens", "0.9", "--spec", "0.99", "--prevalence", "0.05", "--format",
                                           "csv"};
    const Result binomial = Run(test);
    const Result withHerd = Run(With(test, {"--model", "binomial", "--herd", "120"}));
    EXPECT_EQ(withHerd.status, 0);
    EXPECT_EQ(withHerd.out, binomial.out);
    EXPECT_NE(withHerd.err.find("--herd ignored"), std::string::npos);
    EXPECT_NE(binomial.out.find("\n166,5,"), std::string::npos);
    const Result exact = Run(With(test, {"--herd", "120"}));
    EXPECT_NE(exact.out.find("\n105,4,"), std::string::npos);  // exact by default with a herd
    const Result hyper = Run(With(test, {"--herd", "120", "--model", "hypergeometric"}));
    EXPECT_NE(hyper.out.find("\n62,2,"), std::string::npos);
}

TEST_F(DesignCli, BadOptionsAndValuesNameTheOptionAndWhy)
{
    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    const Bad bad[] = {
        // The form's verdicts and wordings have their own table (test_forms); here
        // the command line reads through it, and a given option has a value.
        {{"--sens", "1.5"}, "--sens 1.5: out of range (0 to 1)"},
        {{"--herd", "2000", "--max-sample", "2001"}, "--max-sample 2001: out of range (1 to 2000, the herd size)"},
        {{"--model", "exact"}, "--herd: the exact model needs a herd size"},
        {{"--sens", " "}, "--sens  : empty value"},
        {{"--herd", "  "}, "--herd   : empty value"},
        {{"--format", "xml"}, "--format xml: not one of text, csv"},
        {{"--threads", "0"}, "--threads 0: out of range (1 to 1024)"},
        {{"--threads", "two"}, "--threads two: not a whole number ("},
        {{"--threads", "1e3"}, "--threads 1e3: not a whole number (write a whole number, like 1000) ("},
        {{"--no-such-option"}, "no-such-option"},
    };
    for (const Bad& b : bad) {
        const Result r = Run(b.args);
        EXPECT_EQ(r.status, 2) << b.message;
        EXPECT_EQ(r.out, "") << b.message;
        EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    }
}

// Blanks around a value are dropped, as pravex-report and the input window's
// fields drop them.
TEST_F(DesignCli, BlanksAroundValuesAreTrimmed)
{
    const Result plain = Run(kHerd2000);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Result blanks = Run({"--herd", " 2000 ", "--sens", " 0.85", "--spec", "0.98  ", "--prevalence", " 0.02 ",
                               "--threads", " 2 "});
    EXPECT_EQ(blanks.status, 0) << blanks.err;
    EXPECT_EQ(blanks.out, plain.out);
}

TEST_F(DesignCli, OutputFileWrittenWholeAndFileErrors)
{
    const fs::path file = dir_ / "design.csv";
    Result r = Run(With(kHerd2000, {"--format", "csv", "-o", file.string()}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(file.string()), DesignCsv(*FindDesign(Herd2000())));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // no temporary left

    const fs::path missing = dir_ / "no-such-folder" / "design.txt";
    r = Run(With(kHerd2000, {"-o", missing.string()}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(missing.string()), std::string::npos) << r.err;
}

// The refusals that the option parser worded in its own way: an unknown
// option with the nearest names, a whole number beyond any type with the
// option's range; and words read with the blanks around them trimmed.
TEST_F(DesignCli, UnknownOptionsHugeNumbersAndBlankedWords)
{
    const struct {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {With(kHerd2000, {"--herd-size", "100"}), "--herd-size: unknown option; did you mean --herd?"},
        {With(kHerd2000, {"--target-herd-sens", "0.9"}),
         "--target-herd-sens: unknown option; did you mean --target-sens?"},
        {With(kHerd2000, {"--table", "--prevalance", "0.1"}), "--prevalance: unknown option; did you mean --prevalence?"},
        {With(kHerd2000, {"-x"}), "-x: unknown option"},
        {{"--herd", "9223372036854775807"}, "--herd 9223372036854775807: out of range (1 to 1000000)"},
        {{"--herd", "-9223372036854775809"}, "--herd -9223372036854775809: out of range (1 to 1000000)"},
        {{"--max-sample", "99999999999999999999"},
         "--max-sample 99999999999999999999: out of range (1 to 100000, the binomial model's limit)"},
        {{"--threads", "9223372036854775808"}, "--threads 9223372036854775808: out of range (1 to 1024)"},
        {{"--format", "xml"}, "--format xml: not one of text, csv"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.refusal;
        EXPECT_EQ(r.err, "pravex-design: " + c.refusal + " (see pravex-design --help)\n");
        EXPECT_EQ(r.out, "");
    }
    const Result plain = Run(With(kHerd2000, {"--model", "hypergeometric", "--format", "text"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.rfind("Hypergeometric model: ", 0), 0u) << plain.out;
    const Result blanks = Run(With(kHerd2000, {"--model", " hypergeometric", "--format", " text "}));
    EXPECT_EQ(blanks.status, 0) << blanks.err;
    EXPECT_EQ(blanks.out, plain.out);
}

}  // namespace
