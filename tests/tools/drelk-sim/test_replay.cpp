// Replaying records: the sample transcripts, early stops, and series that replay exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/random.h"
#include "game_record.h"
#include "sim_driver.h"
#include "sim_test_support.h"

using nlohmann::json;

namespace {

// Every line the driver emits is dumped and parsed back into a plain json, the same type
// ReadTranscript gives, so recorded and replayed lines compare by value with == and in the order
// they were emitted.
std::vector<json> Replay(const GameRecord& record) {
    std::vector<json> lines;
    SimDriver driver([&lines](const nlohmann::ordered_json& line) {
        lines.push_back(json::parse(line.dump()));
    });
    driver.Replay(record);
    return lines;
}

// One JSON value per line; blank lines are skipped, and a line that is not JSON makes json::parse
// throw, which fails the test.
std::vector<json> ReadTranscript(const std::string& path) {
    std::vector<json> lines;
    std::istringstream in(ReadText(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(json::parse(line));
        }
    }
    return lines;
}

} // namespace

// Each parameter is a sample base name that stands for two files under REPLAY_SAMPLES: the record
// in NAME.json and the transcript it must replay to in NAME.jsonl.
class SampleReplay : public testing::TestWithParam<const char*> {};

TEST_P(SampleReplay, MatchesTheExpectedTranscriptLineByLine) {
    std::string base = std::string(REPLAY_SAMPLES) + "/" + GetParam();
    std::vector<json> expected = ReadTranscript(base + ".jsonl");
    // Without this, an empty transcript would let the sizes match an empty replay and the loop
    // below would check nothing.
    ASSERT_FALSE(expected.empty());
    std::vector<json> actual = Replay(ParseGameRecord(ReadText(base + ".json")));
    // The sizes are checked first so that indexing both vectors in the loop stays in range.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleReplay,
                         testing::Values("computer-vs-computer", "human-vs-computer",
                                         "late-ticks"));

namespace {

GameRecord SampleRecord(const char* name) {
    return ParseGameRecord(ReadText(std::string(REPLAY_SAMPLES) + "/" + name + ".json"));
}

} // namespace

TEST(ReplayStops, WhenTheRecordRunsOutOfEntries) {
    struct Case {
        const char* Sample;
        bool CutOffers;
        const char* Reason;
    };
    const Case cases[] = {
        {"computer-vs-computer", true, "offers exhausted"},
        {"human-vs-computer", false, "choices exhausted"},
    };
    for (const Case& c : cases) {
        GameRecord record = SampleRecord(c.Sample);
        std::vector<json> full = Replay(record);
        // A reference into the record, so resize cuts the record itself; the full replay above was
        // taken before the cut.
        auto& list = c.CutOffers ? record.Games[0].Offers : record.Games[0].Choices;
        ASSERT_GT(list.size(), 3u);
        list.resize(3);
        std::vector<json> cut = Replay(record);
        ASSERT_GE(cut.size(), 2u);
        // A cut replay is expected to end with two lines: a stop that gives the reason, then an
        // end whose time is not before the stop's.
        const json& stop = cut[cut.size() - 2];
        const json& end = cut.back();
        EXPECT_EQ(stop["event"], "stop");
        EXPECT_EQ(stop["reason"], c.Reason);
        EXPECT_EQ(end["event"], "end");
        EXPECT_GE(end["t"], stop["t"]);
        // Up to the stop the replay is the full one.
        for (std::size_t i = 0; i + 2 < cut.size(); ++i) {
            ASSERT_EQ(cut[i], full[i]) << c.Sample << " line " << i + 1;
        }
        EXPECT_LT(cut.size(), full.size());
    }
}

TEST(ReplayStops, AGameThatNeverEndsMeetsTheTickLimit) {
    // At one millisecond a tick a square takes 600 ticks: the game outlasts the limit.
    GameRecord record = SampleRecord("human-vs-computer");
    // With the sample's other entries unchanged, only the tick length differs from the full
    // replay.
    record.Interval = 1;
    std::vector<json> lines = Replay(record);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2]["event"], "stop");
    EXPECT_EQ(lines[lines.size() - 2]["reason"], "tick limit");
    // The end line is stamped with the limit itself.
    EXPECT_EQ(lines.back()["t"], GameTickLimit);
}

TEST(Series, ARecordedSeriesReplaysExactly) {
    SeedRandom(99);
    std::vector<json> played;
    SimDriver driver([&played](const nlohmann::ordered_json& line) {
        played.push_back(json::parse(line.dump()));
    });
    // The record must hold one entry per game, and the stats must count the same six games.
    GameRecord record = driver.PlayComputers(2, 5, 6);
    ASSERT_EQ(record.Games.size(), 6u);
    EXPECT_EQ(driver.Stats().Games, 6u);
    // Each game counts once, either as a win for one side or as a draw.
    EXPECT_EQ(driver.Stats().Wins[0] + driver.Stats().Wins[1] + driver.Stats().Draws, 6u);

    // Through the file format and back.
    GameRecord reread = ParseGameRecord(GameRecordToJson(record).dump());
    std::vector<json> replayed = Replay(reread);
    ASSERT_EQ(replayed.size(), played.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        ASSERT_EQ(replayed[i], played[i]) << "line " << i + 1;
    }
}

TEST(Series, TheSameSeedPlaysTheSameGames) {
    // The lambda reseeds before each series and passes no line sink; the dumped record string is
    // what gets compared.
    auto play = [](uint64_t seed) {
        SeedRandom(seed);
        SimDriver driver(nullptr);
        return GameRecordToJson(driver.PlayComputers(3, 3, 4)).dump();
    };
    EXPECT_EQ(play(5), play(5));
    EXPECT_NE(play(5), play(6));
}

TEST(Series, PointsAreCountedWithoutTheScoreWrap) {
    GameRecord record = SampleRecord("computer-vs-computer"); // starts at 65500 to 7
    SimDriver driver(nullptr);
    driver.Replay(record);
    const SeriesStats& stats = driver.Stats();
    // The transcript ends at 70 to 128: player 1 passed 65535 once.
    EXPECT_EQ(stats.Points[0], 65536u + 70u - 65500u);
    EXPECT_EQ(stats.Points[1], 128u - 7u);
}
