// The program's settings, kept by QSettings under the program's own name
// (on Linux: $XDG_CONFIG_HOME/Pravex/Pravex.conf).
#pragma once

#include <QSettings>

#include <memory>

namespace pravex {

inline constexpr char kSettingsOrganization[] = "Pravex";
inline constexpr char kSettingsApplication[] = "Pravex";

// A fresh handle on the settings; QSettings shares one cache per file, so
// handles are cheap and see each other's changes.
std::unique_ptr<QSettings> ProgramSettings();

}  // namespace pravex
