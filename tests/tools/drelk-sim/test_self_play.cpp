// A seeded series of computer games gives the very record checked in beside this test: every
// board, every drawn offer and so every choice of the computer stays as it was. A game between
// computers that keep a loop going ends drawn the third time a position comes round.
#include <algorithm>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim_test_support.h"

namespace {

class SelfPlay : public SimProcessTest {};

TEST_F(SelfPlay, ASeededSeriesGivesTheCheckedInRecord) {
    const std::filesystem::path record = dir_ / "record.json";
    SimResult r = Run("play --levels 6,6 --games 30 --seed 1 --record " + record.string());
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string expected =
        ReadText(std::filesystem::path(REPLAY_SAMPLES) / "self-play-6-6-seed1.json");
    ASSERT_FALSE(expected.empty());
    // Compared whole: a difference anywhere is a changed game, and the first one is enough to say
    // where.
    const std::string actual = ReadText(record);
    if (actual != expected) {
        std::size_t at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
            ++at;
        }
        FAIL() << "the record differs from byte " << at << " on: ..." << actual.substr(at, 60)
               << "... instead of ..." << expected.substr(at, 60);
    }
}

TEST_F(SelfPlay, TheThirdTimeAPositionComesRoundTheGameIsDrawnWithNoPoints) {
    // The first board of seed 8 has a loop that two perfect players both keep going.
    const std::filesystem::path transcript = dir_ / "transcript.jsonl";
    const std::filesystem::path record = dir_ / "record.json";
    SimResult r = Run("play --levels perfect,perfect --games 1 --seed 8 --transcript " +
                      transcript.string() + " --record " + record.string());
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("games 1, draws 1 (1 by repetition)"), std::string::npos) << r.Out;
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadText(transcript));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    // The turn-start positions, the first at home with the starter to move, then one after every
    // move that left a side to move; how often each had come round when it did.
    using Position = std::tuple<nlohmann::json, int>;
    std::map<Position, int> seen;
    std::vector<int> times;
    int starter = 0;
    int repetitions = 0;
    for (const nlohmann::json& line : lines) {
        const std::string event = line.at("event");
        if (event == "newGame") {
            starter = line.at("starter");
            times.push_back(++seen[{nlohmann::json::parse("[[1,1],[8,1]]"), starter}]);
        } else if (event == "commit" && line.at("sideToMove") != 0) {
            times.push_back(++seen[{line.at("pos"), int(line.at("sideToMove"))}]);
        } else if (event == "status" && line.at("kind") == 5) {
            ++repetitions;
            EXPECT_EQ(line.at("text"), "Draw: position repeated 3 times");
            EXPECT_EQ(line.at("value"), 0);
        }
        EXPECT_NE(event, "scores") << "nobody scores";
    }
    ASSERT_GE(times.size(), 5u);
    EXPECT_EQ(repetitions, 1);
    // Only the last position came round a third time, and the game ended there.
    EXPECT_EQ(times.back(), 3);
    EXPECT_LE(*std::max_element(times.begin(), times.end() - 1), 2);
    EXPECT_EQ(lines[lines.size() - 2].at("event"), "gameOver");
    EXPECT_EQ(lines[lines.size() - 2].at("scores"), nlohmann::json::parse("[0,0]"));
    // The record replays to the same transcript.
    SimResult replay = Run("replay " + record.string());
    ASSERT_EQ(replay.Status, 0) << replay.Err;
    EXPECT_EQ(replay.Out, ReadText(transcript));
    // Neither perfect player left the loop to dodge the repetition: neither gave anything away.
    SimResult analysis = Run("analyse " + record.string());
    ASSERT_EQ(analysis.Status, 0) << analysis.Err;
    for (int p = 1; p <= 2; ++p) {
        const std::string total = "{\"player\":" + std::to_string(p) + ",\"moves\":";
        const std::size_t at = analysis.Out.find(total);
        ASSERT_NE(at, std::string::npos) << analysis.Out;
        const std::string line = analysis.Out.substr(at, analysis.Out.find('\n', at) - at);
        EXPECT_NE(line.find("\"lost\":0.000000,"), std::string::npos) << line;
        EXPECT_NE(line.find("\"mistakes\":0}"), std::string::npos) << line;
    }
}

} // namespace
