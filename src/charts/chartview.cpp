#include "charts/chartview.h"

#include <QCategoryAxis>
#include <QChart>
#include <QFontMetrics>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

namespace pravex {

namespace {

constexpr int kCurvePenWidth = 2;
constexpr int kTargetPenWidth = 1;
constexpr qreal kMarkSize = 12;
// Below this many points a curve also shows its points: a curve of one or
// two points is otherwise hard to see or not drawn at all.
constexpr qsizetype kPointsShownBelow = 40;
constexpr int kWholeTicksWanted = 8;  // about this many ticks on a count axis
constexpr int kValueTicks = 6;        // 0, 0.2, ... 1 on the probability axis
constexpr int kAmountSteps = 5;       // at most this many steps on an amount axis
constexpr char kThousands = ',';
constexpr int kGroupDigits = 3;
constexpr int kToolTipDecimals = 6;
constexpr qreal kLegendLineSpacing = 1.5;  // a legend row, in lines of its font
constexpr qreal kLegendMarkerShare = 0.8;  // a legend marker's side, in lines of its font
constexpr char kWholeLabelFormat[] = "%d";
constexpr char kValueLabelFormat[] = "%.1f";
// Curves, then target lines, take these in turn: the theme's own five would
// give a sixth curve the first one's colour.
constexpr std::array<const char*, 10> kPalette{"#1a1a1a", "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728",
                                               "#9467bd", "#8c564b", "#e377c2", "#17becf", "#bcbd22"};

QColor PaletteColour(std::size_t index)
{
    return QColor(QString::fromLatin1(kPalette[index % kPalette.size()]));
}

// The smallest whole step of 1, 2 or 5 times a power of ten that gives at
// most about kWholeTicksWanted ticks over the span.
double WholeTickStep(double span)
{
    double step = 1;
    for (;;) {
        for (double factor : {1.0, 2.0, 5.0})
            if (span / (step * factor) <= kWholeTicksWanted) return step * factor;
        step *= 10;
    }
}

// The smallest step of 1, 2 or 5 times a power of ten that takes at most
// `steps` steps over the span (span > 0).
double RoundStep(double span, int steps)
{
    double step = std::pow(10.0, std::floor(std::log10(span / steps)));
    for (;;) {
        for (double factor : {1.0, 2.0, 5.0})
            if (span / (step * factor) <= steps) return step * factor;
        step *= 10;
    }
}

// The index of the point whose x lies nearest to x, in points sorted by x.
qsizetype NearestIndex(const QList<QPointF>& points, double x)
{
    const auto above = std::lower_bound(points.begin(), points.end(), x,
                                        [](const QPointF& p, double value) { return p.x() < value; });
    if (above == points.begin()) return 0;
    if (above == points.end()) return points.size() - 1;
    const auto below = above - 1;
    return (x - below->x() <= above->x() - x ? below : above) - points.begin();
}

constexpr char kJoinedLabels[] = " = ";

}  // namespace

QString GroupedWhole(double x)
{
    const long long whole = std::llround(x);
    QString digits = QString::number(whole < 0 ? -whole : whole);
    for (qsizetype at = digits.size() - kGroupDigits; at > 0; at -= kGroupDigits) digits.insert(at, QLatin1Char(kThousands));
    return whole < 0 ? QLatin1Char('-') + digits : digits;
}

std::vector<int> CoincidingWith(const std::vector<ChartCurve>& curves)
{
    std::vector<int> first(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        first[i] = static_cast<int>(i);
        for (std::size_t j = 0; j < i; ++j)
            if (first[j] == static_cast<int>(j) && curves[j].points == curves[i].points) {
                first[i] = static_cast<int>(j);
                break;
            }
    }
    return first;
}

namespace {

// The labels of every curve that coincides with curve index, joined.
QString JoinedLabels(const std::vector<ChartCurve>& curves, const std::vector<int>& first, int index)
{
    QString label;
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (first[i] == index) label += (label.isEmpty() ? QString() : QLatin1String(kJoinedLabels)) + curves[i].label;
    return label;
}

}  // namespace

QString ChartView::ShownLabel(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < shownLabels_.size() ? shownLabels_[index] : QString();
}

ChartView::ChartView(QWidget* parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    SetData({});
}

void ChartView::SetData(ChartData newData)
{
    data_ = std::move(newData);
    curveSeries_.clear();
    targetSeries_.clear();
    markSeries_ = nullptr;
    // The view releases its old chart without deleting it.
    QChart* old = chart();
    auto* fresh = new QChart;
    fresh->setTitle(data_.title);
    fresh->legend()->setAlignment(Qt::AlignBottom);
    setChart(fresh);
    delete old;

    double xMin = 0, xMax = 1;
    bool any = false;
    for (const ChartCurve& curve : data_.curves)
        for (const QPointF& p : curve.points) {
            xMin = any ? std::min(xMin, p.x()) : p.x();
            xMax = any ? std::max(xMax, p.x()) : p.x();
            any = true;
        }
    if (data_.mark) {
        QList<QPointF> marked = data_.mark->morePoints;
        marked.prepend(data_.mark->point);
        for (const QPointF& p : marked) {
            xMin = any ? std::min(xMin, p.x()) : p.x();
            xMax = any ? std::max(xMax, p.x()) : p.x();
            any = true;
        }
    }
    // A single x still needs a range to draw in.
    if (xMax <= xMin) {
        xMin -= 1;
        xMax += 1;
    }
    BuildAxes(xMin, xMax);
    AddCurves();
    AddTargets(xMin, xMax);
    AddMark();
    BuildLegend();
}

// Qt's legend keeps to one row and cuts the labels that do not fit it; this
// one flows its entries along the chart's foot and wraps them onto as many
// rows as they need.
void ChartView::BuildLegend()
{
    chart()->legend()->hide();
    legend_.clear();  // the old chart's items went with it
    auto add = [this](const QString& label, const std::optional<QColor>& colour) {
        auto* marker = new QGraphicsRectItem(chart());
        if (colour) {
            marker->setBrush(*colour);
            marker->setPen(QPen(Qt::black, 0));
        } else {
            marker->setPen(Qt::NoPen);  // a note: its room kept, nothing drawn
        }
        auto* text = new QGraphicsSimpleTextItem(label, chart());
        text->setFont(chart()->legend()->font());
        text->setBrush(chart()->legend()->labelColor());
        legend_.push_back({marker, text});
    };
    for (std::size_t i = 0; i < curveSeries_.size(); ++i)
        if (!shownLabels_[i].isEmpty()) add(shownLabels_[i], curveSeries_[i]->pen().color());
    for (std::size_t i = 0; i < targetSeries_.size(); ++i) add(data_.targets[i].label, targetSeries_[i]->pen().color());
    if (markSeries_) add(data_.mark->label, markSeries_->color());
    if (!data_.legendNote.isEmpty()) add(data_.legendNote, std::nullopt);
    LayOutLegend();
}

void ChartView::LayOutLegend()
{
    if (legend_.empty()) return;
    const QFontMetrics metrics(legend_.front().text->font());
    const qreal line = metrics.height() * kLegendLineSpacing;
    const qreal box = metrics.height() * kLegendMarkerShare;
    const qreal gap = metrics.height();
    const qreal width = chart()->size().width() - 2 * gap;
    // Rows first, then the rows placed upwards from the chart's foot.
    std::vector<std::vector<std::size_t>> rows(1);
    qreal used = 0;
    for (std::size_t i = 0; i < legend_.size(); ++i) {
        const qreal entry = box + gap / 2 + legend_[i].text->boundingRect().width();
        if (!rows.back().empty() && used + gap + entry > width) {
            rows.emplace_back();
            used = 0;
        }
        used += (rows.back().empty() ? 0 : gap) + entry;
        rows.back().push_back(i);
    }
    legendRows_ = static_cast<int>(rows.size());
    const qreal rowCount = legendRows_;
    const qreal top = chart()->size().height() - gap / 2 - line * rowCount;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        qreal rowWidth = -gap;
        for (std::size_t i : rows[r]) rowWidth += gap + box + gap / 2 + legend_[i].text->boundingRect().width();
        qreal x = std::max(gap, (chart()->size().width() - rowWidth) / 2);
        const qreal y = top + line * static_cast<qreal>(r);
        for (std::size_t i : rows[r]) {
            legend_[i].marker->setRect(x, y + (line - box) / 2, box, box);
            x += box + gap / 2;
            legend_[i].text->setPos(x, y + (line - legend_[i].text->boundingRect().height()) / 2);
            x += legend_[i].text->boundingRect().width() + gap;
        }
    }
    QMargins margins = chart()->margins();
    margins.setBottom(static_cast<int>(std::ceil(line * rowCount + gap / 2)));
    chart()->setMargins(margins);
}

