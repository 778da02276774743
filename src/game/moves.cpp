// The rules of a turn: offers, moves, valve shortcuts, wins, draws and the valve animation.
#include "game/moves.h"

#include <cstdio>
#include <cstdlib>

#include "game/board.h"
#include "game/opponent.h"
#include "game/playback.h"
#include "game/random.h"

uint8_t OfferMoves(TPoint pos1, TPoint pos2, int mover) {
    if (pos1 == GoalOf(1) || pos2 == GoalOf(2)) {
        return OfferNone;
    }
    int gap = PathDistance(pos1, pos2);
    if (gap > 0 && gap < 4) {
        static constexpr uint8_t nearOpponent[] = {0, OfferNone, OfferOne, OfferOneTwo};
        return nearOpponent[gap];
    }
    // In the last lane a piece is never offered a step past its goal.
    const TPoint& own = mover == 1 ? pos1 : pos2;
    int lastLane = mover == 1 ? 8 : 1;
    if (own.X == lastLane && own.Y <= 3) {
        static constexpr uint8_t nearGoal[] = {0, OfferNone, OfferOne, OfferOneTwo};
        return nearGoal[own.Y < 1 ? 1 : own.Y];
    }
    return OfferUndecided;
}

int DrawBonus(int travelled1, int travelled2) {
    int d = std::abs(travelled2 - travelled1);
    return d * (d - 1) / 5;
}

int WinPoints(int remaining) {
    return 100 + remaining * (remaining - 1) / 2;
}

namespace {

void AddScore(TGameState& state, int player, int points) {
    state.Score[player] = static_cast<uint16_t>(state.Score[player] + points);
    CallScoresChanged(state, player);
}

void EndDrawn(TGameState& state) {
    int b = PathIndex(state.Pos[1]);
    int c = 55 - PathIndex(state.Pos[2]);
    int bonus = DrawBonus(b, c);
    if (bonus > 0) {
        CallShowStatus(state, 1, 0, bonus);
        if (c > b) {
            AddScore(state, 2, bonus);
        } else if (b > c) {
            AddScore(state, 1, bonus);
        }
    } else {
        CallShowStatus(state, 2, 0, 0);
    }
    state.SideToMove = 0;
}

// Backward is to the left for player 1 and to the right for player 2.
int SideStep(int player, bool backward) {
    int forward = player == 1 ? 1 : -1;
    return backward ? -forward : forward;
}

uint8_t ValveOn(const TBoardSquare& square, int step) {
    return step < 0 ? square.LeftValve : square.RightValve;
}

// Whether the piece on `from` may pass the valve on its `step` side: the valve has the open
// colour and the opponent does not stand beyond it.
bool CanPass(const TBoard& board, TPoint from, int step, uint8_t open, TPoint opponent) {
    if (ValveOn(board[from.X][from.Y], step) != open) {
        return false;
    }
    TPoint beyond{from.X + step, from.Y};
    return !(beyond == opponent);
}

// Which way the valve shortcut goes from `from`: the backward step, the forward step, or 0.
int ShortcutStep(const TBoard& board, TPoint from, int mover, TPoint opponent) {
    uint8_t open = static_cast<uint8_t>(1 + board[opponent.X][opponent.Y].Colour);
    int back = SideStep(mover, true);
    if (CanPass(board, from, back, open, opponent)) {
        return back;
    }
    int forward = SideStep(mover, false);
    if (CanPass(board, from, forward, open, opponent)) {
        return forward;
    }
    return 0;
}

enum class DeferredTurn { None, Clockwise, Anticlockwise };

void AppendTurn(TGameState& state, int player, bool clockwise) {
    if (clockwise) {
        AppendTurnClockwise(state, player);
    } else {
        AppendTurnAnticlockwise(state, player);
    }
}

} // namespace

void SetTargets(TGameState& state, uint8_t offer) {
    int m = state.SideToMove;
    int first = OfferContains(offer, 1) ? 1 : 2;
    state.TargetDistance = static_cast<uint8_t>(first);
    TPoint target = state.Pos[m];
    for (int i = 0; i < first; ++i) {
        AdvancePiece(state, target, m);
    }
    state.Target[1] = target;
    state.Target[2].X = 0;
    if (OfferContains(offer, first + 1)) {
        AdvancePiece(state, target, m);
        state.Target[2] = target;
    }
}

