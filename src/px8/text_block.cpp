// TTextBlock: the three stages of laying out a line (break search, drawing, moving down).
#include "px8/text_block.h"

#include "px8/px8_font.h"
#include "px8/px8_image_data.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Rectangles are widened to 64 bits: margins, \T and \t move the pen without limit, and a
// rectangle near the ends of the 32-bit range must not overflow.
struct TArea {
    int64_t Left = 0;
    int64_t Top = 0;
    int64_t Right = 0;
    int64_t Bottom = 0;
};

int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

TRect ToRect(const TArea& a) {
    return {Saturate(a.Left), Saturate(a.Top), Saturate(a.Right), Saturate(a.Bottom)};
}

// Every read goes through here, so no position can reach past the text.
char16_t At(std::u16string_view text, int64_t i) {
    return i >= 0 && i < static_cast<int64_t>(text.size()) ? text[static_cast<std::size_t>(i)]
                                                           : u'\0';
}

struct TDigits {
    int32_t Value = 0;
    int64_t Used = 0;
};

// Up to count digits from position from. A non-digit before count were read makes the value 0;
// the digits before it still count as used.
TDigits ReadDigits(std::u16string_view text, int64_t from, int32_t count) {
    TDigits digits;
    for (int32_t k = 0; k < count; ++k) {
        const char16_t c = At(text, from + k);
        if (c < u'0' || c > u'9') {
            digits.Value = 0;
            return digits;
        }
        digits.Value = digits.Value * 10 + (c - u'0');
        ++digits.Used;
    }
    return digits;
}

// The units of the inline code or character starting at pos, as the break search steps over it.
int64_t TokenLength(std::u16string_view text, int64_t pos) {
    const char16_t c = At(text, pos);
    if (c == u'\\') {
        const char16_t code = At(text, pos + 1);
        if (code == u't') {
            return 2 + ReadDigits(text, pos + 2, 2).Used;
        }
        if (code == u'T') {
            return 2 + ReadDigits(text, pos + 2, 3).Used;
        }
        return 2;
    }
    if (c == u'\r' && At(text, pos + 1) == u'\n') {
        return 2;
    }
    return 1;
}

// Where a token of the break search began and how far the pen had come by then.
struct TMark {
    int64_t Pos = -1;
    int64_t PenX = 0;
};

} // namespace

std::u16string_view LayoutText(std::u16string_view text) {
    const std::size_t end = text.find(u'\0');
    if (end != std::u16string_view::npos) {
        text = text.substr(0, end);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            if (i + 1 == text.size()) {
                return text.substr(0, i);
            }
            ++i;
        }
    }
    return text;
}

TTextBlock::TTextBlock(TPX8Font* font, std::u16string_view style)
    : Fonts(std::make_unique<TFontList>()), Background(std::make_unique<TBGArea>()) {
    Fonts->Add(new TFontNode(font, style));
    if (font != nullptr) {
        // Only the low 8 bits are kept, as the fields are bytes.
        Leading = static_cast<int8_t>(static_cast<uint8_t>(font->RowPitch - font->CellHeight));
        BlankLineHeight = static_cast<int8_t>(static_cast<uint8_t>(font->RowPitch));
    }
}

TTextBlock::~TTextBlock() = default;

void TTextBlock::SetMargins(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    MarginLeft = left;
    MarginTop = top;
    MarginRight = right;
    MarginBottom = bottom;
}

void TTextBlock::DrawText(TPX8ImageData& surface, const TRect& rect, std::u16string_view text) {
    Layout(&surface, rect, text);
}

int32_t TTextBlock::MeasureText(const TRect& rect, std::u16string_view text) {
    return Saturate(Layout(nullptr, rect, text));
}

