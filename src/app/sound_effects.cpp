// TSoundEffects: looking up, refusing and playing the game's sound files.
#include "app/sound_effects.h"

#include "foundation/paths.h"

#include <QDebug>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

TSoundEffects::TSoundEffects() = default;

TSoundEffects::~TSoundEffects() {
    StopAll();
}

void TSoundEffects::StopAll() {
    for (auto& [name, effect] : Effects) {
        effect->stop();
    }
}

void TSoundEffects::Play(const std::string& name) {
    if (!IsOn) {
        return;
    }
    StopAll();
    const QString file = QString::fromStdString(SoundPath + name + ".wav");
    const QFileInfo info(file);
    if (!info.isFile()) {
        return;
    }
    if (info.size() > kLargestFile) {
        if (Refused.insert(name).second) {
            qWarning().noquote() << QStringLiteral("drelk: the sound %1 is not played: it holds %2 "
                                                   "bytes, more than the %3 a sound may have")
                                        .arg(info.absoluteFilePath())
                                        .arg(info.size())
                                        .arg(kLargestFile);
        }
        return;
    }
    auto& effect = Effects[name];
    if (effect == nullptr) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    Last = info.absoluteFilePath();
    // A sound still loading starts once it is loaded; one that cannot be decoded stays silent.
    effect->play();
}
