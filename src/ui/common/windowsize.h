// The size and place of the program's windows on the screen.
//
// Every window added beside the three of the original (the Chart window, the
// Design window and those still to come) is resizable and calls
// FitWindowToScreen once its content is built: it opens within the
// available area of its screen, a size kept from the last run included, and
// can be made as small as that area allows, down to its usable minimum.
// Such a window holds its content in a scroll area above its row of buttons,
// so that the buttons stay in sight at any size it can take.
//
// The three windows of the original keep their fixed size and frame; only
// their place is kept on the screen (KeepOnScreen).
#pragma once

#include <QSize>

class QLabel;
class QScrollArea;
class QWidget;

namespace pravex {

// Gives the window the size kept under the key, or the default size when
// none is kept, and the minimum size: each made no larger than the screen's
// available area leaves room for (less the window's frame). Each time the
// window is shown, it is fitted again (the frame is known by then) and moved
// into the area where it stands out of it.
void FitWindowToScreen(QWidget& window, const char* key, QSize defaultSize, QSize minimumSize);
// The content of such a window in a scroll area of no frame of its own:
// the content fills it while the window is large enough, and scrolls when
// the window is made smaller than the content's own minimum.
QScrollArea* ScrollingContent(QWidget* content);
// A word-wrapped label in such a content wraps to the width in sight, not to
// the content's, which is wider where the fields beside it need more than
// the window has (they then scroll across); scrolled across, its text moves
// along so that it stays in sight.
void WrapToView(QLabel* label, QScrollArea* area);
// Keeps the window's size under the key: its normal size when maximized.
// Only a size the user chose is kept: a window never shown, or still at the
// size it was given to fit its screen (a kept size made smaller for a small
// screen included), keeps nothing.
void StoreWindowSize(const QWidget& window, const char* key);
// Centres the window's frame on the available area of its screen, except
// where that would put the title bar above or left of the area: the frame
// then starts at the area's top (or left) edge.
void CentreOnScreen(QWidget& window);
// Moves a window of fixed size so that its frame lies within the available
// area of its screen; one larger than the area keeps its top-left corner
// (the title bar) in it.
void KeepOnScreen(QWidget& window);

}  // namespace pravex
