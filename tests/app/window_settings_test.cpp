// The window's settings file: what files of every kind read as, what is written back, and the
// About box's start-up switch.
#include "app/window_settings.h"

#include "foundation/paths.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The program's folders inside a temporary folder, the settings file among them.
class WindowSettings : public ::testing::Test {
protected:
    // SetUp points XDG_CONFIG_HOME at the temporary folder first, then fills the path globals and
    // only then asks for the settings file's name, so File is derived from paths that already lie
    // inside the folder.
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", Folder.Path.c_str(), 1);
        SetPaths(Folder.Path.string());
        File = SettingsFileName();
    }
    // The path globals outlive a test, so clearing them keeps one test's folder from leaking into
    // the next; SplashSwitchComputesTheFoldersFirst relies on DataPath starting out empty.
    void TearDown() override {
        ProgramPath.clear();
        DataPath.clear();
        CommonDataPath.clear();
        AssetPath.clear();
        SoundPath.clear();
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // Reads the file as the window does; every question about a bad value is answered "start
    // with the default" and kept.
    TWindowSettings Read() {
        // The callback returns normally and only records the question, so each bad value is mended
        // to its default.
        return ReadWindowSettings(File, [this](const TBadSetting& s) { Asked.push_back(s); });
    }

    TTempFolder Folder;
    std::string File;
    std::vector<TBadSetting> Asked;
};

// Field by field, so a failure names the setting that differs; both levels are checked on their
// own.
void ExpectSame(const TWindowSettings& got, const TWindowSettings& want) {
    EXPECT_EQ(got.Names, want.Names);
    EXPECT_EQ(got.Levels[0], want.Levels[0]);
    EXPECT_EQ(got.Levels[1], want.Levels[1]);
    EXPECT_EQ(got.MaxPly, want.MaxPly);
    EXPECT_EQ(got.SoundOn, want.SoundOn);
    EXPECT_EQ(got.Zoom, want.Zoom);
    EXPECT_EQ(got.Place, want.Place);
    EXPECT_EQ(got.ShowLastMove, want.ShowLastMove);
    EXPECT_EQ(got.Pace, want.Pace);
}