QStringList ChartView::LegendLabels() const
{
    QStringList labels;
    for (const LegendEntry& entry : legend_) labels << entry.text->text();
    return labels;
}

void ChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    LayOutLegend();
}

namespace {

// An axis of amounts over at least low to high, labelled at each multiple of
// a round step: from the last multiple at or below low to the first at or
// above high.
QValueAxis* AmountAxis(double low, double high)
{
    auto* axis = new QCategoryAxis;
    const double step = RoundStep(high > low ? high - low : 1, kAmountSteps);
    const double first = std::floor(low / step), last = std::ceil(high / step);
    axis->setStartValue(first * step);
    for (double k = first; k <= last; ++k) axis->append(GroupedWhole(k * step), k * step);
    axis->setRange(first * step, last * step);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    return axis;
}

}  // namespace

void ChartView::BuildAxes(double xMin, double xMax)
{
    axisX_ = new QValueAxis;
    axisX_->setTitleText(data_.xTitle);
    axisX_->setRange(xMin, xMax);
    if (data_.wholeX) {
        axisX_->setLabelFormat(QString::fromLatin1(kWholeLabelFormat));
        axisX_->setTickType(QValueAxis::TicksDynamic);
        axisX_->setTickAnchor(data_.tickAtFirstX ? xMin : 0);
        axisX_->setTickInterval(WholeTickStep(xMax - xMin));
    }
    axisY_ = data_.wholeY ? AmountAxis(data_.yMin, data_.yMax) : new QValueAxis;
    axisY_->setTitleText(data_.yTitle);
    if (!data_.wholeY) {
        axisY_->setRange(data_.yMin, data_.yMax);
        axisY_->setTickCount(kValueTicks);
        axisY_->setLabelFormat(QString::fromLatin1(kValueLabelFormat));
    }
    chart()->addAxis(axisX_, Qt::AlignBottom);
    chart()->addAxis(axisY_, Qt::AlignLeft);
}

