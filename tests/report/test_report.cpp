// The report: driver, binomial and hypergeometric tables, the line store.
//
// Whole reports are compared byte for byte with golden files in
// PRAVEX_TEST_DATA; the golden files' figures are themselves checked here
// against Boost.Math and exact decimal arithmetic, so a golden file that was
// generated from faulty code cannot pass.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/hypergeometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "numberfields/numberfields.h"
#include "report/reference/report.h"
#include "report/reportlines.h"
#include "scenario/scenario.h"
#include "scenario/scenariofile.h"
#include "support/testsupport.h"

namespace pravex {
namespace {

// Lines collected without a capacity.
class CollectedLines : public ReportLines {
public:
    void Clear() override { lines.clear(); }
    void Append(std::string_view line) override { lines.emplace_back(line); }
    std::size_t Count() const override { return lines.size(); }
    std::string Line(std::size_t i) const override { return lines.at(i); }
    std::vector<std::string> lines;
};

using testsupport::kGoldenDefault;
using testsupport::kGoldenWorkedBinomial;
using testsupport::MakeScenario;
using testsupport::WorkedBinomial;

const std::string kRule(69, '_');
const std::string kSeparator(72, '-');

constexpr SamplingProtocol kWith = SamplingProtocol::WithReplacement;
constexpr SamplingProtocol kWithout = SamplingProtocol::WithoutReplacement;
constexpr SamplingProtocol kProtocols[] = {kWith, kWithout};

std::vector<std::string> Report(const Scenario& s, Count* lastCut = nullptr)
{
    CollectedLines lines;
    Count cut = -99;
    BuildReport(ResolvePlan(s), lines, cut);
    if (lastCut) *lastCut = cut;
    return lines.lines;
}

// The lines of a report text, each without its CR LF.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "line without CR LF at byte " << at;
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The lines of one section of a golden report, from its empty first line to
// its closing rule.
std::vector<std::string> GoldenSection(const char* name, int cut)
{
    const std::vector<std::string> lines = SplitLines(testsupport::GoldenText(name));
    char assumptions[40];
    std::snprintf(assumptions, sizeof assumptions, "Assumptions: Cut-point = %3d,", cut);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].rfind(assumptions, 0) != 0) continue;
        const auto end = std::find(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end(), kSeparator);
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(i - 1), end);
    }
    ADD_FAILURE() << name << " has no section for cut-point " << cut;
    return {};
}

// ---------------------------------------------------------------------------
// The printed figures.

TEST(BinomialTable, WorkedExample)
{
    // The section of cut-point 2 in the golden report of the worked example:
    // five opening lines, then the table.
    const std::vector<std::string> section = GoldenSection(kGoldenWorkedBinomial, 2);
    ASSERT_EQ(section.size(), 5u + 5 + 3 + 1);
    const std::vector<std::string> table(section.begin() + 5, section.end());
    CollectedLines written;
    WriteBinomialTable(ResolvePlan(WorkedBinomial()), written, 2);
    EXPECT_EQ(written.lines, table);

    // The whole report of cut-point 2 alone: title, separator, the section,
    // separator.
    std::vector<std::string> expected = {"Pravex version 3", kSeparator};
    expected.insert(expected.end(), section.begin(), section.end());
    expected.push_back(kSeparator);
    EXPECT_EQ(Report(WorkedBinomial()), expected);
}

TEST(ReportDriver, SampleOpeningOfTheDefaultScenario)
{
    const std::vector<std::string> expected = {
        "Pravex version 3",
        "------------------------------------------------------------------------",
        "",
        "Assumptions: Cut-point =   1, Sensitivity = 0.500, Specificity = 0.950.",
        "Sampling without replacement. Herd size =    90.",
        "Columns are HSPEC/HSENS followed by no. of infected animals in the herd.",
        "Numbers in brackets are the predicted no. of test positives in the herd.",
    };
    const auto report = Report(Scenario());
    ASSERT_GE(report.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + 7), expected);
    // Ten sections of 5 opening lines, 5 head lines, 8 rows and the closing
    // rule, each followed by the separator, after the title and separator.
    EXPECT_EQ(report.size(), 2u + 10u * (5 + 5 + 8 + 1 + 1));
}

