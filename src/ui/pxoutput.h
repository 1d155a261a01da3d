// PXoutput: the output window, which shows the report, saves it as a text
// file, prints it, and goes back to the input window.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPrinter>
#include <QString>

#include <memory>

#include "reportview.h"

class QFileDialog;
class QPrintDialog;
class QPushButton;

class TPXout : public QDialog {
    Q_OBJECT
public:
    explicit TPXout(QWidget* parent = nullptr,
                    std::size_t capacityBytes = pravex::ReportView::kDefaultCapacityBytes);
    ~TPXout() override;

    // The view's lines, into which Crunch writes the report.
    pravex::ReportLines& Lines() { return *Memo1; }

    // The printer the print dialog sets up; it keeps the user's choices for
    // the rest of the run.
    QPrinter& Printer() { return printer_; }
    // The name the save dialog starts from.
    const QString& SaveFileName() const { return saveFileName_; }

    // The view's font: "Courier New" (Liberation Mono on Debian), else the
    // system's fixed-pitch font; bold, 10 points.
    static QFont ReportFont();

    // Components in their declaration order.
    QPushButton* Save;
    QPushButton* Resume;
    pravex::ReportView* Memo1;
    QFileDialog* SaveDialog1;
    QPushButton* print;
    QPrintDialog* PrintDialog1;

public slots:
    void ResumeClick();
    void SaveClick();
    void printClick();

    // Escape and the title bar's close button come here.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPrinter printer_{QPrinter::HighResolution};
    QString saveFileName_;
};

extern TPXout* PXout;
