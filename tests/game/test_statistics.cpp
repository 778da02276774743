// The players' statistics: recording games, the file's text with names of any script, damage
// set aside, and a writer killed in the middle of a write.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "../foundation/temp_folder.h"
#include "game/board.h"
#include "game/game_tally.h"
#include "game/random.h"
#include "game/statistics_file.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

namespace {

const char* const kForeignNames[] = {
    "Anna",      "Zoë",        "Ölçü Şen",     "Алёна", "李小龍",   "علي", "\xF0\x9F\x91\xBE Ace",
    "tab\there", "two\nlines", "100% sure",    "",      " spaced ", "%41", "cr\rx",
    "del\x7F",   "[Options]",  "player\t1\t2",
};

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
        stats.Players[name] = r;
        ++n;
    }
    stats.HasSeries = true;
    stats.SeriesName[0] = "Алёна";
    stats.SeriesName[1] = "tab\there";
    stats.SeriesScore[0] = 65535;
    stats.SeriesScore[1] = 0;
    return stats;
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
    EXPECT_NE(text.find("two%0Alines"), std::string::npos);
    EXPECT_NE(text.find("100%25 sure"), std::string::npos);
    // One line per player, plus the header, the series and the end.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::size(kForeignNames) + 3);
}

TEST(StatisticsFile, EmptyStatisticsRoundTrip) {
    const TStatistics none;
    const TStatisticsParse back = ParseStatistics(FormatStatistics(none));
    ASSERT_TRUE(back.Stats.has_value()) << back.Problem;
    EXPECT_EQ(*back.Stats, none);
}

TEST(StatisticsFile, DamageIsRefusedWithTheLineItIsOn) {
    const std::string head = "Drelk statistics 1\n";
    const std::string good = "player\tAnna\t3\t1\t1\t1\t250\t150\t7\n";
    struct Case {
        const char* Name;
        std::string Text;
        int Line;
    };
    const Case cases[] = {
        {"empty", "", 1},
        {"another header", "Drelk statistics 2\nend\t0\n", 1},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStatisticsParse parse = ParseStatistics(c.Text);
        EXPECT_FALSE(parse.Stats.has_value());
        EXPECT_EQ(parse.Problem.rfind("line " + std::to_string(c.Line) + ":", 0), 0u)
            << parse.Problem;
    }
    // The good line itself reads.
    EXPECT_TRUE(ParseStatistics(head + good + "end\t1\n").Stats.has_value());
}

TEST(StatisticsFile, AMissingFileStartsEmptyAndIsWrittenWhole) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    const TStatisticsLoad load = LoadStatisticsFile(file, 0);
    EXPECT_TRUE(load.Writable);
    EXPECT_TRUE(load.Message.empty());
    EXPECT_EQ(load.Stats, TStatistics{});
    const TStatistics stats = SampleStatistics();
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
    const std::string aside = file + ".damaged-20261216-031500";
    EXPECT_EQ(load.SetAsideAs, aside);
    EXPECT_TRUE(load.Writable);
    EXPECT_EQ(load.Stats, TStatistics{});
    // The player is told where the old file went, and nothing of it is lost.
    EXPECT_NE(load.Message.find(aside), std::string::npos) << load.Message;
    EXPECT_NE(load.Message.find("line 2"), std::string::npos) << load.Message;
    EXPECT_EQ(ReadWholeFile(aside), damaged);
    EXPECT_FALSE(std::filesystem::exists(file));
    // The new statistics are written in its place.
    ASSERT_EQ(SaveStatisticsFile(file, SampleStatistics()), "");
    EXPECT_EQ(LoadStatisticsFile(file, when).Stats, SampleStatistics());
    // A second damaged file in the same second does not take the first one's place.
    WriteWholeFile(file, "rubbish");
    const TStatisticsLoad second = LoadStatisticsFile(file, when);
    EXPECT_EQ(second.SetAsideAs, aside + "-2");
    EXPECT_EQ(ReadWholeFile(aside), damaged);
    EXPECT_EQ(ReadWholeFile(aside + "-2"), "rubbish");
}

