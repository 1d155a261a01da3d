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
#include <vector>

#include "design/design.h"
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

}  // namespace