TEST(GoldenReports, ByteForByte)
{
    const struct {
        const char* file;
        Scenario scenario;
    } cases[] = {
        {kGoldenDefault, Scenario()},
        {kGoldenWorkedBinomial, WorkedBinomial("1", "3")},
    };
    for (const auto& c : cases) {
        BoundedReportLines lines(1 << 20);
        Count cut = 0;
        BuildReport(ResolvePlan(c.scenario), lines, cut);
        const std::string golden = testsupport::GoldenText(c.file);
        ASSERT_FALSE(golden.empty()) << c.file;
        EXPECT_TRUE(lines.Text() == golden) << c.file << ": the report differs from the golden file";
    }
}

// ---------------------------------------------------------------------------
// The golden files' figures, checked without the code under test.

// Thousandths of a three-decimal text such as "0.135".
int Thousandths(const std::string& text)
{
    const std::string t = text.substr(text.find_first_not_of(' '));
    const auto point = t.find('.');
    EXPECT_NE(point, std::string::npos) << text;
    EXPECT_EQ(t.size(), point + 4) << text;
    return std::atoi(t.substr(0, point).c_str()) * 1000 + std::atoi(t.substr(point + 1).c_str());
}

// The printed three decimals are the probability rounded to nearest; within
// 1e-9 of a half-way point either neighbour is accepted (the last bits decide).
void ExpectPrinted(const std::string& field, double probability, const std::string& where)
{
    const double scaled = probability * 1000;
    const double nearest = std::floor(scaled + 0.5);
    const int printed = Thousandths(field);
    if (std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-6)
        EXPECT_TRUE(printed == std::floor(scaled) || printed == std::ceil(scaled)) << where << " " << field;
    else
        EXPECT_EQ(printed, static_cast<int>(nearest)) << where << " printed " << field << " true " << probability;
}

// A whole count from a probability given in millionths times the herd: the
// nearest integer; at an exact decimal half either neighbour (the binary
// value of the double decides).
void ExpectWholeCount(int printed, long long millionths, int herd, const std::string& where)
{
    const long long scaled = millionths * herd;  // count * 10^6
    const long long low = scaled / 1000000;
    const long long rest = scaled % 1000000;
    if (rest == 500000)
        EXPECT_TRUE(printed == low || printed == low + 1) << where;
    else
        EXPECT_EQ(printed, rest > 500000 ? low + 1 : low) << where;
}

struct Section {
    int cut = 0;
    int sensThousandths = 0, specThousandths = 0;
    bool binomial = false;
    int herd = 0;
    std::vector<std::string> head;  // the five head lines
    std::vector<std::string> rows;
};

std::vector<Section> ParseReport(const std::string& text)
{
    const std::vector<std::string> lines = SplitLines(text);
    std::vector<Section> sections;
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Pravex version 3");
    EXPECT_EQ(lines[1], kSeparator);
    std::size_t i = 2;
    while (i < lines.size()) {
        Section s;
        EXPECT_EQ(lines[i], "");
        const std::string& a = lines[i + 1];
        EXPECT_EQ(a.substr(0, 25), "Assumptions: Cut-point = ");
        s.cut = std::atoi(a.substr(25, 3).c_str());
        s.sensThousandths = Thousandths(a.substr(a.find("Sensitivity = ") + 14, 5));
        s.specThousandths = Thousandths(a.substr(a.find("Specificity = ") + 14, 5));
        s.binomial = lines[i + 2] == "Sampling with replacement";
        if (!s.binomial) s.herd = std::atoi(lines[i + 2].substr(42, 5).c_str());
        i += 5;
        for (int h = 0; h < 5; ++h) s.head.push_back(lines[i++]);
        while (i < lines.size() && lines[i] != kRule) s.rows.push_back(lines[i++]);
        ++i;  // closing rule
        EXPECT_EQ(lines[i], kSeparator);
        ++i;
        sections.push_back(s);
    }
    return sections;
}

// The six value fields of a row (HSPEC, then HSENS 1..5).
std::vector<std::string> RowFields(const std::string& row)
{
    EXPECT_EQ(row.size(), 65u) << row;
    std::vector<std::string> f;
    for (int i = 0; i < 6; ++i) f.push_back(row.substr(static_cast<std::size_t>(5 + 10 * i), 10));
    return f;
}

double HypergeometricLowerTail(int herd, int n, int positives, int count)
{
    const int low = std::max(0, n + positives - herd);
    const int high = std::min(n, positives);
    if (count < low) return 0.0;
    if (count >= high) return 1.0;
    const boost::math::hypergeometric_distribution<double> dist(static_cast<unsigned>(positives),
                                                                static_cast<unsigned>(n),
                                                                static_cast<unsigned>(herd));
    return boost::math::cdf(dist, static_cast<unsigned>(count));
}

