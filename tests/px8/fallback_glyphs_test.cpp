// Text blocks with a fallback for characters no font page holds: what is asked for, how wide it
// lays out, where it is drawn, and that it stays inside its area.
#include "font_test_support.h"
#include "px8/fallback_glyphs.h"
#include "px8/px8_font.h"
#include "px8/px8_image_data.h"
#include "px8/text_block.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace fonttest;

namespace {

// Solid pictures whose width tells what was pictured: 6 for one character, 4 + 3 n for a run of
// n characters drawn together.
class TFakeGlyphs : public TFallbackGlyphs {
public:
    const TFallbackGlyph* Glyph(std::u32string_view codes, const TFallbackLine& line) override {
        Asked.insert(std::u32string(codes));
        Line = line;
        if (GiveNothing) {
            return nullptr;
        }
        Picture.Width = Oversized ? 500 : (codes.size() == 1 ? 6 : 4 + 3 * int32_t(codes.size()));
        Picture.Height = Oversized ? 100 : line.CellHeight;
        Picture.Coverage.assign(std::size_t(Picture.Width) * Picture.Height, 255);
        return &Picture;
    }

    std::set<std::u32string> Asked;
    TFallbackLine Line;
    bool GiveNothing = false;
    bool Oversized = false;

private:
    TFallbackGlyph Picture;
};

// The runs of ink on row y, as [left, right) pairs.
std::vector<std::pair<int32_t, int32_t>> InkRuns(TPX8ImageData& surface, int32_t y) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 0; x < surface.Width; ++x) {
        if (PixelAt(surface, x, y) == Paper) {
            continue;
        }
        if (!runs.empty() && runs.back().second == x) {
            runs.back().second = x + 1;
        } else {
            runs.push_back({x, x + 1});
        }
    }
    return runs;
}

class FallbackTest : public ::testing::Test {
protected:
    FallbackTest()
        : Font(TPX8Font::Create(Fonts.Library.get(), u"07alt")), Block(Font.get(), u"r") {
        Block.SetMargins(0, 0, 0, 0);
        Block.Fallback = &Glyphs;
    }

    void Draw(const TRect& rect, std::u16string_view text) {
        FillSurface(*Fonts.Target, Paper);
        Block.DrawText(*Fonts.Target, rect, text);
    }

    TFontLibrary Fonts;
    std::unique_ptr<TPX8Font> Font;
    TTextBlock Block;
    TFakeGlyphs Glyphs;
};

