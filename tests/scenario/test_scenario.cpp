// The scenario's members with their entry-field semantics, the consistency
// checks, and the scenario file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scenario/atomicfile.h"
#include "scenario/scenario.h"
#include "scenario/savetarget.h"
#include "scenario/scenariofile.h"
#include "support/testsupport.h"

namespace pravex {
namespace {

using testsupport::Bits;
using testsupport::ReadFile;

// ---------------------------------------------------------------------------
// Members and their fields.

TEST(ScenarioFields, NamesKindsPicturesRangesDefaults)
{
    // The rows stand in the order of Fields(), because the loop below pairs row i with
    // Fields()[i]. A field that is added, removed or moved needs the same change here.
    const struct {
        FieldId id;
        const char* name;
        FieldKind kind;
        const char* picture;
        double low, high, defaultValue;
    } expected[] = {
        {FieldId::Sens, "Sens", FieldKind::Real, "##.###", 0, 1, 0.5},
        {FieldId::Spec, "Spec", FieldKind::Real, "##.###", 0, 1, 0.95},
        {FieldId::StartSam, "StartSam", FieldKind::Integer, "iiiiiiiiii", 1, 10000, 10},
        {FieldId::StopSam, "StopSam", FieldKind::Integer, "iiiiiiiiii", 1, 10000, 80},
        {FieldId::StepSam, "StepSam", FieldKind::Integer, "iiiiiiiiii", 1, 100, 10},
        {FieldId::PopSize, "PopSize", FieldKind::Integer, "iiiiiiiiii", 1, 10000, 90},
        {FieldId::Prev1, "Prev1", FieldKind::Real, "##.###", 0, 1, 0.01},
        {FieldId::Prev2, "Prev2", FieldKind::Real, "##.###", 0, 1, 0.02},
        {FieldId::Prev3, "Prev3", FieldKind::Real, "##.###", 0, 1, 0.03},
        {FieldId::Prev4, "Prev4", FieldKind::Real, "##.###", 0, 1, 0.04},
        {FieldId::Prev5, "Prev5", FieldKind::Real, "##.###", 0, 1, 0.05},
        {FieldId::StartCut, "StartCut", FieldKind::LongInt, "9999999999", 1, 10000, 1},
        {FieldId::StopCut, "StopCut", FieldKind::LongInt, "9999999999", 1, 10000, 10},
    };
    // A fatal check, since the loop indexes Fields() by the table's length and would run past the
    // end of a shorter list.
    ASSERT_EQ(Fields().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const FieldSpec& f = Fields()[i];
        const auto& e = expected[i];
        EXPECT_EQ(f.id, e.id);
        // Compares addresses, not contents: Field(id) has to hand out the very entry that Fields()
        // holds at this position, so the lookup by id and the order of the list cannot drift
        // apart.
        EXPECT_EQ(&Field(e.id), &f);
        EXPECT_STREQ(f.name, e.name);
        EXPECT_EQ(f.kind, e.kind) << e.name;
        EXPECT_STREQ(f.picture, e.picture) << e.name;
        EXPECT_EQ(f.low, e.low) << e.name;
        EXPECT_EQ(f.high, e.high) << e.name;
        EXPECT_EQ(f.defaultValue, e.defaultValue) << e.name;
    }
}

TEST(Scenario, DefaultsAreTheNearestDoublesAndPassEveryCheck)
{
    // The members are compared by bit pattern, which tells apart neighbouring doubles that print
    // alike. A default that went through a less exact conversion on its way to the field and back
    // would show here.
    const Scenario s;
    // Bit patterns of the doubles nearest the decimal defaults.
    EXPECT_EQ(Bits(s.Sens()), 0x3FE0000000000000u);
    EXPECT_EQ(Bits(s.Spec()), 0x3FEE666666666666u);
    EXPECT_EQ(Bits(s.Prev(1)), 0x3F847AE147AE147Bu);
    EXPECT_EQ(Bits(s.Prev(2)), Bits(0.02));
    EXPECT_EQ(Bits(s.Prev(3)), Bits(0.03));
    EXPECT_EQ(Bits(s.Prev(4)), Bits(0.04));
    EXPECT_EQ(Bits(s.Prev(5)), 0x3FA999999999999Au);
    EXPECT_EQ(s.StartSam(), 10);
    EXPECT_EQ(s.StopSam(), 80);
    EXPECT_EQ(s.StepSam(), 10);
    EXPECT_EQ(s.PopSize(), 90);
    EXPECT_EQ(s.StartCut(), 1);
    EXPECT_EQ(s.StopCut(), 10);
    // The protocol is a plain int beside the entry fields and has no FieldSpec, so it needs its
    // own check. Without replacement is index 1, as the last line of this test confirms.
    EXPECT_EQ(s.Distributions, static_cast<int>(SamplingProtocol::WithoutReplacement));
    EXPECT_EQ(s.Text(FieldId::Sens), "0.500");
    EXPECT_EQ(s.Text(FieldId::Prev1), "0.010");
    EXPECT_EQ(s.Text(FieldId::StopSam), "80");
    EXPECT_TRUE(CheckScenario(s).empty());

    // One real, one integer and the protocol are moved off their defaults first, so that a
    // WriteDefaults that forgot one of these three kinds of member would be caught.
    Scenario changed;
    changed.WriteReal(FieldId::Sens, 0.9);
    changed.WriteInt(FieldId::StopCut, 3);
    changed.Distributions = 0;
    changed.WriteDefaults();
    // Compares the field texts rather than the values read: two different texts can read as the
    // same number, and the user sees the text.
    for (const FieldSpec& f : Fields()) EXPECT_EQ(changed.Text(f.id), s.Text(f.id)) << f.name;
    EXPECT_EQ(changed.Distributions, 1);
}

TEST(Scenario, RealsAreWrittenWithThreeDecimals)
{
    // A write turns the number into text with three decimals, and a read parses that text again.
    // The member therefore holds the rounded value: 0.12345 becomes "0.123" and reads as 0.123.
    // The text is kept even when it is out of range, so 1.5 shows as "1.500" while the read gives
    // 0.
    const struct {
        double written;
        const char* text;
        double reads;
    } cases[] = {
        {0.12345, "0.123", 0.123},
        {0.0625, "0.063", 0.063},   // ties away from zero
        {0.9995, "1.000", 1.0},
        {0.35, "0.350", 0.35},
        {0.0004, "0.000", 0.0},
        {1.0, "1.000", 1.0},
        {1.5, "1.500", 0.0},         // outside 0..1: the read yields 0
        {-0.2, "-0.200", 0.0},
    };
    for (const auto& c : cases) {
        Scenario s;
        s.WriteReal(FieldId::Prev3, c.written);
        EXPECT_EQ(s.Text(FieldId::Prev3), c.text) << c.written;
        // By bits, so the out-of-range -0.2 has to read as positive zero, and 0.123 has to be the
        // double nearest that decimal, not merely close to it.
        EXPECT_EQ(Bits(s.Prev(3)), Bits(c.reads)) << c.written;
    }
}

TEST(Scenario, SixteenBitMembersKeepTheLowBitsCutPointsAllThirtyTwo)
{
    // The written values are 64-bit so that numbers such as 70000 reach WriteInt whole and are cut
    // down there. Integer fields keep the low 16 bits as a signed number: 65543 leaves 7, and
    // 32768 leaves -32768. LongInt fields keep 70000 as it is, and the range check of the read
    // then turns it into 0.
    const struct {
        FieldId id;
        std::int64_t written;
        const char* text;
        std::int32_t reads;
    } cases[] = {
        {FieldId::StartSam, 70000, "4464", 4464},   // 70000 - 65536
        {FieldId::StopSam, 10000, "10000", 10000},
        {FieldId::StepSam, 65536 + 7, "7", 7},
        {FieldId::PopSize, 65535, "-1", 0},         // low 16 bits are -1, out of range
        {FieldId::PopSize, 32768, "-32768", 0},
        {FieldId::StartCut, 70000, "70000", 0},     // kept whole, read as out of range
        {FieldId::StopCut, 20000, "20000", 0},
        {FieldId::StopCut, 10000, "10000", 10000},
        {FieldId::StopCut, 0, "0", 0},
        {FieldId::StartCut, -3, "-3", 0},
    };
    for (const auto& c : cases) {
        Scenario s;
        s.WriteInt(c.id, c.written);
        EXPECT_EQ(s.Text(c.id), c.text) << Field(c.id).name << " " << c.written;
        EXPECT_EQ(s.ReadInt(c.id), c.reads) << Field(c.id).name << " " << c.written;
    }
}

TEST(Scenario, InvalidOrOutOfRangeTextsReadZero)
{
    // These texts go in through SetText, as if typed, so nothing is rounded or cut to 16 bits
    // first. Unparsable text, an empty integer field and a number just past a limit (1.001, 10001,
    // 101) give the same 0, so a caller cannot tell them apart from the value alone.
    const struct {
        FieldId id;
        const char* text;
    } cases[] = {
        {FieldId::Sens, "1.001"}, {FieldId::Sens, "abc"}, {FieldId::Sens, "0.5.1"}, {FieldId::Spec, "-0.5"},
        {FieldId::Spec, "."},     {FieldId::Prev5, "1e-2"}, {FieldId::StartSam, "0"}, {FieldId::StopSam, "10001"},
        {FieldId::StepSam, "101"}, {FieldId::StepSam, "1.5"}, {FieldId::PopSize, "-"}, {FieldId::PopSize, ""},
        {FieldId::StartCut, "10001"}, {FieldId::StopCut, "x"}, {FieldId::StopCut, "99999999999"},
    };
    for (const auto& c : cases) {
        Scenario s;
        s.SetText(c.id, c.text);
        // The reader has to match the field's kind: ReadReal for Real fields, ReadInt for both
        // integer kinds.
        if (Field(c.id).kind == FieldKind::Real)
            EXPECT_EQ(Bits(s.ReadReal(c.id)), Bits(0.0)) << Field(c.id).name << " \"" << c.text << '"';
        else
            EXPECT_EQ(s.ReadInt(c.id), 0) << Field(c.id).name << " \"" << c.text << '"';
    }
}

TEST(Scenario, ParseEntryStatusPerFieldKind)
{
    // Short names keep several cases on one row of the table below.
    const auto V = EntryStatus::Valid;
    const auto NV = EntryStatus::NotValid;
    const auto NR = EntryStatus::NotInRange;
    // An empty or blank entry counts as 0. That is valid for a real with the range 0 to 1, but out
    // of range for an integer field, whose lowest value is 1. Range is judged on the number as
    // typed: "70000" is refused here, whereas WriteInt would have wrapped it to 4464. Text that is
    // not a number in the field's form, such as "1.5" in an integer field, is NotValid whatever
    // its size.
    const struct {
        FieldId id;
        const char* text;
        EntryStatus status;
        double value;  // the number read when valid
    } cases[] = {
        // Reals, 0 to 1.
        {FieldId::Sens, "0.5", V, 0.5},     {FieldId::Sens, " 0.95 ", V, 0.95}, {FieldId::Sens, "1", V, 1},
        {FieldId::Sens, "1.000", V, 1},     {FieldId::Sens, "0", V, 0},         {FieldId::Sens, "0.050", V, 0.05},
        {FieldId::Sens, "", V, 0},          {FieldId::Sens, "      ", V, 0},    {FieldId::Sens, "1.001", NR, 0},
        {FieldId::Sens, "-0.1", NR, 0},     {FieldId::Sens, "12.345", NR, 0},   {FieldId::Sens, "abc", NV, 0},
        {FieldId::Sens, "0.5.1", NV, 0},    {FieldId::Sens, "-", NV, 0},        {FieldId::Sens, ".", NV, 0},
        {FieldId::Sens, "1-", NV, 0},       {FieldId::Sens, "0 5", NV, 0},      {FieldId::Sens, "1e-3", NV, 0},
        // A typed minus zero is the number 0, not a negative zero that would
        // print as -0.000 (compared by bits, so the sign counts).
        {FieldId::Sens, "-0", V, 0},        {FieldId::Spec, "-0.000", V, 0},
        // 16-bit integers.
        {FieldId::StartSam, "10", V, 10},   {FieldId::StartSam, "  10", V, 10}, {FieldId::StartSam, "10000", V, 10000},
        {FieldId::StepSam, "100", V, 100},  {FieldId::StepSam, "101", NR, 0},   {FieldId::StartSam, "10001", NR, 0},
        {FieldId::StartSam, "0", NR, 0},    {FieldId::StartSam, "-5", NR, 0},   {FieldId::StartSam, "", NR, 0},
        {FieldId::StartSam, "70000", NR, 0}, {FieldId::StartSam, "1.5", NV, 0}, {FieldId::StartSam, "1.", NV, 0},
        {FieldId::StartSam, "abc", NV, 0},  {FieldId::StartSam, "--1", NV, 0},
        // 32-bit integers.
        {FieldId::StopCut, "10", V, 10},    {FieldId::StopCut, "1", V, 1},      {FieldId::StopCut, "20000", NR, 0},
        {FieldId::StopCut, "3000000000", NR, 0}, {FieldId::StopCut, "0", NR, 0}, {FieldId::StopCut, "1.0", NV, 0},
    };
    for (const auto& c : cases) {
        const FieldSpec& f = Field(c.id);
        const EntryValue v = ParseEntry(f, c.text);
        EXPECT_EQ(v.status, c.status) << f.name << " \"" << c.text << '"';
        // The table gives 0 as a mere filler for refused entries, so their value is not compared.
        if (c.status != V) continue;
        if (f.kind == FieldKind::Real)
            EXPECT_EQ(Bits(v.real), Bits(c.value)) << f.name << " \"" << c.text << '"';
        else
            EXPECT_EQ(v.integer, static_cast<std::int32_t>(c.value)) << f.name << " \"" << c.text << '"';
    }
    // The two refusals have separate wordings, and the exact text is pinned because it is what the
    // user reads.
    EXPECT_STREQ(EntryMessage(NR), "Value is not within required range");
    EXPECT_STREQ(EntryMessage(NV), "Value is not valid for this field type");
}

// The fields read "0.5" with its point, and refuse "0,5", under a locale
// that writes a decimal comma; texts beyond the doubles' range are too large
// or read 0, as the C library's reading gives them.
TEST(Scenario, ParseEntryTakesThePointInEveryLocale)
{
    // The object stays in scope to the end of the test, so the parsing and the printing below both
    // run under the comma locale.
    const testsupport::InCommaDecimalLocale comma;
    // Fails instead of passing quietly when the locale is not installed, because under a point
    // locale the cases below would prove nothing.
    ASSERT_TRUE(comma.Active()) << testsupport::kCommaDecimalMissing;
    // huge is 10 to the power 400, above the largest double of about 1.8e308. tiny is 10 to the
    // power -401, below the smallest positive double of about 4.9e-324, so it reads as 0 and is
    // still valid for a field that starts at 0.
    const std::string huge = "1" + std::string(400, '0'), tiny = "0." + std::string(400, '0') + "1";
    const struct {
        FieldId id;
        std::string text;
        EntryStatus status;
        double value;
    } cases[] = {
        {FieldId::Sens, "0.5", EntryStatus::Valid, 0.5},      {FieldId::Spec, "0.95", EntryStatus::Valid, 0.95},
        {FieldId::Sens, "0,5", EntryStatus::NotValid, 0},     {FieldId::Prev1, "-0.000", EntryStatus::Valid, 0},
        {FieldId::Sens, huge, EntryStatus::NotInRange, 0},    {FieldId::Sens, tiny, EntryStatus::Valid, 0},
        {FieldId::Sens, "-" + huge, EntryStatus::NotInRange, 0}, {FieldId::PopSize, "1000", EntryStatus::Valid, 1000},
        {FieldId::StopCut, huge, EntryStatus::NotInRange, 0},
    };
    for (const auto& c : cases) {
        const EntryValue v = ParseEntry(Field(c.id), c.text);
        EXPECT_EQ(v.status, c.status) << c.text;
        if (c.status != EntryStatus::Valid) continue;
        // The integer is widened to double, which is exact for 32 bits, so that one comparison
        // serves both kinds of field.
        const double read = Field(c.id).kind == FieldKind::Real ? v.real : v.integer;
        EXPECT_EQ(Bits(read), Bits(c.value)) << c.text;
    }
    // Writing has to use the point as well. A comma written into a field here would be refused
    // when the same field is read back.
    EXPECT_EQ(FormatEntryReal(0.5), "0.500");
    Scenario s;
    s.WriteReal(FieldId::Sens, 0.85);
    EXPECT_EQ(s.Text(FieldId::Sens), "0.850");
    EXPECT_EQ(Bits(s.Sens()), Bits(0.85));
}

TEST(Scenario, PictureAcceptsPerPosition)
{
    // Each probe is tried against each picture character. The probes hold both accepted and
    // refused characters, so a picture that lets too much through fails just like one that lets
    // too little through. The digit picture '9' takes no minus, so a sign cannot be typed into the
    // cut point fields.
    const char probes[] = {'0', '5', '9', ' ', '-', '.', 'a', '+', ',', 'e'};
    const struct {
        char picture;
        const char* accepted;  // of the probes
    } cases[] = {
        {'#', "059 -."},
        {'i', "059 -"},
        {'9', "059 "},
    };
    // strchr also finds the terminating zero, but no probe is zero, so a match means that the
    // character is listed.
    for (const auto& c : cases)
        for (char p : probes)
            EXPECT_EQ(PictureAccepts(c.picture, p), std::strchr(c.accepted, p) != nullptr)
                << "picture '" << c.picture << "' char '" << p << "'";
    // A character outside the three pictures does not accept even a digit.
    EXPECT_FALSE(PictureAccepts('x', '5'));
}

TEST(Scenario, ApparentPrevalenceReadsTheScenariosTest)
{
    // At a true prevalence of 1 every animal is infected, so the share testing positive is the
    // sensitivity. At 0 it is the false positive share, 1 minus the specificity. The two ends thus
    // show that each member is used in its own place.
    Scenario s;
    s.WriteReal(FieldId::Sens, 0.8);
    s.WriteReal(FieldId::Spec, 0.9);
    EXPECT_EQ(Bits(ApparentPrevalence(s, 1.0)), Bits(0.8));
    EXPECT_EQ(Bits(ApparentPrevalence(s, 0.0)), Bits(1.0 - 0.9));  // exact by Sterbenz
    s.SetText(FieldId::Spec, "bad");  // reads 0: every animal tests positive
    EXPECT_EQ(ApparentPrevalence(s, 0.0), 1.0);
}

// ---------------------------------------------------------------------------
// Consistency checks.

// The defaults with some fields typed in and any protocol item index.
Scenario With(std::initializer_list<testsupport::FieldText> typed, int distributions = 1)
{
    // The fields are set as typed text, so a case can hold values that a user could enter but no
    // default would have. The protocol is assigned afterwards because it is not a field. Its
    // default of 1 is the setting under which the herd size check applies.
    Scenario s = testsupport::MakeScenario(typed);
    s.Distributions = distributions;
    return s;
}

// The texts are numbered in the order in which CheckScenario reports them, and the expected lists
// below rely on that order.
constexpr const char* kCheck1 = "Start cut point is bigger than stop cut point!";
constexpr const char* kCheck2 = "Stop cut point is bigger than sample size!";
constexpr const char* kCheck3 = "Start sample size is bigger than stop sample size!";
constexpr const char* kCheck4 = "Sample size will be larger than population size!";
constexpr const char* kCheck5 = "Step sample size must be at least 1!";

TEST(CheckScenario, EachCheckWithItsPageAndFocus)
{
    // Each failure carries the page to show and the field to focus along with its message. The
    // checks work on the values read, so a bad text takes part as 0. Apart from the step check,
    // each one refuses only a strictly larger value, and failures are collected rather than
    // stopping at the first.
    const struct {
        const char* what;
        Scenario s;
        std::vector<CheckFailure> expected;
    } cases[] = {
        {"defaults", Scenario(), {}},
        {"start cut 5 stop cut 3", With({{FieldId::StartCut, "5"}, {FieldId::StopCut, "3"}}),
         {{kCheck1, InputPage::CutPoints, FieldId::StopCut}}},
        {"equal values pass",
         With({{FieldId::StartCut, "5"}, {FieldId::StopCut, "5"}, {FieldId::StartSam, "50"}, {FieldId::StopSam, "50"}}),
         {}},
        {"stop cut 90 stop sample 80", With({{FieldId::StopCut, "90"}}),
         {{kCheck2, InputPage::CutPoints, FieldId::StopCut}}},
        {"start sample 90 stop sample 80", With({{FieldId::StartSam, "90"}}),
         {{kCheck3, InputPage::Sampling, FieldId::StopSam}}},
        {"stop sample 100 herd 90 without replacement", With({{FieldId::StopSam, "100"}}),
         {{kCheck4, InputPage::Sampling, FieldId::PopSize}}},
        {"stop sample 100 herd 90 with replacement", With({{FieldId::StopSam, "100"}}, 0), {}},
        {"protocol index other than 1", With({{FieldId::StopSam, "100"}}, 2), {}},
        {"stop sample itself, not the last size reached",
         With({{FieldId::StartSam, "10"}, {FieldId::StepSam, "20"}, {FieldId::StopSam, "95"}, {FieldId::PopSize, "90"}}),
         {{kCheck4, InputPage::Sampling, FieldId::PopSize}}},
        {"step 0", With({{FieldId::StepSam, "0"}}), {{kCheck5, InputPage::Sampling, FieldId::StepSam}}},
        {"step not a number", With({{FieldId::StepSam, "x"}}), {{kCheck5, InputPage::Sampling, FieldId::StepSam}}},
        {"checks 1 and 3 together",
         With({{FieldId::StartCut, "5"}, {FieldId::StopCut, "3"}, {FieldId::StartSam, "50"}, {FieldId::StopSam, "40"}}),
         {{kCheck1, InputPage::CutPoints, FieldId::StopCut}, {kCheck3, InputPage::Sampling, FieldId::StopSam}}},
        {"all five",
         With({{FieldId::StartCut, "60"}, {FieldId::StopCut, "50"}, {FieldId::StartSam, "45"}, {FieldId::StopSam, "40"},
               {FieldId::PopSize, "30"}, {FieldId::StepSam, "0"}}),
         {{kCheck1, InputPage::CutPoints, FieldId::StopCut},
          {kCheck2, InputPage::CutPoints, FieldId::StopCut},
          {kCheck3, InputPage::Sampling, FieldId::StopSam},
          {kCheck4, InputPage::Sampling, FieldId::PopSize},
          {kCheck5, InputPage::Sampling, FieldId::StepSam}}},
        {"stop cut 20000 reads 0", With({{FieldId::StopCut, "20000"}}), {{kCheck1, InputPage::CutPoints, FieldId::StopCut}}},
    };
    // Stop cut 20000 lies above the field's limit and reads 0. The start cut of 1 is then larger
    // and check 1 fails, while check 2 passes because 0 is below the stop sample of 80.
    for (const auto& c : cases) {
        const auto got = CheckScenario(c.s);
        // Fatal, because the loop indexes the expected list by the number of failures received.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].message, c.expected[i].message) << c.what;
            EXPECT_EQ(got[i].page, c.expected[i].page) << c.what;
            EXPECT_EQ(got[i].focus, c.expected[i].focus) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------
// The scenario file.

class ScenarioFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters inside the string itself, so the pattern has to be a
        // modifiable string and afterwards holds the folder's real name.
        std::string pattern = ::testing::TempDir() + "pravex-scenario-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the files have to go first. A registered name
        // that was not created, or that appears twice, merely makes unlink fail, and that result
        // is ignored.
        for (const std::string& f : made_) ::unlink(f.c_str());
        ::rmdir(folder_.c_str());
    }
    // Registers the path for removal as well as building it. A test that creates a file has to get
    // its name here or from MakeFile, otherwise the folder cannot be removed at the end.
    std::string PathOf(const std::string& name)
    {
        made_.push_back(folder_ + "/" + name);
        return made_.back();
    }
    std::string MakeFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = PathOf(name);
        // The stream is a temporary object, destroyed at the end of this statement. The bytes are
        // therefore flushed and the file closed before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string folder_;
    std::vector<std::string> made_;
};

// Reads a T from the raw bytes in the machine's own byte order. memcpy is used because the offset
// need not be aligned for T. Nothing checks the bounds, so callers first assert the length of the
// whole record.
template <typename T>
T At(const std::string& bytes, std::size_t offset)
{
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

TEST_F(ScenarioFile, DefaultRecordBytes)
{
    // The record is two reals at 0 and 8, four 32-bit integers from 16, five reals from 32 and two
    // 32-bit integers from 72, which makes 16 + 16 + 40 + 8 = 80 bytes without padding. Files
    // already saved depend on these offsets.
    const std::string path = PathOf("defaults.PVX");
    SaveScenarioFile(path, RecordFromScenario(Scenario()));
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 80u);
    const unsigned char half[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F};  // 0.5, little-endian
    EXPECT_EQ(std::memcmp(bytes.data(), half, 8), 0);
    EXPECT_EQ(At<std::uint64_t>(bytes, 8), 0x3FEE666666666666u);
    // The order in the file is start, stop and step of the sample size, then the population size,
    // at offsets 16, 20, 24 and 28.
    const std::int32_t ints[] = {10, 80, 10, 90};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(At<std::int32_t>(bytes, 16 + 4 * i), ints[i]) << 16 + 4 * i;
    EXPECT_EQ(At<std::uint64_t>(bytes, 32), 0x3F847AE147AE147Bu);
    EXPECT_EQ(At<double>(bytes, 40), 0.02);
    EXPECT_EQ(At<double>(bytes, 48), 0.03);
    EXPECT_EQ(At<double>(bytes, 56), 0.04);
    EXPECT_EQ(At<std::uint64_t>(bytes, 64), 0x3FA999999999999Au);
    EXPECT_EQ(At<std::int32_t>(bytes, 72), 1);
    EXPECT_EQ(At<std::int32_t>(bytes, 76), 10);
    // Byte 76 onwards: 0A 00 00 00, the low byte first.
    EXPECT_EQ(static_cast<unsigned char>(bytes[76]), 0x0Au);
    EXPECT_EQ(bytes[79], 0);
}

TEST_F(ScenarioFile, SaveThenLoadGivesBackTheFieldsAndLeavesTheProtocol)
{
    // The values differ from the defaults in every field, because a field that was skipped on
    // saving or loading would otherwise still compare equal to a fresh Scenario.
    Scenario s;
    s.WriteReal(FieldId::Sens, 0.873);
    s.WriteReal(FieldId::Spec, 1.0);
    s.WriteInt(FieldId::StartSam, 7);
    s.WriteInt(FieldId::StopSam, 9999);
    s.WriteInt(FieldId::StepSam, 100);
    s.WriteInt(FieldId::PopSize, 10000);
    // Prevalences count from 1. The values run from 0.111 to 0.555, so they fit three decimals and
    // stay inside the field's range.
    for (int k = 1; k <= kPrevalenceCount; ++k) s.WriteReal(PrevalenceField(k), 0.111 * k);
    s.WriteInt(FieldId::StartCut, 5);
    s.WriteInt(FieldId::StopCut, 3);  // inconsistent: saved unchanged, no check runs
    const std::string path = PathOf("round.PVX");
    SaveScenarioFile(path, RecordFromScenario(s));

    Scenario loaded;
    // The record has no place for the protocol. Starting from 0, which is not the default, shows
    // that ApplyRecord neither overwrites nor resets it.
    loaded.Distributions = 0;
    ApplyRecord(LoadScenarioFile(path), loaded);
    for (const FieldSpec& f : Fields()) EXPECT_EQ(loaded.Text(f.id), s.Text(f.id)) << f.name;
    EXPECT_EQ(loaded.Distributions, 0);
}

TEST_F(ScenarioFile, OutOfRangeEntryIsSavedAsZero)
{
    // The record is filled from the values read, not from the texts. 20000 fits in 16 bits and so
    // is not wrapped; it becomes 0 only because it exceeds the limit of 10000. The user's text is
    // thus lost by saving and loading.
    Scenario s;
    s.SetText(FieldId::StartSam, "20000");
    s.SetText(FieldId::Prev2, "abc");
    const std::string path = PathOf("zero.PVX");
    SaveScenarioFile(path, RecordFromScenario(s));
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(At<std::int32_t>(bytes, 16), 0);
    // Compared as an integer, so the eight bytes have to be positive zero.
    EXPECT_EQ(At<std::uint64_t>(bytes, 40), 0u);
}

TEST_F(ScenarioFile, LoadingUsesTheWriteSemantics)
{
    // The record's members are assigned directly, which bypasses the fields. SaveScenarioFile
    // writes them as they are; it is ApplyRecord that puts them through the rounding and the
    // 16-bit cut of the write methods.
    ScenarioRecord r = RecordFromScenario(Scenario());
    r.StartSam = 70000;
    r.Sens = 0.12345;
    r.StopCut = 20000;
    r.PopSize = -1;  // sign-extended 16-bit value
    const std::string path = PathOf("odd.PVX");
    SaveScenarioFile(path, r);
    // PopSize lies at 16 + 3 * 4 = 28 and takes the full 32 bits, so -1 is stored with its sign.
    EXPECT_EQ(At<std::int32_t>(ReadFile(path), 28), -1);

    Scenario s;
    ApplyRecord(LoadScenarioFile(path), s);
    EXPECT_EQ(s.StartSam(), 4464);
    EXPECT_EQ(Bits(s.Sens()), Bits(0.123));
    EXPECT_EQ(s.Text(FieldId::StopCut), "20000");  // kept in the field
    EXPECT_EQ(s.StopCut(), 0);                     // and read as 0
    const auto failures = CheckScenario(s);
    ASSERT_FALSE(failures.empty());
    // The stop cut reads 0, below the start cut of 1, so check 1 comes first. Only the front is
    // compared because the population size of -1 also reads 0 and makes another check fail.
    EXPECT_EQ(failures.front().message, kCheck1);
}

TEST_F(ScenarioFile, ShortEmptyLongAndMissingFiles)
{
    // The lambda saves a default record and returns its path, giving the 80 bytes from which the
    // short file is cut.
    const std::string record = ReadFile([&] {
        const std::string p = PathOf("full.PVX");
        SaveScenarioFile(p, RecordFromScenario(Scenario()));
        return p;
    }());
    ASSERT_EQ(record.size(), 80u);

    // Lengths 0, 1 and 79: nothing at all, almost nothing, and one byte less than a record.
    const struct {
        const char* name;
        std::string bytes;
    } shortFiles[] = {{"empty.PVX", ""}, {"one.PVX", "x"}, {"short.PVX", record.substr(0, 79)}};
    for (const auto& f : shortFiles) {
        const std::string path = MakeFile(f.name, f.bytes);
        Scenario s;
        // A value unlike the default serves as a marker. LoadScenarioFile throws before
        // ApplyRecord is entered, so a failed load has to leave the scenario as the user had it.
        s.WriteReal(FieldId::Sens, 0.777);
        try {
            ApplyRecord(LoadScenarioFile(path), s);
            ADD_FAILURE() << f.name << " loaded";
        } catch (const InOutError& e) {
            EXPECT_EQ(e.code(), 100) << f.name;
            EXPECT_STREQ(e.what(), "Read beyond end of file") << f.name;
        }
        EXPECT_EQ(s.Text(FieldId::Sens), "0.777") << f.name;
    }

    // Longer: the first 80 bytes, the rest ignored.
    ScenarioRecord other = RecordFromScenario(Scenario());
    // StopCut fills the last four bytes of the record, right before the appended 0xFF bytes, so a
    // reader that took bytes from the wrong end or from too far along would not get 7.
    other.StopCut = 7;
    const auto otherBytes = EncodeRecord(other);
    const std::string longPath =
        MakeFile("long.PVX", std::string(otherBytes.begin(), otherBytes.end()) + std::string(100, '\xFF'));
    EXPECT_EQ(LoadScenarioFile(longPath).StopCut, 7);

    // The path is built by hand rather than with PathOf because no file is to exist there. Loading
    // reports code 2 for it.
    try {
        LoadScenarioFile(folder_ + "/missing.PVX");
        ADD_FAILURE() << "a missing file loaded";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.code(), 2);
        EXPECT_STREQ(e.what(), "File not found");
    }
}

TEST_F(ScenarioFile, SavingReplacesAnExistingFileAndKeepsItsPermissions)
{
    // The old file is longer than a record. Writing over it without dropping the rest would leave
    // 120 old bytes at the end.
    const std::string path = MakeFile("old.PVX", std::string(200, 'o'));
    // Set explicitly, since the mode a new file gets depends on the umask of whoever runs the
    // tests.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    SaveScenarioFile(path, RecordFromScenario(Scenario()));
    const auto expected = EncodeRecord(RecordFromScenario(Scenario()));
    EXPECT_EQ(ReadFile(path), std::string(expected.begin(), expected.end()));
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so a stray special bit
    // would be noticed too.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ScenarioFile, FailedSavesRaiseInOutErrorAndKeepTheOldFile)
{
    // A folder that does not exist.
    try {
        // A missing folder gives code 3 on saving, unlike a missing file on loading, which gives
        // code 2.
        SaveScenarioFile(folder_ + "/no-such-folder/x.PVX", RecordFromScenario(Scenario()));
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.code(), 3);
        EXPECT_STREQ(e.what(), "Invalid filename");
    }
    // A folder where no file can be created even by root: the old file stays.
    const std::string before = ReadFile("/proc/version");
    // An empty text would make the comparison after the failed save meaningless.
    ASSERT_FALSE(before.empty());
    EXPECT_THROW(SaveScenarioFile("/proc/version", RecordFromScenario(Scenario())), InOutError);
    EXPECT_EQ(ReadFile("/proc/version"), before);
}

TEST_F(ScenarioFile, SaveIntoAFolderWithoutWritePermission)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores the folder's permission bits";
    const std::string path = MakeFile("kept.PVX", "old content");
    // Mode 0555 still lets the folder be entered and listed but not changed. The old file's own
    // mode is left alone, so the refusal comes from the folder. The mode is put back below, or
    // TearDown could not remove the file.
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    try {
        SaveScenarioFile(path, RecordFromScenario(Scenario()));
        ADD_FAILURE() << "saved into a read-only folder";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.code(), 5);
        EXPECT_STREQ(e.what(), "File access denied");
    }
    ::chmod(folder_.c_str(), 0755);
    EXPECT_EQ(ReadFile(path), "old content");
}

