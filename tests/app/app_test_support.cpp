// Shared helpers of the Qt program's tests.
#include "app_test_support.h"

#include "foundation/paths.h"

namespace apptest {

TSettingsFolder::TSettingsFolder() {
    // The common folder, too, must never be the user's: point it inside the temporary folder.
    qputenv("XDG_CONFIG_HOME", Dir.path().toUtf8());
    SetPaths(Dir.path().toStdString());
    Restart();
}

QString TSettingsFolder::SettingsFile() const {
    return QString::fromStdString(SettingsFileName());
}

void TSettingsFolder::Restart() {
    ShowSplashCache = -1;
}

} // namespace apptest
