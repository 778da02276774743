// Glyph pages: characters beyond Latin-1 drawn and measured from further images of the library.
#include "font_test_support.h"
#include "px8/font_metrics.h"
#include "px8/px8_font.h"
#include "px8/px8_image_data.h"
#include "px8/px8_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace fonttest;

namespace {

constexpr uint16_t PageHeight = FontPageRows * 25 + 1;
constexpr uint8_t PageGap = 0;

// The widths the test pages give: glyphs 0-97 (U+0400-U+0461 on a page at 0x400, U+0100-U+0161
// on one at 0x100) have 3 to 7 pixels, the rest none.
uint8_t TestWidth(int32_t i) {
    return i < 98 ? static_cast<uint8_t>(3 + i % 5) : 0;
}

// The column glyph i starts at, added up here from the widths.
int32_t TestX(int32_t i) {
    int32_t x = 1;
    for (int32_t k = i - i % FontGlyphsPerRow; k < i; ++k) {
        x += TestWidth(k) + 2;
    }
    return x;
}

uint8_t PageGrad(int32_t x, int32_t y) {
    return static_cast<uint8_t>((2 * x + 5 * y) % 251);
}

// A page image: opaque gradient pixels (so every copied pixel shows where it came from) or, when
// keyed, gaps transparent and glyph i inked in 200; the widths in the last row.
TPX8SourceImage Page(const std::string& name, bool gradient, uint16_t width = 300,
                     uint16_t height = PageHeight) {
    TPX8SourceImage image{name, width, height, PageGap, !gradient, {}};
    image.Pixels.assign(static_cast<std::size_t>(width) * height, PageGap);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            if (y == height - 1) {
                image.Pixels[at] = x < FontPageGlyphCount ? TestWidth(x) : 0;
            } else if (gradient) {
                image.Pixels[at] = PageGrad(x, y);
            }
        }
    }
    if (!gradient) {
        for (int32_t i = 0; i < FontPageGlyphCount; ++i) {
            const int32_t top = i / FontGlyphsPerRow * 25;
            for (int32_t y = top; y < top + 25 && y < height - 1; ++y) {
                for (int32_t x = TestX(i); x < TestX(i) + TestWidth(i) && x < width; ++x) {
                    image.Pixels[static_cast<std::size_t>(y) * width + x] = 200;
                }
            }
        }
    }
    return image;
}

// The fonts of font_test_support with the given pages after them.
class TPagedLibrary {
public:
    explicit TPagedLibrary(const std::vector<TPX8SourceImage>& pages)
        : Library(std::make_unique<TPX8Library>()) {
        TPX8Font::RegisterMetrics(7, &Font07Metrics);
        std::vector<uint8_t> bytes = FontLibraryBytes();
        for (const TPX8SourceImage& page : pages) {
            const std::vector<uint8_t> record =
                TPX8FileWriter::BuildRecord(page, false, TPX8SegmentForm::Smallest);
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        Library->OpenStream(std::make_unique<TPX8MemoryStream>(bytes), "paged.px8");
        TargetNode = Library->CreateImage("target", 200, 40);
        Target = Library->GetImageData(TargetNode);
        FillSurface(*Target, Paper);
    }
    ~TPagedLibrary() {
        if (Library != nullptr) {
            Library->ReleaseImage(TargetNode);
        }
    }

    std::unique_ptr<TPX8Library> Library;
    TImageNode* TargetNode = nullptr;
    TPX8ImageData* Target = nullptr;
};

// The '?' that stands for characters the font lacks is 7 pixels wide.
constexpr int32_t QuestionWidth = 9;

TEST(FontPages, PageNamesJoinTheFontsPrefixAndThePagesStart) {
    EXPECT_EQ(FontPageName("07ma16ws", 0x0400), "07ma0400");
    EXPECT_EQ(FontPageName("07ink", 0x0380), "07in0380");
    EXPECT_EQ(FontPageName("07", 0xFF80), "07ff80");
    EXPECT_EQ(FontPageStart(u'\u03A9'), 0x0380);
    EXPECT_EQ(FontPageStart(u'\u0400'), 0x0400);
    EXPECT_EQ(FontPageStart(u'\u047F'), 0x0400);
}

TEST(FontPages, WidthsComeFromThePagesLastRow) {
    TPagedLibrary lib({Page("07in0400", false)});
    auto font = TPX8Font::Create(lib.Library.get(), u"07ink");
    const struct {
        std::u16string Text;
        int32_t Width;
    } cases[] = {
        {u"\u0400", TestWidth(0) + 2},
        {u"\u0416", TestWidth(0x16) + 2},
        {u"\u045F", TestWidth(0x5F) + 2},
        {u"\u0410\u043B", TestWidth(0x10) + TestWidth(0x3B) + 4},
        {u"A\u0416!", 15 + TestWidth(0x16) + 2 + 5},
        {u"\u0470", QuestionWidth},     // on the page, but the page has no glyph for it
        {u"\u0100", QuestionWidth},     // the library has no page for it
        {u"\u4E2D", QuestionWidth},     // nor for this
        {u"\U0001F600", QuestionWidth}, // a surrogate pair is never looked up on a page
    };
    for (const auto& c : cases) {
        EXPECT_EQ(font->StringWidth(c.Text), c.Width) << c.Text.size() << " units";
    }
}

TEST(FontPages, DrawStringCopiesThePageCell) {
    TPagedLibrary lib({Page("07gr0400", true)});
    auto font = TPX8Font::Create(lib.Library.get(), u"07grad");
    TPoint pen{10, 5};
    font->DrawString(*lib.Target, pen, u"A\u0436");
    const int32_t g = 0x36; // row 1 of the page
    const int32_t cellWidth = TestWidth(g) + 2;
    EXPECT_EQ(pen, (TPoint{25 + cellWidth, 5}));
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
            uint8_t expected = Paper;
            if (y >= 5 && y < 30 && x >= 10 && x < 25) {
                expected = GradPixel(19 + x - 10, 25 + y - 5);
            } else if (y >= 5 && y < 30 && x >= 25 && x < 25 + cellWidth) {
                expected = PageGrad(TestX(g) - 1 + x - 25, 25 + y - 5);
            }
            ASSERT_EQ(PixelAt(*lib.Target, x, y), expected) << x << "," << y;
        }
    }
}

