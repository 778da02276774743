// The bitmap font "07ma16ws": every glyph rendered by FreeType from the bold face, narrowed or
// widened to the width its table entry gives and centred there, edges shaded towards the
// background the game draws text on.
#include "artwork.h"
#include "font_image.h"

#include "px8/font_metrics.h"

#include FT_GLYPH_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The face's own glyphs are squeezed into narrower table widths but only slightly widened into
// wider ones (tabular digits, wide capitals), where they are centred instead: a stretched
// letter looks heavier than its neighbours.
constexpr double FontPixels = 18.0;
constexpr int Baseline = 18;
// Coverage below this leaves the pixel to the key: such faint specks only blur an edge.
constexpr int FaintestCoverage = 16;

struct TGlyphBitmap {
    int Width = 0;
    int Rows = 0;
    int Left = 0;
    int Top = 0;
    std::vector<uint8_t> Coverage;
};

TGlyphBitmap Render(FT_Face face, uint32_t character, double xScale) {
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(std::lround(xScale * 65536.0));
    m.xy = 0;
    m.yx = 0;
    m.yy = 0x10000;
    FT_Set_Transform(face, &m, nullptr);
    if (FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
        throw std::runtime_error("font image: the face cannot render U+" +
                                 std::to_string(character));
    }
    const FT_Bitmap& b = face->glyph->bitmap;
    TGlyphBitmap out;
    out.Width = static_cast<int>(b.width);
    out.Rows = static_cast<int>(b.rows);
    out.Left = face->glyph->bitmap_left;
    out.Top = face->glyph->bitmap_top;
    out.Coverage.resize(static_cast<std::size_t>(out.Width) * out.Rows);
    for (int y = 0; y < out.Rows; ++y) {
        for (int x = 0; x < out.Width; ++x) {
            out.Coverage[static_cast<std::size_t>(y) * out.Width + x] = b.buffer[y * b.pitch + x];
        }
    }
    // Trim empty columns and rows so that the ink, not the box, is measured and placed.
    auto columnEmpty = [&](int x) {
        for (int y = 0; y < out.Rows; ++y) {
            if (out.Coverage[static_cast<std::size_t>(y) * out.Width + x] >= FaintestCoverage) {
                return false;
            }
        }
        return true;
    };
    int first = 0;
    int last = out.Width - 1;
    while (first <= last && columnEmpty(first)) {
        ++first;
    }
    while (last >= first && columnEmpty(last)) {
        --last;
    }
    if (first > last) {
        return {};
    }
    TGlyphBitmap trimmed;
    trimmed.Width = last - first + 1;
    trimmed.Rows = out.Rows;
    trimmed.Left = out.Left + first;
    trimmed.Top = out.Top;
    trimmed.Coverage.resize(static_cast<std::size_t>(trimmed.Width) * trimmed.Rows);
    for (int y = 0; y < out.Rows; ++y) {
        for (int x = 0; x < trimmed.Width; ++x) {
            trimmed.Coverage[static_cast<std::size_t>(y) * trimmed.Width + x] =
                out.Coverage[static_cast<std::size_t>(y) * out.Width + first + x];
        }
    }
    return trimmed;
}

// The glyph that fills a table width: scaled by the ratio of widths, then narrowed further in
// small steps until rounding no longer spills a column.
TGlyphBitmap Fit(FT_Face face, uint32_t character, int width) {
    const TGlyphBitmap natural = Render(face, character, 1.0);
    if (natural.Width == 0) {
        return natural;
    }
    double scale = std::clamp(double(width) / natural.Width, 0.6, 1.12);
    TGlyphBitmap fitted = Render(face, character, scale);
    while (fitted.Width > width && scale > 0.3) {
        scale *= 0.97;
        fitted = Render(face, character, scale);
    }
    return fitted;
}

} // namespace

uint32_t FontImageCharacter(int glyph) {
    const int code = glyph < 96 ? glyph + 32 : glyph + 64;
    switch (code) {
    case 127:
        return 0x160; // Š is drawn with this cell
    case 160:
        return 0x161; // š likewise
    case 173:
        return '-'; // the soft hyphen shows as a hyphen
    default:
        return static_cast<uint32_t>(code);
    }
}

int FontImageWidth() {
    int width = 0;
    for (const TGlyphMetrics& g : Font07Metrics.Glyphs) {
        width = std::max(width, g.X + g.Width + 1);
    }
    return width;
}

TArtwork DrawFontImage(const TFonts& fonts) {
    const int rows = FontGlyphCount / FontGlyphsPerRow;
    TArtwork art{"07ma16ws", TCanvas(FontImageWidth(), rows * Font07Metrics.RowPitch), true};
    FT_Face face = fonts.GlyphFace();
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(FontPixels * 64), 72, 72);
    for (int g = 0; g < FontGlyphCount; ++g) {
        const TGlyphMetrics& m = Font07Metrics.Glyphs[g];
        const uint32_t character = FontImageCharacter(g);
        if (character == ' ') {
            continue;
        }
        const TGlyphBitmap bitmap = Fit(face, character, m.Width);
        const int rowTop = GlyphRowTop(Font07Metrics, g);
        const int left = m.X + (m.Width - bitmap.Width) / 2;
        int top = rowTop + Baseline - bitmap.Top;
        // Tall accents and deep tails are nudged back into the row rather than cut.
        top = std::min(top, rowTop + Font07Metrics.CellHeight - bitmap.Rows);
        top = std::max(top, rowTop);
        for (int y = 0; y < bitmap.Rows && top + y < rowTop + Font07Metrics.CellHeight; ++y) {
            for (int x = 0; x < bitmap.Width; ++x) {
                const uint8_t c = bitmap.Coverage[static_cast<std::size_t>(y) * bitmap.Width + x];
                if (c < FaintestCoverage) {
                    continue;
                }
                const TColour shade = Mix(Theme::Background, Theme::Ink, c / 255.0);
                art.Canvas.SetPixel(left + x, top + y, ToRgb8(shade), 255);
            }
        }
    }
    FT_Set_Transform(face, nullptr, nullptr);
    return art;
}
