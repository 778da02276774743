// TFallbackGlyphs and TFallbackPainter: characters no font page holds, pictured by someone else and
// drawn in a bitmap font's own shades on its line.
#pragma once

#include "foundation/geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TPX8Font;
class TPX8ImageData;

// Where text sits in a line of a bitmap font, for pictures that must stand on the same baseline.
struct TFallbackLine {
    int32_t CellHeight = 0;
    // Rows from the line's top to the first row below the letters' feet.
    int32_t Baseline = 0;
    // How tall a capital stands above the baseline.
    int32_t CapHeight = 0;
};

// A character's picture, CellHeight rows of Width coverage bytes (0 no ink, 255 full ink) with
// the line's baseline where the line says. Width is also how far the pen moves past it.
struct TFallbackGlyph {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Coverage;
};

// Made by the program, which has the platform's fonts; the sprite library only asks. A returned
// picture stays valid until the next call, which is as long as its user holds it.
class TFallbackGlyphs {
public:
    virtual ~TFallbackGlyphs() = default;
    // The picture of a code point for the given line, or null when none can be made. A code that
    // is no character (a lone surrogate half, above U+10FFFF) is asked for as U+FFFD. Several
    // codes are a run drawn together (the letters of a right-to-left word, which join and read
    // from the right).
    virtual const TFallbackGlyph* Glyph(std::u32string_view codes, const TFallbackLine& line) = 0;
};

// Whether a UTF-16 unit is a half of a surrogate pair.
constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether a character sets the writing direction of the text after it until it is closed: the
// embeddings, overrides and isolates, and the characters that close them.
constexpr bool IsDirectionControl(char32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Whether a character changes how its neighbours look or read but has no picture of its own
// (joiners, marks and controls of the writing direction, variation selectors, tags): it is drawn
// as nothing, where a box would stand for a letter that could not be shown.
constexpr bool HasNoPicture(char32_t code) {
    return IsDirectionControl(code) || (code >= 0x200B && code <= 0x200F) || code == 0x061C ||
           (code >= 0x2060 && code <= 0x2064) || (code >= 0x206A && code <= 0x206F) ||
           (code >= 0xFE00 && code <= 0xFE0F) || code == 0xFEFF || code == 0x034F ||
           (code >= 0xE0000 && code <= 0xE0FFF) || (code >= 0x180B && code <= 0x180F);
}

// One font's way with fallback pictures: the line they stand on and the palette index each
// coverage is drawn in, both read from the font's image (the shades of its glyphs' edges, from
// its ink to the paper it was drawn for).
class TFallbackPainter {
public:
    // paper: the palette index the text is drawn on, or -1 when the block paints none.
    TFallbackPainter(TFallbackGlyphs& glyphs, const TPX8Font& font, int32_t paper);

    // Whether the font draws a unit with no glyph of its own (the '?' it gives every character
    // it lacks, or nothing for a low surrogate half): such units are pictured here.
    static bool Needs(const TPX8Font& font, char16_t unit);
    // The same for the game's own library, which holds every font page: for words about a name
    // where no font is at hand.
    static bool NeedsWithAllPages(char16_t unit);
    // The code point of the character that starts at text[i] (a pair as one, a lone half as
    // U+FFFD) and how many units it spans.
    static char32_t CodeAt(std::u16string_view text, std::size_t i, std::size_t& units);

    // Whether a unit belongs to a script written from the right whose letters may join (Hebrew,
    // Arabic and their neighbours): a word of them is pictured as one run.
    static bool RightToLeft(char16_t unit);

    // How far the pen moves past a character or a run; the font's '?' for each character when
    // no picture can be made.
    int32_t Width(std::u32string_view codes);
    // Draws the character or run with its cell's top-left at (penX, penY), touching nothing
    // outside clip, and moves the pen past it.
    void Draw(TPX8ImageData& surface, int64_t& penX, int64_t penY, std::u32string_view codes,
              const TRect& clip);

    const TPX8Font& Font;
    TFallbackLine Line;
    // Palette index for each coverage value, -1 where the pixel is left alone; read from the
    // whole font image at the first drawing, as measuring needs only the line.
    std::array<int16_t, 256> Shade{};

private:
    void ReadShades();

    int32_t Paper = -1;
    bool ShadesRead = false;
    TFallbackGlyphs& Glyphs;
};
