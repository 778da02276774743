// The program's folders, the settings file, and two small text helpers.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/profile.h"

// Empty until SetPaths has run; afterwards each ends in '/', except SoundPath, which is empty
// when there is no "wav" folder beside the program's data. AssetPath is the folder that holds
// drelk.px8 and the wav folder (see FindAssetFolder); ProgramPath when neither place holds it.
extern std::string CommonDataPath;
extern std::string ProgramPath;
extern std::string AssetPath;
extern std::string DataPath;
extern std::string SoundPath;

// Where SetPaths learns about the running program. The defaults read /proc/self/exe and the
// first argument of /proc/self/cmdline; tests put their own in. An empty member keeps the default.
struct TProgramFacts {
    // The full file name of the running program; none when it cannot be found.
    std::function<std::optional<std::string>()> ProgramFile;
    // The first command-line argument; empty when there is none.
    std::function<std::string()> FirstArgument;
    // The user's home folder in the user database; none when the user has no entry.
    std::function<std::optional<std::string>()> UserHome;
};
void SetProgramFacts(TProgramFacts facts);

// Computes the four folders. CommonDataPath is $XDG_CONFIG_HOME (when it is an absolute path),
// else $HOME/.config (when absolute), else the user database's home folder + "/.config"; with
// none of them it stays empty. DataPath is ProgramPath + "game/" in developer mode (a program
// folder containing "dev/fact" in any case, started with the argument "snorbelay"), else
// dataFolder when not empty, else CommonDataPath + "Pellworth/Drelk/", which is created with its
// parents when missing (a failure to create it is left for the settings writes to meet), else
// empty: the settings are then read as their defaults and never saved.
void SetPaths(std::string_view dataFolder = {});
// The data folder of an installed program whose folder is programPath: PREFIX/share/games/drelk/
// for a program in PREFIX/games/, worked out from the program's own folder so that a package
// installed under another prefix still finds its data.
std::string InstalledDataFolder(std::string_view programPath);
// Where drelk.px8 and the wav folder are read: programPath itself when drelk.px8 is there (as a
// build tree runs), else the installed data folder when it holds drelk.px8; none when neither
// does.
std::optional<std::string> FindAssetFolder(std::string_view programPath);
// The folder of an installed program's own code modules: PREFIX/lib/games/drelk/ for a program
// in PREFIX/games/, worked out from the program's folder as the data folder is.
std::string InstalledModuleFolder(std::string_view programPath);
// The full name of the program's module `file`: beside the program (as a build tree has it), else
// in the installed module folder; none when neither holds it as a regular file.
std::optional<std::string> FindProgramModule(std::string_view programPath, std::string_view file);
// Runs SetPaths when force is set or the folders have not been computed yet.
void EnsurePaths(bool force = false, std::string_view dataFolder = {});
// The user's cache folder: $XDG_CACHE_HOME (when it is an absolute path), else $HOME/.cache
// (when absolute), else the user database's home folder + "/.cache"; empty with none of them.
std::string UserCacheFolder();
// DataPath + "drelk.ini"; empty when there is no DataPath.
std::string SettingsFileName();
// Why the settings cannot be saved, for the player: there is no folder for them, or no file can
// be made in it (the reason from the system); empty when they can, and for a settings file its
// owner made read-only, which is left alone on purpose.
std::string SettingsSaveProblem();
// Checks the settings file itself, once at start-up. A file that cannot serve as one (it cannot
// be read, is not a plain file, is larger than kProfileFileMaxBytes or holds a zero byte) would
// read as the defaults and never take a change: it is set aside as drelk.ini.damaged-... (UTC,
// `now`; see SetFileAside), and the settings start anew. One of another user that reads but
// cannot be written is set aside the same way, its settings copied into a new file of the
// user's own. Returns what the player must be told, once; empty when the file is fine or
// missing, and for a settings file its owner made read-only.
std::string CheckSettingsFile(std::time_t now);

// The longest player name, in UTF-16 units: the longest value the settings file gives back whole.
// The players dialog takes no longer name and the statistics file holds none; a longer name from
// elsewhere is cut to it, the same way everywhere.
inline constexpr std::size_t kPlayerNameMax = kProfileValueMax;

// Whether part occurs in text, letter case counting.
bool ContainsText(std::string_view part, std::string_view text);
// A decimal integer with an optional sign and nothing else; none for other text and for numbers
// outside the signed 32-bit range.
std::optional<int32_t> ParseDecimalInteger(std::string_view text);

// The section of the settings file that holds every setting.
inline constexpr char kSettingsSection[] = "Options";

// A value of the settings file: at most 254 characters, the default when the file, the section
// or the key is missing, the empty text when reading fails in any other way. Never throws.
std::string IniReadString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, const std::string& fileName);
// Stores a value in the settings file; a failure is silent and the value simply not stored.
// Creates no folder. Never throws.
void IniWriteString(std::string_view section, std::string_view key, const std::string& fileName,
                    std::string_view value);