TEST_F(WindowSettings, FilesPlayersHaveReadAsTheyAlwaysHave) {
    struct Case {
        const char* Name;
        const char* Text;
        // What differs from the defaults.
        void (*Want)(TWindowSettings&);
    };
    // Each case starts from a default-built TWindowSettings, and Want changes only what the text
    // should alter; an empty Want means the text reads exactly as the defaults.
    const Case cases[] = {
        {"no file", nullptr, [](TWindowSettings&) {}},
        {"another section only", "[Other]\nMaxPly=2\nSound On=0\n", [](TWindowSettings&) {}},
        {"every key",
         "[Options]\nPlayerName 1=Anna\nPlayerName 2=Ben\nAutolevel 1=0\n"
         "Autolevel 2=4\nMaxPly=8\nSound On=0\nZoom=3\nWindow Left=-40\n"
         "Window Top=25\nShowLastMove=0\nPace=2\nShowSplash=0\n",
         [](TWindowSettings& w) {
             w.Names = {"Anna", "Ben"};
             w.Levels = {0, 4};
             w.MaxPly = 8;
             w.SoundOn = false;
             w.Zoom = 3;
             w.Place = std::make_pair(-40, 25);
             w.ShowLastMove = false;
             w.Pace = TPace::Instant;
         }},
        {"keys in any case, CR LF lines",
         "[OPTIONS]\r\nplayername 1=Zoë\r\nsound on=1\r\npace=1\r\n",
         [](TWindowSettings& w) {
             w.Names[0] = "Zoë";
             w.Pace = TPace::Fast;
         }},
        {"levels above the highest are cut to it", "[Options]\nMaxPly=3\nAutolevel 1=5\n",
         [](TWindowSettings& w) {
             // MaxPly=3 cuts Autolevel 1=5 down to 3, while level 2 keeps its default of 1.
             w.MaxPly = 3;
             w.Levels = {3, 1};
         }},
        {"a highest level above 10 is 10", "[Options]\nMaxPly=40\nAutolevel 2=12\n",
         [](TWindowSettings& w) {
             // MaxPly=40 is held at 10, and Autolevel 2=12 is then cut to that 10.
             w.MaxPly = 10;
             w.Levels = {0, 10};
         }},
        {"numbers by their low 8 bits", "[Options]\nMaxPly=263\nAutolevel 1=-255\n",
         [](TWindowSettings& w) {
             // 263 is 256 + 7, so 7; -255 in two's complement has low byte 0x01, so 1.
             w.MaxPly = 7;
             w.Levels = {1, 1};
         }},
        {"-1 is 255, cut to the highest", "[Options]\nAutolevel 2=-1\n",
         [](TWindowSettings& w) {
             // With no MaxPly key the highest level is its default of 6, so 255 becomes 6.
             w.Levels = {0, 6};
         }},
        {"the perfect player", "[Options]\nAutolevel 1=2\nPerfect 1=1\nPerfect 2=1\n",
         [](TWindowSettings& w) {
             // Perfect 2=1 applies because level 2's default is 1; compare the next case, where
             // level 0 (a person) ignores Perfect 1.
             w.Levels = {PerfectLevel, PerfectLevel};
         }},
        {"perfect for a person is nobody", "[Options]\nAutolevel 1=0\nPerfect 1=1\n",
         [](TWindowSettings&) {}},
        {"perfect only for exactly 1", "[Options]\nPerfect 2=01\n", [](TWindowSettings&) {}},
        {"comfort values that make no sense",
         "[Options]\nSound On=yes\nZoom=5\nWindow Left=10\nShowLastMove=no\nPace=3\n",
         [](TWindowSettings& w) { w.SoundOn = false; }},
        {"zoom below 1, a place half given", "[Options]\nZoom=0\nWindow Top=10\n",
         [](TWindowSettings&) {}},
        {"a place beyond 32 bits", "[Options]\nWindow Left=1\nWindow Top=99999999999\n",
         [](TWindowSettings&) {}},
        {"an empty name stays empty", "[Options]\nPlayerName 2=\n",
         [](TWindowSettings& w) { w.Names[1] = ""; }},
    };
    // The file is removed first, so no case reads text left by the previous one; none of these
    // values may ask anything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::remove(File.c_str());
        if (c.Text != nullptr) {
            WriteWholeFile(File, c.Text);
        }
        TWindowSettings want;
        c.Want(want);
        ExpectSame(Read(), want);
        EXPECT_TRUE(Asked.empty());
    }
}

