#include "ui/output/textprinter.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPrinter>

#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

#include "report/reportlines.h"

namespace pravex {

namespace {

constexpr char kCannotStartJob[] = "Cannot start printing on %1";
constexpr char kCannotStartPage[] = "Cannot start a new page on %1";
constexpr char kCannotEndJob[] = "Cannot finish printing on %1";
constexpr std::size_t kProgressLines = 256;  // lines between two progress calls
constexpr double kMmPerInch = 25.4;

// The part of the paper the pages take, in the painter's coordinates: the
// printer's printable area (its page rectangle, within the margins the user
// set), less what of it lies nearer than kPaperMarginMm to the paper's edge.
// A paper too small for those margins keeps the printable area.
QRectF PrintedArea(const QPrinter& printer)
{
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const qreal margin = kPaperMarginMm / kMmPerInch * printer.resolution();
    QRectF area = page.intersected(paper.adjusted(margin, margin, -margin, -margin));
    if (area.isEmpty()) area = page;
    // The painter's origin is the page rectangle's corner, or the paper's
    // for a printer set to the full page.
    return area.translated(-(printer.fullPage() ? paper.topLeft() : page.topLeft()));
}

QString PrinterName(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) return printer.outputFileName();
    return printer.printerName();
}

// The system's reason why a PDF file cannot be written, where one shows:
// the file or its folder refuses writing, or the folder is missing. Empty for
// a printer, whose system gives none.
QString OutputCause(const QPrinter& printer, const QString& name)
{
    if (printer.outputFormat() != QPrinter::PdfFormat) return {};
    const QByteArray file = QFile::encodeName(name);
    const QByteArray folder = QFile::encodeName(QFileInfo(name).absolutePath());
    const bool writable = ::access(file.constData(), F_OK) == 0 ? ::access(file.constData(), W_OK) == 0
                                                                 : ::access(folder.constData(), W_OK) == 0;
    if (writable) return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

TextPrinter::TextPrinter(QPrinter& printer, Mode mode, QString name)
    : printer_(printer), mode_(mode), name_(name.isEmpty() ? PrinterName(printer) : std::move(name))
{
}

// The message names the printer or the file, then the system's reason.
void TextPrinter::Fail(const char* message) const
{
    QString text = QString::fromLatin1(message).arg(name_);
    const QString cause = OutputCause(printer_, name_);
    if (!cause.isEmpty()) text += QStringLiteral(": ") + cause;
    throw PrintError(text.toLocal8Bit().toStdString());
}

TextPrinter::~TextPrinter()
{
    if (open_) Abort();
}

void TextPrinter::Begin(const QFont& font, const PageFrame* frame, int totalPages)
{
    if (mode_ == Mode::Print && !painter_.begin(&printer_)) Fail(kCannotStartJob);
    open_ = true;
    // A point size is resolved against the painter's device, here the
    // printer's resolution, so the printed text has the view's size in points.
    QFont printerFont(font);
    printerFont.setPointSizeF(font.pointSizeF());
    if (mode_ == Mode::Print) {
        painter_.setFont(printerFont);
        painter_.setPen(Qt::black);
    }
    const QFontMetricsF metrics(printerFont, &printer_);
    lineHeight_ = metrics.lineSpacing();
    ascent_ = metrics.ascent();
    for (std::size_t c = 0; c < advance_.size(); ++c)
        advance_[c] = metrics.horizontalAdvance(QLatin1Char(static_cast<char>(c)));
    const QRectF area = PrintedArea(printer_);
    origin_ = area.topLeft();
    pageWidth_ = area.width();
    pageHeight_ = area.height();
    frame_ = frame;
    totalPages_ = totalPages;
    // A frame leaves room for its lines only on a page that still has a text
    // line between them.
    const qreal frameHeight = kFrameRows * lineHeight_;
    if (frame_ && pageHeight_ < 2 * frameHeight + lineHeight_) frame_ = nullptr;
    textTop_ = frame_ ? frameHeight : 0;
    textBottom_ = frame_ ? pageHeight_ - frameHeight : pageHeight_;
    pages_ = 0;
    StartPage();
}

void TextPrinter::StartPage()
{
    ++pages_;
    pageFull_ = false;
    x_ = 0;
    y_ = textTop_;
    if (!frame_ || mode_ == Mode::Measure) return;
    const QRectF header(origin_, QSizeF(pageWidth_, lineHeight_));
    painter_.drawText(header, Qt::AlignLeft | Qt::AlignTop, frame_->title);
    painter_.drawText(header, Qt::AlignHCenter | Qt::AlignTop, frame_->name);
    painter_.drawText(header, Qt::AlignRight | Qt::AlignTop, frame_->date);
}

void TextPrinter::FinishPage()
{
    if (!frame_ || mode_ == Mode::Measure) return;
    const QRectF foot(origin_ + QPointF(0, pageHeight_ - lineHeight_), QSizeF(pageWidth_, lineHeight_));
    painter_.drawText(foot, Qt::AlignHCenter | Qt::AlignTop,
                      QString::fromLatin1(kPageFoot).arg(pages_).arg(totalPages_));
}

void TextPrinter::StartPageIfNeeded()
{
    if (!pageFull_) return;
    FinishPage();
    if (mode_ == Mode::Print && !printer_.newPage()) Fail(kCannotStartPage);
    StartPage();
}

// Characters up to the last one that fits in the rest of the printed line
// from x; at least one at the start of a line, so a line too narrow for any
// still makes progress. `width` receives their width.
std::size_t TextPrinter::Fit(std::string_view text, qreal x, qreal& width) const
{
    std::size_t fit = 0;
    width = 0;
    while (fit < text.size()) {
        const qreal advance = advance_[static_cast<unsigned char>(text[fit])];
        if (x + width + advance > pageWidth_ && (x > 0 || fit > 0)) break;
        width += advance;
        ++fit;
    }
    return fit;
}

void TextPrinter::Write(std::string_view text)
{
    while (!text.empty()) {
        StartPageIfNeeded();
        qreal width = 0;
        const std::size_t fit = Fit(text, x_, width);
        if (fit > 0) {
            if (mode_ == Mode::Print) {
                const QString run = QString::fromLatin1(text.data(), static_cast<qsizetype>(fit));
                painter_.drawText(origin_ + QPointF(x_, y_ + ascent_), run);
            }
            x_ += width;
            text.remove_prefix(fit);
        }
        if (!text.empty()) {
            // The rest continues on the next printed line.
            x_ = 0;
            y_ += lineHeight_;
            if (y_ + lineHeight_ > textBottom_) pageFull_ = true;
        }
    }
}

void TextPrinter::WriteLineEnd()
{
    x_ = 0;
    y_ += lineHeight_;
    // The new page starts with the next text, so the last line end of a job
    // leaves no empty page behind.
    if (y_ + lineHeight_ > textBottom_) pageFull_ = true;
}

int TextPrinter::RowsFor(std::string_view text) const
{
    int rows = 1;
    qreal x = 0;
    while (!text.empty()) {
        qreal width = 0;
        const std::size_t fit = Fit(text, x, width);
        x += width;
        text.remove_prefix(fit);
        if (!text.empty()) {
            x = 0;
            ++rows;
        }
    }
    return rows;
}

// The printed lines that still fit below a line starting at y, counted the
// way WriteLineEnd steps.
int TextPrinter::RowsFrom(qreal y) const
{
    int rows = 0;
    for (; y + lineHeight_ <= textBottom_; y += lineHeight_) ++rows;
    return rows;
}

int TextPrinter::RowsLeft() const
{
    return pageFull_ ? RowsFrom(textTop_) : RowsFrom(y_);
}

bool TextPrinter::PageEmpty() const
{
    return pageFull_ || (x_ == 0 && y_ == textTop_);
}

void TextPrinter::BreakPage()
{
    if (!PageEmpty()) pageFull_ = true;
}

void TextPrinter::End()
{
    FinishPage();
    open_ = false;
    if (mode_ == Mode::Print && !painter_.end()) Fail(kCannotEndJob);
}

void TextPrinter::Abort(bool abortPrinter)
{
    open_ = false;
    if (mode_ == Mode::Measure) return;
    if (abortPrinter) printer_.abort();
    if (painter_.isActive()) painter_.end();
}

namespace {

// Every line after its indent; with a frame, a section that does not fit on
// the rest of the page starts a new one.
void LayOut(TextPrinter& device, const ReportLines& lines, const PrintOptions& options)
{
    const std::size_t count = lines.Count();
    const std::vector<std::size_t>& starts = options.sectionStarts;
    std::size_t next = 0;  // the next section start to reach
    for (std::size_t i = 0; i < count; ++i) {
        if (options.progress && i % kProgressLines == 0 && !options.progress(i, count)) throw PrintCancelled();
        while (next < starts.size() && starts[next] < i) ++next;
        if (options.frame && next < starts.size() && starts[next] == i) {
            const std::size_t end = next + 1 < starts.size() ? starts[next + 1] : count;
            int rows = 0;
            for (std::size_t k = i; k < end; ++k) rows += device.RowsFor(kPrintIndent + lines.Line(k));
            if (rows > device.RowsLeft()) device.BreakPage();
        }
        device.Write(kPrintIndent);
        device.Write(lines.Line(i));
        device.WriteLineEnd();
    }
}

}  // namespace

int CountPages(QPrinter& printer, const QFont& font, const ReportLines& lines, const PrintOptions& options)
{
    TextPrinter device(printer, TextPrinter::Mode::Measure);
    device.Begin(font, options.frame);
    LayOut(device, lines, options);
    device.End();
    return device.Pages();
}

void PrintReport(QPrinter& printer, const QFont& font, const ReportLines& lines, const PrintOptions& options)
{
    // The foot names the number of pages, known only from a layout first.
    int total = 0;
    if (options.frame) total = options.pages > 0 ? options.pages : CountPages(printer, font, lines, options);
    TextPrinter device(printer, TextPrinter::Mode::Print, options.outputName);
    try {
        device.Begin(font, options.frame, total);
        LayOut(device, lines, options);
        device.End();
    } catch (...) {
        device.Abort(options.abortPrinter);
        throw;
    }
}

}  // namespace pravex
