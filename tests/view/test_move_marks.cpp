// The offer's digits on the target squares and the trace of the last move: what is marked, and
// that the board shows it exactly there and only while it should.
#include <gtest/gtest.h>

#include "app/view/move_marks.h"
#include "game/board.h"
#include "game/playback.h"
#include "view_fixture.h"

using namespace viewtest;

namespace {

constexpr uint8_t DigitIndex(int distance) {
    return static_cast<uint8_t>(90 + distance - 1);
}
constexpr uint8_t DotIndex = 95;
constexpr uint8_t LeftArrowIndex = 96;
constexpr uint8_t RightArrowIndex = 97;

// Cells laid side by side, cell i filled with indices[i] inside a keyed one-pixel border.
TPX8SourceImage Strip(const char* name, const std::vector<std::pair<int, uint8_t>>& cells,
                      int height) {
    TPX8SourceImage image;
    image.Name = name;
    int width = 0;
    for (const auto& c : cells) {
        width += c.first;
    }
    image.Width = static_cast<uint16_t>(width);
    image.Height = static_cast<uint16_t>(height);
    image.Transparent = true;
    image.TransparentIndex = Key;
    image.Pixels.assign(size_t(width) * height, Key);
    int left = 0;
    for (const auto& [w, index] : cells) {
        for (int y = 1; y < height - 1; ++y) {
            for (int x = left + 1; x < left + w - 1; ++x) {
                image.Pixels[size_t(y) * width + x] = index;
            }
        }
        left += w;
    }
    return image;
}

TPX8FileWriter WithMarks() {
    using namespace MoveMarkCells;
    TPX8FileWriter writer = BoardImages();
    writer.AddImage(Strip(
        "offerdig",
        {{DigitWidth, DigitIndex(1)}, {DigitWidth, DigitIndex(2)}, {DigitWidth, DigitIndex(3)}},
        DigitHeight));
    writer.AddImage(Strip(
        "trace", {{DotSize, DotIndex}, {ArrowWidth, LeftArrowIndex}, {ArrowWidth, RightArrowIndex}},
        ArrowHeight));
    return writer;
}

// The distance whose digit the square shows, or 0.
int DigitShown(ViewRig& rig, TPoint square) {
    const TPoint at = AddPoints(OfferDigitOrigin(square), {3, 4});
    const uint8_t index = rig.At(at.X, at.Y);
    return index >= DigitIndex(1) && index <= DigitIndex(3) ? index - DigitIndex(1) + 1 : 0;
}

bool DotShown(ViewRig& rig, TPoint square) {
    const TPoint at = AddPoints(TraceDotOrigin(square), {2, 2});
    return rig.At(at.X, at.Y) == DotIndex;
}

uint8_t ArrowShown(ViewRig& rig, int lane, int row) {
    const TPoint at = AddPoints(CarryArrowOrigin(lane, row), {4, 3});
    return rig.At(at.X, at.Y);
}

void RedrawAll(ViewRig& rig) {
    rig.View->MarkAllSquaresDirty();
    rig.View->RedrawDirty();
}

} // namespace

