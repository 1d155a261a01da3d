// The output window's Report window: the report view itself, moved into a
// resizable, maximizable window of its own for reading a long report on a
// large screen, with the output window's own menus (the same find, copy, go
// to and save act on it). Like the Chart window it is a child of the modal
// output window, usable while that window runs, and closed by Resume; on
// closing it gives the view back to the output window.
#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;
class QMenu;
class QMenuBar;

namespace pravex {

class ReportView;

class ReportWindow : public QWidget {
    Q_OBJECT
public:
    // Takes the view into the window and shows the owner's menus above it.
    ReportWindow(QDialog* owner, ReportView* view, const QList<QMenu*>& menus);
    ~ReportWindow() override;

    ReportView* View() const { return view_; }
    QMenuBar* MenuBar;

    static constexpr int kDefaultWidth = 900;
    static constexpr int kDefaultHeight = 700;

signals:
    // The window is closing: the view is the owner's again to place.
    void Closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void GiveBack();
    QPointer<ReportView> view_;
    Qt::ScrollBarPolicy across_;  // the view's own, given back with it
};

// The output window's open Report window, if any.
ReportWindow* FindReportWindow(QDialog* output);

}  // namespace pravex
