// A chart description drawn in a chart view: its curves, targets, mark,
// axes, legend note and tooltip rows as the view's data and tooltip.
#pragma once

#include "charts/chartview.h"
#include "session/chartdescription.h"

namespace pravex {

// The view's data for the description, every number and text as it is.
ChartData ChartDataOf(const chart::Description& description);

// Shows the description in the view; with tooltip rows the tooltip at an x
// of the curves' points is that row's text (none where no row has that x),
// without them the view's own.
void ShowChart(ChartView& view, const chart::Description& description);

}  // namespace pravex
