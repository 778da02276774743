// The contact sheet, with a mock game window laid out as the board view and the panels lay
// out theirs, so that the art can be judged where it will be seen.
#include "preview.h"

#include "artwork.h"
#include "game/board.h"
#include "game/random.h"
#include "px8/font_metrics.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace {

const TIndexedImage& Find(const std::vector<TIndexedImage>& images, const std::string& name) {
    for (const TIndexedImage& i : images) {
        if (i.Name == name) {
            return i;
        }
    }
    throw std::runtime_error("preview: no image \"" + name + "\"");
}

// Copies a rectangle of an indexed image onto the canvas, scaled by a whole factor; the key
// leaves the canvas showing.
void Blit(TCanvas& canvas, const TIndexedImage& image, const TPalette& palette, int sx, int sy,
          int w, int h, int dx, int dy, int scale = 1) {
    // Each source pixel becomes a scale-by-scale block; destination pixels off the canvas are
    // dropped one by one, so partly visible images clip instead of failing.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t index = image.At(sx + x, sy + y);
            if (image.Key && index == *image.Key) {
                continue;
            }
            const TRgb8 c = palette.Entries()[index];
            for (int j = 0; j < scale; ++j) {
                for (int i = 0; i < scale; ++i) {
                    const int px = dx + x * scale + i;
                    const int py = dy + y * scale + j;
                    if (px >= 0 && py >= 0 && px < canvas.Width() && py < canvas.Height()) {
                        canvas.SetPixel(px, py, c, 255);
                    }
                }
            }
        }
    }
}

// Fills the half-open rectangle from (l, t) up to but not including (r, b), clipped to the canvas.
void FillIndex(TCanvas& canvas, const TPalette& palette, int l, int t, int r, int b, int index) {
    const TRgb8 c = palette.Entries()[index];
    for (int y = std::max(t, 0); y < std::min(b, canvas.Height()); ++y) {
        for (int x = std::max(l, 0); x < std::min(r, canvas.Width()); ++x) {
            canvas.SetPixel(x, y, c, 255);
        }
    }
}

void Frame(TCanvas& canvas, const TPalette& palette, int l, int t, int r, int b, int index,
           int th) {
    // The four bands of thickness th lie inside the rectangle without overlap: the top spans the
    // full width, the sides run below it, and the bottom sits between the sides.
    FillIndex(canvas, palette, l, t, r, t + th, index);
    FillIndex(canvas, palette, l, t + th, l + th, b, index);
    FillIndex(canvas, palette, r - th, t + th, r, b, index);
    FillIndex(canvas, palette, l + th, b - th, r - th, b, index);
}

// Advances by glyph width plus 2 for each known code and skips unknown ones, the same step
// DrawText moves by, so centring and right alignment use the drawn width.
int TextWidth(const std::string& text) {
    int w = 0;
    for (unsigned char ch : text) {
        const int g = GlyphOfCode(ch);
        if (g >= 0) {
            w += Font07Metrics.Glyphs[g].Width + 2;
        }
    }
    return w;
}

void DrawText(TCanvas& canvas, const TIndexedImage& font, const TPalette& palette, int x, int y,
              const std::string& text) {
    for (unsigned char ch : text) {
        const int g = GlyphOfCode(ch);
        if (g < 0) {
            continue;
        }
        const TGlyphMetrics& m = Font07Metrics.Glyphs[g];
        // The source starts one column left of the glyph and is two columns wider, so neighbours
        // sit edge to edge with their one-pixel margins between them.
        Blit(canvas, font, palette, m.X - 1, GlyphRowTop(Font07Metrics, g), m.Width + 2,
             Font07Metrics.CellHeight, x, y);
        x += m.Width + 2;
    }
}

// Indexed by a square's Colour, so Colour must be 0 to 6; entry 4 is the corner pen, and 5 and 6
// are Home1 and Home2.
const int SquarePens[] = {Pen::Red,    Pen::Blue,  Pen::Yellow, Pen::Purple,
                          Pen::Corner, Pen::Home1, Pen::Home2};

