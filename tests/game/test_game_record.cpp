// The game record: taking a person's move back (what comes back, what is emptied, when it is
// refused), and the moves, carries and end it keeps.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/board.h"
#include "game/game_record.h"
#include "game/moves.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

namespace {

// The owner of a game that keeps its record for taking back, as the window does.
struct UndoOwner : HookLog {
    TGameRecord History;
    int Offers = 0;
    // The game whose status texts are handed on, and how many ended it.
    const TGameState* Watched = nullptr;
    int Ends = 0;

    void ShowStatus(TStatusKind kind, int player, int value) override {
        if (Watched != nullptr && History.StatusShown(*Watched, kind)) {
            ++Ends;
        }
        HookLog::ShowStatus(kind, player, value);
    }

    void NewGameStarting(const TGameState& state) override { History.NewGameStarting(state); }
    void OfferMade(const TGameState& state, int offer) override {
        ++Offers;
        History.OfferMade(state, offer);
    }
    void MoveCommitted(const TGameState& state, int mover, int distance) override {
        HookLog::MoveCommitted(state, mover, distance);
        History.MoveCommitted(state, mover, distance);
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

// The position apart from the board's marks for redrawing and the valves' tick, which goes on
// counting after the turn's start that a move is taken back to.
TGamePosition Settled(const TGameState& state) {
    TGamePosition position = state;
    position.ValveTick = 0;
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            position.Board[x][y].Dirty = false;
        }
    }
    return position;
}

// The parts of a game a player sees and plays on, compared one by one to say what differs, then
// the position whole, so that no part of it escapes.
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
    EXPECT_TRUE(Settled(now) == Settled(was));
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
        Owner.Watched = &State;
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
            ASSERT_NE(g.Owner.History.Undo(g.State), TUndone::Nothing);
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
    EXPECT_EQ(g.Owner.History.Undo(g.State), TUndone::Nothing);
    EXPECT_TRUE(g.State.Playing);
    EXPECT_EQ(g.State.Pos[1], moved);
    ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return g.State.Thinking; }));
    EXPECT_EQ(g.Owner.History.Undo(g.State), TUndone::Nothing);
    EXPECT_TRUE(g.State.Thinking);
    ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return Resting(g.State); }));
    EXPECT_NE(g.Owner.History.Undo(g.State), TUndone::Nothing);
}

