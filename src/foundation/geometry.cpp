// Points, rectangles and the small integer helpers.
#include "foundation/geometry.h"

#include <algorithm>

TPoint AddPoints(TPoint a, TPoint b) {
    return {a.X + b.X, a.Y + b.Y};
}

TPoint SubtractPoints(TPoint a, TPoint b) {
    return {a.X - b.X, a.Y - b.Y};
}

TRect OffsetRectBy(TRect r, TPoint p) {
    return {r.Left + p.X, r.Top + p.Y, r.Right + p.X, r.Bottom + p.Y};
}

TRect OffsetRectBack(TRect r, TPoint p) {
    return {r.Left - p.X, r.Top - p.Y, r.Right - p.X, r.Bottom - p.Y};
}

// Keeps the size and moves the top-left to p: {1, 2, 5, 6} moved to (10, 10) gives {10, 10, 14,
// 14}.
TRect MoveRectTo(TRect r, TPoint p) {
    return {p.X, p.Y, p.X + RectWidth(r), p.Y + RectHeight(r)};
}

int32_t RectWidth(const TRect& r) {
    return r.Right - r.Left;
}

int32_t RectHeight(const TRect& r) {
    return r.Bottom - r.Top;
}

bool IsRectEmpty(const TRect& r) {
    return r.Left >= r.Right || r.Top >= r.Bottom;
}

// Overlap is the larger left and top against the smaller right and bottom: {0, 0, 10, 10} and {5,
// 5, 20, 20} give {5, 5, 10, 10}.
TRect IntersectRects(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (IsRectEmpty(r)) {
        return {0, 0, 0, 0};
    }
    return r;
}

// With low above high, values below low give low and every other value gives high.
int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    if (value < low) {
        return low;
    }
    if (value > high) {
        return high;
    }
    return value;
}
