// The Tools windows' charts as descriptions: each from a known answer, its
// points the tool's own figures (the CSV's, read back bit for bit), its
// labels, marks and legend texts as the windows drew them before they were
// described without widgets (recorded from those windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "design/design.h"
#include "forms/surveyform.h"
#include "interpret/interpret.h"
#include "session/toolcharts.h"

namespace {

using namespace pravex;
using pravex::design::Model;

// The fields of one CSV line.
std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    return fields;
}

double Read(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

void ExpectPoint(const chart::Point& p, double x, double y)
{
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
}

// Labels write numbers as the windows did: six significant digits, a point
// for the decimals.
TEST(ToolCharts, LabelNumbersAsTheWindowsWroteThem)
{
    const std::pair<double, const char*> cases[] = {
        {0.95, "0.95"}, {0.999, "0.999"}, {1, "1"}, {0, "0"}, {0.1234567, "0.123457"},
        {1e-05, "1e-05"}, {0.0001, "0.0001"}, {0.999999, "0.999999"}, {0.9999999, "1"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(chart::LabelNumber(x), text) << x;
}

struct DesignCase {
    design::DesignInputs in;
    design::DesignAnswer answer;
    std::vector<design::DesignRow> rows;
};

// Binomial, Se 0.9, Sp 0.99, p 0.1, targets 0.95 and 0.99, n 1 to 80.
DesignCase KnownDesign()
{
    DesignCase c;
    c.in.model = Model::Binomial;
    c.in.sens = 0.9;
    c.in.spec = 0.99;
    c.in.prevalence = 0.1;
    c.in.targetSens = 0.95;
    c.in.targetSpec = 0.99;
    c.in.maxSample = 80;
    c.answer = *design::FindDesign(c.in);
    c.rows = *design::DesignTable(c.in);
    return c;
}

TEST(ToolCharts, DesignChartHoldsTheTablesFigures)
{
    const DesignCase c = KnownDesign();
    const chart::Description d = chart::DesignChart(c.in, c.answer, c.rows);
    EXPECT_EQ(d.title, "Herd sensitivity and specificity at the cut-point c(n), sample sizes 1 to 80");
    EXPECT_EQ(d.axes.xTitle, "Sample size n");
    EXPECT_EQ(d.axes.yTitle, "Probability");
    EXPECT_TRUE(d.axes.wholeX);
    EXPECT_FALSE(d.axes.amountY);
    ASSERT_EQ(d.curves.size(), 2u);
    EXPECT_EQ(d.curves[0].label, "HSe(n, c(n))");
    EXPECT_EQ(d.curves[1].label, "HSp(n, c(n))");
    ASSERT_EQ(d.curves[0].points.size(), 80u);
    ASSERT_EQ(d.curves[1].points.size(), 80u);
    ASSERT_EQ(d.toolTips.size(), 80u);
    // pravex-design --table --format csv's rows, 17 significant digits.
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const std::vector<std::string> csv = CsvFields(design::DesignTableCsvRow(c.rows[i]));
        ASSERT_EQ(csv.size(), 5u);
        ExpectPoint(d.curves[0].points[i], Read(csv[0]), Read(csv[2]));
        ExpectPoint(d.curves[1].points[i], Read(csv[0]), Read(csv[3]));
        EXPECT_EQ(d.toolTips[i].x, Read(csv[0]));
        EXPECT_EQ(d.toolTips[i].text.rfind("n = " + csv[0] + ", c = " + csv[1] + "\nHSe = ", 0), 0u) << d.toolTips[i].text;
    }
    ASSERT_EQ(d.targets.size(), 2u);
    EXPECT_EQ(d.targets[0].label, "Target herd sensitivity 0.95");
    EXPECT_EQ(d.targets[0].y, 0.95);
    EXPECT_EQ(d.targets[1].label, "Target herd specificity 0.99");
    EXPECT_EQ(d.targets[1].y, 0.99);
    EXPECT_TRUE(d.legendNote.empty());
    ASSERT_TRUE(c.answer.found);
    ASSERT_TRUE(d.mark);
    // pravex-design --format csv's design.
    const std::string answerCsv = design::DesignCsv(c.answer);
    const std::vector<std::string> csv = CsvFields(answerCsv.substr(answerCsv.find('\n') + 1));
    EXPECT_EQ(d.mark->label, "Design: n = " + csv[0] + ", c = " + csv[1]);
    ExpectPoint(d.mark->point, Read(csv[0]), Read(csv[2]));
    EXPECT_TRUE(d.mark->morePoints.empty());
}

// The tooltip gives the row's n, c(n) and figures to six decimals.
TEST(ToolCharts, DesignToolTipsGiveTheRowsFigures)
{
    const DesignCase c = KnownDesign();
    const chart::Description d = chart::DesignChart(c.in, c.answer, c.rows);
    // n = 1 meets Sp 0.99 only at c = 1: HSe = 0.1 * 0.9 + 0.9 * 0.01 = 0.099,
    // HSp = 0.99 (the target, met).
    EXPECT_EQ(d.toolTips[0].text, "n = 1, c = 1\nHSe = 0.099000\nHSp = 0.990000");
}

// Without a design found there is no mark; an empty table has no points.
TEST(ToolCharts, DesignChartWithoutADesign)
{
    DesignCase c = KnownDesign();
    c.answer.found = false;
    c.rows.clear();
    const chart::Description d = chart::DesignChart(c.in, c.answer, c.rows);
    EXPECT_EQ(d.title, "Herd sensitivity and specificity at the cut-point c(n), sample sizes 1 to 0");
    EXPECT_FALSE(d.mark);
    EXPECT_TRUE(d.curves[0].points.empty());
    EXPECT_TRUE(d.toolTips.empty());
}

interpret::InterpretInputs KnownReading()
{
    // Binomial, no reactors in 30, Se 0.9, Sp 1, alpha 0.05.
    interpret::InterpretInputs in;
    in.model = Model::Binomial;
    in.sample = 30;
    in.reactors = 0;
    in.sens = 0.9;
    in.spec = 1;
    in.prevalenceText = "0.05";
    in.alpha = 0.05;
    return in;
}

TEST(ToolCharts, InterpretChartHoldsTheCurveAndTheFreedomPrevalence)
{
    const interpret::InterpretInputs in = KnownReading();
    const interpret::Interpretation answer = interpret::Interpret(in);
    const std::vector<interpret::CurvePoint> curve = interpret::AtMostCurve(in, 0.2, 40);
    const chart::Description d = chart::InterpretChart(in, answer, curve);
    EXPECT_EQ(d.title, "P(0 or fewer reactors | infected) against the design prevalence");
    EXPECT_EQ(d.axes.xTitle, "Design prevalence p");
    EXPECT_EQ(d.axes.yTitle, "Probability");
    EXPECT_FALSE(d.axes.wholeX);
    ASSERT_EQ(d.curves.size(), 1u);
    EXPECT_EQ(d.curves[0].label, "P(at most 0 reactors | infected at p)");
    ASSERT_EQ(d.curves[0].points.size(), curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        ExpectPoint(d.curves[0].points[i], curve[i].prevalence, curve[i].atMost);
        // (1 - 0.9 p)^30, within the curve's stated 1e-9.
        EXPECT_NEAR(curve[i].atMost, std::pow(1 - 0.9 * curve[i].prevalence, 30), 1e-9);
    }
    ASSERT_EQ(d.targets.size(), 1u);
    EXPECT_EQ(d.targets[0].label, "alpha 0.05");
    EXPECT_EQ(d.targets[0].y, 0.05);
    // (1 - 0.9 f)^30 = 0.05 at f = 0.1055931698..., worded up to 0.1056 as
    // the CSV's freedom prevalence.
    ASSERT_TRUE(answer.freedomFromPrevalence);
    EXPECT_NEAR(*answer.freedomFromPrevalence, 0.10559316983922687, 1e-6);
    ASSERT_TRUE(d.mark);
    EXPECT_EQ(d.mark->label, "Shown free from p = 0.1056");
    EXPECT_EQ(d.mark->point.x, *answer.freedomFromPrevalence);
    // The curve's value at its first prevalence from f: 0.105 is below f.
    const auto at = std::find_if(curve.begin(), curve.end(),
                                 [&](const interpret::CurvePoint& p) { return p.prevalence >= d.mark->point.x; });
    ASSERT_NE(at, curve.end());
    EXPECT_EQ(d.mark->point.y, at->atMost);
}

// Beyond the curve's end, or without a freedom prevalence, nothing is marked.
TEST(ToolCharts, InterpretChartMarksOnlyWithinTheCurve)
{
    const interpret::InterpretInputs in = KnownReading();
    const interpret::Interpretation answer = interpret::Interpret(in);
    EXPECT_FALSE(chart::InterpretChart(in, answer, interpret::AtMostCurve(in, 0.1, 40)).mark);
    interpret::Interpretation none = answer;
    none.freedomFromPrevalence.reset();
    EXPECT_FALSE(chart::InterpretChart(in, none, interpret::AtMostCurve(in, 0.2, 40)).mark);
    interpret::InterpretInputs one = in;
    one.reactors = 1;
    EXPECT_EQ(chart::InterpretChart(one, none, {}).curves[0].label, "P(at most 1 reactor | infected at p)");
}

TEST(ToolCharts, RoundsChartHoldsTheRoundsTable)
{
    // Prior 0.5, two negative rounds at HSe 0.9, HSp 0.99, no introduction:
    // round 1 gives 0.5 * 0.99 / (0.5 * 0.99 + 0.5 * 0.1) = 99 / 109.
    const std::vector<interpret::RoundRow> rows = interpret::Rounds(0.5, 0, {{0.9, 0.99}, {0.9, 0.99}});
    const chart::Description d = chart::RoundsChart(rows);
    EXPECT_EQ(d.title, "Probability of freedom over the rounds");
    EXPECT_EQ(d.axes.xTitle, "Round");
    EXPECT_EQ(d.axes.yTitle, "Probability");
    EXPECT_TRUE(d.axes.wholeX);
    ASSERT_EQ(d.curves.size(), 2u);
    EXPECT_EQ(d.curves[0].label, "Probability free");
    EXPECT_EQ(d.curves[1].label, "Prior free");
    ASSERT_EQ(d.curves[0].points.size(), 2u);
    ASSERT_EQ(d.curves[1].points.size(), 2u);
    // pravex-interpret --rounds --format csv's rows.
    std::stringstream csv(interpret::RoundsCsv(rows));
    std::string line;
    std::getline(csv, line);  // the header
    for (std::size_t i = 0; std::getline(csv, line); ++i) {
        const std::vector<std::string> f = CsvFields(line);
        ASSERT_LT(i, d.curves[0].points.size());
        ExpectPoint(d.curves[0].points[i], Read(f[0]), Read(f[4]));
        ExpectPoint(d.curves[1].points[i], Read(f[0]), Read(f[1]));
    }
    EXPECT_NEAR(d.curves[0].points[0].y, 99.0 / 109.0, 1e-15);
    EXPECT_EQ(d.curves[1].points[0].y, 0.5);
    EXPECT_FALSE(d.mark);
    EXPECT_TRUE(d.targets.empty());
    EXPECT_TRUE(chart::RoundsChart({}).curves.empty());
}

using Entries = std::vector<std::pair<const char*, const char*>>;

// A survey plan from the survey form's entries, as pravex-survey reads them.
survey::SurveyPlan PlanOf(const Entries& entries)
{
    forms::SurveyForm form;
    for (const auto& [key, text] : entries) form.Set(key, text);
    return std::get<survey::SurveyPlan>(form.Read());
}

struct SurveyCase {
    survey::SurveyPlan plan;
    survey::SurveyOutput out;
    std::vector<survey::SurveyRow> rows;
};

// 100 herds, 10 infected, HSe 0.9, HSp 0.99 and the entries more; the
// chart's m 1 to 40.
SurveyCase KnownSurvey(const Entries& more)
{
    Entries entries{{forms::kSurveyHerds, "100"}, {forms::kSurveyHerdPrevalence, "0.1"},
                    {forms::kSurveyHerdSens, "0.9"}, {forms::kSurveyHerdSpec, "0.99"}};
    entries.insert(entries.end(), more.begin(), more.end());
    SurveyCase c;
    c.plan = PlanOf(entries);
    c.out = *survey::AnswerSurvey(c.plan, nullptr);
    c.rows = *survey::SurveyChartRows(c.plan.pop, c.out.herdTest, c.plan.targets, 40, false);
    return c;
}

// The answer's CSV row (pravex-survey --format csv).
std::vector<std::string> AnswerRow(const survey::SurveyOutput& out)
{
    return CsvFields(out.csv.substr(out.csv.find('\n') + 1));
}

TEST(ToolCharts, SurveyChartHoldsTheRowsAndTheDesign)
{
    const SurveyCase c = KnownSurvey({});
    const chart::Description d = chart::SurveyChart(c.plan, c.out, c.rows);
    EXPECT_EQ(d.title, "Survey sensitivity and specificity at the cut-point k(m), herds sampled 1 to 40");
    EXPECT_EQ(d.axes.xTitle, "Herds sampled m");
    EXPECT_EQ(d.axes.yTitle, "Probability");
    ASSERT_EQ(d.curves.size(), 2u);
    EXPECT_EQ(d.curves[0].label, "SSe(m, k(m))");
    EXPECT_EQ(d.curves[1].label, "SSp(m, k(m))");
    ASSERT_EQ(d.curves[0].points.size(), 40u);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        ExpectPoint(d.curves[0].points[i], static_cast<double>(i + 1), c.rows[i].sens);
        ExpectPoint(d.curves[1].points[i], static_cast<double>(i + 1), c.rows[i].spec);
    }
    ASSERT_EQ(d.targets.size(), 2u);
    EXPECT_EQ(d.targets[0].label, "Target survey sensitivity 0.95");
    EXPECT_EQ(d.targets[1].label, "Target survey specificity 0.95");
    EXPECT_EQ(d.legendNote, "Curves at k(m), the smallest cut-point meeting the specificity target");
    // The design's m, k, SSe and SSp as the CSV gives them.
    const std::vector<std::string> csv = AnswerRow(c.out);
    ASSERT_TRUE(d.mark);
    EXPECT_EQ(d.mark->label, "Survey: m = " + csv[2] + ", k = " + csv[3]);
    ExpectPoint(d.mark->point, Read(csv[2]), Read(csv[4]));
    ASSERT_EQ(d.mark->morePoints.size(), 1u);
    ExpectPoint(d.mark->morePoints[0], Read(csv[2]), Read(csv[5]));
    EXPECT_TRUE(d.toolTips.empty());
}

// An evaluated survey is marked as such, at its own k.
TEST(ToolCharts, SurveyChartMarksTheSurveyEvaluated)
{
    const SurveyCase c = KnownSurvey({{forms::kSurveyHerdsSampled, "30"}, {forms::kSurveyHerdCut, "3"}});
    ASSERT_TRUE(c.out.evaluated);
    const chart::Description d = chart::SurveyChart(c.plan, c.out, c.rows);
    const std::vector<std::string> csv = AnswerRow(c.out);
    ASSERT_TRUE(d.mark);
    EXPECT_EQ(d.mark->label, "Survey evaluated: m = 30, k = 3 (its SSe and SSp)");
    ExpectPoint(d.mark->point, 30, Read(csv[4]));
    ExpectPoint(d.mark->morePoints.at(0), 30, Read(csv[5]));
}

TEST(ToolCharts, CostAxisEndsAboveTheDearestAtARoundValue)
{
    // dearest, then x 1.05 up to a multiple of a tenth of its power of ten.
    const std::pair<double, double> cases[] = {
        {1000, 1100},   // 1050, steps of 100
        {95, 100},      // 99.75, steps of 1
        {96, 110},      // 100.8, steps of 10
        {219912, 240000},  // 230907.6, steps of 10000
        {0, 1}, {-5, 1},
    };
    for (const auto& [dearest, top] : cases) EXPECT_EQ(chart::CostAxisTop(dearest), top) << dearest;
}

TEST(ToolCharts, CostChartHoldsTheCostTable)
{
    // The animal test (Se 0.9, Sp 0.99, exact, herds of 50, p* 0.1) at 100 a herd and
    // 2 an animal.
    const survey::SurveyPlan plan =
        PlanOf({{forms::kSurveyHerds, "100"}, {forms::kSurveyHerdPrevalence, "0.1"}, {forms::kSurveyHerdSize, "50"},
                {forms::kSurveyPrevalence, "0.1"}, {forms::kSurveyCostHerd, "100"}, {forms::kSurveyCostAnimal, "2"}});
    const survey::SurveyOutput out = *survey::AnswerSurvey(plan, nullptr);
    ASSERT_TRUE(out.leastCost);
    const std::vector<survey::CostChoice> table =
        *survey::LeastCostTable(plan.pop, plan.animal, plan.costs, plan.targets, plan.maxHerds);
    const chart::Description d = chart::CostChart(table, *out.leastCost);
    EXPECT_EQ(d.title, "The least cost for each number of animals a herd n");
    EXPECT_EQ(d.axes.xTitle, "Animals a herd n");
    EXPECT_EQ(d.axes.yTitle, "Cost");
    EXPECT_TRUE(d.axes.amountY);
    ASSERT_EQ(d.curves.size(), 1u);
    EXPECT_EQ(d.curves[0].label, "least cost at n");
    // pravex-survey --table --format csv's rows, those where a survey meets.
    std::stringstream csv(survey::CostTableCsv(table));
    std::string line;
    std::getline(csv, line);
    std::vector<chart::Point> expected;
    double dearest = 0;
    while (std::getline(csv, line)) {
        const std::vector<std::string> f = CsvFields(line);
        if (f.size() < 7 || f[6].empty()) continue;
        expected.push_back({Read(f[0]), Read(f[6])});
        dearest = std::max(dearest, Read(f[6]));
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(d.curves[0].points, expected);
    EXPECT_EQ(d.axes.yMax, chart::CostAxisTop(dearest));
    EXPECT_EQ(d.axes.yMin, 0);
    const std::vector<std::string> best = AnswerRow(out);
    ASSERT_TRUE(d.mark);
    EXPECT_EQ(d.mark->label, "Least cost: n = " + best[7] + ", c = " + best[8] + ", m = " + best[2]);
    ExpectPoint(d.mark->point, Read(best[7]), Read(best[11]));
}

}  // namespace
