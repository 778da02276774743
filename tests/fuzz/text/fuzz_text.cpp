// libFuzzer target: any text laid out in any rectangle ends, and draws nothing outside its area.
//
// Input: 12 bytes of set-up (rectangle, margins, alignment, leading, background, flags), then
// the text as little-endian UTF-16 units. One flag gives the block a fallback for characters the
// fonts lack, whose pictures come in any size, run past the line or are missing.
#include "font_test_support.h"
#include "px8/fallback_glyphs.h"
#include "px8/px8_font.h"
#include "px8/px8_image_data.h"
#include "px8/text_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr uint16_t SurfaceWidth = 96;
constexpr uint16_t SurfaceHeight = 64;
constexpr std::size_t SetupBytes = 12;

struct TFuzzFonts {
    fonttest::TFontLibrary Fonts{SurfaceWidth, SurfaceHeight};
    std::unique_ptr<TPX8Font> Regular = TPX8Font::Create(Fonts.Library.get(), u"07ink");
    std::unique_ptr<TPX8Font> Alt = TPX8Font::Create(Fonts.Library.get(), u"07alt");
};

// Pictures made from the codes asked for: widths from 0 to 40, heights from 0 to 49 (the line
// is 25), scattered coverage, and now and then none at all.
class TOddGlyphs : public TFallbackGlyphs {
public:
    const TFallbackGlyph* Glyph(std::u32string_view codes, const TFallbackLine& line) override {
        uint32_t seed = static_cast<uint32_t>(codes.size()) + static_cast<uint32_t>(line.Baseline);
        for (char32_t c : codes) {
            seed = seed * 31 + static_cast<uint32_t>(c);
        }
        if (seed % 17 == 0) {
            return nullptr;
        }
        Picture.Width = static_cast<int32_t>(seed % 41);
        Picture.Height = static_cast<int32_t>((seed / 41) % 50);
        Picture.Coverage.resize(static_cast<std::size_t>(Picture.Width) * Picture.Height);
        for (std::size_t i = 0; i < Picture.Coverage.size(); ++i) {
            Picture.Coverage[i] = static_cast<uint8_t>((i * 7 + seed) & 0xFF);
        }
        return &Picture;
    }

private:
    TFallbackGlyph Picture;
};

int32_t Coordinate(uint8_t byte, bool extreme) {
    const int32_t near = static_cast<int8_t>(byte);
    if (!extreme) {
        return near;
    }
    // Far out at either end of the range, where careless sums overflow.
    return near < 0 ? std::numeric_limits<int32_t>::min() - near - 1
                    : std::numeric_limits<int32_t>::max() - near;
}

// Pixels outside allowed that are not paper any more.
bool ChangedOutside(TPX8ImageData& surface, const TRect& allowed) {
    for (int32_t y = 0; y < surface.Height; ++y) {
        const uint8_t* row = surface.StartLine(0, y);
        bool changed = false;
        for (int32_t x = 0; x < surface.Width; ++x) {
            const bool inside =
                x >= allowed.Left && x < allowed.Right && y >= allowed.Top && y < allowed.Bottom;
            changed = changed || (!inside && row[x] != fonttest::Paper);
        }
        surface.UnlockSegment(0, y);
        if (changed) {
            return true;
        }
    }
    return false;
}

int64_t Clamp64(int64_t v) {
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzFonts fonts;
    static TOddGlyphs glyphs;
    if (size < SetupBytes) {
        return 0;
    }
    const uint8_t flags = data[11];
    const bool extreme = (flags & 1) != 0;
    const TRect rect{Coordinate(data[0], extreme && (flags & 2)), Coordinate(data[1], false),
                     Coordinate(data[2], extreme), Coordinate(data[3], extreme && (flags & 4))};
    std::u16string text;
    for (std::size_t i = SetupBytes; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }

    TTextBlock block(fonts.Regular.get(), u"r");
    if ((flags & 64) != 0) {
        block.Fallback = &glyphs;
    }
    if ((flags & 8) != 0) {
        block.Fonts->Add(new TFontNode(fonts.Alt.get(), u"b"));
    }
    const int16_t m[4] = {static_cast<int8_t>(data[4]), static_cast<int8_t>(data[5]),
                          static_cast<int8_t>(data[6]), static_cast<int8_t>(data[7])};
    block.SetMargins(m[0], m[1], m[2], m[3]);
    block.Alignment = data[8] % 4;
    block.Leading = static_cast<int8_t>(data[9]);
    block.Background->SetMode(data[10] % 4);
    block.Background->FillColour = 9;
    block.FillWholeRect = (flags & 16) != 0;
    if ((flags & 32) != 0) {
        block.BlankLineHeight = static_cast<int8_t>(data[9] ^ 0x80);
    }

    TPX8ImageData& surface = *fonts.Fonts.Target;
    fonttest::FillSurface(surface, fonttest::Paper);
    block.DrawText(surface, rect, text);
    surface.ClearDamage();

    const TRect area{static_cast<int32_t>(Clamp64(int64_t{rect.Left} + m[0])),
                     static_cast<int32_t>(Clamp64(int64_t{rect.Top} + m[1])),
                     static_cast<int32_t>(Clamp64(int64_t{rect.Right} - m[2])),
                     static_cast<int32_t>(Clamp64(int64_t{rect.Bottom} - m[3]))};
    TRect allowed{std::max(area.Left, rect.Left), std::max(area.Top, rect.Top),
                  std::min(area.Right, rect.Right), std::min(area.Bottom, rect.Bottom)};
    if (block.Background->Mode == 1) {
        // The fill covers its rectangle (swapped corners paint nothing) and the glyphs lie
        // inside the text area and the rectangle, so inside the fill either way.
        allowed = block.FillWholeRect ? rect : area;
    }
    if (ChangedOutside(surface, allowed)) {
        std::abort();
    }
    block.MeasureText(rect, text);
    return 0;
}
