// The windows' layout: boxes in pixels at 96 dpi, as the windows were
// designed; Qt scales them on denser screens.
#pragma once

#include <QWidget>

struct Box {
    int left, top, width, height;
};

inline void Place(QWidget* widget, const Box& box) { widget->setGeometry(box.left, box.top, box.width, box.height); }