TEST(InOutError, MessagesByCode)
{
    // Codes with a wording of their own get it, and the others fall back to "I/O error" and the
    // number, as 13 and 102 do. The exception has to carry the same text as InOutMessage.
    const struct {
        int code;
        const char* message;
    } cases[] = {{2, "File not found"},      {3, "Invalid filename"}, {4, "Too many open files"},
                 {5, "File access denied"},  {15, "Invalid drive"},   {100, "Read beyond end of file"},
                 {101, "Disk full"},         {106, "Invalid numeric input"}, {13, "I/O error 13"},
                 {102, "I/O error 102"}};
    for (const auto& c : cases) {
        EXPECT_EQ(InOutMessage(c.code), c.message);
        const InOutError e(c.code);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_STREQ(e.what(), c.message);
    }
}

TEST(AtomicFile, UncommittedFileLeavesNothingBehindAndMissingFolderFailsAtCreate)
{
    std::string pattern = ::testing::TempDir() + "pravex-atomic-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string target = pattern + "/a.txt";
    {
        // The block ends the object's life without a Commit, and its destructor then has to
        // discard the bytes. The target name must not appear at any time.
        AtomicFile file(target);
        file.Write("never committed");
    }
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
    // rmdir fails on a folder that still holds something, so its success proves that nothing was
    // left, hidden names included.
    EXPECT_EQ(::rmdir(pattern.c_str()), 0);  // empty: the temporary file is gone

    try {
        WriteFileAtomically(pattern + "/gone/a.txt", "x");
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const AtomicFileError& e) {
        EXPECT_EQ(e.stage(), AtomicFileError::Stage::Create);
        EXPECT_EQ(e.error(), ENOENT);
        // The message uses the name passed by the caller, not the path that was opened, so a
        // program can show the name the user gave.
        EXPECT_EQ(AtomicFileMessage(e, "out.txt"), "Cannot create file out.txt: No such file or directory");
    }
}

