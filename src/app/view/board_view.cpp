// The board view: static parts, squares, valves, pieces, carets, and presenting the damage.
#include "app/view/board_view.h"

#include <cstdlib>
#include <utility>

#include "game/board.h"
#include "game/moves.h"
#include "game/playback.h"
#include "px8/px8_exception.h"

namespace {

// Width and height of one cell in the pieces image: each player has a row (k - 1) and each facing
// has a column.
constexpr int32_t Cell = 35;
// The valves image has one column per phase and one row per valve kind; kind 0 means no valve, so
// kind v is read from row v - 1.
constexpr int32_t ValveWidth = 11;
constexpr int32_t ValveHeight = 40;
// The caret frames are 20-pixel squares stacked down one column of the caret image.
constexpr int32_t CaretSize = 20;
constexpr TPoint HomeMarker{560, 0};

// Turns an origin and a size into a rectangle whose right and bottom edges are exclusive:
// CellRect(22, 40, 11, 40) gives {22, 40, 33, 80}.
TRect CellRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x, y, x + w, y + h};
}

} // namespace

void FillBackground(TPX8ImageData& surface) {
    surface.FillRect(surface.GetBounds(), BoardColours::Background);
}

// The four strips never overlap: the top spans the full width, the sides run from below the top
// strip to the bottom, and the bottom fills between the sides.
void DrawFrame(TPX8ImageData& surface, const TRect& r, uint8_t index, int32_t t) {
    surface.FillRect({r.Left, r.Top, r.Right, r.Top + t}, index);
    surface.FillRect({r.Left, r.Top + t, r.Left + t, r.Bottom}, index);
    surface.FillRect({r.Right - t, r.Top + t, r.Right, r.Bottom}, index);
    surface.FillRect({r.Left + t, r.Bottom - t, r.Right - t, r.Bottom}, index);
}

// The rings nest and overlap: the 4-pixel outer ring covers x 101..104 and the black ring x
// 105..109. The 1-pixel inner ring at x 108 is drawn last, so it paints over part of the black.
void DrawBoardFrames(TPX8ImageData& surface) {
    DrawFrame(surface, {101, 98, 488, 402}, BoardColours::OuterFrame, 4);
    DrawFrame(surface, {105, 102, 484, 398}, BoardColours::Black, 5);
    DrawFrame(surface, {108, 105, 481, 395}, BoardColours::InnerFrame, 1);
}

TBoardView::TBoardView(TPX8Library& library, TGameState& state, const TPlayerNames& names)
    : Lib(library), Game(state), PlayerName(names) {
    struct Part {
        const char* Name;
        TImageHandle* Node;
        TPX8ImageData** Surface;
    };
    // An image that fails part of the way is given back by the handles already filled.
    BoardNode = TImageHandle::Create(Lib, "", BoardWidth, BoardHeight);
    Board = BoardNode.Data();
    const Part parts[] = {{"pieces", &PiecesNode, &Pieces},
                          {"caret", &CaretNode, &Caret},
                          {"valves", &ValvesNode, &Valves},
                          {"title", &TitleNode, &Title}};
    // Each of these images is required: the first one that cannot be decoded throws with its name,
    // before the board surface is even checked.
    for (const Part& part : parts) {
        *part.Node = TImageHandle::Load(Lib, part.Name);
        *part.Surface = part.Node->Data();
        if (*part.Surface == nullptr) {
            throw PX8Exception(std::string("TBoardView: cannot decode the image \"") + part.Name +
                               "\"");
        }
    }
    if (Board == nullptr) {
        throw PX8Exception("TBoardView: cannot make the board surface");
    }
    // Marks added after the first sprite files: an older file plays on without them.
    const Part marks[] = {{"offerdig", &DigitsNode, &Digits}, {"trace", &MarksNode, &Marks}};
    // Optional images are loaded only when the library holds them. One that is present but fails
    // to decode leaves its surface null, which DrawTraceParts and BlitOfferDigit test before
    // drawing.
    for (const Part& part : marks) {
        if (Lib.ImageExists(part.Name)) {
            *part.Node = TImageHandle::Load(Lib, part.Name);
            *part.Surface = part.Node->Data();
        }
    }
}

TBoardView::~TBoardView() = default;

void TBoardView::DrawTitle(TPX8ImageData& surface) {
    surface.Blit({TitleRect.Left, TitleRect.Top}, *Title, {0, 0, 201, 74});
}

