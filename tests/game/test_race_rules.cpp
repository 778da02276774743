// The rules core: a move resolved on path indices, the prepared board kept in step with the
// board, and the commands by which an owner changes the game.
#include <gtest/gtest.h>

#include "game/board.h"
#include "game/moves.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

namespace {

// One row per move: the mover's and the opponent's squares, the distance and the valves set
// beforehand, then what the resolution must report. Each valve row gives the divider's x, the row
// and the value written by SetValve; on these boards the opponent's square keeps colour 0.
struct ResolveCase {
    const char* Name;
    TPoint Own;
    TPoint Opponent;
    int Mover;
    int Distance;
    std::vector<std::array<int, 3>> Valves; // divider x, row, value (opponent's colour is 0)
    TPoint Expected;
    int ChainStep;
    bool Backward;
    int LanesCrossed;
    bool Wins;
    int Points;
};

} // namespace

// Points on a win are 100 + n(n-1)/2, where n is the loser's squares still to go. For example, 40
// squares gives 100 + 780 = 880, and a loser one square short adds 0, which leaves 100.
TEST(RaceRules, AMoveIsResolvedWithItsChainAndItsWin) {
    const ResolveCase cases[] = {
        {"plain steps", {1, 1}, {8, 1}, 1, 3, {}, {1, 4}, 0, false, 0, false, 0},
        {"back two lanes",
         {3, 3},
         {8, 5},
         1,
         1,
         {{2, 4, 1}, {1, 4, 1}},
         {1, 4},
         -1,
         true,
         2,
         false,
         0},
        {"forward, stopping before the opponent",
         {3, 3},
         {6, 4},
         1,
         1,
         {{3, 4, 1}, {4, 4, 1}, {5, 4, 1}},
         {5, 4},
         1,
         false,
         2,
         false,
         0},
        {"player 2 backward is to the right",
         {6, 2},
         {2, 2},
         2,
         1,
         {{6, 3, 1}},
         {7, 3},
         1,
         true,
         1,
         false,
         0},
        // Player 2 on index 40 still has 40 squares to go: 100 + 40 * 39 / 2.
        {"player 1 wins", {8, 4}, {6, 2}, 1, 3, {}, {8, 1}, 0, false, 0, true, 880},
        {"player 2 wins with player 1 one square short",
         {1, 3},
         {8, 2},
         2,
         2,
         {},
         {1, 1},
         0,
         false,
         0,
         true,
         100},
    };
    for (const ResolveCase& c : cases) {
        TGameState state = PlainGame();
        for (const auto& v : c.Valves) {
            SetValve(state, v[0], v[1], static_cast<uint8_t>(v[2]));
        }
        // RacePositionOf always takes player 1's square first, so for mover 2 the own and opponent
        // squares swap places.
        TRacePosition pos =
            c.Mover == 1 ? RacePositionOf(c.Own, c.Opponent) : RacePositionOf(c.Opponent, c.Own);
        const TRaceBoard& board = RaceBoardOf(state);
        TMoveResolution move = ResolveMove(board, pos, c.Mover, c.Distance);
        EXPECT_EQ(move.Distance, c.Distance) << c.Name;
        EXPECT_EQ(board.Squares[move.From].Square, c.Own) << c.Name;
        // Stepped is the index reached before any valve carries the piece. Player 1 counts up the
        // path and player 2 counts down, so player 2's three-step move from index 40 gives 37.
        EXPECT_EQ(move.Stepped, move.From + (c.Mover == 1 ? c.Distance : -c.Distance)) << c.Name;
        EXPECT_EQ(board.Squares[move.To].Square, c.Expected) << c.Name;
        EXPECT_EQ(move.ChainStep, c.ChainStep) << c.Name;
        EXPECT_EQ(move.Backward, c.Backward) << c.Name;
        EXPECT_EQ(move.LanesCrossed, c.LanesCrossed) << c.Name;
        EXPECT_EQ(move.Wins, c.Wins) << c.Name;
        EXPECT_EQ(move.Points, c.Points) << c.Name;

        // The look-ahead's shorter form ends on the same square.
        TRacePosition after = pos;
        // ApplyRaceMove keeps only the landing index. The second check shows it leaves the
        // opponent's index as it was.
        ApplyRaceMove(board, after, c.Mover, c.Distance);
        EXPECT_EQ(after.Index[c.Mover], move.To) << c.Name;
        EXPECT_EQ(after.Index[OpponentOf(c.Mover)], pos.Index[OpponentOf(c.Mover)]) << c.Name;
    }
}

TEST(RaceRules, AMoveOffThePathResolvesToNothing) {
    TGameState state = PlainGame();
    const TRaceBoard& board = RaceBoardOf(state);
    // Every one of these calls, including the one asking for distance 0, expects Distance 0, which
    // is the sign of a move that cannot be made.
    EXPECT_EQ(ResolveMove(board, RacePositionOf({8, 2}, {3, 3}), 1, 2).Distance, 0);
    EXPECT_EQ(ResolveMove(board, RacePositionOf({3, 3}, {1, 2}), 2, 3).Distance, 0);
    EXPECT_EQ(ResolveMove(board, RacePositionOf({3, 3}, {5, 3}), 1, 0).Distance, 0);
}

