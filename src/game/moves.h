// The rules on the game state: offers and moves on squares, a move's effect on the game, the
// draw, the targets, and the valve animation.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// Both players' squares, for the look-ahead; the board comes from the game state.
struct TPositionPair {
    TPoint Pos1;
    TPoint Pos2;

    TPoint& Of(int player) { return player == 1 ? Pos1 : Pos2; }
    const TPoint& Of(int player) const { return player == 1 ? Pos1 : Pos2; }
};

uint8_t OfferMoves(TPoint pos1, TPoint pos2, int mover);
// Highlights the squares that the offer (2, 6 or 12) lets the side to move reach by plain steps.
void SetTargets(TGameState& state, uint8_t offer);
// The offer of the current turn, rebuilt from the targets: 2, 6 or 12, or 0 without targets.
uint8_t OfferFromTargets(const TGameState& state);
// The distance of target 1 or 2 of the offer: target 2 lies one square beyond target 1.
int DistanceOfTarget(const TGameState& state, int target);
// The offered target (1 or 2) at that distance; 0 when none is offered there.
int TargetOfDistance(const TGameState& state, int distance);
void ApplyMove(const TGameState& state, TPositionPair& pair, int mover, int distance);

// The move of `distance` for the side to move, worked out on the state's board.
TMoveResolution ResolveCommit(const TGameState& state, int distance);
// What a resolved move does to the game at once: the mover's square, on a win the score, the
// status and the gong, and the side to move.
void ApplyResolution(TGameState& state, const TMoveResolution& move);
// Ends the game drawn, scoring the bonus of the blocked pieces.
void EndDrawn(TGameState& state);
// Ends the game drawn because a turn-start position has come round the third time: nobody
// scores.
void EndRepeated(TGameState& state);

void OpenValves(TGameState& state);
void StepValves(TGameState& state);
