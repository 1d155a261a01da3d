/*
 * Shows a report as a grid of fixed-pitch characters that can be scrolled, selected, copied and
 * searched. The text stays in the line store handed to the constructor; the view adds the widest
 * line's length, a selection between anchor_ and caret_, and two flags. Clear and Append touch no
 * widget and only raise flags, which Sync settles before the next paint, jump or search scroll.
 * The scroll bars are the one record of the scroll position: painting and hit testing both read
 * the top line and left column from them.
 */
#include "ui/output/reportview.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace pravex {

namespace {

// Scroll bars count in int, so a larger line or column count is capped at INT_MAX instead of
// wrapping to a negative range.
int ClampToInt(std::size_t n)
{
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// The caller must make sure that at + needle.size() does not pass the end of the text; nothing is
// checked here.
bool SameIgnoringCase(std::string_view text, std::size_t at, std::string_view needle)
{
    for (std::size_t k = 0; k < needle.size(); ++k) {
        // std::tolower is undefined for negative values other than EOF, and a Latin-1 letter above
        // 127 is negative where char is signed, hence the casts.
        const auto a = static_cast<unsigned char>(text[at + k]);
        const auto b = static_cast<unsigned char>(needle[k]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// The first column at or after `from` (forward), or the last one before
// `from` (backward), where the needle starts in the line; npos if none.
std::size_t FindInLine(std::string_view line, std::string_view needle, std::size_t from, bool forward)
{
    // Must come before the subtraction below, which would wrap for a needle longer than the line.
    if (needle.size() > line.size()) return std::string_view::npos;
    const std::size_t last = line.size() - needle.size();
    if (forward) {
        for (std::size_t c = from; c <= last; ++c)
            if (SameIgnoringCase(line, c, needle)) return c;
        return std::string_view::npos;
    }
    // The test runs before the decrement, so the first column tried is one below the start and
    // column 0 is still reached without wrapping. With a line of 10, a needle of 3 and from = 10,
    // last is 7, c starts at 8 and columns 7 down to 0 are tried; from = 0 tries none.
    for (std::size_t c = std::min(from, last + 1); c-- > 0;)
        if (SameIgnoringCase(line, c, needle)) return c;
    return std::string_view::npos;
}

}  // namespace

// Only a reference to the lines is kept, so the store must outlive the view; the output window
// deletes the view first for this reason.
ReportView::ReportView(QWidget* parent, BoundedReportLines& lines) : QAbstractScrollArea(parent), lines_(lines)
{
    // With both bars always shown, a change of range cannot show or hide one and so resize the
    // viewport in the middle of an update.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // A read-only view that still looks like a page of text: black on white.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    // paintEvent fills the background itself, so Qt need not do it beforehand.
    viewport()->setAutoFillBackground(false);
}

// The selection is reset with the lines, since its positions would otherwise point into lines that
// are gone. The scroll bars keep their old ranges until Sync.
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
    // Reached only when the line was stored, so a refused line does not widen the horizontal
    // range. The width never shrinks before Clear.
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
    // Lowered before the counts are read, so a line appended during the update raises it again and
    // the next paint syncs once more.
    stale_ = false;
    UpdateScrollBars();
    // Reading and lowering the flag in one step serves each Clear once; later calls leave the
    // user's scroll position alone, apart from the bars' own clamping.
    if (rewind_.exchange(false)) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
}

// At least 1, because the height is a divisor when rows are counted, painted and hit.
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

// The column counts from the left edge of the view, not from the start of the line: callers
// subtract LeftColumn first.
qreal ReportView::ColumnX(std::size_t shownColumn, qreal pitch)
{
    return kTextMargin + static_cast<qreal>(shownColumn) * pitch;
}

// Counts whole rows only, so a row cut off at the bottom does not pass for visible.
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
    // EnsureVisible reads this page step back as the number of visible columns.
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
    // The division drops the fraction, so the extra columns cover one cut off at the right edge:
    // 605 pixels at a pitch of 8 give 75 + 2 = 77.
    const std::size_t columns = static_cast<std::size_t>(viewport()->width() / pitch) + 2;
    const int y = kTextMargin + row * LineHeight();
    std::size_t start = 0;
    std::size_t end = 0;  // selected columns [start, end) of this line
    if (HasSelection() && i >= from.line && i <= to.line) {
        // A selected line end shows as one selected column after the text.
        start = i == from.line ? from.column : 0;
        end = i == to.line ? to.column : line.size() + 1;
    }
    // A selection scrolled off to the left is skipped, which also keeps end - left from wrapping.
    // With left = 10 and columns 5 to 13 selected, shown columns 0 to 3 are filled.
    if (end > left && end > start) {
        const std::size_t shownStart = std::max(start, left) - left;
        const std::size_t shownEnd = std::min(end - left, columns);
        const qreal x = ColumnX(shownStart, pitch);
        painter.fillRect(QRectF(x, y, ColumnX(shownEnd, pitch) - x, LineHeight()), palette().color(QPalette::Highlight));
    }
    const qreal baseline = y + fontMetrics().ascent();
    const QColor text = palette().color(QPalette::Text);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    for (std::size_t c = left; c < line.size() && c < left + columns; ++c) {
        if (line[c] == ' ') continue;
        painter.setPen(c >= start && c < end ? highlighted : text);
        painter.drawText(QPointF(ColumnX(c - left, pitch), baseline), QString(QLatin1Char(line[c])));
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
    // Dragging upwards or to the left leaves the caret before the anchor, so the two are put in
    // order once for all rows.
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
    // Not Sync: a pending return to the first line stays pending, while the new ranges clamp the
    // current position.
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
    // Row height and pitch both come from the font, so the scroll ranges must be worked out again.
    if (event->type() == QEvent::FontChange) Refresh();
}

// The deltas are not needed, since painting reads the position from the bars; the whole viewport
// is drawn afresh.
void ReportView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Apart from Select All, the keys move the view and not the caret, so commands that go by the
// caret's line are unaffected by scrolling.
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
        // Returns before accept, so a key not used here, such as Escape, can still reach the
        // window.
        default: QAbstractScrollArea::keyPressEvent(event); return;
        }
    }
    event->accept();
}

