// The board view: static parts, squares, valves, pieces, carets, and only damage presented.
#include <gtest/gtest.h>

#include "game/board.h"
#include "game/moves.h"
#include "game/playback.h"
#include "game/turn_flow.h"
#include "px8/px8_exception.h"
#include "px8/px8_stream.h"
#include "view_fixture.h"

using namespace viewtest;

namespace {

void Static(ViewRig& rig) {
    TPX8ImageData& s = *rig.View->BoardSurface();
    FillBackground(s);
    DrawBoardFrames(s);
    rig.View->DrawTitle(s);
}

} // namespace

TEST(BoardView, TheStaticParts) {
    ViewRig rig;
    Static(rig);
    struct Case {
        TPoint At;
        uint8_t Index;
    };
    const Case cases[] = {
        {{0, 0}, BoardColours::Background},
        {{491, 432}, BoardColours::Background},
        {{101, 98}, BoardColours::OuterFrame},
        {{104, 300}, BoardColours::OuterFrame},
        {{487, 401}, BoardColours::OuterFrame},
        {{105, 102}, BoardColours::Black},
        {{109, 300}, BoardColours::Black},
        {{483, 397}, BoardColours::Black},
        {{108, 105}, BoardColours::InnerFrame},
        {{480, 394}, BoardColours::InnerFrame},
        {{110, 300}, BoardColours::Background},
        {{100, 97}, BoardColours::Background},
        {{488, 402}, BoardColours::Background},
        {{14, 6}, TitleIndex},
        {{214, 79}, TitleIndex},
        {{215, 50}, BoardColours::Background},
        {{100, 79}, TitleIndex},
        {{100, 80}, BoardColours::Background},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rig.At(c.At.X, c.At.Y), c.Index) << c.At.X << "," << c.At.Y;
    }
}

TEST(BoardView, ASquareWithItsOutlineColourAndValves) {
    ViewRig rig;
    TGameState& g = rig.State;
    g.Board[3][4].Colour = 2;
    g.Board[2][4].RightValve = g.Board[3][4].LeftValve = 4;
    g.Board[2][4].RightPhase = g.Board[3][4].LeftPhase = 3;
    g.Board[3][4].RightValve = g.Board[4][4].LeftValve = 1;
    g.Board[3][4].RightPhase = g.Board[4][4].LeftPhase = 1;
    rig.View->DrawSquare(3, 4);
    TPoint o = SquareOrigin(3, 4);                    // (200, 229), 47 wide
    EXPECT_EQ(rig.At(o.X + 23, o.Y + 20), 216);       // yellow
    EXPECT_EQ(rig.At(o.X, o.Y), BoardColours::Black); // outline corners
    EXPECT_EQ(rig.At(o.X + 47, o.Y + 41), BoardColours::Black);
    EXPECT_EQ(rig.At(o.X + 46, o.Y + 41), BoardColours::Black);
    EXPECT_EQ(rig.At(o.X + 10, o.Y + 1), 216);
    // The left valve (value 4, open) from x = left - 5, the right one (value 1, phase 1) from
    // x = left + w - 5; each cell keeps its keyed border, so look inside it.
    EXPECT_EQ(rig.At(o.X - 5 + 1, o.Y + 2), ValveIndex(3, 4));
    EXPECT_EQ(rig.At(o.X - 5 + 9, o.Y + 39), ValveIndex(3, 4));
    EXPECT_EQ(rig.At(o.X + 47 - 5 + 5, o.Y + 20), ValveIndex(1, 1));
    EXPECT_EQ(rig.At(o.X + 47 - 5, o.Y + 20), 216); // the keyed border shows the square beneath
}

TEST(BoardView, TheColoursOfEverySquare) {
    ViewRig rig;
    for (int x = 2; x <= 7; ++x) {
        for (int y = 2; y <= 6; ++y) {
            rig.State.Board[x][y].Colour = static_cast<uint8_t>((x + y) % 4);
        }
    }
    for (int x = 1; x <= 8; ++x) {
        for (int y = 1; y <= 7; ++y) {
            rig.View->DrawSquare(x, y);
            TPoint o = SquareOrigin(x, y);
            int w = SquareWidth(x);
            uint8_t colour = rig.State.Board[x][y].Colour;
            // Away from the markers and bars: the right half of the bottom strip.
            EXPECT_EQ(rig.At(o.X + w / 2 + 4, o.Y + 39), BoardColours::Square[colour])
                << x << "," << y;
        }
    }
}

