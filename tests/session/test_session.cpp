// The input model and the report session: what the windows show, tested
// without them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "session/inputmodel.h"
#include "report/reference/report.h"
#include "session/reportsession.h"
#include "scenario/scenariofile.h"
#include "support/testsupport.h"

namespace pravex {
namespace {

using testsupport::MakeScenario;
using testsupport::WorkedBinomial;

class InputModelFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "pravex-session-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder_);
    }
    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
};

// Every texts and the protocol the model holds, as one string to compare.
std::string Texts(const Scenario& s)
{
    std::string all;
    for (const FieldSpec& f : Fields()) all += s.Text(f.id) + "|";
    return all + std::to_string(s.Distributions);
}

TEST(InputModel, EditsAreHeldWithoutBeingShownBack)
{
    InputModel model;
    int shown = 0;
    model.Shown = [&](const Scenario&, std::optional<InputPage>) { ++shown; };
    model.SetText(FieldId::Sens, "0.9");
    model.SetProtocol(0);
    EXPECT_EQ(model.Current().Text(FieldId::Sens), "0.9");
    EXPECT_EQ(model.Current().Distributions, 0);
    EXPECT_EQ(shown, 0);
}

TEST(InputModel, UseShowsTheWholeScenarioOnThePageGiven)
{
    InputModel model;
    std::vector<std::optional<InputPage>> pages;
    std::string seen;
    model.Shown = [&](const Scenario& s, std::optional<InputPage> page) {
        seen = Texts(s);
        pages.push_back(page);
    };
    const Scenario binomial = WorkedBinomial("1", "3");
    model.Use(binomial, InputPage::Sampling);
    model.Use(Scenario{});
    EXPECT_EQ(seen, Texts(Scenario{}));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], InputPage::Sampling);
    EXPECT_EQ(pages[1], std::nullopt);
    model.Use(binomial);
    EXPECT_EQ(Texts(model.Current()), Texts(binomial));
}

// Entry errors and checks are the scenario's: fields in field order, the
// checks' failures in the order the window shows them.
TEST(InputModel, EntryErrorsAndChecksOfTheTextsHeld)
{
    InputModel model;
    EXPECT_TRUE(model.EntryErrors().empty());
    EXPECT_TRUE(model.Checks().empty());
    model.SetText(FieldId::Prev2, "abc");
    model.SetText(FieldId::StartSam, "20000");
    EXPECT_EQ(model.EntryErrors(), (std::vector<FieldId>{FieldId::StartSam, FieldId::Prev2}));

    model.Use(MakeScenario({{FieldId::StartCut, "6"}, {FieldId::StopCut, "5"}}));
    const std::vector<CheckFailure> failures = model.Checks();
    const std::vector<CheckFailure> expected = CheckScenario(model.Current());
    ASSERT_FALSE(failures.empty());
    ASSERT_EQ(failures.size(), expected.size());
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(failures[i].message, expected[i].message);
        EXPECT_EQ(failures[i].focus, expected[i].focus);
    }
}

TEST_F(InputModelFiles, SaveThenLoadGivesBackTheTextsAndKeepsTheProtocol)
{
    // Texts as a load writes them (three decimals), so that they come back
    // unchanged.
    Scenario written = WorkedBinomial("1", "3");
    written.SetText(FieldId::PopSize, "250");
    ApplyRecord(RecordFromScenario(written), written);
    ASSERT_EQ(written.Text(FieldId::Sens), "0.900");
    InputModel saver;
    saver.Use(written);
    const SaveOutcome saved = saver.Save(PathOf("herd.PVX"), "herd.PVX");
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.failure.message, "");
    EXPECT_EQ(saver.ScenarioName(), "herd.PVX");

    InputModel loader;  // without replacement: the file does not hold the protocol
    int shown = 0;
    loader.Shown = [&](const Scenario&, std::optional<InputPage> page) {
        ++shown;
        EXPECT_EQ(page, std::nullopt);
    };
    const LoadOutcome loaded = loader.Load(PathOf("herd.PVX"), "herd.PVX");
    EXPECT_TRUE(loaded.loaded);
    EXPECT_TRUE(loaded.outOfRange.empty());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(loader.ScenarioName(), "herd.PVX");
    for (const FieldSpec& f : Fields()) EXPECT_EQ(loader.Current().Text(f.id), saver.Current().Text(f.id)) << f.name;
    EXPECT_EQ(loader.Current().Distributions, Scenario{}.Distributions);
}

