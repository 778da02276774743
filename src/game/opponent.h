// The computer opponent: an expectation-weighted look-ahead over the random offers.
#pragma once

#include <cstdint>

#include "game/moves.h"

constexpr int32_t BestForPlayer2 = -2147483647;
constexpr int32_t BestForPlayer1 = 2147483647;

// The distance the computer takes.
int ChooseMove(TGameState& state, int player);
int32_t SearchValue(const TGameState& state, TPositionPair pair, int mover, int depth);
int32_t LeafValue(const TPositionPair& pair);
// How the values e1, e2, e3 of distances 1, 2, 3 combine for an offer of 2, 6 or 14.
int32_t CombineValues(uint8_t offer, int mover, int32_t e1, int32_t e2, int32_t e3);
