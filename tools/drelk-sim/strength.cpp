// The strength measurements of drelk-sim over the solver, the look-ahead and the headless driver.
#include "strength.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "exact_play.h"
#include "game/board.h"
#include "game/exact_advice.h"
#include "game/moves.h"
#include "game/opponent.h"
#include "game/perfect_player.h"
#include "game/random.h"
#include "sim_driver.h"

namespace {

constexpr int HighestLevel = 10;

std::string LevelName(int level) {
    return level == PerfectLevel ? "\"perfect\"" : std::to_string(level);
}

// A turn-start position with an offer of two distances, drawn uniformly from all such
// positions: both pieces anywhere on the path but on one square, either side to move; a
// position whose offer is still to be drawn draws it as a turn does.
TPlayedMove DrawDecision(const TRaceBoard& board) {
    for (;;) {
        TRacePosition pos;
        pos.Index[1] = static_cast<int>(Random(PathLength));
        pos.Index[2] = static_cast<int>(Random(PathLength));
        const int mover = 1 + static_cast<int>(Random(2));
        if (pos.Index[1] == pos.Index[2]) {
            continue;
        }
        uint8_t offer = RaceOffer(pos, mover);
        if (offer == OfferUndecided) {
            offer = Random(100) < 50 ? OfferTwoThree : OfferOneTwo;
        }
        if (offer != OfferOneTwo && offer != OfferTwoThree) {
            continue;
        }
        TPlayedMove move;
        move.Squares = {board.Squares[pos.Index[1]].Square, board.Squares[pos.Index[2]].Square};
        move.Mover = mover;
        move.Offer = offer;
        return move;
    }
}

} // namespace

void PrintLevelStrength(int boards, int positions, const StrengthPrinter& print) {
    // [0] unused, [1..10] the levels, [11] the perfect player.
    std::vector<TLossTotals> totals(HighestLevel + 2);
    auto state = std::make_unique<TGameState>();
    // How the boards' values were proven.
    int proven = 0;
    int moreRounds = 0;
    int discounted = 0;
    double maxGap = 0;
    for (int b = 0; b < boards; ++b) {
        GenerateBoard(*state);
        PrepareBoard(*state);
        const TRaceSolution& solution = SolutionOf(*state);
        proven += solution.Proven ? 1 : 0;
        moreRounds += solution.Rounds > 1 ? 1 : 0;
        discounted += solution.Discounted ? 1 : 0;
        maxGap = std::max(maxGap, solution.MaxGap);
        // The positions are spread evenly: the first boards take one more when they do not
        // divide.
        const int count = positions / boards + (b < positions % boards ? 1 : 0);
        for (int k = 0; k < count; ++k) {
            TPlayedMove decision = DrawDecision(RaceBoardOf(*state));
            state->Pos[1] = decision.Squares[0];
            state->Pos[2] = decision.Squares[1];
            state->SideToMove = static_cast<uint8_t>(decision.Mover);
            SetTargets(*state, decision.Offer);
            for (int level = 1; level <= HighestLevel + 1; ++level) {
                state->Level[decision.Mover] =
                    static_cast<uint8_t>(level <= HighestLevel ? level : PerfectLevel);
                decision.Distance = level <= HighestLevel ? ChooseMove(*state, decision.Mover)
                                                          : PerfectMove(*state);
                totals[level].Add(JudgeMove(solution, decision).Lost);
            }
        }
    }
    for (int level = 1; level <= HighestLevel + 1; ++level) {
        const TLossTotals& t = totals[level];
        print("{\"level\":" + LevelName(level <= HighestLevel ? level : PerfectLevel) +
              ",\"boards\":" + std::to_string(boards) +
              ",\"decisions\":" + std::to_string(t.Moves) +
              ",\"meanLost\":" + Decimal(t.MeanLost(), 6) + ",\"lost\":" + Decimal(t.Lost, 6) +
              ",\"mistakes\":" + std::to_string(t.Mistakes) + "}\n");
    }
    char gap[32];
    std::snprintf(gap, sizeof gap, "%.1e", maxGap);
    print("{\"boards\":" + std::to_string(boards) + ",\"proven\":" + std::to_string(proven) +
          ",\"moreThanOneRound\":" + std::to_string(moreRounds) +
          ",\"discounted\":" + std::to_string(discounted) + ",\"maxGap\":" + gap + "}\n");
}

uint64_t PrintMatch(uint8_t level1, uint8_t level2, uint64_t games, const StrengthPrinter& print) {
    // Player 1's points minus player 2's in each game, from the scores at each game's end (the
    // 16-bit scores wrap in a long match; the gain of one game never does).
    std::vector<double> margins;
    uint16_t last[2] = {0, 0};
    uint64_t starts[2] = {0, 0};
    SimDriver driver([&](const nlohmann::ordered_json& line) {
        const std::string event = line.at("event");
        if (event == "newGame") {
            const int starter = line.at("starter");
            ++starts[starter - 1];
        } else if (event == "gameOver") {
            const uint16_t s1 = line.at("scores").at(0);
            const uint16_t s2 = line.at("scores").at(1);
            margins.push_back(double(static_cast<uint16_t>(s1 - last[0])) -
                              double(static_cast<uint16_t>(s2 - last[1])));
            last[0] = s1;
            last[1] = s2;
        }
    });
    driver.PlayComputers(level1, level2, games, false);
    const double n = double(margins.size());
    double sum = 0;
    for (double m : margins) {
        sum += m;
    }
    const double mean = n > 0 ? sum / n : 0;
    double squares = 0;
    for (double m : margins) {
        squares += (m - mean) * (m - mean);
    }
    // The normal approximation: thousands of games, each worth at most a few thousand points.
    const double deviation = n > 1 ? std::sqrt(squares / (n - 1)) : 0;
    const double halfWidth = n > 1 ? 1.959964 * deviation / std::sqrt(n) : 0;
    const SeriesStats& stats = driver.Stats();
    print("{\"levels\":[" + LevelName(level1) + "," + LevelName(level2) +
          "],\"games\":" + std::to_string(margins.size()) + ",\"starts\":[" +
          std::to_string(starts[0]) + "," + std::to_string(starts[1]) + "],\"wins\":[" +
          std::to_string(stats.Wins[0]) + "," + std::to_string(stats.Wins[1]) +
          "],\"draws\":" + std::to_string(stats.Draws) + ",\"pointsPerGame\":" + Decimal(mean, 3) +
          ",\"deviation\":" + Decimal(deviation, 3) + ",\"ci95\":[" + Decimal(mean - halfWidth, 3) +
          "," + Decimal(mean + halfWidth, 3) + "]}\n");
    return margins.size();
}
