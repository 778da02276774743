// drelk-sim solve and analyse: the format and order of the solved board, bad records refused as
// replay refuses them, and the analysis of games a perfect player took part in.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/race_rules.h"
#include "sim_test_support.h"

namespace {

class ExactPlay : public SimProcessTest {};

// getline drops each newline and does not add an empty last element after a final newline, so the
// count equals the number of printed lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Sample(const std::string& name) {
    return std::string(REPLAY_SAMPLES) + "/" + name;
}

} // namespace

TEST_F(ExactPlay, SolvePrintsEveryPositionOnceInOrderWithTheKeysOfItsOffers) {
    SimResult r = Run("solve " + Sample("human-vs-computer.json"));
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> lines = SplitLines(r.Out);
    // The solved board of this sample has 6160 positions, one line each.
    ASSERT_EQ(lines.size(), 6160u);
    // Groups 1 to 4 are the two players' coordinates and group 5 is the mover. Group 7 is the text
    // inside "best". The value must have at least six decimals.
    const std::regex shape(R"(\{"pos":\[\[(\d),(\d)\],\[(\d),(\d)\]\],"mover":([12]),)"
                           R"("value":(-?\d+\.\d{6,}),"best":\{(.*)\}\})");
    std::vector<int> previous;
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        std::vector<int> key;
        // The five numbers form a key, and vectors compare lexicographically. Because each key
        // must be strictly greater than the one before, the lines must be in order and no position
        // can repeat. The empty first previous is less than any key.
        for (int i = 1; i <= 5; ++i) {
            key.push_back(std::stoi(m[i]));
        }
        EXPECT_LT(previous, key) << line;
        previous = key;
        // Rebuilds the position from the printed coordinates and asks RaceOffer what the mover is
        // offered there. The keys of "best" must be exactly those that offer allows.
        TRacePosition pos;
        pos.Index[1] = PathIndex({key[0], key[1]});
        pos.Index[2] = PathIndex({key[2], key[3]});
        const uint8_t offer = RaceOffer(pos, key[4]);
        const std::string best = m[7];
        // With OfferNone "best" must be empty and with OfferOne it must be "1":1. With OfferOneTwo
        // it holds a single "1-2" key, and with any other offer it holds both "1-2" and "2-3".
        const std::regex keys = offer == OfferNone     ? std::regex("")
                                : offer == OfferOne    ? std::regex(R"("1":1)")
                                : offer == OfferOneTwo ? std::regex(R"("1-2":[12])")
                                                       : std::regex(R"("1-2":[12],"2-3":[23])");
        EXPECT_TRUE(std::regex_match(best, keys)) << line;
    }
    // A face-to-face draw at the start of player 2's lane: 54 squares against none.
    EXPECT_EQ(lines[0], R"({"pos":[[1,1],[1,2]],"mover":1,"value":-572.000000000,"best":{}})");
}

TEST_F(ExactPlay, BadRecordsAreRefusedAsReplayRefusesThem) {
    std::string good = ReadText(Sample("human-vs-computer.json"));
    // A colour no square can have makes the board invalid.
    std::string badBoard = good;
    // Finds the first colours row by the exact layout of the sample's text, first colour 5, and
    // changes that colour to 9. If the layout changed, find would give npos and replace would
    // throw.
    badBoard.replace(badBoard.find("\"colours\": [\n    [\n     5"),
                     std::string("\"colours\": [\n    [\n     5").size(),
                     "\"colours\": [\n    [\n     9");
    // Each input is first checked to be refused by replay, so the messages compared below are real
    // errors.
    for (const std::string& input :
         {std::string("not json"), std::string("{\"starter\": 9}"), std::string("{}"), badBoard}) {
        SimResult replay = Run("replay -", input);
        ASSERT_EQ(replay.Status, 2) << input;
        for (const std::string command : {"solve", "analyse"}) {
            SimResult r = Run(command + " -", input);
            EXPECT_EQ(r.Status, 2) << command;
            EXPECT_EQ(r.Out, "") << command;
            // Only the command name may differ: "replay: not valid JSON…" must come back as
            // "solve: not valid JSON…" and "analyse: not valid JSON…", with the same rest of the
            // line.
            EXPECT_EQ(r.Err, command + replay.Err.substr(std::string("replay").size())) << command;
        }
    }
    // The sample holds one game, so --game 1 is refused and the message states the count.
    SimResult beyond = Run("solve " + Sample("human-vs-computer.json") + " --game 1");
    EXPECT_EQ(beyond.Status, 2);
    EXPECT_EQ(beyond.Err, "solve: --game 1: the record holds 1 games\n");
}