TEST(AtomicFile, MessageNamesTheStageTheFileAndTheReason)
{
    // The reasons are the C library's texts for the error numbers, but for a full disk.
    const struct {
        // The error is built with one path and the message asked for with another: "/elsewhere"
        // must not turn up in the text. Each stage selects its own verb: create, write or replace.
        AtomicFileError::Stage stage;
        int error;
        const char* message;
    } cases[] = {
        {AtomicFileError::Stage::Create, EACCES, "Cannot create file /x/pxout.txt: Permission denied"},
        // A full disk or device is worded as the run time words code 101.
        {AtomicFileError::Stage::Write, ENOSPC, "Cannot write file /x/pxout.txt: Disk full"},
        {AtomicFileError::Stage::Commit, EACCES, "Cannot replace file /x/pxout.txt: Permission denied"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AtomicFileMessage(AtomicFileError(c.stage, c.error, "/elsewhere"), "/x/pxout.txt"), c.message);
}


// ---------------------------------------------------------------------------
// What a save does with each kind of target. Devices and FIFOs are made in
// the test's own folder only, so a save that replaced one replaces the
// test's node, never the machine's.

class SaveTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // folder_ is assigned only once mkdtemp has succeeded, so a failed setup leaves it empty
        // and TearDown has no folder to delete.
        std::string pattern = ::testing::TempDir() + "pravex-targets-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    // Clears whatever the tests made: nodes, sockets, subfolders and links. Links are removed as
    // links and not followed, so those that point outside the folder do no harm.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }
    std::string MakeFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return PathOf(name);
    }
    // The folder's content as a sorted set. Comparing it after a save shows at once whether a
    // temporary file stayed behind.
    std::set<std::string> Names() const { return testsupport::FolderNames(folder_); }
    // Uses lstat, so a link is reported as a link and not as its target. The result is 0 for a
    // name that does not exist, which equals none of the S_IF types.
    mode_t TypeOf(const std::string& name) const
    {
        struct stat info{};
        return ::lstat(PathOf(name).c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
    }
    // A device node of the test's own; false where this user may not make one.
    bool MakeDevice(const std::string& name, mode_t type, unsigned major, unsigned minor) const
    {
        // Making device nodes normally needs root, so callers have to treat false as a reason to
        // skip the case, not as a failure. The mode is still subject to the umask.
        return ::mknod(PathOf(name).c_str(), type | 0666, makedev(major, minor)) == 0;
    }
    std::string folder_;
};

