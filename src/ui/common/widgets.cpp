#include "ui/common/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pravex {

void PlaceAboutCentre(QWidget* widget, const Box& box)
{
    const int width = std::max(box.width, widget->sizeHint().width());
    widget->setGeometry(box.left + box.width / 2 - width / 2, box.top, width, box.height);
}

QFont UiFont(int pixels, bool bold, bool italic)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void SetColours(QWidget* widget, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours)
{
    QPalette palette = widget->palette();
    for (const auto& [role, colour] : colours) palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* MakeLabel(const char* objectName, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(Latin1(objectName));
    return label;
}

QLabel* MakeLabelAt(const char* objectName, const QString& text, QWidget* parent, const Spot& at)
{
    QLabel* label = MakeLabel(objectName, text, parent);
    label->move(at.left, at.top);
    label->adjustSize();
    return label;
}

QLabel* MakeHeading(const char* objectName, const char* text, QWidget* parent, const Box& box)
{
    QLabel* label = MakeLabel(objectName, Latin1(text), parent);
    PlaceAboutCentre(label, box);
    label->setAutoFillBackground(true);
    SetColours(label, {{QPalette::Window, Qt::yellow}, {QPalette::WindowText, Qt::black}});
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton* MakeButton(const ButtonSpec& spec, QWidget* parent)
{
    auto* button = new QPushButton(Latin1(spec.text), parent);
    button->setObjectName(Latin1(spec.name));
    button->setToolTip(Latin1(spec.hint));
    // Enter presses the focused button, as Space does: users of these
    // windows tab to a button and press Enter.
    button->setAutoDefault(true);
    Place(button, spec.box);
    return button;
}

MenuFrame BuildMenuFrame(QWidget* window, int clientWidth, int clientHeight, const char* clientName)
{
    MenuFrame frame{new QMenuBar(window), new QWidget(window)};
    frame.client->setObjectName(Latin1(clientName));
    frame.client->setFixedSize(clientWidth, clientHeight);
    auto* box = new QVBoxLayout(window);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->setMenuBar(frame.menuBar);
    box->addWidget(frame.client);
    box->setSizeConstraint(QLayout::SetFixedSize);
    return frame;
}

}  // namespace pravex