TEST_F(ExactPlay, TheAnalysisFindsNoLossInThePerfectPlayersMoves) {
    std::filesystem::path record = dir_ / "series.json";
    // "perfect" is given first, so player 1 is the perfect player in every game of this record.
    SimResult play = Run("play --levels perfect,2 --games 4 --seed 29 --record " + record.string());
    ASSERT_EQ(play.Status, 0) << play.Err;
    EXPECT_NE(play.Out.find("perfect"), std::string::npos);
    SimResult r = Run("analyse " + record.string());
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> lines = SplitLines(r.Out);
    // At least one move line, then one summary line for each of the two players.
    ASSERT_GE(lines.size(), 3u);
    // The groups are the game, the move, the mover, the played and best choices, and the loss
    // printed with six decimals.
    const std::regex move(
        R"(\{"game":(\d+),"move":(\d+),"mover":([12]),"pos":.*,"offer":"[-123]+",)"
        R"("played":([123]),"best":([123]),"lost":(\d+\.\d{6})\})");
    // Indexed by mover, 1 or 2, so slot 0 stays unused.
    int moves[3] = {0, 0, 0};
    double lost[3] = {0, 0, 0};
    std::set<int> games;
    // Every line but the last two is a move.
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, move)) << lines[i];
        const int mover = std::stoi(m[3]);
        const double loss = std::stod(m[6]);
        games.insert(std::stoi(m[1]));
        ++moves[mover];
        lost[mover] += loss;
        // A move that is the best loses nothing; one that is not loses something.
        EXPECT_EQ(m[4] == m[5], loss == 0) << lines[i];
        // Player 1 plays perfectly, so its played choice must always be the best one.
        if (mover == 1) {
            EXPECT_EQ(m[4], m[5]) << lines[i];
        }
    }
    // Each of the four games contributes at least one analysed move.
    EXPECT_EQ(games.size(), 4u);
    // Level 2 sees two half-moves ahead and misses what lies beyond.
    EXPECT_GT(lost[2], 1.0);
    const std::regex total(
        R"(\{"player":([12]),"moves":(\d+),"lost":([\d.]+),"meanLost":([\d.]+),"mistakes":(\d+)\})");
    for (int p = 1; p <= 2; ++p) {
        const std::string& summary = lines[lines.size() - 2 + (p - 1)];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(summary, m, total)) << summary;
        EXPECT_EQ(std::stoi(m[1]), p);
        EXPECT_EQ(std::stoi(m[2]), moves[p]);
        // The moves' losses are printed rounded to six decimals.
        EXPECT_NEAR(std::stod(m[3]), lost[p], 1e-6 * moves[p]) << summary;
        EXPECT_NEAR(std::stod(m[4]), lost[p] / moves[p], 1e-6) << summary;
    }
    // The last 13 characters of player 1's summary must be "mistakes":0}, which is a count of
    // exactly zero.
    EXPECT_EQ(lines[lines.size() - 2].substr(lines[lines.size() - 2].size() - 13),
              "\"mistakes\":0}");
}

