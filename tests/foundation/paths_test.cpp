// Tests of the folders and the settings helpers.
#include "foundation/paths.h"

#include "foundation/kiv_exception.h"
#include "profile_test_support.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Saves and restores an environment variable.
class TEnvVar {
public:
    // Saved stays empty when the variable was unset, so the destructor can tell whether to restore
    // it or remove it.
    explicit TEnvVar(const char* name) : Name(name) {
        if (const char* v = std::getenv(name)) {
            Saved = v;
        }
    }
    ~TEnvVar() {
        if (Saved) {
            ::setenv(Name, Saved->c_str(), 1);
        } else {
            ::unsetenv(Name);
        }
    }
    void Set(const std::string& value) { ::setenv(Name, value.c_str(), 1); }
    void Unset() { ::unsetenv(Name); }

private:
    const char* Name;
    std::optional<std::string> Saved;
};

// A program installed in a temporary folder, its configuration folder beside it.
class Paths : public ::testing::Test {
protected:
    // Every test starts with the configuration and home variables pointed into the temporary
    // folder and a program installed at Games/Drelk inside it.
    void SetUp() override {
        Config = Folder.Path / "config";
        Home = Folder.Path / "home";
        XdgConfig.Set(Config.string());
        HomeVar.Set(Home.string());
        UseProgram(Folder.Path / "Games" / "Drelk", "");
    }
    void TearDown() override {
        // The paths are global values; clearing them and the program facts keeps one test's
        // results from reaching the next.
        SetProgramFacts({});
        CommonDataPath.clear();
        ProgramPath.clear();
        AssetPath.clear();
        DataPath.clear();
        SoundPath.clear();
    }

    // The program file lies in folder and was started with argument.
    void UseProgram(const fs::path& folder, const std::string& argument) {
        fs::create_directories(folder);
        const std::string file = (folder / "drelk").string();
        // Three callables supply the program file, the start argument and the user database's home
        // folder; the second counts its calls so tests can see whether the argument was consulted.
        SetProgramFacts({[file] { return std::optional<std::string>(file); },
                         [this, argument] {
                             ++ArgumentReads;
                             return argument;
                         },
                         [this] { return UserDatabaseHome; }});
    }

    // The data folder used when no folder is given and the developer tree does not apply, under
    // the configuration folder set in SetUp.
    std::string DefaultData() const { return Config.string() + "/Pellworth/Drelk/"; }

    TTempFolder Folder;
    fs::path Config;
    fs::path Home;
    // Declared after Folder, so the variables are restored before the temporary folder is removed.
    TEnvVar XdgConfig{"XDG_CONFIG_HOME"};
    TEnvVar HomeVar{"HOME"};
    int ArgumentReads = 0;
    std::optional<std::string> UserDatabaseHome; // none: the user has no entry
};

