// Text blocks: measuring, wrapping, hyphens, inline codes, alignment, backgrounds and hostile
// texts.
#include "font_test_support.h"
#include "px8/font_metrics.h"
#include "px8/px8_font.h"
#include "px8/px8_image_data.h"
#include "px8/text_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fonttest;

namespace {

struct TMargins {
    int16_t Left = 0;
    int16_t Top = 0;
    int16_t Right = 0;
    int16_t Bottom = 0;
};

class TextBlockTest : public ::testing::Test {
protected:
    TextBlockTest()
        : Font(TPX8Font::Create(Fonts.Library.get(), u"07ink")), Block(Font.get(), u"r") {
        Block.SetMargins(0, 0, 0, 0);
    }

    TPX8ImageData& Target() { return *Fonts.Target; }
    // Draws on fresh paper, the background left unpainted so that only glyphs show.
    void Draw(const TRect& rect, std::u16string_view text) {
        FillSurface(Target(), Paper);
        Block.DrawText(Target(), rect, text);
    }

    TFontLibrary Fonts;
    std::unique_ptr<TPX8Font> Font;
    TTextBlock Block;
};

TEST_F(TextBlockTest, CreateSetsTheDefaults) {
    TTextBlock block(Font.get(), u"r");
    EXPECT_EQ(block.Fonts->FirstFont(), Font.get());
    EXPECT_EQ(block.Fonts->FindFont(u"R"), Font.get());
    EXPECT_EQ(block.Leading, 0);
    EXPECT_EQ(block.BlankLineHeight, 25);
    EXPECT_EQ(block.MarginLeft, 6);
    EXPECT_EQ(block.MarginTop, 6);
    EXPECT_EQ(block.MarginRight, 6);
    EXPECT_EQ(block.MarginBottom, 6);
    EXPECT_EQ(block.CurrentFont, nullptr);
    EXPECT_EQ(block.Alignment, TTextBlock::AlignLeft);
    EXPECT_TRUE(block.FillWholeRect);
    EXPECT_EQ(block.Background->Mode, 0);
    EXPECT_EQ(block.Background->FillColour, 255);
    block.SetMargins(1, -2, 3, 32767);
    EXPECT_EQ(block.MarginLeft, 1);
    EXPECT_EQ(block.MarginTop, -2);
    EXPECT_EQ(block.MarginRight, 3);
    EXPECT_EQ(block.MarginBottom, 32767);
}

TEST_F(TextBlockTest, LeadingAndBlankLineKeepTheLowByteOfTheMetrics) {
    // The table shows Leading kept as the low byte of RowPitch minus CellHeight, and
    // BlankLineHeight as the low byte of RowPitch. For 20 and 300, the difference 280 keeps 24 and
    // 300 keeps 44. For 30 and 25 the difference is -5. For 10 and 130, the difference 120 stays,
    // while 130 as a signed byte becomes -126.
    struct {
        int32_t CellHeight, RowPitch;
        int8_t Leading, Blank;
    } cases[] = {{25, 25, 0, 25}, {20, 300, 24, 44}, {30, 25, -5, 25}, {10, 130, 120, -126}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.RowPitch);
        TFontMetrics metrics = Font07Metrics;
        metrics.CellHeight = c.CellHeight;
        metrics.RowPitch = c.RowPitch;
        // The metrics go into slot 5, and the font is then created as "05" with no library, so the
        // block reads only these numbers.
        TPX8Font::RegisterMetrics(5, &metrics);
        auto font = TPX8Font::Create(nullptr, u"05");
        TTextBlock block(font.get(), u"r");
        EXPECT_EQ(block.Leading, c.Leading);
        EXPECT_EQ(block.BlankLineHeight, c.Blank);
        // metrics is local to this iteration, so its address is taken back out of slot 5 before
        // the variable goes out of scope.
        TPX8Font::RegisterMetrics(5, nullptr);
    }
}

// Height is what MeasureText returns, top and bottom margins included. Leading is stored on the
// shared block for each case.
struct TMeasureCase {
    const char* Name;
    TRect Rect;
    TMargins Margins;
    int8_t Leading;
    std::u16string Text;
    int32_t Height;
};

