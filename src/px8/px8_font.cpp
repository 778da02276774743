// TPX8Font: making a font from its image name, drawing and measuring strings.
#include "px8/px8_font.h"

#include "px8/kiv_font_exception.h"
#include "px8/px8_exception.h"
#include "px8/px8_image_data.h"
#include "px8/px8_library.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

// One pointer per slot, null until RegisterMetrics fills it; the tables themselves are not held
// here.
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
    // Only the first two units count. "07ARIAL" gives 7 and "-3" gives -3, while "7A", "+" or an
    // empty name throw. Results range from -9 to 99.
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
            // Units outside printable ASCII are shown as '?' in the message.
            shown.push_back(unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?');
        }
        throw std::invalid_argument("'" + shown + "' is not a valid integer value");
    }
    return negative ? -value : value;
}

// A glyph page of the library, or null when its image does not fit the font.
std::unique_ptr<TPX8Font::TPage> LoadPage(TPX8Library& library, const PX8ImageName& name,
                                          int32_t rowPitch, int32_t cellHeight) {
    // A rejected page returns null, and its handle gives the image back as the page is freed.
    auto page = std::make_unique<TPX8Font::TPage>();
    page->Node = TImageHandle::Load(library, name);
    page->Image = page->Node.Data();
    if (page->Image == nullptr || !FontPageProblem(*page->Image, rowPitch, cellHeight).empty()) {
        return nullptr;
    }
    TFontPageWidths widths{};
    // The glyph widths are the row just after the glyph rows, read between StartLine and
    // UnlockSegment.
    const int32_t widthRow = FontPageRows * rowPitch;
    const uint8_t* row = page->Image->StartLine(0, widthRow);
    std::copy(row, row + FontPageGlyphCount, widths.begin());
    page->Image->UnlockSegment(0, widthRow);
    page->Glyphs = FontPageLayout(widths);
    return page;
}

} // namespace

// Only the pointer is stored, so the table must outlive every font made from that slot.
void TPX8Font::RegisterMetrics(int32_t slot, const TFontMetrics* table) {
    if (slot < 0 || slot >= FontMetricsSlots) {
        throw KivFontException("RegisterMetrics: slot outside 0..40");
    }
    FontMetricsRegistry[static_cast<std::size_t>(slot)] = table;
}

std::unique_ptr<TPX8Font> TPX8Font::Create(TPX8Library* owner, std::u16string_view name) {
    // The name is cut to 8 units and its slot taken from the first two. A bad slot and an empty
    // slot throw different messages.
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
        font->Name = NameFromUtf16(cut).str();
        font->ImageNode = TImageHandle::Load(*owner, font->Name);
        font->Image = font->ImageNode.Data();
    }
    // Without an owner a font has metrics but no image and no pages.
    font->Glyphs = &metrics->Glyphs;
    font->CellHeight = metrics->CellHeight;
    font->RowPitch = metrics->RowPitch;
    return font;
}