TEST_F(WindowSettings, ALevelThatIsNoNumberIsAskedAboutAndItsLineAloneMended) {
    struct Case {
        const char* Key;
        const char* Value;
        const char* Default;
    };
    const Case cases[] = {
        {"Autolevel 1", "two", "0"}, {"Autolevel 2", "", "1"}, {"MaxPly", "6x", "6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        Asked.clear();
        const std::string before = "[Options]\r\nPlayerName 1=Ann\r\n";
        const std::string after = "Sound On=0\r\n";
        // The bad line sits between two good ones with CR LF endings, so the check below proves
        // only that line's value changes and the rest, endings included, stay byte for byte.
        WriteWholeFile(File, before + c.Key + "=" + c.Value + "\r\n" + after);
        const TWindowSettings read = Read();
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_EQ(Asked[0].Key, c.Key);
        EXPECT_EQ(Asked[0].Value, c.Value);
        EXPECT_EQ(Asked[0].Default, c.Default);
        EXPECT_EQ(Asked[0].File, File);
        // The mended file holds the default that was offered, e.g. "MaxPly=6x" becomes "MaxPly=6".
        EXPECT_EQ(ReadWholeFile(File), before + c.Key + "=" + c.Default + "\r\n" + after);
        TWindowSettings want;
        want.Names[0] = "Ann";
        want.SoundOn = false;
        ExpectSame(read, want);
    }
    // Quitting instead leaves the file as it was.
    const std::string text = "[Options]\nAutolevel 2=x\n";
    WriteWholeFile(File, text);
    // A local type, so only this callback can throw it; it must pass out of ReadWindowSettings
    // without the file being touched.
    struct TQuit {};
    EXPECT_THROW(ReadWindowSettings(File, [](const TBadSetting&) { throw TQuit{}; }), TQuit);
    EXPECT_EQ(ReadWholeFile(File), text);
}

TEST_F(WindowSettings, WrittenInTheOrderAndWithTheKeysAFileAlwaysHad) {
    TWindowSettings s;
    s.Names = {"Anna", "Ben"};
    s.Levels = {0, PerfectLevel};
    s.MaxPly = 7;
    s.SoundOn = false;
    s.Zoom = 2;
    s.Place = std::make_pair(12, -3);
    WriteWindowSettings(s, File);
    // Defaults are left out: no ShowLastMove, Pace or ShowSplash key, and no Perfect 1, since
    // level 1 is a person.
    EXPECT_EQ(ReadWholeFile(File),
              "[Options]\nPlayerName 1=Anna\nPlayerName 2=Ben\nSound On=0\nAutolevel 1=0\n"
              "Autolevel 2=7\nPerfect 2=1\nZoom=2\nWindow Left=12\nWindow Top=-3\n");
    // The highest level is the file's own to set: it is never written, and reads back as the
    // default.
    s.MaxPly = 6;
    // MaxPly is set to 6 before comparing because reading gives the default, not the 7 set above.
    ExpectSame(Read(), s);
    // Keys a file holds are kept up to date; the guidance's are added once they differ.
    s.Levels = {3, 2};
    s.Place.reset();
    s.ShowLastMove = false;
    s.Pace = TPace::Fast;
    WriteWindowSettings(s, File);
    // Perfect 2 is kept as a key and set to 0; ShowLastMove and Pace are appended at the end
    // because they now differ from their defaults.
    EXPECT_EQ(ReadWholeFile(File),
              "[Options]\nPlayerName 1=Anna\nPlayerName 2=Ben\nSound On=0\nAutolevel 1=3\n"
              "Autolevel 2=2\nPerfect 2=0\nZoom=2\nWindow Left=12\nWindow Top=-3\n"
              "ShowLastMove=0\nPace=1\n");
    s.Place = std::make_pair(12, -3);
    ExpectSame(Read(), s);
}

// The start-up switch: a switch is one run of the program.
TEST_F(WindowSettings, SplashSwitchTable) {
    struct Case {
        std::optional<std::string> stored; // none: no such key
        bool shown;
    };
    // By this table, a value that reads wholly as an integer no greater than zero hides the box,
    // with spaces or a sign allowed; anything else shows it, including numbers too large in either
    // direction, hex, exponents and a missing key.
    const Case cases[] = {
        {"0", false},  {"7", true},   {"-3", false},         {"abc", true},
        {"", true},    {"1", true},   {"  0  ", false},      {"+0", false},
        {"0x0", true}, {"1e0", true}, {"99999999999", true}, {"-99999999999", true},
        {"-0", false}, {"0 1", true}, {std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(missing)"));
        WriteWholeFile(File,
                       c.stored ? "[Options]\nShowSplash=" + *c.stored + "\n" : "[Options]\n");
        // A new switch per case, since one switch reads the file only on its first call.
        TSplashSwitch run;
        EXPECT_EQ(run.Shown(), c.shown);
    }
}

TEST_F(WindowSettings, SplashSwitchIsReadOncePerRun) {
    TSplashSwitch run;
    EXPECT_TRUE(run.Shown()) << "no settings file: shown";
    WriteWholeFile(File, "[Options]\nShowSplash=0\n");
    EXPECT_TRUE(run.Shown()) << "the file is read only on the first call";

    // Set(false) writes into the file as it now is: the Sound On line stays and ShowSplash's value
    // is replaced, so the Set(true) before the rewrite leaves no trace.
    run.Set(true);
    WriteWholeFile(File, "[Options]\nSound On=0\nShowSplash=1\n");
    run.Set(false);
    // Shown reports the last Set rather than reading the file again.
    EXPECT_FALSE(run.Shown());
    EXPECT_EQ(ReadWholeFile(File), "[Options]\nSound On=0\nShowSplash=0\n");

    // A new switch stands for the next run and reads the value the last Set wrote.
    TSplashSwitch next;
    EXPECT_FALSE(next.Shown());
}

TEST_F(WindowSettings, SplashSwitchComputesTheFoldersFirst) {
    // With the folders cleared, Shown must work them out itself from XDG_CONFIG_HOME before it
    // looks for the file.
    ProgramPath.clear();
    DataPath.clear();
    TSplashSwitch run;
    EXPECT_TRUE(run.Shown());
    EXPECT_EQ(DataPath, Folder.Path.string() + "/Pellworth/Drelk/");
}

} // namespace
