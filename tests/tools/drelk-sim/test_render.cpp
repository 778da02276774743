// Renders of replayed games with the shipped artwork: squares, pieces, carets, valves and texts.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/view/board_view.h"
#include "game/board.h"
#include "game/playback.h"
#include "game/turn_flow.h"
#include "platform/display_services.h"
#include "px8/px8_library.h"
#include "render.h"

namespace {

GameRecord Sample(const char* name) {
    std::ifstream in(std::string(REPLAY_SAMPLES) + "/" + name + ".json");
    std::stringstream s;
    s << in.rdbuf();
    return ParseGameRecord(s.str());
}

struct Rendered {
    explicit Rendered(const char* sample, uint64_t tick, std::u16string name1 = u"Player 1",
                      std::u16string name2 = u"Player 2") {
        RenderRequest request;
        request.Tick = tick;
        request.Names[0] = std::move(name1);
        request.Names[1] = std::move(name2);
        request.LibraryFile = DRELK_PX8_FILE;
        Session = std::make_unique<RenderSession>(request);
        Session->Run(Sample(sample));
        Picture = Session->Picture();
        Palette = GetPaletteEntries(Session->Library().GetHPal());
    }

    uint32_t At(TPoint p) const { return Picture.Pixels[size_t(p.Y) * Picture.Width + p.X]; }
    uint32_t Colour(uint8_t index) const { return PixelOf(Palette[index]); }
    TGameState& State() { return Session->State(); }

    // Whether the picture shows the cell of a keyed library image at `place`: every pixel of
    // the cell that is not the key shows that pixel's colour.
    ::testing::AssertionResult ShowsCell(const char* image, TRect cell, TPoint place) {
        TPX8Library& library = Session->Library();
        TImageNode* node = library.LoadImage(image);
        TPX8ImageData& data = *library.GetImageData(node);
        int inked = 0;
        for (int32_t y = cell.Top; y < cell.Bottom; ++y) {
            const uint8_t* row = data.StartLine(cell.Left, y);
            for (int32_t x = cell.Left; x < cell.Right; ++x) {
                uint8_t v = row[x - cell.Left];
                if (data.Transparent && v == data.TransparentIndex) {
                    continue;
                }
                ++inked;
                TPoint p{place.X + x - cell.Left, place.Y + y - cell.Top};
                if (At(p) != Colour(v)) {
                    data.UnlockSegment(cell.Left, y);
                    library.ReleaseImage(node);
                    return ::testing::AssertionFailure() << image << " pixel (" << x << "," << y
                                                         << ") not at " << p.X << "," << p.Y;
                }
            }
            data.UnlockSegment(cell.Left, y);
        }
        library.ReleaseImage(node);
        if (inked == 0) {
            return ::testing::AssertionFailure() << image << " cell has no ink";
        }
        return ::testing::AssertionSuccess();
    }

    // The pixels of a rectangle of the picture.
    std::vector<uint32_t> Region(const TRect& r) const {
        std::vector<uint32_t> out;
        for (int32_t y = r.Top; y < r.Bottom; ++y) {
            for (int32_t x = r.Left; x < r.Right; ++x) {
                out.push_back(At({x, y}));
            }
        }
        return out;
    }

    // Sets a side's level, as the panel shows it.
    static void Level(Rendered& r, int player, uint8_t level) { r.State().Level[player] = level; }

    std::unique_ptr<RenderSession> Session;
    RenderedPicture Picture;
    std::vector<PALETTEENTRY> Palette;
};

constexpr TRect StatusStrip{52, 405, 52 + 387, 405 + 25};
constexpr TRect ScorePanel{218, 40, 218 + 225, 40 + 56};

TRect PieceCell(const TGameState& state, int k) {
    int32_t x = 35 * state.Facing[k];
    int32_t y = 35 * (k - 1);
    return {x, y, x + 35, y + 35};
}

} // namespace

TEST(Render, EverySquareShowsItsColour) {
    Rendered r("computer-vs-computer", 400);
    for (int x = 1; x <= 8; ++x) {
        for (int y = 1; y <= 7; ++y) {
            TPoint o = SquareOrigin(x, y);
            // Left of the pieces and below the markers, right of the valve.
            TPoint p{o.X + 8, o.Y + 39};
            uint8_t colour = r.State().Board[x][y].Colour;
            EXPECT_EQ(r.At(p), r.Colour(BoardColours::Square[colour])) << x << "," << y;
        }
    }
}

TEST(Render, RestingPiecesAndTheirIcons) {
    // At tick 27 of the computer game the second move has just been committed; player 2 rests.
    Rendered r("computer-vs-computer", 27);
    TGameState& g = r.State();
    ASSERT_TRUE(g.Playing);
    ASSERT_EQ(g.AnimPlayer, 0);
    EXPECT_TRUE(r.ShowsCell("pieces", PieceCell(g, 2), PieceOrigin(g.Pos[2])));
    EXPECT_TRUE(r.ShowsCell("pieces", {105, 3, 140, 32}, {453, 39}));
    EXPECT_TRUE(r.ShowsCell("pieces", {315, 38, 350, 67}, {453, 67}));
    // Player 1 is frozen on the square it leaves until its first step plays.
    ASSERT_TRUE(g.Frozen[1]);
    EXPECT_TRUE(r.ShowsCell("pieces", PieceCell(g, 1), g.FrozenPixel[1]));
}

