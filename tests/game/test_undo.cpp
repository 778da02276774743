// Taking a person's move back: what comes back, what is emptied, and when it is refused.
#include <gtest/gtest.h>

#include "game/board.h"
#include "game/moves.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "game/undo_history.h"
#include "game_fixture.h"

namespace {

// The owner of a game that keeps its turns for taking back, as the window does.
struct UndoOwner : HookLog {
    TUndoHistory History;
    int Offers = 0;

    void OfferMade(const TGameState& state, int) override {
        ++Offers;
        History.TurnStarted(state);
    }
    void MoveCommitted(const TGameState& state, int mover, int distance) override {
        HookLog::MoveCommitted(state, mover, distance);
        History.MoveCommitted(state, mover);
    }
};

// Runs the clock a tick at a time until the condition holds; false when it never does.
template <typename Condition>
bool TickUntil(TGameState& state, UndoOwner& owner, Condition done, int limit = 3000) {
    for (int i = 0; i < limit; ++i) {
        if (done()) {
            return true;
        }
        owner.Now += TickMilliseconds;
        tmrTickTimer(state);
    }
    return done();
}

bool PersonToMove(const TGameState& state) {
    return state.SideToMove != 0 && state.Level[state.SideToMove] == 0 && !state.Playing &&
           !state.Thinking;
}

bool Resting(const TGameState& state) {
    return !state.Playing && !state.Thinking;
}

// Everything of the board but the marks for redrawing.
bool SameBoard(const TBoard& a, const TBoard& b) {
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            TBoardSquare s = a[x][y];
            TBoardSquare t = b[x][y];
            s.Dirty = t.Dirty = false;
            if (!(s == t)) {
                return false;
            }
        }
    }
    return true;
}

// The parts of a game a player sees and plays on, compared whole.
void ExpectSameTurn(const TGameState& was, const TGameState& now) {
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(now.Pos[p], was.Pos[p]) << "player " << p;
        EXPECT_EQ(now.Facing[p], was.Facing[p]) << "player " << p;
        EXPECT_EQ(now.Score[p], was.Score[p]) << "player " << p;
        EXPECT_EQ(now.Target[p], was.Target[p]) << "target " << p;
        EXPECT_EQ(now.Frozen[p], was.Frozen[p]) << "player " << p;
    }
    EXPECT_EQ(now.SideToMove, was.SideToMove);
    EXPECT_EQ(now.TargetDistance, was.TargetDistance);
    EXPECT_EQ(OfferFromTargets(now), OfferFromTargets(was));
    EXPECT_TRUE(SameBoard(now.Board, was.Board));
    EXPECT_EQ(now.ValveAnimating, was.ValveAnimating);
    EXPECT_EQ(now.ValveStep, was.ValveStep);
    EXPECT_EQ(now.TurnStarts, was.TurnStarts);
}

void ExpectScriptEmptied(const TGameState& state) {
    EXPECT_FALSE(state.Playing);
    EXPECT_FALSE(state.Thinking);
    EXPECT_EQ(state.ScriptLen, 0);
    EXPECT_EQ(state.ScriptPos, 0);
    EXPECT_EQ(state.AnimPlayer, 0);
}

// A game on a seeded random board; player 1 starts. levels: the two sides' levels.
struct Game {
    TGameState State;
    UndoOwner Owner;

    Game(uint64_t seed, uint8_t level1, uint8_t level2) {
        SeedRandom(seed);
        SetOwner(State, &Owner);
        ChangeLevels(State, level1, level2);
        SetNextStarter(State, 1);
        NewGame(State);
    }
    // Plays the side to move's first offered distance, then waits until the game rests again
    // with a person to move or ended.
    bool PlayFirstOffer() {
        CommitMove(State, State.TargetDistance);
        return TickUntil(State, Owner, [this] { return Resting(State); });
    }
};

} // namespace

