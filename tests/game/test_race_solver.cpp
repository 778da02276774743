// The solver of a board: values worked out by hand in small situations, against a plain
// expectimax where the game cannot loop, and against the cut-off games' values on random boards.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "game/board.h"
#include "game/race_solver.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

namespace {

std::unique_ptr<TRaceSolution> Solve(const TRaceBoard& board) {
    auto solution = std::make_unique<TRaceSolution>();
    SolveRaceBoard(board, *solution);
    return solution;
}

TRacePosition At(int index1, int index2) {
    TRacePosition pos;
    pos.Index[1] = index1;
    pos.Index[2] = index2;
    return pos;
}

// Player 1's points of a move that ends the game, or the position after it.
struct Outcome {
    bool Ended = false;
    double Points = 0;
    TRacePosition After;
};

Outcome Play(const TRaceBoard& board, const TRacePosition& pos, int mover, int distance) {
    TMoveResolution move = ResolveMove(board, pos, mover, distance);
    Outcome out;
    if (move.Wins) {
        out.Ended = true;
        out.Points = mover == 1 ? move.Points : -move.Points;
        return out;
    }
    out.After = pos;
    out.After.Index[mover] = move.To;
    return out;
}

double DrawPoints(const TRacePosition& pos) {
    TDrawResult draw = RaceDraw(pos);
    return draw.Gainer == 1 ? draw.Bonus : draw.Gainer == 2 ? -draw.Bonus : 0;
}

// The value of a turn from the values of the moves: the better one of each drawn offer.
double TurnValue(int mover, uint8_t offer, const double (&e)[4]) {
    auto best = [mover](double a, double b) {
        return mover == 1 ? std::max(a, b) : std::min(a, b);
    };
    if (offer == OfferOne) {
        return e[1];
    }
    if (offer == OfferOneTwo) {
        return best(e[1], e[2]);
    }
    return 0.5 * best(e[1], e[2]) + 0.5 * best(e[2], e[3]);
}

// Exact expectimax on the game tree, or nothing when some line does not end within `depth`
// half-moves.
struct Expectimax {
    const TRaceBoard& Board;
    std::map<std::tuple<int, int, int, int>, std::optional<double>> Seen;

    std::optional<double> Value(const TRacePosition& pos, int mover, int depth) {
        auto key = std::make_tuple(pos.Index[1], pos.Index[2], mover, depth);
        auto found = Seen.find(key);
        if (found != Seen.end()) {
            return found->second;
        }
        std::optional<double> result = Search(pos, mover, depth);
        Seen[key] = result;
        return result;
    }

    std::optional<double> Search(const TRacePosition& pos, int mover, int depth) {
        uint8_t offer = RaceOffer(pos, mover);
        if (offer == OfferNone) {
            return DrawPoints(pos);
        }
        if (depth == 0) {
            return std::nullopt;
        }
        double e[4] = {0, 0, 0, 0};
        for (int d = 1; d <= 3; ++d) {
            if (!OfferContains(offer, d)) {
                continue;
            }
            Outcome out = Play(Board, pos, mover, d);
            if (out.Ended) {
                e[d] = out.Points;
                continue;
            }
            std::optional<double> v = Value(out.After, OpponentOf(mover), depth - 1);
            if (!v) {
                return std::nullopt;
            }
            e[d] = *v;
        }
        return TurnValue(mover, offer, e);
    }
};

TRaceBoard RandomBoard(uint64_t seed) {
    SeedRandom(seed);
    TGameState state;
    GenerateBoard(state);
    return PrepareRaceBoard(state.Board);
}

std::string Where(int i1, int i2, int mover) {
    return "pieces on " + std::to_string(i1) + " and " + std::to_string(i2) + ", mover " +
           std::to_string(mover);
}

} // namespace

