// The turn flow: a game's start, the turn's offer, the commit, the playback's end, the computer's
// turn and the tick, over the rules, the look-ahead and the playback script.
#include "game/turn_flow.h"

#include <algorithm>

#include "game/board.h"
#include "game/moves.h"
#include "game/opponent.h"
#include "game/perfect_player.h"
#include "game/playback.h"
#include "game/random.h"

namespace {

// Keeps the position at the start of this turn; returns how often it has come round in this
// game, this time included.
int RecordTurnStart(TGameState& state) {
    const TRacePosition pos = RacePositionOf(state.Pos[1], state.Pos[2]);
    const auto key =
        static_cast<uint16_t>(SolverSlot(pos.Index[1], pos.Index[2], state.SideToMove));
    state.TurnStarts.push_back(key);
    return static_cast<int>(std::count(state.TurnStarts.begin(), state.TurnStarts.end(), key));
}

void EndPlayback(TGameState& state) {
    state.Playing = false;
    OwnerOf(state).PlaybackEnded(state);
    OpenValves(state);
    state.AnimPlayer = 0;
    NextTurn(state);
}

// Every event of a full script finishes within three calls at Instant (a turn takes one call a
// twelfth); the bound only guards the tick against a script that never ends.
constexpr int InstantStepLimit = ScriptCapacity * 3;

void ClearTargets(TGameState& state) {
    MakeNoSquare(state.Target[1]);
    MakeNoSquare(state.Target[2]);
}

} // namespace

void NewGame(TGameState& state) {
    OwnerOf(state).NewGameStarting(state);
    state.ValveAnimating = false;
    state.Thinking = false;
    state.ValveStep = 0;
    // A script still playing from the last game would slide a piece across the new board.
    state.Playing = false;
    state.AnimPlayer = 0;
    state.Frozen[1] = false;
    state.Frozen[2] = false;
    if (!OwnerOf(state).LayoutBoard(state)) {
        GenerateBoard(state);
    }
    PrepareBoard(state);
    state.Pos[1] = {1, 1};
    state.Pos[2] = {8, 1};
    state.TurnStarts.clear();
    state.Facing[1] = 6;
    state.Facing[2] = 6;
    state.SideToMove = state.NextStarter;
    state.NextStarter = static_cast<uint8_t>(OpponentOf(state.NextStarter));
    state.PieceDirty[1] = true;
    state.PieceDirty[2] = true;
    ClearTargets(state);
    OwnerOf(state).RefreshBoard();
    StartTurn(state);
}

void StartTurn(TGameState& state) {
    int m = state.SideToMove;
    if (m == 0) {
        return;
    }
    OwnerOf(state).ShowStatus(TStatusKind::ToMove, m, 0);
    // A game that could go round for ever is worth nothing more to either side: the third time
    // the same position comes round it ends drawn, before an offer is drawn.
    if (RecordTurnStart(state) >= RepetitionLimit) {
        ClearTargets(state);
        EndRepeated(state);
        return;
    }
    uint8_t offer = OfferMoves(state.Pos[1], state.Pos[2], m);
    if (offer == OfferUndecided) {
        // The only random choice during play: {2, 3} or {1, 2}, each half the time.
        offer = Random(100) < 50 ? OfferTwoThree : OfferOneTwo;
    }
    if (offer == OfferNone) {
        EndDrawn(state);
    }
    ClearTargets(state);
    if (offer != OfferNone) {
        SetTargets(state, offer);
        OwnerOf(state).OfferMade(state, offer);
    }
    if (state.SideToMove != 0 && state.Level[state.SideToMove] != 0) {
        ComputerMove(state);
    }
}

