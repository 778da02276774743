// The glyph table of font 7, built at compile time from its widths.
#include "px8/font_metrics.h"

#include <algorithm>
#include <cstdio>

namespace {

// Widths in glyph order, 32 per row: codes 32-63, 64-95, 96-127, 160-191, 192-223, 224-255.
constexpr std::array<uint8_t, FontGlyphCount> Font07Widths = {
    4,  3,  5,  10, 8,  20, 14, 3,  6,  5,  9,  12, 4,  6,  4,  9,  //
    11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 5,  5,  14, 13, 13, 7,  //
    17, 13, 9,  12, 14, 9,  9,  15, 14, 3,  7,  12, 8,  18, 14, 16, //
    10, 16, 12, 8,  12, 14, 12, 21, 12, 11, 10, 5,  8,  5,  14, 11, //
    5,  9,  10, 8,  11, 9,  6,  10, 10, 3,  4,  10, 3,  16, 10, 12, //
    10, 10, 7,  6,  5,  9,  10, 16, 9,  10, 9,  7,  9,  7,  15, 8,  //
    5,  3,  9,  11, 11, 13, 4,  8,  8,  15, 7,  6,  14, 6,  15, 7,  //
    6,  12, 6,  6,  4,  12, 11, 4,  6,  4,  7,  7,  17, 15, 17, 6,  //
    13, 13, 13, 13, 13, 13, 13, 13, 9,  9,  9,  9,  5,  4,  5,  5,  //
    14, 14, 16, 16, 16, 16, 16, 11, 16, 13, 13, 13, 13, 11, 9,  9,  //
    8,  8,  8,  8,  8,  8,  15, 7,  8,  8,  8,  8,  4,  5,  4,  5,  //
    11, 10, 11, 11, 11, 11, 11, 13, 11, 9,  9,  9,  9,  9,  10, 9,  //
};

// Each row starts at column 1 and every glyph is followed by two empty columns, so the
// positions follow from the widths and cannot drift out of step with them.
constexpr TFontMetrics MakeFont07Metrics() {
    TFontMetrics metrics;
    metrics.CellHeight = 25;
    metrics.RowPitch = 25;
    metrics.Reserved = 20;
    int32_t x = 1;
    for (int32_t g = 0; g < FontGlyphCount; ++g) {
        if (g % FontGlyphsPerRow == 0)
            x = 1;
        metrics.Glyphs[g].X = static_cast<uint16_t>(x);
        metrics.Glyphs[g].Width = Font07Widths[g];
        x += Font07Widths[g] + 2;
    }
    return metrics;
}

constexpr TFontMetrics Font07Table = MakeFont07Metrics();

// Anchors the artwork relies on: space, exclamation mark, zero and capital A.
static_assert(Font07Table.Glyphs[GlyphOfCode(' ')].X == 1);
static_assert(Font07Table.Glyphs[GlyphOfCode(' ')].Width == 4);
static_assert(Font07Table.Glyphs[GlyphOfCode('!')].X == 7);
static_assert(Font07Table.Glyphs[GlyphOfCode('0')].X == 155);
static_assert(Font07Table.Glyphs[GlyphOfCode('0')].Width == 11);
static_assert(Font07Table.Glyphs[GlyphOfCode('A')].X == 20);
static_assert(GlyphRowTop(Font07Table, GlyphOfCode('A')) == 25);

} // namespace

const TFontMetrics Font07Metrics = Font07Table;

std::string FontPageName(std::string_view fontName, char16_t pageStart) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04x", static_cast<unsigned>(pageStart));
    return std::string(fontName.substr(0, std::min<std::size_t>(fontName.size(), 4))) + digits;
}
