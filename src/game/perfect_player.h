// The perfect player: the best distance of the current offer from the board's exact values.
#pragma once

#include "game/game_state.h"
#include "game/race_solver.h"

// The solution of the state's board, solved once per game (again only if the board changes).
const TRaceSolution& SolutionOf(TGameState& state);
// The distance the perfect player's proven strategy takes from the current targets.
int PerfectMove(TGameState& state);
