// The rules of the race as pure functions on path indices over a board prepared once per game.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/geometry.h"
#include "game/board_square.h"

// The path both pieces follow has 56 places; player 1 starts on the first and player 2 on the
// last, and each one's home is the other's goal.
constexpr int PathLength = 56;
constexpr int LastPathIndex = PathLength - 1;

// Sets of move distances: bit 2 one square, 4 two squares, 8 three squares.
constexpr uint8_t OfferNone = 0;
constexpr uint8_t OfferOne = 2;
constexpr uint8_t OfferOneTwo = 6;
constexpr uint8_t OfferTwoThree = 12;
constexpr uint8_t OfferUndecided = 14;

constexpr bool OfferContains(uint8_t offer, int distance) {
    return (offer & (1u << distance)) != 0;
}

// Position 0..55 along player 1's path: odd lanes run down, even lanes run up.
uint8_t PathIndex(TPoint square);
// PathIndex(to) - PathIndex(from): the gap between the pieces when from is player 1's.
int PathDistance(TPoint from, TPoint to);
// One step along the player's path, in place; returns false when the square has left the board.
bool StepAlongPath(TPoint& square, int player);
bool OnBoard(TPoint square);
TPoint GoalOf(int player);
constexpr int GoalIndexOf(int player) {
    return player == 1 ? LastPathIndex : 0;
}

// The board seen from the path: for every index its square, colour, the valves in its left and
// right walls and the index of the square beyond each of them.
struct TRaceSquare {
    TPoint Square;
    uint8_t Colour = 0;
    uint8_t Valve[2] = {0, 0};    // [0] the left valve, [1] the right one; 0 none
    int8_t Neighbour[2] = {0, 0}; // path index beyond that valve, -1 at the edges
};

struct TRaceBoard {
    std::array<TRaceSquare, PathLength> Squares{};
    bool Prepared = false;
};

TRaceBoard PrepareRaceBoard(const TBoard& board);
// Whether the prepared board still shows the colours and valves of `board`.
bool RaceBoardMatches(const TRaceBoard& race, const TBoard& board);

// Both pieces as path indices; Index[1] is player 1's, Index[2] player 2's.
struct TRacePosition {
    int Index[3] = {0, 0, LastPathIndex};
};

// The distances the mover may choose: 0, 2, 6, or 14 before the turn's draw.
uint8_t RaceOffer(const TRacePosition& pos, int mover);

// Everything a move does, worked out before anything is shown.
struct TMoveResolution {
    int Mover = 0;
    int Distance = 0;
    int From = 0;          // the mover's index before the move
    int Stepped = 0;       // after the plain steps
    int To = 0;            // after the valve chain
    int ChainStep = 0;     // lane step of the valve chain: -1 left, +1 right, 0 no chain
    bool Backward = false; // the chain runs towards the mover's home lane
    int LanesCrossed = 0;
    bool Wins = false;
    int Points = 0; // of a win
};

// The move of `distance` plain steps and its valve chain; a distance that would leave the path
// resolves to no move at all (Distance 0).
TMoveResolution ResolveMove(const TRaceBoard& board, const TRacePosition& pos, int mover,
                            int distance);
// The same move with only its end, for the look-ahead.
void ApplyRaceMove(const TRaceBoard& board, TRacePosition& pos, int mover, int distance);

// The draw when the pieces block each other: the bonus and who earns it (0 nobody).
struct TDrawResult {
    int Bonus = 0;
    int Gainer = 0;
};
TDrawResult RaceDraw(const TRacePosition& pos);

// The draw bonus for the travelled distances, and the points of a win when the loser still had
// `remaining` squares to go.
int DrawBonus(int travelled1, int travelled2);
int WinPoints(int remaining);

// The static value of a position, seen from player 1.
int32_t RaceLeafValue(const TRacePosition& pos);