int64_t TTextBlock::Layout(TPX8ImageData* surface, const TRect& rect, std::u16string_view rawText) {
    const std::u16string_view text = LayoutText(rawText);
    CurrentFont = Fonts->FirstFont();
    const TArea r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    const TArea a{r.Left + MarginLeft, r.Top + MarginTop, r.Right - MarginRight,
                  r.Bottom - MarginBottom};
    TRect clip{};
    if (surface != nullptr) {
        Background->Fill(*surface, FillWholeRect ? rect : ToRect(a));
        // Glyphs stay inside the text area and the rectangle even where inline codes or a line
        // too narrow for one character push the pen out of them.
        const TArea c{std::max<int64_t>({a.Left, r.Left, 0}), std::max<int64_t>({a.Top, r.Top, 0}),
                      std::min<int64_t>({a.Right, r.Right, surface->Width}),
                      std::min<int64_t>({a.Bottom, r.Bottom, surface->Height})};
        if (c.Left < c.Right && c.Top < c.Bottom) {
            clip = ToRect(c);
        }
    }
    if (CurrentFont == nullptr) {
        return 0;
    }

    int64_t penX = a.Left;
    int64_t penY = a.Top;
    std::size_t start = 0;
    std::u16string pending;
    while (penY <= a.Bottom - CurrentFont->CellHeight && start < text.size()) {
        const std::u16string_view line = text.substr(start);
        TPX8Font* const lineFont = CurrentFont;

        // Stage 1: find where the line breaks and how wide it is.
        int64_t i = 0;
        int64_t lineBreak = 0;
        bool hardBreak = false;
        int64_t hyphenPos = -1;
        // The room the scan keeps free for a hyphen that may still be drawn.
        int32_t hyphenWidth = 0;
        // The width of the hyphen at hyphenPos, in the font in effect there.
        int32_t breakHyphenWidth = 0;
        int64_t lineWidth = 0;
        // A soft hyphen did not fit: nothing after it may join the line.
        bool noRoom = false;
        bool measuredTooWide = false;
        TMark previous;
        TMark current;
        for (;;) {
            const char16_t ch = At(line, i);
            if (hardBreak || ch == u'\0') {
                break;
            }
            previous = current;
            current = {i, penX};
            if (!((!noRoom && penX + hyphenWidth <= a.Right) || ch == u' ')) {
                break;
            }
            bool measure = false;
            if (ch == u'\r') {
                hardBreak = true;
                if (At(line, i + 1) == u'\n') {
                    ++i;
                }
                lineBreak = i + 1;
                lineWidth = penX - a.Left;
            } else if (ch == u'\x01') {
                penX += CurrentFont->StringWidth(u"0");
                ++i;
            } else if (ch == u'`' && i == 0) {
                // A soft hyphen that starts the line is no place to break: the line would
                // hold nothing but the hyphen.
                ++i;
            } else if (ch == u'`') {
                hyphenWidth = CurrentFont->StringWidth(u"-");
                if (penX + hyphenWidth <= a.Right) {
                    hyphenPos = i;
                    breakHyphenWidth = hyphenWidth;
                    lineBreak = i + 1;
                    lineWidth = penX - a.Left;
                } else {
                    hyphenWidth = 0;
                    noRoom = true;
                }
                ++i;
            } else if (ch == u'\\') {
                ++i;
                const char16_t code = At(line, i);
                if (code == u'\\') {
                    measure = true;
                } else if (code == u'n' || code == u'N') {
                    hardBreak = true;
                    lineBreak = i + 1;
                    lineWidth = penX - a.Left;
                } else if (code == u'T') {
                    const TDigits digits = ReadDigits(line, i + 1, 3);
                    i += 1 + digits.Used;
                    penX = a.Left + digits.Value;
                } else if (code == u'p') {
                    penX += 1;
                    ++i;
                } else if (code == u't') {
                    const TDigits digits = ReadDigits(line, i + 1, 2);
                    i += 1 + digits.Used;
                    penX += digits.Value;
                } else if (TPX8Font* font = Fonts->FindFont({&code, 1}); font != nullptr) {
                    CurrentFont = font;
                    ++i;
                } else {
                    measure = true;
                }
            } else {
                if (ch == u' ' && !noRoom && penX <= a.Right) {
                    lineWidth = penX - a.Left;
                    lineBreak = i;
                    hyphenPos = -1;
                }
                measure = true;
            }
            if (measure) {
                const int32_t w = CurrentFont->CharWidth(At(line, i));
                if (noRoom || penX + w > a.Right) {
                    measuredTooWide = true;
                    break;
                }
                penX += w;
                ++i;
            }
            if (hardBreak) {
                hyphenPos = -1;
            }
            if (hyphenPos < 0) {
                hyphenWidth = 0;
            }
        }

        if (At(line, i) == u'\0') {
            lineBreak = i;
            lineWidth = penX - a.Left;
            // The rest of the text fits, so the line does not break at a soft hyphen and none
            // is drawn.
            hyphenPos = -1;
        } else if (lineBreak == 0) {
            // A word longer than the line: cut it one token before the first that did not
            // fit, or just before that one when only one came before it, and when even the
            // first does not fit it makes the line alone, so every line takes something.
            if (current.Pos > 0) {
                const TMark keep = previous.Pos > 0 ? previous : current;
                lineBreak = keep.Pos;
                lineWidth = keep.PenX - a.Left;
            } else if (measuredTooWide) {
                lineBreak = i + 1;
                lineWidth = penX - a.Left + CurrentFont->CharWidth(At(line, i));
            } else {
                lineBreak = TokenLength(line, 0);
                lineWidth = 0;
            }
        }
        if (hyphenPos >= 0) {
            lineWidth += breakHyphenWidth;
        }

        // Stage 2: draw (or measure) the line, one DrawString per run of glyphs.
        CurrentFont = lineFont;
        pending.clear();
        // A line wider than its area (pushed by \T or \t) starts at the left edge.
        const int64_t slack = std::max<int64_t>(0, (a.Right - a.Left) - lineWidth);
        penX = a.Left;
        if (Alignment == AlignRight) {
            penX += slack;
        } else if (Alignment == AlignCentre) {
            penX += slack / 2;
        }
        bool fullHeight = false;
        const auto flush = [&] {
            if (pending.empty()) {
                return;
            }
            if (surface != nullptr) {
                if (penY >= std::numeric_limits<int32_t>::min() &&
                    penY <= std::numeric_limits<int32_t>::max()) {
                    CurrentFont->DrawString(*surface, penX, static_cast<int32_t>(penY), pending,
                                            clip);
                } else {
                    for (char16_t unit : pending) {
                        penX += CurrentFont->CharAdvance(unit);
                    }
                }
            } else {
                // Measuring counts control characters as the font measures them, 2 pixels
                // each, although drawing gives them no width.
                for (char16_t unit : pending) {
                    penX += CurrentFont->CharWidth(unit);
                }
            }
            pending.clear();
        };
        for (int64_t k = 0; k < lineBreak; ++k) {
            const char16_t ch = At(line, k);
            if (ch == u'\\') {
                ++k;
                const char16_t code = At(line, k);
                if (code == u'p') {
                    flush();
                    penX += 1;
                } else if (code == u't') {
                    const TDigits digits = ReadDigits(line, k + 1, 2);
                    k += digits.Used;
                    flush();
                    penX += digits.Value;
                } else if (code == u'T') {
                    const TDigits digits = ReadDigits(line, k + 1, 3);
                    k += digits.Used;
                    flush();
                    penX = a.Left + digits.Value;
                } else if (code == u'N') {
                    fullHeight = true;
                } else if (code == u'n') {
                    flush();
                } else if (code == u'\\') {
                    pending.push_back(u'\\');
                } else if (TPX8Font* font = Fonts->FindFont({&code, 1}); font != nullptr) {
                    flush();
                    CurrentFont = font;
                } else {
                    pending.push_back(code);
                }
            } else if (ch == u'`') {
                if (k == hyphenPos) {
                    pending.push_back(u'-');
                }
            } else if (ch == u'\x01') {
                flush();
                penX += CurrentFont->StringWidth(u"0");
            } else {
                pending.push_back(ch);
            }
        }
        flush();

        // Stage 3: move to the next line.
        std::size_t consumed = static_cast<std::size_t>(lineBreak);
        if (!hardBreak && At(line, lineBreak) == u' ') {
            ++consumed;
        }
        start += consumed;
        if (penX == a.Left && !fullHeight) {
            penY += BlankLineHeight;
        } else {
            penY += CurrentFont->CellHeight + Leading;
            penX = a.Left;
        }
    }

    int64_t height = penY - r.Top + MarginBottom;
    if (height > 0) {
        height -= Leading;
    }
    return height;
}
