// The program's folders, the settings file and its start-up switch.
#include "foundation/paths.h"

#include "foundation/geometry.h"
#include "foundation/kiv_exception.h"
#include "foundation/profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

std::string CommonDataPath;
std::string ProgramPath;
std::string DataPath;
std::string SoundPath;
int32_t ShowSplashCache = -1;

namespace {

std::optional<std::string> DefaultProgramFile() {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || file.empty()) {
        return std::nullopt;
    }
    return file.string();
}

std::string DefaultFirstArgument() {
    // The arguments as the program was started, before any toolkit took its own out of them.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string program;
    std::string first;
    if (!std::getline(in, program, '\0') || !std::getline(in, first, '\0')) {
        return {};
    }
    return first;
}

TProgramFacts& Facts() {
    static TProgramFacts facts;
    return facts;
}

std::string WithDelimiter(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The folder of the user's configuration, as the XDG base directories define it: a relative
// $XDG_CONFIG_HOME is to be ignored, and $HOME must be absolute to be of use.
std::optional<std::string> CommonDataFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return WithDelimiter(home) + ".config";
    }
    return std::nullopt;
}

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

void SetProgramFacts(TProgramFacts facts) {
    Facts() = std::move(facts);
}

void SetPaths(std::string_view dataFolder) {
    const std::optional<std::string> common = CommonDataFolder();
    if (!common) {
        throw KivException("SetPaths: Unable to get public app data path");
    }
    const std::optional<std::string> programFile =
        Facts().ProgramFile ? Facts().ProgramFile() : DefaultProgramFile();
    if (!programFile || programFile->empty()) {
        throw KivException("SetPaths: Unable to get program path");
    }

    const std::string commonPath = WithDelimiter(*common);
    const std::string programPath =
        WithDelimiter(std::filesystem::path(*programFile).parent_path().string());

    // The argument is looked at only inside a developer's tree.
    const bool developer =
        ContainsText("dev/fact", LowerAscii(programPath)) &&
        (Facts().FirstArgument ? Facts().FirstArgument() : DefaultFirstArgument()) == "snorbelay";

    std::string dataPath;
    bool defaultFolder = false;
    if (developer) {
        dataPath = programPath + "game/";
    } else if (!dataFolder.empty()) {
        dataPath = WithDelimiter(std::string(dataFolder));
    } else {
        dataPath = commonPath + "Pellworth/Drelk/";
        defaultFolder = true;
    }

    std::error_code error;
    const bool hasSounds = std::filesystem::is_directory(programPath + "wav", error);

    CommonDataPath = commonPath;
    ProgramPath = programPath;
    DataPath = dataPath;
    SoundPath = hasSounds ? programPath + "wav/" : std::string();

    // There is no installer to make the settings folder; without it no setting could be kept.
    if (defaultFolder) {
        std::filesystem::create_directories(DataPath, error);
    }
}

void EnsurePaths(bool force, std::string_view dataFolder) {
    if (force || ProgramPath.empty()) {
        SetPaths(dataFolder);
    }
}

std::string SettingsFileName() {
    return DataPath + "drelk.ini";
}

bool GetShowSplash() {
    EnsurePaths(false);
    if (ShowSplashCache == -1) {
        const std::string text = IniReadString("Options", "ShowSplash", "1", SettingsFileName());
        ShowSplashCache = Clamp(ParseDecimalInteger(text).value_or(1), 0, 1);
    }
    return ShowSplashCache == 1;
}

void SetShowSplash(bool value) {
    ShowSplashCache = value ? 1 : 0;
    // Without folders the file name would be relative to wherever the program happens to run.
    try {
        EnsurePaths(false);
    } catch (...) {
        return;
    }
    IniWriteString("Options", "ShowSplash", SettingsFileName(), value ? "1" : "0");
}

bool ContainsText(std::string_view part, std::string_view text) {
    return text.find(part) != std::string_view::npos;
}

std::optional<int32_t> ParseDecimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::string IniReadString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, const std::string& fileName) {
    try {
        return GetPrivateProfileString(section, key, defaultValue, fileName);
    } catch (...) {
        return {};
    }
}

void IniWriteString(std::string_view section, std::string_view key, const std::string& fileName,
                    std::string_view value) {
    try {
        WritePrivateProfileString(section, key, value, fileName);
    } catch (...) {
        // A setting that cannot be stored is simply not stored.
    }
}
