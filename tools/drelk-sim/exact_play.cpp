// The solve and analyse commands of drelk-sim over the game's solver.
#include "exact_play.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "game/board.h"
#include "game/exact_advice.h"
#include "game/race_solver.h"
#include "sim_driver.h"

namespace {

// The entry's arrays are indexed from 0, while the coordinates passed to these callbacks are taken
// as 1-based, hence x - 1 and y - 1. Colours are placed before valves.
TRaceBoard RaceBoardOfEntry(const GameRecordEntry& game) {
    TBoard board;
    PlaceColours(board, [&game](int x, int y) { return game.Colours[x - 1][y - 1]; });
    PlaceValves(board, [&game](int x, int y) { return game.Valves[x - 1][y - 1]; });
    return PrepareRaceBoard(board);
}

// Gives the JSON text of two squares: (1, 2) and (3, 4) become [[1,2],[3,4]].
std::string SquarePair(TPoint a, TPoint b) {
    return "[[" + std::to_string(a.X) + "," + std::to_string(a.Y) + "],[" + std::to_string(b.X) +
           "," + std::to_string(b.Y) + "]]";
}

// Any offer other than OfferOne and OfferOneTwo is shown as "2-3".
const char* OfferKey(uint8_t offer) {
    return offer == OfferOne ? "1" : offer == OfferOneTwo ? "1-2" : "2-3";
}

// Watches a replay: the state's position before each offered move, the offer and the distance.
struct MoveWatcher : SimObserver {
    // Stays null until the driver hands over the state it made. PrintAnalysis reads it at each
    // offer event, so the state must exist before the first offer.
    TGameState* State = nullptr;
    void StateCreated(TGameState& state) override { State = &state; }
};

} // namespace

std::string Decimal(double value, int places) {
    char text[64];
    if (std::fabs(value) < 0.5 * std::pow(10.0, -places)) {
        value = 0;
    }
    std::snprintf(text, sizeof text, "%.*f", places, value);
    return text;
}

void PrintSolvedBoard(const GameRecordEntry& game, const LinePrinter& print) {
    auto solution = std::make_unique<TRaceSolution>();
    SolveRaceBoard(RaceBoardOfEntry(game), *solution);
    // Walks every ordered pair of distinct squares for both movers, so a board of N squares gives
    // N × (N - 1) × 2 lines. The first square is the one PrintAnalysis takes from state.Pos[1],
    // the second from Pos[2].
    for (int x1 = 1; x1 <= BoardLanes; ++x1) {
        for (int y1 = 1; y1 <= BoardRows; ++y1) {
            for (int x2 = 1; x2 <= BoardLanes; ++x2) {
                for (int y2 = 1; y2 <= BoardRows; ++y2) {
                    if (x1 == x2 && y1 == y2) {
                        continue;
                    }
                    const TRacePosition pos = RacePositionOf({x1, y1}, {x2, y2});
                    for (int mover = 1; mover <= 2; ++mover) {
                        const uint8_t offer = RaceOffer(pos, mover);
                        std::string best;
                        for (uint8_t drawn : {OfferOne, OfferOneTwo, OfferTwoThree}) {
                            const int d = BestDistance(*solution, pos, mover, drawn);
                            // A distance of 0 is left out of "best". OfferOne is listed only when
                            // the position's own offer from RaceOffer is OfferOne, while both
                            // two-distance offers are listed whenever they give a distance.
                            if (d != 0 && (drawn != OfferOne || offer == OfferOne)) {
                                best += std::string(best.empty() ? "" : ",") + "\"" +
                                        OfferKey(drawn) + "\":" + std::to_string(d);
                            }
                        }
                        print("{\"pos\":" + SquarePair({x1, y1}, {x2, y2}) +
                              ",\"mover\":" + std::to_string(mover) +
                              ",\"value\":" + Decimal(PositionValue(*solution, pos, mover), 9) +
                              ",\"best\":{" + best + "}}\n");
                    }
                }
            }
        }
    }
}

void PrintAnalysis(const GameRecord& record, const LinePrinter& print) {
    MoveWatcher watcher;
    auto solution = std::make_unique<TRaceSolution>();
    // Stays -1 until the first newGame event. move counts the commits of the current game.
    int64_t game = -1;
    int move = 0;
    TPlayedMove played;
    std::array<TLossTotals, 2> totals{};
    // The events come as newGame, then offer and commit pairs. The offer fills the mover, the
    // offer and both squares of played, and the following commit adds the distance and judges the
    // whole move.
    SimDriver driver([&](const nlohmann::ordered_json& line) {
        const std::string event = line.at("event");
        if (event == "newGame") {
            game = line.at("game");
            move = 0;
        } else if (event == "offer") {
            TGameState& state = *watcher.State;
            if (move == 0) {
                // The board is laid by now; each game is solved once.
                SolveRaceBoard(RaceBoardOf(state), *solution);
            }
            played.Mover = line.at("mover");
            played.Offer = line.at("offer");
            // The squares are taken from the state at the offer, before the move changes them.
            played.Squares = {state.Pos[1], state.Pos[2]};
        } else if (event == "commit") {
            played.Distance = line.at("distance");
            const TMoveVerdict verdict = JudgeMove(*solution, played);
            // totals is indexed by Mover - 1, which needs the mover to be 1 or 2.
            totals[played.Mover - 1].Add(verdict.Lost);
            ++move;
            print("{\"game\":" + std::to_string(game) + ",\"move\":" + std::to_string(move) +
                  ",\"mover\":" + std::to_string(played.Mover) +
                  ",\"pos\":" + SquarePair(played.Squares[0], played.Squares[1]) + ",\"offer\":\"" +
                  OfferKey(played.Offer) + "\",\"played\":" + std::to_string(played.Distance) +
                  ",\"best\":" + std::to_string(verdict.Best) +
                  ",\"lost\":" + Decimal(verdict.Lost, 6) + "}\n");
        }
    });
    // Set before Replay, so that the state the replay makes reaches the watcher before the first
    // offer.
    driver.SetObserver(&watcher);
    driver.Replay(record);
    // After the last game, one summary line per player from the totals that every commit added to.
    for (int p = 1; p <= 2; ++p) {
        const TLossTotals& t = totals[p - 1];
        print("{\"player\":" + std::to_string(p) + ",\"moves\":" + std::to_string(t.Moves) +
              ",\"lost\":" + Decimal(t.Lost, 6) + ",\"meanLost\":" + Decimal(t.MeanLost(), 6) +
              ",\"mistakes\":" + std::to_string(t.Mistakes) + "}\n");
    }
}