TEST_F(TextBlockTest, MeasureText) {
    // Lines are 25 tall. Two lines with leading 3 give 25 + 3 + 25 = 53, which a rectangle 40 tall
    // cannot hold, so only the first line's 25 counts. One line inside margins of 6 and 6 gives
    // 37, and the margins alone give 12. A long word in width 30 breaks into five lines, 125.
    const TMeasureCase cases[] = {
        {"empty", {0, 0, 160, 56}, {}, 3, u"", 0},
        {"empty with margins", {0, 0, 160, 56}, {6, 6, 6, 6}, 0, u"", 12},
        {"one line", {0, 0, 160, 56}, {}, 3, u"Anna", 25},
        {"leading not below the last line", {0, 0, 160, 56}, {}, 3, uR"(a\nb)", 53},
        {"second line does not fit", {0, 0, 160, 40}, {}, 3, uR"(a\nb)", 25},
        {"cut below the last line that fits", {0, 0, 160, 60}, {}, 3, uR"(a\nb\nc)", 53},
        {"blank line", {0, 0, 160, 200}, {}, 3, uR"(a\n\nb)", 78},
        {"blank line with N", {0, 0, 160, 200}, {}, 3, uR"(a\n\Nb)", 81},
        {"N alone", {0, 0, 160, 200}, {}, 3, uR"(\N)", 25},
        {"n alone", {0, 0, 160, 200}, {}, 3, uR"(\n)", 22},
        // Measured, each control character is 2 pixels wide, so the second line is not blank.
        {"carriage return and line feed", {0, 0, 160, 200}, {}, 3, u"a\r\n\r\nb", 81},
        {"wrap at a space", {0, 0, 30, 100}, {}, 0, u"aa bb", 50},
        {"margins", {10, 20, 170, 200}, {0, 6, 0, 6}, 0, u"a", 37},
        {"top margin counts from the rectangle", {10, 20, 170, 200}, {0, 30, 0, 0}, 0, u"a", 55},
        {"rectangle too low for a line", {0, 0, 160, 24}, {}, 0, u"a", 0},
        {"long word, one character less than fits", {0, 0, 30, 500}, {}, 0, u"abcdef", 125},
        {"area narrower than one glyph", {0, 0, 5, 500}, {}, 0, u"abc", 75},
        {"area of no width", {0, 0, 0, 500}, {}, 0, u"ab", 50},
        {"area inside out", {0, 0, 10, 500}, {8, 0, 8, 0}, 0, u"ab", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture's block is shared by every case, so margins and leading are set each time
        // rather than carried over from the previous case.
        Block.SetMargins(c.Margins.Left, c.Margins.Top, c.Margins.Right, c.Margins.Bottom);
        Block.Leading = c.Leading;
        EXPECT_EQ(Block.MeasureText(c.Rect, c.Text), c.Height);
    }
}

// With no font nothing is measured, yet DrawText still paints the background. Mode 1 fills with
// the default colour 255, checked at (9, 9), the rectangle's last pixel.
TEST_F(TextBlockTest, MeasureWithoutAFontIsZero) {
    TTextBlock block(nullptr, u"r");
    EXPECT_EQ(block.Fonts->FirstFont(), nullptr);
    EXPECT_EQ(block.MeasureText({0, 0, 100, 100}, u"Anna"), 0);
    // SetMode is used here, while other tests assign Mode directly.
    block.Background->SetMode(1);
    FillSurface(Target(), Paper);
    block.DrawText(Target(), {0, 0, 10, 10}, u"Anna");
    EXPECT_EQ(PixelAt(Target(), 9, 9), 255);
    EXPECT_EQ(ChangedOutside(Target(), {0, 0, 10, 10}, Paper), 0);
}

struct TLineCase {
    const char* Name;
    uint8_t Alignment;
    TRect Rect;
    std::u16string Text;
    // Each entry is a glyph's left x and its character, as read across the row 12 pixels below the
    // rectangle's top.
    std::vector<TDrawnGlyph> FirstRow; // read 12 pixels below the top
};

TEST_F(TextBlockTest, OneLineLayouts) {
    using G = std::vector<TDrawnGlyph>;
    // A is 15 wide, each n is 12 and a is 11, so the word is 50 wide. Right alignment in 160
    // starts it at 110, and centring in 387 starts it at (387 - 50) / 2 = 168. A lone a centred in
    // 20 leaves a slack of 9, which halves to 4.
    const G anna0 = {{0, 'A'}, {15, 'n'}, {27, 'n'}, {39, 'a'}};
    // Inline codes as the cases trace them: \T reads three digits as an x measured from the area's
    // left edge (10 + 50 = 60). \t adds two digits to the current x (a ends at 11, so b starts at
    // 16). \p moves one pixel. A code short of digits is swallowed without drawing or moving.
    const TLineCase cases[] = {
        {"left", 0, {0, 0, 160, 25}, u"Anna", anna0},
        {"alignment above 2 lays out left", 3, {0, 0, 160, 25}, u"Anna", anna0},
        {"right in 160",
         1,
         {0, 0, 160, 25},
         u"Anna",
         {{110, 'A'}, {125, 'n'}, {137, 'n'}, {149, 'a'}}},
        {"right in an area that starts at 20",
         1,
         {20, 0, 180, 25},
         u"Anna",
         {{130, 'A'}, {145, 'n'}, {157, 'n'}, {169, 'a'}}},
        {"centred in 387",
         2,
         {0, 0, 387, 25},
         u"Anna",
         {{168, 'A'}, {183, 'n'}, {195, 'n'}, {207, 'a'}}},
        {"centred, odd slack truncated", 2, {0, 0, 20, 25}, u"a", {{4, 'a'}}},
        {"two backslashes draw one, 10 wide", 1, {0, 0, 160, 25}, uR"(\\)", {{150, '\\'}}},
        {"T moves to the left edge plus its value",
         0,
         {10, 0, 160, 25},
         uR"(a\T050b)",
         {{10, 'a'}, {60, 'b'}}},
        {"T with a missing digit", 0, {0, 0, 160, 25}, uR"(\T5x)", {{0, 'x'}}},
        {"T moving back", 0, {0, 0, 160, 25}, uR"(\T100a\T020b)", {{20, 'b'}, {100, 'a'}}},
        {"t moves by two digits", 0, {0, 0, 160, 25}, uR"(a\t05b)", {{0, 'a'}, {16, 'b'}}},
        {"t with a missing digit", 0, {0, 0, 160, 25}, uR"(\t5a)", {{0, 'a'}}},
        {"p moves one pixel", 0, {0, 0, 160, 25}, uR"(\pa\pb)", {{1, 'a'}, {13, 'b'}}},
        {"figure space is the width of 0",
         0,
         {0, 0, 160, 25},
         u"\x01"
         u"a",
         {{13, 'a'}}},
        {"a letter that names no style is drawn",
         0,
         {0, 0, 160, 25},
         uR"(\qa)",
         {{0, 'q'}, {12, 'a'}}},
        {"the base style by name", 0, {0, 0, 160, 25}, uR"(\ra\Ra)", {{0, 'a'}, {11, 'a'}}},
        {"backquote inside a word that fits", 0, {0, 0, 160, 25}, u"An`na", anna0},
        {"backquote at the end of a text that fits", 0, {0, 0, 160, 25}, u"Anna`", anna0},
        {"lone backslash at the end",
         1,
         {0, 0, 160, 25},
         u"Anna\\",
         {{110, 'A'}, {125, 'n'}, {137, 'n'}, {149, 'a'}}},
        {"backslash pair at the end",
         0,
         {0, 0, 160, 25},
         uR"(Anna\\)",
         {{0, 'A'}, {15, 'n'}, {27, 'n'}, {39, 'a'}, {50, '\\'}}},
        {"the text ends at NUL", 0, {0, 0, 160, 25}, std::u16string(u"a\0b", 3), {{0, 'a'}}},
        {"tab is not drawn", 0, {0, 0, 160, 25}, u"a\tb", {{0, 'a'}, {11, 'b'}}},
    };
    // Alignment 3 is outside the three named values, and its case expects the left layout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Block.Alignment = c.Alignment;
        Draw(c.Rect, c.Text);
        // Reading 12 rows below the top crosses every glyph of a 25-pixel line, so each drawn
        // glyph shows up in the row with its x.
        EXPECT_EQ(ReadRow(Target(), c.Rect.Top + 12), c.FirstRow);
        // Paper outside the rectangle also proves that no glyph was pushed past the right edge by
        // an alignment or a \T code.
        EXPECT_EQ(ChangedOutside(Target(), c.Rect, Paper), 0);
    }
}

