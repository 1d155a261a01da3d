#include "ui/common/programsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pravex {

namespace {

QString FolderKey(const char* dialog) { return QStringLiteral("Folders/") + QString::fromLatin1(dialog); }

// The folder part of a path, found from its text alone.
QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace

std::unique_ptr<QSettings> ProgramSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kSettingsOrganization),
                                       QString::fromLatin1(kSettingsApplication));
}

QStringList RecentScenarios()
{
    QStringList recent;
    for (const QString& path : ProgramSettings()->value(QString::fromLatin1(kRecentScenariosKey)).toStringList())
        if (!path.isEmpty() && !recent.contains(path) && recent.size() < kRecentScenarioCount) recent << path;
    return recent;
}

void AddRecentScenario(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = RecentScenarios();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kRecentScenarioCount) recent.removeLast();
    ProgramSettings()->setValue(QString::fromLatin1(kRecentScenariosKey), recent);
}

void RemoveRecentScenario(const QString& path)
{
    QStringList recent = RecentScenarios();
    if (recent.removeAll(path) > 0) ProgramSettings()->setValue(QString::fromLatin1(kRecentScenariosKey), recent);
}

QString StartFolder(const char* dialog)
{
    const QString last = ProgramSettings()->value(FolderKey(dialog)).toString();
    if (!last.isEmpty()) return last;
    const QStringList recent = RecentScenarios();
    if (!recent.isEmpty()) return FolderOf(recent.front());
    // A dialog given a folder that does not exist opens in the working folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() || !QFileInfo(documents).isDir() ? QDir::homePath() : documents;
}

void RememberFolder(const char* dialog, const QString& chosenFile)
{
    ProgramSettings()->setValue(FolderKey(dialog), FolderOf(chosenFile));
}

}  // namespace pravex