void CommitMove(TGameState& state, int n) {
    int m = state.SideToMove;
    // Only a distance the current offer contains can be played; anything else would step past
    // the goal or onto the opponent.
    if (m == 0 || n < 1 || n > 3 || !OfferContains(OfferFromTargets(state), n)) {
        return;
    }
    TMoveResolution move = ResolveCommit(state, n);
    if (move.Distance == 0) {
        return;
    }
    BuildScript(state, move);
    ApplyResolution(state, move);
    OwnerOf(state).MoveCommitted(state, m, n);
    StartPlayback(state);
}

void NextTurn(TGameState& state) {
    if (state.SideToMove != 0 && state.Level[state.SideToMove] != 0 && !state.Thinking) {
        state.Thinking = true;
        state.ThinkTicks = 0;
        return;
    }
    state.Thinking = false;
    StartTurn(state);
}

void ComputerMove(TGameState& state) {
    if (state.SideToMove == 0) {
        return;
    }
    const int p = state.SideToMove;
    CommitMove(state, state.Level[p] == PerfectLevel ? PerfectMove(state) : ChooseMove(state, p));
}

void tmrTickTimer(TGameState& state) {
    TGameOwner& owner = OwnerOf(state);
    uint32_t now = owner.TickCount();
    if (owner.IsActive() && state.Playing) {
        // A tick plays one event; at Instant it plays the whole script, each event in turn.
        const bool whole = state.Pace == TPace::Instant;
        for (int step = 0; step < InstantStepLimit && state.Playing; ++step) {
            if (PlayEvent(state, now)) {
                state.ScriptPos = static_cast<uint8_t>(state.ScriptPos + 1);
                if (state.ScriptPos >= state.ScriptLen) {
                    EndPlayback(state);
                }
            }
            if (!whole) {
                break;
            }
        }
    } else if (state.Thinking) {
        state.ThinkTicks = static_cast<uint8_t>(state.ThinkTicks + 1);
        if (state.ThinkTicks >= ThinkDelayTicksAt(state.Pace)) {
            NextTurn(state);
        }
    }
    if (state.ValveAnimating) {
        state.ValveTick = static_cast<uint8_t>(state.ValveTick + 1);
        if (state.ValveTick >= 2) {
            state.ValveTick = 0;
            StepValves(state);
        }
    }
    if (!IsNoSquare(state.Target[1])) {
        state.PieceDirty[1] = true;
        state.PieceDirty[2] = true;
        if (state.CaretTick < 2) {
            state.CaretTick = static_cast<uint8_t>(state.CaretTick + 1);
        } else {
            state.CaretTick = 0;
            state.CaretFrame = static_cast<uint8_t>((state.CaretFrame + 1) % 8);
            MarkSquareDirty(state, state.Target[1]);
            if (!IsNoSquare(state.Target[2])) {
                MarkSquareDirty(state, state.Target[2]);
            }
        }
    }
    owner.RefreshBoard();
}

void SetOwner(TGameState& state, TGameOwner* owner) {
    state.Owner = owner;
}

void SetScores(TGameState& state, uint16_t score1, uint16_t score2) {
    state.Score[1] = score1;
    state.Score[2] = score2;
}

void ResetScores(TGameState& state) {
    SetScores(state, 0, 0);
}

void SetNextStarter(TGameState& state, int player) {
    state.NextStarter = static_cast<uint8_t>(player);
}

bool ChangeLevels(TGameState& state, uint8_t level1, uint8_t level2) {
    const int m = state.SideToMove;
    const bool wasPerson = m != 0 && state.Level[m] == 0;
    state.Level[1] = level1;
    state.Level[2] = level2;
    return wasPerson && state.Level[m] > 0;
}

int ThinkDelayTicksAt(TPace pace) {
    // Instant still leaves the computer's move a moment, so that its offer can be seen.
    return AtPace(pace, ThinkDelayTicks, 2);
}

void SetPace(TGameState& state, TPace pace) {
    state.Pace = pace;
}

void RestartClock(TGameState& state) {
    state.TimeBase = static_cast<int32_t>(OwnerOf(state).TickCount());
}
