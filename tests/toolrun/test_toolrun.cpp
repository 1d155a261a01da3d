// What every tool's run shares: the nearest names to an unknown option, word
// values, whole numbers beyond their type, and outputs that would write over
// an input or over one another.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "tools/fileclash.h"
#include "tools/toolrun.h"

namespace {

using namespace pravex;
namespace fs = std::filesystem;

// Each value by hand from the table of edits; "ca" to "abc" is 3 when no
// letter is edited twice (the true Damerau distance, 2, edits the swapped
// pair again).
TEST(EditDistance, CountsAddedDroppedChangedAndSwappedLetters)
{
    const struct {
        const char *a, *b;
        std::size_t edits;
    } cases[] = {
        {"", "", 0},          {"herd", "herd", 0}, {"herd", "herds", 1}, {"herds", "herd", 1},
        {"hlep", "help", 1},  {"herd", "help", 2}, {"abc", "", 3},       {"", "abc", 3},
        {"kitten", "sitting", 3}, {"ca", "abc", 3}, {"cutpoint", "cut-point", 1}, {"sampel", "sample", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(EditDistance(c.a, c.b), c.edits) << c.a << " / " << c.b;
}

// The options of pravex-survey and of pravex-design, in their --help order.
std::unique_ptr<CLI::App> Options(const std::vector<std::string>& names)
{
    auto app = std::make_unique<CLI::App>("test", "test");
    app->set_version_flag("--version", "1");
    for (const std::string& name : names) app->add_option("--" + name);
    return app;
}

const std::vector<std::string> kSurvey{"herds", "herd-prevalence", "herds-sampled", "herd-cut-point", "max-herds",
                                       "herd-sens", "herd-spec", "herd-size", "sample", "cut-point", "sens", "spec",
                                       "prevalence", "model", "target-herd-sens", "target-herd-spec", "herds-out"};
const std::vector<std::string> kDesign{"model", "sens", "spec", "herd", "prevalence", "target-sens", "target-spec",
                                       "max-sample", "format"};

TEST(NearestOptionNames, MisspellingsThenOtherToolsNamesThenBeginnings)
{
    const auto survey = Options(kSurvey), design = Options(kDesign);
    const struct {
        const CLI::App* app;
        const char* typed;
        std::vector<std::string> nearest;
    } cases[] = {
        {survey.get(), "herd", {"herds", "herd-size"}},     // one edit; pravex-design's name of the herd size
        {survey.get(), "hrds", {"herds"}},
        {survey.get(), "herd-sise", {"herd-size"}},  // herd-sens is three edits off
        {survey.get(), "target-sens", {"target-herd-sens"}},
        {design.get(), "herd-size", {"herd"}},
        {design.get(), "target-herd-spec", {"target-spec"}},
        {design.get(), "hlep", {"help"}},
        {design.get(), "sensitivity", {"sens"}},            // no misspelling: a beginning
        {design.get(), "max", {"max-sample"}},
        {design.get(), "prev", {"prevalence"}},             // pravex-report's name
        {design.get(), "xyz", {}},
        {design.get(), "he", {}},                           // too short to begin a name
        {survey.get(), "herd-s", {"herds"}},                // a misspelling hides the beginnings
        {survey.get(), "her", {"herds", "herd-sens", "herd-spec"}},  // two edits in 3 letters: beginnings
    };
    for (const auto& c : cases) EXPECT_EQ(NearestOptionNames(*c.app, c.typed), c.nearest) << c.typed;
}

std::optional<std::string> Misread(const CLI::App& app, std::vector<std::string> words)
{
    words.insert(words.begin(), "program");
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    return MisreadOptionValue(app, static_cast<int>(argv.size()), argv.data());
}

// The first unknown option is refused, with the nearest names; a value is
// never taken for an option, nor a word after "--".
TEST(MisreadOptionValue, UnknownOptionsNameTheNearest)
{
    const auto app = Options(kDesign);
    bool table = false;
    app->add_flag("--table", table);
    app->add_option("-o,--output");
    const struct {
        std::vector<std::string> words;
        std::optional<std::string> refusal;
    } cases[] = {
        {{"--herd-size", "5"}, "--herd-size: unknown option; did you mean --herd?"},
        {{"--herd-size=5"}, "--herd-size: unknown option; did you mean --herd?"},
        {{"--xyz"}, "--xyz: unknown option"},
        {{"-x"}, "-x: unknown option"},
        {{"-sens", "5"}, "-sens: unknown option; did you mean --sens?"},
        {{"--table", "--hrd", "5"}, "--hrd: unknown option; did you mean --herd?"},  // a flag takes no word
        {{"--herd", "5", "--sens", "0.5", "--spek", "0.5"}, "--spek: unknown option; did you mean --spec?"},
        {{"--herd", "-5"}, std::nullopt},      // a value
        {{"-ofile"}, std::nullopt},            // -o with its value
        {{"-o", "-x"}, std::nullopt},          // the file "-x"
        {{"--", "--xyz"}, std::nullopt},
        {{"--herd", "5", "-"}, std::nullopt},  // "-" is a word, not an option
    };
    for (const auto& c : cases) EXPECT_EQ(Misread(*app, c.words), c.refusal) << c.words.front();
}

TEST(ToolRun, WordsTrimmedAndRefusedWithTheirChoices)
{
    EXPECT_EQ(tool::Word("format", " csv ", {"text", "csv"}), "csv");
    EXPECT_EQ(tool::Word("format", "text", {"text", "csv"}), "text");
    for (const char* refused : {"xml", "CSV", "c sv", ""}) {
        try {
            tool::Word("format", refused, {"text", "csv"});
            ADD_FAILURE() << refused << " taken";
        } catch (const tool::UsageError& e) {
            EXPECT_EQ(e.message, "--format " + std::string(refused) + ": not one of text, csv");
        }
    }
}

// Beyond the type, a whole number is the type's end, for the caller's range
// check to refuse with the range.
TEST(ToolRun, WholeNumbersBeyondTheTypeAreItsEnds)
{
    EXPECT_EQ(tool::Parse<std::int32_t>("herd", "9223372036854775807"), INT32_MAX);
    EXPECT_EQ(tool::Parse<std::int32_t>("herd", " 99999999999999999999999 "), INT32_MAX);
    EXPECT_EQ(tool::Parse<std::int32_t>("herd", "-9223372036854775809"), INT32_MIN);
    EXPECT_EQ(tool::Parse<std::int64_t>("threads", "99999999999999999999"), INT64_MAX);
    EXPECT_EQ(tool::Parse<std::int32_t>("herd", "2147483647"), INT32_MAX);
    EXPECT_EQ(tool::Parse<std::int32_t>("herd", " 120 "), 120);
    for (const char* refused : {"1e6", "12.5", "+4", "4x", ""}) {
        try {
            tool::Parse<std::int32_t>("herd", refused);
            ADD_FAILURE() << refused << " taken";
        } catch (const tool::UsageError& e) {
            EXPECT_NE(e.message.find("not a whole number"), std::string::npos) << e.message;
        }
    }
}

// --threads: 0 for not given (every CPU), else 1 to kMaxThreads, the
// refusal naming the range.
TEST(ToolRun, ThreadsFromOneToTheMost)
{
    const struct {
        const char* text;
        unsigned threads;
    } taken[] = {{"", 0}, {"1", 1}, {" 3 ", 3}, {"1024", 1024}};
    for (const auto& c : taken) EXPECT_EQ(tool::ThreadsOf(c.text), c.threads) << c.text;
    static_assert(tool::kMaxThreads == 1024);
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"0", "--threads 0: out of range (1 to 1024)"},
        {"1025", "--threads 1025: out of range (1 to 1024)"},
        {"-2", "--threads -2: out of range (1 to 1024)"},
        {"99999999999999999999", "--threads 99999999999999999999: out of range (1 to 1024)"},
    };
    for (const auto& c : refused) {
        try {
            tool::ThreadsOf(c.text);
            ADD_FAILURE() << c.text << " taken";
        } catch (const tool::UsageError& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
    try {
        tool::ThreadsOf("2.5");
        ADD_FAILURE() << "2.5 taken";
    } catch (const tool::UsageError& e) {
        EXPECT_NE(e.message.find("--threads 2.5: not a whole number"), std::string::npos) << e.message;
    }
}

// ------------------------------------------------------------ outputs onto inputs

class FileClash : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = (fs::temp_directory_path() / ("pravex-toolrun-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/sub");
        std::ofstream(dir_ + "/r.csv") << "herd_sensitivity,herd_specificity\n0.9,0.99\n";
        std::ofstream(dir_ + "/other.csv") << "x\n";
        fs::create_hard_link(dir_ + "/r.csv", dir_ + "/hard.csv");
        fs::create_symlink("r.csv", dir_ + "/link.csv");
        fs::create_symlink("sub/../x", dir_ + "/dangling");
        ::mkfifo((dir_ + "/fifo").c_str(), 0644);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string P(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST_F(FileClash, TheSameFileByAnyNameIsRefused)
{
    const struct {
        const char* what;
        std::vector<NamedFile> inputs, outputs;
        std::optional<std::string> refusal;
    } cases[] = {
        {"the same name", {{"--rounds", P("r.csv")}}, {{"-o", P("r.csv")}}, "-o names the input file " + P("r.csv")},
        {"a hard link", {{"--rounds", P("r.csv")}}, {{"-o", P("hard.csv")}}, "-o names the input file " + P("r.csv")},
        {"a link to the input", {{"--rounds", P("r.csv")}}, {{"-o", P("link.csv")}},
         "-o names the input file " + P("r.csv")},
        {"the input through a link", {{"--rounds", P("link.csv")}}, {{"-o", P("r.csv")}},
         "-o names the input file " + P("link.csv")},
        {"./", {{"--rounds", P("r.csv")}}, {{"-o", P("./r.csv")}}, "-o names the input file " + P("r.csv")},
        {"sub/..", {{"--rounds", P("r.csv")}}, {{"-o", P("sub/../r.csv")}}, "-o names the input file " + P("r.csv")},
        {"a second output", {{"--register", P("r.csv")}}, {{"-o", P("other.csv")}, {"--herds-out", P("other.csv")}},
         "--herds-out names the same file as -o: " + P("other.csv")},
        {"a name not there yet", {}, {{"-o", P("x")}, {"--herds-out", P("./x")}},
         "--herds-out names the same file as -o: " + P("x")},
        {"a name not there yet, through ..", {}, {{"-o", P("sub/../x")}, {"--herds-out", P("x")}},
         "--herds-out names the same file as -o: " + P("sub/../x")},
        {"a dangling link", {}, {{"-o", P("dangling")}, {"--herds-out", P("x")}},
         "--herds-out names the same file as -o: " + P("dangling")},
        {"a missing input", {{"--rounds", P("x")}}, {{"-o", P("./x")}}, "-o names the input file " + P("x")},
        {"the input before the outputs", {{"--register", P("r.csv")}},
         {{"-o", P("r.csv")}, {"--herds-out", P("r.csv")}}, "-o names the input file " + P("r.csv")},
        {"an update of its input, onto an output", {{"SCENARIO", P("r.csv")}},
         {{"-o", P("hard.csv")}, {"--save-scenario", P("r.csv"), true}},
         "-o names the input file " + P("r.csv")},
        {"an update of its input, second onto an output", {{"SCENARIO", P("r.csv")}},
         {{"-o", P("other.csv")}, {"--save-scenario", P("./other.csv"), true}},
         "--save-scenario names the same file as -o: " + P("other.csv")},
        {"an update of its input", {{"SCENARIO", P("r.csv")}}, {{"-o", P("x")}, {"--save-scenario", P("r.csv"), true}},
         std::nullopt},
        {"other files", {{"--rounds", P("r.csv")}}, {{"-o", P("other.csv")}, {"--herds-out", P("x")}}, std::nullopt},
        {"a name in another folder", {}, {{"-o", P("x")}, {"--herds-out", P("sub/x")}}, std::nullopt},
        {"a FIFO, written in place", {{"--rounds", P("fifo")}}, {{"-o", P("fifo")}, {"--herds-out", P("fifo")}},
         std::nullopt},
        {"no names given", {{"--rounds", ""}}, {{"-o", ""}, {"--herds-out", ""}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputClash(c.inputs, c.outputs), c.refusal) << c.what;
}

// /dev/stdout and its like are written through the descriptor, in place: they
// never clash. An input read through a descriptor is the file behind it.
TEST_F(FileClash, DescriptorsAreTheirFiles)
{
    const int input = ::open(P("r.csv").c_str(), O_RDONLY);
    ASSERT_GE(input, 0) << std::strerror(errno);
    const std::string named = "/proc/self/fd/" + std::to_string(input);
    EXPECT_EQ(OutputClash({{"--rounds", named}}, {{"-o", P("hard.csv")}}), "-o names the input file " + named);
    EXPECT_EQ(OutputClash({{"--rounds", P("r.csv")}}, {{"-o", named}, {"--herds-out", named}}), std::nullopt);
    ::close(input);
}

TEST_F(FileClash, DevicesAreWrittenInPlace)
{
    if (::mknod(P("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root: " << std::strerror(errno);
    EXPECT_EQ(OutputClash({{"--rounds", P("r.csv")}}, {{"-o", P("null")}, {"--herds-out", P("./null")}}),
              std::nullopt);
}

}  // namespace