TEST(Render, APieceHalfwayThroughAStep) {
    // Player 1's first step, (1, 1) to (1, 2), is committed before tick 0; at tick 5 it is
    // 275 ms of 600 along.
    Rendered r("human-vs-computer", 5);
    TGameState& g = r.State();
    TPoint a = PieceOrigin({1, 1});
    TPoint b = PieceOrigin({1, 2});
    TPoint expected{a.X, a.Y + (b.Y - a.Y) * 275 / 600};
    ASSERT_EQ(g.AnimPlayer, 1);
    EXPECT_EQ(g.AnimPixel, expected);
    EXPECT_TRUE(r.ShowsCell("pieces", PieceCell(g, 1), expected));
}

TEST(Render, TheCaretsFollowTheirFrame) {
    // Player 1, a person, is offered (1, 3) and (1, 4) at tick 102; the replay clicks at once, so
    // the ticks of a player who takes time are run here.
    Rendered r("human-vs-computer", 102);
    TGameState& g = r.State();
    ASSERT_NE(g.Target[1].X, 0);
    ASSERT_NE(g.Target[2].X, 0);
    std::set<int> framesSeen;
    for (int tick = 0; tick < 30; ++tick) {
        tmrTickTimer(g);
        // The carets are redrawn on the ticks that advance their frame.
        if (g.CaretTick != 0) {
            continue;
        }
        r.Picture = r.Session->Picture();
        int frame = 4 - std::abs(int(g.CaretFrame) - 4);
        TRect source{0, 20 * frame, 20, 20 * frame + 20};
        EXPECT_TRUE(r.ShowsCell("caret", source, CaretOrigin(g, 1))) << tick;
        EXPECT_TRUE(r.ShowsCell("caret", source, CaretOrigin(g, 2))) << tick;
        framesSeen.insert(frame);
    }
    EXPECT_EQ(framesSeen, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(Render, ValvesShowTheirPhase) {
    for (uint64_t tick : {17u, 18u, 20u}) {
        Rendered r("computer-vs-computer", tick);
        TGameState& g = r.State();
        int checked = 0;
        for (int x = 1; x <= 7; ++x) {
            for (int y = 1; y <= 7; ++y) {
                const TBoardSquare& s = g.Board[x][y];
                if (s.RightValve == 0) {
                    continue;
                }
                TPoint o = SquareOrigin(x, y);
                TRect cell{11 * s.RightPhase, 40 * (s.RightValve - 1), 11 * s.RightPhase + 11,
                           40 * s.RightValve};
                EXPECT_TRUE(r.ShowsCell("valves", cell, {o.X + SquareWidth(x) - 5, o.Y + 1}))
                    << tick << ": " << x << "," << y;
                ++checked;
            }
        }
        EXPECT_EQ(checked, 40);
    }
}

TEST(Render, TheStatusStripShowsTheStatusText) {
    // Player 1 was offered a move at tick 102 and clicked before tick 103.
    Rendered r("human-vs-computer", 103, u"Anna", u"Bert");
    TBoardView& view = r.Session->View();
    EXPECT_EQ(view.LastText, u"Anna to move");
    std::vector<uint32_t> shown = r.Region(StatusStrip);
    // Drawn again with the same text the strip does not change; with another text it does.
    view.ShowText(*view.BoardSurface(), u"Anna to move");
    EXPECT_EQ(r.Session->Picture().Pixels, r.Picture.Pixels);
    view.ShowText(*view.BoardSurface(), u"Anna to mave");
    r.Picture = r.Session->Picture();
    EXPECT_NE(r.Region(StatusStrip), shown);
}

TEST(Render, ALongTwoWordNameIsCutToItsFirstWord) {
    // Player 2 is the computer at level 2: the suffix goes with the cut.
    Rendered r("human-vs-computer", 0, u"Anna", u"Maximiliana Fitzgeraldine");
    TBoardView& view = r.Session->View();
    std::vector<uint32_t> shown = r.Region(ScorePanel);
    struct Case {
        std::u16string Name;
        bool Same;
    };
    const Case cases[] = {{u"Maximiliana", true},
                          {u"Maximiliana Fitzgeraldine", true},
                          {u"Maximiliana/2", false},
                          {u"Maximilian", false}};
    for (const Case& c : cases) {
        r.Session->Names()[2] = c.Name;
        Rendered::Level(r, 2, c.Name == u"Maximiliana" ? 0 : 2);
        view.DrawScorePanel(*view.BoardSurface());
        r.Picture = r.Session->Picture();
        EXPECT_EQ(r.Region(ScorePanel) == shown, c.Same);
    }
}

TEST(Render, FiveDigitScoresKeepBothScoresInThePanel) {
    // The computer game starts at 65500 to 7.
    Rendered r("computer-vs-computer", 0);
    TBoardView& view = r.Session->View();
    ASSERT_EQ(r.State().Score[1], 65500);
    std::vector<uint32_t> before = r.Region(ScorePanel);
    // Player 2's score, on the second line, must show: changing it changes the panel.
    r.State().Score[2] = 8;
    view.DrawScorePanel(*view.BoardSurface());
    r.Picture = r.Session->Picture();
    EXPECT_NE(r.Region(ScorePanel), before);
    // And all five digits of the first: the last one shows too.
    before = r.Region(ScorePanel);
    r.State().Score[1] = 65501;
    view.DrawScorePanel(*view.BoardSurface());
    r.Picture = r.Session->Picture();
    EXPECT_NE(r.Region(ScorePanel), before);
}
