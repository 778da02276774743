// TWindowSettings: every setting of the window's settings file, with its key, default and range,
// read once at the start and written once on the way out; and TSplashSwitch, the About box's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/settings_values.h"
#include "game/game_state.h"

// The values a settings file gives, each under its key in the section "Options". A key that is
// missing reads as its default; what a value that makes no sense reads as is said beside it.
struct TWindowSettings {
    // "PlayerName 1", "PlayerName 2" (UTF-8): the names on the board; "Player 1", "Player 2".
    std::array<std::string, 2> Names{"Player 1", "Player 2"};
    // "Autolevel 1" (0) and "Autolevel 2" (1): 0 a person, else the computer's look-ahead, cut to
    // MaxPly. "Perfect N" = 1 makes a computer side the perfect player (PerfectLevel here); its
    // "Autolevel N" then holds MaxPly, which is what a file without the key reads. The number is
    // taken by its low 8 bits; text that is no integer is put to the player (see
    // ReadWindowSettings).
    std::array<uint8_t, 2> Levels{0, 1};
    // "MaxPly" (6): the highest look-ahead, at most 10; no integer: as Autolevel.
    uint8_t MaxPly = 6;
    // "Sound On" (1): "1" is on, anything else off.
    bool SoundOn = true;
    // "Zoom" (none): 1..4; none, also for anything else, lets the screen's size choose.
    std::optional<int> Zoom;
    // "Window Left", "Window Top" (none): where the window's frame stood; none unless both are
    // integers.
    std::optional<std::pair<int32_t, int32_t>> Place;
    // "ShowLastMove" (1): "0" hides the last move's trace, anything else shows it.
    bool ShowLastMove = true;
    // "Pace" (0): 0 Normal, 1 Fast, 2 Instant; anything else Normal.
    TPace Pace = TPace::Normal;
    // "MenuBar" (1): "0" hides the menu bar above the board, anything else shows it.
    bool MenuBarShown = true;
    // A new setting goes here, with its key, default and range, and into the reading and writing
    // of window_settings.cpp.
};

// Reads the settings of file. A level that is no integer is handed to badValue, which returns to
// start with the key's default (that line of the file is then rewritten to it) or throws to end
// the start-up.
TWindowSettings ReadWindowSettings(const std::string& file,
                                   const std::function<void(const TBadSetting&)>& badValue);
// Writes the settings to file. "Perfect N", "ShowLastMove", "Pace" and "MenuBar" are written only
// when they differ from what a file without them reads, or when the file holds them already, so
// that a file an older program wrote keeps its keys as they were.
void WriteWindowSettings(const TWindowSettings& settings, const std::string& file);

// The About box's start-up switch, "ShowSplash" (1): whether the box shows at start-up. Text that
// is no integer counts as 1, the number is clamped to 0..1. It is read from the settings file on
// first need, once a run, and stored in it at once when set, as the box's check box is clicked.
// Reading it computes the program's folders first.
class TSplashSwitch {
public:
    bool Shown();
    void Set(bool shown);

private:
    std::optional<bool> Value;
};