double BinomialLowerTail(int n, double p, int count)
{
    if (count < 0) return 0.0;
    if (count >= n) return 1.0;
    return boost::math::cdf(boost::math::binomial_distribution<double>(n, p), static_cast<double>(count));
}

// A locale that writes "0,5" changes no byte of the report.
TEST(GoldenReports, TheSameInACommaDecimalLocale)
{
    const testsupport::InCommaDecimalLocale comma;
    ASSERT_TRUE(comma.Active()) << testsupport::kCommaDecimalMissing;
    EXPECT_TRUE(testsupport::ReferenceText(Scenario()) == testsupport::GoldenText(testsupport::kGoldenDefault));
    EXPECT_TRUE(testsupport::ReferenceText(testsupport::WorkedBinomial("1", "3")) ==
                testsupport::GoldenText(testsupport::kGoldenWorkedBinomial));
}

TEST(GoldenReports, DefaultFiguresAgreeWithBoostAndTheCountsRule)
{
    const auto sections = ParseReport(testsupport::GoldenText(kGoldenDefault));
    ASSERT_EQ(sections.size(), 10u);
    int checked = 0;
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const Section& s = sections[k];
        EXPECT_EQ(s.cut, static_cast<int>(k) + 1);
        EXPECT_FALSE(s.binomial);
        EXPECT_EQ(s.herd, 90);
        const int prevThousandths[] = {10, 20, 30, 40, 50};
        // Line 3: the infected counts, prevalence times 90.
        const std::string& infected = s.head[2];
        ASSERT_EQ(infected.size(), 64u);
        EXPECT_EQ(infected.substr(0, 14), "size:        0");
        std::vector<int> positives;
        for (int i = 0; i < 5; ++i) {
            const int count = std::atoi(infected.substr(static_cast<std::size_t>(14 + 10 * i), 10).c_str());
            ExpectWholeCount(count, prevThousandths[i] * 1000LL, 90, "infected " + std::to_string(i + 1));
        }
        // 0.05 * 90 = 4.5 in decimal; the double nearest 0.05 lies above it
        // (0.05000000000000000277), and its product with 90 is exact in
        // extended precision, so the count is 5. A product rounded to a double
        // would be exactly 4.5 and give 4.
        EXPECT_EQ(std::atoi(infected.substr(54, 10).c_str()), 5);
        // Line 4: the positive counts, apparent prevalence times 90, bracketed.
        const std::string& bracketed = s.head[3];
        ASSERT_EQ(bracketed.size(), 65u);
        EXPECT_EQ(bracketed.substr(0, 5), "     ");
        for (int i = 0; i < 6; ++i) {
            const std::string field = bracketed.substr(static_cast<std::size_t>(5 + 10 * i), 10);
            ASSERT_EQ(field.back(), ')') << field;
            const auto open = field.find('(');
            ASSERT_NE(open, std::string::npos);
            const int count = std::atoi(field.substr(open + 1).c_str());
            // AP in millionths: Se x + (1 - Sp)(1 - x), all in thousandths.
            const long long x = i == 0 ? 0 : prevThousandths[i - 1];
            const long long ap = s.sensThousandths * x + (1000LL - s.specThousandths) * (1000 - x);
            ExpectWholeCount(count, ap, 90, "positive " + std::to_string(i));
            positives.push_back(count);
        }
        // AP0 = 1 - 0.95 = 0.05: again 4.5 in decimal, and the double 1 - 0.95
        // (0.05000000000000004441) lies above 0.05, so the count is 5.
        EXPECT_EQ(positives[0], 5);
        // The rows: HSPEC = P(X <= cut - 1), HSENS = 1 - P(X <= cut - 1).
        ASSERT_EQ(s.rows.size(), 8u);
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            const int n = std::atoi(s.rows[r].substr(0, 5).c_str());
            EXPECT_EQ(n, 10 * static_cast<int>(r + 1));
            const auto fields = RowFields(s.rows[r]);
            for (int i = 0; i < 6; ++i) {
                const double tail = HypergeometricLowerTail(90, n, positives[static_cast<std::size_t>(i)], s.cut - 1);
                const std::string where = "cut " + std::to_string(s.cut) + " n " + std::to_string(n) + " column " +
                                          std::to_string(i);
                ExpectPrinted(fields[static_cast<std::size_t>(i)], i == 0 ? tail : 1.0 - tail, where);
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 480);
}