void StartTurn(TGameState& state) {
    int m = state.SideToMove;
    if (m == 0) {
        return;
    }
    CallShowStatus(state, 0, m, 0);
    uint8_t offer = OfferMoves(state.Pos[1], state.Pos[2], m);
    if (offer == OfferUndecided) {
        offer = Random(100) < 50 ? OfferTwoThree : OfferOneTwo;
    }
    if (offer == OfferNone) {
        EndDrawn(state);
    }
    state.Target[1].X = 0;
    state.Target[2].X = 0;
    if (offer != OfferNone) {
        SetTargets(state, offer);
        if (state.Hooks.OfferMade) {
            state.Hooks.OfferMade(state, offer);
        }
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
    int o = 3 - m;
    state.ScriptPos = 0;
    state.ScriptLen = 0;
    state.FrozenPixel[m] = PieceOrigin(state.Pos[m]);
    uint8_t facing = state.Facing[m];
    DeferredTurn deferred = DeferredTurn::None;

    for (int i = 1; i <= n; ++i) {
        TPoint from = state.Pos[m];
        AdvancePiece(state, state.Pos[m], m);
        AppendMove(state, m, from, state.Pos[m]);
        int row = state.Pos[m].Y;
        if (row == 1 || row == 7) {
            bool clockwise = (m == 1) == (row == 1);
            if (i < n) {
                AppendTurn(state, m, clockwise);
            } else {
                deferred = clockwise ? DeferredTurn::Clockwise : DeferredTurn::Anticlockwise;
            }
        }
    }

    if (state.Pos[m] == GoalOf(m)) {
        int d = m == 1 ? PathIndex(state.Pos[2]) : 55 - PathIndex(state.Pos[1]);
        AddScore(state, m, WinPoints(d));
        CallShowStatus(state, 3, m, 0);
        CallPlaySoundEffect(state, "gong");
        state.SideToMove = 0;
    } else {
        int step =
            OnBoard(state.Pos[m]) ? ShortcutStep(state.Board, state.Pos[m], m, state.Pos[o]) : 0;
        if (step != 0) {
            bool backward = step == SideStep(m, true);
            uint8_t open = static_cast<uint8_t>(1 + state.At(state.Pos[o]).Colour);
            AppendPause(state);
            AppendSound(state, backward ? "ouch" : "bugle");
            FaceTowards(state, backward, true, m);
            do {
                TPoint from = state.Pos[m];
                state.Pos[m].X += step;
                AppendMove(state, m, from, state.Pos[m]);
            } while (CanPass(state.Board, state.Pos[m], step, open, state.Pos[o]));
            FaceTowards(state, false, false, m);
        } else {
            AppendSound(state, "chord");
            if (deferred != DeferredTurn::None) {
                AppendTurn(state, m, deferred == DeferredTurn::Clockwise);
            }
        }
        AppendPause(state);
        state.PieceDirty[1] = true;
        state.PieceDirty[2] = true;
        state.Frozen[m] = true;
        state.Facing[m] = facing;
        state.SideToMove = static_cast<uint8_t>(o);
    }
    if (state.Hooks.MoveCommitted) {
        state.Hooks.MoveCommitted(state, m, n);
    }
    StartPlayback(state);
}

void ApplyMove(const TGameState& state, TPositionPair& pair, int m, int n) {
    TPoint& own = pair.Of(m);
    for (int i = 0; i < n; ++i) {
        StepAlongPath(own, m);
    }
    if (!OnBoard(own)) {
        char message[40];
        std::snprintf(message, sizeof message, "%d %d", int(own.X), int(own.Y));
        CallDiagnostic(state, message);
        return;
    }
    const TPoint& opponent = pair.Of(3 - m);
    int step = ShortcutStep(state.Board, own, m, opponent);
    if (step == 0) {
        return;
    }
    uint8_t open = static_cast<uint8_t>(1 + state.At(opponent).Colour);
    do {
        own.X += step;
    } while (CanPass(state.Board, own, step, open, opponent));
}

namespace {

// Moves one valve phase; returns whether it changed.
template <typename Rule>
bool UpdatePhase(uint8_t value, uint8_t& phase, Rule rule) {
    uint8_t before = phase;
    phase = rule(value, phase);
    return phase != before;
}

template <typename Rule>
void ForEveryValve(TGameState& state, Rule rule) {
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            TBoardSquare& square = state.Board[x][y];
            bool left = UpdatePhase(square.LeftValve, square.LeftPhase, rule);
            bool right = UpdatePhase(square.RightValve, square.RightPhase, rule);
            if (left || right) {
                square.Dirty = true;
            }
        }
    }
}

void FinishValveStep(TGameState& state) {
    state.ValveAnimating = state.ValveStep != 3;
    state.PieceDirty[1] = true;
    state.PieceDirty[2] = true;
}

} // namespace

void OpenValves(TGameState& state) {
    if (state.ValveAnimating) {
        StepValves(state);
        return;
    }
    if (state.AnimPlayer == 0 || state.At(state.Pos[1]).Colour == state.At(state.Pos[2]).Colour) {
        return;
    }
    uint8_t colour = state.At(state.Pos[state.AnimPlayer]).Colour;
    uint8_t open = colour < 4 ? static_cast<uint8_t>(colour + 1) : 0;
    state.ValveStep = 1;
    ForEveryValve(state, [open](uint8_t value, uint8_t phase) -> uint8_t {
        if (value == open) {
            return 1;
        }
        return phase == 3 ? 2 : phase;
    });
    FinishValveStep(state);
}

void StepValves(TGameState& state) {
    uint8_t step = state.ValveStep;
    ForEveryValve(state, [step](uint8_t, uint8_t phase) -> uint8_t {
        if (phase == step) {
            return static_cast<uint8_t>(step + 1);
        }
        return phase != 0 ? static_cast<uint8_t>(phase - 1) : 0;
    });
    state.ValveStep = static_cast<uint8_t>(state.ValveStep + 1);
    FinishValveStep(state);
    if (!state.ValveAnimating && state.Hooks.ValvesSettled) {
        state.Hooks.ValvesSettled(state);
    }
}
