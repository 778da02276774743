// The players' statistics: recording games, the file's text with names of any script, damage
// set aside, and a writer killed in the middle of a write.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "../foundation/temp_folder.h"
#include "foundation/output_file.h"
#include "foundation/paths.h"
#include "game/board.h"
#include "game/game_record.h"
#include "game/game_tally.h"
#include "game/random.h"
#include "game/statistics_file.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

namespace {

// Seventeen names: several scripts, a name starting with a four-byte UTF-8 sequence, the empty
// name, surrounding spaces, the control bytes tab, line feed, carriage return and DEL, and '%'.
// "%41" and "player\t1\t2" already look like an escape and a record line, so they show the writer
// escapes such text rather than passing it through.
const char* const kForeignNames[] = {
    "Anna",      "Zoë",        "Ölçü Şen",     "Алёна", "李小龍",   "علي", "\xF0\x9F\x91\xBE Ace",
    "tab\there", "two\nlines", "100% sure",    "",      " spaced ", "%41", "cr\rx",
    "del\x7F",   "[Options]",  "player\t1\t2",
};

// Builds one record per name with numbers that differ by name and keep the reader's rules. Games
// is the sum of the three results, BestWin is set only alongside at least one win (n starts at 1),
// and LongestCarry stays below 20. For the first name, n = 1 gives 1 win, 1 draw, 2 losses, 4
// games, 4000001000 points, best win 117, carry 1 and last played 1797390901. Even n leave
// LastPlayed at 0, so both a set and an unset time are written.
TStatistics SampleStatistics() {
    TStatistics stats;
    uint32_t n = 1;
    for (const char* name : kForeignNames) {
        TPlayerRecord r;
        r.Wins = n;
        r.Draws = n % 3;
        r.Losses = 2 * n;
        r.Games = r.Wins + r.Draws + r.Losses;
        r.Points = 1000ull * n + 4000000000ull;
        r.BestWin = 100 + n * 17;
        r.LongestCarry = n % 20;
        r.LastPlayed = n % 2 == 0 ? 0 : 1797390900 + n;
        // Players is keyed by name; the names are distinct, so the map ends with 17 records.
        stats.Players[name] = r;
        ++n;
    }
    // The series names reuse a Cyrillic name and a name holding a tab, so the series line must
    // escape names as the player lines do. 65535 is the largest uint16_t score.
    stats.HasSeries = true;
    stats.SeriesName[0] = "Алёна";
    stats.SeriesName[1] = "tab\there";
    stats.SeriesScore[0] = 65535;
    stats.SeriesScore[1] = 0;
    return stats;
}

// A name of `units` UTF-16 units that takes three bytes in the file for each unit, the most a
// unit can take, different for every k.
std::string WidestName(std::size_t k, std::size_t units = kPlayerNameMax) {
    std::string name;
    for (std::size_t i = 0; i < units; ++i) {
        // U+4E00 onwards: three bytes each; the first units spell k in base 16.
        const uint32_t code = 0x4E00 + (i < 8 ? (k >> (4 * i)) & 0xF : 0);
        // These are the three bytes of the standard UTF-8 form 1110xxxx 10xxxxxx 10xxxxxx. Every
        // code here lies between 0x4E00 and 0x4E0F, inside the three-byte range and outside the
        // surrogates, so each is one UTF-16 unit. For k = 7 the first unit is 0x4E07, written E4
        // B8 87, and each later unit is 0x4E00, written E4 B8 80.
        name += static_cast<char>(0xE0 | (code >> 12));
        name += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        name += static_cast<char>(0x80 | (code & 0x3F));
    }
    return name;
}

// The statistics with the longest text the writer can make: the most players, every name and
// number as long as the file allows.
TStatistics LargestStatistics() {
    TStatistics stats;
    for (std::size_t k = 0; k < kStatisticsMostPlayers; ++k) {
        TPlayerRecord r;
        // 1431655765 is a third of UINT32_MAX, so the three equal results sum exactly to Games =
        // 4294967295. The record therefore passes the rule that results add up while every count
        // has the most digits a 32-bit field allows.
        r.Wins = r.Draws = r.Losses = 1431655765;
        r.Games = UINT32_MAX;
        r.Points = UINT64_MAX;
        r.BestWin = UINT32_MAX;
        // LastPathIndex is the bound the game test holds every carry to, so this is the longest
        // carry a record can hold.
        r.LongestCarry = LastPathIndex;
        // Counting down from UINT64_MAX gives every player a twenty-digit time, and no two players
        // share one.
        r.LastPlayed = UINT64_MAX - k;
        stats.Players[WidestName(k)] = r;
    }
    stats.HasSeries = true;
    // The series names use k = 0 and 1, the same full-width names as two of the players.
    stats.SeriesName[0] = WidestName(0);
    stats.SeriesName[1] = WidestName(1);
    stats.SeriesScore[0] = stats.SeriesScore[1] = UINT16_MAX;
    return stats;
}

// As an editor on another system may save it: a byte-order mark and CRLF line ends.
std::string WithBomAndCrlf(const std::string& text) {
    // The output gains three bytes for the mark and one per line feed. For a formatted text its
    // size is therefore text.size() + 3 + the number of lines, which the limit test relies on to
    // reach kStatisticsLargestFile exactly. Only '\n' gets a '\r' before it.
    std::string out = "\xEF\xBB\xBF";
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Writes a player line by hand, escaping only the name. Tests can thus put into a file what
// FormatStatistics would never write: names over the limit, duplicate records, or numbers that
// break the rules. `numbers` must already be tab-separated, and the line break is added here.
std::string PlayerLine(const std::string& name, const std::string& numbers) {
    return "player\t" + EscapeName(name) + "\t" + numbers + "\n";
}

} // namespace

TEST(StatisticsFile, NamesOfAnyScriptAndAnyCharacterComeBackAsTheyWere) {
    const TStatistics stats = SampleStatistics();
    const std::string text = FormatStatistics(stats);
    const TStatisticsParse back = ParseStatistics(text);
    ASSERT_TRUE(back.Stats.has_value()) << back.Problem;
    EXPECT_EQ(*back.Stats, stats);
    // Letters of other scripts are kept readable; only what would break a line is escaped.
    EXPECT_NE(text.find("Алёна"), std::string::npos);
    // A line feed inside a name is written as %0A, so each record stays on one line.
    EXPECT_NE(text.find("two%0Alines"), std::string::npos);
    // '%' itself becomes %25, which keeps the sample name "%41" from reading back as "A".
    EXPECT_NE(text.find("100%25 sure"), std::string::npos);
    // One line per player, plus the header, the series and the end.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::size(kForeignNames) + 3);
}

TEST(StatisticsFile, EmptyStatisticsRoundTrip) {
    const TStatistics none;
    // With no players and no series, the formatted text must still parse to a value equal to a
    // default TStatistics.
    const TStatisticsParse back = ParseStatistics(FormatStatistics(none));
    ASSERT_TRUE(back.Stats.has_value()) << back.Problem;
    EXPECT_EQ(*back.Stats, none);
}

TEST(StatisticsFile, DamageIsRefusedWithTheLineItIsOn) {
    // head is a version-1 header. good is a version-1 record of seven numbers in the order Games,
    // Wins, Draws, Losses, Points, BestWin, LongestCarry: here 3 = 1 + 1 + 1 games, 250 points, a
    // best win of 150 and a carry of 7.
    const std::string head = "Drelk statistics 1\n";
    const std::string good = "player\tAnna\t3\t1\t1\t1\t250\t150\t7\n";
    struct Case {
        const char* Name;
        std::string Text;
        int Line;
    };
    // Line numbers count from 1 and name the line where the reader gave up: a missing end line is
    // reported on the line after the last one, and a duplicate on its second copy. "results do not
    // add up" has 3 games against 1 + 1 + 0. The 32-bit and 16-bit cases are one past each field's
    // largest value. Escapes must be upper-case, complete and used only for bytes that need them,
    // so each name has one spelling. A carriage return is damage unless a line feed follows it,
    // and a byte-order mark counts only at the very start.
    const Case cases[] = {
        {"only blanks", "\n", 1},
        {"another header", "Drelk statistics 3\nend\t0\n", 1},
        {"cut before the end", head + good, 3},
        {"cut inside a line", head + good.substr(0, 20), 2},
        {"no final line break", head + good + "end\t1", 3},
        {"end count wrong", head + good + "end\t2\n", 3},
        {"text after the end", head + good + "end\t1\nplayer\tB\t0\t0\t0\t0\t0\t0\t0\n", 4},
        {"results do not add up", head + "player\tA\t3\t1\t1\t0\t250\t150\t7\nend\t1\n", 2},
        {"count beyond 32 bits", head + "player\tA\t4294967296\t0\t0\t0\t0\t0\t0\nend\t1\n", 2},
        {"a sign", head + "player\tA\t+1\t1\t0\t0\t0\t0\t0\nend\t1\n", 2},
        {"a carry longer than the path", head + "player\tA\t1\t1\t0\t0\t100\t100\t56\nend\t1\n", 2},
        {"a best win without a win", head + "player\tA\t1\t0\t0\t1\t0\t100\t0\nend\t1\n", 2},
        {"a short escape", head + "player\tA%4\t0\t0\t0\t0\t0\t0\t0\nend\t1\n", 2},
        {"an escape of a plain letter", head + "player\t%41\t0\t0\t0\t0\t0\t0\t0\nend\t1\n", 2},
        {"lower-case hex", head + "player\ta%0a\t0\t0\t0\t0\t0\t0\t0\nend\t1\n", 2},
        {"broken UTF-8", head + "player\t\xC3(\t0\t0\t0\t0\t0\t0\t0\nend\t1\n", 2},
        {"an escaped broken UTF-8", head + "player\t%FF\t0\t0\t0\t0\t0\t0\t0\nend\t1\n", 2},
        {"a surrogate", head + "player\t\xED\xA0\x80\t0\t0\t0\t0\t0\t0\t0\nend\t1\n", 2},
        {"a name twice", head + good + good + "end\t2\n", 3},
        {"a field too many", head + "player\tA\t0\t0\t0\t0\t0\t0\t0\t0\nend\t1\n", 2},
        {"a score beyond 16 bits", head + "series\tA\tB\t65536\t0\nend\t0\n", 2},
        {"two series", head + "series\tA\tB\t1\t0\nseries\tA\tB\t1\t0\nend\t0\n", 3},
        {"a line of no kind", head + "games\t3\nend\t0\n", 2},
        {"a carriage return", head + "player\tA\r\t0\t0\t0\t0\t0\t0\t0\nend\t1\n", 2},
        {"two carriage returns", head + "end\t0\r\r\n", 2},
        {"a byte-order mark not at the start",
         head + "\xEF\xBB\xBF"
                "end\t0\n",
         2},
        {"a last-played time in a file of the first kind",
         head + "player\tA\t1\t1\t0\t0\t100\t100\t0\t5\nend\t1\n", 2},
        {"no last-played time in a file of today",
         "Drelk statistics 2\nplayer\tA\t1\t1\t0\t0\t100\t100\t0\nend\t1\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStatisticsParse parse = ParseStatistics(c.Text);
        EXPECT_FALSE(parse.Stats.has_value());
        // rfind from position 0 can only match at the start, so this checks that the problem
        // begins with "line N:".
        EXPECT_EQ(parse.Problem.rfind("line " + std::to_string(c.Line) + ":", 0), 0u)
            << parse.Problem;
    }
    // The good line itself reads.
    EXPECT_TRUE(ParseStatistics(head + good + "end\t1\n").Stats.has_value());
}

TEST(StatisticsFile, AMissingFileStartsEmptyAndIsWrittenWhole) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    // The second argument is the time used to name a set-aside copy, as the damaged-file test
    // shows; with no file there is nothing to set aside.
    const TStatisticsLoad load = LoadStatisticsFile(file, 0);
    // A missing file is no damage: the load gives no message and allows later saves.
    EXPECT_TRUE(load.Writable);
    EXPECT_TRUE(load.Message.empty());
    EXPECT_EQ(load.Stats, TStatistics{});
    const TStatistics stats = SampleStatistics();
    // SaveStatisticsFile returns an empty string on success and a description of the failure
    // otherwise.
    ASSERT_EQ(SaveStatisticsFile(file, stats), "");
    const TStatisticsLoad again = LoadStatisticsFile(file, 0);
    EXPECT_TRUE(again.Message.empty()) << again.Message;
    EXPECT_EQ(again.Stats, stats);
}

TEST(StatisticsFile, ADamagedFileIsSetAsideUnderADatedNameAndANewOneStarted) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    const std::string damaged = "Drelk statistics 1\nplayer\tAnna\t3\t1\t1";
    // 16 December 2026, 03:15:00 UTC.
    const std::time_t when = 1797390900;
    WriteWholeFile(file, damaged);
    const TStatisticsLoad load = LoadStatisticsFile(file, when);
    // The set-aside name is the file name plus ".damaged-" and the UTC time of `when`, written as
    // year, month and day, then hour, minute and second.
    const std::string aside = file + ".damaged-20261216-031500";
    EXPECT_EQ(load.SetAsideAs, aside);
    EXPECT_TRUE(load.Writable);
    EXPECT_EQ(load.Stats, TStatistics{});
    // The player is told where the old file went, and nothing of it is lost.
    EXPECT_NE(load.Message.find(aside), std::string::npos) << load.Message;
    EXPECT_NE(load.Message.find("line 2"), std::string::npos) << load.Message;
    EXPECT_EQ(ReadWholeFile(aside), damaged);
    // The damaged file is moved rather than copied, so the next save starts a new file under the
    // old name.
    EXPECT_FALSE(std::filesystem::exists(file));
    // The new statistics are written in its place.
    ASSERT_EQ(SaveStatisticsFile(file, SampleStatistics()), "");
    EXPECT_EQ(LoadStatisticsFile(file, when).Stats, SampleStatistics());
    // A second damaged file in the same second does not take the first one's place.
    WriteWholeFile(file, "rubbish");
    const TStatisticsLoad second = LoadStatisticsFile(file, when);
    // A second set-aside in the same second finds the dated name taken and appends "-2", leaving
    // the first copy's bytes as they were.
    EXPECT_EQ(second.SetAsideAs, aside + "-2");
    EXPECT_EQ(ReadWholeFile(aside), damaged);
    EXPECT_EQ(ReadWholeFile(aside + "-2"), "rubbish");
}

