// The Tools windows (Design, Interpret, Survey): one of each kind per input
// window, a direct child of it, brought to the front when asked for again.
#pragma once

#include <QString>
#include <QWidget>

namespace pravex {

// The owner's open window of this kind, if any.
template <class Window>
Window* FindToolWindow(const QWidget* owner)
{
    return owner ? owner->findChild<Window*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The owner's window of this kind, made when there is none, shown in front.
template <class Window, class Owner>
Window* ShowToolWindow(Owner* owner)
{
    Window* window = FindToolWindow<Window>(owner);
    if (!window) window = new Window(owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace pravex
