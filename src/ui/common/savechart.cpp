#include "ui/common/savechart.h"

#include <QDir>
#include <QFileDialog>

#include <memory>

#include "ui/common/apperror.h"
#include "charts/chartsave.h"
#include "charts/chartview.h"
#include "ui/common/programsettings.h"

namespace pravex {

QString SaveChartAs(QWidget* parent, ChartView& view, const QString& suggestedName)
{
    // The folder is looked at only now, when the user asks for the dialog.
    const QString folder = StartFolder(kChartSaveDialog);
    const std::unique_ptr<QFileDialog> dialog(MakeChartSaveDialog(parent, QDir(folder).filePath(suggestedName)));
    if (dialog->exec() != QDialog::Accepted) return {};
    const std::optional<ChosenChartFile> chosen = ChosenFile(*dialog);
    if (!chosen) return {};
    RememberFolder(kChartSaveDialog, chosen->fileName);
    const QString error = SaveChart(view, chosen->fileName, chosen->format);
    if (!error.isNull()) {
        ShowApplicationError(parent, error);
        return {};
    }
    return chosen->fileName;
}

}  // namespace pravex
