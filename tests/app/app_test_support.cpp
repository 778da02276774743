// Shared helpers of the Qt program's tests.
#include "app_test_support.h"

#include "app/dlg_about.h"
#include "app/form_drelk.h"
#include "foundation/paths.h"
#include "game/turn_flow.h"

#include <QFile>
#include <QTest>

namespace apptest {

TSettingsFolder::TSettingsFolder() {
    // The common folder, too, must never be the user's: point it inside the temporary folder.
    qputenv("XDG_CONFIG_HOME", Dir.path().toUtf8());
    // Points the program's paths at the temporary folder, so the settings file the tests write
    // lies there.
    SetPaths(Dir.path().toStdString());
}

QString TSettingsFolder::SettingsFile() const {
    return QString::fromStdString(SettingsFileName());
}

std::unique_ptr<TFormDrelk> MakeStillForm(const TSettingsFolder& folder, const QByteArray& settings,
                                          const char* runtimeDir) {
    ProgramPath = AssetPath = std::string(runtimeDir) + "/";
    SoundPath.clear();
    QFile file(folder.SettingsFile());
    // A short write also ends the run, so no form ever starts from a partly written settings file.
    if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size()) {
        qFatal("cannot write the settings file %s", qPrintable(folder.SettingsFile()));
    }
    file.close();
    auto form = std::make_unique<TFormDrelk>();
    form->MakeAboutDialog();
    // With the timer stopped, only the test's calls to the tick handler, as TickUntil makes them,
    // move the game on.
    form->tmrTick->stop();
    return form;
}

TGameOwner& WindowOwner(TFormDrelk& form) {
    return OwnerOf(form.State());
}

void SetSpy(TFormDrelk& form, TGameOwner& spy) {
    SetOwner(form.State(), &spy);
}

void ShowActive(TFormDrelk& form, bool requireActive) {
    form.show();
    form.activateWindow();
    if (requireActive && !QTest::qWaitForWindowActive(&form)) {
        qFatal("the window did not become active");
    }
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    // An unreadable or missing file gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void EndForm(std::unique_ptr<TFormDrelk>& form) {
    form.reset();
}

TNoSystemBus::TNoSystemBus() : Saved(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")) {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/drelk-no-system-bus");
}

TNoSystemBus::~TNoSystemBus() {
    // A null saved value means the variable had no value when the object was made, so it is unset
    // again rather than set to an empty value.
    if (Saved.isNull()) {
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    } else {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", Saved);
    }
}

void TickUntil(TFormDrelk& form, const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
        // Moving the time base back by 10,000 on each tick makes the game's clock seem to run that
        // far ahead. After 3,000 ticks the loop returns even if done never held, so callers must
        // check the state themselves.
        form.State().TimeBase -= 10000;
        form.tmrTickTimerEvent();
    }
}

} // namespace apptest