TEST(OfferDigits, DrawnOnExactlyTheOfferedSquares) {
    struct Case {
        const char* Name;
        TPoint Target1;
        TPoint Target2; // X = 0: a single target
        uint8_t Distance;
    };
    const Case cases[] = {
        {"one or two", {1, 2}, {1, 3}, 1},
        {"two or three", {3, 5}, {3, 6}, 2},
        {"only three", {6, 7}, {0, 0}, 3},
        {"only one, across a lane end", {2, 7}, {0, 0}, 1},
        {"beside the other home", {8, 2}, {8, 3}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ViewRig rig(WithMarks());
        rig.State.Target[1] = c.Target1;
        rig.State.Target[2] = c.Target2;
        rig.State.TargetDistance = c.Distance;
        RedrawAll(rig);
        for (int x = 1; x <= BoardLanes; ++x) {
            for (int y = 1; y <= BoardRows; ++y) {
                const TPoint square{x, y};
                int expected = 0;
                if (square == c.Target1) {
                    expected = c.Distance;
                } else if (!IsNoSquare(c.Target2) && square == c.Target2) {
                    expected = c.Distance + 1;
                }
                EXPECT_EQ(DigitShown(rig, square), expected) << x << "," << y;
            }
        }
        // The move starts: the targets go, and their digits with them.
        StartPlayback(rig.State);
        rig.View->RedrawDirty();
        EXPECT_EQ(DigitShown(rig, c.Target1), 0);
        if (!IsNoSquare(c.Target2)) {
            EXPECT_EQ(DigitShown(rig, c.Target2), 0);
        }
    }
}

TEST(OfferDigits, AnOlderSpriteFileWithoutTheMarksStillDrawsTheBoard) {
    ViewRig rig; // the four board images only
    rig.State.Target[1] = {1, 2};
    rig.State.TargetDistance = 1;
    RedrawAll(rig);
    EXPECT_EQ(DigitShown(rig, {1, 2}), 0);
    EXPECT_EQ(rig.At(SquareOrigin(1, 2).X + 1, SquareOrigin(1, 2).Y + 1), BoardColours::Square[0]);
}

TEST(MoveTrace, WhatAScriptPassesAndWhichValvesCarried) {
    struct Step {
        TPoint From;
        TPoint To;
        bool Sound; // a sound event comes before this slide
    };
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        std::vector<TPoint> Squares;
        std::vector<TValveCarry> Carries;
    };
    const Case cases[] = {
        {"down a lane",
         {{{1, 2}, {1, 3}, false}, {{1, 3}, {1, 4}, false}},
         {{1, 2}, {1, 3}, {1, 4}},
         {}},
        // Changing lanes at a lane's end is a step of the path, not a valve.
        {"round a lane end",
         {{{1, 6}, {1, 7}, false}, {{1, 7}, {2, 7}, false}},
         {{1, 6}, {1, 7}, {2, 7}},
         {}},
        {"carried back two lanes",
         {{{5, 3}, {5, 4}, false}, {{5, 4}, {4, 4}, true}, {{4, 4}, {3, 4}, false}},
         {{5, 3}, {5, 4}, {4, 4}, {3, 4}},
         {{4, 4, -1}, {3, 4, -1}}},
        {"carried forward one lane",
         {{{6, 5}, {6, 4}, false}, {{6, 4}, {7, 4}, true}},
         {{6, 5}, {6, 4}, {7, 4}},
         {{6, 4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGameState state;
        for (const Step& s : c.Steps) {
            if (s.Sound) {
                AppendPause(state);
                AppendSound(state, "ouch");
            }
            AppendMove(state, 1, s.From, s.To);
        }
        AppendPause(state);
        const TMoveTrace trace = TraceOfScript(state);
        EXPECT_EQ(trace.Squares, c.Squares);
        EXPECT_EQ(trace.Carries, c.Carries);
    }
}

TEST(MoveTrace, DrawnOnThePassedSquaresAndTheCarryingValveUntilCleared) {
    ViewRig rig(WithMarks());
    TGameState& g = rig.State;
    g.Board[4][4].RightValve = 2;
    g.Board[5][4].LeftValve = 2;
    g.Pos[1] = {4, 4};
    TMoveTrace trace;
    trace.Squares = {{5, 2}, {5, 3}, {5, 4}, {4, 4}};
    trace.Carries = {{4, 4, -1}};
    RedrawAll(rig);
    rig.View->SetTrace(trace);
    // Setting the trace marks its squares for redrawing; nothing else is needed.
    rig.View->RedrawDirty();
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            const TPoint square{x, y};
            if (square == g.Pos[1]) {
                continue; // under the piece
            }
            EXPECT_EQ(DotShown(rig, square), trace.Passed(square)) << x << "," << y;
        }
    }
    EXPECT_EQ(ArrowShown(rig, 4, 4), LeftArrowIndex);
    // Either square beside the valve may be redrawn alone; the arrow stays over the valve.
    for (TPoint side : {TPoint{4, 4}, TPoint{5, 4}}) {
        g.At(side).Dirty = true;
        rig.View->RedrawDirty();
        EXPECT_EQ(ArrowShown(rig, 4, 4), LeftArrowIndex) << side.X;
    }
    EXPECT_NE(ArrowShown(rig, 3, 4), LeftArrowIndex);

    // Turned off, the squares are redrawn plain; turned on again, the marks come back.
    rig.View->SetTraceShown(false);
    rig.View->RedrawDirty();
    EXPECT_FALSE(DotShown(rig, {5, 3}));
    EXPECT_EQ(ArrowShown(rig, 4, 4), ValveIndex(0, 2));
    rig.View->SetTraceShown(true);
    rig.View->RedrawDirty();
    EXPECT_TRUE(DotShown(rig, {5, 3}));

    // The next move starts: the trace goes.
    rig.View->ClearTrace();
    rig.View->RedrawDirty();
    EXPECT_TRUE(rig.View->Trace().Empty());
    for (TPoint square : trace.Squares) {
        EXPECT_FALSE(DotShown(rig, square)) << square.X << "," << square.Y;
    }
    EXPECT_EQ(ArrowShown(rig, 4, 4), ValveIndex(0, 2));
}
