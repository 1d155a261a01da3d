// The Tools windows' charts as descriptions, built from the tools' answers
// (the same figures the tools' CSV gives), for any window or file to draw.
#pragma once

#include <optional>
#include <vector>

#include "design/design.h"
#include "interpret/interpret.h"
#include "session/chartdescription.h"
#include "survey/surveyanswer.h"

namespace pravex::chart {

// A number as the chart's labels write it: six significant digits, trailing
// zeros dropped, an exponent only below 1e-4 or from 1e6 ("0.95", "1e-05"),
// a point for the decimals in every locale.
std::string LabelNumber(double x);

// HSe(n, c(n)) and HSp(n, c(n)) against n over the rows (in order of n), the
// targets, the design when one is found, and for each row its n, c and
// values beside the targets as the answer words them.
Description DesignChart(const design::DesignInputs& in, const design::DesignAnswer& answer,
                        const std::vector<design::DesignRow>& rows);

// P(at most x | infected at p) against p, the alpha line, and the freedom
// prevalence marked where the paragraph gives it within the curve.
Description InterpretChart(const interpret::InterpretInputs& in, const interpret::Interpretation& answer,
                           const std::vector<interpret::CurvePoint>& curve);

// The probability free and the prior against the round; no curves until a
// round has a probability free.
Description RoundsChart(const std::vector<interpret::RoundRow>& rows);

// The survey marked on the Survey chart: the one evaluated, designed or of
// least cost.
std::optional<survey::SurveyRow> MarkedSurvey(const survey::SurveyOutput& out);

// SSe(m, k(m)) and SSp(m, k(m)) against m over the rows (not empty), the
// plan's targets and the marked survey's own SSe and SSp.
Description SurveyChart(const survey::SurveyPlan& plan, const survey::SurveyOutput& out,
                        const std::vector<survey::SurveyRow>& rows);

// The least cost against n for each n where some survey meets, the least of
// them marked, on an axis of amounts from 0 to just above the dearest.
Description CostChart(const std::vector<survey::CostChoice>& rows, const survey::CostChoice& best);

// The top of the cost axis: above the dearest point by a twentieth, up to
// the next multiple of a tenth of its power of ten (219912 becomes 220000),
// so that the axis' labels are round; 1 without a positive cost.
double CostAxisTop(double dearest);

}  // namespace pravex::chart