TEST(StatisticsFile, SomethingElseInItsPlaceIsLeftAloneAndNotWrittenOver) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    // A directory holding a file occupies the statistics file's name.
    std::filesystem::create_directory(file);
    WriteWholeFile(file + "/keep", "mine");
    const TStatisticsLoad load = LoadStatisticsFile(file, 0);
    // The load neither moves nor replaces what is there. It reports that the file cannot be read
    // and marks it not writable, so the caller knows not to save over it.
    EXPECT_FALSE(load.Writable);
    EXPECT_NE(load.Message.find("cannot be read"), std::string::npos) << load.Message;
    EXPECT_TRUE(load.SetAsideAs.empty());
    EXPECT_EQ(ReadWholeFile(file + "/keep"), "mine");
    // A save refused by the folder in the way reports it.
    EXPECT_NE(SaveStatisticsFile(file, SampleStatistics()), "");
}

TEST(StatisticsFile, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    TStatistics a = SampleStatistics();
    TStatistics b = a;
    // Make the versions differ and large enough that a write takes a while.
    for (int i = 0; i < 3000; ++i) {
        b.Players["extra player " + std::to_string(i)] = TPlayerRecord{};
    }
    // The file starts as `a`, so a kill before the first save completes still leaves a whole file.
    ASSERT_EQ(SaveStatisticsFile(file, a), "");
    int seenA = 0;
    int seenB = 0;
    SeedRandom(99);
    for (int round = 0; round < 40; ++round) {
        // Each round forks a child that saves b and a alternately with no end. Only the kill stops
        // it, so the child never returns into the test framework.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                SaveStatisticsFile(file, i % 2 == 0 ? b : a);
            }
        }
        ::usleep(1000 + Random(20000));
        ::kill(child, SIGKILL);
        // The parent's sleep before the kill is 1000 to 20999 microseconds, since Random(20000)
        // gives 0 to 19999, so kills land at different points of a save. Seed 99 fixes the
        // lengths, though the scheduler still shifts the exact moment.
        int status = 0;
        ::waitpid(child, &status, 0);
        // After the child is reaped, the file must parse and equal one of the two versions
        // exactly. A file mixing both, cut short or missing fails here.
        const TStatisticsParse parse = ParseStatistics(ReadWholeFile(file));
        ASSERT_TRUE(parse.Stats.has_value()) << "round " << round << ": " << parse.Problem;
        ASSERT_TRUE(*parse.Stats == a || *parse.Stats == b) << "round " << round;
        (*parse.Stats == a ? seenA : seenB) += 1;
    }
    // Where the kills fell, for whoever looks: both versions are usually seen.
    RecordProperty("old_whole", seenA);
    // RecordProperty adds the counts to the test's report without checking them, since on some
    // machines one version may never be seen.
    RecordProperty("new_whole", seenB);
}