TEST(Undo, NothingToTakeBackBeforeTheFirstMoveAndAfterANewGameOnlyTheNewGame) {
    Game g(9, 0, 1);
    EXPECT_FALSE(g.Owner.History.CanUndo(g.State));
    ASSERT_TRUE(g.PlayFirstOffer());
    EXPECT_TRUE(g.Owner.History.CanUndo(g.State));
    NewGame(g.State);
    // The new game's starter is the computer; its reply leaves the person to move. That reply is
    // no person's move to take back: Undo can only bring back the game New Game replaced.
    ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return Resting(g.State); }));
    EXPECT_EQ(g.Owner.History.NextUndo(g.State), TUndone::NewGame);
    ASSERT_EQ(g.Owner.History.Undo(g.State), TUndone::NewGame);
    ASSERT_EQ(g.Owner.History.Undo(g.State), TUndone::Move);
    EXPECT_FALSE(g.Owner.History.CanUndo(g.State));
    EXPECT_EQ(g.Owner.History.Undo(g.State), TUndone::Nothing);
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
    EXPECT_EQ(g.Owner.History.Moves().size(), 2u);
    ASSERT_NE(g.Owner.History.Undo(g.State), TUndone::Nothing);
    ExpectSameTurn(second, g.State);
    EXPECT_EQ(g.Owner.History.Moves().size(), 1u);
    ASSERT_NE(g.Owner.History.Undo(g.State), TUndone::Nothing);
    ExpectSameTurn(first, g.State);
    EXPECT_EQ(g.Owner.History.Moves().size(), 0u);
    EXPECT_EQ(g.Owner.History.Undo(g.State), TUndone::Nothing);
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
        owner.Watched = &state;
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
        EXPECT_EQ(owner.Ends, 1);
        ASSERT_TRUE(owner.History.Outcome().has_value());
        owner.Lines.clear();
        ASSERT_EQ(owner.History.Undo(state), TUndone::EndedGame);
        EXPECT_FALSE(owner.History.Outcome().has_value());
        ExpectSameTurn(before, state);
        ExpectScriptEmptied(state);
        // The window is told to show the turn and both scores again.
        EXPECT_EQ(owner.With("status"), std::vector<std::string>{"status 0 1 0"});
        EXPECT_EQ(owner.With("scores"), (std::vector<std::string>{"scores 1", "scores 2"}));
        // Played out again, the game ends again: its end is told once more, once.
        CommitMove(state, distance);
        ASSERT_TRUE(TickUntil(state, owner, [&] { return Resting(state); }));
        ASSERT_EQ(state.SideToMove, 0);
        EXPECT_EQ(owner.Ends, 2);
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
        EXPECT_EQ(g.Owner.History.Moves().size(), 2u);
        ASSERT_NE(g.Owner.History.Undo(g.State), TUndone::Nothing);
        ExpectSameTurn(before, g.State);
        EXPECT_EQ(g.Owner.History.Moves().size(), 0u);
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
    ASSERT_NE(owner.History.Undo(state), TUndone::Nothing);
    ASSERT_EQ(state.TurnStarts.size(), size_t(LoopMoves));
    play(1);
    // The start again (the second time), then once more round: the third time ends it.
    play(LoopMoves - 1);
    EXPECT_NE(state.SideToMove, 0);
    play(1);
    EXPECT_EQ(state.SideToMove, 0);
    EXPECT_EQ(owner.With("status ").back(), "status 5 0 0");
    // Taking back the last move unends the game: the position before it counts as it did.
    ASSERT_NE(owner.History.Undo(state), TUndone::Nothing);
    EXPECT_NE(state.SideToMove, 0);
    EXPECT_EQ(state.TurnStarts.size(), size_t(2 * LoopMoves));
}

TEST(GameRecord, TheMovesStandAsPlayedAndATurnTakenBackAwaitsItsMoveAgain) {
    Game g(31, 0, 1);
    // What the board showed when each move was chosen, as the analysis needs it.
    std::vector<TPlayedMove> seen;
    const auto playFrom = [&](int distance) {
        ASSERT_TRUE(PersonToMove(g.State));
        TPlayedMove m;
        m.Squares = {g.State.Pos[1], g.State.Pos[2]};
        m.Mover = g.State.SideToMove;
        m.Offer = OfferFromTargets(g.State);
        m.Distance = distance;
        CommitMove(g.State, distance);
        ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return Resting(g.State); }));
        seen.push_back(m);
    };
    for (int turn = 0; turn < 3 && g.State.SideToMove != 0; ++turn) {
        playFrom(g.State.TargetDistance);
        // The computer's reply stands between the person's moves.
        seen.push_back(g.Owner.History.PlayedMoves().back());
        EXPECT_EQ(seen.back().Mover, 2);
    }
    ASSERT_EQ(g.State.SideToMove, 1);
    auto same = [](const TPlayedMove& a, const TPlayedMove& b) {
        return a.Squares == b.Squares && a.Mover == b.Mover && a.Offer == b.Offer &&
               a.Distance == b.Distance;
    };
    const std::vector<TPlayedMove> recorded = g.Owner.History.PlayedMoves();
    ASSERT_EQ(recorded.size(), seen.size());
    for (std::size_t i = 0; i < seen.size(); i += 2) {
        EXPECT_TRUE(same(recorded[i], seen[i])) << "move " << i;
    }
    // Back to the third turn: its move and the reply go; the other distance takes their place.
    ASSERT_EQ(g.Owner.History.Undo(g.State), TUndone::Move);
    EXPECT_EQ(g.Owner.History.Moves().size(), 4u);
    seen.resize(4);
    const int other =
        IsNoSquare(g.State.Target[2]) ? g.State.TargetDistance : g.State.TargetDistance + 1;
    playFrom(other);
    const std::vector<TPlayedMove> again = g.Owner.History.PlayedMoves();
    ASSERT_GE(again.size(), 5u);
    EXPECT_TRUE(same(again[4], seen[4]));
    // A new game starts a record of its own.
    NewGame(g.State);
    ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return Resting(g.State); }));
    EXPECT_LE(g.Owner.History.Moves().size(), 1u);
    EXPECT_FALSE(g.Owner.History.Outcome().has_value());
}