TEST(BoardView, RowOneBarsCapsAndHomeMarkers) {
    ViewRig rig;
    for (int x = 1; x <= 8; ++x) {
        for (int y : {1, 7}) {
            rig.View->DrawSquare(x, y);
        }
    }
    struct Case {
        TPoint At;
        uint8_t Index;
    };
    TPoint one = SquareOrigin(1, 1);    // (109, 106), 44 wide
    TPoint two = SquareOrigin(2, 1);    // (153, 106)
    TPoint three7 = SquareOrigin(3, 7); // (200, 352)
    TPoint marker1 = PieceOrigin({1, 1});
    TPoint marker2 = PieceOrigin({8, 1});
    const Case cases[] = {
        // The solid bar right of (1, 1): x from l + w - 3 to l + w + 3, rows t .. t + 40.
        {{one.X + 44 - 3, one.Y + 20}, BoardColours::Black},
        {{one.X + 44 + 3, one.Y + 40}, BoardColours::Black},
        {{one.X + 44 + 4, one.Y + 20}, BoardColours::Square[0]},
        // The cap above lane 2's top edge: 7 long from l - 3 at t - 1.
        {{two.X - 3, two.Y - 1}, BoardColours::Black},
        {{two.X + 3, two.Y - 1}, BoardColours::Black},
        // The cap at the bottom right of lane 2 in row 1 (the 2|3 crossing): 5 long.
        {{two.X + 47 - 2, two.Y + 40}, BoardColours::Black},
        // Row 7 of lane 3: the cap below its left divider, 7 long at t + 42.
        {{three7.X - 3, three7.Y + 42}, BoardColours::Black},
        {{three7.X + 3, three7.Y + 42}, BoardColours::Black},
        // Home markers.
        {{marker1.X + 17, marker1.Y + 17}, HomeMarkerIndex},
        {{marker2.X + 17, marker2.Y + 17}, HomeMarkerIndex},
        {{marker1.X, marker1.Y}, BoardColours::Square[ColourHome1]},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rig.At(c.At.X, c.At.Y), c.Index) << c.At.X << "," << c.At.Y;
    }
}

TEST(BoardView, PiecesFrozenSlidingAndResting) {
    ViewRig rig;
    TGameState& g = rig.State;
    Static(rig);
    rig.View->MarkAllSquaresDirty();
    g.PieceDirty[1] = g.PieceDirty[2] = true;
    g.Facing[1] = 4;
    g.Facing[2] = 9;
    rig.View->RedrawDirty();
    TPoint p1 = PieceOrigin(g.Pos[1]);
    TPoint p2 = PieceOrigin(g.Pos[2]);
    EXPECT_EQ(rig.At(p1.X + 17, p1.Y + 17), PieceIndex(4, 0));
    EXPECT_EQ(rig.At(p2.X + 17, p2.Y + 17), PieceIndex(9, 1));
    // The icons beside the score panel: column 3 of row 0 and column 9 of row 1, from 3 rows
    // into the cell, 29 high.
    EXPECT_EQ(rig.At(453 + 17, 39 + 10), PieceIndex(3, 0));
    EXPECT_EQ(rig.At(453 + 17, 67 + 10), PieceIndex(9, 1));
    EXPECT_EQ(rig.At(453 + 17, 67 + 29), BoardColours::Background);

    g.Frozen[1] = true;
    g.FrozenPixel[1] = {300, 300};
    g.AnimPlayer = 2;
    g.AnimPixel = {200, 150};
    g.PieceDirty[1] = g.PieceDirty[2] = true;
    rig.View->RedrawDirty();
    EXPECT_EQ(rig.At(300 + 17, 300 + 17), PieceIndex(4, 0));
    EXPECT_EQ(rig.At(200 + 17, 150 + 17), PieceIndex(9, 1));
    EXPECT_FALSE(g.PieceDirty[1] || g.PieceDirty[2]);
}