TEST(StatisticsFile, ANameAtTheLengthLimitComesBackWholeAndOnePastItIsNoName) {
    // Three bytes a unit, a pair of units in four bytes, escapes of three bytes for one byte.
    const std::string wide = WidestName(7);
    // kPlayerNameMax / 2 four-byte sequences make kPlayerNameMax UTF-16 units, because each such
    // sequence needs a surrogate pair.
    const std::string pairs = [] {
        std::string name;
        for (std::size_t i = 0; i < kPlayerNameMax / 2; ++i) {
            name += "\xF0\x9F\x91\xBE";
        }
        return name;
    }();
    // Tabs must be escaped, so this name also takes three file bytes per unit; plain is the
    // shortest text at the same length.
    const std::string controls(kPlayerNameMax, '\t');
    const std::string plain(kPlayerNameMax, 'n');
    for (const std::string& name : {wide, pairs, controls, plain}) {
        SCOPED_TRACE(name.substr(0, 12));
        TStatistics stats;
        // RecordGame takes the two names, the outcome, each player's carry and the time of the
        // game.
        RecordGame(stats, name, "Ben", TGameOutcome{1, {120, 0}}, 3, 0, 1797390900);
        ASSERT_EQ(stats.Players.count(name), 1u);
        const TStatisticsParse back = ParseStatistics(FormatStatistics(stats));
        ASSERT_TRUE(back.Stats.has_value()) << back.Problem;
        EXPECT_EQ(*back.Stats, stats);
        // Escaping and unescaping must give the name back byte for byte at exactly the limit.
        EXPECT_EQ(UnescapeName(EscapeName(name)), name);
    }
    // One unit more: the reader refuses it, and the game keeps the name cut to the limit, as
    // the settings give it back, so a player's record never splits in two.
    for (const std::string& longer :
         {wide + "\xE4\xB8\x80", plain + "n", controls + "\t", pairs + "\xF0\x9F\x91\xBE"}) {
        SCOPED_TRACE(longer.substr(0, 12));
        // Each longer name is one unit past the limit. For wide, the extra "\xE4\xB8\x80" is the
        // same 0x4E00 unit WidestName uses after its first eight units.
        EXPECT_FALSE(UnescapeName(EscapeName(longer)).has_value());
        // The record is otherwise valid, so the name is the only thing the reader can refuse.
        const std::string text = std::string("Drelk statistics 2\n") +
                                 PlayerLine(longer, "1\t1\t0\t0\t5\t5\t0\t0") + "end\t1\n";
        const TStatisticsParse parse = ParseStatistics(text);
        EXPECT_FALSE(parse.Stats.has_value());
        EXPECT_EQ(parse.Problem, "line 2: a damaged name");
        EXPECT_EQ(StatisticsName(longer), CutToUtf16Units(longer, kPlayerNameMax));
        TStatistics stats;
        // The first game is recorded under the over-long name and the second under its cut form,
        // yet only two players result, the cut name and Ben. RecordGame must therefore store the
        // long name under its cut form, so both games land on one record.
        RecordGame(stats, longer, "Ben", TGameOutcome{2, {0, 100}}, 0, 0, 1);
        RecordGame(stats, StatisticsName(longer), "Ben", TGameOutcome{1, {100, 0}}, 0, 0, 2);
        ASSERT_EQ(stats.Players.size(), 2u);
        EXPECT_EQ(stats.Players.at(StatisticsName(longer)).Games, 2u);
        const TStatisticsParse back = ParseStatistics(FormatStatistics(stats));
        ASSERT_TRUE(back.Stats.has_value()) << back.Problem;
        EXPECT_EQ(*back.Stats, stats);
    }
    // Bytes that are no UTF-8 (from a settings file edited by hand) become U+FFFD.
    EXPECT_EQ(StatisticsName("a\xFF"
                             "b\xC3"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

TEST(StatisticsFile, TheLongestTextTheWriterCanMakeIsReadAndOneByteMoreIsNot) {
    const TStatistics largest = LargestStatistics();
    const std::string text = FormatStatistics(largest);
    // kStatisticsLongestText is the exact size of this text, with the most players and every field
    // at its widest, so the reader's size limit is tested at its edge.
    EXPECT_EQ(text.size(), kStatisticsLongestText);
    const TStatisticsParse back = ParseStatistics(text);
    ASSERT_TRUE(back.Stats.has_value()) << back.Problem;
    EXPECT_TRUE(*back.Stats == largest);

    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    const std::string edited = WithBomAndCrlf(text);
    // The mark and CRLF line ends make the largest file an editor could save from this text,
    // kStatisticsLargestFile bytes, and loading it gives no message.
    EXPECT_EQ(edited.size(), kStatisticsLargestFile);
    WriteWholeFile(file, edited);
    TStatisticsLoad load = LoadStatisticsFile(file, 0);
    EXPECT_EQ(load.Message, "");
    EXPECT_TRUE(load.Stats == largest);

    // One byte past the limit: set aside, and every record it holds kept in the new file.
    WriteWholeFile(file, edited + "\n");
    // Past the size limit the file is set aside with a message, yet its records are still read;
    // the reload below shows the new file holds them all.
    load = LoadStatisticsFile(file, 1797390900);
    EXPECT_NE(load.Message.find("larger than any statistics file"), std::string::npos)
        << load.Message;
    EXPECT_EQ(load.SetAsideAs, file + ".damaged-20261216-031500");
    // The set-aside copy keeps every byte, including the extra line feed.
    EXPECT_EQ(ReadWholeFile(load.SetAsideAs).size(), kStatisticsLargestFile + 1);
    EXPECT_TRUE(load.Stats == largest);
    EXPECT_TRUE(LoadStatisticsFile(file, 0).Stats == largest);
}

TEST(StatisticsFile, TheFileKeepsThePlayersWhoPlayedLast) {
    TStatistics stats;
    // For k = 0 to kStatisticsMostPlayers, player k beats player k + 1 at time 1000 + k, giving
    // kStatisticsMostPlayers + 2 players. Each player's last game is at 1000 + k, and the last
    // player's is at 1000 + kStatisticsMostPlayers. Players 0, 1, 2 and 3 are therefore the
    // oldest, in that order.
    for (std::size_t k = 0; k <= kStatisticsMostPlayers; ++k) {
        RecordGame(stats, "player " + std::to_string(k), "player " + std::to_string(k + 1),
                   TGameOutcome{1, {100, 0}}, 0, 0, static_cast<std::time_t>(1000 + k));
    }
    // The oldest two played first and least recently; the series keeps its names whatever.
    SetSeries(stats, "player 0", "player 1", 100, 0);
    ASSERT_EQ(stats.Players.size(), kStatisticsMostPlayers + 2);
    // The writer drops the players who played longest ago but never the two series names. Players
    // 2 and 3 go instead of 0 and 1, and players 4 to kStatisticsMostPlayers + 1 stay.
    const TStatisticsParse back = ParseStatistics(FormatStatistics(stats));
    ASSERT_TRUE(back.Stats.has_value()) << back.Problem;
    EXPECT_EQ(back.Stats->Players.size(), kStatisticsMostPlayers);
    EXPECT_EQ(back.Stats->Players.count("player 0"), 1u);
    EXPECT_EQ(back.Stats->Players.count("player 1"), 1u);
    EXPECT_EQ(back.Stats->Players.count("player 2"), 0u);
    EXPECT_EQ(back.Stats->Players.count("player 3"), 0u);
    EXPECT_EQ(back.Stats->Players.count("player " + std::to_string(kStatisticsMostPlayers + 1)),
              1u);

    // A file with one player more than it keeps is refused, and its latest players kept.
    TStatistics most = stats;
    // Without the series and player 0, this leaves kStatisticsMostPlayers + 1 players, one more
    // than a file may hold.
    most.HasSeries = false;
    most.Players.erase("player 0");
    std::string text = "Drelk statistics 2\n";
    for (const auto& [name, r] : most.Players) {
        // Each line gives the record's games, wins and losses, zero draws and zero carry as
        // recorded, and the eighth, last-played field of a version-2 file.
        text += PlayerLine(name, std::to_string(r.Games) + "\t" + std::to_string(r.Wins) + "\t0\t" +
                                     std::to_string(r.Losses) + "\t" + std::to_string(r.Points) +
                                     "\t" + std::to_string(r.BestWin) + "\t0\t" +
                                     std::to_string(r.LastPlayed));
    }
    // The end line's count matches the player lines, so only the limit on players is broken.
    text += "end\t" + std::to_string(most.Players.size()) + "\n";
    const TStatisticsParse over = ParseStatistics(text);
    EXPECT_FALSE(over.Stats.has_value());
    EXPECT_NE(over.Problem.find("more players than the file keeps"), std::string::npos);
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    WriteWholeFile(file, text);
    const TStatisticsLoad load = LoadStatisticsFile(file, 0);
    // The load sets the file aside but keeps the newest records. With no series to protect, player
    // 1, last played at 1001, is the one dropped.
    EXPECT_FALSE(load.SetAsideAs.empty());
    EXPECT_EQ(load.Stats.Players.size(), kStatisticsMostPlayers);
    EXPECT_EQ(load.Stats.Players.count("player 1"), 0u);
    EXPECT_EQ(load.Stats.Players.count("player 2"), 1u);
}

TEST(StatisticsFile, AnEmptyFileAByteOrderMarkAndCrlfLineEndsAreNoDamage) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    const TStatistics stats = SampleStatistics();
    const std::string text = FormatStatistics(stats);
    struct Case {
        const char* Name;
        std::string Text;
        TStatistics Expected;
    };
    const Case cases[] = {
        {"empty", "", TStatistics{}},
        {"only a byte-order mark", "\xEF\xBB\xBF", TStatistics{}},
        {"byte-order mark", "\xEF\xBB\xBF" + text, stats},
        {"CRLF", WithBomAndCrlf(text).substr(3), stats},
        {"both", WithBomAndCrlf(text), stats},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteWholeFile(file, c.Text);
        const TStatisticsLoad load = LoadStatisticsFile(file, 0);
        EXPECT_EQ(load.Message, "");
        EXPECT_EQ(load.SetAsideAs, "");
        EXPECT_TRUE(load.Writable);
        EXPECT_EQ(load.Stats, c.Expected);
        // None of these is damage, so the file stays under its name and nothing is set aside.
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}

TEST(StatisticsFile, ADamagedFileKeepsEveryRecordThatCanStillBeRead) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    // These are version-2 records: Games, Wins, Draws, Losses, Points, BestWin, LongestCarry,
    // LastPlayed. Anna's 120 games are 60 + 0 + 60, Ben's 3 are 1 + 1 + 1, and Carl, with no win,
    // has a best win of 0.
    const std::string anna = PlayerLine("Anna", "120\t60\t0\t60\t9000\t250\t7\t1797390000");
    const std::string ben = PlayerLine("Ben", "3\t1\t1\t1\t250\t150\t2\t0");
    const std::string carl = PlayerLine("Carl", "1\t0\t0\t1\t0\t0\t0\t0");
    const std::string series = "series\tAnna\tBen\t300\t20\n";
    struct Case {
        const char* Name;
        std::string Text;
        std::set<std::string> Kept;
        bool Series;
    };
    // Unreadable lines are skipped and the rest kept, and the series survives only where its line
    // is readable. "cut short" ends in a piece of Carl's record, so Carl is lost. In "a line
    // garbled", Carl's whole line follows the bad one and is kept. In "a record twice", one Ben
    // record is kept however many lines name him.
    const Case cases[] = {
        // A name of 4,097 characters, as an earlier version wrote, among other records.
        {"a name too long",
         "Drelk statistics 2\n" + series + anna +
             PlayerLine(std::string(4097, 'x'), "1\t1\t0\t0\t5\t5\t0\t0") + ben + "end\t3\n",
         {"Anna", "Ben"},
         true},
        {"cut short",
         "Drelk statistics 2\n" + anna + ben + carl.substr(0, 12),
         {"Anna", "Ben"},
         false},
        {"a line garbled",
         "Drelk statistics 2\n" + anna + "pl\x01yer\n" + carl + ben + "end\t3\n",
         {"Anna", "Ben", "Carl"},
         false},
        {"the header lost", series + anna + ben + "end\t2\n", {"Anna", "Ben"}, true},
        {"a record twice",
         "Drelk statistics 1\n" + ben + PlayerLine("Ben", "1\t1\t0\t0\t1\t1\t0") +
             PlayerLine("Ben", "1\t1\t0\t0\t1\t1\t0") + "end\t2\n",
         {"Ben"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removing and recreating the folder before each case clears the previous case's set-aside
        // copy and new file. Each case's copy is then the one load.SetAsideAs names.
        std::filesystem::remove_all(folder.Path);
        std::filesystem::create_directory(folder.Path);
        WriteWholeFile(file, c.Text);
        const TStatisticsLoad load = LoadStatisticsFile(file, 1797390900);
        // Every case is damage, so each load sets the file aside, and the copy holds the original
        // bytes.
        EXPECT_EQ(ReadWholeFile(load.SetAsideAs), c.Text);
        std::set<std::string> kept;
        for (const auto& [name, r] : load.Stats.Players) {
            kept.insert(name);
        }
        EXPECT_EQ(kept, c.Kept);
        EXPECT_EQ(load.Stats.HasSeries, c.Series);
        // The message counts the players kept, as in "2 player" for two.
        EXPECT_NE(load.Message.find(std::to_string(c.Kept.size()) + " player"), std::string::npos)
            << load.Message;
        // The new file holds them, whole.
        const TStatisticsParse again = ParseStatistics(ReadWholeFile(file));
        ASSERT_TRUE(again.Stats.has_value()) << again.Problem;
        EXPECT_EQ(*again.Stats, load.Stats);
    }
    // Anna's 120 games are kept as they were.
    WriteWholeFile(file, "Drelk statistics 2\n" + anna + "rubbish\n");
    const TStatisticsLoad load = LoadStatisticsFile(file, 0);
    // The aggregate's order matches the file's field order, so this is her line read back number
    // for number.
    EXPECT_EQ(load.Stats.Players.at("Anna"),
              (TPlayerRecord{120, 60, 0, 60, 9000, 250, 7, 1797390000}));
}

TEST(StatisticsFile, AFileOfTheFirstKindIsReadAndWrittenAsToday) {
    const std::string old = "Drelk statistics 1\nseries\tAnna\tBen\t3\t4\n"
                            "player\tAnna\t3\t1\t1\t1\t250\t150\t7\nend\t1\n";
    const TStatisticsParse parse = ParseStatistics(old);
    ASSERT_TRUE(parse.Stats.has_value()) << parse.Problem;
    // A version-1 record has no last-played field, so reading it sets LastPlayed to 0.
    EXPECT_EQ(parse.Stats->Players.at("Anna"), (TPlayerRecord{3, 1, 1, 1, 250, 150, 7, 0}));
    const std::string today = FormatStatistics(*parse.Stats);
    EXPECT_EQ(today.rfind("Drelk statistics 2\n", 0), 0u);
    // The rewritten file is version 2, and the record gains a trailing 0.
    EXPECT_NE(today.find("player\tAnna\t3\t1\t1\t1\t250\t150\t7\t0\n"), std::string::npos);
}

TEST(Statistics, RecordingGamesKeepsEachNamesResultsPointsBestWinAndLongestCarry) {
    TStatistics stats;
    // Points are indexed by player number, 1 or 2. Giving player 2 points without a winner, as
    // drawBonus does, stands for a draw bonus.
    TGameOutcome win1;
    win1.Winner = 1;
    win1.Points[1] = 237;
    TGameOutcome win2;
    win2.Winner = 2;
    win2.Points[2] = 131;
    TGameOutcome drawBonus;
    drawBonus.Points[2] = 49;
    const TGameOutcome plainDraw;
    // The last two arguments are the carries of the first- and second-named player. Game 3 swaps
    // the order, so there Anna is player 2 and wins with 131 and a carry of 4.
    RecordGame(stats, "Anna", "Ben", win1, 3, 0);
    RecordGame(stats, "Anna", "Ben", win2, 0, 9);
    RecordGame(stats, "Ben", "Anna", win2, 2, 4);
    RecordGame(stats, "Anna", "Ben", drawBonus, 1, 1);
    RecordGame(stats, "Anna", "Ben", plainDraw, 0, 0);
    RecordGame(stats, "Anna", "Ben", win1, 0, 0);
    const TPlayerRecord anna = stats.Players.at("Anna");
    const TPlayerRecord ben = stats.Players.at("Ben");
    // Anna: won 237 twice and 131 once as player 2, lost once, drew twice.
    EXPECT_EQ(anna, (TPlayerRecord{6, 3, 2, 1, 237 + 131 + 237, 237, 4}));
    // Ben's 49 draw points count in Points but not in BestWin, which only wins set. His longest
    // carry, 9, comes from game 2.
    EXPECT_EQ(ben, (TPlayerRecord{6, 1, 2, 3, 131 + 49, 131, 9}));
}

TEST(Statistics, TheOutcomeMatchesThePointsTheGameScored) {
    // Whole games between computers on many boards: the outcome read from the ended game is what
    // the scores gained.
    int wins = 0;
    int carries = 0;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        SeedRandom(seed);
        // Owner forwards the game's hooks to a TGameRecord. At each status text it asks the record
        // whether the end is being shown, collecting an outcome if so and counting the text
        // otherwise.
        struct Owner : HookLog {
            TGameRecord Record;
            std::vector<TGameOutcome> Outcomes;
            int OtherTexts = 0;
            void ShowStatus(TStatusKind kind, int player, int value) override {
                // Asked as the window asks it: while the end is being shown.
                if (Record.StatusShown(State(), kind)) {
                    Outcomes.push_back(*Record.Outcome());
                } else {
                    ++OtherTexts;
                }
                HookLog::ShowStatus(kind, player, value);
            }
            // Watched is set before the game starts, since ShowStatus dereferences it through
            // State().
            const TGameState* Watched = nullptr;
            const TGameState& State() const { return *Watched; }
            void NewGameStarting(const TGameState& state) override {
                Record.NewGameStarting(state);
            }
            void OfferMade(const TGameState& state, int offer) override {
                Record.OfferMade(state, offer);
            }
            void MoveCommitted(const TGameState& state, int mover, int distance) override {
                Record.MoveCommitted(state, mover, distance);
            }
        } owner;
        TGameState state;
        owner.Watched = &state;
        SetOwner(state, &owner);
        // Computers play at levels 1 and 2, and the starter alternates with the seed's parity.
        ChangeLevels(state, 1, 2);
        SetNextStarter(state, static_cast<int>(seed % 2) + 1);
        // 65000 is near the uint16_t limit, so the checks below compare in uint16_t and still pass
        // when the score wraps: 65000 + 600 gives 64.
        SetScores(state, 65000, 10);
        NewGame(state);
        // Each tick advances the owner's clock by one tick length. The 200000-tick bound stops a
        // game that never ends, which the next assertion then reports.
        for (int tick = 0; tick < 200000 && state.SideToMove != 0; ++tick) {
            owner.Now += TickMilliseconds;
            tmrTickTimer(state);
        }
        ASSERT_EQ(state.SideToMove, 0) << "seed " << seed;
        ASSERT_EQ(owner.Outcomes.size(), 1u) << "seed " << seed;
        // Other status texts must also occur, and they must not yield an outcome.
        EXPECT_GT(owner.OtherTexts, 0);
        const std::optional<TGameOutcome> outcome = owner.Outcomes.front();
        EXPECT_EQ(uint16_t(65000 + outcome->Points[1]), state.Score[1]) << "seed " << seed;
        EXPECT_EQ(uint16_t(10 + outcome->Points[2]), state.Score[2]) << "seed " << seed;
        if (outcome->Winner != 0) {
            ++wins;
            // A win is worth at least 100 to the winner and nothing to the loser.
            EXPECT_GE(outcome->Points[outcome->Winner], 100);
            EXPECT_EQ(outcome->Points[OpponentOf(outcome->Winner)], 0);
        }
        for (int p = 1; p <= 2; ++p) {
            EXPECT_LE(owner.Record.LongestCarry(p), LastPathIndex);
            carries += owner.Record.LongestCarry(p) > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(wins, 0);
    EXPECT_GT(carries, 0);
}

TEST(Statistics, ARepetitionIsADrawWithNoPointsWhateverThePiecesTravelled) {
    // In the loop of board 13 player 2 has travelled 45 squares to player 1's 29: pieces
    // blocked there would give player 2 a bonus, a repetition gives nobody anything.
    const TGameState state = LoopGame();
    // OutcomeOf chooses by status kind. The same position scored as a repetition gives nothing,
    // while as a blocked draw it gives player 2 DrawBonus(29, 45).
    const std::optional<TGameOutcome> repeated = OutcomeOf(state, TStatusKind::RepetitionDraw);
    ASSERT_TRUE(repeated.has_value());
    EXPECT_EQ(repeated->Winner, 0);
    EXPECT_EQ(repeated->Points[1], 0);
    EXPECT_EQ(repeated->Points[2], 0);
    const std::optional<TGameOutcome> blocked = OutcomeOf(state, TStatusKind::Draw);
    ASSERT_TRUE(blocked.has_value());
    EXPECT_EQ(blocked->Points[2], DrawBonus(29, 45));
}

TEST(Statistics, AForwardCarryCountsTheSquaresGainedAlongThePath) {
    struct Case {
        int Mover;
        int Stepped;
        int To;
        int Carry;
    };
    // Player 1 moves forward up the path and player 2 down it. 10 to 23 and 40 to 27 are both 13
    // squares gained, while backward moves and staying put give 0.
    const Case cases[] = {
        {1, 10, 10, 0}, {1, 10, 23, 13}, {1, 23, 10, 0}, {2, 40, 27, 13}, {2, 27, 40, 0},
    };
    for (const Case& c : cases) {
        TMoveResolution move;
        move.Mover = c.Mover;
        move.Stepped = c.Stepped;
        move.To = c.To;
        EXPECT_EQ(ForwardCarry(move), c.Carry) << c.Mover << " " << c.Stepped << " " << c.To;
    }
}

namespace {

// The winner is named first and is player 1, who gets all the points and the carry. The time is
// fixed, so tests can compare LastPlayed exactly.
TStatisticsChange GameBetween(const std::string& winner, const std::string& loser, int points,
                              int carry = 0) {
    TStatisticsChange game;
    game.Name[0] = winner;
    game.Name[1] = loser;
    game.Outcome.Winner = 1;
    game.Outcome.Points[1] = points;
    game.Carry[0] = carry;
    game.When = 1797390900;
    return game;
}

// Gives a series of name1 against name2 with name2's score at 0, for each save to store.
TStatistics SeriesOf(const std::string& name1, const std::string& name2, uint16_t score1) {
    TStatistics series;
    SetSeries(series, name1, name2, score1, 0);
    return series;
}

} // namespace

TEST(StatisticsMerge, CopiesSavingAtOnceKeepEveryGame) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    constexpr int kCopies = 4;
    constexpr int kGames = 25;
    std::vector<pid_t> copies;
    // Four processes each save 25 games, each save holding only its own game. The totals below
    // hold only if every save adds its change to the file as it is at that moment.
    for (int c = 0; c < kCopies; ++c) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each copy saves after each of its games, as the window does.
            int failed = 0;
            for (int g = 0; g < kGames; ++g) {
                TStatistics merged;
                failed += SaveStatisticsChanges(
                              file, {GameBetween("Anna", "copy " + std::to_string(c), 150)},
                              SeriesOf("Anna", "copy " + std::to_string(c), 1), 0, merged)
                                  .empty()
                              ? 0
                              : 1;
            }
            ::_exit(failed);
        }
        copies.push_back(child);
    }
    for (const pid_t child : copies) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // Each copy must have exited normally with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const TStatisticsParse parse = ParseStatistics(ReadWholeFile(file));
    ASSERT_TRUE(parse.Stats.has_value()) << parse.Problem;
    // Anna wins every game: 4 × 25 = 100 games and 100 × 150 = 15000 points. Each copy's opponent
    // lost 25.
    EXPECT_EQ(parse.Stats->Players.at("Anna").Games, uint32_t(kCopies * kGames));
    EXPECT_EQ(parse.Stats->Players.at("Anna").Points, uint64_t(kCopies * kGames * 150));
    for (int c = 0; c < kCopies; ++c) {
        EXPECT_EQ(parse.Stats->Players.at("copy " + std::to_string(c)).Losses, uint32_t(kGames));
    }
}

TEST(StatisticsMerge, ChangesArePlayedOntoTheFileAsItIsNow) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    TStatistics merged;
    // Two copies began with the same file; the first stored a game of Anna's.
    ASSERT_EQ(SaveStatisticsChanges(file, {GameBetween("Anna", "Ben", 300, 9)},
                                    SeriesOf("Anna", "Ben", 300), 0, merged),
              "");
    // The second stores its own games, one of them Anna's too: both of hers are kept.
    ASSERT_EQ(SaveStatisticsChanges(
                  file, {GameBetween("Carl", "Dora", 120), GameBetween("Anna", "Carl", 200, 4)},
                  SeriesOf("Anna", "Carl", 200), 0, merged),
              "");
    // Anna's two wins give 300 + 200 points, a best win of 300 and a carry of max(9, 4) = 9.
    EXPECT_EQ(merged.Players.at("Anna"), (TPlayerRecord{2, 2, 0, 0, 500, 300, 9, 1797390900}));
    EXPECT_EQ(merged.Players.at("Ben").Losses, 1u);
    // Carl beat Dora for 120 and lost to Anna.
    EXPECT_EQ(merged.Players.at("Carl"), (TPlayerRecord{2, 1, 0, 1, 120, 120, 0, 1797390900}));
    // The series stored is the last save's, Anna against Carl.
    EXPECT_EQ(merged.SeriesName[1], "Carl");
    EXPECT_EQ(LoadStatisticsFile(file, 0).Stats, merged);

    // The first copy takes its game back: the other copy's game of Anna's stays.
    TStatisticsChange takenBack = GameBetween("Anna", "Ben", 300, 9);
    takenBack.Kind = TStatisticsChange::TKind::TakenBack;
    takenBack.After[0] = TPlayerRecord{1, 1, 0, 0, 300, 300, 9, 1797390900};
    takenBack.After[1] = TPlayerRecord{1, 0, 0, 1, 0, 0, 0, 1797390900};
    ASSERT_EQ(SaveStatisticsChanges(file, {takenBack}, SeriesOf("Anna", "Ben", 0), 0, merged), "");
    // Undoing the game leaves Anna with only the other copy's game: 1 game and 200 points.
    EXPECT_EQ(merged.Players.at("Anna").Games, 1u);
    EXPECT_EQ(merged.Players.at("Anna").Points, 200u);
    EXPECT_EQ(merged.Players.at("Anna").LongestCarry, 0u)
        << "the carry the game set goes back to what it was before it";
    EXPECT_EQ(merged.Players.count("Ben"), 0u) << "a record left with no game goes";

    // A reset forgets every record in the file, the other copy's too, and what follows it stays.
    TStatisticsChange forget;
    // Forgotten needs no names. Changes apply in order, so Eve's game after it survives and leaves
    // two players.
    forget.Kind = TStatisticsChange::TKind::Forgotten;
    ASSERT_EQ(SaveStatisticsChanges(file, {forget, GameBetween("Eve", "Anna", 110)},
                                    SeriesOf("Eve", "Anna", 110), 0, merged),
              "");
    EXPECT_EQ(merged.Players.size(), 2u);
    // Anna now has only her loss to Eve.
    EXPECT_EQ(merged.Players.at("Anna"), (TPlayerRecord{1, 0, 0, 1, 0, 0, 0, 1797390900}));
}

TEST(StatisticsMerge, ALockHeldElsewhereMakesTheSaveFailAndChangesNothing) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    TStatistics merged;
    ASSERT_EQ(SaveStatisticsChanges(file, {GameBetween("Anna", "Ben", 100)},
                                    SeriesOf("Anna", "Ben", 100), 0, merged),
              "");
    const std::string before = ReadWholeFile(file);
    // The pipe lets the child report that it holds the lock before the parent tries to save;
    // without that wait, the save could run first and succeed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The child takes the lock on the file StatisticsLockFileName names and then sleeps 30
        // seconds, far longer than the save takes, until it is killed.
        const TFileLock lock(StatisticsLockFileName(file), 0);
        const char held = lock.Held() ? 1 : 0;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &held, 1);
        ::sleep(30);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 1);
    // The save must fail while the lock is held and leave the file's bytes unchanged.
    const std::string error = SaveStatisticsChanges(file, {GameBetween("Anna", "Ben", 100)},
                                                    SeriesOf("Anna", "Ben", 200), 0, merged);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_NE(error.find("another program holds it"), std::string::npos) << error;
    EXPECT_EQ(ReadWholeFile(file), before);
    // The kernel dropped the lock with its holder.
    EXPECT_EQ(SaveStatisticsChanges(file, {GameBetween("Anna", "Ben", 100)},
                                    SeriesOf("Anna", "Ben", 200), 0, merged),
              "");
    // Anna has two games, from the first save and this one; the refused save added nothing.
    EXPECT_EQ(merged.Players.at("Anna").Games, 2u);
}
