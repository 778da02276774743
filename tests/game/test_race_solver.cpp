// The solver of a board: values worked out by hand in small situations, against a plain
// expectimax where the game cannot loop, and its proof against best replies worked out
// independently on boards where both sides can keep a loop going.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "best_reply.h"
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
    // Nobody is ahead in the loop, so nobody needs to leave it: the shorter distance is played.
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
                        // The best distance of each offer is a better move, either on a tie.
                        double gain = mover == 1 ? e[1] - e[0] : e[0] - e[1];
                        const int best = BestDistance(*solution, pos, mover,
                                                      shorter == 1 ? OfferOneTwo : OfferTwoThree);
                        if (std::fabs(gain) > 1e-6) {
                            EXPECT_EQ(best, gain > 0 ? shorter + 1 : shorter)
                                << Where(i1, i2, mover);
                        } else {
                            EXPECT_TRUE(best == shorter || best == shorter + 1)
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

TEST(RaceSolver, EveryBoardIsProvenAgainstBestRepliesWorkedOutApart) {
    // Boards whose loops both sides keep going (13, 263, 2574), one whose value iteration settles
    // on values that are not the game's (1942), one where the shorter distance on a tie lets a
    // loop go on (29), and an ordinary one (21). Against player 1's strategy the best player 2
    // can do is L, against player 2's the best player 1 can do is U; L <= value <= U, so where
    // both meet the solver's values the values are the game's.
    for (uint64_t seed : {13u, 1942u, 29u, 263u, 2574u, 21u}) {
        SCOPED_TRACE(seed);
        TRaceBoard board = RandomBoard(seed);
        auto solution = Solve(board);
        EXPECT_TRUE(solution->Proven);
        EXPECT_LE(solution->MaxGap, SolverTolerance);
        const std::vector<double> lower = BestReplyValues(*solution, 2);
        const std::vector<double> upper = BestReplyValues(*solution, 1);
        for (int slot = 0; slot < SolverSlots; ++slot) {
            const int i1 = slot / (2 * PathLength);
            const int i2 = (slot / 2) % PathLength;
            if (i1 == i2) {
                continue;
            }
            const double value = solution->Value[slot];
            ASSERT_NEAR(lower[slot], value, SolverTolerance) << Where(i1, i2, 1 + slot % 2);
            ASSERT_NEAR(upper[slot], value, SolverTolerance) << Where(i1, i2, 1 + slot % 2);
        }
    }
}

TEST(RaceSolver, OnBoard13TheLoopIsWorthNothingAndNeitherSideLeavesIt) {
    // Player 1 shuttles between (5, 2) and (6, 4), player 2 between (2, 4) and (1, 6): each is
    // offered a 2 that a valve carries back, and leaving costs either side points.
    TRaceBoard board = RandomBoard(13);
    auto solution = Solve(board);
    const TRacePosition loop = RacePositionOf({5, 2}, {2, 4});
    EXPECT_NEAR(PositionValue(*solution, loop, 1), 0, SolverTolerance);
    EXPECT_EQ(BestDistance(*solution, loop, 1, OfferOneTwo), 2);
    EXPECT_LT(MoveValue(*solution, loop, 1, 1), -140);
    const TRacePosition other = RacePositionOf({6, 4}, {2, 4});
    EXPECT_NEAR(PositionValue(*solution, other, 2), 0, SolverTolerance);
    EXPECT_EQ(BestDistance(*solution, other, 2, OfferOneTwo), 2);
    // Where the cut-off games' mean said otherwise: player 2 does better by 7.36 with 1.
    const TRacePosition near = RacePositionOf({4, 4}, {3, 7});
    EXPECT_EQ(BestDistance(*solution, near, 2, OfferOneTwo), 1);
    EXPECT_NEAR(MoveValue(*solution, near, 2, 2) - MoveValue(*solution, near, 2, 1), 7.36, 0.005);
}

TEST(RaceSolver, OnBoard29TheBestMovesLeaveTheLoopTheShorterOnATieKeepsGoing) {
    TRaceBoard board = RandomBoard(29);
    auto solution = Solve(board);
    // Player 2's strategy holds player 1 to the value against every reply of player 1's.
    const std::vector<double> upper = BestReplyValues(*solution, 1);
    // The same values with the shorter distance taken on every tie: a reply of player 1's keeps
    // a loop going where player 2 should leave it, and holds it to 0 instead of -162.2.
    TRaceSolution tied = *solution;
    for (int slot = 0; slot < SolverSlots; ++slot) {
        const uint8_t offer = tied.Offer[slot];
        if (offer != OfferOneTwo && offer != OfferUndecided) {
            continue;
        }
        const int mover = 1 + slot % 2;
        uint8_t best = 0;
        for (int shorter = 1; shorter <= (offer == OfferUndecided ? 2 : 1); ++shorter) {
            const double a = tied.Value[tied.Next[slot][shorter - 1]];
            const double b = tied.Value[tied.Next[slot][shorter]];
            const double gain = mover == 1 ? b - a : a - b;
            best |= static_cast<uint8_t>((gain > SolverTolerance ? shorter + 1 : shorter)
                                         << (shorter == 1 ? 0 : 4));
        }
        tied.Best[slot] = best;
    }
    const std::vector<double> tiedUpper = BestReplyValues(tied, 1);
    double worst = 0;
    int where = 0;
    for (int slot = 0; slot < SolverSlots; ++slot) {
        const int i1 = slot / (2 * PathLength);
        const int i2 = (slot / 2) % PathLength;
        if (i1 == i2) {
            continue;
        }
        ASSERT_LE(upper[slot], solution->Value[slot] + SolverTolerance)
            << Where(i1, i2, 1 + slot % 2);
        if (tiedUpper[slot] - solution->Value[slot] > worst) {
            worst = tiedUpper[slot] - solution->Value[slot];
            where = slot;
        }
    }
    EXPECT_NEAR(worst, 162.2, 0.05) << "at slot " << where;
    EXPECT_NEAR(tiedUpper[where], 0, SolverTolerance);
}

TEST(RaceSolver, TheDiscountedFallBackProvesWhatTheRoundsLeftOpen) {
    // Board 13 needs two rounds; allowed one, the fall-back finds the same values.
    TRaceBoard board = RandomBoard(13);
    auto full = Solve(board);
    ASSERT_TRUE(full->Proven);
    EXPECT_FALSE(full->Discounted);
    EXPECT_EQ(full->Rounds, 2);
    auto cut = std::make_unique<TRaceSolution>();
    TSolverLimits limits;
    limits.Rounds = 1;
    SolveRaceBoard(board, *cut, limits);
    EXPECT_TRUE(cut->Discounted);
    EXPECT_TRUE(cut->Proven);
    EXPECT_LE(cut->MaxGap, SolverTolerance);
    for (int slot = 0; slot < SolverSlots; ++slot) {
        ASSERT_NEAR(cut->Value[slot], full->Value[slot], 2 * SolverTolerance) << slot;
    }
}

TEST(RaceSolver, AnOrdinaryBoardIsProvenInOneRound) {
    // Board 21's values settle and its first strategies already leave every loop.
    auto solution = Solve(RandomBoard(21));
    EXPECT_TRUE(solution->Proven);
    EXPECT_EQ(solution->Rounds, 1);
    EXPECT_FALSE(solution->Discounted);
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
