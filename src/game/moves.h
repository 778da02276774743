// The rules of a turn: offers, the move with its valve shortcuts, wins, draws, and the valves.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// Sets of move distances: bit 2 one square, 4 two squares, 8 three squares.
constexpr uint8_t OfferNone = 0;
constexpr uint8_t OfferOne = 2;
constexpr uint8_t OfferOneTwo = 6;
constexpr uint8_t OfferTwoThree = 12;
constexpr uint8_t OfferUndecided = 14;

constexpr bool OfferContains(uint8_t offer, int distance) {
    return (offer & (1u << distance)) != 0;
}

// Both players' squares, for the look-ahead; the board comes from the game state.
struct TPositionPair {
    TPoint Pos1;
    TPoint Pos2;

    TPoint& Of(int player) { return player == 1 ? Pos1 : Pos2; }
    const TPoint& Of(int player) const { return player == 1 ? Pos1 : Pos2; }
};

uint8_t OfferMoves(TPoint pos1, TPoint pos2, int mover);
void StartTurn(TGameState& state);
// Highlights the squares that the offer (2, 6 or 12) lets the side to move reach by plain steps.
void SetTargets(TGameState& state, uint8_t offer);
void CommitMove(TGameState& state, int distance);
void ApplyMove(const TGameState& state, TPositionPair& pair, int mover, int distance);
void OpenValves(TGameState& state);
void StepValves(TGameState& state);

// The draw bonus for the travelled distances b and c, and the points of a win when the loser
// still had d squares to go.
int DrawBonus(int travelled1, int travelled2);
int WinPoints(int remaining);