// A curve that coincides with an earlier one is drawn in that one's colour
// (it lies on top of it) and left out of the legend, where the earlier one
// names both.
void ChartView::AddCurves()
{
    const std::vector<int> first = CoincidingWith(data_.curves);
    shownLabels_.assign(data_.curves.size(), QString());
    for (std::size_t i = 0; i < data_.curves.size(); ++i)
        if (first[i] == static_cast<int>(i)) shownLabels_[i] = JoinedLabels(data_.curves, first, first[i]);
    for (std::size_t i = 0; i < data_.curves.size(); ++i) {
        const ChartCurve& curve = data_.curves[i];
        auto* series = new QLineSeries;
        series->setName(first[i] == static_cast<int>(i) ? shownLabels_[i] : curve.label);
        series->replace(curve.points);
        series->setPointsVisible(curve.points.size() < kPointsShownBelow);
        chart()->addSeries(series);
        QPen pen(PaletteColour(static_cast<std::size_t>(first[i])));
        pen.setWidth(kCurvePenWidth);
        series->setPen(pen);
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
        curveSeries_.push_back(series);
    }
}

void ChartView::AddTargets(double xMin, double xMax)
{
    for (const ChartTarget& target : data_.targets) {
        auto* series = new QLineSeries;
        series->setName(target.label);
        series->append(xMin, target.y);
        series->append(xMax, target.y);
        chart()->addSeries(series);
        QPen pen(Qt::DashLine);
        pen.setWidth(kTargetPenWidth);
        pen.setColor(PaletteColour(curveSeries_.size() + targetSeries_.size()));
        series->setPen(pen);
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
        targetSeries_.push_back(series);
    }
}

