// TFontMetrics, TGlyphMetrics and Font07Metrics: where each glyph of a bitmap font image sits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One glyph: the left column of its ink in the font image and its width in pixels.
struct TGlyphMetrics {
    uint16_t X = 0;
    uint8_t Width = 0;
};

// Fonts hold two runs of 96 glyphs: codes 32-127 and codes 160-255, six rows of 32 in the image.
inline constexpr int32_t FontGlyphCount = 192;
inline constexpr int32_t FontGlyphsPerRow = 32;

struct TFontMetrics {
    int32_t CellHeight = 0;
    // Distance in the font image between the tops of two glyph rows.
    int32_t RowPitch = 0;
    // Kept with the table because the artwork carries it; nothing reads it.
    int32_t Reserved = 0;
    std::array<TGlyphMetrics, FontGlyphCount> Glyphs{};
};

// The glyph number of a character code, or -1 for codes without a glyph (0-31, 128-159, above
// 255). Borrowed glyphs are the font's business, not the table's.
constexpr int32_t GlyphOfCode(uint32_t code) {
    if (code >= 32 && code <= 127)
        return static_cast<int32_t>(code) - 32;
    if (code >= 160 && code <= 255)
        return static_cast<int32_t>(code) - 64;
    return -1;
}

// The top of glyph g's row in the font image.
constexpr int32_t GlyphRowTop(const TFontMetrics& metrics, int32_t glyph) {
    return (glyph / FontGlyphsPerRow) * metrics.RowPitch;
}

// The game's one font, drawn by the image "07ma16ws": cells 25 high, rows 25 apart, glyphs
// separated by two empty columns and the first of each row at column 1.
extern const TFontMetrics Font07Metrics;
inline constexpr char Font07ImageName[] = "07ma16ws";

// Glyph pages: characters beyond Latin-1 come from further images of the library, one for each
// run of 128 characters that starts at a multiple of 128. A page lays its glyphs out as the font
// image does (rows of 32, each starting at column 1, two empty columns after every glyph) in four
// rows, and carries its own widths: the row below the glyphs holds, at column i, the width of
// the page's glyph i, 0 where the page has none. The widths travel with the art, so a library
// with more or fewer pages needs no change to the program.
inline constexpr int32_t FontPageGlyphCount = 128;
inline constexpr int32_t FontPageRows = FontPageGlyphCount / FontGlyphsPerRow;

using TFontPageWidths = std::array<uint8_t, FontPageGlyphCount>;
using TFontPageGlyphs = std::array<TGlyphMetrics, FontPageGlyphCount>;

// The first character of the page that holds unit.
constexpr char16_t FontPageStart(char16_t unit) {
    return static_cast<char16_t>(unit & ~(FontPageGlyphCount - 1));
}

// Positions from widths, by the layout every page shares with the font image.
constexpr TFontPageGlyphs FontPageLayout(const TFontPageWidths& widths) {
    TFontPageGlyphs glyphs{};
    int32_t x = 1;
    for (int32_t g = 0; g < FontPageGlyphCount; ++g) {
        if (g % FontGlyphsPerRow == 0) {
            x = 1;
        }
        glyphs[static_cast<std::size_t>(g)].X = static_cast<uint16_t>(x);
        glyphs[static_cast<std::size_t>(g)].Width = widths[static_cast<std::size_t>(g)];
        x += widths[static_cast<std::size_t>(g)] + 2;
    }
    return glyphs;
}

// The characters the game's font pages hold: Latin Extended-A (but Š and š, which the font
// image has), the Greek letters with their tonos and dialytika forms, and the Cyrillic of
// U+0400-U+045F. A library may lack a page; the font then shows its characters as '?'.
constexpr bool FontPagesHold(uint32_t c) {
    if (c >= 0x0100 && c <= 0x017F) {
        return c != 0x0160 && c != 0x0161;
    }
    if (c >= 0x0386 && c <= 0x03CE) {
        return c != 0x0387 && c != 0x038B && c != 0x038D && c != 0x03A2;
    }
    return c >= 0x0400 && c <= 0x045F;
}

// The image name of a font's page: the first four characters of the font's name (its slot
// number and two more) and the page's first character in four hex digits, so "07ma16ws" has
// "07ma0400" for Cyrillic.
std::string FontPageName(std::string_view fontName, char16_t pageStart);
