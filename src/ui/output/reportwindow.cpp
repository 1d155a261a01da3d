#include "ui/output/reportwindow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/output/reportview.h"
#include "ui/common/windowsize.h"

namespace pravex {

namespace {
constexpr char kCaption[] = "Pravex Report";
constexpr char kSizeKey[] = "ReportWindow/Size";
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 200;
}  // namespace

ReportWindow::ReportWindow(QDialog* owner, ReportView* view, const QList<QMenu*>& menus)
    : QWidget(owner, Qt::Window), view_(view), across_(view->horizontalScrollBarPolicy())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ReportWindow"));
    setWindowTitle(QString::fromLatin1(kCaption));
    MenuBar = new QMenuBar(this);
    // The owner's menus themselves: their actions and shortcuts work here too.
    for (QMenu* menu : menus) MenuBar->addMenu(menu);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MenuBar);
    layout->addWidget(view, 1);
    // In a window of any size, the bar across only where a line needs it.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->show();
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // The view scrolls itself: no scroll area of the window's own is needed.
    FitWindowToScreen(*this, kSizeKey, QSize(kDefaultWidth, kDefaultHeight), QSize(kMinimumWidth, kMinimumHeight));
    connect(owner, &QDialog::finished, this, &QWidget::close);
}

ReportWindow::~ReportWindow() { StoreWindowSize(*this, kSizeKey); }

void ReportWindow::GiveBack()
{
    if (!view_) return;
    view_->setHorizontalScrollBarPolicy(across_);
    view_ = nullptr;
    emit Closing();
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
