// The board: the serpentine path, its pixel geometry, the random layout and the start of a game.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// Position 0..55 along player 1's path: odd lanes run down, even lanes run up.
uint8_t PathIndex(TPoint square);
// PathIndex(to) - PathIndex(from): the gap between the pieces when from is player 1's.
int PathDistance(TPoint from, TPoint to);
// One step along the player's path, in place; reports a square that leaves the board.
void AdvancePiece(TGameState& state, TPoint& square, int player);
// The same step without a report; returns false when the square has left the board.
bool StepAlongPath(TPoint& square, int player);

bool OnBoard(TPoint square);
TPoint GoalOf(int player);

TPoint SquareOrigin(int x, int y);
int SquareWidth(int x);
TPoint PieceOrigin(TPoint square);
TPoint CaretOrigin(const TGameState& state, int k);

// Dividers beside the two home squares and the seven lane crossings never hold a valve; x is
// the lane left of the divider.
bool ValvePositionSkipped(int x, int y);

void GenerateBoard(TGameState& state);
void NewGame(TGameState& state);