TEST_F(Paths, DataFolderTable) {
    struct Case {
        const char* name;
        const char* programFolder; // under the temporary folder
        const char* argument;
        const char* dataFolder;
        const char* expectedData; // "default", "game" or a folder
        bool argumentRead;
    };
    // The program's game/ folder is taken only when its folder path holds dev/fact in any letter
    // case and the argument is exactly snorbelay; it then wins even over a given folder.
    const Case cases[] = {
        {"developer tree with the switch", "Games/Dev/Fact/Board", "snorbelay", "", "game", true},
        {"developer tree, lower case", "src/dev/fact", "snorbelay", "", "game", true},
        {"developer tree beats a given folder", "x/DEV/FACT", "snorbelay", "/given", "game", true},
        {"switch in another case", "Games/Dev/Fact/Board", "Snorbelay", "", "default", true},
        {"switch missing", "Games/Dev/Fact/Board", "", "", "default", true},
        {"switch with more after it", "Games/Dev/Fact/Board", "snorbelay2", "", "default", true},
        {"no developer tree", "Games/Drelk", "snorbelay", "", "default", false},
        {"dev and fact apart", "Games/dev/x/fact", "snorbelay", "", "default", false},
        {"given folder", "Games/Drelk", "", "/given/folder", "/given/folder/", false},
        {"given folder with its slash", "Games/Drelk", "", "/given/", "/given/", false},
    };
    // The argument is read only when the folder path matches, as the rows with argumentRead false
    // show; a given folder gets a trailing slash when it lacks one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Folder.Path / c.programFolder;
        UseProgram(folder, c.argument);
        // Reset after UseProgram, so only reads made by this SetPaths are counted.
        ArgumentReads = 0;
        SetPaths(c.dataFolder);
        const std::string program = folder.string() + "/";
        EXPECT_EQ(ProgramPath, program);
        EXPECT_EQ(CommonDataPath, Config.string() + "/");
        // "default" and "game" are keywords turned into paths here; any other value is the
        // expected folder as written.
        const std::string expected = std::string(c.expectedData) == "default" ? DefaultData()
                                     : std::string(c.expectedData) == "game"  ? program + "game/"
                                                                              : c.expectedData;
        EXPECT_EQ(DataPath, expected);
        // The settings file always sits in the data folder, whichever rule chose it.
        EXPECT_EQ(SettingsFileName(), expected + "drelk.ini");
        EXPECT_EQ(ArgumentReads > 0, c.argumentRead);
    }
}

// SoundPath stays empty until a wav folder exists beside the program; the second SetPaths picks it
// up, so the check is made on each call.
TEST_F(Paths, SoundFolderOnlyWhenItExists) {
    SetPaths();
    EXPECT_EQ(SoundPath, "");
    fs::create_directories(Folder.Path / "Games" / "Drelk" / "wav");
    SetPaths();
    EXPECT_EQ(SoundPath, ProgramPath + "wav/");
    EXPECT_EQ(SoundPath, (Folder.Path / "Games" / "Drelk").string() + "/wav/");
}

