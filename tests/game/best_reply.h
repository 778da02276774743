// An independent check of a solved board's strategies: the exact best reply to one side's
// strategy, worked out the textbook way rather than the solver's.
#pragma once

#include <vector>

#include "game/race_solver.h"

// What `replier` can make of every slot (player 1's points minus player 2's) when the other side
// plays its strategy from solution.Best and a game that never ends scores 0. The sets of slots
// in which the replier can keep the game going for ever are found and each is given the choice
// of staying (0 points) beside its ways out; what is left always ends, so its values are
// unique. Slots where nothing is to be played hold their draw points, unused slots 0.
std::vector<double> BestReplyValues(const TRaceSolution& solution, int replier);

// Player 1's points of the drawn slot, worked out from the rules.
double DrawnSlotValue(int slot);