TEST(RaceSolver, SmallSituationsHaveTheValuesWorkedOutByHand) {
    TGameState plain = PlainGame();
    TGameState open = PlainGame();
    // Player 1 on (7, 1), player 2 on (7, 3) of colour 0: stepping onto (7, 2) the open valve
    // carries player 1 to (8, 2), past player 2 and one square from its goal.
    SetValve(open, 7, 2, 1);
    TGameState shut = PlainGame();
    SetValve(shut, 7, 2, 2);
    struct Case {
        const char* Name;
        const TGameState& Game;
        int Index1, Index2, Mover;
        double Value;
        int Best12, Best23;
    };
    const Case cases[] = {
        // One square from the goal: the win with player 2 ten squares from its own.
        {"one to go", plain, 54, 10, 1, 100 + 10 * 9 / 2, 1, 0},
        {"two to go, the two wins", plain, 53, 10, 1, 145, 2, 0},
        {"player 2 one to go", plain, 20, 1, 2, -(100 + 35 * 34 / 2), 1, 0},
        // Face to face: the draw's bonus to whoever travelled farther (30 against 24 squares).
        {"face to face", plain, 30, 31, 2, 6, 0, 0},
        {"face to face, player 1 to move", plain, 30, 31, 1, 6, 0, 0},
        // Gap 3: one square leaves gap 2 and player 2 closes it at (30, 31): 6; two squares
        // close it at (31, 32): 31 against 23 travelled, 8 * 7 / 5 = 11.
        {"three apart", plain, 29, 32, 1, 11, 2, 0},
        // Carried past: player 2 on 44 then steps 1, 2 or 3 and player 1 wins against 43, 42 or
        // 41 squares to go: 1003, 961, 920; player 2 takes the longer step of each offer.
        {"carried past the opponent", open, 42, 44, 1, 0.5 * 961 + 0.5 * 920, 1, 0},
        // The valve of another colour stays shut: face to face on (43, 44), 43 against 11.
        {"valve shut", shut, 42, 44, 1, 32 * 31 / 5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRaceBoard board = PrepareRaceBoard(c.Game.Board);
        auto solution = Solve(board);
        TRacePosition pos = At(c.Index1, c.Index2);
        EXPECT_NEAR(PositionValue(*solution, pos, c.Mover), c.Value, 1e-9);
        uint8_t offer = RaceOffer(pos, c.Mover);
        uint8_t first = offer == OfferOne ? OfferOne : OfferOneTwo;
        EXPECT_EQ(BestDistance(*solution, pos, c.Mover, first), c.Best12);
        EXPECT_EQ(BestDistance(*solution, pos, c.Mover, OfferTwoThree), c.Best23);
    }
}

TEST(RaceSolver, ALoopBothSidesKeepGoingIsWorthNothing) {
    // Every distance either side is offered falls back through a valve onto the square it left.
    TRaceBoard board = PrepareRaceBoard(PlainGame().Board);
    for (int k = 1; k <= 3; ++k) {
        board.Squares[10 + k].Valve[0] = 1;
        board.Squares[10 + k].Neighbour[0] = 10;
        board.Squares[40 - k].Valve[1] = 1;
        board.Squares[40 - k].Neighbour[1] = 40;
    }
    auto solution = Solve(board);
    EXPECT_EQ(PositionValue(*solution, At(10, 40), 1), 0);
    EXPECT_EQ(PositionValue(*solution, At(10, 40), 2), 0);
    EXPECT_EQ(MoveValue(*solution, At(10, 40), 1, 3), 0);
    // With the loop a tie everywhere, the shorter distance is the best one.
    EXPECT_EQ(BestDistance(*solution, At(10, 40), 1, OfferTwoThree), 2);
    EXPECT_EQ(BestDistance(*solution, At(10, 40), 2, OfferOneTwo), 1);
}

TEST(RaceSolver, AgreesWithExpectimaxWhereEveryLineEndsWithinTwelveHalfMoves) {
    for (uint64_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        TRaceBoard board = RandomBoard(seed);
        auto solution = Solve(board);
        Expectimax tree{board, {}};
        int compared = 0;
        for (int i1 = 0; i1 < PathLength; ++i1) {
            for (int i2 = 0; i2 < PathLength; ++i2) {
                for (int mover = 1; mover <= 2 && i1 != i2; ++mover) {
                    TRacePosition pos = At(i1, i2);
                    std::optional<double> exact = tree.Value(pos, mover, 12);
                    if (!exact) {
                        continue;
                    }
                    ++compared;
                    ASSERT_NEAR(PositionValue(*solution, pos, mover), *exact, 1e-9)
                        << Where(i1, i2, mover);
                    // The best distance of each offer is the better move, the shorter on a tie.
                    uint8_t offer = RaceOffer(pos, mover);
                    for (int shorter = 1; shorter <= 2; ++shorter) {
                        if (!OfferContains(offer, shorter) || !OfferContains(offer, shorter + 1)) {
                            continue;
                        }
                        double e[2];
                        for (int k = 0; k < 2; ++k) {
                            Outcome out = Play(board, pos, mover, shorter + k);
                            e[k] = out.Ended ? out.Points
                                             : *tree.Value(out.After, OpponentOf(mover), 11);
                        }
                        double gain = mover == 1 ? e[1] - e[0] : e[0] - e[1];
                        int best = gain > 1e-6 ? shorter + 1 : shorter;
                        if (std::fabs(gain) > 1e-6 || gain == 0) {
                            EXPECT_EQ(BestDistance(*solution, pos, mover,
                                                   shorter == 1 ? OfferOneTwo : OfferTwoThree),
                                      best)
                                << Where(i1, i2, mover);
                        }
                    }
                }
            }
        }
        // The end of the race and the pieces face to face give hundreds of such positions.
        EXPECT_GT(compared, 300);
    }
}

TEST(RaceSolver, MatchesTheCutOffGamesAsTheyGrowLonger) {
    // The value is the limit of the game cut off after n half-moves with 0 at the cut; those
    // games are worked out here one length after the other, every position from the last. On
    // board 13 they never settle but come round every 4 lengths, and the solver gives the mean.
    struct Board {
        uint64_t Seed;
        int Period;
    };
    for (Board b : {Board{21, 1}, Board{22, 1}, Board{13, 4}}) {
        SCOPED_TRACE(b.Seed);
        TRaceBoard board = RandomBoard(b.Seed);
        auto solution = Solve(board);
        EXPECT_EQ(solution->Alternating, b.Period != 1);
        EXPECT_EQ(solution->Period, b.Period);
        // Cut after no half-move at all, a position already drawn still scores its draw.
        std::vector<std::vector<double>> cuts(1, std::vector<double>(SolverSlots, 0.0));
        for (int i1 = 0; i1 < PathLength; ++i1) {
            for (int i2 = 0; i2 < PathLength; ++i2) {
                for (int mover = 1; mover <= 2 && i1 != i2; ++mover) {
                    if (RaceOffer(At(i1, i2), mover) == OfferNone) {
                        cuts[0][SolverSlot(i1, i2, mover)] = DrawPoints(At(i1, i2));
                    }
                }
            }
        }
        for (int n = 1; n < 1000; ++n) {
            const std::vector<double>& cut = cuts.back();
            std::vector<double> next(SolverSlots, 0.0);
            for (int i1 = 0; i1 < PathLength; ++i1) {
                for (int i2 = 0; i2 < PathLength; ++i2) {
                    for (int mover = 1; mover <= 2 && i1 != i2; ++mover) {
                        TRacePosition pos = At(i1, i2);
                        uint8_t offer = RaceOffer(pos, mover);
                        double e[4] = {0, 0, 0, 0};
                        for (int d = 1; d <= 3; ++d) {
                            if (OfferContains(offer, d)) {
                                Outcome out = Play(board, pos, mover, d);
                                e[d] = out.Ended
                                           ? out.Points
                                           : cut[SolverSlot(out.After.Index[1], out.After.Index[2],
                                                            OpponentOf(mover))];
                            }
                        }
                        next[SolverSlot(i1, i2, mover)] =
                            offer == OfferNone ? DrawPoints(pos) : TurnValue(mover, offer, e);
                    }
                }
            }
            cuts.push_back(std::move(next));
            if (cuts.size() > size_t(b.Period) + 1) {
                cuts.erase(cuts.begin());
            }
        }
        for (int i1 = 0; i1 < PathLength; ++i1) {
            for (int i2 = 0; i2 < PathLength; ++i2) {
                for (int mover = 1; mover <= 2 && i1 != i2; ++mover) {
                    const int slot = SolverSlot(i1, i2, mover);
                    double mean = 0;
                    for (int k = 1; k <= b.Period; ++k) {
                        mean += cuts[cuts.size() - k][slot] / b.Period;
                    }
                    ASSERT_NEAR(PositionValue(*solution, At(i1, i2), mover), mean, 1e-8)
                        << Where(i1, i2, mover);
                }
            }
        }
    }
}

namespace {

// A clock that moves on by one tick each time the game is ticked.
struct TickingOwner : TGameOwner {
    uint32_t Now = 0;
    uint32_t TickCount() override { return Now; }
};

} // namespace

TEST(PerfectPlayer, ScoresMoreThanLevelTenOverAFixedSeries) {
    // Measured over 2,000 games the perfect player gains 25 points a game on level 10 with a
    // spread of 163 for one game, so over these 300 games (each side starting half of them)
    // the mean falls below 0 only 2.7 standard errors away from what is expected.
    SeedRandom(20261216);
    TickingOwner owner;
    TGameState state;
    SetOwner(state, &owner);
    SetNextStarter(state, 1);
    int64_t perfectPoints = 0;
    int64_t levelPoints = 0;
    constexpr int Games = 300;
    for (int game = 0; game < Games; ++game) {
        // The sides change every other game, so each player starts on both sides.
        const int perfect = 1 + (game / 2) % 2;
        ChangeLevels(state, perfect == 1 ? PerfectLevel : 10, perfect == 2 ? PerfectLevel : 10);
        const uint16_t before[2] = {state.Score[1], state.Score[2]};
        NewGame(state);
        for (int tick = 0; tick < 20000 && (state.SideToMove != 0 || state.Playing); ++tick) {
            owner.Now += TickMilliseconds;
            tmrTickTimer(state);
        }
        ASSERT_EQ(state.SideToMove, 0) << "game " << game << " did not end";
        const int gained[2] = {uint16_t(state.Score[1] - before[0]),
                               uint16_t(state.Score[2] - before[1])};
        perfectPoints += gained[perfect - 1];
        levelPoints += gained[2 - perfect];
    }
    EXPECT_GT(perfectPoints, levelPoints);
}
