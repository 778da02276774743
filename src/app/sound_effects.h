// TSoundEffects: the game's sounds, played from the sound folder one at a time.
#pragma once

#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>
#include <set>
#include <string>

class QSoundEffect;

// The sounds the game asks for by name ("gong" is gong.wav in the sound folder): a new one stops
// the one still playing; a missing file, one that cannot be decoded or no audio device is
// silence; nothing plays while the sound is off.
class TSoundEffects {
public:
    TSoundEffects();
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

private:
    bool IsOn = false;
    QString Last;
    std::map<std::string, std::unique_ptr<QSoundEffect>> Effects;
    // The names already refused as too large: each is told once.
    std::set<std::string> Refused;
};
