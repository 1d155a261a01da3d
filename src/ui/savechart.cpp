#include "savechart.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

#include "apperror.h"
#include "chartsave.h"
#include "chartview.h"
#include "programsettings.h"

namespace pravex {

namespace {
constexpr char kFolderKey[] = "Folders/Chart";
}

QString SaveChartAs(QWidget* parent, ChartView& view, const QString& suggestedName)
{
    // The folder is looked at only now, when the user asks for the dialog.
    QString folder = ProgramSettings()->value(QString::fromLatin1(kFolderKey)).toString();
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::unique_ptr<QFileDialog> dialog(MakeChartSaveDialog(parent, QDir(folder).filePath(suggestedName)));
    if (dialog->exec() != QDialog::Accepted) return {};
    const std::optional<ChosenChartFile> chosen = ChosenFile(*dialog);
    if (!chosen) return {};
    ProgramSettings()->setValue(QString::fromLatin1(kFolderKey), QFileInfo(chosen->fileName).absolutePath());
    const QString error = SaveChart(view, chosen->fileName, chosen->format);
    if (!error.isNull()) {
        ShowApplicationError(parent, error);
        return {};
    }
    return chosen->fileName;
}

}  // namespace pravex
