// TTextBlock: the three stages of laying out a line (break search, drawing, moving down).
#include "px8/text_block.h"

#include "px8/fallback_glyphs.h"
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

// One character or inline code of a text: the break search and the drawing both read the text
// through ReadToken, so an inline code is understood the same way in both.
struct TToken {
    enum TKind : uint8_t {
        End,         // the text is over
        Glyph,       // Char is measured and drawn; an escaped character too
        Space,       // a space: the line may break here
        Return,      // a carriage return, with the line feed after it when there is one
        FigureSpace, // code 1: as wide as "0"
        SoftHyphen,  // a backquote
        LineBreak,   // \n, or \N with FullHeight
        Advance,     // \p and \tNN: the pen moves right by Value
        Column,      // \TNNN: the pen moves to Value right of the text area's left edge
        Style,       // a backslash before a style name: Font takes over
    };
    TKind Kind = End;
    int64_t Length = 0; // units of the text the token spans
    char16_t Char = 0;
    int32_t Value = 0;
    bool FullHeight = false;
    TPX8Font* Font = nullptr;
};

// With runs, the letters of a right-to-left word that the fonts lack are one token: they join
// and are pictured together.
TToken ReadToken(std::u16string_view text, int64_t pos, const TFontList& fonts, bool runs) {
    const char16_t c = At(text, pos);
    switch (c) {
    case u'\0':
        return {};
    case u' ':
        return {TToken::Space, 1, c};
    case u'\r':
        return {TToken::Return, At(text, pos + 1) == u'\n' ? 2 : 1};
    case u'\x01':
        return {TToken::FigureSpace, 1};
    case u'`':
        return {TToken::SoftHyphen, 1};
    case u'\\':
        break;
    default:
        if (runs && TFallbackPainter::RightToLeft(c)) {
            int64_t length = 1;
            while (TFallbackPainter::RightToLeft(At(text, pos + length))) {
                ++length;
            }
            return {TToken::Glyph, length, c};
        }
        // The two halves of a surrogate pair are one character: a line never breaks between them.
        return {TToken::Glyph, IsHighSurrogate(c) && IsLowSurrogate(At(text, pos + 1)) ? 2 : 1, c};
    }
    const char16_t code = At(text, pos + 1);
    switch (code) {
    case u'\\':
        return {TToken::Glyph, 2, code};
    case u'n':
    case u'N':
        return {TToken::LineBreak, 2, code, 0, code == u'N'};
    case u'p':
        return {TToken::Advance, 2, code, 1};
    case u't':
    case u'T': {
        const TDigits digits = ReadDigits(text, pos + 2, code == u't' ? 2 : 3);
        return {code == u't' ? TToken::Advance : TToken::Column, 2 + digits.Used, code,
                digits.Value};
    }
    default:
        if (TPX8Font* font = fonts.FindFont({&code, 1}); font != nullptr) {
            return {TToken::Style, 2, code, 0, false, font};
        }
        return {TToken::Glyph, 2, code};
    }
}

// Where a token of the break search began and how far the pen had come by then.
struct TMark {
    int64_t Pos = -1;
    int64_t PenX = 0;
};

// What the break search found for one line.
struct TLineEnd {
    int64_t Break = 0; // units of the text that make up the line
    int64_t Width = 0; // the hyphen drawn at a soft break included
    int64_t HyphenPos = -1;
    bool HardBreak = false;
};

