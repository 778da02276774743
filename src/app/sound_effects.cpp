// TSoundEffects: looking up, refusing and playing the game's sound files.
#include "app/sound_effects.h"

#include "app/sound_module.h"
#include "foundation/paths.h"
#include "foundation/shared_library.h"

#include <QDebug>
#include <QFileInfo>

#include <utility>

TSoundEffects::TSoundEffects(std::string moduleFile) : ModuleFile(std::move(moduleFile)) {}

TSoundEffects::~TSoundEffects() {
    // Players are made only through the module, so they are closed through it; Library, a member,
    // is destroyed after this body, so the module is still loaded while they are closed.
    StopAll();
    if (Module != nullptr) {
        for (auto& [name, player] : Players) {
            Module->ClosePlayer(player);
        }
    }
}

void TSoundEffects::StopAll() {
    if (Module == nullptr) {
        return;
    }
    for (auto& [name, player] : Players) {
        Module->Stop(player);
    }
}

bool TSoundEffects::Loading() const {
    if (Module == nullptr) {
        return false;
    }
    for (const auto& [name, player] : Players) {
        if (Module->Loading(player)) {
            return true;
        }
    }
    return false;
}

const TSoundModule* TSoundEffects::OpenModule() {
    // There is one attempt per object: after a failure Module stays null, so the warning is given
    // once and later sounds return here.
    if (ModuleTried) {
        return Module;
    }
    ModuleTried = true;
    std::string file = ModuleFile;
    if (file.empty()) {
        file = FindProgramModule(ProgramPath, kSoundModuleFile)
                   .value_or(InstalledModuleFolder(ProgramPath) + kSoundModuleFile);
    }
    Library = std::make_unique<TSharedLibrary>(std::initializer_list<const char*>{file.c_str()});
    TSoundModuleEntry* entry = nullptr;
    QString problem;
    // entry() is called only once Loaded and Bind have both succeeded; a null table or another
    // Version is then refused like a library that failed to load.
    if (!Library->Loaded() || !Library->Bind(entry, kSoundModuleEntry)) {
        problem = QString::fromStdString(Library->Error());
    } else if (const TSoundModule* module = entry();
               module == nullptr || module->Version != kSoundModuleVersion) {
        problem = QStringLiteral("%1 belongs to another build of the game")
                      .arg(QString::fromStdString(file));
    } else {
        Module = module;
    }
    if (Module == nullptr) {
        qWarning().noquote() << QStringLiteral("drelk: the game is silent: %1").arg(problem);
    }
    return Module;
}

void TSoundEffects::Play(const std::string& name) {
    if (!IsOn) {
        return;
    }
    // This stops before the file is looked at, so even a missing or refused sound ends the one
    // still playing.
    StopAll();
    const QString file = QString::fromStdString(SoundPath + name + ".wav");
    const QFileInfo info(file);
    if (!info.isFile()) {
        return;
    }
    if (info.size() > kLargestFile) {
        // insert reports a new name only the first time, so each too-large name is warned about
        // once.
        if (Refused.insert(name).second) {
            qWarning().noquote() << QStringLiteral("drelk: the sound %1 is not played: it holds %2 "
                                                   "bytes, more than the %3 a sound may have")
                                        .arg(info.absoluteFilePath())
                                        .arg(info.size())
                                        .arg(kLargestFile);
        }
        return;
    }
    // Last is set before the module is opened, so LastFile names the file even when the game is
    // silent.
    Last = info.absoluteFilePath();
    const TSoundModule* module = OpenModule();
    if (module == nullptr) {
        return;
    }
    // operator[] adds a null player on a name's first play; the player opened then is reused by
    // every later play of that name.
    void*& player = Players[name];
    if (player == nullptr) {
        player = module->OpenPlayer(Last.toUtf8().constData());
    }
    // A sound still loading starts once it is loaded; one that cannot be decoded stays silent.
    module->Play(player);
}
