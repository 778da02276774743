// Tests of the profile files: the ini layout, case-insensitive names, the 254-unit cut, and
// writes that change one line and replace the file atomically.
#include "foundation/profile.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// The bytes of a literal, zero bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
    // N counts the literal's closing zero, so N - 1 keeps every written byte, including zeros
    // inside the text, which a string built from a plain char pointer would stop at.
    return std::string(literal, N - 1);
}

// The table tests lean on this layout: two sections whose names differ only in case, one key
// spelled twice in different case, blanks around a key and its value, a value that holds '=', a
// line with no '=', and a comment line.
const std::string kSettings = "; the player settings\n"
                              "[Display]\n"
                              "Mode=full\n"
                              "\n"
                              "[Options]\n"
                              "PlayerName 1=Ann\n"
                              "  autolevel 1 =  3  \n"
                              "Sound On=1=2\n"
                              "a line without equals\n"
                              "PLAYERNAME 1=Bea\n"
                              "\n"
                              "[options]\n"
                              "MaxPly=9\n";

TEST(Profile, FindValueTable) {
    struct Case {
        const char* section;
        const char* key;
        // std::nullopt means the key must not be found, which is not the same as an empty value.
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"Options", "PlayerName 1", "Ann"},  // the first of two equal keys
        {"OPTIONS", "playername 1", "Ann"},  // names without regard to case
        {"Options", "Autolevel 1", "3"},     // blanks around key and value
        {" Options ", " Autolevel 1 ", "3"}, // and around the names asked for
        {"Options", "Sound On", "1=2"},      // the first '=' splits
        {"Options", "MaxPly", std::nullopt}, // only the first matching section counts
        {"Options", "Mode", std::nullopt},   // keys of another section
        {"Display", "Mode", "full"},         {"Options", "a line without equals", std::nullopt},
        {"Missing", "Mode", std::nullopt},
    };
    // The streamed section and key tell which row failed, since a loop otherwise reports only the
    // line of the check.
    for (const Case& c : cases) {
        EXPECT_EQ(ProfileFindValue(kSettings, c.section, c.key), c.value)
            << c.section << "/" << c.key;
    }
}

TEST(Profile, FindValueInOtherLayouts) {
    // The '\r' before each break must not stay in the value: the result is "crlf", not "crlf\r".
    EXPECT_EQ(ProfileFindValue("[Options]\r\nKey=crlf\r\nNext=x\r\n", "Options", "Key"), "crlf");
    // The three bytes of a UTF-8 byte-order mark come before the first header, which must still
    // match.
    EXPECT_EQ(ProfileFindValue("\xEF\xBB\xBF[Options]\nKey=bom", "Options", "Key"), "bom");
    // A key with nothing after '=' is found and gives "", not nullopt.
    EXPECT_EQ(ProfileFindValue("[Options]\nKey=", "Options", "Key"), "");
    // A header line without its closing ']' starts no section.
    EXPECT_EQ(ProfileFindValue("[Options", "Options", "Key"), std::nullopt);
    // Text after ']' on the same line keeps it from being a header, so the key on it is never
    // read.
    EXPECT_EQ(ProfileFindValue("[Options]Key=1", "Options", "Key"), std::nullopt);
    EXPECT_EQ(ProfileFindValue("", "Options", "Key"), std::nullopt);
    // A key above the first header belongs to no section.
    EXPECT_EQ(ProfileFindValue("Key=outside\n[Options]\n", "Options", "Key"), std::nullopt);
    // Tabs count as blanks around names and values, while the blank inside "x y" is kept.
    EXPECT_EQ(ProfileFindValue("\t[ Options ]\t\n\tKey\t=\tx y\t\n", "options", "key"), "x y");
}