// A library made before the pages, or a page that does not fit the font, leaves characters
// beyond Latin-1 as they were: each one '?'.
TEST(FontPages, WithoutAFittingPageCharactersShowAsBefore) {
    const struct {
        const char* Why;
        std::vector<TPX8SourceImage> Pages;
    } cases[] = {
        {"no pages at all", {}},
        {"a page of another font", {Page("07al0400", false)}},
        {"no row of widths", {Page("07in0400", false, 300, PageHeight - 1)}},
        {"a row too many", {Page("07in0400", false, 300, PageHeight + 25)}},
        {"narrower than its row of widths", {Page("07in0400", false, 120)}},
        {"glyphs running past its right edge", {Page("07in0400", false, 140)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        TPagedLibrary lib(c.Pages);
        auto font = TPX8Font::Create(lib.Library.get(), u"07ink");
        EXPECT_EQ(font->StringWidth(u"\u042E\u043B"), 2 * QuestionWidth);
        TPoint pen{0, 0};
        font->DrawString(*lib.Target, pen, u"x\u042Ey");
        EXPECT_EQ(ReadRow(*lib.Target, 10),
                  (std::vector<TDrawnGlyph>{{0, 'x'}, {11, '?'}, {20, 'y'}}));
        EXPECT_FALSE(font->HoldsGlyph(u'\u042E'));
    }
}

TEST(FontPages, BorrowedCaronsStayWithTheFontImage) {
    TPX8SourceImage latin = Page("07in0100", false);
    TPagedLibrary lib({latin});
    auto font = TPX8Font::Create(lib.Library.get(), u"07ink");
    // The page has glyphs for U+0160 and U+0161, yet the cells of codes 127 and 160 draw them.
    ASSERT_GT(TestWidth(0x60), 0);
    ASSERT_GT(TestWidth(0x61), 0);
    EXPECT_EQ(font->StringWidth(u"\u0160\u0161"), 10 + 7);
    TPoint pen{0, 0};
    font->DrawString(*lib.Target, pen, u"\u0161\u0160");
    EXPECT_EQ(ReadRow(*lib.Target, 10), (std::vector<TDrawnGlyph>{{0, 160}, {7, 127}}));
}

TEST(FontPages, HoldsGlyphTellsGlyphsFromStandIns) {
    TPagedLibrary lib({Page("07in0400", false)});
    auto font = TPX8Font::Create(lib.Library.get(), u"07ink");
    const struct {
        char16_t Unit;
        bool Held;
    } cases[] = {
        {u'A', true},       {u'?', true},       {u'\u00E9', true},  {u'\u0161', true},
        {u'\u0416', true},  {u'\t', false},     {u'\x85', false},   {u'\u0470', false},
        {u'\u0100', false}, {u'\u4E2D', false}, {u'\xD83D', false}, {u'\xDE00', false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(font->HoldsGlyph(c.Unit), c.Held) << int(c.Unit);
    }
}

TEST(FontPages, APageIsLoadedOnFirstUseAndGivenBackWithTheFont) {
    TPagedLibrary lib({Page("07in0400", false)});
    {
        auto font = TPX8Font::Create(lib.Library.get(), u"07ink");
        EXPECT_EQ(lib.Library->Images->FindNode("07in0400"), nullptr);
        font->StringWidth(u"Anna");
        EXPECT_EQ(lib.Library->Images->FindNode("07in0400"), nullptr);
        font->StringWidth(u"\u042E");
        EXPECT_NE(lib.Library->Images->FindNode("07in0400"), nullptr);
    }
    EXPECT_EQ(lib.Library->Images->FindNode("07in0400"), nullptr);
    EXPECT_EQ(lib.Library->Images->FindNode("07ink"), nullptr);
}

TEST(FontPages, AFontOutlivingItsLibraryDrawsNoPageGlyph) {
    auto lib =
        std::make_unique<TPagedLibrary>(std::vector<TPX8SourceImage>{Page("07in0400", false)});
    auto font = TPX8Font::Create(lib->Library.get(), u"07ink");
    EXPECT_EQ(font->StringWidth(u"\u042E"), TestWidth(0x2E) + 2);
    TFontLibrary other;
    lib.reset();
    TPoint pen{0, 0};
    font->DrawString(*other.Target, pen, u"\u042E");
    EXPECT_EQ(pen.X, TestWidth(0x2E) + 2);
    EXPECT_EQ(ChangedOutside(*other.Target, {0, 0, 0, 0}, Paper), 0);
}

} // namespace
