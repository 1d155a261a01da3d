#include "ui/about/pxtitle.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>

#include "ui/common/widgets.h"
#include "ui/common/windowsize.h"

namespace pravex {

TPXAbout* PXAbout = nullptr;

namespace {

constexpr Box kPanel1{16, 16, 393, 217};
constexpr Box kLabel1{152, 24, 91, 24};
constexpr Box kLabel2{65, 63, 243, 32};
constexpr Box kLabel3{104, 112, 192, 16};
constexpr Box kLabel4{80, 144, 231, 48};
constexpr Box kBitBtn1{168, 256, 89, 33};
constexpr int kBevelWidth = 5;
constexpr int kFormFontPixels = 13;    // "System", 13 pixels
constexpr int kLabel1FontPixels = 19;  // "MS Sans Serif", 19 pixels

const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kBevelLight(0xFF, 0xFF, 0xFF);
const QColor kBevelShadow(0x80, 0x80, 0x80);

// A wrapped label keeps its box's place and width; our platform font is wider
// than the one the box was designed for, so it grows downwards when its text
// needs more lines.
void PlaceWrapped(QLabel* label, const Box& box)
{
    label->setWordWrap(true);
    label->setGeometry(box.left, box.top, box.width, std::max(box.height, label->heightForWidth(box.width)));
}

}  // namespace

BevelPanel::BevelPanel(int bevelWidth, QWidget* parent) : QWidget(parent), bevelWidth_(bevelWidth)
{
    setAutoFillBackground(false);
}

void BevelPanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QRect area = rect();
    painter.fillRect(area, palette().color(QPalette::Window));
    // Single-line border, then the raised outer bevel, then the lowered inner one.
    painter.setPen(Qt::black);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    area.adjust(1, 1, -1, -1);
    qDrawShadeRect(&painter, area, palette(), false, bevelWidth_, 0);
    area.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
    qDrawShadeRect(&painter, area, palette(), true, bevelWidth_, 0);
}

TPXAbout::TPXAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PXAbout"));
    // A fixed dialog frame with an empty title bar: no resizing, no
    // minimise or maximise button; the close button acts as OK.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString());
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(UiFont(kFormFontPixels));
    SetColours(this, {{QPalette::Window, Qt::white}});
    setAutoFillBackground(true);
    BuildPanel();
    BuildLabels();
    BuildButton();
}

void TPXAbout::BuildPanel()
{
    Panel1 = new BevelPanel(kBevelWidth, this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Place(Panel1, kPanel1);
    Panel1->setFont(UiFont(kFormFontPixels, true));
    SetColours(Panel1, {{QPalette::Window, kMaroon},
                        {QPalette::WindowText, kLime},
                        {QPalette::Light, kBevelLight},
                        {QPalette::Dark, kBevelShadow},
                        {QPalette::Mid, kBevelShadow}});
    Panel1->setFocusPolicy(Qt::NoFocus);
}

void TPXAbout::BuildLabels()
{
    Label1 = MakeLabel("Label1", Latin1(kAboutName), Panel1);
    Place(Label1, kLabel1);
    Label1->setFont(UiFont(kLabel1FontPixels, true, true));
    SetColours(Label1, {{QPalette::WindowText, kYellow}});

    Label2 = MakeLabel("Label2", Latin1(kAboutDescription), Panel1);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PlaceWrapped(Label2, kLabel2);

    // Our notice is longer than the designed box: it grows about the box's
    // centre so that nothing is cut.
    Label3 = MakeLabel("Label3", Latin1(kAboutNotice), Panel1);
    PlaceAboutCentre(Label3, kLabel3);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Label4 = MakeLabel("Label4", Latin1(kAboutLicence), Panel1);
    Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PlaceWrapped(Label4, kLabel4);
}

void TPXAbout::BuildButton()
{
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), Latin1(kAboutOk), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    Place(BitBtn1, kBitBtn1);
    BitBtn1->setDefault(true);
    BitBtn1->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &TPXAbout::BitBtn1Click);
}

void TPXAbout::BitBtn1Click() { accept(); }

void TPXAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    pravex::KeepOnScreen(*this);
}

}  // namespace pravex
