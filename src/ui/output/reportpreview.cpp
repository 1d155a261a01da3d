#include "ui/output/reportpreview.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

#include "report/reportlines.h"
#include "ui/common/widgets.h"
#include "ui/common/windowsize.h"
#include "ui/output/layoutjob.h"

namespace pravex {

namespace {

constexpr char kPrintText[] = "Print";
constexpr char kFirstText[] = "First page";
constexpr char kPreviousText[] = "Previous page";
constexpr char kNextText[] = "Next page";
constexpr char kLastText[] = "Last page";
constexpr char kZoomInText[] = "Zoom in";
constexpr char kZoomOutText[] = "Zoom out";
constexpr char kFitWidthText[] = "Fit width";
constexpr char kFitPageText[] = "Fit page";
constexpr char kPortraitText[] = "Portrait";
constexpr char kLandscapeText[] = "Landscape";
constexpr char kCloseText[] = "Close";
constexpr int kDefaultWidth = 720;
constexpr int kDefaultHeight = 640;
// Room for the tool bar's first buttons (the rest behind its extension
// button) and a page that can still be read.
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
constexpr char kSizeKey[] = "PreviewWindow/Size";

}  // namespace

void CopyPrinterSettings(const QPrinter& from, QPrinter& to)
{
    to.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat) to.setPrinterName(from.printerName());
    to.setOutputFileName(from.outputFileName());
    to.setPageLayout(from.pageLayout());
    to.setFullPage(from.fullPage());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setPageOrder(from.pageOrder());
    to.setDocName(from.docName());
}

ReportPreview::ReportPreview(QWidget* parent, const QPrinter& settings, const QFont& font, const ReportLines& lines,
                             PageFrame frame, std::vector<std::size_t> sectionStarts)
    : QDialog(parent), font_(font), lines_(lines), frame_(std::move(frame)), sectionStarts_(std::move(sectionStarts))
{
    setWindowTitle(Latin1(kPreviewTitle));
    CopyPrinterSettings(settings, printer_);
    Pages = new QPrintPreviewWidget(&printer_, this);
    connect(Pages, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::LayOut);
    connect(Pages, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::ShowPageNumber);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuildTools());
    layout->addWidget(Pages, 1);
    // The page view scrolls itself; the tool bar folds what does not fit.
    FitWindowToScreen(*this, kSizeKey, QSize(kDefaultWidth, kDefaultHeight), QSize(kMinimumWidth, kMinimumHeight));
    // Centred over the output window, as a dialog opens; the fit above moves
    // it into the screen's area as it is shown, before a dialog would centre
    // itself.
    if (parent && parent->isVisible()) move(parent->geometry().center() - rect().center());
    connect(this, &QDialog::finished, this, [this] { StoreWindowSize(*this, kSizeKey); });
}

ReportPreview::~ReportPreview() = default;

QToolBar* ReportPreview::BuildTools()
{
    auto* tools = new QToolBar(this);
    auto add = [this, tools](const char* text, auto slot) {
        QAction* action = tools->addAction(Latin1(text));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    PrintAction = tools->addAction(Latin1(kPrintText));
    PrintAction->setShortcut(QKeySequence::Print);
    tools->addSeparator();
    add(kFirstText, [this] { Pages->setCurrentPage(1); });
    add(kPreviousText, [this] { Pages->setCurrentPage(Pages->currentPage() - 1); });
    PageNumber = new QLabel(tools);
    tools->addWidget(PageNumber);
    add(kNextText, [this] { Pages->setCurrentPage(Pages->currentPage() + 1); });
    add(kLastText, [this] { Pages->setCurrentPage(Pages->pageCount()); });
    tools->addSeparator();
    add(kZoomInText, [this] { Pages->zoomIn(); });
    add(kZoomOutText, [this] { Pages->zoomOut(); });
    add(kFitWidthText, [this] { Pages->fitToWidth(); });
    add(kFitPageText, [this] { Pages->fitInView(); });
    add(kPortraitText, [this] { Pages->setPortraitOrientation(); });
    add(kLandscapeText, [this] { Pages->setLandscapeOrientation(); });
    tools->addSeparator();
    HeadersAction = tools->addAction(Latin1(kPreviewHeaders));
    HeadersAction->setObjectName(QStringLiteral("pageHeaders"));
    HeadersAction->setCheckable(true);
    connect(HeadersAction, &QAction::toggled, Pages, &QPrintPreviewWidget::updatePreview);
    tools->addSeparator();
    add(kCloseText, [this] { reject(); });
    return tools;
}

bool ReportPreview::Headers() const { return HeadersAction->isChecked(); }

bool ReportPreview::LayOutFirst()
{
    // The page view lays the pages out when it is first shown, unless it has
    // already.
    Pages->updatePreview();
    return laidOut_;
}

void ReportPreview::ShowPageNumber()
{
    PageNumber->setText(Latin1(kPreviewPageNumber).arg(Pages->currentPage()).arg(Pages->pageCount()));
}

// The page view keeps the pages of the last layout until it ends, and its
// printer drops them as the next one begins: the view is not painted
// meanwhile. Pages with headers are counted first, on the worker too, for
// their feet. A layout cancelled or failed once the preview is up closes it.
void ReportPreview::LayOut(QPrinter* printer)
{
    PrintOptions options;
    options.abortPrinter = false;
    if (Headers()) {
        options.frame = &frame_;
        options.sectionStarts = sectionStarts_;
    }
    Pages->setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LayoutJob job(isVisible() ? static_cast<QWidget*>(this) : parentWidget(), Latin1(kPreviewTitle), Gate);
    laidOut_ = job.Run([&](const LayoutJob::Watch& watch) {
        if (options.frame) {
            watch(options, kCountProgressLabel);
            options.pages = CountPages(*printer, font_, lines_, options);
        }
        watch(options, kPreviewProgressLabel);
        PrintReport(*printer, font_, lines_, options);
    });
    QApplication::restoreOverrideCursor();
    Pages->setUpdatesEnabled(true);
    if (!laidOut_ && isVisible()) reject();
}

}  // namespace pravex