TEST(GoldenReports, WorkedBinomialFiguresAgreeWithBoost)
{
    const auto sections = ParseReport(testsupport::GoldenText(kGoldenWorkedBinomial));
    ASSERT_EQ(sections.size(), 3u);
    const int prevThousandths[] = {100, 200, 300, 400, 500};
    int checked = 0;
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const Section& s = sections[k];
        EXPECT_EQ(s.cut, static_cast<int>(k) + 1);
        EXPECT_TRUE(s.binomial);
        std::vector<double> ap;
        for (int i = 0; i < 6; ++i) {
            const long long x = i == 0 ? 0 : prevThousandths[i - 1];
            const long long millionths = s.sensThousandths * x + (1000LL - s.specThousandths) * (1000 - x);
            ap.push_back(static_cast<double>(millionths) / 1e6);
            if (i > 0) {
                EXPECT_EQ(Thousandths(s.head[2].substr(static_cast<std::size_t>(5 + 10 * i), 10)), x);
            }
            // The bracketed apparent prevalences: "(" at 10 i + 10, five characters.
            const std::string bracket = s.head[3].substr(static_cast<std::size_t>(10 * i + 9), 7);
            EXPECT_EQ(bracket.front(), '(');
            EXPECT_EQ(bracket.back(), ')');
            ExpectPrinted(bracket.substr(1, 5), ap.back(), "apparent prevalence " + std::to_string(i));
        }
        ASSERT_EQ(s.rows.size(), 3u);
        for (const std::string& row : s.rows) {
            const int n = std::atoi(row.substr(0, 5).c_str());
            const auto fields = RowFields(row);
            for (int i = 0; i < 6; ++i) {
                const double tail = BinomialLowerTail(n, ap[static_cast<std::size_t>(i)], s.cut - 1);
                ExpectPrinted(fields[static_cast<std::size_t>(i)], i == 0 ? tail : 1.0 - tail,
                              "cut " + std::to_string(s.cut) + " n " + std::to_string(n));
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 54);
}

// ---------------------------------------------------------------------------
// The report driver.

TEST(ReportDriver, StartAboveStopGivesTitleAndSeparatorOnly)
{
    const Scenario s = MakeScenario({{FieldId::StartCut, "5"}, {FieldId::StopCut, "3"}});
    CollectedLines lines;
    Count cut = 123;
    BuildReport(ResolvePlan(s), lines, cut);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"Pravex version 3", kSeparator}));
    EXPECT_EQ(cut, 123);  // not touched
}

TEST(ReportDriver, StartEqualToStopGivesOneSection)
{
    const Scenario s = MakeScenario({{FieldId::StartCut, "4"}, {FieldId::StopCut, "4"}});
    Count cut = 0;
    const auto report = Report(s, &cut);
    EXPECT_EQ(cut, 4);
    ASSERT_EQ(report.size(), 2u + 5 + 5 + 8 + 1 + 1);
    EXPECT_EQ(report[3], "Assumptions: Cut-point =   4, Sensitivity = 0.500, Specificity = 0.950.");
    EXPECT_EQ(report.back(), kSeparator);
    EXPECT_EQ(std::count(report.begin(), report.end(), kSeparator), 2);
}

TEST(ReportDriver, SectionsFromTwoToSevenLeaveCurrentCutAtSeven)
{
    const Scenario s = MakeScenario({{FieldId::StartCut, "2"}, {FieldId::StopCut, "7"}});
    Count cut = 0;
    const auto report = Report(s, &cut);
    EXPECT_EQ(cut, 7);
    EXPECT_EQ(std::count(report.begin(), report.end(), kSeparator), 1 + 6);
    std::vector<std::string> assumptions;
    for (const auto& l : report)
        if (l.rfind("Assumptions: ", 0) == 0) assumptions.push_back(l.substr(25, 3));
    EXPECT_EQ(assumptions, (std::vector<std::string>{"  2", "  3", "  4", "  5", "  6", "  7"}));
}