// Stage 1: finds where the line starting the text breaks and how wide it is. The pen starts at
// the text area's left edge; font is the style in effect and follows the style codes.
// widthOf(font, position, token) is what a glyph or space token adds to the line.
template <typename TWidthOf>
TLineEnd FindBreak(std::u16string_view line, const TArea& a, TPX8Font*& font,
                   const TFontList& fonts, bool runs, const TWidthOf& widthOf) {
    TLineEnd end;
    int64_t penX = a.Left;
    int64_t i = 0;
    // The room the scan keeps free for a hyphen that may still be drawn.
    int32_t hyphenWidth = 0;
    // The width of the hyphen at HyphenPos, in the font in effect there.
    int32_t breakHyphenWidth = 0;
    // A soft hyphen did not fit: nothing after it may join the line.
    bool noRoom = false;
    bool measuredTooWide = false;
    TMark previous;
    TMark current;
    TToken t;
    for (;;) {
        t = ReadToken(line, i, fonts, runs);
        if (end.HardBreak || t.Kind == TToken::End) {
            break;
        }
        previous = current;
        current = {i, penX};
        if (!((!noRoom && penX + hyphenWidth <= a.Right) || t.Kind == TToken::Space)) {
            break;
        }
        bool measure = false;
        switch (t.Kind) {
        case TToken::Return:
        case TToken::LineBreak:
            end.HardBreak = true;
            end.Break = i + t.Length;
            end.Width = penX - a.Left;
            break;
        case TToken::FigureSpace:
            penX += font->StringWidth(u"0");
            i += t.Length;
            break;
        case TToken::SoftHyphen:
            // A soft hyphen that starts the line is no place to break: the line would hold
            // nothing but the hyphen.
            if (i > 0) {
                hyphenWidth = font->StringWidth(u"-");
                if (penX + hyphenWidth <= a.Right) {
                    end.HyphenPos = i;
                    breakHyphenWidth = hyphenWidth;
                    end.Break = i + 1;
                    end.Width = penX - a.Left;
                } else {
                    hyphenWidth = 0;
                    noRoom = true;
                }
            }
            i += t.Length;
            break;
        case TToken::Column:
            penX = a.Left + t.Value;
            i += t.Length;
            break;
        case TToken::Advance:
            penX += t.Value;
            i += t.Length;
            break;
        case TToken::Style:
            font = t.Font;
            i += t.Length;
            break;
        case TToken::Space:
            if (!noRoom && penX <= a.Right) {
                end.Width = penX - a.Left;
                end.Break = i;
                end.HyphenPos = -1;
            }
            measure = true;
            break;
        case TToken::Glyph:
        case TToken::End:
            measure = true;
            break;
        }
        if (measure) {
            const int32_t w = widthOf(font, i, t);
            if (noRoom || penX + w > a.Right) {
                measuredTooWide = true;
                break;
            }
            penX += w;
            i += t.Length;
        }
        if (end.HardBreak) {
            end.HyphenPos = -1;
        }
        if (end.HyphenPos < 0) {
            hyphenWidth = 0;
        }
    }

    if (At(line, i) == u'\0') {
        end.Break = i;
        end.Width = penX - a.Left;
        // The rest of the text fits, so the line does not break at a soft hyphen and none is
        // drawn.
        end.HyphenPos = -1;
    } else if (end.Break == 0) {
        // A word longer than the line: cut it one token before the first that did not fit, or
        // just before that one when only one came before it, and when even the first does not
        // fit it makes the line alone, so every line takes something.
        if (current.Pos > 0) {
            const TMark keep = previous.Pos > 0 ? previous : current;
            end.Break = keep.Pos;
            end.Width = keep.PenX - a.Left;
        } else if (measuredTooWide) {
            end.Break = i + t.Length;
            end.Width = penX - a.Left + widthOf(font, i, t);
        } else {
            end.Break = ReadToken(line, 0, fonts, runs).Length;
            end.Width = 0;
        }
    }
    if (end.HyphenPos >= 0) {
        end.Width += breakHyphenWidth;
    }
    return end;
}

} // namespace

std::u16string LiteralText(std::u16string_view plain) {
    std::u16string coded;
    coded.reserve(plain.size() + plain.size() / 4);
    for (char16_t unit : plain) {
        if (unit < 32 || (unit >= 127 && unit < 160)) {
            coded += u'?';
            continue;
        }
        if (unit == u'\\' || unit == u'`') {
            coded += u'\\';
        }
        coded += unit;
    }
    return coded;
}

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