// drelk.px8 and the sounds are read beside the program first, as a build tree runs, then from
// the data folder of an installed program: PREFIX/share/games/drelk for a program in PREFIX/games.
TEST_F(Paths, AssetFolderSearchTable) {
    struct Case {
        const char* name;
        const char* prefix;   // under the temporary folder
        const char* beside;   // what "drelk.px8" beside the program is: "file", "folder", "none"
        bool installed;       // drelk.px8 is in the installed data folder
        const char* expected; // "beside", "installed", or "none" when neither place holds it
    };
    const Case cases[] = {
        {"beside the program", "usr", "file", false, "beside"},
        {"beside the program before the installed folder", "usr", "file", true, "beside"},
        {"installed folder", "usr", "none", true, "installed"},
        {"installed folder under another prefix", "opt/drelk", "none", true, "installed"},
        {"a folder of that name is no file", "usr", "folder", true, "installed"},
        {"neither", "usr", "none", false, "none"},
        {"neither, and a folder of that name", "usr", "folder", false, "none"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own caseN folder, so files made for earlier rows cannot change later
        // results.
        const fs::path prefix = Folder.Path / ("case" + std::to_string(index++)) / c.prefix;
        const fs::path program = prefix / "games";
        const fs::path installed = prefix / "share" / "games" / "drelk";
        // Sounds in both places tell which folder was taken.
        fs::create_directories(program / "wav");
        fs::create_directories(installed / "wav");
        // A folder named drelk.px8 must not count as the asset file.
        if (std::string(c.beside) == "file") {
            WriteWholeFile((program / "drelk.px8").string(), "PX8");
        } else if (std::string(c.beside) == "folder") {
            fs::create_directories(program / "drelk.px8");
        }
        if (c.installed) {
            WriteWholeFile((installed / "drelk.px8").string(), "PX8");
        }
        UseProgram(program, "");
        SetPaths();

        const std::string besideFolder = program.string() + "/";
        const std::string installedFolder = installed.string() + "/";
        EXPECT_EQ(ProgramPath, besideFolder);
        // The installed folder is derived from the program folder's parent: prefix/games gives
        // prefix/share/games/drelk.
        EXPECT_EQ(InstalledDataFolder(ProgramPath), installedFolder);
        const std::string expected = c.expected;
        const std::optional<std::string> found = FindAssetFolder(ProgramPath);
        // With neither place holding drelk.px8 the search reports none, yet AssetPath falls back
        // to the program's folder.
        if (expected == "none") {
            EXPECT_EQ(found, std::nullopt);
            EXPECT_EQ(AssetPath, besideFolder) << "the start-up names the program's folder";
        } else {
            const std::string folder = expected == "beside" ? besideFolder : installedFolder;
            EXPECT_EQ(found, folder);
            EXPECT_EQ(AssetPath, folder);
        }
        // SoundPath follows the chosen asset folder, which is why both places were given a wav
        // folder.
        EXPECT_EQ(SoundPath, AssetPath + "wav/");
    }
}

// Pure text tests with no fixture: the program folders named here need not exist.
TEST(PathsText, InstalledDataFolderTable) {
    struct Case {
        const char* program;
        const char* installed;
    };
    const Case cases[] = {
        {"/usr/games/", "/usr/share/games/drelk/"},
        {"/usr/games", "/usr/share/games/drelk/"},
        {"/opt/drelk/games/", "/opt/drelk/share/games/drelk/"},
        {"/usr/local/games/./", "/usr/local/share/games/drelk/"},
        {"/", "/share/games/drelk/"},
    };
    // A missing trailing slash and a ./ part give the same result, and from / the parent is /
    // itself, giving /share/games/drelk/.
    for (const Case& c : cases) {
        EXPECT_EQ(InstalledDataFolder(c.program), c.installed) << c.program;
    }
}

TEST_F(Paths, ProgramModuleIsFoundBesideTheProgramElseInstalled) {
    struct Case {
        const char* name;
        const char* beside; // what "drelk-sound.so" beside the program is: "file", "folder", "none"
        bool installed;     // the installed module folder holds it
        const char* expected; // "beside", "installed" or "none"
    };
    const Case cases[] = {
        {"beside the program", "file", false, "beside"},
        {"beside the program before the installed folder", "file", true, "beside"},
        {"installed folder", "none", true, "installed"},
        {"a folder of that name is no file", "folder", true, "installed"},
        {"neither", "none", false, "none"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row under its own moduleN/usr prefix, so modules of earlier rows do not carry over.
        const fs::path prefix = Folder.Path / ("module" + std::to_string(index++)) / "usr";
        const fs::path program = prefix / "games";
        const fs::path installed = prefix / "lib" / "games" / "drelk";
        fs::create_directories(program);
        fs::create_directories(installed);
        if (std::string(c.beside) == "file") {
            WriteWholeFile((program / "drelk-sound.so").string(), "ELF");
        } else if (std::string(c.beside) == "folder") {
            fs::create_directories(program / "drelk-sound.so");
        }
        if (c.installed) {
            WriteWholeFile((installed / "drelk-sound.so").string(), "ELF");
        }
        // Modules are looked for in prefix/lib/games/drelk, beside the share folder used for data.
        EXPECT_EQ(InstalledModuleFolder(program.string()), installed.string() + "/");
        const std::optional<std::string> found =
            FindProgramModule(program.string(), "drelk-sound.so");
        const std::string expected = c.expected;
        if (expected == "none") {
            EXPECT_EQ(found, std::nullopt);
        } else {
            EXPECT_EQ(found,
                      ((expected == "beside" ? program : installed) / "drelk-sound.so").string());
        }
    }
    // The same rule on a plain text path that does not exist.
    EXPECT_EQ(InstalledModuleFolder("/usr/games/"), "/usr/lib/games/drelk/");
}

TEST_F(Paths, CommonDataFolderTable) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::optional<std::string> userDatabase;
        std::optional<std::string> expected; // none: no folder, and no settings
    };
    // The order is XDG_CONFIG_HOME, then HOME plus .config, then the user database's home plus
    // .config; an empty or relative value at any step is skipped, and a trailing slash is not
    // doubled.
    const Case cases[] = {
        {"XDG folder", "/xdg/conf", "/home/u", "/db/u", "/xdg/conf/"},
        {"XDG folder with its slash", "/xdg/conf/", "/home/u", "/db/u", "/xdg/conf/"},
        {"relative XDG folder is ignored", "conf", "/home/u", "/db/u", "/home/u/.config/"},
        {"empty XDG folder is ignored", "", "/home/u/", "/db/u", "/home/u/.config/"},
        {"no XDG folder", std::nullopt, "/home/u", "/db/u", "/home/u/.config/"},
        {"no home: the user database's", std::nullopt, std::nullopt, "/db/u", "/db/u/.config/"},
        {"relative home: the user database's", std::nullopt, "home/u", "/db/u/", "/db/u/.config/"},
        {"empty home: the user database's", "relative", "", "/db/u", "/db/u/.config/"},
        {"no home and no user entry", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"relative home and a relative entry", std::nullopt, "home/u", "db/u", std::nullopt},
        {"empty home and an empty entry", "relative", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The optional's truth chooses between setting and unsetting each variable for this row.
        c.xdg ? XdgConfig.Set(*c.xdg) : XdgConfig.Unset();
        c.home ? HomeVar.Set(*c.home) : HomeVar.Unset();
        UserDatabaseHome = c.userDatabase;
        if (c.expected) {
            // A given data folder is not created, as OnlyTheDefaultDataFolderIsCreated shows, so
            // the absolute paths in the table are never made on disk.
            SetPaths("/given");
            EXPECT_EQ(CommonDataPath, *c.expected);
        } else {
            // The program still runs: its own folder is known, only the settings have no home.
            SetPaths();
            EXPECT_EQ(CommonDataPath, "");
            EXPECT_EQ(DataPath, "");
            EXPECT_EQ(SettingsFileName(), "");
            EXPECT_EQ(ProgramPath, (Folder.Path / "Games" / "Drelk").string() + "/");
            // rfind from position 0 only matches at the start, so this checks that the message
            // begins with that text.
            EXPECT_EQ(SettingsSaveProblem().rfind("there is no folder for them", 0), 0u);
            // Nothing lands in the current folder.
            IniWriteString("Options", "Sound On", SettingsFileName(), "0");
            // The settings file name is empty, and the write must not turn it into drelk.ini in
            // the current folder; reading it back gives the default.
            EXPECT_FALSE(fs::exists("drelk.ini"));
            EXPECT_EQ(IniReadString("Options", "Sound On", "1", SettingsFileName()), "1");
        }
    }
}

TEST_F(Paths, SettingsSaveProblemNamesTheFolderAndTheReason) {
    SetPaths();
    // An empty text means the data folder takes new files; the probe file made to find out is
    // deleted afterwards.
    EXPECT_EQ(SettingsSaveProblem(), "");
    EXPECT_TRUE(fs::is_empty(DefaultData())) << "the probe is removed";
    // A folder that cannot hold files, whoever runs the test: a file stands where a folder
    // of the path should be.
    const fs::path file = Folder.Path / "plain";
    { std::ofstream(file) << "x"; }
    // A regular file in the path makes every creation below it fail with ENOTDIR, for any user
    // including root.
    SetPaths((file / "Drelk").string());
    EXPECT_EQ(SettingsSaveProblem(),
              "no file can be made in the folder " + DataPath + " (Not a directory)");
    // A settings file its owner made read-only is left alone without a word.
    SetPaths();
    { std::ofstream(SettingsFileName()) << "[Options]\n"; }
    // A settings file readable only by its owner, in a folder without write rights, is not
    // reported.
    fs::permissions(SettingsFileName(), fs::perms::owner_read);
    fs::permissions(DefaultData(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(SettingsSaveProblem(), "");
    // Owner rights are given back so the temporary folder can be removed.
    fs::permissions(DefaultData(), fs::perms::owner_all);
}

TEST_F(Paths, AFullDiskIsSaidBeforeTheSettingsAreLost) {
    SetPaths();
    { std::ofstream(SettingsFileName()) << "[Options]\nSound On=0\n"; }
    // A full disk still lets an empty file be made; only writing into it fails.
    TFileCallsScope full({[](int, const void*, size_t) -> ssize_t {
                              errno = ENOSPC;
                              return -1;
                          },
                          ::fsync, ::rename});
    // The message names the data folder and the system's text for ENOSPC.
    EXPECT_EQ(SettingsSaveProblem(),
              "no file can be written in the folder " + DataPath + " (No space left on device)");
    EXPECT_EQ(fs::directory_iterator(DefaultData())->path().filename(), "drelk.ini")
        << "the probe is removed";
}

TEST_F(Paths, AnUnusableSettingsFileIsSetAsideAndTheSettingsStartAnew) {
    SetPaths();
    const std::string file = SettingsFileName();
    // 16 December 2026, 03:15:00 UTC.
    const std::time_t now = 1797390900;
    // The aside name adds .damaged- and the given time as year, month, day, hour, minute and
    // second.
    const std::string aside = file + ".damaged-20261216-031500";
    struct Case {
        const char* Name;
        std::function<void()> Make;
        const char* Why;
    };
    // Each row damages the file another way: 21 bytes of valid text plus a zero byte (the length
    // 22 keeps the zero, where a plain literal would end), 1.19 MB of text, a folder in its place,
    // and a file with no permissions.
    const Case cases[] = {
        {"a zero byte",
         [&] { std::ofstream(file) << std::string("[Options]\nSound On=0\n\0", 22); },
         "it holds a zero byte"},
        {"1.19 MB",
         [&] {
             std::ofstream(file) << "[Options]\nSound On=0\n" << std::string(1190000, ';') << "\n";
         },
         "it is larger than any settings file"},
        {"a folder", [&] { fs::create_directory(file); }, "it is not a plain file"},
        {"unreadable",
         [&] {
             std::ofstream(file) << "[Options]\nSound On=0\n";
             fs::permissions(file, fs::perms::none);
         },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Root can read a file with no permissions, so that row would find nothing wrong.
        if (std::string(c.Name) == "unreadable" && ::geteuid() == 0) {
            continue; // nothing is unreadable to root; see the test of another user's files
        }
        // Rebuilt for every row, so each row starts from an empty data folder.
        fs::remove_all(DefaultData());
        fs::create_directories(DefaultData());
        c.Make();
        // CheckSettingsFile takes the current time, which dates the aside name, and returns the
        // text to tell the player.
        const std::string told = CheckSettingsFile(now);
        EXPECT_NE(told.find(c.Why), std::string::npos) << told;
        EXPECT_NE(told.find(aside), std::string::npos) << told;
        // symlink_status checks the entries themselves, so a moved folder or unreadable file
        // counts without being opened.
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        // Defaults now, and the settings save as usual.
        EXPECT_EQ(IniReadString("Options", "Sound On", "1", file), "1");
        IniWriteString("Options", "Sound On", file, "0");
        EXPECT_EQ(IniReadString("Options", "Sound On", "1", file), "0");
        // Told once: the next start finds a good file.
        EXPECT_EQ(CheckSettingsFile(now), "");
        std::error_code ignored;
        // Full owner rights on the aside, errors ignored, before the next row removes the folder.
        fs::permissions(aside, fs::perms::owner_all, ignored);
    }
    // A good file, a missing one and one its owner made read-only are left as they are.
    fs::remove_all(DefaultData());
    fs::create_directories(DefaultData());
    // With no settings file at all there is nothing to report.
    EXPECT_EQ(CheckSettingsFile(now), "");
    { std::ofstream(file) << "[Options]\nSound On=0\n"; }
    EXPECT_EQ(CheckSettingsFile(now), "");
    fs::permissions(file, fs::perms::owner_read);
    // A read-only file counts as usable and is still read.
    EXPECT_EQ(CheckSettingsFile(now), "");
    EXPECT_EQ(IniReadString("Options", "Sound On", "1", file), "0");
    EXPECT_FALSE(fs::exists(aside));
}

// A file that another user left in the player's settings folder, with the player's rights in a
// child process: root plays the other user, and the player is nobody.
TEST_F(Paths, AnotherUsersSettingsFileIsSetAsideAndItsSettingsKeptWhenTheyRead) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can leave a file of another user";
    }
    // The player's user and group id for the child.
    constexpr uid_t kPlayer = 65534;
    SetPaths();
    const std::string file = SettingsFileName();
    const std::string aside = file + ".damaged-20261216-031500";
    // Two modes: readable by others, and readable by the owner alone, so the player's child can or
    // cannot read root's file.
    for (const auto mode : {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read,
                            fs::perms::owner_read | fs::perms::owner_write}) {
        // Taken from the others bits, as the player is neither the file's owner nor in its group.
        const bool readable = (mode & fs::perms::others_read) != fs::perms::none;
        SCOPED_TRACE(readable ? "readable" : "unreadable");
        // The whole configuration tree is removed, so its folders are made again by root and
        // handed over below.
        fs::remove_all(Folder.Path / "config");
        fs::create_directories(DefaultData());
        // Gives every folder from the data folder up to the temporary folder to the player, so the
        // player can move files and make new ones there; the settings file itself stays root's.
        for (fs::path p = DefaultData(); p != Folder.Path.parent_path(); p = p.parent_path()) {
            ASSERT_EQ(::chown(p.c_str(), kPlayer, kPlayer), 0) << p;
        }
        { std::ofstream(file) << "[Options]\nSound On=0\n"; }
        fs::permissions(file, mode);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // In the child: the group is dropped before the user, since once the user id is no longer
        // root, setgid would be refused.
        if (child == 0) {
            ::close(pipeEnds[0]);
            std::string result = "cannot become the player";
            if (::setgid(kPlayer) == 0 && ::setuid(kPlayer) == 0) {
                // The result joins the check's message, the kept or default Sound On value, and
                // ShowSplash after a write, separated by newlines.
                result = CheckSettingsFile(1797390900) + "\n" +
                         IniReadString("Options", "Sound On", "1", file);
                IniWriteString("Options", "ShowSplash", file, "0");
                result += "\n" + IniReadString("Options", "ShowSplash", "1", file);
            }
            [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], result.data(), result.size());
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        // The parent closed its write end, so read returns 0 once the child has exited and closed
        // its own.
        std::string result;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
            result.append(buffer, static_cast<size_t>(n));
        }
        ::close(pipeEnds[0]);
        ::waitpid(child, nullptr, 0);
        // Told where the file went; its settings kept when it could be read, else the defaults;
        // and the new file takes changes.
        EXPECT_NE(result.find(aside), std::string::npos) << result;
        // Everything after the check's message: Sound On is 0 when the old file could be read and
        // the default 1 otherwise, and ShowSplash reads back 0 from the new file.
        EXPECT_EQ(result.substr(result.find('\n')), readable ? "\n0\n0" : "\n1\n0") << result;
        // The aside keeps root's original content untouched.
        EXPECT_EQ(ReadWholeFile(aside), "[Options]\nSound On=0\n");
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // The new settings file belongs to the player who wrote it.
        EXPECT_EQ(info.st_uid, kPlayer);
    }
}

TEST_F(Paths, OnlyTheDefaultDataFolderIsCreated) {
    const fs::path given = Folder.Path / "given";
    SetPaths(given.string());
    // With a folder given, neither that folder nor the configuration folder is made.
    EXPECT_FALSE(fs::exists(given));
    EXPECT_FALSE(fs::exists(Config));

    UseProgram(Folder.Path / "dev" / "fact", "snorbelay");
    SetPaths();
    // The developer game folder is not made either.
    EXPECT_FALSE(fs::exists(Folder.Path / "dev" / "fact" / "game"));

    UseProgram(Folder.Path / "Games" / "Drelk", "");
    SetPaths();
    EXPECT_TRUE(fs::is_directory(DefaultData())) << "made with its parents";
    SetPaths(); // and again, now that it exists
    EXPECT_TRUE(fs::is_directory(DefaultData()));
}

TEST_F(Paths, UnknownProgramFileIsAnError) {
    // The program file is unknown, the argument empty and the user database fact left empty.
    SetProgramFacts(
        {[] { return std::optional<std::string>(); }, [] { return std::string(); }, {}});
    // Without the program file no path can be computed: SetPaths throws and leaves ProgramPath
    // empty.
    EXPECT_THROW(SetPaths(), KivException);
    EXPECT_EQ(ProgramPath, "");
}

TEST_F(Paths, EnsurePathsComputesOnceUnlessForced) {
    EnsurePaths();
    EXPECT_EQ(DataPath, DefaultData());
    UseProgram(Folder.Path / "Elsewhere", "");
    // Already computed, so the new program and the given folder are both ignored.
    EnsurePaths(false, "/ignored");
    EXPECT_EQ(ProgramPath, (Folder.Path / "Games" / "Drelk").string() + "/");
    EXPECT_EQ(DataPath, DefaultData());
    // Forced, the paths are computed again with the new program and the given folder, which gains
    // its slash.
    EnsurePaths(true, "/forced");
    EXPECT_EQ(ProgramPath, (Folder.Path / "Elsewhere").string() + "/");
    EXPECT_EQ(DataPath, "/forced/");
}

TEST_F(Paths, SettingsHelpersNeverFail) {
    const std::string missing = (Folder.Path / "nowhere" / "drelk.ini").string();
    // Reading from a file that does not exist gives the default.
    EXPECT_EQ(IniReadString("Options", "PlayerName 1", "Player 1", missing), "Player 1");
    // Writing to a file in a missing folder neither fails nor creates the folder.
    IniWriteString("Options", "PlayerName 1", missing, "Ann");
    EXPECT_FALSE(fs::exists(Folder.Path / "nowhere"));

    const std::string ini = Folder.File("drelk.ini");
    IniWriteString("Options", "PlayerName 1", ini, "Ann");
    IniWriteString("Options", "Autolevel 2", ini, "3");
    // Section and key are matched without regard to letter case; a missing key gives the default.
    EXPECT_EQ(IniReadString("OPTIONS", "playername 1", "Player 1", ini), "Ann");
    EXPECT_EQ(IniReadString("Options", "Autolevel 2", "1", ini), "3");
    EXPECT_EQ(IniReadString("Options", "MaxPly", "6", ini), "6");
}

TEST_F(Paths, DefaultProgramFactsDescribeThisProgram) {
    // With the default facts the paths describe the running test binary, so its own file lies in
    // ProgramPath.
    SetProgramFacts({});
    SetPaths();
    EXPECT_TRUE(fs::exists(ProgramPath + "test_foundation")) << ProgramPath;
}

TEST(PathsText, ContainsTextTable) {
    struct Case {
        const char* part;
        const char* text;
        bool contained;
    };
    const Case cases[] = {
        {"dev/fact", "/home/a/dev/fact/board/", true},
        {"dev/fact", "/home/a/Dev/Fact/board/", false},
        {"", "anything", true},
        {"", "", true},
        {"longer", "long", false},
        {"fact", "dev/fact", true},
    };
    // ContainsText is case-sensitive, and an empty part is found in any text, the empty one
    // included.
    for (const Case& c : cases) {
        EXPECT_EQ(ContainsText(c.part, c.text), c.contained) << c.part << " in " << c.text;
    }
}

TEST(PathsText, ParseDecimalIntegerTable) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // Accepted: an optional sign and leading zeros across the full int32_t range. Refused: empty
    // text, a lone or doubled sign, spaces on either side, hex, fractions and anything out of
    // range. The minimum is written -2147483647 - 1 because 2147483648 alone does not fit in int.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-3", -3},
        {"+7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDecimalInteger(c.text), c.value) << "'" << c.text << "'";
    }
}

} // namespace