TEST(ReportDriver, FieldWidthsOfTheOpeningLines)
{
    const struct {
        Count cut;
        const char* expected;
    } cuts[] = {
        {1, "Assumptions: Cut-point =   1, Sensitivity = 0.500, Specificity = 0.950."},
        {100, "Assumptions: Cut-point = 100, Sensitivity = 0.500, Specificity = 0.950."},
        {1000, "Assumptions: Cut-point = 1000, Sensitivity = 0.500, Specificity = 0.950."},
        {-5, "Assumptions: Cut-point =  -5, Sensitivity = 0.500, Specificity = 0.950."},
    };
    for (const auto& c : cuts) {
        CollectedLines lines;
        WriteSectionOpening(ResolvePlan(Scenario()), lines, c.cut);
        ASSERT_EQ(lines.lines.size(), 5u);
        EXPECT_EQ(lines.lines[0], "");
        EXPECT_EQ(lines.lines[1], c.expected);
    }
    const struct {
        const char* herd;
        const char* expected;
    } herds[] = {
        {"90", "Sampling without replacement. Herd size =    90."},
        {"1", "Sampling without replacement. Herd size =     1."},
        {"10000", "Sampling without replacement. Herd size = 10000."},
    };
    for (const auto& h : herds) {
        Scenario s;
        s.SetText(FieldId::PopSize, h.herd);
        CollectedLines lines;
        WriteSectionOpening(ResolvePlan(s), lines, 1);
        EXPECT_EQ(lines.lines[2], h.expected);
    }
}

TEST(ReportDriver, EveryItemIndexButZeroIsWithoutReplacement)
{
    const auto without = Report(Scenario());
    for (int index : {-1, 1, 2}) {
        Scenario s;
        s.Distributions = index;
        EXPECT_EQ(Report(s), without) << index;
    }
    Scenario with;
    with.Distributions = 0;
    const auto report = Report(with);
    EXPECT_EQ(report[4], "Sampling with replacement");
    EXPECT_EQ(report[5], "Column headings are HSENS followed by prevalence");
    EXPECT_EQ(report[6], "Proportions in brackets are the predicted proportion of test positives.");
}

TEST(ReportDriver, SecondBuildReplacesTheFirst)
{
    BoundedReportLines lines(1 << 20);
    Count cut = 0;
    BuildReport(ResolvePlan(Scenario()), lines, cut);
    const std::size_t first = lines.Count();
    BuildReport(ResolvePlan(WorkedBinomial()), lines, cut);
    BoundedReportLines fresh(1 << 20);
    BuildReport(ResolvePlan(WorkedBinomial()), fresh, cut);
    EXPECT_LT(lines.Count(), first);
    EXPECT_EQ(lines.Text(), fresh.Text());
    EXPECT_EQ(cut, 2);
}

TEST(ReportDriver, FullStoreStopsTheReportKeepingWhatWasWritten)
{
    BoundedReportLines whole(1 << 20);
    Count cut = 0;
    BuildReport(ResolvePlan(Scenario()), whole, cut);
    // Room for the title, the separator and a little more than one section.
    const std::size_t capacity = 1600;
    ASSERT_LT(capacity, whole.Text().size());
    BoundedReportLines small(capacity);
    cut = 0;
    try {
        BuildReport(ResolvePlan(Scenario()), small, cut);
        ADD_FAILURE() << "the report fitted";
    } catch (const ReportError& e) {
        EXPECT_STREQ(e.what(), "Unable to insert a line");
    }
    ASSERT_GT(small.Count(), 2u);
    EXPECT_LE(small.Text().size(), capacity);
    EXPECT_EQ(small.Text(), whole.Text().substr(0, small.Text().size()));
    // The next line would not have fitted, and the interrupted section's cut stays.
    EXPECT_GT(small.Text().size() + whole.LineView(small.Count()).size() + 2, capacity);
    int sectionsStarted = 0;
    for (std::size_t i = 0; i < small.Count(); ++i)
        if (small.Line(i).rfind("Assumptions: ", 0) == 0) ++sectionsStarted;
    EXPECT_EQ(cut, sectionsStarted);
}

// ---------------------------------------------------------------------------
// Tables' edge cases.

std::vector<std::string> Rows(const Scenario& s, Count cut)
{
    CollectedLines lines;
    const ReportPlan plan = ResolvePlan(s);
    if (plan.WithReplacement())
        WriteBinomialTable(plan, lines, cut);
    else
        WriteHypergeometricTable(plan, lines, cut);
    EXPECT_GE(lines.lines.size(), 6u);
    EXPECT_EQ(lines.lines.back(), kRule);
    return std::vector<std::string>(lines.lines.begin() + 5, lines.lines.end() - 1);
}

std::vector<int> SizesOf(const std::vector<std::string>& rows)
{
    std::vector<int> n;
    for (const auto& r : rows) n.push_back(std::atoi(r.substr(0, 5).c_str()));
    return n;
}