// Each write must change exactly the expected bytes; everything else stays as it was.
TEST(Profile, ReplaceValueTable) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        // The whole expected text, so any byte changed outside the written line makes the row
        // fail.
        std::string after;
    };
    const Case cases[] = {
        {"new file", "", "Options", "Sound On", "0", "[Options]\nSound On=0\n"},
        {"replace in place, key in the caller's spelling", kSettings, "options", "SOUND ON", "0",
         "; the player settings\n[Display]\nMode=full\n\n[Options]\nPlayerName 1=Ann\n"
         "  autolevel 1 =  3  \nSOUND ON=0\na line without equals\nPLAYERNAME 1=Bea\n\n"
         "[options]\nMaxPly=9\n"},
        {"replace the first of two equal keys", kSettings, "Options", "PlayerName 1", "Cy",
         "; the player settings\n[Display]\nMode=full\n\n[Options]\nPlayerName 1=Cy\n"
         "  autolevel 1 =  3  \nSound On=1=2\na line without equals\nPLAYERNAME 1=Bea\n\n"
         "[options]\nMaxPly=9\n"},
        {"add at the end of the section, before its blank lines", kSettings, "Display", "Depth",
         "8",
         "; the player settings\n[Display]\nMode=full\nDepth=8\n\n[Options]\nPlayerName 1=Ann\n"
         "  autolevel 1 =  3  \nSound On=1=2\na line without equals\nPLAYERNAME 1=Bea\n\n"
         "[options]\nMaxPly=9\n"},
        {"add to the first of two equal sections", kSettings, "OPTIONS", "ShowSplash", "0",
         "; the player settings\n[Display]\nMode=full\n\n[Options]\nPlayerName 1=Ann\n"
         "  autolevel 1 =  3  \nSound On=1=2\na line without equals\nPLAYERNAME 1=Bea\n"
         "ShowSplash=0\n\n[options]\nMaxPly=9\n"},
        {"add a section at the end", "[Display]\nMode=full\n", "Options", "MaxPly", "6",
         "[Display]\nMode=full\n[Options]\nMaxPly=6\n"},
        {"last line without a break", "[Display]\nMode=full", "Options", "MaxPly", "6",
         "[Display]\nMode=full\n[Options]\nMaxPly=6\n"},
        {"key after a last line without a break", "[Options]\nA=1", "Options", "B", "2",
         "[Options]\nA=1\nB=2\n"},
        {"replace a last line without a break", "[Options]\nA=1", "Options", "a", "2",
         "[Options]\na=2"},
        {"empty section", "[Options]\n[Next]\n", "Options", "A", "1", "[Options]\nA=1\n[Next]\n"},
        {"line breaks of the file", "[Options]\r\nA=1\r\n", "Options", "B", "x y",
         "[Options]\r\nA=1\r\nB=x y\r\n"},
        {"replace keeps the line's break", "[Options]\r\nA=1\r\nC=3\r\n", "Options", "A", "",
         "[Options]\r\nA=\r\nC=3\r\n"},
        {"byte-order mark stays",
         "\xEF\xBB\xBF"
         "A=1\n[Options]\n",
         "Options", "A", "2",
         "\xEF\xBB\xBF"
         "A=1\n[Options]\nA=2\n"},
    };
    for (const Case& c : cases) {
        // Labels any failure below with the row's name.
        SCOPED_TRACE(c.name);
        const auto after = ProfileReplaceValue(c.before, c.section, c.key, c.value);
        // ASSERT_TRUE leaves the whole test on failure, so *after is never read from an empty
        // optional, but later rows then go unchecked.
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(*after, c.after);
        // Reading back what was written checks that writer and reader pick the same line: the
        // first match, in the first section whose name matches.
        EXPECT_EQ(ProfileFindValue(*after, c.section, c.key), c.value);
    }
}

// Every row puts a line break, a zero byte, '=' or '[' in a key, a blank-only key, or ']' or a
// break in a section name; each would let the written line read as something else. In the first
// row, for example, the value would add a second [Options] header and a MaxPly line.
TEST(Profile, RefusedNamesAndValues) {
    struct Case {
        std::string section, key, value;
    };
    const Case cases[] = {
        {"Options", "PlayerName 1", "Eve\n[Options]\nMaxPly=200"},
        {"Options", "PlayerName 1", "Eve\r"},
        {"Options", "PlayerName 1", std::string("Eve\0x", 5)},
        {"Options", "Player=Name", "x"},
        {"Options", "[Player", "x"},
        {"Options", "  ", "x"},
        {"Options", "Key\n", "x"},
        {"Opt]ions", "Key", "x"},
        {"Options\n", "Key", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProfileReplaceValue(kSettings, c.section, c.key, c.value), std::nullopt)
            << c.section << "/" << c.key << "/" << c.value;
    }
}

// units counts UTF-16 code units, and a cut never splits a UTF-8 sequence.
TEST(Profile, CutToUtf16UnitsTable) {
    struct Case {
        std::string text;
        size_t units;
        std::string cut;
    };
    // For example, "a" followed by a four-byte sequence needs 1 + 2 units: with 2 units only "a"
    // fits, and with 3 the whole text does. Bytes that form no valid sequence count one unit each,
    // so "ab\xE2\x82" cut to 3 keeps "ab\xE2".
    const Case cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 4, "abc"},
        {"a\xC3\xA9"
         "b",
         2, "a\xC3\xA9"},                                // é is one unit, two bytes
        {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"}, // € is one unit, three bytes
        {"a\xF0\x9F\x8E\xB2", 2, "a"},                   // a pair would be cut in half
        {"a\xF0\x9F\x8E\xB2", 3, "a\xF0\x9F\x8E\xB2"},
        {"\xC3"
         "abc",
         2,
         "\xC3"
         "a"}, // a broken sequence: bytes
        {"ab\xE2\x82", 3, "ab\xE2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutToUtf16Units(c.text, c.units), c.cut) << c.text;
    }
}

