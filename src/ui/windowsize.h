// The size of a resizable window, kept in the program's settings from one
// run to the next.
#pragma once

#include <QSize>

class QWidget;

namespace pravex {

// Gives the window the size kept under the key, or the default size when
// none is kept.
void RestoreWindowSize(QWidget& window, const char* key, QSize defaultSize);
// Keeps the window's size under the key: its normal size when maximized; a
// window never shown keeps nothing, as its size is not one the user chose.
void StoreWindowSize(const QWidget& window, const char* key);

}  // namespace pravex