// Draws in layers: border, fill, valves, dividers and caps, home marker, then trace marks last so
// they lie on top.
void TBoardView::DrawSquareParts(const TBoardSquare& s, int x, int y) {
    TPX8ImageData& b = *Board;
    TPoint o = SquareOrigin(x, y);
    int32_t l = o.X;
    int32_t t = o.Y;
    int32_t w = SquareWidth(x);
    // The border is w + 1 wide, so the right column of one square falls on the left column of its
    // neighbour.
    DrawFrame(b, {l, t, l + w + 1, t + 42}, BoardColours::Black, 1);
    b.FillRect({l + 1, t + 1, l + w, t + 41},
               BoardColours::Square[s.Colour < 7 ? s.Colour : ColourCorner]);
    if (s.LeftValve != 0) {
        // At x = l - 5 the 11-pixel valve is centred on the square's left border column; the right
        // valve likewise straddles l + w.
        b.Blit({l - 5, t + 1}, *Valves,
               CellRect(ValveWidth * s.LeftPhase, ValveHeight * (s.LeftValve - 1), ValveWidth,
                        ValveHeight));
    }
    if (s.RightValve != 0) {
        b.Blit({l + w - 5, t + 1}, *Valves,
               CellRect(ValveWidth * s.RightPhase, ValveHeight * (s.RightValve - 1), ValveWidth,
                        ValveHeight));
    }
    // Rows 1 and 7 get extra divider pieces, and where they go depends on whether the lane number
    // is odd or even.
    bool even = x % 2 == 0;
    if (y == 1) {
        // The dividers beside the homes are solid; the lane crossings get caps.
        if (x == 1 || x == 7) {
            b.FillRect({l + w - 3, t, l + w + 4, t + 41}, BoardColours::Black);
        } else if (x == 2 || x == 8) {
            b.FillRect({l - 3, t, l + 4, t + 41}, BoardColours::Black);
        }
        if (even && x != 8) {
            b.DrawHLine({l + w - 2, t + 40}, 5, BoardColours::Black);
        } else if (!even && x != 1) {
            b.DrawHLine({l - 2, t + 40}, 5, BoardColours::Black);
        }
        if (even) {
            b.DrawHLine({l - 3, t - 1}, 7, BoardColours::Black);
        }
    }
    if (y == 7) {
        if (even) {
            b.DrawHLine({l - 2, t + 1}, 5, BoardColours::Black);
        } else {
            b.DrawHLine({l + w - 2, t + 1}, 5, BoardColours::Black);
        }
        if (!even && x != 1) {
            b.DrawHLine({l - 3, t + 42}, 7, BoardColours::Black);
        }
    }
    if (s.Colour == ColourHome1 || s.Colour == ColourHome2) {
        b.Blit(PieceOrigin({x, y}), *Pieces, CellRect(HomeMarker.X, HomeMarker.Y, Cell, Cell));
    }
    DrawTraceParts(x, y);
}

// A failure while drawing stops play before the exception is passed on.
void TBoardView::DrawSquare(int x, int y) {
    try {
        DrawSquareParts(Game.Board[x][y], x, y);
    } catch (...) {
        Game.Playing = false;
        throw;
    }
}

void TBoardView::DrawPiece(int k) {
    TRect cell = CellRect(Cell * Game.Facing[k], Cell * (k - 1), Cell, Cell);
    // Position comes from the frozen pixel first, then the animation pixel, then the square. Only
    // a piece at rest also draws its icon beside the score panel.
    if (Game.Frozen[k]) {
        Board->Blit(Game.FrozenPixel[k], *Pieces, cell);
    } else if (Game.AnimPlayer == k) {
        Board->Blit(Game.AnimPixel, *Pieces, cell);
    } else {
        Board->Blit(PieceOrigin(Game.Pos[k]), *Pieces, cell);
        // The player's icon beside the score panel.
        int32_t c = k == 1 ? 3 : 9;
        Board->Blit({453, k == 1 ? 39 : 67}, *Pieces,
                    CellRect(Cell * c, Cell * (k - 1) + 3, Cell, 29));
    }
}

void TBoardView::MarkAllSquaresDirty() {
    if (Board == nullptr) {
        return;
    }
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            Game.Board[x][y].Dirty = true;
        }
    }
}

void TBoardView::BlitCaretAt(int k) {
    // Caret frames 0..8 map to rows 0,1,2,3,4,3,2,1,0, so the caret pulses in and out. Frame 6,
    // for example, gives row 2 at source y 40.
    int32_t r = 4 - std::abs(int32_t(Game.CaretFrame) - 4);
    Board->Blit(CaretOrigin(Game, k), *Caret, CellRect(0, CaretSize * r, CaretSize, CaretSize));
}