// The game window as the board view, the buttons and the panels compose it.
void DrawMockWindow(TCanvas& canvas, int ox, int oy, const std::vector<TIndexedImage>& images,
                    const TPalette& palette) {
    // The window is drawn on its own canvas at 1x and painted onto the sheet at the end, so all
    // coordinates here are window-relative.
    TCanvas window(492, 433);
    FillIndex(window, palette, 0, 0, 492, 433, Pen::Background);
    // The frames overdraw in order: teal fills columns 101-104 and black 105-109, then the gold
    // line redraws 108, leaving black 105-107, gold 108 and black 109.
    Frame(window, palette, 101, 98, 488, 402, Pen::OuterFrame, 4);
    Frame(window, palette, 105, 102, 484, 398, Pen::Black, 5);
    Frame(window, palette, 108, 105, 481, 395, Pen::InnerFrame, 1);
    const TIndexedImage& title = Find(images, "title");
    Blit(window, title, palette, 0, 0, TitleWidth, TitleHeight, 14, 6);

    TGameState state;
    SeedRandom(7);
    GenerateBoard(state);
    const TIndexedImage& valves = Find(images, "valves");
    const TIndexedImage& pieces = Find(images, "pieces");
    const TIndexedImage& caret = Find(images, "caret");
    // Valves of one colour stand open, another colour's are half way.
    auto phase = [](int v) { return v == 2 ? 3 : (v == 4 ? 1 : 0); };
    for (int x = 1; x <= 8; ++x) {
        for (int y = 1; y <= 7; ++y) {
            const TBoardSquare& s = state.Board[x][y];
            const TPoint o = SquareOrigin(x, y);
            const int w = SquareWidth(x);
            Frame(window, palette, o.X, o.Y, o.X + w + 1, o.Y + 42, Pen::Black, 1);
            FillIndex(window, palette, o.X + 1, o.Y + 1, o.X + w, o.Y + 41, SquarePens[s.Colour]);
            // Valves straddle the square's edges, starting 5 pixels left of the left edge or of
            // the right edge.
            if (s.LeftValve != 0) {
                Blit(window, valves, palette, 11 * phase(s.LeftValve), 40 * (s.LeftValve - 1), 11,
                     40, o.X - 5, o.Y + 1);
            }
            if (s.RightValve != 0) {
                Blit(window, valves, palette, 11 * phase(s.RightValve), 40 * (s.RightValve - 1), 11,
                     40, o.X + w - 5, o.Y + 1);
            }
            // On rows 1 and 7, strips of entry 0 (Pen::Black) are painted at edges chosen by
            // column and parity; sizes follow from the corners, e.g. o.X-3 to o.X+4 is 7 wide.
            if (y == 1) {
                if (x == 1 || x == 7) {
                    FillIndex(window, palette, o.X + w - 3, o.Y, o.X + w + 4, o.Y + 41, 0);
                }
                if (x == 2 || x == 8) {
                    FillIndex(window, palette, o.X - 3, o.Y, o.X + 4, o.Y + 41, 0);
                }
                if (x % 2 == 0 && x != 8) {
                    FillIndex(window, palette, o.X + w - 2, o.Y + 40, o.X + w + 3, o.Y + 41, 0);
                }
                if (x % 2 != 0 && x != 1) {
                    FillIndex(window, palette, o.X - 2, o.Y + 40, o.X + 3, o.Y + 41, 0);
                }
                if (x % 2 == 0) {
                    FillIndex(window, palette, o.X - 3, o.Y - 1, o.X + 4, o.Y, 0);
                }
            }
            if (y == 7) {
                if (x % 2 == 0) {
                    FillIndex(window, palette, o.X - 2, o.Y + 1, o.X + 3, o.Y + 2, 0);
                } else {
                    FillIndex(window, palette, o.X + w - 2, o.Y + 1, o.X + w + 3, o.Y + 2, 0);
                }
                if (x % 2 != 0 && x != 1) {
                    FillIndex(window, palette, o.X - 3, o.Y + 42, o.X + 4, o.Y + 43, 0);
                }
            }
            // Squares of Colour 5 and 6 carry the marker from column HomeMarkerColumn of the first
            // row of 35-pixel piece cells.
            if (s.Colour == 5 || s.Colour == 6) {
                const TPoint p = PieceOrigin({x, y});
                Blit(window, pieces, palette, 35 * HomeMarkerColumn, 0, 35, 35, p.X, p.Y);
            }
        }
    }
    // Two targets with the caret at different frames, the two pieces mid-race, one at home.
    const TPoint t1 = PieceOrigin({3, 5});
    // Caret frames are 20x20 stacked downwards, so frame 4 starts at y 80 and frame 2 at 40; the
    // +7 offset puts the caret near the middle of a 35-pixel cell, since (35-20)/2 is 7.5.
    Blit(window, caret, palette, 0, 20 * 4, 20, 20, t1.X + 7, t1.Y + 7);
    const TPoint t2 = PieceOrigin({3, 6});
    Blit(window, caret, palette, 0, 20 * 2, 20, 20, t2.X + 7, t2.Y + 7);
    const TPoint p1 = PieceOrigin({3, 3});
    Blit(window, pieces, palette, 35 * 6, 0, 35, 35, p1.X, p1.Y);
    const TPoint p2 = PieceOrigin({6, 4});
    Blit(window, pieces, palette, 35 * 0, 35, 35, 35, p2.X, p2.Y);
    const TPoint p3 = PieceOrigin({5, 7});
    Blit(window, pieces, palette, 35 * 4, 35, 35, 35, p3.X, p3.Y);
    // Icons beside the score panel.
    Blit(window, pieces, palette, 35 * 3, 3, 35, 29, 453, 39);
    Blit(window, pieces, palette, 35 * 9, 35 + 3, 35, 29, 453, 67);

    const TIndexedImage& font = Find(images, "07ma16ws");
    const std::string status = "Player 1 to move";
    // Centres the status in the 387-pixel span starting at x 52 with integer division; a 100-pixel
    // text starts at 52 + 287/2 = 195.
    DrawText(window, font, palette, 52 + (387 - TextWidth(status)) / 2, 405, status);
    const std::string names[] = {"Player 1", "Player 2/1"};
    const std::string scores[] = {"0125", "0040"};
    for (int k = 0; k < 2; ++k) {
        // Right-aligns names to end at x 378 and scores at x 443, with rows 28 pixels apart.
        DrawText(window, font, palette, 218 + 160 - TextWidth(names[k]), 40 + 28 * k, names[k]);
        DrawText(window, font, palette, 218 + 225 - TextWidth(scores[k]), 40 + 28 * k, scores[k]);
    }

    struct TButton {
        const char* Name;
        int X, Y, W, H, Frame;
    };
    const TButton buttons[] = {{"snd_btn", 454, 3, 35, 35, 1},  {"name_btn", 5, 211, 91, 94, 0},
                               {"game_btn", 5, 308, 91, 94, 0}, {"help_btn", 37, 98, 60, 35, 0},
                               {"abt_btn", 37, 135, 60, 35, 1}, {"res_btn", 37, 172, 60, 35, 2}};
    for (const TButton& b : buttons) {
        // A button's Frame picks a row of its vertical strip at y H*Frame; res_btn, 35 high at
        // frame 2, reads from y 70.
        Blit(window, Find(images, b.Name), palette, 0, b.H * b.Frame, b.W, b.H, b.X, b.Y);
    }
    cairo_set_source_surface(canvas.Cr(), window.Surface(), ox, oy);
    cairo_paint(canvas.Cr());
}

