// A square of the board with its colour and the valves in its two side walls.
#pragma once

#include <cstdint>

#include "game/one_based.h"

constexpr int BoardLanes = 8;
constexpr int BoardRows = 7;

// Colours of squares: 0..3 the valve colours, then the fixed corners.
constexpr uint8_t ColourCorner = 4;
constexpr uint8_t ColourHome1 = 5;
constexpr uint8_t ColourHome2 = 6;

// The valves that a square of this colour opens: those of its own colour, whose value is the
// colour + 1. The corners and the homes open none, and give 0, the value of a wall without a
// valve.
constexpr uint8_t OpenValveColour(uint8_t colour) {
    return colour < ColourCorner ? static_cast<uint8_t>(colour + 1) : 0;
}

struct TBoardSquare {
    uint8_t Colour = 0;
    uint8_t LeftValve = 0; // 0 none, v = 1..4 a valve of colour v - 1
    uint8_t RightValve = 0;
    uint8_t LeftPhase = 0; // 0 closed .. 3 fully open
    uint8_t RightPhase = 0;
    bool Dirty = false;

    friend bool operator==(const TBoardSquare&, const TBoardSquare&) = default;
};

using TBoard = OneBased<OneBased<TBoardSquare, BoardRows>, BoardLanes>;
