// The computer opponent: leaf values, the combination of offers, the choice and the delay.
#include <gtest/gtest.h>

#include "game/board.h"
#include "game/moves.h"
#include "game/opponent.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

namespace {

// Counts the deep search's offers to process messages, and says whether to go on.
struct MessageCounter : TGameOwner {
    explicit MessageCounter(bool goOn) : GoOn(goOn) {}
    bool ProcessMessages() override {
        ++Calls;
        return GoOn;
    }
    bool GoOn;
    int Calls = 0;
};

// The look-ahead written plainly on squares, to check the program's faster search against.
int32_t PlainSearch(const TGameState& state, TPositionPair pair, int m, int depth) {
    uint8_t offer = OfferMoves(pair.Pos1, pair.Pos2, m);
    if (offer == OfferNone || depth == 0) {
        return LeafValue(pair);
    }
    int32_t e[4] = {};
    for (int i = 1; i <= 3; ++i) {
        if (OfferContains(offer, i)) {
            TPositionPair copy = pair;
            ApplyMove(state, copy, m, i);
            e[i] = PlainSearch(state, copy, 3 - m, depth - 1);
        }
    }
    return CombineValues(offer, m, e[1], e[2], e[3]);
}

} // namespace

TEST(Opponent, LeafValues) {
    struct Case {
        int Index1;
        int Index2;
        int32_t Value;
    };
    const Case cases[] = {
        {0, 55, 0},     // both at home
        {30, 31, 6},    // face to face: diff 6, (5 x 6) / 5
        {20, 21, -36},  // player 2 ahead by 14: -(13 x 14) / 5
        {30, 22, -106}, // passed, player 2 ahead by 3
        {30, 29, 112},  // passed, player 1 ahead by 4
        {30, 25, 0},    // passed, level
        {55, 20, 480},  // player 1 home with 20 to go for player 2
        {10, 12, -211}, // player 2 ahead by 33, not passed: (32 x -33) / 5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeafValue({AtIndex(c.Index1), AtIndex(c.Index2)}), c.Value)
            << c.Index1 << " " << c.Index2;
    }
}

TEST(Opponent, CombiningTheOffers) {
    struct Case {
        uint8_t Offer;
        int Mover;
        int32_t E1, E2, E3;
        int32_t Value;
    };
    const Case cases[] = {
        {OfferOne, 1, 7, 0, 0, 7},          {OfferOne, 2, 7, 0, 0, 7},
        {OfferOneTwo, 1, 3, 5, 0, 5},       {OfferOneTwo, 1, 5, 5, 0, 5},
        {OfferOneTwo, 2, 3, 5, 0, 3},       {OfferOneTwo, 2, 8, 5, 0, 5},
        {OfferUndecided, 1, 10, 4, 20, 15}, // middle worst: (10 + 20) / 2
        {OfferUndecided, 1, 10, 7, 5, 8},   // (2 x 7 + 10) / 3
        {OfferUndecided, 1, -7, -5, 0, -3}, // (2 x -5 + 0) / 3, truncated towards zero
        {OfferUndecided, 1, 1, 9, 4, 9},    // middle best
        {OfferUndecided, 2, 10, 4, 20, 4},  // middle best for the minimiser
        {OfferUndecided, 2, 1, 9, 4, 2},    // middle worst: (1 + 4) / 2
        {OfferUndecided, 2, 10, 7, 5, 6},   // (2 x 7 + 5) / 3
        {OfferUndecided, 2, 5, 7, 10, 6},   // (2 x 7 + 5) / 3 with e1 the better extreme
        {OfferUndecided, 1, 4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineValues(c.Offer, c.Mover, c.E1, c.E2, c.E3), c.Value)
            << int(c.Offer) << " mover " << c.Mover << " " << c.E1 << " " << c.E2 << " " << c.E3;
    }
}

TEST(Opponent, LevelOnePlaysTheBestLeafAndTheShorterOnATie) {
    struct Case {
        uint8_t Offer;
        int Expected;
    };
    // From home on a board without valves: two squares leave a lead of 2 (worth 0), three a lead
    // of 3 (worth 1); one and two squares are both worth 0, so the shorter is played.
    const Case cases[] = {{OfferTwoThree, 3}, {OfferOneTwo, 1}};
    for (const Case& c : cases) {
        TGameState state = PlainGame();
        state.Level[1] = 1;
        SetUpTurn(state, {1, 1}, {8, 1}, 1, c.Offer);
        EXPECT_EQ(ChooseMove(state, 1), c.Expected);
    }
}

TEST(Opponent, ASingleSquareIsPlayedAtEveryLevel) {
    for (int level = 1; level <= 10; ++level) {
        TGameState state = PlainGame();
        state.Level[2] = static_cast<uint8_t>(level);
        SetUpTurn(state, AtIndex(20), AtIndex(22), 2, OfferOne);
        EXPECT_EQ(ChooseMove(state, 2), 1) << level;
    }
}

