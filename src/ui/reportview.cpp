#include "reportview.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace pravex {

namespace {

int ClampToInt(std::size_t n)
{
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

}  // namespace

ReportView::ReportView(QWidget* parent, std::size_t capacityBytes)
    : QAbstractScrollArea(parent), lines_(capacityBytes)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // A read-only view that still looks like a page of text: black on white.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    viewport()->setAutoFillBackground(false);
}

void ReportView::Clear()
{
    lines_.Clear();
    widest_ = 0;
    anchor_ = caret_ = Position{};
    rewind_ = true;  // a new report is shown from its first line
    stale_ = true;
}

void ReportView::Append(std::string_view line)
{
    lines_.Append(line);  // throws, keeping the earlier lines, when full
    widest_ = std::max(widest_, line.size());
    stale_ = true;
}

void ReportView::Refresh()
{
    Sync();
    viewport()->update();
}

void ReportView::Sync()
{
    stale_ = false;
    UpdateScrollBars();
    if (rewind_.exchange(false)) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
}

int ReportView::LineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

qreal ReportView::Pitch() const
{
    // The font is fixed-pitch: every character advances as far as this one.
    // Kept fractional: a pitch rounded to whole pixels drifts a column away
    // from the glyphs within a line.
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M')));
}

qreal ReportView::ColumnX(std::size_t shownColumn) const
{
    return kTextMargin + static_cast<qreal>(shownColumn) * Pitch();
}

int ReportView::VisibleLineCount() const
{
    return std::max(1, (viewport()->height() - kTextMargin) / LineHeight());
}

std::size_t ReportView::TopLine() const
{
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

int ReportView::LeftColumn() const
{
    return horizontalScrollBar()->value();
}

void ReportView::UpdateScrollBars()
{
    const int rows = VisibleLineCount();
    const int columns = std::max(1, static_cast<int>((viewport()->width() - 2 * kTextMargin) / Pitch()));
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, ClampToInt(Count()) - rows));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, ClampToInt(widest_) - columns));
    horizontal->setPageStep(columns);
    horizontal->setSingleStep(1);
}

// One row of the view: the selection's background, then every character once,
// at its own column, in the colour of its state. Hit testing uses the same
// columns, so what is highlighted is what is copied.
void ReportView::PaintRow(QPainter& painter, std::size_t i, int row, Position from, Position to) const
{
    const std::string_view line = LineView(i);
    const qreal pitch = Pitch();
    const std::size_t left = static_cast<std::size_t>(LeftColumn());
    const std::size_t columns = static_cast<std::size_t>(viewport()->width() / pitch) + 2;
    const int y = kTextMargin + row * LineHeight();
    std::size_t start = 0;
    std::size_t end = 0;  // selected columns [start, end) of this line
    if (HasSelection() && i >= from.line && i <= to.line) {
        // A selected line end shows as one selected column after the text.
        start = i == from.line ? from.column : 0;
        end = i == to.line ? to.column : line.size() + 1;
    }
    if (end > left && end > start) {
        const std::size_t shownStart = std::max(start, left) - left;
        const std::size_t shownEnd = std::min(end - left, columns);
        painter.fillRect(QRectF(ColumnX(shownStart), y, ColumnX(shownEnd) - ColumnX(shownStart), LineHeight()),
                         palette().color(QPalette::Highlight));
    }
    const qreal baseline = y + fontMetrics().ascent();
    const QColor text = palette().color(QPalette::Text);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    for (std::size_t c = left; c < line.size() && c < left + columns; ++c) {
        if (line[c] == ' ') continue;
        painter.setPen(c >= start && c < end ? highlighted : text);
        painter.drawText(QPointF(ColumnX(c - left), baseline), QString(QLatin1Char(line[c])));
    }
}

void ReportView::paintEvent(QPaintEvent* event)
{
    // Lines arrived without a Refresh: bring the bars in line first.
    if (stale_) Sync();
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.setFont(font());
    const int lineHeight = LineHeight();
    const std::size_t top = TopLine();
    const int firstRow = std::max(0, (event->rect().top() - kTextMargin) / lineHeight);
    const int lastRow = (event->rect().bottom() - kTextMargin) / lineHeight;
    const Position from = std::min(anchor_, caret_);
    const Position to = std::max(anchor_, caret_);
    for (int row = firstRow; row <= lastRow; ++row) {
        const std::size_t i = top + static_cast<std::size_t>(row);
        if (i >= Count()) break;
        PaintRow(painter, i, row, from, to);
    }
}