TEST(Undo, AgainstTheComputerBothMovesGoBackToTheSameOfferOverManyTurns) {
    // Over whole games on several boards: every undo puts back the turn as it was when the
    // person's offer was drawn, with the computer's reply gone.
    int undone = 0;
    int carried = 0;
    for (uint64_t seed : {1u, 7u, 42u, 1234u}) {
        Game g(seed, 0, 2);
        while (g.State.SideToMove != 0 && undone < 400) {
            ASSERT_TRUE(PersonToMove(g.State));
            const TGameState before = g.State;
            ASSERT_TRUE(g.PlayFirstOffer());
            ASSERT_TRUE(g.State.SideToMove == 0 || PersonToMove(g.State));
            ASSERT_TRUE(g.Owner.History.CanUndo(g.State));
            const TGameState after = g.State;
            carried += SameBoard(after.Board, before.Board) ? 0 : 1;
            ASSERT_TRUE(g.Owner.History.Undo(g.State));
            ++undone;
            ExpectSameTurn(before, g.State);
            ExpectScriptEmptied(g.State);
            // Playing the other distance this time (when there is one) takes the game on.
            const int other =
                IsNoSquare(g.State.Target[2]) ? g.State.TargetDistance : g.State.TargetDistance + 1;
            CommitMove(g.State, other);
            ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return Resting(g.State); }));
        }
    }
    EXPECT_GT(undone, 20);
    // The valves moved between a turn and the next at least sometimes, so their return is seen.
    EXPECT_GT(carried, 0);
}

TEST(Undo, RefusedWhileAMovePlaysOrTheComputerWaitsToChoose) {
    Game g(5, 0, 1);
    CommitMove(g.State, g.State.TargetDistance);
    ASSERT_TRUE(g.State.Playing);
    const TPoint moved = g.State.Pos[1];
    EXPECT_FALSE(g.Owner.History.CanUndo(g.State));
    EXPECT_FALSE(g.Owner.History.Undo(g.State));
    EXPECT_TRUE(g.State.Playing);
    EXPECT_EQ(g.State.Pos[1], moved);
    ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return g.State.Thinking; }));
    EXPECT_FALSE(g.Owner.History.Undo(g.State));
    EXPECT_TRUE(g.State.Thinking);
    ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return Resting(g.State); }));
    EXPECT_TRUE(g.Owner.History.Undo(g.State));
}

TEST(Undo, NothingToTakeBackBeforeTheFirstMoveOrAfterANewGame) {
    Game g(9, 0, 1);
    EXPECT_FALSE(g.Owner.History.CanUndo(g.State));
    ASSERT_TRUE(g.PlayFirstOffer());
    EXPECT_TRUE(g.Owner.History.CanUndo(g.State));
    NewGame(g.State);
    // The new game's starter is the computer; its reply leaves the person to move.
    ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return Resting(g.State); }));
    EXPECT_FALSE(g.Owner.History.CanUndo(g.State));
    EXPECT_FALSE(g.Owner.History.Undo(g.State));
}

TEST(Undo, TwoComputersKeepNoTurns) {
    Game g(11, 1, 1);
    ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return g.Owner.Offers >= 6; }));
    EXPECT_EQ(g.Owner.History.Turns(), 0u);
    EXPECT_FALSE(g.Owner.History.CanUndo(g.State));
}

TEST(Undo, TwoPeopleTakeBackTheLastMoveWhoeverMadeIt) {
    Game g(13, 0, 0);
    const TGameState first = g.State;
    ASSERT_TRUE(g.PlayFirstOffer());
    ASSERT_EQ(g.State.SideToMove, 2);
    const TGameState second = g.State;
    ASSERT_TRUE(g.PlayFirstOffer());
    ASSERT_EQ(g.State.SideToMove, 1);
    // Player 2's move goes first, then player 1's: one move a time.
    EXPECT_EQ(g.Owner.History.MovesMade(), 2u);
    ASSERT_TRUE(g.Owner.History.Undo(g.State));
    ExpectSameTurn(second, g.State);
    EXPECT_EQ(g.Owner.History.MovesMade(), 1u);
    ASSERT_TRUE(g.Owner.History.Undo(g.State));
    ExpectSameTurn(first, g.State);
    EXPECT_EQ(g.Owner.History.MovesMade(), 0u);
    EXPECT_FALSE(g.Owner.History.Undo(g.State));
}