// A value outside its field's range loads as written and is named in the
// outcome, for the window to mark.
TEST_F(InputModelFiles, LoadNamesTheValuesOutOfRange)
{
    ScenarioRecord r = RecordFromScenario(Scenario{});
    r.StartSam = 20000;
    r.Prev[2] = 1.5;
    SaveScenarioFile(PathOf("odd.PVX"), r);
    InputModel model;
    const LoadOutcome loaded = model.Load(PathOf("odd.PVX"), "odd.PVX");
    EXPECT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.outOfRange, (std::vector<FieldId>{FieldId::StartSam, FieldId::Prev3}));
    EXPECT_EQ(loaded.outOfRange, model.EntryErrors());
}

// A failed load or save says why and changes neither the texts nor the name.
TEST_F(InputModelFiles, FailuresChangeNothing)
{
    InputModel model;
    model.SetText(FieldId::Sens, "0.7");
    ASSERT_TRUE(model.Save(PathOf("kept.PVX"), "kept.PVX").saved);
    model.SetText(FieldId::Sens, "0.8");
    int shown = 0;
    model.Shown = [&](const Scenario&, std::optional<InputPage>) { ++shown; };

    std::ofstream(PathOf("short.PVX"), std::ios::binary) << std::string(79, '\0');  // a record is 80 bytes
    for (const std::string& name : {std::string("missing.PVX"), std::string("short.PVX")}) {
        const LoadOutcome loaded = model.Load(PathOf(name), name);
        EXPECT_FALSE(loaded.loaded) << name;
        EXPECT_NE(loaded.failure.message, "") << name;
        EXPECT_TRUE(loaded.outOfRange.empty()) << name;
    }
    ASSERT_EQ(::mkdir(PathOf("folder").c_str(), 0700), 0);
    const SaveOutcome saved = model.Save(PathOf("folder"), "folder");
    EXPECT_FALSE(saved.saved);
    EXPECT_NE(saved.failure.message, "");
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(model.Current().Text(FieldId::Sens), "0.8");
    EXPECT_EQ(model.ScenarioName(), "kept.PVX");
}

// ---------------------------------------------------------------- session

TEST(ReportSession, HoldsTheScenarioItsPlanAndName)
{
    ReportSession session(std::size_t{1} << 20);
    const Scenario s = WorkedBinomial("2", "4");
    session.Begin(s, ResolvePlan(s), "worked.PVX");
    EXPECT_EQ(Texts(session.Source()), Texts(s));
    EXPECT_EQ(session.ScenarioName(), "worked.PVX");
    EXPECT_TRUE(session.Plan().WithReplacement());
    EXPECT_EQ(session.Plan().Cuts().Sections(), 3);
}

// The worked example, cut-points 2 to 4: title and separator, then three
// sections of 5 opening lines, 5 head lines, 3 rows, the closing rule and
// the separator (15 lines each), at lines 2, 17 and 32.
TEST(ReportSession, TheSectionHoldingALine)
{
    ReportSession session(std::size_t{1} << 20);
    BoundedReportLines& lines = session.Store();
    EXPECT_EQ(session.SectionHolding(0), nullptr);
    EXPECT_EQ(session.CutPointAt(5), std::nullopt);

    const Scenario s = WorkedBinomial("2", "4");
    Count cut = 0;
    BuildReport(ResolvePlan(s), lines, cut);
    ASSERT_EQ(session.Sections().size(), 3u);
    const struct {
        std::size_t line;
        int cut;
    } cases[] = {
        {0, 2},    // the title belongs to none: the first section
        {2, 2},    // its opening blank line
        {16, 2},   // its separator
        {17, 3},   // the next one's blank line
        {31, 3},
        {32, 4},
        {46, 4},   // the report's last line
        {1000, 4}, // past the end: the last section
    };
    for (const auto& c : cases) EXPECT_EQ(session.CutPointAt(c.line), c.cut) << c.line;
    EXPECT_EQ(session.SectionHolding(17)->first, 17u);
    EXPECT_EQ(lines.Count(), 47u);

    lines.Clear();  // the next report replaces the index with the lines
    EXPECT_TRUE(session.Sections().empty());
}

}  // namespace
}  // namespace pravex
