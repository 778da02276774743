// The board: a step with its diagnostic, the pixel geometry, the random layout and the prepared
// board the rules read.
#pragma once

#include <cstdint>
#include <functional>

#include "game/game_state.h"

// One step along the player's path, in place; reports a square that leaves the board.
void AdvancePiece(TGameState& state, TPoint& square, int player);

TPoint SquareOrigin(int x, int y);
int SquareWidth(int x);
TPoint PieceOrigin(TPoint square);
TPoint CaretOrigin(const TGameState& state, int k);

// Dividers beside the two home squares and the seven lane crossings never hold a valve; x is
// the lane left of the divider.
bool ValvePositionSkipped(int x, int y);

// Colours every square, lane by lane (x from 1 to 8) and row by row, with colourAt(x, y), and
// marks it for drawing.
void PlaceColours(TBoard& board, const std::function<uint8_t(int x, int y)>& colourAt);
// Puts a closed valve into every divider that may hold one, divider by divider (x from 1 to 7,
// the lane left of it) and row by row; valveAt(x, y) gives its value 1..4.
void PlaceValves(TBoard& board, const std::function<uint8_t(int x, int y)>& valveAt);

void GenerateBoard(TGameState& state);

// Prepares the rules' view of the board just laid out; done once per game.
void PrepareBoard(TGameState& state);
// The prepared board, prepared again first if the board has been changed since.
const TRaceBoard& RaceBoardOf(const TGameState& state);

// The squares of the rules' positions and back.
TRacePosition RacePositionOf(TPoint pos1, TPoint pos2);