TEST(Tables, SampleSizesOfTheRows)
{
    const struct {
        const char *start, *stop, *step;
        std::vector<int> sizes;
    } cases[] = {
        {"50", "50", "10", {50}},         // one row
        {"1", "10", "4", {1, 5, 9}},      // StopSam not reached by the steps
        {"10", "35", "10", {10, 20, 30}},
        {"60", "50", "10", {}},           // start above stop: head and closing line only
        {"10", "30", "0", {}},            // a step below 1 from a damaged field: no rows
        {"10", "30", "x", {}},            // a step that reads 0
        {"9990", "10000", "100", {9990}},
    };
    for (SamplingProtocol protocol : kProtocols) {
        for (const auto& c : cases) {
            const Scenario s = MakeScenario({{FieldId::StartSam, c.start},
                                              {FieldId::StopSam, c.stop},
                                              {FieldId::StepSam, c.step},
                                              {FieldId::PopSize, "10000"}},
                                             protocol);
            EXPECT_EQ(SizesOf(Rows(s, 1)), c.sizes) << c.start << ":" << c.stop << ":" << c.step << " " << static_cast<int>(protocol);
        }
    }
}

TEST(Tables, StepZeroFromADamagedFileGivesNoRows)
{
    ScenarioRecord r = RecordFromScenario(Scenario());
    r.StepSam = 0;
    Scenario s;
    ApplyRecord(r, s);
    CollectedLines lines;
    Count cut = 0;
    BuildReport(ResolvePlan(s), lines, cut);
    // Ten sections of opening, head and closing rule, no rows.
    EXPECT_EQ(lines.lines.size(), 2u + 10 * (5 + 5 + 1 + 1));
    EXPECT_EQ(cut, 10);
}

TEST(Tables, SampleBelowCutPointCannotBePositive)
{
    for (SamplingProtocol protocol : kProtocols) {
        const Scenario s = MakeScenario(
            {{FieldId::StartSam, "5"}, {FieldId::StopSam, "5"}, {FieldId::PopSize, "100"}}, protocol);
        EXPECT_EQ(Rows(s, 6), (std::vector<std::string>{
                                  "    5     1.000     0.000     0.000     0.000     0.000     0.000"}))
            << static_cast<int>(protocol);
    }
}

TEST(Tables, SpecificityOneMakesHspecOne)
{
    // Binomial: AP0 = 0 and its bracket shows 0.000.
    const Scenario b = MakeScenario({{FieldId::Spec, "1"}, {FieldId::StartSam, "10"}, {FieldId::StopSam, "80"}}, kWith);
    CollectedLines lines;
    WriteBinomialTable(ResolvePlan(b), lines, 1);
    EXPECT_EQ(lines.lines[3].substr(9, 7), "(0.000)");
    // Hypergeometric, herd of 100: positive count 0 is 0, "(0)" in columns 13-15.
    const Scenario h = MakeScenario(
        {{FieldId::Spec, "1"}, {FieldId::StartSam, "10"}, {FieldId::StopSam, "80"}, {FieldId::PopSize, "100"}}, kWithout);
    CollectedLines hl;
    WriteHypergeometricTable(ResolvePlan(h), hl, 1);
    EXPECT_EQ(hl.lines[3].substr(12, 3), "(0)");
    EXPECT_EQ(hl.lines[3].substr(5, 10), "       (0)");
    for (const Scenario& s : {b, h}) {
        const auto rows = Rows(s, 1);
        ASSERT_EQ(rows.size(), 8u);
        for (const auto& r : rows) EXPECT_EQ(r.substr(5, 10), "     1.000") << r;
    }
}

TEST(Tables, SensitivityOneWithPrevalenceOne)
{
    for (SamplingProtocol protocol : kProtocols) {
        const Scenario s = MakeScenario({{FieldId::Sens, "1"},
                                          {FieldId::Prev5, "1"},
                                          {FieldId::StartSam, "1"},
                                          {FieldId::StopSam, "100"},
                                          {FieldId::StepSam, "3"},
                                          {FieldId::PopSize, "100"}},
                                         protocol);
        const Count cut = 7;
        for (const auto& r : Rows(s, cut)) {
            const int n = std::atoi(r.substr(0, 5).c_str());
            EXPECT_EQ(r.substr(55, 10), n >= cut ? "     1.000" : "     0.000") << static_cast<int>(protocol) << " " << r;
        }
    }
    // The positive count of that column is the herd size.
    const Scenario h = MakeScenario({{FieldId::Sens, "1"}, {FieldId::Prev5, "1"}, {FieldId::PopSize, "100"}}, kWithout);
    EXPECT_EQ(ResolvePlan(h).Column(5).positives, 100);
}

