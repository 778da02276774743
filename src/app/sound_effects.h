// TSoundEffects: the game's sounds, played from the sound folder one at a time.
#pragma once

#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>
#include <set>
#include <string>

class TSharedLibrary;
struct TSoundModule;

// The sounds the game asks for by name ("gong" is gong.wav in the sound folder): a new one stops
// the one still playing; a missing file, one that cannot be decoded or no audio device is
// silence; nothing plays while the sound is off. They are played by the sound player module,
// opened when the first sound is played; without it the game is silent and says why once.
class TSoundEffects {
public:
    // moduleFile: the sound player module's full name; empty for the one beside the program or
    // installed with it.
    explicit TSoundEffects(std::string moduleFile = {});
    ~TSoundEffects();
    TSoundEffects(const TSoundEffects&) = delete;
    TSoundEffects& operator=(const TSoundEffects&) = delete;

    // A sound is held whole in memory while the program runs; the game's own are under 200 KB,
    // so a file beyond this is no sound of the game and is refused.
    static constexpr qint64 kLargestFile = 4 * 1024 * 1024;

    bool On() const { return IsOn; }
    void SetOn(bool on) { IsOn = on; }
    void Play(const std::string& name);
    void StopAll();
    // The full name of the last sound file started (tests look at it; empty before any).
    QString LastFile() const { return Last; }
    // Whether the sound player module has been opened and can play (tests look at it).
    bool CanPlay() const { return Module != nullptr; }
    // Whether a sound is still being read from its file. The toolkit's reading of sounds can hang
    // a program that ends in the few milliseconds it takes, so tests that play sounds and end at
    // once wait for this first.
    bool Loading() const;

private:
    // Opens the module at the first call; null when it cannot be used.
    const TSoundModule* OpenModule();

    bool IsOn = false;
    QString Last;
    std::string ModuleFile;
    bool ModuleTried = false;
    std::unique_ptr<TSharedLibrary> Library;
    const TSoundModule* Module = nullptr;
    // The module's players, one per sound, kept while the program runs.
    std::map<std::string, void*> Players;
    // The names already refused as too large: each is told once.
    std::set<std::string> Refused;
};
