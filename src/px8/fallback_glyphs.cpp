// TFallbackPainter: reading a bitmap font's line and shades, measuring and drawing fallback
// pictures.
#include "px8/fallback_glyphs.h"

#include "px8/px8_font.h"
#include "px8/px8_image_data.h"
#include "px8/px8_library.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Returned by CodeAt for a surrogate half that has no partner.
constexpr char32_t Replacement = 0xFFFD;
// Coverage below this leaves the pixel alone, as the font's own glyphs leave faint specks out.
constexpr int FaintestCoverage = 16;

struct TRgb {
    double R = 0;
    double G = 0;
    double B = 0;
};

// Entries are four bytes stored blue, green, red, then one unread byte: index 3 takes red from
// byte 14.
TRgb ColourOf(const TPX8Library::TPaletteBlock& palette, int32_t index) {
    const std::size_t at = static_cast<std::size_t>(index) * 4;
    return {double(palette[at + 2]), double(palette[at + 1]), double(palette[at])};
}

double Distance2(const TRgb& a, const TRgb& b) {
    return (a.R - b.R) * (a.R - b.R) + (a.G - b.G) * (a.G - b.G) + (a.B - b.B) * (a.B - b.B);
}

TPX8ImageData* ImageOf(const TPX8Font& font) {
    return font.Owner != nullptr ? font.Image : nullptr;
}

// Whether a pixel of the font image is part of a glyph rather than its surround.
bool Inked(const TPX8ImageData& image, uint8_t index, int32_t paper) {
    return !(image.Transparent && index == image.TransparentIndex) && index != paper;
}

} // namespace

