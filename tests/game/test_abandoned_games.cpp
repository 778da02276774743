// The network games left unfinished: counted per name in a file of their own, read back with
// names of any script, and a damaged line costing only its own count.
#include <gtest/gtest.h>

#include "../foundation/temp_folder.h"
#include "game/abandoned_games.h"

// The file starts out absent, so loading gives an empty map. After two recorded games Zoë counts 2
// and each opponent counts 1. One opponent's name holds a tab and the other is in Chinese script.
TEST(AbandonedGames, EachGameCountsForBothNamesOfAnyScript) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-abandoned.txt");
    EXPECT_TRUE(LoadAbandonedGames(file).empty());
    ASSERT_EQ(RecordAbandonedGame(file, "Zoë", "tab\there"), "");
    ASSERT_EQ(RecordAbandonedGame(file, "Zoë", "李小龍"), "");
    const TAbandonedGames games = LoadAbandonedGames(file);
    const TAbandonedGames expected = {{"Zoë", 2}, {"tab\there", 1}, {"李小龍", 1}};
    EXPECT_EQ(games, expected);
}

// Each text is parsed on its own. A line is dropped when its count is no number, reaches 2^32,
// lacks the tab, is zero, or ends without a newline. CRLF line ends are read. A header other than
// the expected one keeps nothing.
TEST(AbandonedGames, ADamagedLineCostsOnlyItsOwnCount) {
    struct Case {
        const char* What;
        const char* Text;
        TAbandonedGames Kept;
    };
    const Case cases[] = {
        {"whole", "Drelk abandoned games 1\nAnna\t3\nBo\t1\n", {{"Anna", 3}, {"Bo", 1}}},
        {"crlf line ends", "Drelk abandoned games 1\r\nAnna\t3\r\n", {{"Anna", 3}}},
        {"a count that is no number", "Drelk abandoned games 1\nAnna\tx\nBo\t1\n", {{"Bo", 1}}},
        {"a count past 32 bits", "Drelk abandoned games 1\nAnna\t4294967296\nBo\t2\n", {{"Bo", 2}}},
        {"no tab", "Drelk abandoned games 1\nAnna 3\nBo\t1\n", {{"Bo", 1}}},
        {"a zero count", "Drelk abandoned games 1\nAnna\t0\nBo\t1\n", {{"Bo", 1}}},
        {"the last line cut short", "Drelk abandoned games 1\nAnna\t3\nBo\t1", {{"Anna", 3}}},
        {"another file", "Drelk statistics 2\nAnna\t3\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseAbandonedGames(c.Text), c.Kept) << c.What;
    }
}

// Formatting and then parsing returns the map unchanged, even with a newline inside a name and the
// largest 32-bit count.
TEST(AbandonedGames, TheTextComesBackAsItWasWritten) {
    const TAbandonedGames games = {{"100% sure", 7}, {"two\nlines", 1}, {"Ölçü Şen", 4294967295u}};
    EXPECT_EQ(ParseAbandonedGames(FormatAbandonedGames(games)), games);
}