TPX8Font::~TPX8Font() {
    // The image handle goes back before the library registration is dropped.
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
    // 0x0160 and 0x0161 map to fixed codes. An unmapped unit up to 0xFF gets NoGlyph, a low
    // surrogate NoRoom, and any other unmapped unit the glyph for '?'.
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

const TPX8Font::TPage* TPX8Font::PageAt(char16_t start) const {
    // Every lookup result is cached, a null page too, so a missing or unreadable page is tried
    // only once per font.
    if (auto found = Pages.find(start); found != Pages.end()) {
        return found->second.get();
    }
    std::unique_ptr<TPage> page;
    const PX8ImageName name(FontPageName(Name, start));
    // A font made without a library, or one that has gone, has no pages.
    if (Owner != nullptr && Image != nullptr && Owner->ImageExists(name)) {
        try {
            page = LoadPage(*Owner, name, RowPitch, CellHeight);
        } catch (const KivException&) {
            // A page that cannot be read leaves its characters as they are without pages:
            // drawing text must not fail for one damaged image.
            page.reset();
        }
    }
    return Pages.emplace(start, std::move(page)).first->second.get();
}

TPX8Font::TPlace TPX8Font::PlaceOf(char16_t unit) const {
    const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
    // Only units above 0xFF, other than the two mapped ones and surrogates, look for a page. They
    // use it only when the page gives the glyph a width; otherwise they fall back to GlyphOf.
    if (unit > 0xFF && unit != 0x0160 && unit != 0x0161 && !surrogate) {
        const char16_t start = FontPageStart(unit);
        if (const TPage* page = PageAt(start); page != nullptr) {
            const int32_t glyph = unit - start;
            if (page->Glyphs[static_cast<std::size_t>(glyph)].Width > 0) {
                return {glyph, page};
            }
        }
    }
    return {GlyphOf(unit), nullptr};
}

bool TPX8Font::HoldsGlyph(char16_t unit) const {
    const TPlace place = PlaceOf(unit);
    if (place.Page != nullptr) {
        return true;
    }
    // A '?' fallback for a unit above 0xFF does not count as held.
    return place.Glyph >= 0 && (unit <= 0xFF || unit == 0x0160 || unit == 0x0161);
}

int32_t TPX8Font::WidthOf(const TPlace& place) const {
    const std::size_t glyph = static_cast<std::size_t>(place.Glyph);
    return place.Page != nullptr ? place.Page->Glyphs[glyph].Width : (*Glyphs)[glyph].Width;
}

TRect TPX8Font::CellOf(const TPlace& place) const {
    // The cell adds one pixel on each side. For example X 10 and Width 5 give left 9 and right 16,
    // which is Width+2 and matches CharWidth.
    if (place.Page == nullptr) {
        return GlyphCell(place.Glyph);
    }
    const TGlyphMetrics& entry = place.Page->Glyphs[static_cast<std::size_t>(place.Glyph)];
    const int32_t left = entry.X - 1;
    const int32_t top = (place.Glyph / FontGlyphsPerRow) * RowPitch;
    return {left, top, left + entry.Width + 2, top + CellHeight};
}

int32_t TPX8Font::CharWidth(char16_t unit) const {
    const TPlace place = PlaceOf(unit);
    // NoGlyph measures 2 and NoRoom 0. CharAdvance gives 0 for both, as drawing does, so
    // StringExtent can be wider than the text drawn.
    if (place.Glyph >= 0) {
        return WidthOf(place) + 2;
    }
    return place.Glyph == NoGlyph ? 2 : 0;
}

int32_t TPX8Font::CharAdvance(char16_t unit) const {
    const TPlace place = PlaceOf(unit);
    return place.Glyph >= 0 ? WidthOf(place) + 2 : 0;
}

TRect TPX8Font::GlyphCell(int32_t glyph) const {
    const TGlyphMetrics& entry = (*Glyphs)[static_cast<std::size_t>(glyph)];
    const int32_t left = entry.X - 1;
    const int32_t top = (glyph / FontGlyphsPerRow) * RowPitch;
    return {left, top, left + entry.Width + 2, top + CellHeight};
}

void TPX8Font::DrawString(TPX8ImageData& surface, TPoint& pen, std::u16string_view text) const {
    // The pen moves in 64 bits, so long strings cannot overflow; the end position is clamped back
    // to 32 bits.
    int64_t x = pen.X;
    DrawString(surface, x, pen.Y, text, surface.GetBounds());
    pen.X = SaturateToInt32(x);
}

void TPX8Font::DrawString(TPX8ImageData& surface, int64_t& penX, int32_t penY,
                          std::u16string_view text, const TRect& clip) const {
    for (char16_t unit : text) {
        const TPlace place = PlaceOf(unit);
        if (place.Glyph < 0) {
            continue;
        }
        // Page images go with the library, as the font image does.
        TPX8ImageData* source =
            place.Page == nullptr ? Source() : (Owner != nullptr ? place.Page->Image : nullptr);
        const TRect cell = CellOf(place);
        const int64_t width = cell.Right - cell.Left;
        // A glyph with no source image is not drawn, but the pen still moves past it.
        if (source != nullptr) {
            // The cell is cut to the clip. For example penX -3 with a 7-wide cell and clip left 0
            // copies 4 columns starting at dx 3 in the source.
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
    // Summed with CharWidth, so NoGlyph units add 2 each.
    int64_t width = 0;
    for (char16_t unit : text) {
        width += CharWidth(unit);
    }
    return {point.X, point.Y, SaturateToInt32(int64_t{point.X} + width),
            SaturateToInt32(int64_t{point.Y} + CellHeight)};
}

int32_t TPX8Font::StringWidth(std::u16string_view text) const {
    // Measured from origin 0, so Right is the width.
    return StringExtent({0, 0}, text).Right;
}

std::string FontPageProblem(TPX8ImageData& image, int32_t rowPitch, int32_t cellHeight) {
    const int32_t widthRow = FontPageRows * rowPitch;
    // The checks run in order and the first problem found is returned; an empty string means the
    // page fits.
    if (cellHeight > rowPitch) {
        return "the font's cells are taller than its rows are apart";
    }
    if (image.Width < FontPageGlyphCount) {
        return "it is " + std::to_string(image.Width) + " pixels wide, narrower than the " +
               std::to_string(FontPageGlyphCount) + " widths of its glyphs";
    }
    // A page is the glyph rows plus one row of widths at index widthRow, its last row.
    if (image.Height != widthRow + 1) {
        return "it is " + std::to_string(image.Height) + " pixels high where a page is " +
               std::to_string(widthRow + 1);
    }
    TFontPageWidths widths{};
    const uint8_t* row = image.StartLine(0, widthRow);
    std::copy(row, row + FontPageGlyphCount, widths.begin());
    image.UnlockSegment(0, widthRow);
    const TFontPageGlyphs glyphs = FontPageLayout(widths);
    for (int32_t g = 0; g < FontPageGlyphCount; ++g) {
        const TGlyphMetrics& glyph = glyphs[static_cast<std::size_t>(g)];
        // Each glyph, plus one pixel of right margin, must lie inside the image: X+Width+1 may not
        // exceed image.Width.
        if (glyph.Width > 0 && glyph.X + glyph.Width + 1 > image.Width) {
            return "glyph " + std::to_string(g) + " runs past its right edge";
        }
    }
    return {};
}
