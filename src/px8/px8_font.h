// TPX8Font and FontMetricsRegistry: bitmap fonts drawn from a library image by a metrics table.
#pragma once

#include "foundation/geometry.h"
#include "px8/font_metrics.h"
#include "px8/image_handle.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class TImageNode;
class TPX8ImageData;
class TPX8Library;

inline constexpr int32_t FontMetricsSlots = 41;

// Filled once at start-up; a font picks its table by the number its image name begins with.
extern std::array<const TFontMetrics*, FontMetricsSlots> FontMetricsRegistry;

// A font joins a library image of glyph rows with a compiled metrics table. Characters are
// UTF-16 code units: 32-127 and 160-255 have glyphs, U+0160 and U+0161 borrow the glyphs of 127
// and 160, a unit above 255 comes from the font's glyph page for it (font_metrics.h) when the
// library has that page and the page a glyph for it, and every other unit above 255 is drawn as
// '?' (a surrogate pair as one '?': the high half draws it and the low half takes no room at
// all). Control units (below 32, 128-159) are not drawn, yet measure 2 pixels wide, the share of
// the gap every glyph cell carries.
class TPX8Font {
public:
    // Glyph numbers for units that have none.
    static constexpr int32_t NoGlyph = -1;
    static constexpr int32_t NoRoom = -2;

    struct TPage;
    // Where a unit's picture is: glyph Glyph of Page, or, without a page, GlyphOf's answer for
    // the font image (a cell number, NoGlyph or NoRoom).
    struct TPlace {
        int32_t Glyph = NoGlyph;
        const TPage* Page = nullptr;
    };

    // A slot outside 0..40 raises KivFontException; a null table empties the slot.
    static void RegisterMetrics(int32_t slot, const TFontMetrics* table);

    // Checks the name before anything is loaded, so a failed Create holds no library node:
    // the slot is the first two characters read as a decimal number (std::invalid_argument when
    // they are not one), "Invalid font name" outside 0..40, "Font not loaded" for an empty slot.
    // The owner check of the toolkit ("Invalid font owner") is made by the parameter's type.
    // Without an owner the font has metrics but no image and draws nothing.
    static std::unique_ptr<TPX8Font> Create(TPX8Library* owner, std::u16string_view name);

    // Releases the image to the library, unless the library has gone first.
    virtual ~TPX8Font();
    TPX8Font(const TPX8Font&) = delete;
    TPX8Font& operator=(const TPX8Font&) = delete;

    // Draws text with its first cell's top-left at pen and moves pen.X past it.
    void DrawString(TPX8ImageData& surface, TPoint& pen, std::u16string_view text) const;
    // The same, touching no pixel outside clip; penX is wide so that a pen far off the surface
    // cannot overflow.
    void DrawString(TPX8ImageData& surface, int64_t& penX, int32_t penY, std::u16string_view text,
                    const TRect& clip) const;
    TRect StringExtent(TPoint point, std::u16string_view text) const;
    int32_t StringWidth(std::u16string_view text) const;

    // The glyph number of a unit in the font image, or NoGlyph / NoRoom; pages are not asked.
    static int32_t GlyphOf(char16_t unit);
    // Where the unit is drawn from: its page when one holds it, else the font image. Pages are
    // loaded from the library the first time a unit of theirs is asked for.
    TPlace PlaceOf(char16_t unit) const;
    // Whether the font shows the unit as itself, from a cell or a page, rather than as the '?'
    // that stands in for characters it lacks (or not at all).
    bool HoldsGlyph(char16_t unit) const;
    // What one unit adds to StringWidth, and how far DrawString moves the pen for it.
    int32_t CharWidth(char16_t unit) const;
    int32_t CharAdvance(char16_t unit) const;
    // The rectangle of glyph g's cell in the font image: its ink and one column either side.
    TRect GlyphCell(int32_t glyph) const;

    TPX8Library* Owner = nullptr;
    TImageHandle ImageNode;
    TPX8ImageData* Image = nullptr;
    const std::array<TGlyphMetrics, FontGlyphCount>* Glyphs = nullptr;
    int32_t CellHeight = 0;
    int32_t RowPitch = 0;

    // A glyph page as loaded: its image and the glyph table read from its width row.
    struct TPage {
        TImageHandle Node;
        TPX8ImageData* Image = nullptr;
        TFontPageGlyphs Glyphs{};
    };

private:
    TPX8Font() = default;
    // The image to copy glyphs from, or null when there is none to use.
    TPX8ImageData* Source() const;
    // The page that starts at start, loaded on first use; null when the library has none that
    // fits this font.
    const TPage* PageAt(char16_t start) const;
    // The rectangle of a placed glyph's cell in its image.
    TRect CellOf(const TPlace& place) const;
    int32_t WidthOf(const TPlace& place) const;

    // The font image's name, for finding its pages.
    std::string Name;
    // Every page asked for so far, null for those the library lacks.
    mutable std::map<char16_t, std::unique_ptr<TPage>> Pages;
};

// Why an image cannot be a glyph page of a font whose glyph rows are rowPitch apart and whose
// cells are cellHeight high: narrower than its width row, not four glyph rows and that row high,
// or a glyph running past its right edge. Empty when it can; the font leaves a page with a
// problem unused, and px8tool verify reports it.
std::string FontPageProblem(TPX8ImageData& image, int32_t rowPitch, int32_t cellHeight);
