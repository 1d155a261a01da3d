#include "ui/common/chartshow.h"

#include <algorithm>
#include <memory>

namespace pravex {

namespace {

QPointF PointOf(const chart::Point& p) { return QPointF(p.x, p.y); }

QList<QPointF> PointsOf(const std::vector<chart::Point>& points)
{
    QList<QPointF> list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const chart::Point& p : points) list.append(PointOf(p));
    return list;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ChartData ChartDataOf(const chart::Description& description)
{
    ChartData data;
    data.title = Text(description.title);
    data.xTitle = Text(description.axes.xTitle);
    data.yTitle = Text(description.axes.yTitle);
    data.wholeX = description.axes.wholeX;
    data.tickAtFirstX = description.axes.tickAtFirstX;
    data.yMin = description.axes.yMin;
    data.yMax = description.axes.yMax;
    data.wholeY = description.axes.amountY;
    for (const chart::Curve& curve : description.curves) data.curves.push_back({Text(curve.label), PointsOf(curve.points)});
    for (const chart::Target& target : description.targets) data.targets.push_back({Text(target.label), target.y});
    if (const std::optional<chart::Mark>& mark = description.mark)
        data.mark = ChartMark{Text(mark->label), PointOf(mark->point), PointsOf(mark->morePoints)};
    data.legendNote = Text(description.legendNote);
    return data;
}

void ShowChart(ChartView& view, const chart::Description& description)
{
    view.SetData(ChartDataOf(description));
    if (description.toolTips.empty()) {
        view.SetToolTipText(nullptr);
        return;
    }
    auto rows = std::make_shared<const std::vector<chart::ToolTipRow>>(description.toolTips);
    view.SetToolTipText([rows](const ChartData&, const ChartPointValues& values) {
        const auto at = std::lower_bound(rows->begin(), rows->end(), values.x,
                                         [](const chart::ToolTipRow& row, double x) { return row.x < x; });
        return at != rows->end() && at->x == values.x ? QString::fromStdString(at->text) : QString();
    });
}

}  // namespace pravex