TEST(StatisticsFile, SomethingElseInItsPlaceIsLeftAloneAndNotWrittenOver) {
    TTempFolder folder;
    const std::string file = folder.File("drelk-stats.txt");
    std::filesystem::create_directory(file);
    WriteWholeFile(file + "/keep", "mine");
    const TStatisticsLoad load = LoadStatisticsFile(file, 0);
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
    ASSERT_EQ(SaveStatisticsFile(file, a), "");
    int seenA = 0;
    int seenB = 0;
    SeedRandom(99);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                SaveStatisticsFile(file, i % 2 == 0 ? b : a);
            }
        }
        ::usleep(1000 + Random(20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const TStatisticsParse parse = ParseStatistics(ReadWholeFile(file));
        ASSERT_TRUE(parse.Stats.has_value()) << "round " << round << ": " << parse.Problem;
        ASSERT_TRUE(*parse.Stats == a || *parse.Stats == b) << "round " << round;
        (*parse.Stats == a ? seenA : seenB) += 1;
    }
    // Where the kills fell, for whoever looks: both versions are usually seen.
    RecordProperty("old_whole", seenA);
    RecordProperty("new_whole", seenB);
}

TEST(Statistics, RecordingGamesKeepsEachNamesResultsPointsBestWinAndLongestCarry) {
    TStatistics stats;
    TGameOutcome win1;
    win1.Winner = 1;
    win1.Points[1] = 237;
    TGameOutcome win2;
    win2.Winner = 2;
    win2.Points[2] = 131;
    TGameOutcome drawBonus;
    drawBonus.Points[2] = 49;
    const TGameOutcome plainDraw;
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
    EXPECT_EQ(ben, (TPlayerRecord{6, 1, 2, 3, 131 + 49, 131, 9}));
}

TEST(Statistics, TheOutcomeMatchesThePointsTheGameScored) {
    // Whole games between computers on many boards: the outcome read from the ended game is what
    // the scores gained.
    int wins = 0;
    int carries = 0;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        SeedRandom(seed);
        struct Owner : HookLog {
            TGameTally Tally;
            std::vector<TGameOutcome> Outcomes;
            int OtherTexts = 0;
            void ShowStatus(TStatusKind kind, int player, int value) override {
                // Asked as the window asks it: while the end is being shown.
                if (const auto outcome = OutcomeOf(State(), kind)) {
                    Outcomes.push_back(*outcome);
                } else {
                    ++OtherTexts;
                }
                HookLog::ShowStatus(kind, player, value);
            }
            const TGameState* Watched = nullptr;
            const TGameState& State() const { return *Watched; }
            void OfferMade(const TGameState& state, int) override { Tally.TurnStarted(state); }
            void MoveCommitted(const TGameState& state, int mover, int distance) override {
                Tally.MoveCommitted(state, mover, distance);
            }
        } owner;
        TGameState state;
        owner.Watched = &state;
        SetOwner(state, &owner);
        ChangeLevels(state, 1, 2);
        SetNextStarter(state, static_cast<int>(seed % 2) + 1);
        SetScores(state, 65000, 10);
        NewGame(state);
        for (int tick = 0; tick < 200000 && state.SideToMove != 0; ++tick) {
            owner.Now += TickMilliseconds;
            tmrTickTimer(state);
        }
        ASSERT_EQ(state.SideToMove, 0) << "seed " << seed;
        ASSERT_EQ(owner.Outcomes.size(), 1u) << "seed " << seed;
        EXPECT_GT(owner.OtherTexts, 0);
        const std::optional<TGameOutcome> outcome = owner.Outcomes.front();
        EXPECT_EQ(uint16_t(65000 + outcome->Points[1]), state.Score[1]) << "seed " << seed;
        EXPECT_EQ(uint16_t(10 + outcome->Points[2]), state.Score[2]) << "seed " << seed;
        if (outcome->Winner != 0) {
            ++wins;
            EXPECT_GE(outcome->Points[outcome->Winner], 100);
            EXPECT_EQ(outcome->Points[OpponentOf(outcome->Winner)], 0);
        }
        for (int p = 1; p <= 2; ++p) {
            EXPECT_LE(owner.Tally.LongestCarry(p), LastPathIndex);
            carries += owner.Tally.LongestCarry(p) > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(wins, 0);
    EXPECT_GT(carries, 0);
}

TEST(Statistics, ARepetitionIsADrawWithNoPointsWhateverThePiecesTravelled) {
    // In the loop of board 13 player 2 has travelled 45 squares to player 1's 29: pieces
    // blocked there would give player 2 a bonus, a repetition gives nobody anything.
    const TGameState state = LoopGame();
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