ReportView::Position ReportView::PositionAt(const QPoint& point) const
{
    // Without lines, Count() - 1 below would wrap.
    if (Count() == 0) return {};
    const int row = std::max(0, (point.y() - kTextMargin) / LineHeight());
    const std::size_t line = std::min(TopLine() + static_cast<std::size_t>(row), Count() - 1);
    // The nearest boundary between two characters.
    const qreal shown = std::floor((point.x() - kTextMargin) / Pitch() + 0.5);
    // With a pitch of 8, a point 21 pixels past the margin gives floor(2.625 + 0.5) = 3, and a
    // left column of 10 makes it 13. A point left of the margin counts as the first shown column.
    const std::size_t column = static_cast<std::size_t>(std::max<qreal>(0, shown)) + static_cast<std::size_t>(LeftColumn());
    // A point to the right of the text means the end of the line, so a column never exceeds the
    // line's length.
    return {line, std::min(column, LineView(line).size())};
}

void ReportView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const Position at = PositionAt(event->position().toPoint());
    // With Shift the old anchor stays, and the click extends the selection from there.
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
    // Taken after the scrolling, so that the caret follows the lines now under the pointer.
    caret_ = PositionAt(point);
    viewport()->update();
}

void ReportView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    selecting_ = false;
    if (HasSelection()) {
        const QString text = SelectedText();
        // Where the platform has a separate mouse selection, as X11 does, releasing the button
        // fills it; the ordinary clipboard changes only through Copy.
        if (QApplication::clipboard()->supportsSelection())
            QApplication::clipboard()->setText(text, QClipboard::Selection);
    }
}

// The anchor may lie after the caret, since readers sort the two. Nothing is clamped here: callers
// pass positions that exist in the lines.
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
    // Without a selection the clipboard keeps what it held.
    if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

void ReportView::GoToLine(std::size_t line)
{
    if (Count() == 0) return;
    line = std::min(line, Count() - 1);
    // The range must first cover lines just appended, or the bar would clamp the jump; a pending
    // return to the first line is also used up here and cannot undo it later.
    Sync();
    verticalScrollBar()->setValue(ClampToInt(line));
    horizontalScrollBar()->setValue(0);
    SetSelection({line, 0}, {line, 0});
}

void ReportView::EnsureVisible(Position at)
{
    Sync();
    QScrollBar* vertical = verticalScrollBar();
    const std::size_t rows = static_cast<std::size_t>(VisibleLineCount());
    if (at.line < TopLine()) vertical->setValue(ClampToInt(at.line));
    else if (at.line >= TopLine() + rows) vertical->setValue(ClampToInt(at.line - rows + 1));
    QScrollBar* horizontal = horizontalScrollBar();
    const std::size_t columns = static_cast<std::size_t>(horizontal->pageStep());
    const std::size_t left = static_cast<std::size_t>(LeftColumn());
    if (at.column < left) horizontal->setValue(ClampToInt(at.column));
    else if (at.column > left + columns) horizontal->setValue(ClampToInt(at.column - columns));
}

bool ReportView::Find(const QString& text, bool forward)
{
    const QByteArray latin = text.toLatin1();
    const std::string_view needle(latin.constData(), static_cast<std::size_t>(latin.size()));
    if (needle.empty() || Count() == 0) return false;
    // Starts at the far side of the current selection, so repeating a search moves on from the
    // match it just selected.
    const Position from = forward ? std::max(anchor_, caret_) : std::min(anchor_, caret_);
    // Every line once, starting and ending with the caret's own line.
    for (std::size_t step = 0; step <= Count(); ++step) {
        const std::size_t i = forward ? (from.line + step) % Count() : (from.line + Count() - step % Count()) % Count();
        const std::string_view line = LineView(i);
        std::size_t start = forward ? 0 : line.size();
        // The first pass takes the caret's line only from the caret on; the last pass takes it
        // whole, which finds a match on its other side or the current one again.
        if (step == 0) start = from.column;
        else if (step == Count()) start = forward ? 0 : line.size();
        const std::size_t found = FindInLine(line, needle, start, forward);
        if (found == std::string_view::npos) continue;
        SetSelection({i, found}, {i, found + needle.size()});
        // The end is brought into view first and the start last, so a match wider than the view
        // shows its beginning.
        EnsureVisible({i, found + needle.size()});
        EnsureVisible({i, found});
        return true;
    }
    return false;
}

void ReportView::contextMenuEvent(QContextMenuEvent* event)
{
    if (contextActions_.isEmpty()) return QAbstractScrollArea::contextMenuEvent(event);
    // These are the window's own Edit menu actions, so a choice here runs the same slots as the
    // menu bar.
    QMenu::exec(contextActions_, event->globalPos(), nullptr, this);
}

}  // namespace pravex
