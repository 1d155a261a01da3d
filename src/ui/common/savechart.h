// Save chart as PNG, SVG or PDF: the one action behind every window's
// Save chart button.
#pragma once

#include <QString>

class QWidget;

namespace pravex {

class ChartView;

// Asks for the file (the dialog starts in the folder where the last chart
// was saved, else the user's documents folder, with the name given), writes
// the chart, and shows the cause when it cannot. Returns the file written,
// or a null string.
QString SaveChartAs(QWidget* parent, ChartView& view, const QString& suggestedName);

}  // namespace pravex
