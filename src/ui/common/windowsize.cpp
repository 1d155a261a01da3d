#include "ui/common/windowsize.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>

#include "ui/common/programsettings.h"

namespace pravex {

namespace {

// The available area of the window's screen; empty without a screen.
QRect AvailableArea(const QWidget& window)
{
    const QScreen* screen = window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

// What the frame adds around the window's client area. Until the window
// system has framed a window it shows (it tells the frame only once the
// window is up), the style's title bar and frame stand in for it, so that a
// window placed then does not put its title bar above the area.
QMargins FrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry(), client = window.geometry();
    if (frame != client)
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    if (!window.isWindow() || window.windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    const int border = window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &window);
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QMargins(border, title + border, border, border);
}

// Places the window's frame with its top-left corner at the point. Qt's
// move() places the frame by the frame it knows; a window shown but not
// framed yet is placed by its client area, so the margins that stand in for
// the frame are added.
void MoveFrameTo(QWidget& window, QPoint corner)
{
    const QPoint known = window.geometry().topLeft() - window.frameGeometry().topLeft();
    const QMargins margins = FrameMargins(window);
    const bool created = window.testAttribute(Qt::WA_WState_Created);
    const QPoint to = created ? corner + QPoint(margins.left(), margins.top()) - known : corner;
    if (to != window.pos()) window.move(to);
}

// The frame, known or standing in, on the screen.
QRect FrameRect(const QWidget& window)
{
    return window.geometry().marginsAdded(FrameMargins(window));
}

// The size the window's content may take within the area.
QSize Room(const QWidget& window, const QRect& area)
{
    const QMargins frame = FrameMargins(window);
    return area.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

// The window's frame moved into the area: left or up where it stands out to
// the right or below, but never past the area's top-left corner.
void MoveIntoArea(QWidget& window, const QRect& area)
{
    const QRect frame = FrameRect(window);
    const int x = std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height()));
    if (x != frame.left() || y != frame.top()) MoveFrameTo(window, QPoint(x, y));
}

// The minimum is the larger of the one asked for and the layout's own (the
// row of buttons, the scroll area's least), as far as the area has room.
void FitSize(QWidget& window, QSize minimumSize, const QRect& area)
{
    const QSize room = Room(window, area);
    window.setMinimumSize(minimumSize.expandedTo(window.minimumSizeHint()).boundedTo(room));
    if (window.width() > room.width() || window.height() > room.height()) window.resize(window.size().boundedTo(room));
}

// The size the window was given to fit the screen, and whether the user has
// made it another since: only a size the user chose is kept.
constexpr char kFittedSize[] = "pravexFittedSize";
constexpr char kUserSized[] = "pravexUserSized";

void MarkFitted(QWidget& window) { window.setProperty(kFittedSize, window.size()); }

bool ResizedSinceFitted(const QWidget& window)
{
    return window.property(kUserSized).toBool() || window.size() != window.property(kFittedSize).toSize();
}

// Fits the window again each time it is shown, when its frame is known.
class ScreenFit : public QObject {
public:
    ScreenFit(QWidget& window, QSize minimumSize) : QObject(&window), window_(window), minimumSize_(minimumSize)
    {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Show) {
            const QRect area = AvailableArea(window_);
            // Sized by the user while it was up before.
            if (shownBefore_ && ResizedSinceFitted(window_)) window_.setProperty(kUserSized, true);
            shownBefore_ = true;
            if (!area.isEmpty()) {
                FitSize(window_, minimumSize_, area);
                MoveIntoArea(window_, area);
            }
            MarkFitted(window_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window_;
    QSize minimumSize_;
    bool shownBefore_ = false;
};

// Gives the label the width of the view from where the view's left edge
// stands over the content, less the label's own distance from the content's
// edges, and moves its text to that edge.
class ViewWidth : public QObject {
public:
    ViewWidth(QLabel* label, QScrollArea* area) : QObject(label), label_(label), area_(area)
    {
        area->viewport()->installEventFilter(this);
        QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Fit(); });
        Fit();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) Fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit()
    {
        if (!area_ || !area_->widget()) return;
        const int inset = label_->mapTo(area_->widget(), QPoint(0, 0)).x();
        const int scrolled = area_->horizontalScrollBar()->value();
        label_->setContentsMargins(scrolled, 0, 0, 0);
        label_->setMaximumWidth(std::max(scrolled + area_->viewport()->width() - 2 * inset, 1));
    }

    QLabel* label_;
    QPointer<QScrollArea> area_;
};

}  // namespace

void WrapToView(QLabel* label, QScrollArea* area) { new ViewWidth(label, area); }

void FitWindowToScreen(QWidget& window, const char* key, QSize defaultSize, QSize minimumSize)
{
    const QSize stored = ProgramSettings()->value(QString::fromLatin1(key)).toSize();
    window.setMinimumSize(minimumSize);
    window.resize(stored.isValid() ? stored : defaultSize);
    const QRect area = AvailableArea(window);
    if (!area.isEmpty()) FitSize(window, minimumSize, area);
    MarkFitted(window);
    new ScreenFit(window, minimumSize);
}

QScrollArea* ScrollingContent(QWidget* content)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

void StoreWindowSize(const QWidget& window, const char* key)
{
    if (!window.testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
    const bool maximized = window.isMaximized() || window.isFullScreen();
    const QSize size = maximized ? window.normalGeometry().size() : window.size();
    if (!window.property(kUserSized).toBool() && size == window.property(kFittedSize).toSize()) return;
    ProgramSettings()->setValue(QString::fromLatin1(key), size);
}

void CentreOnScreen(QWidget& window)
{
    const QRect area = AvailableArea(window);
    if (area.isEmpty()) return;
    const QSize frame = FrameRect(window).size();
    const int x = area.left() + (area.width() - frame.width()) / 2;
    const int y = area.top() + (area.height() - frame.height()) / 2;
    MoveFrameTo(window, QPoint(std::max(area.left(), x), std::max(area.top(), y)));
}

void KeepOnScreen(QWidget& window)
{
    const QRect area = AvailableArea(window);
    if (!area.isEmpty()) MoveIntoArea(window, area);
}

}  // namespace pravex
