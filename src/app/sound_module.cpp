// The sound player module (see sound_module.h): each player is a QSoundEffect.
#include "app/sound_module.h"

#include <QSoundEffect>
#include <QString>
#include <QUrl>

namespace {

// Turns the opaque handle of OpenPlayer back into its QSoundEffect.
QSoundEffect* Effect(void* player) {
    return static_cast<QSoundEffect*>(player);
}

void* OpenPlayer(const char* fileName) {
    // The effect has no parent: it lives until ClosePlayer deletes it.
    auto* effect = new QSoundEffect();
    effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(fileName)));
    return effect;
}

void Play(void* player) {
    Effect(player)->play();
}

void Stop(void* player) {
    Effect(player)->stop();
}

void ClosePlayer(void* player) {
    delete Effect(player);
}

bool Loading(void* player) {
    return Effect(player)->status() == QSoundEffect::Loading;
}

// The table is initialised in TSoundModule's field order, Version first.
constexpr TSoundModule kModule{kSoundModuleVersion, OpenPlayer, Play, Stop, ClosePlayer, Loading};

} // namespace

// extern "C" keeps the name unmangled, so the lookup by kSoundModuleEntry finds it; the table
// returned is static.
extern "C" __attribute__((visibility("default"))) const TSoundModule* DrelkSoundModule() {
    return &kModule;
}
