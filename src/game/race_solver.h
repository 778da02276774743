// The exact value of every turn-start position of a board, the best distance of every offer, and
// the proof that both are right.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/race_rules.h"

// A turn-start position is both pieces' path indices and the side to move; the slots where both
// pieces would share a square are never used.
constexpr int SolverSlots = PathLength * PathLength * 2;

constexpr int SolverSlot(int index1, int index2, int mover) {
    return (index1 * PathLength + index2) * 2 + (mover - 1);
}

// How far apart what player 1 is sure of and what player 2 can hold it to may lie for a board
// to count as proven, and how close two values must be to count as a tie.
constexpr double SolverTolerance = 1e-9;
// In-place sweeps of the value iteration at most; a board whose values have not settled by
// then is left to the proof rounds.
constexpr int SolverSweepLimit = 300;
// Rounds of proof at most before the discounted fall-back takes over.
constexpr int SolverRoundLimit = 8;

struct TRaceSolution {
    // Player 1's expected points minus player 2's still to be won from each slot before the offer
    // is drawn, a game that never ends counting 0, followed by one cell for every win: the signed
    // points of a win when the loser had r squares to go sit at WinCell(1, r) and WinCell(2, r).
    std::array<double, SolverSlots + 2 * PathLength> Value{};
    // Where each distance 1..3 leads from a slot: another slot or a win cell of Value.
    std::array<std::array<uint16_t, 3>, SolverSlots> Next{};
    // The offer the slot draws from: 0 drawn, 2, 6 or 14.
    std::array<uint8_t, SolverSlots> Offer{};
    // Both players' strategies: the distance of the offer {1} or {1, 2} in the low four bits, of
    // {2, 3} in the high four, of the side to move in each slot.
    std::array<uint8_t, SolverSlots> Best{};
    // Sweeps over the positions made, by the value iteration and by the proof together.
    int Sweeps = 0;
    // Rounds of proof made: each takes both strategies, works out exactly what the other side
    // can do against each of them, and compares.
    int Rounds = 0;
    // Whether the strategies were proven optimal: against every reply, player 1's strategy wins
    // at least Value - MaxGap and player 2's concedes at most Value + MaxGap, at every position,
    // with MaxGap within SolverTolerance.
    bool Proven = false;
    double MaxGap = 0;
    // Whether the proof needed the discounted fall-back.
    bool Discounted = false;
};

constexpr int WinCell(int winner, int remaining) {
    return SolverSlots + (winner - 1) * PathLength + remaining;
}

// How the solver may proceed; the defaults are the program's, tests shorten them to reach the
// fall-back.
struct TSolverLimits {
    int Sweeps = SolverSweepLimit;
    int Rounds = SolverRoundLimit;
};

// Solves every position of the board into `solution`, which is large: keep it off the stack.
void SolveRaceBoard(const TRaceBoard& board, TRaceSolution& solution,
                    const TSolverLimits& limits = {});

// The bytes a solve holds while it runs besides the solution.
std::size_t SolverWorkBytes();

double PositionValue(const TRaceSolution& solution, const TRacePosition& pos, int mover);
// Player 1's expected points after the mover plays `distance`; the distance must be offered.
double MoveValue(const TRaceSolution& solution, const TRacePosition& pos, int mover, int distance);
// The best distance of an offer of 2, 6 or 12 drawn in the position: the one the mover's optimal
// strategy plays; 0 for any other offer.
int BestDistance(const TRaceSolution& solution, const TRacePosition& pos, int mover, uint8_t offer);
