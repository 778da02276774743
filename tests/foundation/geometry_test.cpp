// The point and rectangle helpers and Clamp, on the values the drawing code depends on.
#include "foundation/geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Geometry, RectangleHelpers) {
    // TRect values read as left, top, right, bottom: this one is 201 wide and 74 high, as
    // RectWidth and RectHeight confirm below.
    const TRect title{0, 0, 201, 74};
    const struct {
        const char* Name;
        TRect Got;
        TRect Want;
    } cases[] = {
        {"the title moved to its place", MoveRectTo(title, {14, 6}), {14, 6, 215, 80}},
        {"moved keeps an inverted size", MoveRectTo({10, 10, 4, 2}, {1, 1}), {1, 1, -5, -7}},
        {"moved to a negative point", MoveRectTo({3, 4, 8, 10}, {-2, -3}), {-2, -3, 3, 3}},
        {"offset by a point", OffsetRectBy({1, 2, 3, 4}, {10, -20}), {11, -18, 13, -16}},
        {"offset back", OffsetRectBack({11, -18, 13, -16}, {10, -20}), {1, 2, 3, 4}},
        {"overlapping parts", IntersectRects({0, 0, 10, 10}, {5, -5, 20, 5}), {5, 0, 10, 5}},
        {"touching edges share nothing", IntersectRects({0, 0, 10, 10}, {10, 0, 20, 10}), {}},
        {"apart", IntersectRects({0, 0, 1, 1}, {-5, -5, -1, -1}), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Got, c.Want) << c.Name;
    }
    EXPECT_EQ(RectWidth({14, 6, 215, 80}), 201);
    EXPECT_EQ(RectHeight({14, 6, 215, 80}), 74);
    // Width is right minus left with no clamping, so an inverted rectangle reports -3.
    EXPECT_EQ(RectWidth({5, 0, 2, 0}), -3);
    // Empty means a width or height of zero or less, including the inverted {3, 0, 2, 5}.
    EXPECT_TRUE(IsRectEmpty({0, 0, 0, 5}));
    EXPECT_TRUE(IsRectEmpty({0, 5, 5, 5}));
    EXPECT_TRUE(IsRectEmpty({3, 0, 2, 5}));
    EXPECT_FALSE(IsRectEmpty({0, 0, 1, 1}));
}

TEST(Geometry, PointHelpers) {
    EXPECT_EQ(AddPoints({3, -4}, {10, 20}), (TPoint{13, 16}));
    EXPECT_EQ(SubtractPoints({3, -4}, {10, 20}), (TPoint{-7, -24}));
    EXPECT_EQ(SubtractPoints(AddPoints({7, 9}, {-2, 5}), {-2, 5}), (TPoint{7, 9}));
}

TEST(Geometry, Clamp) {
    const struct {
        int32_t Value, Low, High, Want;
    } cases[] = {
        {5, 0, 1, 1}, {-2, 0, 1, 0},          {1, 0, 1, 1},          {0, 0, 1, 0},
        {7, 7, 7, 7}, {INT32_MIN, -3, 3, -3}, {INT32_MAX, -3, 3, 3},
    };
    // The bounds are inclusive, and the extreme int32_t values come back as the nearer bound.
    for (const auto& c : cases) {
        EXPECT_EQ(Clamp(c.Value, c.Low, c.High), c.Want)
            << c.Value << " in " << c.Low << ".." << c.High;
    }
}

} // namespace
