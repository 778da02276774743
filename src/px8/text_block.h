// TTextBlock: lays a text out in a rectangle with bitmap fonts, wrapping, aligning and drawing it.
#pragma once

#include "foundation/geometry.h"
#include "px8/bg_area.h"
#include "px8/font_list.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFallbackGlyphs;
class TFallbackPainter;
class TPX8Font;
class TPX8ImageData;

// Texts carry inline codes: a space or a backquote (soft hyphen) may end a line, code 1 is a
// figure space, a carriage return (with a line feed after it) and \n or \N end the line, \p,
// \tNN and \TNNN move the pen, \\ is a backslash and a backslash before a style name switches
// fonts. The text ends at its first NUL, and a lone backslash at its very end is dropped.
//
// Texts may come from outside (player names): whatever they hold, every line takes at least
// one character, so the layout ends, and nothing is drawn outside the rectangle or its text
// area. A block neither owns its fonts nor keeps the text.
class TTextBlock {
public:
    static constexpr uint8_t AlignLeft = 0;
    static constexpr uint8_t AlignRight = 1;
    static constexpr uint8_t AlignCentre = 2;

    // The font becomes the first (base) style under the given name; a null font makes a block
    // that lays nothing out.
    TTextBlock(TPX8Font* font, std::u16string_view style);
    virtual ~TTextBlock();
    TTextBlock(const TTextBlock&) = delete;
    TTextBlock& operator=(const TTextBlock&) = delete;

    void SetMargins(int16_t left, int16_t top, int16_t right, int16_t bottom);
    // Paints the background, then lays out and draws text in rect of the surface.
    void DrawText(TPX8ImageData& surface, const TRect& rect, std::u16string_view text);
    // The height the laid-out text takes in rect, drawing nothing.
    int32_t MeasureText(const TRect& rect, std::u16string_view text);

    std::unique_ptr<TFontList> Fonts;
    // Added below every line that is not blank.
    int8_t Leading = 0;
    int16_t MarginLeft = 6;
    int16_t MarginTop = 6;
    int16_t MarginRight = 6;
    int16_t MarginBottom = 6;
    // The style in effect while a text is laid out; every layout starts again from the first.
    TPX8Font* CurrentFont = nullptr;
    // AlignLeft, AlignRight or AlignCentre; any other value lays out as AlignLeft.
    uint8_t Alignment = AlignLeft;
    // How far an empty line moves the pen down.
    int8_t BlankLineHeight = 0;
    // False: the background covers only the text area inside the margins.
    bool FillWholeRect = true;
    std::unique_ptr<TBGArea> Background;
    // Pictures of the characters no font page holds, or null to draw them as the fonts do ('?').
    // Not owned.
    TFallbackGlyphs* Fallback = nullptr;

private:
    // The width of the fallback picture of the character at pos of text (a pair as one).
    int32_t FallbackWidth(TPX8Font* font, std::u16string_view text, std::size_t pos);
    TFallbackPainter& PainterFor(TPX8Font* font);
    // Draws (or, without a surface, measures) a run of pending text whose characters the font
    // lacks are pictured by the fallback, moving the pen past it.
    void FlushWithFallback(TPX8ImageData* surface, const TRect& clip, int64_t& penX, int64_t penY,
                           std::u16string_view pending);

    // The one layout behind both calls; draws only when there is a surface.
    int64_t Layout(TPX8ImageData* surface, const TRect& rect, std::u16string_view text);
    // Draws (or, without a surface, measures) the line from the pen, which it moves along;
    // returns whether the line asks for its full height even when empty.
    bool DrawLine(TPX8ImageData* surface, const TRect& clip, std::u16string_view line,
                  int64_t hyphenPos, int64_t left, int64_t& penX, int64_t penY,
                  std::u16string& pending);

    // One per font met in the current layout; made afresh by each, as fonts may be freed between.
    std::vector<std::unique_ptr<TFallbackPainter>> Painters;
};

// The part of a text the layout reads: up to the first NUL, without a backslash that would
// start an inline code at the very end.
std::u16string_view LayoutText(std::u16string_view text);

// A plain text (a player's name) written in the block's code so that the layout draws every
// character as itself: a backslash or a backquote is preceded by a backslash, so neither
// starts a code (this assumes no style is named by a backquote). Control characters (codes
// 0-31, 127-159) have no picture and would break lines, move the pen or end the text; each
// shows as '?', the mark the font gives every character it cannot draw.
std::u16string LiteralText(std::u16string_view plain);
