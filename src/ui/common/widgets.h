// The windows' shared building blocks: boxes in pixels at 96 dpi, as the
// windows were designed (Qt scales them on denser screens), fonts, colours,
// labels, headings and buttons.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <utility>

class QLabel;
class QMenuBar;
class QPushButton;

namespace pravex {

struct Box {
    int left, top, width, height;
};

// Where a widget of its own size starts.
struct Spot {
    int left, top;
};

inline void Place(QWidget* widget, const Box& box) { widget->setGeometry(box.left, box.top, box.width, box.height); }

// Our platform font is wider than the one the windows were designed for: a
// widget placed so keeps its box's centre, top and height, and grows to its
// own width where its text needs more than the box.
void PlaceAboutCentre(QWidget* widget, const Box& box);

// The fixed texts of the windows are 7-bit ASCII.
inline QString Latin1(const char* text) { return QString::fromLatin1(text); }

// The application's font at this height in pixels.
QFont UiFont(int pixels, bool bold = false, bool italic = false);

// Sets these colours of the widget's palette, the others kept.
void SetColours(QWidget* widget, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours);

// A label for the parent; its place is the caller's.
QLabel* MakeLabel(const char* objectName, const QString& text, QWidget* parent);
// A label of its text's own size starting at the spot.
QLabel* MakeLabelAt(const char* objectName, const QString& text, QWidget* parent, const Spot& at);
// A page heading: black on yellow, placed about its box's centre.
QLabel* MakeHeading(const char* objectName, const char* text, QWidget* parent, const Box& box);
// A push button: its name, caption, tooltip ("" for none) and box.
struct ButtonSpec {
    const char* name;
    const char* text;
    const char* hint;
    Box box;
};
// The button, which Enter presses while it has the focus.
QPushButton* MakeButton(const ButtonSpec& spec, QWidget* parent);

// A window's frame: its menu bar above a client area of fixed size, so that
// the window grows by the menu bar's height only and the components keep their
// places in the client area.
struct MenuFrame {
    QMenuBar* menuBar;
    QWidget* client;
};
MenuFrame BuildMenuFrame(QWidget* window, int clientWidth, int clientHeight, const char* clientName);

}  // namespace pravex