TEST(Undo, AGameEndedByTheMoveIsUnendedAndItsPointsTakenBack) {
    struct Case {
        const char* Name;
        int Pos1; // path indices; player 1 is the person and moves first
        int Pos2;
        uint8_t Level2;
    };
    const Case cases[] = {
        // Player 1 one square before the goal: its only offer wins.
        {"the person's move wins", 54, 20, 1},
        // Player 2 one square before its goal: the computer's reply wins.
        {"the computer's reply wins", 30, 1, 1},
        // Three apart: a step of two leaves them facing, and the next turn ends drawn.
        {"the next turn is drawn", 20, 23, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SeedRandom(3);
        TGameState state = PlainGame();
        UndoOwner owner;
        SetOwner(state, &owner);
        PrepareBoard(state);
        ChangeLevels(state, 0, c.Level2);
        // Near the top of the scores, so that a win wraps them.
        SetScores(state, 65500, 300);
        state.Pos[1] = AtIndex(c.Pos1);
        state.Pos[2] = AtIndex(c.Pos2);
        state.SideToMove = 1;
        StartTurn(state);
        const TGameState before = state;
        const int distance = IsNoSquare(state.Target[2]) ? state.TargetDistance : 2;
        CommitMove(state, distance);
        ASSERT_TRUE(TickUntil(state, owner, [&] { return Resting(state); }));
        ASSERT_EQ(state.SideToMove, 0) << "the game has ended";
        ASSERT_TRUE(state.Score[1] != before.Score[1] || state.Score[2] != before.Score[2]);
        owner.Lines.clear();
        ASSERT_TRUE(owner.History.Undo(state));
        ExpectSameTurn(before, state);
        ExpectScriptEmptied(state);
        // The window is told to show the turn and both scores again.
        EXPECT_EQ(owner.With("status"), std::vector<std::string>{"status 0 1 0"});
        EXPECT_EQ(owner.With("scores"), (std::vector<std::string>{"scores 1", "scores 2"}));
    }
}

TEST(Undo, RefusedWhenThePersonOfThatTurnHasBecomeTheComputer) {
    Game g(17, 0, 0);
    ASSERT_TRUE(g.PlayFirstOffer());
    ASSERT_EQ(g.State.SideToMove, 2);
    // Player 1 hands over to the computer while player 2 is to move.
    ChangeLevels(g.State, 1, 0);
    EXPECT_FALSE(g.Owner.History.CanUndo(g.State));
}

TEST(Undo, TheTurnGoneBackToCanBePlayedAndTakenBackAgain) {
    Game g(21, 0, 1);
    const TGameState before = g.State;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(g.PlayFirstOffer());
        // The person's move and the computer's reply.
        EXPECT_EQ(g.Owner.History.MovesMade(), 2u);
        ASSERT_TRUE(g.Owner.History.Undo(g.State));
        ExpectSameTurn(before, g.State);
        EXPECT_EQ(g.Owner.History.MovesMade(), 0u);
    }
    EXPECT_EQ(g.Owner.History.Turns(), 1u);
}

TEST(Undo, PositionsOfTurnsTakenBackDoNotCountTowardsARepetition) {
    // Two people round the loop of board 13, each taking 2: once round, the start comes round
    // the second time.
    TGameState state = LoopGame();
    UndoOwner owner;
    SetOwner(state, &owner);
    StartTurn(state);
    auto play = [&](int moves) {
        for (int m = 0; m < moves; ++m) {
            ASSERT_TRUE(PersonToMove(state));
            CommitMove(state, 2);
            ASSERT_TRUE(TickUntil(state, owner, [&] { return Resting(state); }));
        }
    };
    play(LoopMoves);
    // Taking back the move that came round again: the start has come round once only.
    ASSERT_TRUE(owner.History.Undo(state));
    ASSERT_EQ(state.TurnStarts.size(), size_t(LoopMoves));
    play(1);
    // The start again (the second time), then once more round: the third time ends it.
    play(LoopMoves - 1);
    EXPECT_NE(state.SideToMove, 0);
    play(1);
    EXPECT_EQ(state.SideToMove, 0);
    EXPECT_EQ(owner.With("status ").back(), "status 5 0 0");
    // Taking back the last move unends the game: the position before it counts as it did.
    ASSERT_TRUE(owner.History.Undo(state));
    EXPECT_NE(state.SideToMove, 0);
    EXPECT_EQ(state.TurnStarts.size(), size_t(2 * LoopMoves));
}
