// The survey's words and per-herd table: counts of one take the singular,
// a register's columns named like Pravex's are replaced by them (once, and
// named in the words), and the words name where the per-herd table goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "survey/registerfile.h"
#include "survey/surveyanswer.h"

namespace {

using namespace pravex::survey;

SurveyPlan GivenPlan(Mode mode, std::int32_t herds)
{
    SurveyPlan p;
    p.mode = mode;
    p.source = HerdSource::Given;
    p.pop = {herds, 1};
    p.prevalence = 0.5;
    p.prevalenceText = "0.5";
    p.given = {0.95, 0.99};
    p.givenSensText = "0.95";
    p.givenSpecText = "0.99";
    p.maxHerds = herds;
    p.herdsSampled = 1;
    p.herdCut = 1;
    return p;
}

pravex::design::DesignInputs Animal(std::int32_t herd)
{
    pravex::design::DesignInputs a;
    a.model = pravex::design::Model::Exact;
    a.herd = herd;
    a.sens = 0.9;
    a.spec = 0.99;
    a.prevalence = 0.1;
    a.prevalenceText = "0.1";
    return a;
}

SurveyPlan RegisterPlan()
{
    SurveyPlan p;
    p.mode = Mode::Register;
    p.source = HerdSource::Finder;
    p.prevalence = 0.2;
    p.prevalenceText = "0.2";
    p.animal = Animal(0);
    p.herdCut = 1;
    return p;
}

std::string Flat(std::string text)
{
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

TEST(SurveyWords, OneHerdOneAnimal)
{
    SurveyPlan fixed = GivenPlan(Mode::Evaluate, 1);
    fixed.source = HerdSource::Fixed;
    fixed.animal = Animal(10);
    fixed.sample = 1;
    fixed.cut = 1;
    SurveyPlan fixedRegister = RegisterPlan();
    fixedRegister.sample = 1;
    fixedRegister.cut = 1;
    const HerdRegister one = ParseRegister("herd_size\n40\n");
    const struct {
        const char* name;
        SurveyPlan plan;
        const HerdRegister* reg;
        std::vector<std::string> says;
    } cases[] = {
        {"evaluate", GivenPlan(Mode::Evaluate, 1), nullptr,
         {"A population of 1 herd with 1 infected", "Sample 1 of 1 herd, each sampled herd"}},
        {"design", GivenPlan(Mode::Design, 1), nullptr, {"Sample 1 of 1 herd and declare"}},
        {"a fixed herd design of one animal", fixed, nullptr,
         {"tested with 1 animal a herd, the herd positive at 1 or more reactors", "in herds of 10 animals"}},
        {"a register of one herd", fixedRegister, &one,
         {"A register of 1 herd, each infected", "each by sampling 1 animal (the whole herd"}},
    };
    for (const auto& c : cases) {
        const std::string text = Flat(AnswerSurvey(c.plan, c.reg)->text);
        for (const std::string& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << part << "\n" << text;
        for (const char* plural : {" 1 herds", " 1 animals"})
            EXPECT_EQ(text.find(plural), std::string::npos) << c.name << ": " << plural << "\n" << text;
    }
}

constexpr char kPravexColumns[] = "herd_id,herd_size,sample_size,cut_point,herd_sensitivity,herd_specificity,note";

TEST(SurveyRegisterColumns, NamedLikePravexsAreReplacedOnce)
{
    const struct {
        const char* name;
        const char* reg;
        const char* keptHeader;  // after Pravex's columns
        const char* words;       // nullptr: nothing replaced, nothing said
    } cases[] = {
        {"none", "herd_id,herd_size,region\nA,40,north\nB,3,south\n", ",region", nullptr},
        {"one, quoted and padded", "herd_size, \"note\" ,region\n40,x,north\n3,y,south\n", ",region",
         " The register's column note is replaced by Pravex's own (see --herds-out)."},
        {"several and a second herd_size",
         "herd_id,herd_size,sample_size,region,herd_size,cut_point,note\nA,40,9,north,41,2,a\nB,3,9,south,4,2,b\n",
         ",region",
         " The register's columns sample_size, herd_size, cut_point and note are replaced by Pravex's own (see "
         "--herds-out)."},
        {"a second herd_id", "herd_id,herd_size,herd_id\nA,40,Z\nB,3,Y\n", "",
         " The register's column herd_id is replaced by Pravex's own (see --herds-out)."},
    };
    for (const auto& c : cases) {
        const HerdRegister reg = ParseRegister(c.reg);
        const SurveyOutput out = *AnswerSurvey(RegisterPlan(), &reg);
        const std::string header = out.herds.substr(0, out.herds.find('\n'));
        EXPECT_EQ(header, std::string(kPravexColumns) + c.keptHeader) << c.name;
        // Every row as wide as the header.
        const auto commas = [](const std::string& line) { return std::count(line.begin(), line.end(), ','); };
        for (std::size_t at = out.herds.find('\n') + 1; at < out.herds.size();) {
            const std::size_t end = out.herds.find('\n', at);
            std::string row = out.herds.substr(at, end - at);
            const std::size_t quote = row.find('"');  // the note of the herd of 3 holds commas
            if (quote != std::string::npos) row.erase(quote, row.rfind('"') - quote + 1);
            EXPECT_EQ(commas(row), commas(header)) << c.name << ": " << row;
            at = end + 1;
        }
        const std::string text = Flat(out.text);
        if (c.words)
            EXPECT_NE(text.find(c.words), std::string::npos) << c.name << "\n" << text;
        else
            EXPECT_EQ(text.find("replaced"), std::string::npos) << c.name << "\n" << text;
    }
}

// The per-herd table read back as a register gives the same table.
TEST(SurveyRegisterColumns, APlanFedBackGivesItself)
{
    const HerdRegister reg = ParseRegister("herd_id,herd_size,region\nA1,120,north\nA2,45,north\nB2,3,south\n");
    const SurveyOutput first = *AnswerSurvey(RegisterPlan(), &reg);
    const HerdRegister again = ParseRegister(first.herds);
    const SurveyOutput second = *AnswerSurvey(RegisterPlan(), &again);
    EXPECT_EQ(second.herds, first.herds);
    EXPECT_EQ(second.csv, first.csv);
}

TEST(SurveyRegisterColumns, TheWordsNameTheWindowsButtonThere)
{
    const HerdRegister reg = ParseRegister("herd_size,note\n40,x\n3,y\n");
    SurveyPlan plan = RegisterPlan();
    const std::string option = Flat(AnswerSurvey(plan, &reg)->text);
    plan.herdsTableAt = HerdsTableAt::Button;
    const std::string button = Flat(AnswerSurvey(plan, &reg)->text);
    // The herd of 3 carries a note; the note column is replaced.
    EXPECT_NE(option.find("1 herd carries a note (see --herds-out)."), std::string::npos) << option;
    EXPECT_NE(button.find("1 herd carries a note (see Save herds as CSV)."), std::string::npos) << button;
    EXPECT_NE(button.find("replaced by Pravex's own (see Save herds as CSV)."), std::string::npos) << button;
    EXPECT_EQ(button.find("--herds-out"), std::string::npos) << button;
}

// A register's progress runs once through the plans and the sums, never
// back (the sums used to start again from nothing after the plans' 100 %),
// with one total, and ends at it: from the targets and with a fixed sample.
TEST(SurveyRegisterProgress, NeverGoesBackAndEndsDone)
{
    const HerdRegister reg = ParseRegister("herd_size\n120\n45\n3\n300\n45\n");
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed sample" : "from the targets");
        SurveyPlan plan = RegisterPlan();
        if (fixed) plan.sample = 30;
        std::vector<std::pair<std::int64_t, std::int64_t>> calls;
        Control control;
        control.threads = 1;
        control.progress = [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); };
        ASSERT_TRUE(AnswerSurvey(plan, &reg, control));
        ASSERT_GE(calls.size(), 2u);
        for (std::size_t i = 1; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].second, calls[0].second) << "call " << i;
            EXPECT_GE(calls[i].first, calls[i - 1].first) << "call " << i;
        }
        EXPECT_EQ(calls.back().first, calls.back().second);
    }
}

}  // namespace
