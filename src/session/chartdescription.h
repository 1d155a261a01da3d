// What a Tools window's chart shows, without widgets: curves of (x, y)
// points, horizontal target lines, one marked thing, the axes' titles and
// ends, a note under the legend and the tooltip's rows. Each kind of thing
// takes its own style where it is drawn (curves solid, targets dashed, the
// mark a large dot), so the description names things by their role only.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pravex::chart {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Curve {
    std::string label;
    std::vector<Point> points;  // in increasing x
};

// A horizontal line across the whole x range, such as a target probability.
struct Target {
    std::string label;
    double y = 0;
};

// One marked thing (a design, a survey) under one legend entry: its point
// and any further points of the same thing (its other figures).
struct Mark {
    std::string label;
    Point point;
    std::vector<Point> morePoints;
};

struct Axes {
    std::string xTitle;
    std::string yTitle;
    bool wholeX = true;         // x values are counts: ticks and labels on whole numbers
    bool tickAtFirstX = false;  // whole ticks counted from the first x, not from 0
    double yMin = 0;
    double yMax = 1;
    // y values are amounts (costs): round steps and whole labels with their
    // thousands separated, not probabilities.
    bool amountY = false;
};

// The tooltip's text at an x of the curves' points.
struct ToolTipRow {
    double x = 0;
    std::string text;
};

struct Description {
    std::string title;
    Axes axes;
    std::vector<Curve> curves;
    std::vector<Target> targets;
    std::optional<Mark> mark;
    // A last legend entry, with no marker: what the curves stand for where
    // their labels cannot say it.
    std::string legendNote;
    // In increasing x. Empty: the tooltip gives the x axis's title and x,
    // then each curve's label and value there.
    std::vector<ToolTipRow> toolTips;
};

}  // namespace pravex::chart