// The bytes of a saved default scenario as a string, ready to compare with what ReadFile or a pipe
// delivers.
std::string RecordBytes()
{
    const auto bytes = EncodeRecord(RecordFromScenario(Scenario()));
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(SaveTargets, CharacterDevicesAreWrittenInPlaceAndAFullOneSaysSo)
{
    // On Linux, character device 1,3 is the null device, which swallows writes, and 1,7 is the
    // full device, which fails every write with ENOSPC. That produces a full disk without filling
    // one.
    if (!MakeDevice("null", S_IFCHR, 1, 3) || !MakeDevice("full", S_IFCHR, 1, 7))
        GTEST_SKIP() << "making device nodes needs root: " << std::strerror(errno);
    WriteFileAtomically(PathOf("null"), "a report");
    SaveScenarioFile(PathOf("null"), RecordFromScenario(Scenario()));
    try {
        WriteFileAtomically(PathOf("full"), "a report");
        ADD_FAILURE() << "wrote to a full device";
    } catch (const AtomicFileError& e) {
        EXPECT_EQ(e.stage(), AtomicFileError::Stage::Write);
        EXPECT_EQ(AtomicFileMessage(e, "full"), "Cannot write file full: Disk full");
    }
    // The same failure through the scenario file has to arrive as InOutError with the disk full
    // code, not as the AtomicFileError raised underneath.
    try {
        SaveScenarioFile(PathOf("full"), RecordFromScenario(Scenario()));
        ADD_FAILURE() << "saved to a full device";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.code(), kDiskFull);
        EXPECT_STREQ(e.what(), "Disk full");
    }
    // A save that renamed a temporary file over the node would have left a regular file under this
    // name.
    EXPECT_EQ(TypeOf("null"), S_IFCHR);
    EXPECT_EQ(TypeOf("full"), S_IFCHR);
    EXPECT_EQ(Names(), (std::set<std::string>{"full", "null"}));
}