// Each test gets a fresh folder that is removed with everything in it afterwards. Folder is
// declared before Ini, so it is built first, and Ini names a file in it that does not exist yet.
class ProfileFile : public ::testing::Test {
protected:
    TTempFolder Folder;
    std::string Ini = Folder.File("drelk.ini");
};

TEST_F(ProfileFile, MissingFileGivesDefaultsAndAWriteCreatesIt) {
    // With no file, the default comes back.
    EXPECT_EQ(GetPrivateProfileString("Options", "PlayerName 1", "Player 1", Ini), "Player 1");
    EXPECT_FALSE(std::filesystem::exists(Ini)) << "reading creates nothing";
    ASSERT_TRUE(WritePrivateProfileString("Options", "PlayerName 1", "Dora", Ini));
    ASSERT_TRUE(WritePrivateProfileString("Options", "Sound On", "0", Ini));
    // A new file gets the section header first, then the keys in the order they were written.
    EXPECT_EQ(ReadWholeFile(Ini), "[Options]\nPlayerName 1=Dora\nSound On=0\n");
    EXPECT_EQ(GetPrivateProfileString("options", "playername 1", "Player 1", Ini), "Dora");
    EXPECT_EQ(GetPrivateProfileString("Options", "PlayerName 2", "Player 2", Ini), "Player 2");
}

TEST_F(ProfileFile, WriteLeavesEveryOtherLineAlone) {
    WriteWholeFile(Ini, kSettings);
    ASSERT_TRUE(WritePrivateProfileString("Options", "Autolevel 1", "5", Ini));
    std::string expected = kSettings;
    // 20 is the length of "  autolevel 1 =  3  ". The new line takes the caller's spelling and
    // drops the blanks, while every other byte stays, the second spelling of PlayerName 1 and the
    // later [options] section included.
    expected.replace(expected.find("  autolevel 1 =  3  "), 20, "Autolevel 1=5");
    EXPECT_EQ(ReadWholeFile(Ini), expected);
}

TEST_F(ProfileFile, LongValuesComeBackCutTo254Units) {
    const std::string name(300, 'n');
    ASSERT_TRUE(WritePrivateProfileString("Options", "PlayerName 1", name, Ini));
    // The read is cut to 254 units; 300 single-byte letters come back as the first 254.
    EXPECT_EQ(GetPrivateProfileString("Options", "PlayerName 1", "", Ini), name.substr(0, 254));
    EXPECT_NE(ReadWholeFile(Ini).find(name), std::string::npos) << "the file keeps it whole";

    std::string accents;
    for (int i = 0; i < 200; ++i) {
        accents += "\xC3\xA9"; // é
    }
    // Each é is one unit and two bytes, so 400 of them are 800 bytes, and 254 units are the first
    // 508 bytes, never half an é.
    ASSERT_TRUE(WritePrivateProfileString("Options", "PlayerName 2", accents + accents, Ini));
    EXPECT_EQ(GetPrivateProfileString("Options", "PlayerName 2", "", Ini),
              (accents + accents).substr(0, 254 * 2));
    // The default is cut the same way.
    EXPECT_EQ(GetPrivateProfileString("Options", "Missing", name, Ini).size(), 254u);
}