TEST(GameRecord, TheLongestCarryCountsOnlyTheMovesThatStand) {
    // Round the loop of board 13 the valves carry the pieces on and back; the forward carry of a
    // move is read from the path: how much further than the distance the piece went.
    TGameState state = LoopGame();
    UndoOwner owner;
    SetOwner(state, &owner);
    StartTurn(state);
    std::vector<std::pair<int, int>> carries; // mover, carry
    const auto longest = [&](int player) {
        int best = 0;
        for (const auto& [mover, carry] : carries) {
            best = mover == player ? std::max(best, carry) : best;
        }
        return best;
    };
    const auto index = [&](int player) {
        const int i = PathIndex(state.Pos[player]);
        return player == 1 ? i : LastPathIndex - i;
    };
    for (int m = 0; m < LoopMoves; ++m) {
        ASSERT_TRUE(PersonToMove(state));
        const int mover = state.SideToMove;
        const int from = index(mover);
        CommitMove(state, 2);
        ASSERT_TRUE(TickUntil(state, owner, [&] { return Resting(state); }));
        carries.emplace_back(mover, std::max(index(mover) - from - 2, 0));
    }
    ASSERT_GT(longest(1) + longest(2), 0) << "the loop carries some piece forward";
    for (int undo = 0; undo <= LoopMoves; ++undo) {
        for (int p = 1; p <= 2; ++p) {
            EXPECT_EQ(owner.History.LongestCarry(p), longest(p))
                << "player " << p << " after " << undo << " taken back";
        }
        if (owner.History.Undo(state) == TUndone::Nothing) {
            break;
        }
        carries.pop_back();
    }
    EXPECT_TRUE(carries.empty());
}

TEST(GameRecord, NewGameDuringAGameIsTakenBackWholeAndTheGameGoesOn) {
    Game g(41, 0, 1);
    const TGameState firstTurn = g.State;
    ASSERT_TRUE(g.PlayFirstOffer());
    ASSERT_TRUE(g.PlayFirstOffer());
    ASSERT_TRUE(PersonToMove(g.State));
    SetScores(g.State, 700, 650);
    const TGameState was = g.State;
    const std::vector<TPlayedMove> played = g.Owner.History.PlayedMoves();
    NewGame(g.State);
    ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return Resting(g.State); }));
    ASSERT_TRUE(g.State.Pos[1] != was.Pos[1] || g.State.Pos[2] != was.Pos[2]);
    EXPECT_EQ(g.Owner.History.NextUndo(g.State), TUndone::NewGame);
    g.Owner.Lines.clear();
    ASSERT_EQ(g.Owner.History.Undo(g.State), TUndone::NewGame);
    ExpectSameTurn(was, g.State);
    EXPECT_EQ(g.State.Score[1], 700);
    EXPECT_EQ(g.State.Score[2], 650);
    EXPECT_EQ(g.State.NextStarter, was.NextStarter);
    EXPECT_EQ(g.Owner.History.PlayedMoves().size(), played.size());
    EXPECT_EQ(g.Owner.History.ReplacedGames(), 0u);
    EXPECT_EQ(g.Owner.With("status"), std::vector<std::string>{"status 0 1 0"});
    // The game's own turns came back with it: its moves are taken back one by one.
    ASSERT_EQ(g.Owner.History.Undo(g.State), TUndone::Move);
    ASSERT_EQ(g.Owner.History.Undo(g.State), TUndone::Move);
    ExpectSameTurn(firstTurn, g.State);
    EXPECT_EQ(g.Owner.History.Undo(g.State), TUndone::Nothing);
    // And it is played on as any game.
    ASSERT_TRUE(g.PlayFirstOffer());
    EXPECT_EQ(g.Owner.History.NextUndo(g.State), TUndone::Move);
}