// Width is the rectangle's width, and its height is fixed at 150. Lines gives each line's top
// together with the characters RowText reads there.
struct TWrapCase {
    const char* Name;
    uint8_t Alignment;
    int32_t Width;
    int8_t Leading;
    std::u16string Text;
    // Each drawn line: its top and its characters.
    std::vector<std::pair<int32_t, std::string>> Lines;
};

TEST_F(TextBlockTest, Wrapping) {
    // With leading 3, lines sit at 0 and 28. A blank line made by a second \n is 25 tall with no
    // leading after it, so b lands at 53. A following \N adds a line that moves on only by the
    // leading, so b lands at 56.
    const TWrapCase cases[] = {
        {"break at a space, the space dropped", 0, 30, 0, u"aa bb", {{0, "aa"}, {25, "bb"}}},
        {"line break code", 0, 160, 3, uR"(a\nb)", {{0, "a"}, {28, "b"}}},
        {"blank line", 0, 160, 3, uR"(a\n\nb)", {{0, "a"}, {28, ""}, {53, "b"}}},
        {"blank line with N", 0, 160, 3, uR"(a\n\Nb)", {{0, "a"}, {28, ""}, {53, ""}, {56, "b"}}},
        // Drawn, the carriage return and line feed take no width, so the line is blank.
        {"carriage return and line feed",
         0,
         160,
         3,
         u"a\r\n\r\nb",
         {{0, "a"}, {28, ""}, {53, "b"}}},
        {"carriage return alone", 0, 160, 0, u"a\rb", {{0, "a"}, {25, "b"}}},
        {"soft hyphen at the break", 0, 70, 0, u"Anna`bell", {{0, "Anna-"}, {25, "bell"}}},
        {"soft hyphen without room for the hyphen",
         0,
         55,
         0,
         u"Anna`bell",
         {{0, "Anna"}, {25, "bell"}}},
        {"a space after the soft hyphen wins", 0, 80, 0, u"a`b cdefg", {{0, "ab"}, {25, "cdefg"}}},
        {"long word cut one character early",
         0,
         30,
         0,
         u"abcdef",
         {{0, "a"}, {25, "b"}, {50, "c"}, {75, "d"}, {100, "ef"}}},
        {"a single character too wide for the area", 0, 5, 0, u"ab", {{0, "a"}, {25, "b"}}},
        {"a pair of backslashes is not split", 0, 25, 0, uR"(\\\\\\)", {{0, "\\"}, {25, "\\\\"}}},
        {"style switch stays in effect on the next line",
         0,
         160,
         0,
         uR"(a\bc\nd)",
         {{0, "a#"}, {25, "#"}}},
        {"styles switch back", 0, 160, 0, uR"(a\Bb\Rc)", {{0, "a#c"}}},
    };
    // A second font is attached under style b, which \B also selects. The expected '#' marks the
    // glyphs drawn under that style until \R returns to the base one.
    auto alt = TPX8Font::Create(Fonts.Library.get(), u"07alt");
    Block.Fonts->Add(new TFontNode(alt.get(), u"b"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Block.Alignment = c.Alignment;
        Block.Leading = c.Leading;
        // 150 rows hold the most lines any case needs, five lines of 25.
        const TRect rect{0, 0, c.Width, 150};
        Draw(rect, c.Text);
        for (const auto& [top, text] : c.Lines) {
            EXPECT_EQ(RowText(Target(), top), text) << "line at " << top;
        }
        // Nothing below the last line.
        const int32_t last = c.Lines.back().first + 25;
        EXPECT_EQ(ChangedOutside(Target(), {0, 0, c.Width, last}, Paper), 0);
    }
    // A new layout starts from the base style again.
    Draw({0, 0, 160, 120}, u"d");
    EXPECT_EQ(RowText(Target(), 0), "d");
}

// Each cut line is aligned by its own width. a, 11 wide, starts at 30 - 11 = 19. The second line,
// bc, is 22 wide and starts at 8, with c at 20.
TEST_F(TextBlockTest, LinesCutByTheWidthAlignByWhatTheyHold) {
    Block.Alignment = TTextBlock::AlignRight;
    Draw({0, 0, 30, 100}, u"abc");
    EXPECT_EQ(ReadRow(Target(), 0), (std::vector<TDrawnGlyph>{{19, 'a'}}));
    EXPECT_EQ(ReadRow(Target(), 25), (std::vector<TDrawnGlyph>{{8, 'b'}, {20, 'c'}}));
}

// Three lines with leading 3 need 81 rows. A rectangle 60 tall takes two of them (53), and c is
// left out rather than drawn in part.
TEST_F(TextBlockTest, TextTooTallIsCutBelowTheLastLineThatFits) {
    Block.Leading = 3;
    Draw({0, 0, 160, 60}, uR"(a\nb\nc)");
    EXPECT_EQ(RowText(Target(), 0), "a");
    EXPECT_EQ(RowText(Target(), 28), "b");
    EXPECT_EQ(ChangedOutside(Target(), {0, 0, 160, 53}, Paper), 0);
}

// One panel is drawn twice with different margins. A right margin of 65 leaves 0..160 for the
// names, so right-aligned Anna (50 wide) starts at 110 and Bob (37 wide) at 123. A left margin of
// 165 leaves 165..225 for the scores, where four zeros of 13 start at 173.
TEST_F(TextBlockTest, ScorePanel) {
    Block.Alignment = TTextBlock::AlignRight;
    Block.Leading = 3;
    // Without FillWholeRect only the area inside the margins is painted. That is why pixel 162,
    // between the two areas at 160 and 165, keeps its paper.
    Block.FillWholeRect = false;
    Block.Background->SetMode(1);
    Block.Background->FillColour = GameBackground;
    Block.SetMargins(0, 0, 65, 0);
    const TRect panel{0, 0, 225, 56};
    FillSurface(Target(), Paper);
    EXPECT_EQ(Block.MeasureText(panel, u"Anna/3"), 25);
    // The longer name does not fit in 160 and wraps to a second line: 25 + 3 + 25 = 53.
    EXPECT_EQ(Block.MeasureText(panel, u"Annabella Longname"), 53);
    Block.DrawText(Target(), panel, uR"(Anna\nBob)");
    Block.SetMargins(165, 0, 0, 0);
    Block.DrawText(Target(), panel, uR"(0000\n0125)");
    EXPECT_EQ(RowStart(Target(), 0), 110);
    EXPECT_EQ(RowText(Target(), 0), "Anna0000");
    EXPECT_EQ(RowText(Target(), 28), "Bob0125");
    EXPECT_EQ(ReadRow(Target(), 28).front(), (TDrawnGlyph{123, 'B'}));
    EXPECT_EQ(ReadRow(Target(), 0)[4], (TDrawnGlyph{173, '0'}));
    // The background covered only the two text areas: the gap between them kept its paper.
    EXPECT_EQ(PixelAt(Target(), 162, 1), Paper);
    EXPECT_EQ(PixelAt(Target(), 100, 1), GameBackground);
    EXPECT_EQ(PixelAt(Target(), 224, 55), GameBackground);
    EXPECT_EQ(ChangedOutside(Target(), panel, Paper), 0);
}

// Centred, "Anna to move" starts at 124, which the numbers trace to a width of 139: (387 - 139) /
// 2 = 124. FillWholeRect keeps its default, so the background reaches both corners.
TEST_F(TextBlockTest, StatusStrip) {
    Block.Alignment = TTextBlock::AlignCentre;
    Block.Background->SetMode(1);
    Block.Background->FillColour = GameBackground;
    FillSurface(Target(), Paper);
    Block.DrawText(Target(), {0, 0, 387, 25}, u"Anna to move");
    EXPECT_EQ(RowText(Target(), 10), "Anna to move");
    EXPECT_EQ(RowStart(Target(), 10), 124);
    EXPECT_EQ(PixelAt(Target(), 0, 0), GameBackground);
    EXPECT_EQ(PixelAt(Target(), 386, 24), GameBackground);
    EXPECT_EQ(ChangedOutside(Target(), {0, 0, 387, 25}, Paper), 0);
}

// Only mode 1 paints in these draws. With FillWholeRect the corner (10, 10) takes colour 9.
// Without it, only the area inside the 5-pixel margins is painted: (20, 20) but not the corner.
TEST_F(TextBlockTest, Backgrounds) {
    struct {
        uint8_t Mode;
        bool Whole;
        TMargins Margins;
        uint8_t Corner, Inside; // pixel (10, 10) and (20, 20) of the rectangle (10, 10, 40, 40)
    } cases[] = {
        {0, true, {5, 5, 5, 5}, Paper, Paper},
        {1, true, {5, 5, 5, 5}, 9, 9},
        {1, false, {5, 5, 5, 5}, Paper, 9},
        {2, true, {5, 5, 5, 5}, Paper, Paper},
        {3, true, {5, 5, 5, 5}, Paper, Paper},
        // Margins that turn the text area inside out leave it unpainted.
        {1, false, {20, 20, 20, 20}, Paper, Paper},
    };
    for (const auto& c : cases) {
        // The trace number packs mode and fill flag, so 10 is mode 1 inside the margins and 11 is
        // mode 1 over the whole rectangle.
        SCOPED_TRACE(int(c.Mode) * 10 + c.Whole);
        Block.Background->Mode = c.Mode;
        Block.Background->FillColour = 9;
        Block.FillWholeRect = c.Whole;
        Block.SetMargins(c.Margins.Left, c.Margins.Top, c.Margins.Right, c.Margins.Bottom);
        // An empty text leaves only the background to inspect.
        Draw({10, 10, 40, 40}, u"");
        EXPECT_EQ(PixelAt(Target(), 10, 10), c.Corner);
        EXPECT_EQ(PixelAt(Target(), 20, 20), c.Inside);
        EXPECT_EQ(ChangedOutside(Target(), {10, 10, 40, 40}, Paper), 0);
    }
}

// Values above 3 are ignored and the previous mode is kept. Direct assignment to Mode, as in the
// Backgrounds test, does not pass through this check.
TEST(BGArea, SetModeKeepsOnlyKnownModes) {
    TBGArea area;
    EXPECT_EQ(area.Mode, 0);
    EXPECT_EQ(area.FillColour, 255);
    area.SetMode(3);
    EXPECT_EQ(area.Mode, 3);
    area.SetMode(4);
    EXPECT_EQ(area.Mode, 3);
    area.SetMode(255);
    EXPECT_EQ(area.Mode, 3);
    area.SetMode(1);
    EXPECT_EQ(area.Mode, 1);
}

// The text is cut at the first NUL before trailing backslashes are counted. "a\\\0b" is cut to
// "a\", whose lone backslash is then dropped, leaving "a". Three trailing backslashes keep two, as
// one escaped pair.
TEST(LayoutText, EndsAtNulAndDropsALoneTrailingBackslash) {
    struct {
        std::u16string In, Out;
    } cases[] = {
        {u"", u""},
        {u"\\", u""},
        {u"ab\\", u"ab"},
        {u"ab\\\\", u"ab\\\\"},
        {u"ab\\\\\\", u"ab\\\\"},
        {u"\\n\\", u"\\n"},
        {std::u16string(u"a\0b\\", 4), u"a"},
        {std::u16string(u"a\\\0b", 4), u"a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayoutText(c.In), c.Out) << c.In.size();
    }
}

// Texts a player could type as a name, or a damaged settings file could hold.
std::vector<std::u16string> HostileTexts() {
    // The entries include codes whose values jump past any area, a thousand soft hyphens with no
    // letters, an odd run of backslashes that ends in a lone one, 300 spaces, carriage returns and
    // figure spaces, unpaired surrogates, and letters outside the font.
    std::vector<std::u16string> texts = {
        u"\\",
        uR"(\T999)",
        uR"(ab\T999cd\T999)",
        uR"(\t99\t99\t99\t99x)",
        std::u16string(1000, u'`'),
        std::u16string(1000, u'\\'),
        std::u16string(999, u'\\'),
        std::u16string(300, u' '),
        std::u16string(300, u'\r'),
        std::u16string(300, u'\x01'),
        u"\U0001F600\U0001F600 \xDC00\xD800 \u4E2D\u6587",
        u"W`W`W`W`W`W`W`W`W`W`W`W`W`W`W`",
        uR"(\N\N\N\N\N\N\N\N\N\N\N\N)",
        std::u16string(254, u'W'),
        uR"(\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\)",
    };
    std::u16string all;
    // Every UTF-16 unit from 1 to 399 appears once, so each control character, backquote,
    // backslash and style letter is met in one text. The run starts after NUL, which would end the
    // text.
    for (char16_t c = 1; c < 400; ++c) {
        all.push_back(c);
    }
    texts.push_back(all);
    return texts;
}

TEST_F(TextBlockTest, HostileTextsStayInsideTheirArea) {
    const struct {
        TRect Rect;
        TMargins Margins;
    } places[] = {
        {{0, 0, 160, 56}, {}},
        {{10, 10, 170, 35}, {}},
        {{5, 5, 395, 115}, {6, 6, 6, 6}},
        {{0, 0, 30, 120}, {}},
        {{50, 20, 58, 100}, {}},
        {{50, 20, 60, 100}, {8, 0, 8, 0}},
        {{-30, -10, 30, 40}, {}},
        {{370, 100, 430, 140}, {}},
        {{20, 20, 10, 10}, {}},
        {{0, 0, 225, 56}, {165, -5, -10, 0}},
    };
    for (const std::u16string& text : HostileTexts()) {
        for (const auto& place : places) {
            // Alignment 7 lies outside the three known values.
            for (uint8_t alignment : {0, 1, 2, 7}) {
                SCOPED_TRACE(testing::Message()
                             << text.size() << " chars, alignment " << int(alignment) << ", rect "
                             << place.Rect.Left << "," << place.Rect.Top);
                Block.Alignment = alignment;
                Block.Leading = 3;
                const TMargins& m = place.Margins;
                Block.SetMargins(m.Left, m.Top, m.Right, m.Bottom);
                Draw(place.Rect, text);
                // Negative margins leave the expected area at the rectangle itself, so drawing
                // must stay inside the rectangle even when the margins would widen the text area.
                // The inverted rectangle (20, 20, 10, 10) gives an empty area, where any changed
                // pixel fails.
                const TRect area{std::max(place.Rect.Left, place.Rect.Left + m.Left),
                                 std::max(place.Rect.Top, place.Rect.Top + m.Top),
                                 std::min(place.Rect.Right, place.Rect.Right - m.Right),
                                 std::min(place.Rect.Bottom, place.Rect.Bottom - m.Bottom)};
                EXPECT_EQ(ChangedOutside(Target(), area, Paper), 0);
                const int32_t height = Block.MeasureText(place.Rect, text);
                // The allowance of 3 over the rectangle's height equals the leading set for these
                // runs. std::max turns an inverted rectangle's negative height into 0.
                EXPECT_LE(height, std::max(0, place.Rect.Bottom - place.Rect.Top) + 3);
            }
        }
    }
}

// What hostile texts draw, exactly: a line that must be cut is cut before a whole inline
// code, never inside one (cut inside, the rest of a \t99 or \T150 would be drawn as digits on
// the next line), and a soft hyphen never makes a line of its own.
TEST_F(TextBlockTest, HostileTextsDrawExactlyTheseLines) {
    using G = std::vector<TDrawnGlyph>;
    // In the tab cases, b ends at 23, so \t99 moves to 122 and the 10-wide c puts d at 132. In
    // width 60 the jump leaves its line empty, and cd goes two lines down. An empty entry in Lines
    // is a line that must draw nothing.
    const struct {
        const char* Name;
        std::u16string Text;
        int32_t Width;
        std::vector<G> Lines; // the glyphs of each line, 25 pixels apart
    } cases[] = {
        {"tab of 99 inside the area",
         uR"(ab\t99cd)",
         160,
         {{{0, 'a'}, {11, 'b'}, {122, 'c'}, {132, 'd'}}}},
        {"tab of 99 past a narrow area",
         uR"(ab\t99cd)",
         60,
         {{{0, 'a'}, {11, 'b'}}, {}, {{0, 'c'}, {10, 'd'}}}},
        {"T past the area leaves its line empty",
         uR"(\T150abc)",
         160,
         {{}, {{0, 'a'}, {11, 'b'}, {23, 'c'}}}},
        {"a letter that names no style, then a cut word",
         uR"(ab\qcdef)",
         60,
         {{{0, 'a'}, {11, 'b'}, {23, 'q'}, {35, 'c'}}, {{0, 'd'}, {13, 'e'}, {24, 'f'}}}},
        {"a soft hyphen that would start a line is dropped",
         u"Anna`bellissimo",
         55,
         {{{0, 'A'}, {15, 'n'}, {27, 'n'}, {39, 'a'}},
          {{0, 'b'}, {12, 'e'}, {23, 'l'}, {28, 'l'}, {33, 'i'}, {38, 's'}},
          {{0, 's'}, {8, 'i'}, {13, 'm'}, {31, 'o'}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture's leading stays 0, which is why the lines here are exactly 25 apart.
        Draw({0, 0, c.Width, 150}, c.Text);
        for (std::size_t k = 0; k < c.Lines.size(); ++k) {
            EXPECT_EQ(ReadRow(Target(), static_cast<int32_t>(25 * k) + 12), c.Lines[k]) << k;
        }
        // The region ends 25 rows below the top of the last expected line, so any further line
        // would show as a change.
        EXPECT_EQ(ChangedOutside(Target(),
                                 {0, 0, c.Width, static_cast<int32_t>(25 * c.Lines.size())}, Paper),
                  0);
    }
}

TEST_F(TextBlockTest, RectanglesAtTheEndsOfTheRange) {
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    // Margins of -32768 widen each side of rectangles that already touch both ends of int32_t, so
    // the text area lies beyond what int32_t can hold.
    Block.SetMargins(-32768, -32768, -32768, -32768);
    Block.Alignment = TTextBlock::AlignCentre;
    for (const TRect& rect : {TRect{small, small, big, big}, TRect{big - 10, big - 10, big, big},
                              TRect{small, small, small + 40, small + 40}}) {
        // Every line lies far off the surface: a position that wrapped round would land on it.
        Draw(rect, uR"(Anna\T999 \t99x\nBob)");
        // An empty rectangle makes every pixel of the surface count, so any pixel the draw changed
        // fails.
        EXPECT_EQ(ChangedOutside(Target(), {0, 0, 0, 0}, Paper), 0);
        // One line, less the two negative margins of 32768.
        EXPECT_EQ(Block.MeasureText(rect, uR"(Anna \t99\t99 Bob)"), 25 - 65536);
    }
    Block.SetMargins(0, 0, 0, 0);
    // A rectangle ending at the largest int32_t with 30 rows still measures one full line of 25.
    EXPECT_EQ(Block.MeasureText({0, big - 30, 100, big}, u"a"), 25);
}

} // namespace