TEST_F(SaveTargets, FifoIsWrittenForItsReaderAndRefusedWithoutOne)
{
    const std::string fifo = PathOf("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // Nobody reads it: the desktop program's way refuses at once.
    try {
        // An ordinary open for writing would block here until a reader came and would hang the
        // test, so the refusal has to come without such a wait.
        WriteFileAtomically(fifo, "a report");
        ADD_FAILURE() << "a FIFO without a reader was saved to";
    } catch (const AtomicFileError& e) {
        EXPECT_EQ(e.refusal(), AtomicFileError::Refusal::NoReader);
        EXPECT_EQ(AtomicFileMessage(e, "pipe"), "Cannot create file pipe: nobody reads the FIFO");
    }
    try {
        SaveScenarioFile(fifo, RecordFromScenario(Scenario()));
        ADD_FAILURE() << "a FIFO without a reader was saved to";
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "File access denied: nobody reads the FIFO");
    }
    ASSERT_EQ(TypeOf("pipe"), S_IFIFO);

    // A reader already there: the record goes through the FIFO.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Opened non-blocking, the read end succeeds although no writer exists yet. The 80 bytes fit
    // into the pipe's buffer, so this one thread can save first and read afterwards.
    ASSERT_GE(reader, 0);
    SaveScenarioFile(fifo, RecordFromScenario(Scenario()));
    // The buffer is larger than a record so that surplus bytes would show in the comparison.
    std::string got(200, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    // read returns -1 on failure, which as an unsigned length would take the whole buffer. The max
    // turns it into an empty string, and the comparison then fails clearly.
    EXPECT_EQ(got.substr(0, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), RecordBytes());

    // The command line's way waits for a reader, as cat does.
    std::string received;
    // Runs in its own thread because each side waits for the other: the reader's open for a
    // writer, and the save for a reader. received may be looked at only after the join.
    std::thread later([&] { received = ReadFile(fifo); });
    // 200000 bytes exceed the usual 65536 of a Linux pipe, so the save has to carry on through
    // partial progress while the reader drains the other end.
    WriteFileAtomically(fifo, std::string(200000, 'r'), {FifoOpen::WaitForReader});
    later.join();
    EXPECT_EQ(received, std::string(200000, 'r'));
    EXPECT_EQ(TypeOf("pipe"), S_IFIFO);
    EXPECT_EQ(Names(), std::set<std::string>{"pipe"});
}

TEST_F(SaveTargets, OtherKindsAreRefusedByName)
{
    ASSERT_EQ(::mkdir(PathOf("folder").c_str(), 0755), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = PathOf("socket");
    // sun_path is a short fixed array. The strict comparison leaves room for the terminating zero
    // that is copied with the path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's node in the folder. The descriptor stays open until the
    // cases are done.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::string name;
        mode_t type;
        std::string kind;
    };
    std::vector<Case> cases{{"folder", S_IFDIR, "a directory"}, {"socket", S_IFSOCK, "a socket"}};
    // The block device joins the list only where this user may make one; the directory and the
    // socket are tested everywhere.
    if (MakeDevice("block", S_IFBLK, 7, 0)) cases.push_back({"block", S_IFBLK, "a block device"});
    // Taken after the nodes exist, so the comparison at the end sees only what the refused saves
    // might have added.
    const std::set<std::string> before = Names();
    for (const Case& c : cases) {
        try {
            WriteFileAtomically(PathOf(c.name), "a report");
            ADD_FAILURE() << c.name << " was saved to";
        } catch (const AtomicFileError& e) {
            EXPECT_EQ(AtomicFileMessage(e, c.name), "Cannot create file " + c.name + ": it is " + c.kind);
        }
        try {
            SaveScenarioFile(PathOf(c.name), RecordFromScenario(Scenario()));
            ADD_FAILURE() << c.name << " was saved to";
        } catch (const InOutError& e) {
            EXPECT_EQ(e.code(), kFileAccessDenied);
            EXPECT_EQ(std::string(e.what()), "File access denied: it is " + c.kind) << c.name;
        }
        // The refused target has to be what it was before, neither removed nor replaced by a
        // regular file.
        EXPECT_EQ(TypeOf(c.name), c.type) << c.name;
    }
    ::close(sock);
    EXPECT_EQ(Names(), before);
}

TEST_F(SaveTargets, LinksAreFollowedAndKeptAndALoopIsRefusedAsOnLoading)
{
    // The link targets are relative names, which resolve from the link's folder and not from the
    // program's working directory. The dangling link has no target yet, so saving through it has
    // to create new.txt.
    MakeFile("old.txt", "old content");
    ASSERT_EQ(::symlink("old.txt", PathOf("link").c_str()), 0);
    ASSERT_EQ(::symlink("link", PathOf("link-to-link").c_str()), 0);
    ASSERT_EQ(::symlink("new.txt", PathOf("dangling").c_str()), 0);
    WriteFileAtomically(PathOf("link-to-link"), "replaced");
    EXPECT_EQ(ReadFile(PathOf("old.txt")), "replaced");
    WriteFileAtomically(PathOf("dangling"), "created");
    EXPECT_EQ(ReadFile(PathOf("new.txt")), "created");
    // The temporary file has to be put over the final target. Renaming it over the name that was
    // given would turn the link into a regular file.
    for (const char* link : {"link", "link-to-link", "dangling"}) EXPECT_EQ(TypeOf(link), S_IFLNK) << link;

    ASSERT_EQ(::symlink("loop-b", PathOf("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", PathOf("loop-b").c_str()), 0);
    // Stays empty if the load does not throw, and the comparison below then fails. The same text
    // is next demanded of both ways of saving, so a loop is described alike in both directions.
    std::string loadMessage;
    try {
        LoadScenarioFile(PathOf("loop-a"));
    } catch (const InOutError& e) {
        loadMessage = e.what();
    }
    EXPECT_EQ(loadMessage, "Invalid filename");
    try {
        SaveScenarioFile(PathOf("loop-a"), RecordFromScenario(Scenario()));
        ADD_FAILURE() << "saved through a link loop";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.what(), loadMessage);
    }
    try {
        WriteFileAtomically(PathOf("loop-a"), "x");
        ADD_FAILURE() << "saved through a link loop";
    } catch (const AtomicFileError& e) {
        EXPECT_EQ(AtomicFileMessage(e, "loop-a"), "Cannot create file loop-a: " + loadMessage);
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"dangling", "link", "link-to-link", "loop-a", "loop-b", "new.txt",
                                              "old.txt"}));
}