TFallbackPainter::TFallbackPainter(TFallbackGlyphs& glyphs, const TPX8Font& font, int32_t paper)
    : Font(font), Paper(paper), Glyphs(glyphs) {
    Shade.fill(-1);
    Line.CellHeight = font.CellHeight;
    // Without a capital to measure, a line of a quarter descent and capitals half its height.
    Line.Baseline = font.CellHeight - font.CellHeight / 4;
    // For a cell 25 high, that is Baseline 25 - 6 = 19 and CapHeight 12.
    Line.CapHeight = font.CellHeight / 2;
    TPX8ImageData* image = ImageOf(font);
    if (image == nullptr || font.Glyphs == nullptr) {
        return;
    }

    // The capital H is measured, with its cell cut to the image so no pixel outside the image is
    // read.
    const TRect h = font.GlyphCell(TPX8Font::GlyphOf(u'H'));
    const TRect cell = IntersectRects(h, image->GetBounds());
    int32_t top = -1;
    int32_t bottom = -1;
    for (int32_t y = cell.Top; y < cell.Bottom; ++y) {
        const uint8_t* row = image->StartLine(0, y);
        for (int32_t x = cell.Left; x < cell.Right; ++x) {
            if (Inked(*image, row[x], Paper)) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        image->UnlockSegment(0, y);
    }
    // Rows count from the cell's top: H inked on image rows 30-47 of a cell at row 25 gives
    // Baseline 23 and CapHeight 18.
    if (top >= 0) {
        Line.Baseline = bottom + 1 - h.Top;
        Line.CapHeight = bottom + 1 - top;
    }
}

void TFallbackPainter::ReadShades() {
    // Set first, so a font with no image or no ink is not scanned again; all its shades then stay
    // -1, and its pictures leave the surface untouched.
    ShadesRead = true;
    TPX8ImageData* image = ImageOf(Font);
    if (image == nullptr) {
        return;
    }
    std::array<uint32_t, 256> counts{};
    for (int32_t y = 0; y < image->Height; ++y) {
        const uint8_t* row = image->StartLine(0, y);
        for (int32_t x = 0; x < image->Width; ++x) {
            if (Inked(*image, row[x], Paper)) {
                ++counts[row[x]];
            }
        }
        image->UnlockSegment(0, y);
    }
    const auto most = std::max_element(counts.begin(), counts.end());
    if (*most == 0) {
        return;
    }
    const int32_t common = static_cast<int32_t>(most - counts.begin());
    const TPX8Library* library = Font.Owner;
    // With no palette to compare colours, coverage 128 and up is drawn in the commonest ink and
    // fainter coverage is left alone.
    if (library->FilePalette == nullptr) {
        std::fill(Shade.begin() + 128, Shade.end(), static_cast<int16_t>(common));
        return;
    }
    const TPX8Library::TPaletteBlock& palette = *library->FilePalette;
    // The ink is the shade farthest from the paper; without paper, the glyphs' commonest shade,
    // and the paper the shade farthest from it.
    const auto farthestFrom = [&](const TRgb& from) {
        // Only indices the glyphs use are candidates, and a tie keeps the lower index.
        int32_t best = common;
        double bestDistance = -1;
        for (int32_t i = 0; i < 256; ++i) {
            const double d = Distance2(ColourOf(palette, i), from);
            if (counts[static_cast<std::size_t>(i)] != 0 && d > bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    };
    TRgb paperColour;
    int32_t ink = common;
    if (Paper >= 0 && Paper < 256) {
        paperColour = ColourOf(palette, Paper);
        ink = farthestFrom(paperColour);
    } else {
        paperColour = ColourOf(palette, farthestFrom(ColourOf(palette, common)));
    }
    const TRgb inkColour = ColourOf(palette, ink);
    const double span = Distance2(inkColour, paperColour);
    // Each shade's share of ink: how far along the way from paper to ink its colour lies.
    std::array<double, 256> share{};
    for (int32_t i = 0; i < 256; ++i) {
        const TRgb c = ColourOf(palette, i);
        // along / span places the shade on the line from paper (0) to ink (1): a colour halfway
        // between gives 0.5, and values past either end are clamped.
        const double along = (c.R - paperColour.R) * (inkColour.R - paperColour.R) +
                             (c.G - paperColour.G) * (inkColour.G - paperColour.G) +
                             (c.B - paperColour.B) * (inkColour.B - paperColour.B);
        share[static_cast<std::size_t>(i)] = span > 0 ? std::clamp(along / span, 0.0, 1.0) : 1.0;
    }
    // Coverages below FaintestCoverage keep -1. Each other coverage takes the used shade whose
    // share is closest to coverage / 255, so 128 (0.502) picks a halfway shade over pure ink.
    for (int32_t coverage = FaintestCoverage; coverage < 256; ++coverage) {
        const double want = coverage / 255.0;
        int32_t best = ink;
        double bestGap = 2;
        for (int32_t i = 0; i < 256; ++i) {
            const double gap = std::fabs(share[static_cast<std::size_t>(i)] - want);
            if (counts[static_cast<std::size_t>(i)] != 0 && gap < bestGap) {
                best = i;
                bestGap = gap;
            }
        }
        Shade[static_cast<std::size_t>(coverage)] = static_cast<int16_t>(best);
    }
}

bool TFallbackPainter::Needs(const TPX8Font& font, char16_t unit) {
    return unit > 0xFF && !font.HoldsGlyph(unit);
}

bool TFallbackPainter::NeedsWithAllPages(char16_t unit) {
    // A unit a page holds is left to the font. Any other unit is pictured only when its lookup
    // gives no glyph, no room, or the glyph of '?'.
    if (unit <= 0xFF || FontPagesHold(unit)) {
        return false;
    }
    const int32_t glyph = TPX8Font::GlyphOf(unit);
    return glyph == TPX8Font::NoGlyph || glyph == TPX8Font::NoRoom ||
           glyph == TPX8Font::GlyphOf(u'?');
}

char32_t TFallbackPainter::CodeAt(std::u16string_view text, std::size_t i, std::size_t& units) {
    units = 1;
    const char16_t unit = text[i];
    // A high half followed by a low half is one code: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        units = 2;
        return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    // A high half at the end or before anything but a low half, or a low half alone, spans one
    // unit.
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        return Replacement;
    }
    return unit;
}

bool TFallbackPainter::RightToLeft(char16_t unit) {
    return (unit >= 0x0590 && unit <= 0x08FF) || (unit >= 0xFB1D && unit <= 0xFDFF) ||
           (unit >= 0xFE70 && unit <= 0xFEFE);
}

int32_t TFallbackPainter::Width(std::u32string_view codes) {
    const TFallbackGlyph* glyph = Glyphs.Glyph(codes, Line);
    return glyph != nullptr ? std::max(glyph->Width, 0)
                            : Font.CharWidth(u'?') * static_cast<int32_t>(codes.size());
}

void TFallbackPainter::Draw(TPX8ImageData& surface, int64_t& penX, int64_t penY,
                            std::u32string_view codes, const TRect& clip) {
    const TFallbackGlyph* glyph = Glyphs.Glyph(codes, Line);
    if (!ShadesRead) {
        ReadShades();
    }
    if (glyph == nullptr) {
        // With no picture, the font draws one '?' per code, but only at a row that fits its 32-bit
        // coordinate; elsewhere just the pen moves.
        if (penY >= std::numeric_limits<int32_t>::min() &&
            penY <= std::numeric_limits<int32_t>::max()) {
            const std::u16string marks(codes.size(), u'?');
            Font.DrawString(surface, penX, static_cast<int32_t>(penY), marks, clip);
        } else {
            penX += Font.CharAdvance(u'?') * static_cast<int64_t>(codes.size());
        }
        return;
    }
    // The drawn box is the picture cut by clip and by the font's cell height: penX 10, width 8 and
    // clip.Right 15 draw columns 10-14.
    const int64_t left = std::max<int64_t>(penX, clip.Left);
    const int32_t width = std::max(glyph->Width, 0);
    const int64_t right = std::min<int64_t>(penX + width, clip.Right);
    const int64_t rows = std::min<int64_t>(glyph->Height, Font.CellHeight);
    const int64_t top = std::max<int64_t>(penY, clip.Top);
    const int64_t bottom = std::min<int64_t>(penY + rows, clip.Bottom);
    if (left < right && top < bottom &&
        glyph->Coverage.size() >= static_cast<std::size_t>(width) * glyph->Height) {
        for (int64_t y = top; y < bottom; ++y) {
            uint8_t* row = surface.StartLine(0, static_cast<int32_t>(y));
            const uint8_t* from =
                glyph->Coverage.data() + static_cast<std::size_t>(y - penY) * width;
            for (int64_t x = left; x < right; ++x) {
                // Coverage is indexed by the column relative to the pen, and a shade of -1 keeps
                // the surface pixel.
                const int16_t shade = Shade[from[x - penX]];
                if (shade >= 0) {
                    row[x] = static_cast<uint8_t>(shade);
                }
            }
            surface.UnlockSegment(0, static_cast<int32_t>(y));
        }
        surface.Invalidate({static_cast<int32_t>(left), static_cast<int32_t>(top),
                            static_cast<int32_t>(right), static_cast<int32_t>(bottom)});
    }
    // The pen moves the full width even when clipping left nothing to paint, so the text after it
    // keeps its place.
    penX += width;
}
