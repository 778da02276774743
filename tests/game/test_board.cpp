// The path, the pixel geometry, the random layout and the start of a game.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "game/board.h"
#include "game/moves.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

// PathIndex numbers the squares lane by lane, alternating direction. Lane 1 runs y 1 to 7 as 0 to
// 6. Lane 2 runs back from (2,7) at 7 to (2,1) at 13. Odd lane 5 gives (5,4) = 4 * 7 + 3 = 31, and
// even lane 8 gives (8,1) = 7 * 7 + 6 = 55.
TEST(Path, IndicesFollowTheSerpentine) {
    struct Case {
        TPoint Square;
        int Index;
    };
    const Case cases[] = {{{1, 1}, 0},  {{1, 7}, 6},  {{2, 7}, 7},  {{2, 1}, 13},
                          {{3, 1}, 14}, {{8, 7}, 49}, {{8, 1}, 55}, {{5, 4}, 31}};
    for (const Case& c : cases) {
        EXPECT_EQ(PathIndex(c.Square), c.Index) << c.Square.X << "," << c.Square.Y;
    }
}

// Eight lanes of seven rows give 56 distinct indices, 0 to 55, so the path covers the board once
// with no gaps.
TEST(Path, EveryIndexOccursOnceAndStepsWalkIt) {
    std::set<int> seen;
    for (int x = 1; x <= 8; ++x) {
        for (int y = 1; y <= 7; ++y) {
            seen.insert(PathIndex({x, y}));
        }
    }
    EXPECT_EQ(seen.size(), 56u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 55);

    // Player 1 walks the indices upwards and player 2 downwards, one at a time.
    TGameState state = PlainGame();
    TPoint one{1, 1};
    TPoint two{8, 1};
    // Both pieces take 55 single steps. After step i, player 1 from index 0 stands on i and player
    // 2 from 55 stands on 55 - i.
    for (int i = 1; i <= 55; ++i) {
        AdvancePiece(state, one, 1);
        AdvancePiece(state, two, 2);
        EXPECT_EQ(PathIndex(one), i);
        EXPECT_EQ(PathIndex(two), 55 - i);
    }
    // PathDistance is signed: negative when the second square lies earlier on the path than the
    // first.
    EXPECT_EQ(PathDistance({1, 1}, {8, 1}), 55);
    EXPECT_EQ(PathDistance({8, 1}, {1, 1}), -55);
}

// The cases cover a step inside a lane, the turn at each lane end (player 1 from (1,7) goes to
// (2,7)), and player 2 walking the path backwards down to (1,1).
TEST(Path, AdvancePieceSteps) {
    struct Case {
        TPoint From;
        int Player;
        TPoint To;
    };
    const Case cases[] = {
        {{1, 6}, 1, {1, 7}}, {{1, 7}, 1, {2, 7}}, {{2, 1}, 1, {3, 1}},
        {{8, 2}, 1, {8, 1}}, {{7, 7}, 1, {8, 7}}, {{8, 1}, 2, {8, 2}},
        {{8, 7}, 2, {7, 7}}, {{7, 1}, 2, {6, 1}}, {{1, 2}, 2, {1, 1}},
    };
    for (const Case& c : cases) {
        TGameState state = PlainGame();
        HookLog log;
        log.Attach(state);
        TPoint square = c.From;
        AdvancePiece(state, square, c.Player);
        EXPECT_EQ(square, c.To) << c.From.X << "," << c.From.Y << " player " << c.Player;
        // A step that stays on the board sends nothing through the hooks, unlike the case below.
        EXPECT_TRUE(log.Lines.empty());
    }
}

