// The window's settings file: its keys, their defaults and ranges, read and written in one place.
#include "app/window_settings.h"

#include <algorithm>

#include "app/window_zoom.h"
#include "foundation/paths.h"

namespace {

// Keys ending in a space are per-player stems that Side completes with the player's number, so
// "PlayerName " with player 2 becomes "PlayerName 2"; the others are used whole.
constexpr char kNameKey[] = "PlayerName ";
constexpr char kLevelKey[] = "Autolevel ";
constexpr char kPerfectKey[] = "Perfect ";
constexpr char kMaxPlyKey[] = "MaxPly";
constexpr char kSoundKey[] = "Sound On";
constexpr char kZoomKey[] = "Zoom";
constexpr char kLeftKey[] = "Window Left";
constexpr char kTopKey[] = "Window Top";
constexpr char kShowLastMoveKey[] = "ShowLastMove";
constexpr char kPaceKey[] = "Pace";
constexpr char kMenuBarKey[] = "MenuBar";
constexpr char kShowSplashKey[] = "ShowSplash";
// Indexed by player - 1: player 1 starts as a person (0) and player 2 as the computer at
// look-ahead 1.
constexpr uint8_t kLevelDefaults[2] = {0, 1};
constexpr uint8_t kMaxPlyDefault = 6;
constexpr uint8_t kMaxPlyLimit = 10;

std::string Side(const char* key, int player) {
    return key + std::to_string(player);
}

std::string Read(std::string_view key, std::string_view defaultValue, const std::string& file) {
    return IniReadString(kSettingsSection, key, defaultValue, file);
}

void Write(std::string_view key, const std::string& value, const std::string& file) {
    IniWriteString(kSettingsSection, key, file, value);
}

// A value that is no integer makes ReadSettingByte throw; badValue hears of it first, then the
// file's line is put back to its default and the default is returned. If badValue throws, neither
// the restore nor the return happens.
uint8_t ReadByte(const std::string& key, uint8_t defaultValue, const std::string& file,
                 const std::function<void(const TBadSetting&)>& badValue) {
    try {
        return ReadSettingByte(key, std::to_string(defaultValue), file);
    } catch (const TBadSettingException& e) {
        badValue(e.Setting);
        RestoreSettingDefault(e.Setting);
        return defaultValue;
    }
}

} // namespace

TWindowSettings ReadWindowSettings(const std::string& file,
                                   const std::function<void(const TBadSetting&)>& badValue) {
    TWindowSettings s;
    for (int p = 1; p <= 2; ++p) {
        s.Names[p - 1] = Read(Side(kNameKey, p), s.Names[p - 1], file);
    }
    for (int p = 1; p <= 2; ++p) {
        s.Levels[p - 1] = ReadByte(Side(kLevelKey, p), kLevelDefaults[p - 1], file, badValue);
    }
    // MaxPly has to be known before the levels are cut to it below; a file's 12 gives 10, and with
    // MaxPly 5 an "Autolevel 2" of 9 becomes 5.
    s.MaxPly = std::min(ReadByte(kMaxPlyKey, kMaxPlyDefault, file, badValue), kMaxPlyLimit);
    for (int p = 1; p <= 2; ++p) {
        uint8_t& level = s.Levels[p - 1];
        level = std::min(level, s.MaxPly);
        // Perfect is applied after the cut, so PerfectLevel is never reduced to MaxPly; it applies
        // only to a computer side and only to the exact text "1".
        if (level > 0 && Read(Side(kPerfectKey, p), "0", file) == "1") {
            level = PerfectLevel;
        }
    }
    s.SoundOn = Read(kSoundKey, "1", file) == "1";
    s.Zoom = ZoomSetting(Read(kZoomKey, "", file));
    const std::optional<int32_t> left = ParseDecimalInteger(Read(kLeftKey, "", file));
    const std::optional<int32_t> top = ParseDecimalInteger(Read(kTopKey, "", file));
    // A place is kept only when both coordinates parse; one alone is dropped.
    if (left && top) {
        s.Place = std::make_pair(*left, *top);
    }
    s.ShowLastMove = Read(kShowLastMoveKey, "1", file) != "0";
    const std::string pace = Read(kPaceKey, "0", file);
    s.Pace = pace == "1" ? TPace::Fast : pace == "2" ? TPace::Instant : TPace::Normal;
    s.MenuBarShown = Read(kMenuBarKey, "1", file) != "0";
    return s;
}

void WriteWindowSettings(const TWindowSettings& s, const std::string& file) {
    // A key counts as held when its stored text is not empty, since the empty string is the
    // default asked for.
    const auto held = [&file](const std::string& key) { return !Read(key, "", file).empty(); };
    for (int p = 1; p <= 2; ++p) {
        Write(Side(kNameKey, p), s.Names[p - 1], file);
    }
    Write(kSoundKey, s.SoundOn ? "1" : "0", file);
    for (int p = 1; p <= 2; ++p) {
        const bool perfect = s.Levels[p - 1] == PerfectLevel;
        // A perfect side stores MaxPly as its look-ahead, so reading it back first gives a
        // computer level (MaxPly 6 gives "Autolevel 2" = 6) that "Perfect 2" = 1 then turns into
        // PerfectLevel.
        Write(Side(kLevelKey, p), std::to_string(perfect ? s.MaxPly : s.Levels[p - 1]), file);
        if (perfect || held(Side(kPerfectKey, p))) {
            Write(Side(kPerfectKey, p), perfect ? "1" : "0", file);
        }
    }
    // Zoom and place are written only when they have a value; without one, whatever the file holds
    // stays untouched.
    if (s.Zoom) {
        Write(kZoomKey, std::to_string(*s.Zoom), file);
    }
    if (s.Place) {
        Write(kLeftKey, std::to_string(s.Place->first), file);
        Write(kTopKey, std::to_string(s.Place->second), file);
    }
    if (!s.ShowLastMove || held(kShowLastMoveKey)) {
        Write(kShowLastMoveKey, s.ShowLastMove ? "1" : "0", file);
    }
    if (s.Pace != TPace::Normal || held(kPaceKey)) {
        Write(kPaceKey, std::to_string(static_cast<int>(s.Pace)), file);
    }
    if (!s.MenuBarShown || held(kMenuBarKey)) {
        Write(kMenuBarKey, s.MenuBarShown ? "1" : "0", file);
    }
}

bool TSplashSwitch::Shown() {
    // The file is read only on the first call of a run; later calls, and values set by Set, come
    // from Value. No integer reads as 1, and "5" clamps to 1, "-3" to 0.
    if (!Value) {
        EnsurePaths(false);
        const std::string text = Read(kShowSplashKey, "1", SettingsFileName());
        Value = std::clamp(ParseDecimalInteger(text).value_or(1), 0, 1) == 1;
    }
    return *Value;
}

void TSplashSwitch::Set(bool shown) {
    // Value changes first, so Shown reports the new choice for the rest of the run even when the
    // folders cannot be made and nothing is written.
    Value = shown;
    // Without folders the file name would be relative to wherever the program happens to run.
    try {
        EnsurePaths(false);
    } catch (...) {
        return;
    }
    Write(kShowSplashKey, shown ? "1" : "0", SettingsFileName());
}
