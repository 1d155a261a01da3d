#include "textprinter.h"

#include <QFontMetricsF>
#include <QPrinter>

#include "reportlines.h"

namespace pravex {

namespace {

constexpr char kCannotStartJob[] = "Cannot start printing on %1";
constexpr char kCannotStartPage[] = "Cannot start a new page on %1";
constexpr char kCannotEndJob[] = "Cannot finish printing on %1";

QString PrinterName(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) return printer.outputFileName();
    return printer.printerName();
}

[[noreturn]] void Fail(const char* message, const QPrinter& printer)
{
    throw PrintError(QString::fromLatin1(message).arg(PrinterName(printer)).toStdString());
}

}  // namespace

TextPrinter::TextPrinter(QPrinter& printer) : printer_(printer) {}

TextPrinter::~TextPrinter()
{
    if (open_) Abort();
}

void TextPrinter::Begin(const QFont& font)
{
    if (!painter_.begin(&printer_)) Fail(kCannotStartJob, printer_);
    open_ = true;
    // A point size is resolved against the painter's device, here the
    // printer's resolution, so the printed text has the view's size in points.
    QFont printerFont(font);
    printerFont.setPointSizeF(font.pointSizeF());
    painter_.setFont(printerFont);
    painter_.setPen(Qt::black);
    const QFontMetricsF metrics(painter_.font(), &printer_);
    lineHeight_ = metrics.lineSpacing();
    ascent_ = metrics.ascent();
    pageWidth_ = printer_.width();
    pageHeight_ = printer_.height();
    x_ = 0;
    y_ = 0;
}

void TextPrinter::StartPageIfNeeded()
{
    if (!pageFull_) return;
    if (!printer_.newPage()) Fail(kCannotStartPage, printer_);
    pageFull_ = false;
    y_ = 0;
}

void TextPrinter::Write(std::string_view text)
{
    const QFontMetricsF metrics(painter_.font(), &printer_);
    while (!text.empty()) {
        StartPageIfNeeded();
        // Characters up to the last one that fits in the rest of this line;
        // at least one, so a line too narrow for any still makes progress.
        std::size_t fit = 0;
        qreal width = 0;
        while (fit < text.size()) {
            const qreal advance = metrics.horizontalAdvance(QLatin1Char(text[fit]));
            if (x_ + width + advance > pageWidth_ && (x_ > 0 || fit > 0)) break;
            width += advance;
            ++fit;
        }
        if (fit > 0) {
            const QString run = QString::fromLatin1(text.data(), static_cast<qsizetype>(fit));
            painter_.drawText(QPointF(x_, y_ + ascent_), run);
            x_ += width;
            text.remove_prefix(fit);
        }
        if (!text.empty()) {
            // The rest continues on the next printed line.
            x_ = 0;
            y_ += lineHeight_;
            if (y_ + lineHeight_ > pageHeight_) pageFull_ = true;
        }
    }
}

void TextPrinter::WriteLineEnd()
{
    x_ = 0;
    y_ += lineHeight_;
    // The new page starts with the next text, so the last line end of a job
    // leaves no empty page behind.
    if (y_ + lineHeight_ > pageHeight_) pageFull_ = true;
}

void TextPrinter::End()
{
    open_ = false;
    if (!painter_.end()) Fail(kCannotEndJob, printer_);
}

void TextPrinter::Abort()
{
    open_ = false;
    printer_.abort();
    if (painter_.isActive()) painter_.end();
}

void PrintReport(QPrinter& printer, const QFont& font, const ReportLines& lines)
{
    TextPrinter device(printer);
    try {
        device.Begin(font);
        const std::size_t count = lines.Count();
        for (std::size_t i = 0; i < count; ++i) {
            device.Write(kPrintIndent);
            device.Write(lines.Line(i));
            device.WriteLineEnd();
        }
        device.End();
    } catch (...) {
        device.Abort();
        throw;
    }
}

}  // namespace pravex
