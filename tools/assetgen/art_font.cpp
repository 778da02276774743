// The bitmap font "07ma16ws": every glyph rendered by FreeType from the bold face, narrowed or
// widened to the width its table entry gives and centred there, edges shaded towards the
// background the game draws text on.
#include "artwork.h"
#include "font_image.h"

#include "px8/font_metrics.h"

#include FT_GLYPH_H
#include FT_OUTLINE_H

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

// bolden widens every stroke by that many pixels across, after the squeeze.
TGlyphBitmap Render(FT_Face face, uint32_t character, double xScale, double bolden = 0) {
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(std::lround(xScale * 65536.0));
    m.xy = 0;
    m.yx = 0;
    m.yy = 0x10000;
    FT_Set_Transform(face, &m, nullptr);
    bool rendered = false;
    if (bolden <= 0) {
        rendered = FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0;
    } else if (FT_Load_Char(face, character, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0 &&
               face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        const FT_Pos strength = static_cast<FT_Pos>(std::lround(bolden * 64));
        FT_Outline_EmboldenXY(&face->glyph->outline, strength, 0);
        // The outline grows both ways; moved back by half, the letter keeps its place.
        FT_Outline_Translate(&face->glyph->outline, -strength / 2, 0);
        rendered = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT) == 0;
    }
    if (!rendered) {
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

// Bold stems of the face at FontPixels are about this wide; squeezing a letter to a fraction of
// its width thins them by the rest, which emboldening gives back.
constexpr double StemPixels = 2.6;

double MakeUpBolden(double scale) {
    return StemPixels * (1 - scale);
}

// The glyph that fills a table width: scaled by the ratio of widths, then narrowed further in
// small steps until rounding no longer spills a column. With make-up, strokes thinned by the
// squeeze get back what they lost (see MakeUpBolden).
TGlyphBitmap Fit(FT_Face face, uint32_t character, int width, bool makeUp = false) {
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
    if (!makeUp || scale >= 1) {
        return fitted;
    }
    // Emboldening widens the letter too, so the squeeze grows with it; a few rounds settle.
    for (int round = 0; round < 4; ++round) {
        const double bolden = MakeUpBolden(scale);
        TGlyphBitmap bold = Render(face, character, scale, bolden);
        double boldScale = scale;
        while (bold.Width > width && boldScale > 0.3) {
            boldScale *= 0.97;
            bold = Render(face, character, boldScale, bolden);
        }
        fitted = std::move(bold);
        if (std::abs(boldScale - scale) < 0.01) {
            break;
        }
        scale = boldScale;
    }
    return fitted;
}

// Letters of the font image that their narrow cells squeezed so far that they looked thinner
// and lighter than the rest; they alone are drawn with their strokes made up again, so that
// every other cell stays as it was.
bool SqueezedThin(uint32_t character) {
    switch (character) {
    case 'S':
    case 's':
    case 0x160: // Š
    case 0x161: // š
    case 0xDD:  // Ý
    case 0xDE:  // Þ
    case 0xDF:  // ß
    case 0xFF:  // ÿ
    case 0xEC:  // ì
    case 0xED:  // í
    case 0xEE:  // î
    case 0xEF:  // ï
        return true;
    default:
        return false;
    }
}

// Copies a glyph's coverage into its cell, centred in its width, standing on the baseline, its
// edges shaded towards the background.
void PlaceGlyph(TCanvas& canvas, const TGlyphBitmap& bitmap, int x, int width, int rowTop,
                int cellHeight) {
    const int left = x + (width - bitmap.Width) / 2;
    int top = rowTop + Baseline - bitmap.Top;
    // Tall accents and deep tails are nudged back into the row rather than cut.
    top = std::min(top, rowTop + cellHeight - bitmap.Rows);
    top = std::max(top, rowTop);
    for (int y = 0; y < bitmap.Rows && top + y < rowTop + cellHeight; ++y) {
        for (int bx = 0; bx < bitmap.Width; ++bx) {
            const uint8_t c = bitmap.Coverage[static_cast<std::size_t>(y) * bitmap.Width + bx];
            if (c < FaintestCoverage) {
                continue;
            }
            const TColour shade = Mix(Theme::Background, Theme::Ink, c / 255.0);
            canvas.SetPixel(left + bx, top + y, ToRgb8(shade), 255);
        }
    }
}

// The letter each character of Latin Extended-A adds its marks to, or '.' where it has none
// (ligatures, letters of their own); its cell is as wide as the base letter's in the font image,
// and wider only by what its marks stick out.
constexpr char LatinExtendedABase[] = "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi..JjKk."
                                      "LlLlLlLlLlNnNnNn...OoOoOo..RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUu"
                                      "WwYyYZzZzZz.";
static_assert(sizeof LatinExtendedABase == FontPageGlyphCount + 1);

constexpr char16_t LatinExtendedA = 0x0100;
constexpr char16_t Greek = 0x0380;
constexpr char16_t Cyrillic = 0x0400;

int NaturalWidth(FT_Face face, uint32_t character) {
    return Render(face, character, 1.0).Width;
}

// Page widths: a letter with a base in the font image keeps its base's width (and the
// squeeze that goes with it), the others the width the face gives them.
int PageGlyphWidth(FT_Face face, uint32_t c) {
    if (!FontPagesHold(c) || FT_Get_Char_Index(face, c) == 0) {
        return 0;
    }
    const int natural = NaturalWidth(face, c);
    if (c >= LatinExtendedA && c < LatinExtendedA + FontPageGlyphCount) {
        const char base = LatinExtendedABase[c - LatinExtendedA];
        if (base != '.') {
            const int baseWidth = Font07Metrics.Glyphs[GlyphOfCode(uint8_t(base))].Width;
            return baseWidth + std::max(0, natural - NaturalWidth(face, uint8_t(base)));
        }
    }
    return natural;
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

TArtwork DrawFontImage(const TFonts& fonts, bool makeUpThin) {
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
        const TGlyphBitmap bitmap =
            Fit(face, character, m.Width, makeUpThin && SqueezedThin(character));
        PlaceGlyph(art.Canvas, bitmap, m.X, m.Width, GlyphRowTop(Font07Metrics, g),
                   Font07Metrics.CellHeight);
    }
    FT_Set_Transform(face, nullptr, nullptr);
    return art;
}

std::vector<TFontPageArt> DrawFontPages(const TFonts& fonts) {
    FT_Face face = fonts.GlyphFace();
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(FontPixels * 64), 72, 72);
    std::vector<TFontPageArt> pages;
    for (char16_t start : {LatinExtendedA, Greek, Cyrillic}) {
        TFontPageWidths widths{};
        for (int i = 0; i < FontPageGlyphCount; ++i) {
            const int w = PageGlyphWidth(face, start + i);
            widths[i] = static_cast<uint8_t>(std::min(w, 255));
        }
        const TFontPageGlyphs glyphs = FontPageLayout(widths);
        int imageWidth = FontPageGlyphCount;
        for (const TGlyphMetrics& m : glyphs) {
            imageWidth = std::max(imageWidth, m.X + m.Width + 1);
        }
        TArtwork art{FontPageName("07ma16ws", start),
                     TCanvas(imageWidth, FontPageRows * Font07Metrics.RowPitch), true};
        for (int i = 0; i < FontPageGlyphCount; ++i) {
            const TGlyphMetrics& m = glyphs[i];
            if (m.Width == 0) {
                continue;
            }
            // New letters are all made up after their squeeze, as the thin ones of the font
            // image now are.
            const TGlyphBitmap bitmap = Fit(face, start + i, m.Width, true);
            PlaceGlyph(art.Canvas, bitmap, m.X, m.Width,
                       i / FontGlyphsPerRow * Font07Metrics.RowPitch, Font07Metrics.CellHeight);
        }
        pages.push_back({std::move(art), widths});
    }
    FT_Set_Transform(face, nullptr, nullptr);
    return pages;
}

TIndexedImage MapPageToPalette(const TFontPageArt& page, const TPalette& palette) {
    TIndexedImage image = MapToPalette(page.Art, palette);
    std::vector<uint8_t> row(static_cast<std::size_t>(image.Width), 0);
    std::copy(page.Widths.begin(), page.Widths.end(), row.begin());
    image.Pixels.insert(image.Pixels.end(), row.begin(), row.end());
    ++image.Height;
    return image;
}