TEST_F(ExactPlay, StrengthPrintsALineForEachLevelAndThePerfectPlayerLosesNothing) {
    SimResult r = Run("strength --boards 3 --positions 100 --seed 11");
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> lines = SplitLines(r.Out);
    // Levels 1 to 10, then "perfect", then one line about the boards.
    ASSERT_EQ(lines.size(), 12u);
    const std::regex shape(R"(\{"level":(\d+|"perfect"),"boards":3,"decisions":100,)"
                           R"("meanLost":(\d+\.\d{6}),"lost":(\d+\.\d{6}),"mistakes":(\d+)\})");
    // Every board's values are proven, in one round each on these three.
    EXPECT_EQ(lines.back().substr(0, lines.back().find(",\"maxGap\":")),
              R"({"boards":3,"proven":3,"moreThanOneRound":0,"discounted":0)");
    // The value starts 8 characters after the start of maxGap (the name, its closing quote and the
    // colon), and stod stops at the first character that is not part of the number.
    const double gap = std::stod(lines.back().substr(lines.back().find("maxGap") + 8));
    EXPECT_LE(gap, 1e-9);
    // Removes the boards line so that only the 11 level lines remain.
    lines.pop_back();
    std::vector<double> mean;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
        // Line i is level i+1 for the first ten lines, and the eleventh is "perfect", quoted.
        EXPECT_EQ(m[1], i < 10 ? std::to_string(i + 1) : "\"perfect\"");
        // There are 100 decisions, so the mean times 100 must equal the total. For example,
        // 0.123456 gives 12.3456 against a printed 12.345600, within rounding.
        EXPECT_NEAR(std::stod(m[2]) * 100, std::stod(m[3]), 1e-3) << lines[i];
        EXPECT_LE(std::stoi(m[4]), 100);
        mean.push_back(std::stod(m[2]));
    }
    EXPECT_EQ(lines.back(), R"({"level":"perfect","boards":3,"decisions":100,"meanLost":0.000000,)"
                            R"("lost":0.000000,"mistakes":0})");
    // Level 1 looks a single half-move ahead: on these 100 decisions it gives away more than
    // level 10 (a fixed seed; a look-ahead that stopped using its depth would fail it).
    EXPECT_GT(mean[0], mean[9] + 1.0);
    // The same seed draws the same boards and positions.
    EXPECT_EQ(Run("strength --boards 3 --positions 100 --seed 11").Out, r.Out);
}

TEST_F(ExactPlay, AMatchAlternatesTheStarterAndGivesAnInterval) {
    SimResult r = Run("strength --match perfect,2 --games 40 --seed 5");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The regex matches the whole output, so there must be exactly one line ending in a newline.
    // The 40 games must be split 20 and 20 by starter.
    const std::regex shape(
        R"(\{"levels":\["perfect",2\],"games":40,"starts":\[20,20\],)"
        R"("wins":\[(\d+),(\d+)\],"draws":(\d+),"pointsPerGame":(-?\d+\.\d{3}),)"
        R"("deviation":(\d+\.\d{3}),"ci95":\[(-?\d+\.\d{3}),(-?\d+\.\d{3})\]\}\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.Out, m, shape)) << r.Out;
    // Every game ends as a win for one side or a draw.
    EXPECT_EQ(std::stoi(m[1]) + std::stoi(m[2]) + std::stoi(m[3]), 40);
    const double mean = std::stod(m[4]);
    const double low = std::stod(m[6]);
    const double high = std::stod(m[7]);
    EXPECT_NEAR((low + high) / 2, mean, 0.002);
    // The interval is mean ± 1.96·deviation/√40. For example, a deviation of 1.000 gives a width
    // of about 0.620. The tolerance allows for the three printed decimals.
    EXPECT_NEAR(high - low, 2 * 1.96 * std::stod(m[5]) / std::sqrt(40.0), 0.01);
    // The refused commands are: no mode, boards without positions, zero boards, a match with only
    // one level, and a match mixed with board options.
    for (const std::string bad :
         {"strength", "strength --boards 3", "strength --boards 0 --positions 5",
          "strength --match perfect --games 3", "strength --match 1,2 --boards 3 --positions 4"}) {
        SimResult refused = Run(bad);
        EXPECT_EQ(refused.Status, 2) << bad;
        EXPECT_EQ(refused.Out, "") << bad;
    }
}
