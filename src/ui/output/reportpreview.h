// The output window's print preview: Qt's page view over a printer of its
// own, set up as the window's, so that the pages it holds go when the
// preview closes. The pages are laid out on a worker (LayoutJob): a long
// layout shows its progress after half a second, and its Cancel closes the
// preview, or keeps it from opening at the first layout. Page headers lay
// the pages out again with them or without; with them, the pages are
// counted first in the same job.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPrinter>

#include <cstddef>
#include <functional>
#include <vector>

#include "ui/output/textprinter.h"

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QToolBar;

namespace pravex {

class ReportLines;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // The report's lines and how they are printed; `sectionStarts` are the
    // lines that start a section, for the pages with headers.
    ReportPreview(QWidget* parent, const QPrinter& settings, const QFont& font, const ReportLines& lines,
                  PageFrame frame, std::vector<std::size_t> sectionStarts);
    ~ReportPreview() override;

    // Lays the pages out; false when the user cancelled or it failed (its
    // message is shown): the preview is then not to be shown.
    bool LayOutFirst();

    // The printer the pages are laid out for.
    QPrinter& Printer() { return printer_; }
    bool Headers() const;

    // Called on the layout's thread at each of its progress reports, before
    // it looks at the cancel flag: a test holds the layout there.
    std::function<void()> Gate;

    QPrintPreviewWidget* Pages;
    QAction* PrintAction;
    QAction* HeadersAction;
    QLabel* PageNumber;

private:
    QToolBar* BuildTools();
    void LayOut(QPrinter* printer);
    void ShowPageNumber();

    QPrinter printer_{QPrinter::HighResolution};
    QFont font_;
    const ReportLines& lines_;
    PageFrame frame_;
    std::vector<std::size_t> sectionStarts_;
    bool laidOut_ = false;  // the last layout completed
};

// Gives `to` the printer, file, paper and layout choices of `from`.
void CopyPrinterSettings(const QPrinter& from, QPrinter& to);

inline constexpr char kPreviewTitle[] = "Print Preview";
inline constexpr char kPreviewHeaders[] = "Page &headers";
inline constexpr char kPreviewProgressLabel[] = "Laying out the pages: line %1 of %2";
inline constexpr char kPreviewPageNumber[] = "Page %1 of %2";

}  // namespace pravex
