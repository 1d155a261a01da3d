/*
 * Resizes a window from the settings and writes its size back, paired only by the key both calls
 * must share.
 */
#include "windowsize.h"

#include <QWidget>

#include "programsettings.h"

namespace pravex {

void RestoreWindowSize(QWidget& window, const char* key, QSize defaultSize)
{
    // A missing or unconvertible value becomes QSize(-1, -1), which is not valid, so the default
    // applies.
    const QSize stored = ProgramSettings()->value(QString::fromLatin1(key)).toSize();
    window.resize(stored.isValid() ? stored : defaultSize);
}

void StoreWindowSize(const QWidget& window, const char* key)
{
    if (!window.testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
    // In these states size() is the enlarged size, which would come back as an ordinary window's.
    const QSize size = window.isMaximized() || window.isFullScreen() ? window.normalGeometry().size() : window.size();
    ProgramSettings()->setValue(QString::fromLatin1(key), size);
}

}  // namespace pravex
