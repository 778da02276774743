// Points, rectangles and the small integer helpers shared by the graphics code and the game.
#pragma once

#include <cstdint>

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and bottom are exclusive; a rectangle is empty when Left >= Right or Top >= Bottom.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    friend bool operator==(const TRect&, const TRect&) = default;
};

TPoint AddPoints(TPoint a, TPoint b);
TPoint SubtractPoints(TPoint a, TPoint b);
TRect OffsetRectBy(TRect r, TPoint p);
TRect OffsetRectBack(TRect r, TPoint p);
TRect MoveRectTo(TRect r, TPoint p);
int32_t RectWidth(const TRect& r);
int32_t RectHeight(const TRect& r);
bool IsRectEmpty(const TRect& r);
// The common part of two rectangles, or (0, 0, 0, 0) when they do not overlap.
TRect IntersectRects(const TRect& a, const TRect& b);
int32_t Clamp(int32_t value, int32_t low, int32_t high);
