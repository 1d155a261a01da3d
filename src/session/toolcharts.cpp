#include "session/toolcharts.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <initializer_list>
#include <string>

#include "design/paragraph.h"
#include "design/shownvalue.h"

namespace pravex::chart {

namespace {

constexpr char kValueAxis[] = "Probability";
constexpr int kLabelDigits = 6;  // significant digits of a number in a label

constexpr char kDesignTitle[] = "Herd sensitivity and specificity at the cut-point c(n), sample sizes 1 to %1";
constexpr char kSampleSizeAxis[] = "Sample size n";
constexpr char kHseCurve[] = "HSe(n, c(n))";
constexpr char kHspCurve[] = "HSp(n, c(n))";
constexpr char kTargetSensLine[] = "Target herd sensitivity %1";
constexpr char kTargetSpecLine[] = "Target herd specificity %1";
constexpr char kDesignMark[] = "Design: n = %1, c = %2";
constexpr char kDesignToolTip[] = "n = %1, c = %2\nHSe = %3\nHSp = %4";
constexpr int kToolTipDecimals = 6;

constexpr char kInterpretTitle[] = "P(%1 or fewer reactors | infected) against the design prevalence";
constexpr char kPrevalenceAxis[] = "Design prevalence p";
constexpr char kAtMostCurve[] = "P(at most %1 | infected at p)";  // the count of reactors
constexpr char kAlphaLine[] = "alpha %1";
constexpr char kFreedomMark[] = "Shown free from p = %1";

constexpr char kRoundsTitle[] = "Probability of freedom over the rounds";
constexpr char kRoundAxis[] = "Round";
constexpr char kFreeCurve[] = "Probability free";
constexpr char kPriorCurve[] = "Prior free";

constexpr char kSurveyTitle[] = "Survey sensitivity and specificity at the cut-point k(m), herds sampled 1 to %1";
constexpr char kHerdsAxis[] = "Herds sampled m";
constexpr char kSseCurve[] = "SSe(m, k(m))";
constexpr char kSspCurve[] = "SSp(m, k(m))";
constexpr char kTargetSurveySensLine[] = "Target survey sensitivity %1";
constexpr char kTargetSurveySpecLine[] = "Target survey specificity %1";
constexpr char kSurveyMark[] = "Survey: m = %1, k = %2";
constexpr char kEvaluatedMark[] = "Survey evaluated: m = %1, k = %2 (its SSe and SSp)";
constexpr char kCurvesNote[] = "Curves at k(m), the smallest cut-point meeting the specificity target";

constexpr char kCostTitle[] = "The least cost for each number of animals a herd n";
constexpr char kAnimalsAxis[] = "Animals a herd n";
constexpr char kCostAxis[] = "Cost";
constexpr char kCostCurve[] = "least cost at n";
constexpr char kCostMark[] = "Least cost: n = %1, c = %2, m = %3";
constexpr double kCostHeadroom = 1.05;  // room above the dearest point

// The pattern with %1, %2, ... replaced by the values in turn.
std::string Filled(const char* pattern, std::initializer_list<std::string> values)
{
    std::string text = pattern;
    int number = 1;
    for (const std::string& value : values) {
        const std::string place = "%" + std::to_string(number++);
        const std::size_t at = text.find(place);
        if (at != std::string::npos) text.replace(at, place.size(), value);
    }
    return text;
}

std::string Whole(std::int64_t n) { return std::to_string(n); }

}  // namespace

std::string LabelNumber(double x)
{
    // As printf's %g in the C locale, whatever the user's locale.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, x, std::chars_format::general, kLabelDigits).ptr);
}

Description DesignChart(const design::DesignInputs& in, const design::DesignAnswer& answer,
                        const std::vector<design::DesignRow>& rows)
{
    Description chart;
    chart.title = Filled(kDesignTitle, {Whole(rows.empty() ? 0 : rows.back().sampleSize)});
    chart.axes.xTitle = kSampleSizeAxis;
    chart.axes.yTitle = kValueAxis;
    Curve hse{kHseCurve, {}}, hsp{kHspCurve, {}};
    hse.points.reserve(rows.size());
    hsp.points.reserve(rows.size());
    chart.toolTips.reserve(rows.size());
    for (const design::DesignRow& row : rows) {
        hse.points.push_back({static_cast<double>(row.sampleSize), row.hsens});
        hsp.points.push_back({static_cast<double>(row.sampleSize), row.hspec});
        // Beside the target lines: never on the other side of a target from
        // the row's verdict (HSp at c(n) reaches its target by the
        // definition of c(n)).
        chart.toolTips.push_back(
            {static_cast<double>(row.sampleSize),
             Filled(kDesignToolTip, {Whole(row.sampleSize), Whole(row.cutPoint),
                                     design::ShownProbability(row.hsens, in.targetSens, row.meets, kToolTipDecimals),
                                     design::ShownProbability(row.hspec, in.targetSpec, true, kToolTipDecimals)})});
    }
    chart.curves = {std::move(hse), std::move(hsp)};
    chart.targets = {{Filled(kTargetSensLine, {LabelNumber(in.targetSens)}), in.targetSens},
                     {Filled(kTargetSpecLine, {LabelNumber(in.targetSpec)}), in.targetSpec}};
    if (answer.found) {
        const design::DesignRow& d = answer.design;
        chart.mark = Mark{Filled(kDesignMark, {Whole(d.sampleSize), Whole(d.cutPoint)}),
                          {static_cast<double>(d.sampleSize), d.hsens}, {}};
    }
    return chart;
}

Description InterpretChart(const interpret::InterpretInputs& in, const interpret::Interpretation& answer,
                           const std::vector<interpret::CurvePoint>& curve)
{
    Description chart;
    chart.title = Filled(kInterpretTitle, {Whole(in.reactors)});
    chart.axes.xTitle = kPrevalenceAxis;
    chart.axes.yTitle = kValueAxis;
    chart.axes.wholeX = false;
    Curve atMost{Filled(kAtMostCurve, {design::Counted(in.reactors, "reactor", "reactors")}), {}};
    atMost.points.reserve(curve.size());
    for (const interpret::CurvePoint& p : curve) atMost.points.push_back({p.prevalence, p.atMost});
    chart.curves = {std::move(atMost)};
    chart.targets = {{Filled(kAlphaLine, {LabelNumber(in.alpha)}), in.alpha}};
    // Marked only where the paragraph gives it.
    const std::optional<double> f = interpret::WordedFreedomPrevalence(in, answer);
    if (f && !curve.empty() && *f <= curve.back().prevalence) {
        const auto at = std::lower_bound(curve.begin(), curve.end(), *f,
                                         [](const interpret::CurvePoint& p, double x) { return p.prevalence < x; });
        const double y = at == curve.end() ? in.alpha : at->atMost;
        // The paragraph's value, so that the legend is as true of it as the words.
        chart.mark = Mark{Filled(kFreedomMark, {interpret::FreedomPrevalenceText(*f)}), {*f, y}, {}};
    }
    return chart;
}

Description RoundsChart(const std::vector<interpret::RoundRow>& rows)
{
    Description chart;
    chart.title = kRoundsTitle;
    chart.axes.xTitle = kRoundAxis;
    chart.axes.yTitle = kValueAxis;
    Curve free{kFreeCurve, {}}, prior{kPriorCurve, {}};
    for (const interpret::RoundRow& row : rows) {
        if (row.priorFree) prior.points.push_back({static_cast<double>(row.round), *row.priorFree});
        if (row.probabilityFree) free.points.push_back({static_cast<double>(row.round), *row.probabilityFree});
    }
    if (!free.points.empty()) chart.curves = {std::move(free), std::move(prior)};
    return chart;
}

std::optional<survey::SurveyRow> MarkedSurvey(const survey::SurveyOutput& out)
{
    if (out.evaluated) return out.evaluated;
    if (out.design && out.design->found) return out.design->design;
    if (out.leastCost) return out.leastCost->survey.design;
    return std::nullopt;
}

Description SurveyChart(const survey::SurveyPlan& plan, const survey::SurveyOutput& out,
                        const std::vector<survey::SurveyRow>& rows)
{
    Description chart;
    chart.title = Filled(kSurveyTitle, {Whole(rows.empty() ? 0 : rows.back().herdsSampled)});
    chart.axes.xTitle = kHerdsAxis;
    chart.axes.yTitle = kValueAxis;
    Curve sse{kSseCurve, {}}, ssp{kSspCurve, {}};
    for (const survey::SurveyRow& row : rows) {
        sse.points.push_back({static_cast<double>(row.herdsSampled), row.sens});
        ssp.points.push_back({static_cast<double>(row.herdsSampled), row.spec});
    }
    chart.curves = {std::move(sse), std::move(ssp)};
    chart.targets = {{Filled(kTargetSurveySensLine, {LabelNumber(plan.targets.sens)}), plan.targets.sens},
                     {Filled(kTargetSurveySpecLine, {LabelNumber(plan.targets.spec)}), plan.targets.spec}};
    chart.legendNote = kCurvesNote;
    // The survey's own SSe and SSp: an evaluated one's k need not be k(m),
    // so that its figures lie off the curves.
    if (const std::optional<survey::SurveyRow> m = MarkedSurvey(out)) {
        const double x = m->herdsSampled;
        chart.mark = Mark{Filled(out.evaluated ? kEvaluatedMark : kSurveyMark, {Whole(m->herdsSampled), Whole(m->cutPoint)}),
                          {x, m->sens}, {{x, m->spec}}};
    }
    return chart;
}

double CostAxisTop(double dearest)
{
    if (!(dearest > 0)) return 1;
    const double top = dearest * kCostHeadroom;
    const double step = std::pow(10.0, std::floor(std::log10(top)) - 1);
    return std::ceil(top / step) * step;
}

Description CostChart(const std::vector<survey::CostChoice>& rows, const survey::CostChoice& best)
{
    Description chart;
    chart.title = kCostTitle;
    chart.axes.xTitle = kAnimalsAxis;
    chart.axes.yTitle = kCostAxis;
    Curve cost{kCostCurve, {}};
    double dearest = best.cost;
    for (const survey::CostChoice& c : rows) {
        if (!c.survey.found) continue;
        cost.points.push_back({static_cast<double>(c.sampleSize), c.cost});
        dearest = std::max(dearest, c.cost);
    }
    chart.axes.yMax = CostAxisTop(dearest);
    chart.axes.amountY = true;
    chart.curves = {std::move(cost)};
    chart.mark = Mark{Filled(kCostMark, {Whole(best.sampleSize), Whole(best.cutPoint), Whole(best.survey.design.herdsSampled)}),
                      {static_cast<double>(best.sampleSize), best.cost}, {}};
    return chart;
}

}  // namespace pravex::chart
