// Font images made for the tests, and reading drawn glyphs back.
#include "font_test_support.h"

#include "px8/font_metrics.h"
#include "px8/px8_font.h"
#include "px8/px8_image_data.h"
#include "px8/px8_stream.h"

namespace fonttest {

namespace {

// 440 is the width CreateFont07 expects. 150 rows are six rows of 25, enough for the last glyph
// row, which starts at 125.
constexpr uint16_t FontImageWidth = 440;
constexpr uint16_t FontImageHeight = 150;

// Ink blocks filling each glyph's columns over the whole height of its row.
TPX8SourceImage InkImage(const std::string& name, bool alternative) {
    // The fields after the size are the key colour Gap and whether the image is keyed, so every
    // pixel left at Gap draws as transparent.
    TPX8SourceImage image{name, FontImageWidth, FontImageHeight, Gap, true, {}};
    // The image is first filled with the key, and only the glyph columns are inked below, so the
    // columns between glyphs stay transparent.
    image.Pixels.assign(static_cast<std::size_t>(FontImageWidth) * FontImageHeight, Gap);
    for (int32_t g = 0; g < FontGlyphCount; ++g) {
        const TGlyphMetrics& e = Font07Metrics.Glyphs[static_cast<std::size_t>(g)];
        const int32_t top = GlyphRowTop(Font07Metrics, g);
        // A separate ink per glyph lets ReadRow tell from one pixel which glyph was drawn. The
        // alternative image inks all of them alike.
        const uint8_t ink = alternative ? AltInk : InkOf(g);
        for (int32_t y = top; y < top + Font07Metrics.CellHeight; ++y) {
            for (int32_t x = e.X; x < e.X + e.Width; ++x) {
                image.Pixels[static_cast<std::size_t>(y) * FontImageWidth +
                             static_cast<std::size_t>(x)] = ink;
            }
        }
    }
    return image;
}

} // namespace

uint8_t InkOf(int32_t glyph) {
    // The inks are 1 + glyph, moved up one from 127 on: glyph 125 gets 126, glyph 126 gets 128,
    // and the last glyph, 191, gets 193. No ink is therefore 0, 127, Paper or AltInk.
    return static_cast<uint8_t>(1 + glyph + (1 + glyph >= GameBackground ? 1 : 0));
}

uint8_t GradPixel(int32_t x, int32_t y) {
    return static_cast<uint8_t>((x + 3 * y) % 251);
}

std::vector<uint8_t> FontLibraryBytes() {
    TPX8FileWriter writer;
    writer.AddImage(InkImage("07ink", false));
    writer.AddImage(InkImage("07alt", true));
    writer.AddImage(InkImage("07inkxyz", false));
    // The gradient image is not keyed, so each pixel of a cell, gaps included, is copied.
    TPX8SourceImage grad{"07grad", FontImageWidth, FontImageHeight, 0, false, {}};
    for (int32_t y = 0; y < FontImageHeight; ++y) {
        for (int32_t x = 0; x < FontImageWidth; ++x) {
            grad.Pixels.push_back(GradPixel(x, y));
        }
    }
    writer.AddImage(grad);
    return writer.Bytes();
}

TFontLibrary::TFontLibrary(uint16_t width, uint16_t height)
    : Library(std::make_unique<TPX8Library>()) {
    // Slot 7 is registered here as well, so the helper also works outside FontTest, whose SetUp
    // clears the slots.
    TPX8Font::RegisterMetrics(7, &Font07Metrics);
    Library->OpenStream(std::make_unique<TPX8MemoryStream>(FontLibraryBytes()), "fonts.px8");
    TargetNode = Library->CreateImage("target", width, height);
    Target = Library->GetImageData(TargetNode);
    // FillSurface also clears damage, so the blank target starts with no damage recorded.
    FillSurface(*Target, Paper);
}

TFontLibrary::~TFontLibrary() {
    // A test that resets Library first releases the target itself; without a library there is
    // nothing to release it to.
    if (Library != nullptr) {
        Library->ReleaseImage(TargetNode);
    }
}

void FillSurface(TPX8ImageData& surface, uint8_t colour) {
    surface.FillRect(surface.GetBounds(), colour);
    // Clearing the damage keeps the fill out of what the code under test is checked for.
    surface.ClearDamage();
}

uint8_t PixelAt(TPX8ImageData& surface, int32_t x, int32_t y) {
    // StartLine locks the pixel's band. It is unlocked right after each read, so no read leaves a
    // band locked.
    const uint8_t value = *surface.StartLine(x, y);
    surface.UnlockSegment(x, y);
    return value;
}

// A glyph is reported where a pixel with a known ink differs from the pixel before it. Its pen x
// is one left, since the cell's first column is a gap. Paper between cells resets previous, so the
// same glyph drawn twice is reported twice.
std::vector<TDrawnGlyph> ReadRow(TPX8ImageData& surface, int32_t y) {
    std::vector<TDrawnGlyph> glyphs;
    int32_t previous = -1;
    for (int32_t x = 0; x < surface.Width; ++x) {
        const uint8_t v = PixelAt(surface, x, y);
        int32_t code = -1;
        if (v == AltInk) {
            code = '#';
        } else if (v >= 1 && v != GameBackground && v <= InkOf(FontGlyphCount - 1)) {
            const int32_t g = v - 1 - (v > GameBackground ? 1 : 0);
            // This reverses InkOf and GlyphOfCode: glyphs 0-95 are codes 32-127, and glyphs 96-191
            // are codes 160-255.
            code = g < 96 ? g + 32 : g + 64;
        }
        if (code >= 0 && v != previous) {
            glyphs.push_back({x - 1, static_cast<uint16_t>(code)});
        }
        previous = code >= 0 ? v : -1;
    }
    return glyphs;
}

std::string RowText(TPX8ImageData& surface, int32_t y) {
    std::string text;
    for (const TDrawnGlyph& g : ReadRow(surface, y)) {
        // Codes 160 and above become single Latin-1 bytes.
        text.push_back(static_cast<char>(g.Code));
    }
    return text;
}

int32_t RowStart(TPX8ImageData& surface, int32_t y) {
    const std::vector<TDrawnGlyph> glyphs = ReadRow(surface, y);
    return glyphs.empty() ? -1 : glyphs.front().PenX;
}

int32_t ChangedOutside(TPX8ImageData& surface, const TRect& rect, uint8_t colour) {
    int32_t changed = 0;
    for (int32_t y = 0; y < surface.Height; ++y) {
        for (int32_t x = 0; x < surface.Width; ++x) {
            // An empty rect such as {0,0,0,0} holds no pixel, so then every pixel of the surface
            // is counted.
            const bool inside =
                x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
            if (!inside && PixelAt(surface, x, y) != colour) {
                ++changed;
            }
        }
    }
    return changed;
}

} // namespace fonttest