TEST(GameRecord, ANewGameIsTakenBackOnlyWhenItReplacedAGameUnderWay) {
    struct Case {
        const char* Name;
        // What happens to the first game before New Game, and to the levels after it.
        bool MoveFirst;
        bool EndFirst;
        bool PersonMovesInNewGame;
        bool LevelsChange;
        TUndone Expected;
    };
    const Case cases[] = {
        {"a game under way", true, false, false, false, TUndone::NewGame},
        {"a board no one has played on", false, false, false, false, TUndone::Nothing},
        {"a game that ended", true, true, false, false, TUndone::Nothing},
        {"a person has moved in the new game", true, false, true, false, TUndone::Move},
        {"the players' levels changed since", true, false, false, true, TUndone::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Game g(43, 0, 2);
        if (c.MoveFirst) {
            ASSERT_TRUE(g.PlayFirstOffer());
        }
        if (c.EndFirst) {
            // Player 1 one square before its goal: its one offer wins.
            g.State.Pos[1] = AtIndex(LastPathIndex - 1);
            g.State.Pos[2] = AtIndex(30);
            StartTurn(g.State);
            ASSERT_TRUE(g.PlayFirstOffer());
            ASSERT_EQ(g.State.SideToMove, 0);
        }
        NewGame(g.State);
        ASSERT_TRUE(TickUntil(g.State, g.Owner, [&] { return Resting(g.State); }));
        if (c.PersonMovesInNewGame) {
            ASSERT_TRUE(g.PlayFirstOffer());
        }
        if (c.LevelsChange) {
            ChangeLevels(g.State, 0, 3);
        }
        EXPECT_EQ(g.Owner.History.NextUndo(g.State), c.Expected);
        if (c.Expected == TUndone::Nothing) {
            const TGameState now = g.State;
            EXPECT_EQ(g.Owner.History.Undo(g.State), TUndone::Nothing);
            ExpectSameTurn(now, g.State);
        }
    }
}

TEST(GameRecord, AGameReplacedWhileAMovePlayedBackPlaysItOnAsBefore) {
    // Two games from the same seed: one left alone, the other replaced by New Game while the
    // person's move plays, and brought back. Once the move has played both stand alike.
    Game alone(47, 0, 1);
    Game replaced(47, 0, 1);
    for (Game* g : {&alone, &replaced}) {
        CommitMove(g->State, g->State.TargetDistance);
        ASSERT_TRUE(g->State.Playing);
        for (int tick = 0; tick < 3; ++tick) {
            g->Owner.Now += TickMilliseconds;
            tmrTickTimer(g->State);
        }
        ASSERT_TRUE(g->State.Playing);
    }
    const TGameState playing = replaced.State;
    NewGame(replaced.State);
    ASSERT_TRUE(TickUntil(replaced.State, replaced.Owner, [&] { return Resting(replaced.State); }));
    ASSERT_EQ(replaced.Owner.History.Undo(replaced.State), TUndone::NewGame);
    EXPECT_TRUE(replaced.State.Playing);
    EXPECT_EQ(replaced.State.ScriptPos, playing.ScriptPos);
    EXPECT_EQ(replaced.State.ScriptLen, playing.ScriptLen);
    for (Game* g : {&alone, &replaced}) {
        ASSERT_TRUE(TickUntil(g->State, g->Owner, [&] { return !g->State.Playing; }));
        // The computer is to choose next; no offer has been drawn for it yet.
        EXPECT_TRUE(g->State.Thinking);
    }
    ExpectSameTurn(alone.State, replaced.State);
}
