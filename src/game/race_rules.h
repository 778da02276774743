// The rules of the race as pure functions on path indices over a board prepared once per game.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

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

constexpr int OpponentOf(int player) {
    return 3 - player;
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
inline uint8_t RaceOffer(const TRacePosition& pos, int mover);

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
inline void ApplyRaceMove(const TRaceBoard& board, TRacePosition& pos, int mover, int distance);

// The draw when the pieces block each other: the bonus and who earns it (0 nobody).
struct TDrawResult {
    int Bonus = 0;
    int Gainer = 0;
};
TDrawResult RaceDraw(const TRacePosition& pos);

// The draw bonus for the travelled distances, and the points of a win when the loser still had
// `remaining` squares to go.
constexpr int DrawBonus(int travelled1, int travelled2) {
    const int d = travelled2 > travelled1 ? travelled2 - travelled1 : travelled1 - travelled2;
    return d * (d - 1) / 5;
}
int WinPoints(int remaining);

// The static value of a position, seen from player 1.
inline int32_t RaceLeafValue(const TRacePosition& pos);

// The look-ahead runs these millions of times a decision, so they are defined here where the
// search can inline them.

inline uint8_t RaceOffer(const TRacePosition& pos, int mover) {
    int p1 = pos.Index[1];
    int p2 = pos.Index[2];
    if (p1 == GoalIndexOf(1) || p2 == GoalIndexOf(2)) {
        return OfferNone;
    }
    // A move never lands on or beyond the opponent while the pieces have not passed each other.
    int gap = p2 - p1;
    if (gap > 0 && gap < 4) {
        return gap == 1 ? OfferNone : gap == 2 ? OfferOne : OfferOneTwo;
    }
    // Within two squares of its goal a piece is never offered a step past it.
    int toGo = mover == 1 ? LastPathIndex - p1 : p2;
    if (toGo <= 2) {
        return toGo == 1 ? OfferOne : OfferOneTwo;
    }
    return OfferUndecided;
}

// The wall (0 left, 1 right) towards the mover's home lane.
constexpr int ValveBackSide(int mover) {
    return mover == 1 ? 0 : 1;
}

// Whether the piece on `from` passes the valve in its `side` wall: the valve has the open colour
// and the opponent does not stand beyond it.
inline bool PassesValve(const TRaceBoard& board, int from, int side, uint8_t open, int opponent) {
    const TRaceSquare& s = board.Squares[from];
    return s.Valve[side] == open && s.Neighbour[side] != opponent;
}

// The valve chain from `own`: backward first, then forward. Returns the side taken (-1 none) and
// moves `own` to where the chain ends, adding the lanes crossed to `lanes`.
inline int RunValveChain(const TRaceBoard& board, int& own, int mover, int opponent, int& lanes) {
    // The valves open for the mover are those of the colour the opponent stands on; a corner or
    // a home opens none.
    const uint8_t open = OpenValveColour(board.Squares[opponent].Colour);
    if (open == 0) {
        return -1;
    }
    int back = ValveBackSide(mover);
    int side = PassesValve(board, own, back, open, opponent)       ? back
               : PassesValve(board, own, 1 - back, open, opponent) ? 1 - back
                                                                   : -1;
    if (side < 0) {
        return side;
    }
    do {
        own = board.Squares[own].Neighbour[side];
        ++lanes;
    } while (PassesValve(board, own, side, open, opponent));
    return side;
}

inline void ApplyRaceMove(const TRaceBoard& board, TRacePosition& pos, int mover, int distance) {
    int& own = pos.Index[mover];
    own += mover == 1 ? distance : -distance;
    int lanes = 0;
    RunValveChain(board, own, mover, pos.Index[OpponentOf(mover)], lanes);
}

inline int32_t RaceLeafValue(const TRacePosition& pos) {
    const int32_t travelled1 = pos.Index[1];
    const int32_t travelled2 = LastPathIndex - pos.Index[2];
    // diff: how much further player 1 has travelled than player 2.
    const int32_t diff = travelled1 - travelled2;
    if (pos.Index[2] - pos.Index[1] > 0) {
        // The draw bonus the present distances would earn, signed by who would get it.
        const int32_t bonus = DrawBonus(travelled1, travelled2);
        return diff < 0 ? -bonus : bonus;
    }
    // The pieces have passed: the race decides.
    const int32_t v = (std::abs(diff) - 1) * diff;
    return diff > 0 ? v + 100 : diff < 0 ? v - 100 : v;
}
