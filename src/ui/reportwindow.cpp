#include "reportwindow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "reportview.h"
#include "windowsize.h"

namespace pravex {

namespace {
constexpr char kCaption[] = "Pravex Report";
constexpr char kSizeKey[] = "ReportWindow/Size";
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 200;

// The window kept within the screen's available area (a size kept from a
// larger screen, or the default on a small one, would reach past it).
void FitToScreen(QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame's own width and height, known once the window is shown.
    const QSize frameExtra = window.frameGeometry().size() - window.geometry().size();
    window.resize(window.size().boundedTo(area.size() - frameExtra));
    QRect frame = window.frameGeometry();
    frame.moveCenter(area.center());
    window.move(frame.topLeft());
}
}  // namespace

ReportWindow::ReportWindow(QDialog* owner, ReportView* view, const QList<QMenu*>& menus)
    : QWidget(owner, Qt::Window), view_(view)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ReportWindow"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    MenuBar = new QMenuBar(this);
    // The owner's menus themselves: their actions and shortcuts work here too.
    for (QMenu* menu : menus) MenuBar->addMenu(menu);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MenuBar);
    layout->addWidget(view, 1);
    view->show();
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    RestoreWindowSize(*this, kSizeKey, QSize(kDefaultWidth, kDefaultHeight));
    FitToScreen(*this);
    connect(owner, &QDialog::finished, this, &QWidget::close);
}

ReportWindow::~ReportWindow() { StoreWindowSize(*this, kSizeKey); }

void ReportWindow::GiveBack()
{
    if (!view_) return;
    view_ = nullptr;
    emit Closing();
}

void ReportWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (fitted_) return;
    fitted_ = true;
    FitToScreen(*this);
}

void ReportWindow::closeEvent(QCloseEvent* event)
{
    StoreWindowSize(*this, kSizeKey);
    GiveBack();
    QWidget::closeEvent(event);
}

ReportWindow* FindReportWindow(QDialog* output)
{
    return output ? output->findChild<ReportWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace pravex