bool TTextBlock::DrawLine(TPX8ImageData* surface, const TRect& clip, std::u16string_view line,
                          int64_t hyphenPos, int64_t left, int64_t& penX, int64_t penY,
                          std::u16string& pending) {
    // Runs of glyphs are collected and drawn with one DrawString each.
    const auto flush = [&] {
        if (pending.empty()) {
            return;
        }
        if (Fallback != nullptr) {
            FlushWithFallback(surface, clip, penX, penY, pending);
            return;
        }
        if (surface != nullptr) {
            if (penY >= std::numeric_limits<int32_t>::min() &&
                penY <= std::numeric_limits<int32_t>::max()) {
                CurrentFont->DrawString(*surface, penX, static_cast<int32_t>(penY), pending, clip);
            } else {
                for (char16_t unit : pending) {
                    penX += CurrentFont->CharAdvance(unit);
                }
            }
        } else {
            // Measuring counts control characters as the font measures them, 2 pixels each,
            // although drawing gives them no width.
            for (char16_t unit : pending) {
                penX += CurrentFont->CharWidth(unit);
            }
        }
        pending.clear();
    };
    pending.clear();
    bool fullHeight = false;
    for (int64_t k = 0; k < static_cast<int64_t>(line.size());) {
        const TToken t = ReadToken(line, k, *Fonts, Fallback != nullptr);
        switch (t.Kind) {
        case TToken::Advance:
            flush();
            penX += t.Value;
            break;
        case TToken::Column:
            flush();
            penX = left + t.Value;
            break;
        case TToken::LineBreak:
            if (t.FullHeight) {
                fullHeight = true;
            } else {
                flush();
            }
            break;
        case TToken::Style:
            flush();
            CurrentFont = t.Font;
            break;
        case TToken::SoftHyphen:
            if (k == hyphenPos) {
                pending.push_back(u'-');
            }
            break;
        case TToken::FigureSpace:
            flush();
            penX += CurrentFont->StringWidth(u"0");
            break;
        case TToken::Return:
            pending.append(
                line.substr(static_cast<std::size_t>(k), static_cast<std::size_t>(t.Length)));
            break;
        case TToken::Glyph:
            if (Fallback != nullptr && t.Length == 2 &&
                line[static_cast<std::size_t>(k)] == u'\\' &&
                (IsHighSurrogate(t.Char) || IsLowSurrogate(t.Char))) {
                // An escaped half of a pair stands alone, whatever follows it.
                pending.push_back(u'\uFFFD');
            } else if (line[static_cast<std::size_t>(k)] != u'\\' && t.Length > 1) {
                // A surrogate pair, or a right-to-left run.
                pending.append(
                    line.substr(static_cast<std::size_t>(k), static_cast<std::size_t>(t.Length)));
            } else {
                pending.push_back(t.Char);
            }
            break;
        case TToken::Space:
            pending.push_back(t.Char);
            break;
        case TToken::End:
            k = static_cast<int64_t>(line.size());
            break;
        }
        k += t.Length;
    }
    flush();
    return fullHeight;
}

int64_t TTextBlock::Layout(TPX8ImageData* surface, const TRect& rect, std::u16string_view rawText) {
    const std::u16string_view text = LayoutText(rawText);
    CurrentFont = Fonts->FirstFont();
    Painters.clear();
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

    int64_t penY = a.Top;
    std::size_t start = 0;
    std::u16string pending;
    while (penY <= a.Bottom - CurrentFont->CellHeight && start < text.size()) {
        const std::u16string_view line = text.substr(start);
        TPX8Font* const lineFont = CurrentFont;
        const TLineEnd end = FindBreak(
            line, a, CurrentFont, *Fonts, Fallback != nullptr,
            [&](TPX8Font* font, int64_t pos, const TToken& t) {
                if (Fallback == nullptr || !TFallbackPainter::Needs(*font, t.Char)) {
                    return font->CharWidth(t.Char);
                }
                if (t.Length == 2 && line[static_cast<std::size_t>(pos)] == u'\\') {
                    const char32_t code =
                        IsHighSurrogate(t.Char) || IsLowSurrogate(t.Char) ? U'\uFFFD' : t.Char;
                    return PainterFor(font).Width({&code, 1});
                }
                if (t.Length > 1 && TFallbackPainter::RightToLeft(t.Char)) {
                    const std::u16string_view run = line.substr(static_cast<std::size_t>(pos),
                                                                static_cast<std::size_t>(t.Length));
                    return PainterFor(font).Width(std::u32string(run.begin(), run.end()));
                }
                return FallbackWidth(font, line, static_cast<std::size_t>(pos));
            });

        // Stage 2: draw (or measure) the line.
        CurrentFont = lineFont;
        // A line wider than its area (pushed by \T or \t) starts at the left edge.
        const int64_t slack = std::max<int64_t>(0, (a.Right - a.Left) - end.Width);
        int64_t penX = a.Left;
        if (Alignment == AlignRight) {
            penX += slack;
        } else if (Alignment == AlignCentre) {
            penX += slack / 2;
        }
        const bool fullHeight = DrawLine(surface, clip, line.substr(0, end.Break), end.HyphenPos,
                                         a.Left, penX, penY, pending);

        // Stage 3: move to the next line.
        std::size_t consumed = static_cast<std::size_t>(end.Break);
        if (!end.HardBreak && At(line, end.Break) == u' ') {
            ++consumed;
        }
        start += consumed;
        if (penX == a.Left && !fullHeight) {
            penY += BlankLineHeight;
        } else {
            penY += CurrentFont->CellHeight + Leading;
        }
    }

    int64_t height = penY - r.Top + MarginBottom;
    if (height > 0) {
        height -= Leading;
    }
    return height;
}

