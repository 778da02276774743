// TPX8Font: making a font from its image name, drawing and measuring strings.
#include "px8/px8_font.h"

#include "px8/kiv_font_exception.h"
#include "px8/px8_image_data.h"
#include "px8/px8_library.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

std::array<const TFontMetrics*, FontMetricsSlots> FontMetricsRegistry{};

namespace {

constexpr std::size_t FontNameLength = 8;

int32_t SaturateToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The slot number a font name begins with: an optional sign and decimal digits filling the
// first two characters, and nothing else.
int32_t SlotOfName(std::u16string_view name) {
    const std::u16string_view head = name.substr(0, std::min<std::size_t>(name.size(), 2));
    std::size_t k = 0;
    bool negative = false;
    if (k < head.size() && (head[k] == u'+' || head[k] == u'-')) {
        negative = head[k] == u'-';
        ++k;
    }
    bool valid = k < head.size();
    int32_t value = 0;
    for (; valid && k < head.size(); ++k) {
        if (head[k] < u'0' || head[k] > u'9') {
            valid = false;
        } else {
            value = value * 10 + (head[k] - u'0');
        }
    }
    if (!valid) {
        std::string shown;
        for (char16_t unit : head) {
            shown.push_back(unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?');
        }
        throw std::invalid_argument("'" + shown + "' is not a valid integer value");
    }
    return negative ? -value : value;
}

} // namespace

void TPX8Font::RegisterMetrics(int32_t slot, const TFontMetrics* table) {
    if (slot < 0 || slot >= FontMetricsSlots) {
        throw KivFontException("RegisterMetrics: slot outside 0..40");
    }
    FontMetricsRegistry[static_cast<std::size_t>(slot)] = table;
}

std::unique_ptr<TPX8Font> TPX8Font::Create(TPX8Library* owner, std::u16string_view name) {
    const std::u16string_view cut = name.substr(0, std::min(name.size(), FontNameLength));
    const int32_t slot = SlotOfName(cut);
    if (slot < 0 || slot >= FontMetricsSlots) {
        throw KivFontException("Invalid font name");
    }
    const TFontMetrics* metrics = FontMetricsRegistry[static_cast<std::size_t>(slot)];
    if (metrics == nullptr) {
        throw KivFontException("Font not loaded");
    }
    std::unique_ptr<TPX8Font> font(new TPX8Font());
    if (owner != nullptr) {
        // Registered first, so that a library destroyed before the font is not called back.
        font->Owner = owner;
        owner->AddReference(&font->Owner);
        font->ImageNode = TImageHandle::Load(*owner, NameFromUtf16(cut));
        font->Image = font->ImageNode.Data();
    }
    font->Glyphs = &metrics->Glyphs;
    font->CellHeight = metrics->CellHeight;
    font->RowPitch = metrics->RowPitch;
    return font;
}

TPX8Font::~TPX8Font() {
    ImageNode.Reset();
    if (Owner != nullptr) {
        Owner->RemoveReference(&Owner);
    }
    Image = nullptr;
}

TPX8ImageData* TPX8Font::Source() const {
    // The library clears Owner when it is destroyed, and the image died with it.
    return Owner != nullptr ? Image : nullptr;
}

int32_t TPX8Font::GlyphOf(char16_t unit) {
    if (unit == 0x0160) {
        return GlyphOfCode(127);
    }
    if (unit == 0x0161) {
        return GlyphOfCode(160);
    }
    const int32_t glyph = GlyphOfCode(unit);
    if (glyph >= 0) {
        return glyph;
    }
    if (unit <= 0xFF) {
        return NoGlyph;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return NoRoom;
    }
    return GlyphOfCode('?');
}

int32_t TPX8Font::CharWidth(char16_t unit) const {
    const int32_t glyph = GlyphOf(unit);
    if (glyph >= 0) {
        return (*Glyphs)[static_cast<std::size_t>(glyph)].Width + 2;
    }
    return glyph == NoGlyph ? 2 : 0;
}

int32_t TPX8Font::CharAdvance(char16_t unit) const {
    const int32_t glyph = GlyphOf(unit);
    return glyph >= 0 ? (*Glyphs)[static_cast<std::size_t>(glyph)].Width + 2 : 0;
}

TRect TPX8Font::GlyphCell(int32_t glyph) const {
    const TGlyphMetrics& entry = (*Glyphs)[static_cast<std::size_t>(glyph)];
    const int32_t left = entry.X - 1;
    const int32_t top = (glyph / FontGlyphsPerRow) * RowPitch;
    return {left, top, left + entry.Width + 2, top + CellHeight};
}

void TPX8Font::DrawString(TPX8ImageData& surface, TPoint& pen, std::u16string_view text) const {
    int64_t x = pen.X;
    DrawString(surface, x, pen.Y, text, surface.GetBounds());
    pen.X = SaturateToInt32(x);
}

void TPX8Font::DrawString(TPX8ImageData& surface, int64_t& penX, int32_t penY,
                          std::u16string_view text, const TRect& clip) const {
    TPX8ImageData* source = Source();
    for (char16_t unit : text) {
        const int32_t glyph = GlyphOf(unit);
        if (glyph < 0) {
            continue;
        }
        const TRect cell = GlyphCell(glyph);
        const int64_t width = cell.Right - cell.Left;
        if (source != nullptr) {
            const int64_t left = std::max<int64_t>(penX, clip.Left);
            const int64_t right = std::min<int64_t>(penX + width, clip.Right);
            const int64_t top = std::max<int64_t>(penY, clip.Top);
            const int64_t bottom = std::min<int64_t>(int64_t{penY} + CellHeight, clip.Bottom);
            if (left < right && top < bottom) {
                // Inside the clip, so every value fits 32 bits again.
                const int32_t dx = static_cast<int32_t>(left - penX);
                const int32_t dy = static_cast<int32_t>(top - penY);
                const TRect part{cell.Left + dx, cell.Top + dy,
                                 cell.Left + dx + static_cast<int32_t>(right - left),
                                 cell.Top + dy + static_cast<int32_t>(bottom - top)};
                surface.Blit({static_cast<int32_t>(left), static_cast<int32_t>(top)}, *source,
                             part);
            }
        }
        penX += width;
    }
}

TRect TPX8Font::StringExtent(TPoint point, std::u16string_view text) const {
    if (text.empty()) {
        return {point.X, point.Y, point.X, point.Y};
    }
    int64_t width = 0;
    for (char16_t unit : text) {
        width += CharWidth(unit);
    }
    return {point.X, point.Y, SaturateToInt32(int64_t{point.X} + width),
            SaturateToInt32(int64_t{point.Y} + CellHeight)};
}

int32_t TPX8Font::StringWidth(std::u16string_view text) const {
    return StringExtent({0, 0}, text).Right;
}