TEST(BoardView, CaretFramesRunUpAndDown) {
    struct Case {
        uint8_t CaretFrame;
        int Shown;
    };
    const Case cases[] = {{0, 0}, {3, 3}, {4, 4}, {5, 3}, {6, 2}, {7, 1}};
    for (const Case& c : cases) {
        ViewRig rig;
        rig.State.Target[1] = {1, 3};
        rig.State.Target[2] = {1, 4};
        rig.State.CaretFrame = c.CaretFrame;
        rig.State.Board[1][3].Dirty = rig.State.Board[1][4].Dirty = true;
        rig.View->RedrawDirty();
        for (int k = 1; k <= 2; ++k) {
            TPoint caret = CaretOrigin(rig.State, k);
            EXPECT_EQ(rig.At(caret.X + 10, caret.Y + 10), CaretIndex(c.Shown))
                << int(c.CaretFrame) << " target " << k;
        }
    }
}

TEST(BoardView, OnlyDamageIsPresented) {
    ViewRig rig;
    Static(rig);
    rig.View->MarkAllSquaresDirty();
    rig.State.PieceDirty[1] = rig.State.PieceDirty[2] = true;
    rig.View->RefreshBoard();
    // Everything drawn so far reached the screen, through the library's palette.
    EXPECT_EQ(rig.Screen.Pixel(0, 0), rig.Shown(BoardColours::Background));
    EXPECT_EQ(rig.Screen.Pixel(102, 99), rig.Shown(BoardColours::OuterFrame));
    TPoint o = SquareOrigin(4, 4);
    EXPECT_EQ(rig.Screen.Pixel(o.X + 20, o.Y + 20), rig.Shown(BoardColours::Square[0]));
    EXPECT_FALSE(rig.View->BoardSurface()->HasDamage());

    // Nothing dirty: nothing presented.
    rig.Screen.DC()->ResetWrittenBounds();
    rig.View->RefreshBoard();
    EXPECT_TRUE(IsRectEmpty(rig.Screen.DC()->WrittenBounds()));

    // One dirty square without valves: only its outline box reaches the screen.
    rig.State.Board[4][4].Dirty = true;
    rig.View->RefreshBoard();
    TRect written = rig.Screen.DC()->WrittenBounds();
    EXPECT_EQ(written, (TRect{o.X, o.Y, o.X + 48, o.Y + 42}));
}

TEST(BoardView, AMoveHalfwayDrawsThePieceHalfway) {
    ViewRig rig;
    TGameState& g = rig.State;
    uint32_t now = 1000;
    // The clock the test moves, and the view redrawn as the window would on every tick.
    struct Owner : TGameOwner {
        Owner(uint32_t& clock, ViewRig& r) : Clock(clock), Rig(r) {}
        uint32_t TickCount() override { return Clock; }
        void RefreshBoard() override { Rig.View->RefreshBoard(); }
        uint32_t& Clock;
        ViewRig& Rig;
    } owner(now, rig);
    SetOwner(g, &owner);
    Static(rig);
    rig.View->MarkAllSquaresDirty();
    g.PieceDirty[1] = g.PieceDirty[2] = true;
    rig.View->RefreshBoard();
    g.SideToMove = 1;
    SetTargets(g, OfferOneTwo);
    CommitMove(g, 1); // (1, 1) to (1, 2)
    now += 300;
    tmrTickTimer(g);
    TPoint a = PieceOrigin({1, 1});
    TPoint b = PieceOrigin({1, 2});
    TPoint half{a.X, a.Y + (b.Y - a.Y) / 2};
    EXPECT_EQ(g.AnimPixel, half);
    EXPECT_EQ(rig.Screen.Pixel(half.X + 17, half.Y + 1), rig.Shown(PieceIndex(6, 0)));
    // The piece's old place shows the home marker again where the piece has left it.
    EXPECT_EQ(rig.Screen.Pixel(a.X + 17, a.Y + 1), rig.Shown(HomeMarkerIndex));
}

TEST(BoardView, AMissingImageFailsTheView) {
    TPX8FileWriter writer;
    writer.SetPalette(TestPalette());
    TPX8SourceImage pieces;
    pieces.Name = "pieces";
    pieces.Width = 595;
    pieces.Height = 70;
    pieces.Pixels.assign(595 * 70, 1);
    writer.AddImage(pieces);
    TPX8Library library;
    library.OpenStream(std::make_unique<TPX8MemoryStream>(writer.Bytes()), "short.px8");
    TGameState state;
    const TPlayerNames names;
    EXPECT_THROW({ TBoardView view(library, state, names); }, PX8Exception);
    // Everything the failed view took was given back.
    EXPECT_EQ(library.Images->Count, 0);
}