// Each dirty square is redrawn first, and then any caret or offer digit whose target is that
// square goes over it. Pieces come last so they stay above the squares, but only pieces flagged
// dirty are redrawn.
void TBoardView::RedrawDirty() {
    if (Board == nullptr) {
        return;
    }
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            TBoardSquare& s = Game.Board[x][y];
            if (!s.Dirty) {
                continue;
            }
            DrawSquare(x, y);
            // The flag is cleared only after DrawSquare returns, so a square whose drawing threw
            // stays dirty.
            s.Dirty = false;
            TPoint square{x, y};
            if (!IsNoSquare(Game.Target[1]) && Game.Target[1] == square) {
                BlitCaretAt(1);
            }
            if (!IsNoSquare(Game.Target[2]) && Game.Target[2] == square) {
                BlitCaretAt(2);
            }
            for (int k = 1; k <= 2; ++k) {
                if (!IsNoSquare(Game.Target[k]) && Game.Target[k] == square) {
                    BlitOfferDigit(k);
                }
            }
        }
    }
    for (int k = 1; k <= 2; ++k) {
        if (Game.PieceDirty[k]) {
            DrawPiece(k);
            Game.PieceDirty[k] = false;
        }
    }
}

void TBoardView::RefreshBoard() {
    RedrawDirty();
    // Nothing is presented unless the surface has damage and a device has been set; until then the
    // damage waits.
    if (Board == nullptr || Device == nullptr || !Board->HasDamage()) {
        return;
    }
    // The library's palette is selected for the present and the device's previous palette is put
    // back afterwards.
    HPALETTE previous = SelectPalette(Device, Lib.GetHPal(), false);
    Board->Present(Device, {0, 0});
    SelectPalette(Device, previous, false);
}

void TBoardView::DrawTraceParts(int x, int y) {
    if (!TraceOn || Marks == nullptr || LastTrace.Empty()) {
        return;
    }
    using namespace MoveMarkCells;
    const TPoint square{x, y};
    if (LastTrace.Passed(square)) {
        Board->Blit(TraceDotOrigin(square), *Marks,
                    CellRect(0, (ArrowHeight - DotSize) / 2, DotSize, DotSize));
    }
    // The arrow lies over the valve, which both squares beside the divider draw: each draws it.
    for (bool right : {false, true}) {
        if (const TValveCarry* c = LastTrace.CarryBeside(square, right)) {
            // In the marks image the dot comes first (DotSize wide), followed by two arrows: a
            // negative direction takes the first arrow, any other direction the second.
            const int32_t column = DotSize + (c->Direction < 0 ? 0 : ArrowWidth);
            Board->Blit(CarryArrowOrigin(c->Lane, c->Row), *Marks,
                        CellRect(column, 0, ArrowWidth, ArrowHeight));
        }
    }
}

void TBoardView::BlitOfferDigit(int k) {
    const int distance = DistanceOfTarget(Game, k);
    // Digits are drawn only for distances 1 to 3, and distance d is read from column d - 1.
    if (Digits == nullptr || distance < 1 || distance > 3) {
        return;
    }
    using namespace MoveMarkCells;
    Board->Blit(OfferDigitOrigin(Game.Target[k]), *Digits,
                CellRect(DigitWidth * (distance - 1), 0, DigitWidth, DigitHeight));
}

// A piece standing on a trace square is flagged too, because redrawing that square paints over the
// piece.
void TBoardView::MarkTraceDirty() {
    for (TPoint square : LastTrace.Squares) {
        MarkSquareDirty(Game, square);
        for (int k = 1; k <= 2; ++k) {
            if (Game.Pos[k] == square) {
                Game.PieceDirty[k] = true;
            }
        }
    }
}

void TBoardView::SetTrace(TMoveTrace trace) {
    // The old trace's squares are marked before the swap so its marks get erased, and the new
    // trace's squares after so its marks get drawn.
    MarkTraceDirty();
    LastTrace = std::move(trace);
    MarkTraceDirty();
}

void TBoardView::ClearTrace() {
    SetTrace({});
}

void TBoardView::SetTraceShown(bool shown) {
    // Setting the same value again marks nothing for redrawing.
    if (TraceOn != shown) {
        TraceOn = shown;
        MarkTraceDirty();
    }
}

void TBoardView::SetGain(int player, uint16_t points) {
    // Any player other than 1 or 2 clears the gain and sets the amount to 0. The panel is redrawn
    // at once whenever the board surface exists.
    GainFor = player == 1 || player == 2 ? player : 0;
    GainAmount = GainFor != 0 ? points : 0;
    if (Board != nullptr) {
        DrawScorePanel(*Board);
    }
}

std::u16string TBoardView::GainText(int player) const {
    if (player != GainFor || GainFor == 0) {
        return {};
    }
    // GainAmount 137 gives " +137" with a leading space. Its ASCII characters widen one by one
    // into UTF-16.
    const std::string text = " +" + std::to_string(GainAmount);
    return std::u16string(text.begin(), text.end());
}
