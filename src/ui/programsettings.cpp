/*
 * Opens the per-user settings in the platform's native format, named by two constants; the caller
 * owns the handle.
 */
#include "programsettings.h"

namespace pravex {

std::unique_ptr<QSettings> ProgramSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kSettingsOrganization),
                                       QString::fromLatin1(kSettingsApplication));
}

}  // namespace pravex
