// What the board shows beyond the pieces: the offer's distances on its targets and the trace of
// the last move (the squares it passed, the valves that carried it).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/geometry.h"
#include "game/game_state.h"

// Cells of the image "offerdig" (the digits 1, 2, 3 side by side) and of "trace" (a dot, an
// arrow pointing left, an arrow pointing right).
namespace MoveMarkCells {
constexpr int32_t DigitWidth = 7;
constexpr int32_t DigitHeight = 9;
constexpr int32_t DotSize = 5;
constexpr int32_t ArrowWidth = 9;
constexpr int32_t ArrowHeight = 7;
} // namespace MoveMarkCells

// A valve that carried the piece: the divider between lanes Lane and Lane + 1 in Row, crossed
// to the left (Direction -1) or to the right (+1).
struct TValveCarry {
    int Lane = 0;
    int Row = 0;
    int Direction = 0;
    bool operator==(const TValveCarry&) const = default;
};

struct TMoveTrace {
    // Every square the piece stood on during the move, its start and its end included, in order.
    std::vector<TPoint> Squares;
    std::vector<TValveCarry> Carries;

    bool Empty() const { return Squares.empty(); }
    bool Passed(TPoint square) const;
    // The carry through the divider on the left (or right) of this square, if any.
    const TValveCarry* CarryBeside(TPoint square, bool rightSide) const;
};

// The trace of the move whose script the state holds: its slides, the ones after the move's sound
// being the hops through valves.
TMoveTrace TraceOfScript(const TGameState& state);

// Where the distance digit of a target square and a square's trace dot are drawn.
TPoint OfferDigitOrigin(TPoint square);
TPoint TraceDotOrigin(TPoint square);
// Where the arrow on the divider between lanes and lane + 1 is drawn in that row.
TPoint CarryArrowOrigin(int lane, int row);