// The old file is replaced, not rewritten in place: a reader that opened it before the write
// still sees it whole, and no temporary file is left beside it.
TEST_F(ProfileFile, WriteReplacesTheFileAtomically) {
    WriteWholeFile(Ini, kSettings);
    ::chmod(Ini.c_str(), 0640);
    // This descriptor is opened before the write. If the write puts a new file in the old one's
    // place, the descriptor still reads the old bytes; a rewrite in place would show the new ones.
    const int before = ::open(Ini.c_str(), O_RDONLY);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(WritePrivateProfileString("Options", "PlayerName 1", "Zed", Ini));

    // Ten spare bytes let a longer file show up as extra bytes read instead of passing unseen.
    std::string old(kSettings.size() + 10, '\0');
    const ssize_t n = ::pread(before, old.data(), old.size(), 0);
    ::close(before);
    ASSERT_GE(n, 0);
    old.resize(static_cast<size_t>(n));
    EXPECT_EQ(old, kSettings);

    EXPECT_EQ(GetPrivateProfileString("Options", "PlayerName 1", "", Ini), "Zed");
    struct stat st {};
    ASSERT_EQ(::stat(Ini.c_str(), &st), 0);
    // The new file must carry the old file's 0640, not the mode a new file would get by default.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
    int files = 0;
    // Only the settings file may remain; a leftover temporary file would make the count 2.
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(ProfileFile, WriteThroughASymbolicLinkKeepsTheLink) {
    const std::string real = Folder.File("real.ini");
    WriteWholeFile(real, "[Options]\nA=1\n");
    // Ini becomes a link to real, so the write must reach real and leave the link a link, not turn
    // it into a plain file.
    std::filesystem::create_symlink(real, Ini);
    ASSERT_TRUE(WritePrivateProfileString("Options", "A", "2", Ini));
    EXPECT_TRUE(std::filesystem::is_symlink(Ini));
    EXPECT_EQ(ReadWholeFile(real), "[Options]\nA=2\n");
}

TEST_F(ProfileFile, FailedWritesChangeNothing) {
    // A missing folder is not created.
    const std::string deep = Folder.File("no/such/folder/drelk.ini");
    // The write fails when the folder does not exist.
    EXPECT_FALSE(WritePrivateProfileString("Options", "A", "1", deep));
    EXPECT_FALSE(std::filesystem::exists(Folder.Path / "no"));

    // A read-only file stays as it is, even for root.
    WriteWholeFile(Ini, "[Options]\nA=1\n");
    ::chmod(Ini.c_str(), 0444);
    // A file with mode 0444 is not written.
    EXPECT_FALSE(WritePrivateProfileString("Options", "A", "2", Ini));
    EXPECT_EQ(ReadWholeFile(Ini), "[Options]\nA=1\n");
    ::chmod(Ini.c_str(), 0644);

    // A value that would add lines of its own is refused.
    EXPECT_FALSE(WritePrivateProfileString("Options", "A", "x\nMaxPly=200", Ini));
    // The refused value left the file as it was.
    EXPECT_EQ(ReadWholeFile(Ini), "[Options]\nA=1\n");

    // An empty file name fails, and so does a name that is a folder.
    EXPECT_FALSE(WritePrivateProfileString("Options", "A", "1", ""));
    EXPECT_FALSE(WritePrivateProfileString("Options", "A", "1", Folder.Path.string()));
}

// Whatever lies at the settings file's place reads as defaults, quickly, and is not replaced.
TEST_F(ProfileFile, StrangeFilesReadAsDefaults) {
    struct Case {
        const char* name;
        std::string contents;
    };
    // A header and then kProfileFileMaxBytes bytes with no break, so the file is longer than the
    // limit.
    std::string noBreaks = "[Options]";
    noBreaks += std::string(kProfileFileMaxBytes, 'x');
    std::string huge = "[Options]\nA=huge\n";
    // Filler lines are added until the file is longer than kProfileFileMaxBytes.
    while (huge.size() <= kProfileFileMaxBytes) {
        huge += "B=filler filler filler filler\n";
    }
    // The binary file holds zero bytes, and the UTF-16 file starts with its FF FE mark and is not
    // read as UTF-8.
    const Case cases[] = {
        {"binary", Bytes("[Options]\nA=bin\n\0\x01\x02")},
        {"UTF-16", Bytes("\xFF\xFE[\0O\0p\0t\0i\0o\0n\0s\0]\0\n\0A\0=\0w\0")},
        {"huge", huge},
        {"no line breaks", noBreaks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(Ini, c.contents);
        EXPECT_EQ(GetPrivateProfileString("Options", "A", "default", Ini), "default");
        EXPECT_FALSE(WritePrivateProfileString("Options", "A", "new", Ini));
        // The refused write left the file at its old size.
        EXPECT_EQ(ReadWholeFile(Ini).size(), c.contents.size());
    }

    // A file just under the limit still reads.
    std::string big = "[Options]\nA=big\n";
    // big ends at exactly kProfileFileMaxBytes bytes while huge goes past it, so a file of exactly
    // the limit is still read.
    big += std::string(kProfileFileMaxBytes - big.size(), ';');
    WriteWholeFile(Ini, big);
    EXPECT_EQ(GetPrivateProfileString("Options", "A", "default", Ini), "big");
}

TEST_F(ProfileFile, PipesAndFoldersReadAsDefaultsWithoutHanging) {
    const std::string fifo = Folder.File("fifo.ini");
    // A FIFO opened for reading blocks until a writer opens it, so a plain read would hang; the
    // test expects the default instead.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(GetPrivateProfileString("Options", "A", "default", fifo), "default");
    EXPECT_FALSE(WritePrivateProfileString("Options", "A", "1", fifo));
    EXPECT_EQ(GetPrivateProfileString("Options", "A", "default", Folder.Path.string()), "default");
    // /dev/zero never ends, so only a limit on the bytes read lets this return.
    EXPECT_EQ(GetPrivateProfileString("Options", "A", "default", "/dev/zero"), "default");
}

} // namespace
