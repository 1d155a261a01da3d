// The output window's text view: a read-only, fixed-pitch view of the
// report's lines that is itself their ReportLines.
//
// The lines live in one BoundedReportLines text (CR LF after every line);
// painting draws only the lines in the viewport, so its cost does not depend
// on how many lines the view holds. Clear and Append touch no widget: a
// report may be written into the view from any one thread while the view is
// hidden; the GUI thread then calls Refresh() (showing the view does too).
#pragma once

#include <QAbstractScrollArea>
#include <QList>

class QAction;
class QPainter;
#include <QString>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/reportlines.h"
#include "report/reportlines.h"

namespace pravex {

class ReportView : public QAbstractScrollArea, public ReportLines {
    Q_OBJECT
public:
    // 128 MiB: a million lines of the widest report (72 characters plus
    // CR LF) take 74 MB, so a million lines fit with room to spare.
    static constexpr std::size_t kDefaultCapacityBytes = std::size_t{128} << 20;
    // Pixels between the viewport's edge and the text.
    static constexpr int kTextMargin = 2;

    // Shows `lines` (the report session's), which it writes through.
    ReportView(QWidget* parent, BoundedReportLines& lines);

    // ReportLines
    void Clear() override;
    void Append(std::string_view line) override;
    std::size_t Count() const override { return lines_.Count(); }
    std::string Line(std::size_t i) const override { return lines_.Line(i); }
    void SectionWritten(const ReportSection& section) override { lines_.SectionWritten(section); }

    // The whole text: every line followed by CR LF.
    const std::string& Text() const { return lines_.Text(); }
    std::string_view LineView(std::size_t i) const { return lines_.LineView(i); }
    std::size_t Capacity() const { return lines_.Capacity(); }

    // Brings the scroll bars in line with the lines appended since the last
    // call and repaints. GUI thread only.
    void Refresh();

    // The first line shown and the first column shown.
    std::size_t TopLine() const;
    int LeftColumn() const;
    int VisibleLineCount() const;  // whole lines that fit the viewport

    // Selection by line and column, as the mouse and Ctrl+A make it; copied
    // with Ctrl+C, lines joined by '\n'.
    struct Position {
        std::size_t line = 0;
        std::size_t column = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };
    void SetSelection(Position anchor, Position caret);
    void SelectAll();
    QString SelectedText() const;
    void Copy() const;
    Position Caret() const { return caret_; }

    // Shows the line at the top (or as near as the end allows) with the
    // caret at its start.
    void GoToLine(std::size_t line);
    // Scrolls as little as needed to show the position.
    void EnsureVisible(Position at);
    // The next (or previous) occurrence of the text after (before) the
    // selection or caret, ignoring case and going round the end; it becomes
    // the selection. False when the report holds none.
    bool Find(const QString& text, bool forward);

    // The actions of the view's context menu.
    void SetContextActions(const QList<QAction*>& actions) { contextActions_ = actions; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UpdateScrollBars();
    void Sync();  // Refresh without the repaint
    int LineHeight() const;
    qreal Pitch() const;                           // one character's advance
    // The left edge of a shown column; the pitch is passed in so that a
    // paint measures the font once, not once per character.
    static qreal ColumnX(std::size_t shownColumn, qreal pitch);
    void PaintRow(QPainter& painter, std::size_t i, int row, Position from, Position to) const;
    Position PositionAt(const QPoint& viewportPoint) const;
    bool HasSelection() const { return anchor_ != caret_; }

    BoundedReportLines& lines_;
    std::size_t widest_ = 0;  // characters of the longest line
    std::atomic<bool> stale_{true};
    std::atomic<bool> rewind_{true};  // cleared since the last Refresh
    Position anchor_;
    Position caret_;
    bool selecting_ = false;
    QList<QAction*> contextActions_;
};

}  // namespace pravex
