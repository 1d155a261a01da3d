// The program's settings, kept by QSettings under the program's own name
// (on Linux: $XDG_CONFIG_HOME/Pravex/Pravex.conf).
//
// They hold names of files and folders only as text: nothing here looks at
// the files or folders they name, so that a folder that no longer answers
// (an unreachable share) cannot hold up the program before the user opens a
// dialog or a recent file.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

namespace pravex {

inline constexpr char kSettingsOrganization[] = "Pravex";
inline constexpr char kSettingsApplication[] = "Pravex";

// The recent scenarios the File menu lists.
inline constexpr int kRecentScenarioCount = 5;
inline constexpr char kRecentScenariosKey[] = "RecentScenarios";
// The last folder of each file dialog: "Folders/" followed by its name.
inline constexpr char kScenarioLoadDialog[] = "LoadInfo";
inline constexpr char kScenarioSaveDialog[] = "SaveInfo";
inline constexpr char kReportSaveDialog[] = "Report";
inline constexpr char kCsvSaveDialog[] = "Csv";
inline constexpr char kChartSaveDialog[] = "Chart";

// A fresh handle on the settings; QSettings shares one cache per file, so
// handles are cheap and see each other's changes.
std::unique_ptr<QSettings> ProgramSettings();

// Most recent first, at most kRecentScenarioCount, each path once.
QStringList RecentScenarios();
// The file goes to the head of the list.
void AddRecentScenario(const QString& path);
// Takes the path (as listed) off the list.
void RemoveRecentScenario(const QString& path);

// The folder a dialog starts in: the one it was last used in, else the
// folder of the latest scenario, else the user's documents folder (the home
// folder where there is none). Call it only when the dialog is about to be
// made.
QString StartFolder(const char* dialog);
// Keeps the folder of the file chosen in the dialog.
void RememberFolder(const char* dialog, const QString& chosenFile);

}  // namespace pravex
