// The rules on the game state: adapters from squares to the rules' path indices, a move's effect,
// the draw, the targets and the valve animation.
#include "game/moves.h"

#include <cstdio>

#include "game/board.h"

uint8_t OfferMoves(TPoint pos1, TPoint pos2, int mover) {
    // A piece off the board gets no offer.
    if (!OnBoard(pos1) || !OnBoard(pos2)) {
        return OfferNone;
    }
    return RaceOffer(RacePositionOf(pos1, pos2), mover);
}

// Rebuilds the offer from the targets: bit 2 for distance 1, 4 for 2, 8 for 3; targets at 1 and 2
// give 6, at 2 and 3 give 12.
uint8_t OfferFromTargets(const TGameState& state) {
    bool first = !IsNoSquare(state.Target[1]);
    bool second = !IsNoSquare(state.Target[2]);
    uint8_t flags = 0;
    if (first && state.TargetDistance == 1) {
        flags |= 2;
    }
    // Distance 2 belongs to target 1 when TargetDistance is 2, else to target 2.
    if ((first && state.TargetDistance == 2) || second) {
        flags |= 4;
    }
    if (second && state.TargetDistance == 2) {
        flags |= 8;
    }
    return flags;
}

int DistanceOfTarget(const TGameState& state, int target) {
    // Target 1 lies TargetDistance squares along the path and target 2 one further.
    return state.TargetDistance + target - 1;
}

int TargetOfDistance(const TGameState& state, int distance) {
    for (int target = 1; target <= 2; ++target) {
        if (!IsNoSquare(state.Target[target]) && DistanceOfTarget(state, target) == distance) {
            return target;
        }
    }
    // 0 when no target lies that far.
    return 0;
}

namespace {

void AddScore(TGameState& state, int player, int points) {
    state.Score[player] = static_cast<uint16_t>(state.Score[player] + points);
    OwnerOf(state).ScoresChanged(player);
}

} // namespace

void EndDrawn(TGameState& state) {
    TDrawResult draw = RaceDraw(RacePositionOf(state.Pos[1], state.Pos[2]));
    if (draw.Bonus > 0) {
        OwnerOf(state).ShowStatus(TStatusKind::DrawWithBonus, 0, draw.Bonus);
        if (draw.Gainer != 0) {
            AddScore(state, draw.Gainer, draw.Bonus);
        }
    } else {
        OwnerOf(state).ShowStatus(TStatusKind::Draw, 0, 0);
    }
    state.SideToMove = 0;
}

void EndRepeated(TGameState& state) {
    OwnerOf(state).ShowStatus(TStatusKind::RepetitionDraw, 0, 0);
    state.SideToMove = 0;
}

void SetTargets(TGameState& state, uint8_t offer) {
    int m = state.SideToMove;
    // The first target is the smallest distance offered, 1 or else 2, reached by walking a copy of
    // the mover's square; target 2 is one step further and only when that distance is offered too,
    // so offer 12 gives targets 2 and 3 squares ahead.
    int first = OfferContains(offer, 1) ? 1 : 2;
    state.TargetDistance = static_cast<uint8_t>(first);
    TPoint target = state.Pos[m];
    for (int i = 0; i < first; ++i) {
        AdvancePiece(state, target, m);
    }
    state.Target[1] = target;
    MakeNoSquare(state.Target[2]);
    if (OfferContains(offer, first + 1)) {
        AdvancePiece(state, target, m);
        state.Target[2] = target;
    }
}

TMoveResolution ResolveCommit(const TGameState& state, int distance) {
    int m = state.SideToMove;
    if (m == 0 || !OnBoard(state.Pos[1]) || !OnBoard(state.Pos[2])) {
        // With the game over or a piece off the board the result is a default resolution.
        return {};
    }
    return ResolveMove(RaceBoardOf(state), RacePositionOf(state.Pos[1], state.Pos[2]), m, distance);
}

void ApplyResolution(TGameState& state, const TMoveResolution& move) {
    int m = move.Mover;
    state.Pos[m] = RaceBoardOf(state).Squares[move.To].Square;
    // A win ends the game before the piece is frozen or the turn passes.
    if (move.Wins) {
        AddScore(state, m, move.Points);
        OwnerOf(state).ShowStatus(TStatusKind::Win, m, 0);
        OwnerOf(state).PlaySoundEffect("gong");
        state.SideToMove = 0;
        return;
    }
    state.PieceDirty[1] = true;
    state.PieceDirty[2] = true;
    // The piece stays drawn at its old pixel until the playback carries it on.
    state.Frozen[m] = true;
    state.SideToMove = static_cast<uint8_t>(OpponentOf(m));
}

// Works on a pair of squares, not the state: n plain steps, then the valve chain alone.
void ApplyMove(const TGameState& state, TPositionPair& pair, int m, int n) {
    TPoint& own = pair.Of(m);
    for (int i = 0; i < n; ++i) {
        StepAlongPath(own, m);
    }
    const TPoint& opponent = pair.Of(OpponentOf(m));
    if (!OnBoard(own) || !OnBoard(opponent)) {
        if (!OnBoard(own)) {
            // 40 bytes hold two ints, a space and the terminator: at most 24.
            char message[40];
            std::snprintf(message, sizeof message, "%d %d", int(own.X), int(own.Y));
            OwnerOf(state).Diagnostic(message);
        }
        return;
    }
    const TRaceBoard& board = RaceBoardOf(state);
    TRacePosition pos = RacePositionOf(pair.Pos1, pair.Pos2);
    // The plain steps are done; a move of no squares runs only the valve chain.
    ApplyRaceMove(board, pos, m, 0);
    own = board.Squares[pos.Index[m]].Square;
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
    // A square is marked for redraw only when a phase of one of its walls changed.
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
    // The animation goes on until ValveStep reaches 3.
    state.ValveAnimating = state.ValveStep != 3;
    state.PieceDirty[1] = true;
    state.PieceDirty[2] = true;
}

} // namespace

void OpenValves(TGameState& state) {
    // While valves move, a call only advances them a step.
    if (state.ValveAnimating) {
        StepValves(state);
        return;
    }
    // Nothing opens before a move is played back, or with both pieces on squares of one colour.
    if (state.AnimPlayer == 0 || state.At(state.Pos[1]).Colour == state.At(state.Pos[2]).Colour) {
        return;
    }
    // A corner or a home gives 0, which the walls without a valve match; their phase is never
    // drawn.
    const uint8_t open = OpenValveColour(state.At(state.Pos[state.AnimPlayer]).Colour);
    state.ValveStep = 1;
    // Valves of the mover's colour start opening at phase 1, fully open others start closing at 2,
    // the rest keep their phase.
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
        // A phase equal to the step rises one and any other nonzero phase falls one: an opening
        // valve goes 1, 2, 3 over steps 1 and 2, a closing one 2, 1, 0.
        if (phase == step) {
            return static_cast<uint8_t>(step + 1);
        }
        return phase != 0 ? static_cast<uint8_t>(phase - 1) : 0;
    });
    state.ValveStep = static_cast<uint8_t>(state.ValveStep + 1);
    FinishValveStep(state);
    if (!state.ValveAnimating) {
        OwnerOf(state).ValvesSettled(state);
    }
}
