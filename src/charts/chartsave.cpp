#include "charts/chartsave.h"

#include <QDir>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QSvgGenerator>

#include <algorithm>
#include <array>

#include "scenario/atomicfile.h"
#include "charts/chartview.h"

namespace pravex {

namespace {

struct FormatInfo {
    ChartFormat format;
    const char* suffix;
    const char* filter;
};
constexpr std::array<FormatInfo, 3> kFormats{{
    {ChartFormat::Png, "png", "PNG image (*.png)"},
    {ChartFormat::Svg, "svg", "SVG drawing (*.svg)"},
    {ChartFormat::Pdf, "pdf", "PDF document (*.pdf)"},
}};

constexpr char kDialogTitle[] = "Save Chart";
// A chart that its painter could not draw; the file is then left as it was.
constexpr char kCannotDraw[] = "Cannot write file %1: the chart could not be drawn";
constexpr int kPngScale = 2;      // pixels per pixel of the window: sharp when zoomed
constexpr int kPdfResolution = 600;  // dots per inch of the PDF's coordinates
constexpr char kSvgDescription[] = "Pravex chart";
constexpr qreal kCaptionScale = 0.9;  // of the view's font

const FormatInfo& InfoOf(ChartFormat format)
{
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return info;
    return kFormats.front();
}

// The caption's strip at the foot of the target, its text in the view's
// font scaled as the chart is, wrapped to the width; what is left above
// is the chart's.
QRectF PaintCaption(ChartView& view, QPainter& painter, const QRectF& target)
{
    const QString& caption = view.Data().caption;
    if (caption.isEmpty()) return target;
    const qreal scale = target.width() / std::max(1, view.viewport()->width());
    // In pixels of the view: points would grow with a printer's resolution.
    QFont font = view.font();
    font.setPixelSize(std::max(1, static_cast<int>(QFontInfo(view.font()).pixelSize() * kCaptionScale)));
    painter.save();
    painter.scale(scale, scale);
    painter.setFont(font);
    const QRectF unscaled(target.left() / scale, target.top() / scale, target.width() / scale, target.height() / scale);
    const QRectF needed = painter.boundingRect(unscaled, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignBottom, caption);
    const QRectF strip(unscaled.left(), unscaled.bottom() - needed.height(), unscaled.width(), needed.height());
    painter.setPen(Qt::black);
    painter.drawText(strip, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignBottom, caption);
    painter.restore();
    QRectF rest = target;
    rest.setBottom(target.bottom() - needed.height() * scale);
    return rest;
}

// The chart drawn into the middle of the target rectangle, as large as it
// fits with its proportions kept, above its caption.
void PaintChart(ChartView& view, QPainter& painter, const QRectF& whole)
{
    // A chart lays out its axes and legend in posted events: a chart just
    // set would otherwise be drawn without them.
    QCoreApplication::sendPostedEvents();
    const QRectF target = PaintCaption(view, painter, whole);
    const QRectF source = view.viewport()->rect();
    QSizeF size = source.size();
    size.scale(target.size(), Qt::KeepAspectRatio);
    QRectF placed(QPointF(), size);
    placed.moveCenter(target.center());
    painter.setRenderHint(QPainter::Antialiasing);
    view.render(&painter, placed, source.toRect(), Qt::KeepAspectRatio);
}

bool WritePng(ChartView& view, QIODevice& device)
{
    QImage image(view.viewport()->size() * kPngScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PaintChart(view, painter, image.rect());
    }
    return image.save(&device, "PNG");
}

bool WriteSvg(ChartView& view, QIODevice& device)
{
    const QSize size = view.viewport()->size();
    QSvgGenerator generator;
    generator.setOutputDevice(&device);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(), size));
    generator.setTitle(view.Data().title);
    generator.setDescription(QString::fromLatin1(kSvgDescription));
    QPainter painter;
    if (!painter.begin(&generator)) return false;
    PaintChart(view, painter, QRectF(QPointF(), size));
    return painter.end();
}

// One landscape A4 page, the chart as large as its margins allow.
bool WritePdf(ChartView& view, QIODevice& device)
{
    QPdfWriter writer(&device);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    writer.setTitle(view.Data().title);
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    PaintChart(view, painter, QRectF(QPointF(), writer.pageLayout().paintRectPixels(kPdfResolution).size()));
    return painter.end();
}

}  // namespace

std::optional<ChartFormat> ChartFormatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (const FormatInfo& info : kFormats)
        if (suffix.compare(QLatin1String(info.suffix), Qt::CaseInsensitive) == 0) return info.format;
    return std::nullopt;
}

// The chart is drawn into memory first, then saved as every file of the
// program is saved (a regular file replaced only once complete, a link
// followed, a device or FIFO written in place, a read-only file refused).
QString SaveChart(ChartView& view, const QString& fileName, ChartFormat format)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool drawn = false;
    switch (format) {
    case ChartFormat::Png: drawn = WritePng(view, buffer); break;
    case ChartFormat::Svg: drawn = WriteSvg(view, buffer); break;
    case ChartFormat::Pdf: drawn = WritePdf(view, buffer); break;
    }
    if (!drawn) return QString::fromLatin1(kCannotDraw).arg(shown);
    const QByteArray& bytes = buffer.data();
    try {
        WriteFileAtomically(QFile::encodeName(fileName).toStdString(),
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const AtomicFileError& e) {
        return QString::fromStdString(AtomicFileMessage(e, shown.toStdString()));
    }
    return {};
}

QFileDialog* MakeChartSaveDialog(QWidget* parent, const QString& startFile)
{
    auto* dialog = new QFileDialog(parent, QString::fromLatin1(kDialogTitle));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    QStringList filters;
    for (const FormatInfo& info : kFormats) filters << QString::fromLatin1(info.filter);
    dialog->setNameFilters(filters);
    const ChartFormat start = ChartFormatOf(startFile).value_or(ChartFormat::Png);
    dialog->selectNameFilter(QString::fromLatin1(InfoOf(start).filter));
    dialog->setDefaultSuffix(QString::fromLatin1(InfoOf(start).suffix));
    // A name typed without a suffix takes the one of the filter chosen.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
        for (const FormatInfo& info : kFormats)
            if (filter == QLatin1String(info.filter)) dialog->setDefaultSuffix(QString::fromLatin1(info.suffix));
    });
    const QFileInfo startInfo(startFile);
    dialog->setDirectory(startInfo.absolutePath());
    dialog->selectFile(startInfo.fileName());
    return dialog;
}

std::optional<ChosenChartFile> ChosenFile(const QFileDialog& dialog)
{
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    ChosenChartFile file{chosen.front(), ChartFormat::Png};
    if (const std::optional<ChartFormat> bySuffix = ChartFormatOf(file.fileName)) {
        file.format = *bySuffix;
        return file;
    }
    for (const FormatInfo& info : kFormats)
        if (dialog.selectedNameFilter() == QLatin1String(info.filter)) file.format = info.format;
    return file;
}

}  // namespace pravex
