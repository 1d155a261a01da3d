// A chart of probabilities: curves of (x, y) points, each with its label in
// the legend, optional horizontal target lines and one marked point, and a
// tooltip that gives every curve's value at the x under the pointer.
//
// The windows fill a ChartData and hand it over whole; the view keeps the
// data, so a tooltip or a test reads the very numbers that were drawn.
#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace pravex {

struct ChartCurve {
    QString label;
    QList<QPointF> points;  // in increasing x
};

// A horizontal line across the whole x range, such as a target probability.
struct ChartTarget {
    QString label;
    double y = 0;
};

// One marked thing (a design, a survey) under one legend entry: its point
// and any further points of the same thing (its other figures).
struct ChartMark {
    QString label;
    QPointF point;
    QList<QPointF> morePoints;
};

struct ChartData {
    QString title;
    // A line under the chart in a saved file (the scenario it was drawn
    // from); not shown in the window, which says it elsewhere.
    QString caption;
    QString xTitle;
    QString yTitle;
    bool wholeX = true;  // x values are counts: ticks and labels on whole numbers
    bool tickAtFirstX = false;  // whole ticks counted from the first x, not from 0, so it is labelled
    double yMin = 0;
    double yMax = 1;
    // y values are amounts (costs): the axis runs to a multiple of a round
    // step (1, 2 or 5 times a power of ten) and labels whole numbers with
    // thousands separated by commas (1,300,000), not probabilities' "%.1f".
    bool wholeY = false;
    std::vector<ChartCurve> curves;
    std::vector<ChartTarget> targets;
    std::optional<ChartMark> mark;
    // A last legend entry, with no marker: what the curves stand for where
    // their labels cannot say it.
    QString legendNote;
};

// The values under the pointer: the x nearest to it among the curves' points
// and, for each curve that has a point there, its index and y.
struct ChartPointValues {
    double x = 0;
    std::vector<std::pair<int, double>> curves;
};

class ChartView : public QChartView {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);

    void SetData(ChartData newData);
    const ChartData& Data() const { return data_; }

    // The series drawn for the data, in the order of its curves and targets;
    // the mark's series, or null without a mark.
    QLineSeries* CurveSeries(int index) const;
    QLineSeries* TargetSeries(int index) const;
    QScatterSeries* MarkSeries() const { return markSeries_; }
    QValueAxis* AxisX() const { return axisX_; }
    QValueAxis* AxisY() const { return axisY_; }

    // The values at the point of the chart (in chart values, not pixels);
    // nothing when the chart holds no points.
    std::optional<ChartPointValues> ValuesNear(QPointF value) const;
    // The tooltip's text at a point of the widget; empty outside the plot.
    QString ToolTipAt(QPoint widgetPoint) const;
    // Replaces the tooltip's text; by default the x axis's title and x, then
    // each curve's label and value.
    using ToolTipText = std::function<QString(const ChartData&, const ChartPointValues&)>;
    void SetToolTipText(ToolTipText text) { toolTipText_ = std::move(text); }

    static QString DefaultToolTipText(const ChartData& shown, const ChartPointValues& values);

    // The legend's entries as laid out (the note last), and how many rows
    // they take: they flow along the foot and wrap onto further rows, never
    // cut.
    QStringList LegendLabels() const;
    int LegendRows() const { return legendRows_; }

    // A curve's name in the legend and the tooltip: its label, joined by
    // " = " with those of the later curves that coincide with it (the same
    // points, which would otherwise hide it); empty for such a later curve.
    QString ShownLabel(int index) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void BuildAxes(double xMin, double xMax);
    void AddCurves();
    void AddTargets(double xMin, double xMax);
    void AddMark();
    void ShowToolTip(QPoint widgetPoint, QPoint globalPoint);
    void BuildLegend();
    void LayOutLegend();

    ChartData data_;
    std::vector<QLineSeries*> curveSeries_;
    std::vector<QLineSeries*> targetSeries_;
    QScatterSeries* markSeries_ = nullptr;
    QValueAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    ToolTipText toolTipText_;
    std::vector<QString> shownLabels_;
    struct LegendEntry {
        QGraphicsRectItem* marker;
        QGraphicsSimpleTextItem* text;
    };
    std::vector<LegendEntry> legend_;
    int legendRows_ = 0;
};

// A whole number with its thousands separated by commas ("1,300,000",
// "-5,000"), whatever the user's locale: the round value of x.
QString GroupedWhole(double x);

// For each curve the index of the first curve whose points are the same as
// its own (its own index when none before it is).
std::vector<int> CoincidingWith(const std::vector<ChartCurve>& curves);

}  // namespace pravex
