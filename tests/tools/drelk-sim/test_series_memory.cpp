// Long series: the memory report of drelk-sim play, the series run without keeping every game,
// and records that depend on the seed alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/random.h"
#include "process_memory.h"
#include "sim_driver.h"
#include "sim_test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

using Result = SimResult;

class SimProgram : public SimProcessTest {};

// The summary without the decision times, which depend on the machine.
std::string Outcome(const std::string& summary) {
    return summary.substr(0, summary.find("decision time by level:"));
}

} // namespace

TEST(ResidentMemory, ParsesTheVmRssLine) {
    struct Case {
        const char* Status;
        std::optional<uint64_t> Expected;
    };
    const Case cases[] = {
        {"Name:\tdrelk-sim\nVmPeak:\t  99999 kB\nVmRSS:\t   12345 kB\nVmData:\t 7 kB\n", 12345},
        {"VmHWM:\t 88 kB\nVmRSS:\t7 kB", 7}, // the last line without a newline
        {"VmRSS: 0 kB\n", 0},
        {"Name:\tx\nVmSize:\t 5 kB\n", std::nullopt},
        {"VmRSS:\t kB\n", std::nullopt},
        {"VmRSS:\t 12 MB\n", std::nullopt},
        {"VmRSS:\t -3 kB\n", std::nullopt},
        {"VmRSS:\t 12kB\n", std::nullopt},
        {"VmRSSFile:\t 40 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseResidentKiB(c.Status), c.Expected) << c.Status;
    }
}

TEST(ResidentMemory, FollowsMemoryTheProcessTouches) {
    std::optional<uint64_t> before = ResidentKiB();
    ASSERT_TRUE(before.has_value());
    EXPECT_GT(*before, 0u);
    std::vector<char> block(64u << 20, 1);
    std::optional<uint64_t> after = ResidentKiB();
    ASSERT_TRUE(after.has_value());
    EXPECT_GE(*after, *before + (48u << 10))
        << "64 MiB written, VmRSS " << *before << " -> " << *after << " kB";
    EXPECT_EQ(block[block.size() - 1], 1);
}

TEST(Series, WithoutKeepingGamesTheSameGamesArePlayed) {
    auto play = [](bool keep, SeriesStats& stats) {
        SeedRandom(41);
        SimDriver driver(nullptr);
        GameRecord record = driver.PlayComputers(4, 2, 7, keep);
        stats = driver.Stats();
        return record;
    };
    SeriesStats kept;
    SeriesStats reused;
    GameRecord all = play(true, kept);
    GameRecord last = play(false, reused);
    ASSERT_EQ(all.Games.size(), 7u);
    ASSERT_EQ(last.Games.size(), 1u);
    EXPECT_EQ(last.Games[0].Colours, all.Games[6].Colours);
    EXPECT_EQ(last.Games[0].Valves, all.Games[6].Valves);
    EXPECT_EQ(last.Games[0].Offers, all.Games[6].Offers);
    EXPECT_EQ(reused.Games, 7u);
    EXPECT_EQ(reused.Wins, kept.Wins);
    EXPECT_EQ(reused.Draws, kept.Draws);
    EXPECT_EQ(reused.Points, kept.Points);
    EXPECT_EQ(reused.Moves, kept.Moves);
}

TEST_F(SimProgram, MemoryEveryReportsAfterEveryKthGame) {
    Result r = Run("play --levels 2,3 --games 7 --seed 9 --memory-every 2");
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> lines = SplitLines(r.Err);
    ASSERT_EQ(lines.size(), 3u) << r.Err;
    const std::regex form("memory: game ([0-9]+) rss [1-9][0-9]* kB");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, form)) << lines[i];
        EXPECT_EQ(m[1].str(), std::to_string(2 * (i + 1)));
    }
    // The report goes to standard error only and leaves the games as they were.
    Result plain = Run("play --levels 2,3 --games 7 --seed 9");
    ASSERT_EQ(plain.Status, 0);
    EXPECT_EQ(plain.Err, "");
    EXPECT_EQ(Outcome(plain.Out), Outcome(r.Out));
}

TEST_F(SimProgram, MemoryEveryRefusesBadCounts) {
    for (const char* value : {"0", "x", "-1", "1000001", "2k"}) {
        Result r = Run(std::string("play --levels 1,1 --games 2 --memory-every ") + value);
        EXPECT_EQ(r.Status, 2) << value;
        EXPECT_EQ(r.Out, "") << value;
        EXPECT_EQ(r.Err.rfind("drelk-sim: --memory-every: expected a number from 1 to 1000000", 0),
                  0u)
            << value << ": " << r.Err;
    }
    Result missing = Run("play --levels 1,1 --games 2 --memory-every");
    EXPECT_EQ(missing.Status, 2);
    EXPECT_EQ(missing.Err.rfind("drelk-sim: --memory-every: missing value", 0), 0u) << missing.Err;
}

TEST_F(SimProgram, RecordsDependOnTheSeedAlone) {
    auto record = [this](const std::string& levels, int seed, const std::string& name) {
        fs::path file = dir_ / name;
        Result r = Run("play --levels " + levels + " --games 12 --seed " + std::to_string(seed) +
                       " --record " + file.string());
        EXPECT_EQ(r.Status, 0) << r.Err;
        return ReadText(file);
    };
    for (const std::string levels : {"1,6", "5,3"}) {
        std::string first = record(levels, 2024, "a.json");
        std::string again = record(levels, 2024, "b.json");
        std::string other = record(levels, 2025, "c.json");
        ASSERT_GT(first.size(), 1000u) << levels;
        EXPECT_EQ(first, again) << levels;
        EXPECT_NE(first, other) << levels;
    }
    // Keeping the record does not change the games the summary counts.
    Result with =
        Run("play --levels 6,1 --games 12 --seed 77 --record " + (dir_ / "d.json").string());
    Result without = Run("play --levels 6,1 --games 12 --seed 77");
    EXPECT_EQ(Outcome(with.Out), Outcome(without.Out));
}

TEST_F(SimProgram, ComputersLeaveALoopOfPositions) {
    // With this seed the first game between two level-6 computers used to settle into a
    // four-move cycle through the valves and run into the tick limit. The computer now leaves
    // a position it has met twice by another distance, so the series plays all its games.
    fs::path file = dir_ / "loop.json";
    Result r = Run("play --levels 6,6 --games 3 --seed 8240 --record " + file.string());
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_NE(r.Out.find("games 3,"), std::string::npos) << r.Out;
    // The record replays to the same ends, with no stop at the tick limit.
    Result replay = Run("replay " + file.string());
    EXPECT_EQ(replay.Status, 0);
    EXPECT_EQ(replay.Out.find("tick limit"), std::string::npos);
}
