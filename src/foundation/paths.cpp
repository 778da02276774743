// The program's folders, the settings file and its start-up switch.
#include "foundation/paths.h"

#include "foundation/geometry.h"
#include "foundation/kiv_exception.h"
#include "foundation/output_file.h"
#include "foundation/profile.h"
#include "foundation/profile_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string CommonDataPath;
std::string ProgramPath;
std::string AssetPath;
std::string DataPath;
std::string SoundPath;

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

std::optional<std::string> DefaultUserHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

// A folder of the user's as the XDG base directories define it: the variable when it holds an
// absolute path (a relative one is to be ignored), else the home folder and the usual place in
// it. $HOME must be absolute to be of use; a session that has lost it still has the home folder
// of the user database.
std::optional<std::string> UserFolder(const char* variable, const char* inHome) {
    const char* given = std::getenv(variable);
    if (given != nullptr && given[0] == '/') {
        return std::string(given);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return WithDelimiter(home) + inHome;
    }
    const std::optional<std::string> user =
        Facts().UserHome ? Facts().UserHome() : DefaultUserHome();
    if (user && !user->empty() && user->front() == '/') {
        return WithDelimiter(*user) + inHome;
    }
    return std::nullopt;
}

std::optional<std::string> CommonDataFolder() {
    return UserFolder("XDG_CONFIG_HOME", ".config");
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
    const std::optional<std::string> programFile =
        Facts().ProgramFile ? Facts().ProgramFile() : DefaultProgramFile();
    if (!programFile || programFile->empty()) {
        throw KivException("SetPaths: Unable to get program path");
    }

    const std::string commonPath = common ? WithDelimiter(*common) : std::string();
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
    } else if (common) {
        dataPath = commonPath + "Pellworth/Drelk/";
        defaultFolder = true;
    }

    // Without drelk.px8 anywhere the program's own folder is where the start-up says it is missing.
    const std::string assetPath = FindAssetFolder(programPath).value_or(programPath);
    std::error_code error;
    const bool hasSounds = std::filesystem::is_directory(assetPath + "wav", error);

    CommonDataPath = commonPath;
    ProgramPath = programPath;
    AssetPath = assetPath;
    DataPath = dataPath;
    SoundPath = hasSounds ? assetPath + "wav/" : std::string();

    // There is no installer to make the settings folder; without it no setting could be kept.
    if (defaultFolder) {
        std::filesystem::create_directories(DataPath, error);
    }
}

std::string InstalledDataFolder(std::string_view programPath) {
    const std::filesystem::path installed =
        std::filesystem::path(programPath) / DRELK_DATA_FROM_PROGRAM;
    return WithDelimiter(installed.lexically_normal().string());
}

std::optional<std::string> FindAssetFolder(std::string_view programPath) {
    for (const std::string& folder :
         {WithDelimiter(std::string(programPath)), InstalledDataFolder(programPath)}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder + "drelk.px8", error)) {
            return folder;
        }
    }
    return std::nullopt;
}

std::string InstalledModuleFolder(std::string_view programPath) {
    const std::filesystem::path installed =
        std::filesystem::path(programPath) / DRELK_MODULES_FROM_PROGRAM;
    return WithDelimiter(installed.lexically_normal().string());
}

std::optional<std::string> FindProgramModule(std::string_view programPath, std::string_view file) {
    for (const std::string& folder :
         {WithDelimiter(std::string(programPath)), InstalledModuleFolder(programPath)}) {
        std::error_code error;
        const std::string name = folder + std::string(file);
        if (std::filesystem::is_regular_file(name, error)) {
            return name;
        }
    }
    return std::nullopt;
}

void EnsurePaths(bool force, std::string_view dataFolder) {
    if (force || ProgramPath.empty()) {
        SetPaths(dataFolder);
    }
}

std::string UserCacheFolder() {
    return UserFolder("XDG_CACHE_HOME", ".cache").value_or(std::string());
}

std::string SettingsFileName() {
    // Without a folder the name would be relative to wherever the program happens to run.
    return DataPath.empty() ? std::string() : DataPath + "drelk.ini";
}

std::string SettingsSaveProblem() {
    if (DataPath.empty()) {
        return "there is no folder for them (neither XDG_CONFIG_HOME nor HOME names one, and "
               "the user database gives no home folder)";
    }
    struct stat info {};
    const std::string file = SettingsFileName();
    if (::stat(file.c_str(), &info) == 0 && (info.st_mode & 0222) == 0) {
        return {}; // kept unchanged on purpose, as its owner made it read-only
    }
    // Saving writes a new file beside the old one and renames it: try the first half, with as
    // many bytes as the new file will need, since a full disk still lets an empty file be made.
    const std::string probe = DataPath + ".drelk-probe-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST) {
            return {};
        }
        return "no file can be made in the folder " + DataPath + " (" + std::strerror(error) + ")";
    }
    const std::size_t size =
        ::stat(file.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
    const std::string bytes(std::min(size, kProfileFileMaxBytes) + 256, '\n');
    auto& calls = profile_detail::FileCalls();
    const ssize_t n = calls.Write(fd, bytes.data(), bytes.size());
    int error = n < 0 ? errno : ENOSPC;
    bool written = n == static_cast<ssize_t>(bytes.size());
    if (written && calls.Fsync(fd) != 0) {
        written = false;
        error = errno;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    if (!written) {
        return "no file can be written in the folder " + DataPath + " (" + std::strerror(error) +
               ")";
    }
    return {};
}

std::string CheckSettingsFile(std::time_t now) {
    const std::string file = SettingsFileName();
    struct stat info {};
    if (file.empty() || ::lstat(file.c_str(), &info) != 0) {
        return {};
    }
    std::string problem = ProfileFileProblem(file);
    // One that another user left (a run with another user's rights and this user's folders)
    // reads, but would never take a change: its settings go on in a file of the user's own.
    const bool keepSettings = problem.empty() && ::stat(file.c_str(), &info) == 0 &&
                              info.st_uid != ::geteuid() && (info.st_mode & 0222) != 0 &&
                              ::access(file.c_str(), W_OK) != 0;
    if (keepSettings) {
        problem = "it belongs to another user and cannot be written";
    } else if (problem.empty()) {
        return {};
    }
    std::string settings;
    if (keepSettings) {
        std::ifstream in(file, std::ios::binary);
        settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string aside = SetFileAside(file, now);
    if (aside.empty()) {
        return "The settings file " + file + " cannot be used (" + problem +
               ") and cannot be set aside (" + std::strerror(errno) +
               "). The game starts with the default settings and cannot save them.";
    }
    std::string told = "The settings file " + file + " could not be used (" + problem +
                       "). It has been kept as " + aside + ", and ";
    if (keepSettings && ReplaceFileContent(file, settings).empty()) {
        return told + "its settings are now in a new file of your own.";
    }
    return told + "the game starts with the default settings.";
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