TFallbackPainter& TTextBlock::PainterFor(TPX8Font* font) {
    for (const std::unique_ptr<TFallbackPainter>& painter : Painters) {
        if (&painter->Font == font) {
            return *painter;
        }
    }
    const int32_t paper = Background->Mode == 1 ? Background->FillColour : -1;
    Painters.push_back(std::make_unique<TFallbackPainter>(*Fallback, *font, paper));
    return *Painters.back();
}

int32_t TTextBlock::FallbackWidth(TPX8Font* font, std::u16string_view text, std::size_t pos) {
    std::size_t units = 1;
    const char32_t code = TFallbackPainter::CodeAt(text, pos, units);
    return PainterFor(font).Width({&code, 1});
}

void TTextBlock::FlushWithFallback(TPX8ImageData* surface, const TRect& clip, int64_t& penX,
                                   int64_t penY, std::u16string_view pending) {
    // The text in pieces: runs the font draws itself (spaces apart from the rest), right-to-left
    // words, and single characters the font lacks.
    struct TPiece {
        std::size_t From = 0;
        std::size_t Units = 0;
        bool Own = false;
        bool RightToLeft = false;
        bool Blank = false;
    };
    std::vector<TPiece> pieces;
    for (std::size_t i = 0; i < pending.size();) {
        TPiece piece{i, 1};
        const char16_t unit = pending[i];
        if (TFallbackPainter::RightToLeft(unit)) {
            piece.RightToLeft = true;
            while (i + piece.Units < pending.size() &&
                   TFallbackPainter::RightToLeft(pending[i + piece.Units])) {
                ++piece.Units;
            }
        } else if (TFallbackPainter::Needs(*CurrentFont, unit)) {
            TFallbackPainter::CodeAt(pending, i, piece.Units);
        } else {
            piece.Own = true;
            piece.Blank = unit == u' ';
            while (i + piece.Units < pending.size()) {
                const char16_t next = pending[i + piece.Units];
                if (TFallbackPainter::Needs(*CurrentFont, next) || (next == u' ') != piece.Blank) {
                    break;
                }
                ++piece.Units;
            }
        }
        pieces.push_back(piece);
        i += piece.Units;
    }
    // Right-to-left words with the spaces between them read from the right: their order is
    // turned round, as each word's picture already is.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].RightToLeft) {
            continue;
        }
        std::size_t last = i;
        while (last + 2 < pieces.size() && pieces[last + 1].Blank && pieces[last + 2].RightToLeft) {
            last += 2;
        }
        std::reverse(pieces.begin() + static_cast<std::ptrdiff_t>(i),
                     pieces.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        i = last;
    }

    const bool drawable = surface != nullptr && penY >= std::numeric_limits<int32_t>::min() &&
                          penY <= std::numeric_limits<int32_t>::max();
    for (const TPiece& piece : pieces) {
        const std::u16string_view text = pending.substr(piece.From, piece.Units);
        if (piece.Own) {
            if (drawable) {
                CurrentFont->DrawString(*surface, penX, static_cast<int32_t>(penY), text, clip);
            } else {
                for (char16_t unit : text) {
                    penX += surface != nullptr ? CurrentFont->CharAdvance(unit)
                                               : CurrentFont->CharWidth(unit);
                }
            }
            continue;
        }
        std::u32string codes;
        if (piece.RightToLeft) {
            codes.assign(text.begin(), text.end());
        } else {
            std::size_t units = 1;
            codes.push_back(TFallbackPainter::CodeAt(text, 0, units));
        }
        TFallbackPainter& painter = PainterFor(CurrentFont);
        if (drawable) {
            painter.Draw(*surface, penX, penY, codes, clip);
        } else {
            penX += painter.Width(codes);
        }
    }
}