// The bonus is d(d-1)/5, with the remainder dropped, going to whoever travelled farther. At 14
// apart that is 182/5 = 36. Indices 27 and 28 leave both players at 27 travelled, so d is 0 and
// nobody gains.
TEST(RaceRules, TheDrawGoesToTheFartherTraveller) {
    // Index 30 against 31: player 1 has travelled 30, player 2 24; d = 6, bonus 6.
    TDrawResult draw = RaceDraw(RacePositionOf(AtIndex(30), AtIndex(31)));
    EXPECT_EQ(draw.Bonus, 6);
    EXPECT_EQ(draw.Gainer, 1);
    draw = RaceDraw(RacePositionOf(AtIndex(20), AtIndex(21)));
    EXPECT_EQ(draw.Bonus, 36); // 20 against 34: d = 14, 14 * 13 / 5
    EXPECT_EQ(draw.Gainer, 2);
    draw = RaceDraw(RacePositionOf(AtIndex(27), AtIndex(28)));
    EXPECT_EQ(draw.Bonus, 0);
    EXPECT_EQ(draw.Gainer, 0);
}

// RacePreparations counts how many times the prepared board was built. An unchanged board is
// reused without a rebuild. A SetValve call afterwards must lead ApplyMove to build it once more,
// or the old board would let the piece step past the new valve.
TEST(RaceRules, ABoardChangedByHandIsPreparedAgain) {
    TGameState state = PlainGame();
    PrepareBoard(state);
    const uint32_t prepared = state.RacePreparations;
    RaceBoardOf(state);
    EXPECT_EQ(state.RacePreparations, prepared) << "an unchanged board is read as prepared";

    // A valve put in afterwards must carry the piece at once.
    SetValve(state, 2, 4, 1);
    TPositionPair pair{{3, 3}, {8, 5}};
    ApplyMove(state, pair, 1, 1);
    EXPECT_EQ(pair.Pos1, (TPoint{2, 4}));
    EXPECT_EQ(state.RacePreparations, prepared + 1);

    // Recolouring the opponent's square shuts the valve placed above, so the same move now stops
    // at the stepped square (3, 4).
    state.Board[8][5].Colour = 2; // the opponent's colour no longer opens it
    pair = {{3, 3}, {8, 5}};
    ApplyMove(state, pair, 1, 1);
    EXPECT_EQ(pair.Pos1, (TPoint{3, 4}));
}

namespace {

// A clock that moves on with every tick.
struct TickingOwner : TGameOwner {
    // The loop advances Now itself before each tick. Commits counts the moves the game reports
    // through MoveCommitted.
    uint32_t Now = 0;
    int Commits = 0;
    uint32_t TickCount() override { return Now; }
    void MoveCommitted(const TGameState&, int, int) override { ++Commits; }
};

} // namespace

// A fixed seed makes the three computer games repeatable. The 20000-tick cap stops a game that
// never ends. Each game must commit more than five moves yet build its prepared board only once.
TEST(RaceRules, AGameOfComputersPreparesItsBoardOnce) {
    SeedRandom(5);
    TickingOwner owner;
    TGameState state;
    SetOwner(state, &owner);
    ChangeLevels(state, 3, 4);
    SetNextStarter(state, 2);
    for (int game = 1; game <= 3; ++game) {
        const uint32_t before = state.RacePreparations;
        const int commitsBefore = owner.Commits;
        NewGame(state);
        for (int tick = 0; tick < 20000 && (state.SideToMove != 0 || state.Playing); ++tick) {
            owner.Now += TickMilliseconds;
            tmrTickTimer(state);
        }
        ASSERT_EQ(state.SideToMove, 0) << "game " << game << " ended";
        EXPECT_GT(owner.Commits - commitsBefore, 5);
        EXPECT_EQ(state.RacePreparations - before, 1u) << "game " << game;
    }
}

// In these cases TakesOver is true exactly when the side to move goes from level 0 to a nonzero
// level. Both levels are stored in every case, including when no side is to move.
TEST(Commands, LevelsSayWhenTheSideToMoveBecomesAComputer) {
    struct Case {
        int SideToMove;
        uint8_t Old1, Old2, New1, New2;
        bool TakesOver;
    };
    const Case cases[] = {
        {1, 0, 0, 3, 0, true},  {1, 0, 0, 0, 3, false}, {2, 0, 0, 0, 3, true},
        {2, 2, 0, 2, 5, true},  {2, 0, 2, 0, 5, false}, {1, 4, 0, 0, 0, false},
        {0, 0, 0, 3, 3, false},
    };
    for (const Case& c : cases) {
        TGameState state = PlainGame();
        state.SideToMove = static_cast<uint8_t>(c.SideToMove);
        state.Level[1] = c.Old1;
        state.Level[2] = c.Old2;
        EXPECT_EQ(ChangeLevels(state, c.New1, c.New2), c.TakesOver)
            << c.SideToMove << ": " << int(c.Old1) << "," << int(c.Old2) << " -> " << int(c.New1)
            << "," << int(c.New2);
        EXPECT_EQ(state.Level[1], c.New1);
        EXPECT_EQ(state.Level[2], c.New2);
    }
}

// A score of 65500 must survive the round trip. The restarted clock must keep the owner's tick
// count bit for bit, even just before the 32-bit wrap.
TEST(Commands, ScoresStarterAndClock) {
    TGameState state = PlainGame();
    HookLog log;
    log.Attach(state);
    SetScores(state, 65500, 7);
    EXPECT_EQ(state.Score[1], 65500);
    EXPECT_EQ(state.Score[2], 7);
    ResetScores(state);
    EXPECT_EQ(state.Score[1], 0);
    EXPECT_EQ(state.Score[2], 0);

    SetNextStarter(state, 2);
    EXPECT_EQ(state.NextStarter, 2);

    log.Now = 0xFFFFFFF0u;
    RestartClock(state);
    EXPECT_EQ(static_cast<uint32_t>(state.TimeBase), 0xFFFFFFF0u);
}
