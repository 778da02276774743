// TFontMetrics, TGlyphMetrics and Font07Metrics: where each glyph of a bitmap font image sits.
#pragma once

#include <array>
#include <cstdint>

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
