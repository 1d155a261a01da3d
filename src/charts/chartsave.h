// Saving a chart as a PNG image, an SVG drawing or a PDF page, and the save
// dialog that offers the three.
#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

namespace pravex {

class ChartView;

enum class ChartFormat { Png, Svg, Pdf };

// The format a file name asks for by its suffix (any case); none for another.
std::optional<ChartFormat> ChartFormatOf(const QString& fileName);

// Writes the chart as the view shows it; the file is replaced only when the
// whole chart is written. Returns the error, or a null string on success.
QString SaveChart(ChartView& view, const QString& fileName, ChartFormat format);

// A save dialog (Qt's own, so that every user sees the same and a test can
// answer it) offering the three formats, starting at the file name given.
QFileDialog* MakeChartSaveDialog(QWidget* parent, const QString& startFile);
// The file chosen in an accepted dialog and the format to write it in: the
// one its suffix names, else the one of the filter chosen.
struct ChosenChartFile {
    QString fileName;
    ChartFormat format = ChartFormat::Png;
};
std::optional<ChosenChartFile> ChosenFile(const QFileDialog& dialog);

}  // namespace pravex