// (8,1) is index 55, the end of player 1's path. A further step gives the square (9,1), outside
// the eight lanes, and exactly one diagnostic line naming those coordinates.
TEST(Path, SteppingOffTheBoardIsReported) {
    TGameState state = PlainGame();
    HookLog log;
    log.Attach(state);
    TPoint square{8, 1};
    AdvancePiece(state, square, 1);
    EXPECT_EQ(square, (TPoint{9, 1}));
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_EQ(log.Lines[0], "diagnostic AdvancePiece: x=9 y=1");
}

// Each lane starts where the previous one ends: 109 + 44 = 153, 153 + 47 = 200, and so on. The two
// end lanes are 44 wide and the inner ones 47. Rows are 41 apart from 106.
TEST(Geometry, SquaresPiecesAndCarets) {
    EXPECT_EQ(SquareOrigin(1, 1), (TPoint{109, 106}));
    const int lanes[] = {109, 153, 200, 247, 294, 341, 388, 435};
    const int rows[] = {106, 147, 188, 229, 270, 311, 352};
    for (int x = 1; x <= 8; ++x) {
        for (int y = 1; y <= 7; ++y) {
            EXPECT_EQ(SquareOrigin(x, y), (TPoint{lanes[x - 1], rows[y - 1]}));
        }
        EXPECT_EQ(SquareWidth(x), (x == 1 || x == 8) ? 44 : 47);
    }
    // Piece origins sit a few pixels inside their square. For example (1,3) is drawn at 112,191
    // against the square's 109,188, and (1,7) at 113,355.
    EXPECT_EQ(PieceOrigin({1, 3}), (TPoint{112, 191}));
    EXPECT_EQ(PieceOrigin({1, 7}), (TPoint{113, 355}));
    EXPECT_EQ(PieceOrigin({2, 1}), (TPoint{159, 109}));
    TGameState state = PlainGame();
    state.Target[2] = {8, 1};
    // The caret for the second offered square (8,1) lands at 448,116, which is 13 and 10 pixels
    // inside that square's 435,106.
    EXPECT_EQ(CaretOrigin(state, 2), (TPoint{448, 116}));
}

// Each of 200 seeds must give a layout that follows the rules. Every square is marked dirty. The
// outer edges have no valve. A square's right valve is its right neighbour's left valve, so each
// valve is stored twice. Colours 0 to 3 appear 13 times each, which is 52 of the 56 squares.
TEST(Layout, EveryBoardKeepsTheRules) {
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        SeedRandom(seed);
        TGameState state;
        GenerateBoard(state);
        std::array<int, 7> colours{};
        int valves = 0;
        std::array<int, 5> valveColours{};
        for (int x = 1; x <= 8; ++x) {
            for (int y = 1; y <= 7; ++y) {
                const TBoardSquare& s = state.Board[x][y];
                ++colours[s.Colour];
                EXPECT_TRUE(s.Dirty);
                if (x == 1) {
                    EXPECT_EQ(s.LeftValve, 0);
                }
                if (x == 8) {
                    EXPECT_EQ(s.RightValve, 0);
                }
                if (x < 8) {
                    EXPECT_EQ(s.RightValve, state.Board[x + 1][y].LeftValve);
                    if (ValvePositionSkipped(x, y)) {
                        EXPECT_EQ(s.RightValve, 0) << x << "," << y;
                    } else {
                        EXPECT_GE(s.RightValve, 1);
                        EXPECT_LE(s.RightValve, 4);
                        ++valves;
                        ++valveColours[s.RightValve];
                    }
                }
            }
        }
        // 49 valve positions less the 9 skipped leave 40 valves, each of colour 1 to 4.
        EXPECT_EQ(valves, 40);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(colours[c], 13) << "seed " << seed;
        }
        EXPECT_EQ(state.Board[1][1].Colour, ColourHome1);
        EXPECT_EQ(state.Board[8][1].Colour, ColourHome2);
        EXPECT_EQ(state.Board[1][7].Colour, ColourCorner);
        EXPECT_EQ(state.Board[8][7].Colour, ColourCorner);
        // 40 drawn from 11, 11, 10 and 10: exactly two of the list are left over.
        const int available[] = {0, 11, 11, 10, 10};
        int leftOver = 0;
        for (int v = 1; v <= 4; ++v) {
            // available[0] is never read: the loop covers valve colours 1 to 4 only.
            EXPECT_LE(valveColours[v], available[v]);
            leftOver += available[v] - valveColours[v];
        }
        EXPECT_EQ(leftOver, 2);
    }
}