TEST_F(FallbackTest, CharactersWithoutAGlyphArePicturedInLine) {
    struct TCase {
        const char* Name;
        std::u16string Text;
        std::set<std::u32string> Asked;
        // Widths of the ink runs from the left; InkA stands for the ink of 'A', InkSpace for
        // that of a space (this font inks its spaces too).
        std::vector<int32_t> Runs;
    };
    constexpr int32_t InkA = -1;
    constexpr int32_t InkSpace = -2;
    const std::vector<TCase> cases = {
        {"CJK between Latin", u"A\u674EA", {U"\u674E"}, {InkA, 6, InkA}},
        {"a surrogate pair is one character", u"\U0001F600", {U"\U0001F600"}, {6}},
        {"a lone high half", u"A\xD83D", {U"\uFFFD"}, {InkA, 6}},
        {"a lone low half",
         u"\xDE00"
         u"A",
         {U"\uFFFD"},
         {6, InkA}},
        {"two pairs", u"\U0001F600\U0001F601", {U"\U0001F600", U"\U0001F601"}, {12}},
        {"an Arabic word is one run",
         u"\u0645\u062D\u0645\u062F",
         {U"\u0645\u062D\u0645\u062F"},
         {16}},
        {"Arabic words read from the right",
         u"\u0627\u0628 \u062A\u062B\u062C",
         {U"\u0627\u0628", U"\u062A\u062B\u062C"},
         {13, InkSpace, 10}},
        {"Latin stays in its place around Arabic",
         u"A \u0627\u0628 A",
         {U"\u0627\u0628"},
         {InkA, InkSpace, 10, InkSpace, InkA}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Glyphs.Asked.clear();
        Draw({10, 0, 390, 25}, c.Text);
        EXPECT_EQ(Glyphs.Asked, c.Asked);
        std::vector<int32_t> expected;
        for (int32_t w : c.Runs) {
            expected.push_back(w == InkA       ? Font->CharWidth(u'A') - 2
                               : w == InkSpace ? Font->CharWidth(u' ') - 2
                                               : w);
        }
        std::vector<int32_t> widths;
        for (const auto& [left, right] : InkRuns(*Fonts.Target, 12)) {
            widths.push_back(right - left);
        }
        EXPECT_EQ(widths, expected);
        EXPECT_EQ(ChangedOutside(*Fonts.Target, {10, 0, 390, 25}, Paper), 0);
    }
}

TEST_F(FallbackTest, PicturesTakeTheirWidthInTheLayout) {
    // Right-aligned, the line starts its width left of the area's right edge.
    Block.Alignment = TTextBlock::AlignRight;
    const int32_t a = Font->CharWidth(u'A');
    Draw({0, 0, 200, 25}, u"A\u674E\U0001F600");
    ASSERT_FALSE(InkRuns(*Fonts.Target, 12).empty());
    EXPECT_EQ(InkRuns(*Fonts.Target, 12).front().first, 200 - (a + 6 + 6) + 1);

    // Four pictures of 6 fill a line 24 wide and no narrower one.
    Block.Alignment = TTextBlock::AlignLeft;
    EXPECT_EQ(Block.MeasureText({0, 0, 24, 200}, u"\u674E\u674E\u674E\u674E"), 25);
    EXPECT_GT(Block.MeasureText({0, 0, 23, 200}, u"\u674E\u674E\u674E\u674E"), 25);
    // A pair is never split between lines: each of the three takes a line of its own in 8.
    EXPECT_EQ(Block.MeasureText({0, 0, 8, 200}, u"\U0001F600\U0001F600\U0001F600"), 75);
    // A run too wide for the line is not cut inside.
    EXPECT_EQ(Block.MeasureText({0, 0, 12, 200}, u"\u0627\u0628\u062A"), 25);
}

TEST_F(FallbackTest, WithoutAPictureEachCharacterShowsAsTheFontsMark) {
    Glyphs.GiveNothing = true;
    const std::unique_ptr<TPX8Font> ink = TPX8Font::Create(Fonts.Library.get(), u"07ink");
    TTextBlock block(ink.get(), u"r");
    block.SetMargins(0, 0, 0, 0);
    block.Fallback = &Glyphs;
    for (const std::u16string& text :
         {std::u16string(u"A\u674EB"), std::u16string(u"\u0627\u0628\u062A"),
          std::u16string(u"\U0001F600!")}) {
        FillSurface(*Fonts.Target, Paper);
        block.DrawText(*Fonts.Target, {0, 0, 390, 25}, text);
        const std::string expected = text[0] == u'A' ? "A?B" : text[0] == 0x627 ? "???" : "?!";
        EXPECT_EQ(RowText(*Fonts.Target, 12), expected);
    }
}

TEST_F(FallbackTest, OversizedPicturesStayInsideTheirArea) {
    Glyphs.Oversized = true;
    Block.SetMargins(3, 2, 5, 1);
    for (const std::u16string& text : {std::u16string(u"\u674E"), std::u16string(u"A \U0001F600 B"),
                                       std::u16string(u"\u0627\u0628 \u062A\u062B")}) {
        for (uint8_t alignment :
             {TTextBlock::AlignLeft, TTextBlock::AlignRight, TTextBlock::AlignCentre}) {
            Block.Alignment = alignment;
            Draw({20, 10, 120, 60}, text);
            EXPECT_EQ(ChangedOutside(*Fonts.Target, {23, 12, 115, 59}, Paper), 0);
            EXPECT_GT(ChangedOutside(*Fonts.Target, {0, 0, 0, 0}, Paper), 0);
        }
    }
}

TEST_F(FallbackTest, TheLineComesFromTheFont) {
    Draw({0, 0, 100, 25}, u"\u674E");
    EXPECT_EQ(Glyphs.Line.CellHeight, Font->CellHeight);
    EXPECT_GT(Glyphs.Line.Baseline, 0);
    EXPECT_LE(Glyphs.Line.Baseline, Font->CellHeight);
    EXPECT_GT(Glyphs.Line.CapHeight, 0);
    EXPECT_LE(Glyphs.Line.CapHeight, Glyphs.Line.Baseline);
}

} // namespace