TEST_F(SaveTargets, DescriptorNamesAreWrittenThroughTheDescriptor)
{
    // The test's own descriptor on a file that already holds a line.
    const int fd = ::open(PathOf("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Moves the descriptor's offset to 2. The saves below have to go on from there, which shows
    // that they use this descriptor itself: opening the file anew would start at offset 0 and
    // overwrite the line.
    ASSERT_EQ(::write(fd, "x\n", 2), 2);
    const std::string n = std::to_string(fd);
    ASSERT_EQ(::symlink(("/proc/self/fd/" + n).c_str(), PathOf("to-descriptor").c_str()), 0);
    // The three spellings of a descriptor's name give its number, the one with the process id
    // being tried with this process's own. Trailing characters or a missing number give -1, so
    // such a path is not taken for a descriptor.
    EXPECT_EQ(DescriptorOfName("/proc/self/fd/" + n), fd);
    EXPECT_EQ(DescriptorOfName("/dev/fd/" + n), fd);
    EXPECT_EQ(DescriptorOfName("/proc/" + std::to_string(::getpid()) + "/fd/" + n), fd);
    EXPECT_EQ(DescriptorOfName("/proc/self/fd/" + n + "x"), -1);
    EXPECT_EQ(DescriptorOfName("/proc/self/fd/"), -1);

    // The writes land at offsets 2, 6 and 10. The last goes through a link to the descriptor's
    // name, so links have to be resolved before the name is recognised.
    WriteFileAtomically("/proc/self/fd/" + n, "one;");
    WriteFileAtomically("/dev/fd/" + n, "two;");
    WriteFileAtomically(PathOf("to-descriptor"), "three");
    ::close(fd);
    EXPECT_EQ(ReadFile(PathOf("out.txt")), "x\none;two;three");
    EXPECT_EQ(Names(), (std::set<std::string>{"out.txt", "to-descriptor"}));

    // A descriptor open for reading only cannot take the bytes.
    const int readOnly = ::open(PathOf("out.txt").c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    try {
        WriteFileAtomically("/proc/self/fd/" + std::to_string(readOnly), "four");
        ADD_FAILURE() << "wrote through a descriptor open for reading";
    } catch (const AtomicFileError& e) {
        // The reason is reported as its own refusal, and the file's content checked below shows
        // that the descriptor was not sidestepped by reopening the path for writing.
        EXPECT_EQ(e.refusal(), AtomicFileError::Refusal::ReadOnly);
    }
    ::close(readOnly);
    EXPECT_EQ(ReadFile(PathOf("out.txt")), "x\none;two;three");
}

// The desktop program's way: a reader that went away is a write error, not
// SIGPIPE (which would end the test program here).
TEST_F(SaveTargets, VanishedReaderIsAWriteErrorNotASignal)
{
    // With the read end closed at once, any write to the other end fails with EPIPE and normally
    // raises SIGPIPE, whose default action ends the process.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::close(pipe[0]);
    try {
        WriteFileAtomically("/proc/self/fd/" + std::to_string(pipe[1]), "a report");
        ADD_FAILURE() << "wrote into a pipe without a reader";
    } catch (const AtomicFileError& e) {
        EXPECT_EQ(e.stage(), AtomicFileError::Stage::Write);
        EXPECT_EQ(e.error(), EPIPE);
    }
    ::close(pipe[1]);

    const std::string fifo = PathOf("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The order matters: the FIFO has a reader when the AtomicFile opens it, so opening succeeds,
    // and the reader leaves before the write. This reaches the write error rather than the refusal
    // for want of a reader.
    AtomicFile file(fifo);
    ::close(reader);
    try {
        file.Write("a report");
        ADD_FAILURE() << "wrote into a FIFO without a reader";
    } catch (const AtomicFileError& e) {
        EXPECT_EQ(AtomicFileMessage(e, "pipe"), "Cannot write file pipe: " + std::string(std::strerror(EPIPE)));
    }
    // Blocking SIGPIPE during the write would avoid its action but could leave it pending, to
    // strike once it is unblocked. The save therefore has to consume it as well.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no SIGPIPE left pending";
}

// Runs the check as a user whom the mode bits bind: this user, or as root
// the user nobody in a child process. Its result is the check's exit value.
int AsUnprivilegedUser(const std::function<int()>& check)
{
    // The check returns a number instead of using the test macros, because a failure recorded in a
    // forked child would not reach the parent's results.
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The groups have to be dropped before the user, since after setuid the process no longer
        // has the right to change them. The exit value 100 marks a failure here and so must not be
        // used by a check.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
        ::_exit(check());
    }
    // An exit value carries only 8 bits, so checks have to stay within small numbers. 101 stands
    // for a child that did not exit normally, for instance one ended by a signal.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(SaveTargets, ReadOnlyTargetIsRefusedAsTheKernelDecides)
{
    // The folder lets anyone make files: only the target's own mode refuses.
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    // In a folder open to everyone a rename over the file would succeed whatever the file's mode.
    // The save therefore has to look at the target's own permission before replacing it.
    const std::string report = MakeFile("report.txt", "old report");
    const std::string record = MakeFile("kept.PVX", "old record");
    ASSERT_EQ(::chmod(report.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(record.c_str(), 0444), 0);
    // Each way to fail has its own number, since this may run in a child process where the exit
    // value is the only thing that comes back.
    const int result = AsUnprivilegedUser([&] {
        try {
            WriteFileAtomically(report, "new report");
            return 1;
        } catch (const AtomicFileError& e) {
            if (AtomicFileMessage(e, "report.txt") != "Cannot create file report.txt: File access denied") return 2;
        }
        try {
            SaveScenarioFile(record, RecordFromScenario(Scenario()));
            return 3;
        } catch (const InOutError& e) {
            if (e.code() != kFileAccessDenied || std::string(e.what()) != "File access denied") return 4;
        }
        return 0;
    });
    // Separates a failed switch of user from a failed check, which would otherwise look like a
    // wrong answer from the save.
    ASSERT_NE(result, 100) << "cannot become the user nobody";
    EXPECT_EQ(result, 0) << "1, 3: saved over a read-only file; 2, 4: another message";
    EXPECT_EQ(ReadFile(report), "old report");
    EXPECT_EQ(ReadFile(record), "old record");
    EXPECT_EQ(Names(), (std::set<std::string>{"kept.PVX", "report.txt"}));

    // Root may write a file of mode 0444, as with any Unix tool.
    if (::geteuid() == 0) {
        SaveScenarioFile(record, RecordFromScenario(Scenario()));
        EXPECT_EQ(ReadFile(record), RecordBytes());
    }
}

TEST_F(SaveTargets, LoadingRefusesWhatIsNotARegularFileWithoutWaiting)
{
    const std::string fifo = PathOf("pipe.PVX");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::mkdir(PathOf("folder.PVX").c_str(), 0755), 0);
    // A writer that a waiting load would meet, reading an empty file; a load
    // that does not wait leaves it to be released below.
    std::thread writer([&] { ::close(::open(fifo.c_str(), O_WRONLY)); });
    // Stays empty when the load returns without an error, which makes the later comparison fail.
    std::string fifoMessage;
    try {
        LoadScenarioFile(fifo);
    } catch (const InOutError& e) {
        fifoMessage = e.what();
    }
    // The writer's open blocks until a reader exists. This end has to stay open until the join:
    // closed earlier, it could miss a writer that had not reached its open yet, and the join would
    // hang.
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // the writer's partner, now or later
    writer.join();
    ::close(release);
    EXPECT_EQ(fifoMessage, "File access denied: it is a FIFO, not a regular file");
    try {
        // A directory can be opened for reading on Linux, so the refusal has to come from looking
        // at the file's type.
        LoadScenarioFile(PathOf("folder.PVX"));
        ADD_FAILURE() << "a directory loaded";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.code(), kFileAccessDenied);
        EXPECT_STREQ(e.what(), "File access denied: it is a directory, not a regular file");
    }
}

// The hidden temporary name adds 12 bytes to the target's: for the longest
// names it is cut short (at a character's start), hidden and unique still.
TEST_F(SaveTargets, NamesUpToTheFolderLimitAreSavedWithEitherTemporary)
{
    std::string accented;  // 1 + 127 two-byte characters: 255 bytes
    for (int i = 0; i < 127; ++i) accented += "\xc3\xa9";
    // 243 + 12 is exactly 255, the usual limit for one name, so the first name still fits with the
    // addition. From 244 on the temporary name has to be shortened. The last name mixes one
    // single-byte character with two-byte ones, so a careless cut could split a character.
    const std::vector<std::string> names{std::string(243, 'a'), std::string(244, 'b'), std::string(250, 'c'),
                                         std::string(255, 'd'), "e" + accented};
    // Both kinds of temporary file are forced in turn. Only the named one can be seen in the
    // folder during the write, so its form is checked in that case alone.
    for (const bool unnamed : {true, false}) {
        for (const std::string& name : names) {
            const std::string label = std::to_string(name.size()) + (unnamed ? " bytes, unnamed" : " bytes, named");
            try {
                AtomicFile file(PathOf(name), {FifoOpen::RefuseWithoutReader, unnamed});
                file.Write("new content");
                if (!unnamed) {
                    const auto during = Names();
                    // Fatal, because the next line dereferences the first name of the set.
                    ASSERT_EQ(during.size(), 1u) << label;
                    const std::string& temp = *during.begin();
                    EXPECT_LE(temp.size(), 255u) << label;
                    EXPECT_EQ(temp.front(), '.') << label;
                    // Takes off the leading dot and the last 11 bytes, the 12 that are added in
                    // all. What remains has to be the beginning of the target's name.
                    const std::string stem = temp.substr(1, temp.size() - 12);
                    EXPECT_EQ(name.compare(0, stem.size(), stem), 0) << label << ": " << temp;
                    // In UTF-8 a byte of the form 10xxxxxx continues a character, so the first
                    // byte left out must not be one. If the whole name was kept, the index equals
                    // its length, where std::string yields a zero byte, and the check passes.
                    EXPECT_NE(static_cast<unsigned char>(name[stem.size()]) & 0xC0, 0x80u) << label << ": mid-character";
                }
                file.Commit();
            } catch (const AtomicFileError& e) {
                ADD_FAILURE() << label << ": " << AtomicFileMessage(e, "NAME");
            }
            EXPECT_EQ(Names(), std::set<std::string>{name}) << label;
            EXPECT_EQ(ReadFile(PathOf(name)), "new content") << label;
            // The next round expects the temporary file to be the only name in the folder.
            std::filesystem::remove(PathOf(name));
        }
    }
    // A scenario too, over an old file.
    const std::string name = std::string(255, 's');
    MakeFile(name, "old");
    SaveScenarioFile(PathOf(name), RecordFromScenario(Scenario()), {FifoOpen::RefuseWithoutReader, false});
    EXPECT_EQ(ReadFile(PathOf(name)), RecordBytes());
    EXPECT_EQ(Names(), std::set<std::string>{name});
}

// A complete file that cannot be put in place (a folder took its name
// meanwhile) was not made where no file was before, and was not put in place
// of the old one where there was.
TEST_F(SaveTargets, FailureToPutTheFileInPlaceSaysCreateOrReplace)
{
    for (const bool unnamed : {true, false}) {
        for (const bool existed : {false, true}) {
            const std::string label = std::string(existed ? "old file" : "no file") + (unnamed ? ", unnamed" : ", named");
            // The old file is there when the AtomicFile is made and gone before the Commit. The
            // wording of the message therefore has to rest on what was found at the start, not on
            // the state at the moment of failure.
            if (existed) MakeFile("out.txt", "old");
            std::string message;
            try {
                AtomicFile file(PathOf("out.txt"), {FifoOpen::RefuseWithoutReader, unnamed});
                file.Write("new content");
                // Removing a name that does not exist is no error for this function, so the same
                // line serves both cases. The directory then takes the name and blocks the final
                // step.
                std::filesystem::remove(PathOf("out.txt"));
                ASSERT_EQ(::mkdir(PathOf("out.txt").c_str(), 0755), 0) << label;
                file.Commit();
            } catch (const AtomicFileError& e) {
                message = AtomicFileMessage(e, "out.txt");
            }
            // The file was written in full and only the last step failed, and the text says what
            // did not happen to the target, with the system's reason for it.
            EXPECT_EQ(message, std::string(existed ? "Cannot replace" : "Cannot create") +
                                   " file out.txt: " + std::strerror(EISDIR))
                << label;
            // By now the AtomicFile has been destroyed along with the try block, and its temporary
            // file must have gone with it.
            EXPECT_EQ(Names(), std::set<std::string>{"out.txt"}) << label << ": the folder alone";
            ::rmdir(PathOf("out.txt").c_str());
        }
    }
}

// Kernel files look regular, but are made up as they are read, and reading
// some takes their bytes away: refused by their file system, through a link too.
TEST_F(SaveTargets, LoadingRefusesKernelFilesOnProcAndSys)
{
    // Each path is paired with the mount that the message has to name, which for the link added
    // below is that of its target.
    std::vector<std::pair<std::string, std::string>> cases{
        {"/proc/self/status", "/proc"},  // well over 80 bytes: it would load
        {"/proc/version", "/proc"},
    };
    for (const char* name : {"/sys/kernel/uevent_seqnum", "/sys/kernel/mm/transparent_hugepage/enabled",
                             "/sys/power/state"}) {
        struct stat info{};
        // Which of these files exist depends on the kernel and the machine, so only those present
        // and reported as regular are tried.
        if (::stat(name, &info) == 0 && S_ISREG(info.st_mode)) cases.emplace_back(name, "/sys");
    }
    ASSERT_EQ(::symlink("/proc/self/status", PathOf("status.PVX").c_str()), 0);
    cases.emplace_back(PathOf("status.PVX"), "/proc");
    for (const auto& [path, system] : cases) {
        try {
            LoadScenarioFile(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const InOutError& e) {
            EXPECT_EQ(e.code(), kFileAccessDenied) << path;
            EXPECT_EQ(std::string(e.what()), "File access denied: it is a kernel file on " + system +
                                                 ", not a regular file")
                << path;
        }
    }
}

// A save cut short by a signal: the child process holds the temporary file
// with data in it, seen in /proc/PID/fd, when the signal comes.
class SaveSignals : public SaveTargets {
protected:
    // Forks a saver that writes a megabyte and waits; returns its pid once it
    // holds a file in the folder that has data in it.
    pid_t StartSaver(bool unnamed)
    {
        // The pipe tells the parent when to go on. The child sends one byte after its write, so
        // the signal does not arrive before there is data to clean up.
        int ready[2];
        if (::pipe(ready) != 0) return -1;
        const pid_t child = ::fork();
        // The child must not return into the test framework, so each way out of this block is
        // _exit or a signal.
        if (child == 0) {
            ::close(ready[0]);
            const rlimit noCore{0, 0};  // the signals that dump core leave no core file
            ::setrlimit(RLIMIT_CORE, &noCore);
            try {
                AtomicFile file(PathOf("old.txt"), {FifoOpen::RefuseWithoutReader, unnamed});
                // The file is written but not committed. The object stays alive in the pause loop,
                // so its destructor does not run and the cleanup is left to the signal handling.
                file.Write(std::string(1 << 20, 'n'));
                if (::write(ready[1], "r", 1) != 1) ::_exit(2);
                // pause returns after a handled signal, so the loop keeps the child waiting until
                // a signal really ends it.
                for (;;) ::pause();
            } catch (...) {
                ::_exit(3);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // If the child dies early, its write end closes and read returns 0, which is reported as
        // -1. This works only because the parent has closed its own copy of that end; otherwise
        // the read would wait for ever.
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        return started ? child : -1;
    }
};

TEST_F(SaveSignals, FolderHoldsWhatItHeldBefore)
{
    struct Case {
        int signal;
        bool unnamed;
    };
    // The named temporary file is what a signal could leave: every signal
    // whose default action ends the process removes it first. (SIGSEGV,
    // SIGBUS and SIGFPE are the address sanitizer's own in its builds.)
    std::vector<Case> cases{{SIGINT, true}, {SIGTERM, true}, {SIGHUP, true}, {SIGKILL, true}};
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGABRT, SIGXCPU,
                       SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS, SIGRTMIN, SIGRTMAX})
        cases.push_back({signal, false});
    MakeFile("old.txt", "old content");
    for (const auto& c : cases) {
        const std::string label = std::string(strsignal(c.signal)) + (c.unnamed ? ", unnamed" : ", named");
        const pid_t saver = StartSaver(c.unnamed);
        ASSERT_GT(saver, 0) << label;
        // Confirms that the saver really holds written data at this moment; without it a clean
        // folder afterwards would prove little.
        EXPECT_TRUE(testsupport::HoldsFileWithData(saver, folder_)) << label;
        if (!c.unnamed) {
            // Two names: the old file and the temporary one. This shows that there was something
            // to remove when the signal came.
            EXPECT_EQ(Names().size(), 2u) << label << ": the named temporary file is there";
        }
        ASSERT_EQ(::kill(saver, c.signal), 0);
        int status = 0;
        // The folder is examined only after the child has ended, since its cleanup runs before
        // that. Waiting also keeps dead children from piling up over the cases.
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        // The process has to die of the signal itself, not exit with a code after cleaning up, so
        // that a shell or another parent sees the true cause.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << label << ": ended by its signal";
        EXPECT_EQ(Names(), std::set<std::string>{"old.txt"}) << label;
        EXPECT_EQ(ReadFile(PathOf("old.txt")), "old content") << label;
    }
}
}  // namespace
}  // namespace pravex