void ReportView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void ReportView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    Refresh();
}

void ReportView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) Refresh();
}

void ReportView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void ReportView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else {
        switch (event->key()) {
        case Qt::Key_Up: vertical->triggerAction(QScrollBar::SliderSingleStepSub); break;
        case Qt::Key_Down: vertical->triggerAction(QScrollBar::SliderSingleStepAdd); break;
        case Qt::Key_PageUp: vertical->triggerAction(QScrollBar::SliderPageStepSub); break;
        case Qt::Key_PageDown: vertical->triggerAction(QScrollBar::SliderPageStepAdd); break;
        case Qt::Key_Left: horizontal->triggerAction(QScrollBar::SliderSingleStepSub); break;
        case Qt::Key_Right: horizontal->triggerAction(QScrollBar::SliderSingleStepAdd); break;
        case Qt::Key_Home:
            if (control) vertical->setValue(vertical->minimum());
            horizontal->setValue(horizontal->minimum());
            break;
        case Qt::Key_End:
            if (control) vertical->setValue(vertical->maximum());
            else horizontal->setValue(horizontal->maximum());
            break;
        // Enter is not passed on to the window: it would press a button.
        case Qt::Key_Return:
        case Qt::Key_Enter: break;
        default: QAbstractScrollArea::keyPressEvent(event); return;
        }
    }
    event->accept();
}

ReportView::Position ReportView::PositionAt(const QPoint& point) const
{
    if (Count() == 0) return {};
    const int row = std::max(0, (point.y() - kTextMargin) / LineHeight());
    const std::size_t line = std::min(TopLine() + static_cast<std::size_t>(row), Count() - 1);
    // The nearest boundary between two characters.
    const qreal shown = std::floor((point.x() - kTextMargin) / Pitch() + 0.5);
    const std::size_t column = static_cast<std::size_t>(std::max<qreal>(0, shown)) + static_cast<std::size_t>(LeftColumn());
    return {line, std::min(column, LineView(line).size())};
}

void ReportView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const Position at = PositionAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = at;
    caret_ = at;
    selecting_ = true;
    viewport()->update();
}

void ReportView::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_) return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    // Dragging past an edge scrolls a line or a column at a time.
    if (point.y() < 0) verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepSub);
    if (point.y() > viewport()->height()) verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
    if (point.x() < 0) horizontalScrollBar()->triggerAction(QScrollBar::SliderSingleStepSub);
    if (point.x() > viewport()->width()) horizontalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
    caret_ = PositionAt(point);
    viewport()->update();
}

void ReportView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    selecting_ = false;
    if (HasSelection()) {
        const QString text = SelectedText();
        if (QApplication::clipboard()->supportsSelection())
            QApplication::clipboard()->setText(text, QClipboard::Selection);
    }
}

void ReportView::SetSelection(Position anchor, Position caret)
{
    anchor_ = anchor;
    caret_ = caret;
    viewport()->update();
}

void ReportView::SelectAll()
{
    if (Count() == 0) return SetSelection({}, {});
    SetSelection({0, 0}, {Count() - 1, LineView(Count() - 1).size()});
}

QString ReportView::SelectedText() const
{
    if (!HasSelection() || Count() == 0) return {};
    const Position from = std::min(anchor_, caret_);
    const Position to = std::max(anchor_, caret_);
    std::string text;
    for (std::size_t i = from.line; i <= to.line && i < Count(); ++i) {
        const std::string_view line = LineView(i);
        const std::size_t start = std::min(i == from.line ? from.column : 0, line.size());
        const std::size_t end = std::min(i == to.line ? to.column : line.size(), line.size());
        if (end > start) text.append(line.substr(start, end - start));
        if (i != to.line) text.push_back('\n');
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void ReportView::Copy() const
{
    if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

}  // namespace pravex
