// The exact value of every turn-start position of a board and the best distance of every offer.
#pragma once

#include <array>
#include <cstdint>

#include "game/race_rules.h"

// A turn-start position is both pieces' path indices and the side to move; the slots where both
// pieces would share a square are never used.
constexpr int SolverSlots = PathLength * PathLength * 2;

constexpr int SolverSlot(int index1, int index2, int mover) {
    return (index1 * PathLength + index2) * 2 + (mover - 1);
}

// How closely the values are solved, and how close two values must be to count as a tie.
constexpr double SolverTolerance = 1e-9;
// In-place sweeps before the solver takes the board for one whose cut-off games alternate.
constexpr int SolverSweepLimit = 300;
// The longest period of the cut-off games' values looked for, and how many lengths are played
// out before the mean over that longest period is taken as it stands.
constexpr int SolverLongestPeriod = 12;
constexpr int SolverLengthLimit = 20000;

struct TRaceSolution {
    // Player 1's expected points minus player 2's still to be won from each slot before the offer
    // is drawn, followed by one cell for every win: the signed points of a win when the loser had
    // r squares to go sit at WinCell(1, r) and WinCell(2, r).
    std::array<double, SolverSlots + 2 * PathLength> Value{};
    // Where each distance 1..3 leads from a slot: another slot or a win cell of Value.
    std::array<std::array<uint16_t, 3>, SolverSlots> Next{};
    // The offer the slot draws from: 0 drawn, 2, 6 or 14.
    std::array<uint8_t, SolverSlots> Offer{};
    // The best distance of the offer {1} or {1, 2} in the low four bits, of {2, 3} in the high
    // four.
    std::array<uint8_t, SolverSlots> Best{};
    // Sweeps the value iteration made.
    int Sweeps = 0;
    // The cut-off games' values come round again every Period lengths somewhere on this board
    // instead of settling (a loop both sides keep going); each value is then the mean over one
    // period.
    bool Alternating = false;
    int Period = 1;
};

constexpr int WinCell(int winner, int remaining) {
    return SolverSlots + (winner - 1) * PathLength + remaining;
}

// Solves every position of the board into `solution`, which is large: keep it off the stack.
void SolveRaceBoard(const TRaceBoard& board, TRaceSolution& solution);

double PositionValue(const TRaceSolution& solution, const TRacePosition& pos, int mover);
// Player 1's expected points after the mover plays `distance`; the distance must be offered.
double MoveValue(const TRaceSolution& solution, const TRacePosition& pos, int mover, int distance);
// The best distance of an offer of 2, 6 or 12 drawn in the position; 0 for any other offer.
int BestDistance(const TRaceSolution& solution, const TRacePosition& pos, int mover, uint8_t offer);
// Of two offered distances, the one the mover prefers: the shorter unless the longer is better
// by more than the tolerance.
int PreferredDistance(int mover, int shorter, double shorterValue, double longerValue);