TEST(Tables, PrevalenceZeroColumnIsOneMinusHspec)
{
    const Scenario s = MakeScenario({{FieldId::Prev2, "0"}, {FieldId::PopSize, "90"}}, kWithout);
    const ReportPlan plan = ResolvePlan(s);
    EXPECT_EQ(plan.Column(2).infected, 0);
    EXPECT_EQ(plan.Column(2).positives, plan.Column(0).positives);
    for (Count n = 10; n <= 80; n = static_cast<Count>(n + 10)) {
        const TableRow row = HypergeometricRow(plan, n, 2);
        EXPECT_EQ(row.hsens[1], 1.0L - row.hspec) << n;
    }
}

TEST(Tables, CutPointOneGivesPowersOfTheNegativeShare)
{
    // CurrentCut 1: HSPEC = (1 - AP0)^n, HSENS = 1 - (1 - APi)^n.
    const Scenario s = WorkedBinomial();
    const ReportPlan plan = ResolvePlan(s);
    const auto ap = [&](std::size_t j) { return plan.Column(j).apparent; };
    for (Count n : {Count{10}, Count{33}, Count{500}}) {
        const TableRow row = BinomialRow(plan, n, 0);
        EXPECT_NEAR(row.hspec, std::pow(1.0 - ap(0), n), 1e-13 * std::pow(1.0 - ap(0), n)) << n;
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(static_cast<double>(row.hsens[i]), 1.0 - std::pow(1.0 - ap(i + 1), n), 1e-13) << n;
    }
}

TEST(Tables, CountsGoHalvesToEvenFromTheExtendedProduct)
{
    const struct {
        double probability;
        std::int32_t herd;
        Count expected;
    } cases[] = {
        {0.25, 10, 2},   // 2.5 -> 2
        {0.75, 10, 8},   // 7.5 -> 8
        {0.35, 10, 3},   // the double below 0.35: 3.4999999999999997779... -> 3
        {0.5, 5, 2},     // 2.5 -> 2
        {0.5, 7, 4},     // 3.5 -> 4
        {0.05, 90, 5},   // the double above 0.05: 4.5000000000000002498... -> 5
        {1.0, 10000, 10000},
        {0.0, 10000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(WholeCount(c.probability, c.herd), c.expected) << c.probability << " " << c.herd;
    // The product rounded to a double would have been the half itself.
    volatile double inDouble = 0.35 * 10.0;
    EXPECT_EQ(inDouble, 3.5);

    // The head of a herd of 10 with sensitivity and specificity 1: apparent
    // prevalence = prevalence, so both count lines agree.
    const Scenario s = MakeScenario({{FieldId::Sens, "1"},
                                      {FieldId::Spec, "1"},
                                      {FieldId::Prev1, "0.25"},
                                      {FieldId::Prev2, "0.75"},
                                      {FieldId::Prev3, "0.35"},
                                      {FieldId::Prev4, "0.5"},
                                      {FieldId::Prev5, "1"},
                                      {FieldId::StartSam, "10"},
                                      {FieldId::StopSam, "10"},
                                      {FieldId::PopSize, "10"}},
                                     kWithout);
    CollectedLines lines;
    WriteHypergeometricTable(ResolvePlan(s), lines, 1);
    EXPECT_EQ(lines.lines[2], "size:        0         2         8         3         5        10");
    EXPECT_EQ(lines.lines[3], "            (0)       (2)       (8)       (3)       (5)      (10)");
}

TEST(Tables, SampleOfTenThousandFillsTheFirstFiveColumns)
{
    for (SamplingProtocol protocol : kProtocols) {
        const Scenario s = MakeScenario(
            {{FieldId::StartSam, "10000"}, {FieldId::StopSam, "10000"}, {FieldId::PopSize, "10000"}}, protocol);
        const auto rows = Rows(s, 1);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].substr(0, 5), "10000");
        EXPECT_EQ(rows[0].size(), 65u);
    }
    // A whole herd sampled: every positive animal is found.
    const Scenario h = MakeScenario(
        {{FieldId::StartSam, "10000"}, {FieldId::StopSam, "10000"}, {FieldId::PopSize, "10000"}}, kWithout);
    EXPECT_EQ(Rows(h, 1)[0], "10000     0.000     1.000     1.000     1.000     1.000     1.000");
}