TEST(Opponent, TheSearchAgreesWithThePlainRules) {
    // Random boards and positions; every offered distance, both movers, several depths.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        TGameState state;
        GenerateBoard(state);
        int i1 = static_cast<int>(Random(50));
        int i2 = i1 + 1 + static_cast<int>(Random(static_cast<uint32_t>(55 - i1)));
        if (seed % 3 == 0) {
            std::swap(i1, i2); // pieces that have passed each other
        }
        TPositionPair pair{AtIndex(i1), AtIndex(i2)};
        if (pair.Pos1 == pair.Pos2) {
            continue;
        }
        for (int mover = 1; mover <= 2; ++mover) {
            for (int depth = 0; depth <= 5; ++depth) {
                EXPECT_EQ(SearchValue(state, pair, mover, depth),
                          PlainSearch(state, pair, mover, depth))
                    << "seed " << seed << " mover " << mover << " depth " << depth;
            }
        }
    }
}

TEST(Opponent, TheChoiceIsTheBestSearchedDistance) {
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        SeedRandom(seed);
        TGameState state;
        GenerateBoard(state);
        int mover = 1 + static_cast<int>(seed % 2);
        state.Level[mover] = 4;
        SetUpTurn(state, AtIndex(5 + static_cast<int>(seed % 7)),
                  AtIndex(45 - static_cast<int>(seed % 5)), mover, seed % 4 < 2 ? 6 : 12);
        int32_t best = 0;
        int expected = 0;
        for (int i = 1; i <= 3; ++i) {
            if (!OfferContains(OfferFromTargets(state), i)) {
                continue;
            }
            TPositionPair pair{state.Pos[1], state.Pos[2]};
            ApplyMove(state, pair, mover, i);
            int32_t v = PlainSearch(state, pair, 3 - mover, 3);
            if (expected == 0 || (mover == 1 ? v > best : v < best)) {
                best = v;
                expected = i;
            }
        }
        EXPECT_EQ(ChooseMove(state, mover), expected) << "seed " << seed;
    }
}

TEST(Opponent, OnlyNodesDeeperThanSevenLetMessagesThrough) {
    struct Case {
        int Level;
        TPoint Pos1;
        TPoint Pos2;
        int Mover;
        int Calls;
    };
    // Offer {1, 2} at the root. At level 9 each root child is a depth-8 node; at level 10 the
    // three depth-8 grandchildren of each child call too. With either piece two squares before
    // its goal the look-ahead is one half-move, whoever is to move, so nothing calls.
    const Case cases[] = {
        {8, {3, 3}, {6, 3}, 1, 0},  {9, {3, 3}, {6, 3}, 1, 2},  {10, {3, 3}, {6, 3}, 1, 8},
        {9, {8, 3}, {3, 4}, 1, 0},  {9, {8, 3}, {3, 4}, 2, 0},  {9, {5, 5}, {1, 3}, 1, 0},
        {10, {5, 5}, {1, 3}, 2, 0}, {10, {5, 5}, {1, 4}, 2, 8},
    };
    for (const Case& c : cases) {
        TGameState state = PlainGame();
        MessageCounter counter(true);
        SetOwner(state, &counter);
        state.Level[c.Mover] = static_cast<uint8_t>(c.Level);
        SetUpTurn(state, c.Pos1, c.Pos2, c.Mover, OfferOneTwo);
        ChooseMove(state, c.Mover);
        EXPECT_EQ(counter.Calls, c.Calls) << "level " << c.Level << " mover " << c.Mover;
    }
}

TEST(Opponent, ATerminatingApplicationUnwindsTheSearch) {
    TGameState state = PlainGame();
    MessageCounter counter(false);
    SetOwner(state, &counter);
    state.Level[2] = 10;
    SetUpTurn(state, {2, 5}, {7, 3}, 2, OfferTwoThree);
    int choice = ChooseMove(state, 2);
    EXPECT_TRUE(choice == 2 || choice == 3);
    // Every depth-9 node returns at once, so nothing below it is searched.
    EXPECT_EQ(counter.Calls, 2);
}

TEST(Opponent, NextTurnWaitsForTheComputerOnly) {
    TGameState state = PlainGame();
    HookLog log;
    log.Attach(state);
    state.SideToMove = 1;
    NextTurn(state); // a person: the turn starts at once
    EXPECT_FALSE(state.Thinking);
    EXPECT_EQ(log.With("status").size(), 1u);

    state.Level[2] = 2;
    state.SideToMove = 2;
    state.Target[1].X = 0;
    NextTurn(state); // the computer: the delay starts, nothing else
    EXPECT_TRUE(state.Thinking);
    EXPECT_EQ(state.ThinkTicks, 0);
    EXPECT_EQ(log.With("status").size(), 1u);
    NextTurn(state); // the delay is over: the computer moves
    EXPECT_FALSE(state.Thinking);
    EXPECT_EQ(log.With("commit 2").size(), 1u);
    EXPECT_EQ(state.SideToMove, 1);
}
