// Everything assetgen draws: the images of drelk.px8 and the pictures the Qt program embeds.
#pragma once

#include "canvas.h"
#include "fonts.h"

#include "px8/font_metrics.h"

#include <string>
#include <vector>

// Cell sizes of the board images, as the board view reads them.
inline constexpr int PieceCell = 35;
inline constexpr int PieceColumns = 17;
inline constexpr int HomeMarkerColumn = 16;
inline constexpr int ValveCellWidth = 11;
inline constexpr int ValveCellHeight = 40;
inline constexpr int ValvePhases = 4;
inline constexpr int ValveValues = 4;
inline constexpr int CaretCell = 20;
inline constexpr int CaretFrames = 5;
// The offer's digits 1..3 side by side, and the trace's dot and its left and right arrows.
inline constexpr int DigitGlyphHeight = 7;
inline constexpr int DigitCellWidth = 7;
inline constexpr int DigitCellHeight = DigitGlyphHeight + 2;
inline constexpr int TraceDotCell = 5;
inline constexpr int TraceArrowWidth = 9;
inline constexpr int TraceArrowHeight = 7;
inline constexpr int TitleWidth = 201;
inline constexpr int TitleHeight = 74;

// "pieces", "valves", "caret".
std::vector<TArtwork> DrawBoardArt();
// Draws one player's piece (1 or 2) centred on (cx, cy) facing heading twelfths of a turn
// clockwise from up, scaled by size (1 = the board's 35-pixel cell).
void DrawPiece(cairo_t* cr, int player, int heading, double cx, double cy, double size);

// "offerdig" and "trace": small marks mapped to the palette the other images chose, without
// taking part in its choice.
std::vector<TArtwork> DrawMoveMarks();

// "title".
TArtwork DrawTitle(const TFonts& fonts);

// "snd_btn", "name_btn", "game_btn", "help_btn", "abt_btn", "res_btn".
std::vector<TArtwork> DrawButtons(const TFonts& fonts);

// "07ma16ws"; without makeUpThin, its thin letters as they were first drawn.
TArtwork DrawFontImage(const TFonts& fonts, bool makeUpThin = true);
// A glyph page of "07ma16ws" beyond Latin-1 and the widths of its glyphs.
struct TFontPageArt {
    TArtwork Art;
    TFontPageWidths Widths{};
};
// Latin Extended-A, Greek and Cyrillic.
std::vector<TFontPageArt> DrawFontPages(const TFonts& fonts);
// The page as the library holds it: the picture in palette colours and, as one more row below
// it, the widths as they are (not colours), zero-filled to the image's width.
TIndexedImage MapPageToPalette(const TFontPageArt& page, const TPalette& palette);

// The cursors 3000 and 3001, the About logo and the program's icons, as 32-bit PNGs in folder,
// with a note of the cursors' hot spots.
void WriteProgramPictures(const std::string& folder, const TFonts& fonts);