void Label(TCanvas& canvas, const TFonts& fonts, double x, double y, const std::string& text) {
    cairo_t* cr = canvas.Cr();
    // The y passed is the text baseline that cairo_move_to sets for cairo_show_text, which is why
    // callers add 12 to a label's top.
    UseFont(cr, fonts, 13);
    SetColour(cr, Theme::Ink);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

std::string LabelOf(const TIndexedImage& image) {
    return image.Name + "  " + std::to_string(image.Width) + " x " + std::to_string(image.Height);
}

} // namespace

void WritePreview(const std::string& fileName, const std::vector<TIndexedImage>& images,
                  const TPalette& palette, const TFonts& fonts) {
    constexpr int scale = 2;
    constexpr int margin = 16;
    constexpr int labelHeight = 18;
    const int sheetWidth = 1240;
    // Flow the images left to right, the mock window first at its own size.
    struct TPlace {
        const TIndexedImage* Image;
        int X, Y;
    };
    std::vector<TPlace> places;
    // Layout is a first pass so the sheet height is known before the canvas exists; the first row
    // starts right of the 492-wide window, and rowHeight starts at its 433.
    int x = margin + 492 + margin;
    int y = margin;
    int rowHeight = 433;
    int bottom = 0;
    TCanvas measure(1, 1);
    UseFont(measure.Cr(), fonts, 13);
    for (const TIndexedImage& image : images) {
        cairo_text_extents_t e;
        cairo_text_extents(measure.Cr(), LabelOf(image).c_str(), &e);
        // A slot is as wide as the doubled image or its label plus 4, whichever is larger, so
        // labels do not run into the next slot.
        const int w = std::max(image.Width * scale, static_cast<int>(e.x_advance) + 4);
        const int h = image.Height * scale + labelHeight;
        // At x 1100 a 200-wide slot would end at 1300, past 1224, so it starts a new row at x 16.
        if (x + w > sheetWidth - margin) {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        places.push_back({&image, x, y});
        x += w + margin;
        rowHeight = std::max(rowHeight, h);
        bottom = std::max(bottom, y + h);
    }
    TCanvas sheet(sheetWidth, bottom + margin);
    // Uses the background entry as quantised in the palette, so the sheet matches the window's
    // background exactly.
    sheet.Fill(FromRgb8(palette.Entries()[Pen::Background]));
    Label(sheet, fonts, margin, margin + 12, "window at 1x");
    DrawMockWindow(sheet, margin, margin + labelHeight, images, palette);
    for (const TPlace& p : places) {
        Label(sheet, fonts, p.X, p.Y + 12, LabelOf(*p.Image));
        Blit(sheet, *p.Image, palette, 0, 0, p.Image->Width, p.Image->Height, p.X,
             p.Y + labelHeight, scale);
    }
    sheet.WritePng(fileName);
}

void WriteGlyphSheet(const std::string& fileName, const std::vector<TIndexedImage>& images,
                     const TPalette& palette) {
    constexpr int scale = 4;
    constexpr int gap = 8;
    std::vector<const TIndexedImage*> fonts;
    int width = 0;
    int height = gap;
    for (const TIndexedImage& image : images) {
        // The font image and its pages share its first four characters.
        if (image.Name.rfind("07ma", 0) == 0) {
            fonts.push_back(&image);
            width = std::max(width, image.Width * scale);
            // Heights round down to whole RowPitch multiples: with RowPitch 16, a 100-row image
            // adds 96 rows times 4, plus the gap; the drawing loop must round the same way.
            height +=
                (image.Height / Font07Metrics.RowPitch) * Font07Metrics.RowPitch * scale + gap;
        }
    }
    TCanvas sheet(width, height);
    sheet.Fill(FromRgb8(palette.Entries()[Pen::Background]));
    int y = gap;
    for (const TIndexedImage* font : fonts) {
        const int rows = (font->Height / Font07Metrics.RowPitch) * Font07Metrics.RowPitch;
        Blit(sheet, *font, palette, 0, 0, font->Width, rows, 0, y, scale);
        y += rows * scale + gap;
    }
    sheet.WritePng(fileName);
}