TEST(Tables, ElevenHundredAnimalsAtTheMiddle)
{
    // Sens = Spec = 0.5 make every apparent prevalence 0.5. With cut-point
    // 551 HSPEC is P(X <= 550) for X ~ Binomial(1100, 0.5), which is
    // 1/2 + P(X = 550)/2, about 0.512, and HSENS its complement.
    const Scenario s = MakeScenario({{FieldId::Sens, "0.5"},
                                      {FieldId::Spec, "0.5"},
                                      {FieldId::StartSam, "1100"},
                                      {FieldId::StopSam, "1100"},
                                      {FieldId::StopCut, "551"}},
                                     kWith);
    const double tail = boost::math::cdf(boost::math::binomial_distribution<double>(1100, 0.5), 550.0);
    const auto rows = Rows(s, 551);
    ASSERT_EQ(rows.size(), 1u);
    const auto fields = RowFields(rows[0]);
    EXPECT_EQ(rows[0].substr(0, 5), " 1100");
    ExpectPrinted(fields[0], tail, "HSPEC");
    for (int i = 1; i < 6; ++i) ExpectPrinted(fields[static_cast<std::size_t>(i)], 1.0 - tail, "HSENS");
    EXPECT_EQ(rows[0], " 1100     0.512     0.488     0.488     0.488     0.488     0.488");
}

TEST(Tables, HypergeometricLayout)
{
    CollectedLines lines;
    WriteHypergeometricTable(ResolvePlan(Scenario()), lines, 1);
    ASSERT_EQ(lines.lines.size(), 5u + 8 + 1);
    const std::vector<std::size_t> lengths = {69, 25, 64, 65, 69, 65, 65, 65, 65, 65, 65, 65, 65, 69};
    for (std::size_t i = 0; i < lines.lines.size(); ++i) EXPECT_EQ(lines.lines[i].size(), lengths[i]) << i;
    EXPECT_EQ(lines.lines[1], "Sample   HSPEC     HSENS:");
    // Each closing bracket above the third decimal of the values below it.
    for (std::size_t col = 15; col <= 65; col += 10) {
        EXPECT_EQ(lines.lines[3][col - 1], ')') << col;
        EXPECT_EQ(lines.lines[5][col - 4], '.') << col;
    }
}

// ---------------------------------------------------------------------------
// The line store.

TEST(BoundedReportLines, CapacityCountAndReadLimit)
{
    BoundedReportLines lines(20);
    lines.Append("abc");        // 5 bytes with CR LF
    lines.Append("");           // 2
    lines.Append("0123456789"); // 12: 19 in all
    EXPECT_EQ(lines.Count(), 3u);
    EXPECT_EQ(lines.Text(), "abc\r\n\r\n0123456789\r\n");
    try {
        lines.Append("");  // 21 > 20
        ADD_FAILURE() << "appended past the capacity";
    } catch (const ReportError& e) {
        EXPECT_STREQ(e.what(), "Unable to insert a line");
    }
    EXPECT_EQ(lines.Count(), 3u);
    EXPECT_EQ(lines.Text(), "abc\r\n\r\n0123456789\r\n");
    EXPECT_EQ(lines.Line(0), "abc");
    EXPECT_EQ(lines.Line(1), "");
    EXPECT_EQ(lines.Line(2), "0123456789");

    BoundedReportLines exact(7);
    exact.Append("abcde");  // exactly 7
    EXPECT_THROW(exact.Append(""), ReportError);
    EXPECT_EQ(exact.Count(), 1u);

    BoundedReportLines wide(1000);
    const std::string longLine(300, 'x');
    wide.Append(longLine);
    wide.Append("after");
    EXPECT_EQ(wide.Line(0), std::string(255, 'x'));
    EXPECT_EQ(wide.LineView(0), longLine);
    EXPECT_EQ(wide.Line(1), "after");
    EXPECT_THROW(wide.Append(std::string(1000, 'y')), ReportError);  // larger than the whole store
    EXPECT_EQ(wide.Count(), 2u);
    wide.Clear();
    EXPECT_EQ(wide.Count(), 0u);
    EXPECT_EQ(wide.Text(), "");
    wide.Append("again");
    EXPECT_EQ(wide.Line(0), "again");
}

}  // namespace
}  // namespace pravex