// A valve position is named by the square to the left of the valve, so x runs 1 to 7. That gives 7
// * 7 = 49 positions, of which exactly these 9 are skipped.
TEST(Layout, SkippedValvePositions) {
    // Beside the homes and at the seven lane crossings.
    const TPoint skipped[] = {{1, 1}, {7, 1}, {2, 1}, {4, 1}, {6, 1},
                              {1, 7}, {3, 7}, {5, 7}, {7, 7}};
    int count = 0;
    for (int x = 1; x <= 7; ++x) {
        for (int y = 1; y <= 7; ++y) {
            bool expected = false;
            for (TPoint p : skipped) {
                expected = expected || (p == TPoint{x, y});
            }
            EXPECT_EQ(ValvePositionSkipped(x, y), expected) << x << "," << y;
            count += ValvePositionSkipped(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(count, 9);
}

// With NextStarter set to 2, player 2 starts this game and player 1 is due next. Pieces return
// home facing 6, and the thinking and valve animation flags clear. Both pieces are marked for
// redrawing, and scores carry over from the game before.
TEST(NewGame, StartersAlternateAndTheGameIsReset) {
    SeedRandom(7);
    TGameState state;
    HookLog log;
    log.Attach(state);
    state.NextStarter = 2;
    state.Score[1] = 40;
    state.Level[1] = 0;
    state.Level[2] = 0;
    state.Thinking = true;
    state.ValveAnimating = true;
    state.ValveStep = 2;
    NewGame(state);
    EXPECT_EQ(state.SideToMove, 2);
    EXPECT_EQ(state.NextStarter, 1);
    EXPECT_EQ(state.Pos[1], (TPoint{1, 1}));
    EXPECT_EQ(state.Pos[2], (TPoint{8, 1}));
    EXPECT_EQ(state.Facing[1], 6);
    EXPECT_EQ(state.Facing[2], 6);
    EXPECT_FALSE(state.Thinking);
    EXPECT_FALSE(state.ValveAnimating);
    EXPECT_EQ(state.ValveStep, 0);
    EXPECT_TRUE(state.PieceDirty[1] && state.PieceDirty[2]);
    EXPECT_EQ(state.Score[1], 40);
    // The first turn was started: player 2 is offered a move down its home lane.
    EXPECT_EQ(log.Lines.front(), "status 0 2 0");
    // Target holds offered squares, not players' squares. With player 2 to move, the first offer
    // lies in lane 8, its home lane.
    EXPECT_EQ(state.Target[1].X, 8);

    // A second call swaps the starters again, so starters alternate game by game.
    NewGame(state);
    EXPECT_EQ(state.SideToMove, 1);
    EXPECT_EQ(state.NextStarter, 2);
}

// Committing the first offer starts a playback that freezes player 1. A new game must stop it,
// clear the animated player, unfreeze the piece and put it back on (1,1).
TEST(NewGame, EndsAPlaybackStillRunning) {
    SeedRandom(3);
    TGameState state;
    state.NextStarter = 1;
    NewGame(state);
    CommitMove(state, state.TargetDistance);
    ASSERT_TRUE(state.Playing);
    ASSERT_TRUE(state.Frozen[1]);
    NewGame(state);
    EXPECT_FALSE(state.Playing);
    EXPECT_EQ(state.AnimPlayer, 0);
    EXPECT_FALSE(state.Frozen[1]);
    EXPECT_EQ(state.Pos[1], (TPoint{1, 1}));
}