void ChartView::AddMark()
{
    if (!data_.mark) return;
    markSeries_ = new QScatterSeries;
    markSeries_->setName(data_.mark->label);
    markSeries_->setMarkerSize(kMarkSize);
    markSeries_->setColor(PaletteColour(curveSeries_.size() + targetSeries_.size()));
    markSeries_->append(data_.mark->point);
    markSeries_->append(data_.mark->morePoints);
    chart()->addSeries(markSeries_);
    markSeries_->attachAxis(axisX_);
    markSeries_->attachAxis(axisY_);
}

QLineSeries* ChartView::CurveSeries(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < curveSeries_.size() ? curveSeries_[index] : nullptr;
}

QLineSeries* ChartView::TargetSeries(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < targetSeries_.size() ? targetSeries_[index] : nullptr;
}

std::optional<ChartPointValues> ChartView::ValuesNear(QPointF value) const
{
    std::optional<double> nearest;
    for (const ChartCurve& curve : data_.curves) {
        if (curve.points.isEmpty()) continue;
        const double x = curve.points[NearestIndex(curve.points, value.x())].x();
        if (!nearest || std::abs(x - value.x()) < std::abs(*nearest - value.x())) nearest = x;
    }
    if (!nearest) return std::nullopt;
    ChartPointValues values;
    values.x = *nearest;
    for (std::size_t i = 0; i < data_.curves.size(); ++i) {
        const QList<QPointF>& points = data_.curves[i].points;
        if (points.isEmpty()) continue;
        const QPointF& p = points[NearestIndex(points, values.x)];
        if (p.x() == values.x) values.curves.emplace_back(static_cast<int>(i), p.y());
    }
    return values;
}

QString ChartView::ToolTipAt(QPoint widgetPoint) const
{
    if (curveSeries_.empty()) return {};
    const QPointF inChart = chart()->mapFromScene(mapToScene(widgetPoint));
    if (!chart()->plotArea().contains(inChart)) return {};
    const std::optional<ChartPointValues> values = ValuesNear(chart()->mapToValue(inChart, curveSeries_.front()));
    if (!values) return {};
    return toolTipText_ ? toolTipText_(data_, *values) : DefaultToolTipText(data_, *values);
}

QString ChartView::DefaultToolTipText(const ChartData& shown, const ChartPointValues& values)
{
    QString text = shown.xTitle + QLatin1Char(' ') +
                   (shown.wholeX ? QString::number(std::llround(values.x)) : QString::number(values.x));
    // Coinciding curves once, under their joined names.
    const std::vector<int> first = CoincidingWith(shown.curves);
    for (const auto& [index, y] : values.curves) {
        if (first[static_cast<std::size_t>(index)] != index) continue;
        text += QLatin1Char('\n') + JoinedLabels(shown.curves, first, index) + QLatin1String(": ") +
                QString::number(y, 'f', kToolTipDecimals);
    }
    return text;
}

void ChartView::ShowToolTip(QPoint widgetPoint, QPoint globalPoint)
{
    const QString text = ToolTipAt(widgetPoint);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPoint, text, this);
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    QChartView::mouseMoveEvent(event);
    ShowToolTip(event->position().toPoint(), event->globalPosition().toPoint());
}

bool ChartView::viewportEvent(QEvent* event)
{
    // The pointer's rest asks for a tooltip: the scene would answer with its
    // items' tooltips, none, and hide this one.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        ShowToolTip(help->pos(), help->globalPos());
        return true;
    }
    return QChartView::viewportEvent(event);
}

void ChartView::leaveEvent(QEvent* event)
{
    QToolTip::hideText();
    QChartView::leaveEvent(event);
}

}  // namespace pravex
