// Font images made for the tests and a reader that turns drawn glyphs back into characters.
#pragma once

#include "foundation/geometry.h"
#include "px8/px8_file_writer.h"
#include "px8/px8_library.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fonttest {

// Palette indices of the test images: every glyph has an ink of its own (InkOf), so a drawn
// pixel says which glyph it came from; the alternative font draws every glyph in AltInk. The
// inks leave out 127, the background the game paints under its texts.
constexpr uint8_t Gap = 0;
constexpr uint8_t AltInk = 254;
constexpr uint8_t Paper = 250;
constexpr uint8_t GameBackground = 127;
uint8_t InkOf(int32_t glyph);

// Images laid out for Font07Metrics: "07ink" (glyph ink InkOf(g), gaps transparent),
// "07alt" (all ink AltInk, gaps transparent), "07grad" (opaque, pixel (x + 3y) mod 251, so
// every copied pixel shows where it came from) and "07inkxyz", an 8-character name.
std::vector<uint8_t> FontLibraryBytes();
// The 07grad pixel at (x, y).
uint8_t GradPixel(int32_t x, int32_t y);

// The library above, opened from memory, with Font07Metrics registered in slot 7 and a blank
// target surface of the given size.
class TFontLibrary {
public:
    TFontLibrary(uint16_t width = 400, uint16_t height = 160);
    ~TFontLibrary();
    TFontLibrary(const TFontLibrary&) = delete;
    TFontLibrary& operator=(const TFontLibrary&) = delete;

    std::unique_ptr<TPX8Library> Library;
    TImageNode* TargetNode = nullptr;
    TPX8ImageData* Target = nullptr;
};

void FillSurface(TPX8ImageData& surface, uint8_t colour);
uint8_t PixelAt(TPX8ImageData& surface, int32_t x, int32_t y);

// One glyph found on a row: the pen x its cell was drawn at (one left of its ink) and its
// character code ('#' for the alternative font).
struct TDrawnGlyph {
    int32_t PenX = 0;
    uint16_t Code = 0;
    friend bool operator==(const TDrawnGlyph&, const TDrawnGlyph&) = default;
};
std::vector<TDrawnGlyph> ReadRow(TPX8ImageData& surface, int32_t y);
// The characters of a row as Latin-1 text, for readable comparisons.
std::string RowText(TPX8ImageData& surface, int32_t y);
// The pen x of the first glyph on the row, or -1.
int32_t RowStart(TPX8ImageData& surface, int32_t y);
// How many pixels outside rect differ from colour.
int32_t ChangedOutside(TPX8ImageData& surface, const TRect& rect, uint8_t colour);

} // namespace fonttest
