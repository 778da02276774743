// Bitmap fonts: the metrics table, making fonts, measuring and drawing strings, style lists.
#include "font_test_support.h"
#include "px8/font_list.h"
#include "px8/font_metrics.h"
#include "px8/kiv_font_exception.h"
#include "px8/px8_exception.h"
#include "px8/px8_font.h"
#include "px8/px8_image_data.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace fonttest;

namespace {

// Top is the pixel row where the glyph's image row starts, with rows RowPitch = 25 apart: 'A' lies
// on row 1 at 25, 'a' on row 2 at 50, and 0xE9 on row 5 at 125.
TEST(FontMetrics, Font07GlyphPlaces) {
    struct {
        uint32_t Code;
        uint16_t X;
        uint8_t Width;
        int32_t Top;
    } cases[] = {
        {' ', 1, 4, 0},    {'!', 7, 3, 0},  {'0', 155, 11, 0},  {'?', 345, 7, 0},
        {'A', 20, 13, 25}, {'a', 8, 9, 50}, {'z', 281, 9, 50},  {'~', 321, 15, 50},
        {127, 338, 8, 50}, {160, 1, 5, 75}, {0xE9, 97, 8, 125}, {255, 338, 9, 125},
    };
    EXPECT_EQ(Font07Metrics.CellHeight, 25);
    EXPECT_EQ(Font07Metrics.RowPitch, 25);
    EXPECT_EQ(Font07Metrics.Reserved, 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // The ASSERT stops the loop before a missing code (-1) could be used as an index into
        // Glyphs.
        const int32_t g = GlyphOfCode(c.Code);
        ASSERT_GE(g, 0);
        EXPECT_EQ(Font07Metrics.Glyphs[g].X, c.X);
        EXPECT_EQ(Font07Metrics.Glyphs[g].Width, c.Width);
        EXPECT_EQ(GlyphRowTop(Font07Metrics, g), c.Top);
    }
}

// Controls 0-31, 128-159 and every code above 255 have no glyph, even those that are drawn through
// another glyph, such as 0x160.
TEST(FontMetrics, CodesWithoutGlyphs) {
    for (uint32_t code : {0u, 9u, 31u, 128u, 159u, 256u, 0x160u, 0xFFFFu}) {
        EXPECT_EQ(GlyphOfCode(code), -1) << code;
    }
    EXPECT_EQ(GlyphOfCode(32), 0);
    // The glyph indices skip 128-159, so code 160 follows code 127 directly as glyph 96, and 255
    // ends up as glyph 191.
    EXPECT_EQ(GlyphOfCode(127), 95);
    EXPECT_EQ(GlyphOfCode(160), 96);
    EXPECT_EQ(GlyphOfCode(255), 191);
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RegisterMetrics is static and so shared by every test in the process. Clearing all slots
        // stops a registration from another test, such as slot 40, from leaking into this one.
        // Slot 7 was already registered when the Fonts member was built, and is registered again
        // here after the clearing.
        for (int32_t slot = 0; slot < FontMetricsSlots; ++slot) {
            TPX8Font::RegisterMetrics(slot, nullptr);
        }
        TPX8Font::RegisterMetrics(7, &Font07Metrics);
    }
    TFontLibrary Fonts;
    TPX8ImageData& Target() { return *Fonts.Target; }
};

TEST_F(FontTest, CreateFont07) {
    auto font = TPX8Font::Create(Fonts.Library.get(), u"07ink");
    EXPECT_EQ(font->CellHeight, 25);
    EXPECT_EQ(font->RowPitch, 25);
    ASSERT_NE(font->Image, nullptr);
    EXPECT_EQ(font->Image->Width, 440);
    // The font holds one use of its image node, and the use is given back when the font is
    // destroyed.
    EXPECT_EQ(font->ImageNode->Uses, 1);
}

// A name that starts with a slot above 40 or with a negative one is "Invalid font name". A valid
// slot with no metrics is "Font not loaded" (SetUp left only slot 7). A name with no slot digits
// in front fails with std::invalid_argument.
TEST_F(FontTest, CreateFailures) {
    struct {
        std::u16string Name;
        const char* Message; // null: std::invalid_argument
    } cases[] = {
        {u"41abc", "Invalid font name"},
        {u"99", "Invalid font name"},
        {u"-1abc", "Invalid font name"},
        {u"08abcd", "Font not loaded"},
        {u"00", "Font not loaded"},
        {u"ab07", nullptr},
        {u"7x", nullptr},
        {u" 7", nullptr},
        {u"", nullptr},
        {u"-", nullptr},
    };
    const int32_t before = Fonts.Library->Images->Count;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name.begin(), c.Name.end()));
        if (c.Message != nullptr) {
            try {
                TPX8Font::Create(Fonts.Library.get(), c.Name);
                ADD_FAILURE() << "no exception";
            } catch (const KivFontException& e) {
                EXPECT_STREQ(e.what(), c.Message);
            }
        } else {
            EXPECT_THROW(TPX8Font::Create(Fonts.Library.get(), c.Name), std::invalid_argument);
        }
        // Each failed Create must leave the library's image count as it was, so a failure holds no
        // image.
        EXPECT_EQ(Fonts.Library->Images->Count, before);
    }
}

TEST_F(FontTest, KivFontExceptionIsAKivException) {
    // Catching the font error as KivException shows that KivFontException can be handled through
    // that type.
    EXPECT_THROW(TPX8Font::Create(nullptr, u"41"), KivException);
}

TEST_F(FontTest, MissingImageRaisesTheLibraryErrorAndHoldsNothing) {
    const int32_t before = Fonts.Library->Images->Count;
    // Slot 7 has metrics, but the library has no image "07none", so the library's own PX8Exception
    // comes through and neither the image count nor References changes.
    EXPECT_THROW(TPX8Font::Create(Fonts.Library.get(), u"07none"), PX8Exception);
    EXPECT_EQ(Fonts.Library->Images->Count, before);
    EXPECT_TRUE(Fonts.Library->References.empty());
}

TEST_F(FontTest, NameIsCutToEightCharacters) {
    // Only the first eight characters name the image, and "07inkxyz" is one of the images
    // FontLibraryBytes provides.
    auto font = TPX8Font::Create(Fonts.Library.get(), u"07inkxyz and more");
    EXPECT_EQ(font->ImageNode->Name.str(), "07inkxyz");
}

TEST_F(FontTest, OneSignedDigitNamesItsSlot) {
    // "+7" and "7" both pick slot 7; with a null library the font still takes its cell height and
    // row pitch from the registered metrics.
    auto font = TPX8Font::Create(nullptr, u"+7");
    EXPECT_EQ(font->CellHeight, 25);
    auto single = TPX8Font::Create(nullptr, u"7");
    EXPECT_EQ(single->RowPitch, 25);
}

TEST_F(FontTest, FontsShareTheImageAndReleaseIt) {
    {
        auto a = TPX8Font::Create(Fonts.Library.get(), u"07ink");
        // The image lookup ignores the case of the name, so "07INK" gets the same node and raises
        // its Uses to 2. Once both fonts are gone the node and every reference are released.
        auto b = TPX8Font::Create(Fonts.Library.get(), u"07INK");
        EXPECT_EQ(a->ImageNode.Node(), b->ImageNode.Node());
        EXPECT_EQ(a->ImageNode->Uses, 2);
    }
    EXPECT_EQ(Fonts.Library->Images->FindNode("07ink"), nullptr);
    EXPECT_TRUE(Fonts.Library->References.empty());
}

TEST_F(FontTest, FontOutlivingItsLibraryNeitherReleasesNorDraws) {
    auto font = TPX8Font::Create(Fonts.Library.get(), u"07ink");
    TFontLibrary other;
    // The target is released while the library still exists, because TFontLibrary's destructor
    // skips the release once Library is null.
    Fonts.Library->ReleaseImage(Fonts.TargetNode);
    Fonts.Library.reset();
    EXPECT_EQ(font->Owner, nullptr);
    TPoint pen{0, 0};
    // With no owner the pen still advances by the 15-pixel cell of 'A', but no pixel is written. A
    // rect of {0,0,0,0} makes ChangedOutside check the whole surface.
    font->DrawString(*other.Target, pen, u"A");
    EXPECT_EQ(pen.X, 15);
    EXPECT_EQ(ChangedOutside(*other.Target, {0, 0, 0, 0}, Paper), 0);
    // Destroying the font after its library must not touch the freed library.
    font.reset();
}

TEST_F(FontTest, RegisterMetricsSlots) {
    EXPECT_THROW(TPX8Font::RegisterMetrics(41, &Font07Metrics), KivFontException);
    EXPECT_THROW(TPX8Font::RegisterMetrics(-1, &Font07Metrics), KivFontException);
    // Slots 0 to 40 are valid. Registering null empties slot 40 again, so creating that font fails
    // afterwards.
    TPX8Font::RegisterMetrics(40, &Font07Metrics);
    EXPECT_NE(TPX8Font::Create(nullptr, u"40"), nullptr);
    TPX8Font::RegisterMetrics(40, nullptr);
    EXPECT_THROW(TPX8Font::Create(nullptr, u"40"), KivFontException);
}

TEST_F(FontTest, StringWidths) {
    // Each glyph advances by its width plus 2: '0' 11+2 = 13, ' ' 4+2 = 6, '?' 7+2 = 9, and "Anna"
    // 50. Each control unit counts 2. 0x160 measures as code 127 (8+2) and 0x161 as code 160
    // (5+2). A surrogate pair gives one '?', and a lone low half gives 0.
    auto font = TPX8Font::Create(nullptr, u"07");
    struct {
        std::u16string Text;
        int32_t Width;
    } cases[] = {
        {u"0", 13},         {u"-", 8},        {u" ", 6},       {u"", 0},
        {u"Anna", 50},      {u"\\", 10},      {u"\t", 2},      {u"A\t!", 22},
        {u"\r\n", 4},       {u"\x80\x9F", 4}, {u"\u0160", 10}, // drawn as code 127
        {u"\u0161", 7},                                        // drawn as code 160
        {u"\u00E9", 10},                                       // a glyph above 159
        {u"\u4E2D", 9},                                        // no glyph above 255: drawn as '?'
        {u"\U0001F600", 9},                                    // one '?' for the pair
        {u"\xDC00", 0},                                        // a low half alone takes no room
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(font->StringWidth(cases[i].Text), cases[i].Width);
    }
}

TEST_F(FontTest, StringExtent) {
    auto font = TPX8Font::Create(nullptr, u"07");
    // The extent starts at the pen, is as wide as the string and is CellHeight tall: "A" at (3,4)
    // gives 3+15 = 18 and 4+25 = 29, and "A\t" from -20 reaches -20+17 = -3.
    EXPECT_EQ(font->StringExtent({3, 4}, u""), (TRect{3, 4, 3, 4}));
    EXPECT_EQ(font->StringExtent({3, 4}, u"A"), (TRect{3, 4, 18, 29}));
    EXPECT_EQ(font->StringExtent({-20, 4}, u"A\t"), (TRect{-20, 4, -3, 29}));
}

TEST_F(FontTest, DrawStringCopiesWholeCells) {
    // 07grad is opaque, so the whole cell is copied, starting one column left of the glyph and
    // ending one column past it. 'A' (X 20, width 13, top 25) comes from column 19 onward, 15
    // wide. '!' (X 7, width 3, top 0) comes from column 6, 5 wide. The pen ends at 10+15+5 = 30.
    auto font = TPX8Font::Create(Fonts.Library.get(), u"07grad");
    TPoint pen{10, 5};
    font->DrawString(Target(), pen, u"A!");
    EXPECT_EQ(pen, (TPoint{30, 5}));
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            uint8_t expected = Paper;
            if (y >= 5 && y < 30 && x >= 10 && x < 25) {
                expected = GradPixel(19 + x - 10, 25 + y - 5);
            } else if (y >= 5 && y < 30 && x >= 25 && x < 30) {
                expected = GradPixel(6 + x - 25, y - 5);
            }
            ASSERT_EQ(PixelAt(Target(), x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(FontTest, DrawStringLeavesTheSurfaceUnderTheTransparentColour) {
    auto font = TPX8Font::Create(Fonts.Library.get(), u"07ink");
    TPoint pen{10, 5};
    font->DrawString(Target(), pen, u"A!");
    // Column 10 is the left gap column of A's cell and 24 its right one, and column 25 is the left
    // gap of '!'. The gaps are 07ink's transparent colour, so Paper shows through them.
    EXPECT_EQ(PixelAt(Target(), 10, 6), Paper);
    EXPECT_EQ(PixelAt(Target(), 11, 6), InkOf(GlyphOfCode('A')));
    EXPECT_EQ(PixelAt(Target(), 24, 6), Paper);
    EXPECT_EQ(PixelAt(Target(), 25, 6), Paper);
    EXPECT_EQ(PixelAt(Target(), 26, 6), InkOf(GlyphOfCode('!')));
    EXPECT_EQ(ReadRow(Target(), 20), (std::vector<TDrawnGlyph>{{10, 'A'}, {25, '!'}}));
}

TEST_F(FontTest, DrawStringSkipsControlsAndBorrowsGlyphs) {
    // DrawString draws no control and does not move the pen for one: in "A\t!" the '!' starts
    // right after A's 15 pixels, and "\r\n" leaves the pen at 0. Characters with no glyph of their
    // own are drawn through codes 127 and 160 or through '?'.
    auto font = TPX8Font::Create(Fonts.Library.get(), u"07ink");
    struct {
        std::u16string Text;
        std::vector<TDrawnGlyph> Drawn;
        int32_t PenX;
    } cases[] = {
        {u"A\t!", {{0, 'A'}, {15, '!'}}, 20},
        {u"\r\n", {}, 0},
        {u"\u0161\u0160", {{0, 160}, {7, 127}}, 17},
        {u"x\u4E2Dy", {{0, 'x'}, {11, '?'}, {20, 'y'}}, 32},
        {u"x\U0001F600y", {{0, 'x'}, {11, '?'}, {20, 'y'}}, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PenX);
        // Every case draws on the same target, so it is cleared first, or ReadRow would also see
        // glyphs from earlier cases.
        FillSurface(Target(), Paper);
        TPoint pen{0, 0};
        font->DrawString(Target(), pen, c.Text);
        EXPECT_EQ(ReadRow(Target(), 10), c.Drawn);
        EXPECT_EQ(pen, (TPoint{c.PenX, 0}));
    }
}

TEST_F(FontTest, DrawStringClipsAtTheSurfaceAndTheClip) {
    auto font = TPX8Font::Create(Fonts.Library.get(), u"07grad");
    // The cell of 'A' is 15 x 25, so from (-5,-3) only columns 0-9 and rows 0-21 can be seen.
    // Pixel (0,0) therefore comes from cell offset (5,3), and the pen still moves its full 15 to
    // 10.
    TPoint pen{-5, -3};
    font->DrawString(Target(), pen, u"A");
    EXPECT_EQ(pen.X, 10);
    EXPECT_EQ(PixelAt(Target(), 0, 0), GradPixel(19 + 5, 25 + 3));
    EXPECT_EQ(PixelAt(Target(), 9, 21), GradPixel(19 + 14, 25 + 24));
    EXPECT_EQ(ChangedOutside(Target(), {0, 0, 10, 22}, Paper), 0);

    FillSurface(Target(), Paper);
    int64_t penX = 100;
    // In this overload the pen x is an int64 and y is passed apart from it. Writing is limited to
    // the clip rect: the second 'A' starts at 115, so pixel (119,59) is offset (4,9) in its cell.
    // Both cells advance the pen, 100 + 2*15 = 130.
    font->DrawString(Target(), penX, 50, u"AA", {105, 55, 120, 60});
    EXPECT_EQ(penX, 130);
    EXPECT_EQ(PixelAt(Target(), 105, 55), GradPixel(19 + 5, 25 + 5));
    EXPECT_EQ(PixelAt(Target(), 119, 59), GradPixel(19 + 4, 25 + 9));
    EXPECT_EQ(ChangedOutside(Target(), {105, 55, 120, 60}, Paper), 0);
}

TEST_F(FontTest, FontWithoutOwnerMeasuresButDrawsNothing) {
    // Without a library no image is loaded, so the name is never checked against one. Measuring
    // still works: "Anna" moves the pen from 4 to 54.
    auto font = TPX8Font::Create(nullptr, u"07ma16ws");
    EXPECT_EQ(font->Image, nullptr);
    TPoint pen{4, 4};
    font->DrawString(Target(), pen, u"Anna");
    EXPECT_EQ(pen.X, 54);
    EXPECT_EQ(ChangedOutside(Target(), {0, 0, 0, 0}, Paper), 0);
}

TEST(FontLists, IDsAreUpperCasedASCII) {
    // Only ASCII a-z are upper-cased, by the constructor and by SetID alike; é stays as it is.
    TIDNode node(u"ab\u00e9z1");
    EXPECT_EQ(node.ID, u"AB\u00e9Z1");
    node.SetID(u"rR");
    EXPECT_EQ(node.ID, u"RR");
}

TEST(FontLists, FindIgnoresTheCaseOfASCIILettersOnly) {
    TIDList list;
    auto* r = static_cast<TIDNode*>(list.Add(new TIDNode(u"r")));
    auto* e = static_cast<TIDNode*>(list.Add(new TIDNode(u"\u00e9")));
    auto* second = static_cast<TIDNode*>(list.Add(new TIDNode(u"R")));
    // Find compares ASCII letters without regard to case and returns the first match, so "r" and
    // "R" both find the first node, never the later "R". é and É differ, and an empty ID finds
    // nothing.
    EXPECT_EQ(list.Find(u"R"), r);
    EXPECT_EQ(list.Find(u"r"), r);
    EXPECT_NE(list.Find(u"r"), second);
    EXPECT_EQ(list.Find(u"\u00e9"), e);
    EXPECT_EQ(list.Find(u"\u00c9"), nullptr);
    EXPECT_EQ(list.Find(u""), nullptr);
}

TEST_F(FontTest, FontListFindsFontsByStyleAndDoesNotOwnThem) {
    auto regular = TPX8Font::Create(nullptr, u"07");
    auto bold = TPX8Font::Create(nullptr, u"07");
    {
        TFontList list;
        EXPECT_EQ(list.FirstFont(), nullptr);
        EXPECT_EQ(list.FindFont(u"r"), nullptr);
        // The nodes keep plain font pointers. FirstFont is the font added first, and FindFont uses
        // the same case rule as Find.
        list.Add(new TFontNode(regular.get(), u"r"));
        list.Add(new TFontNode(bold.get(), u"B"));
        EXPECT_EQ(list.FirstFont(), regular.get());
        EXPECT_EQ(list.FindFont(u"R"), regular.get());
        EXPECT_EQ(list.FindFont(u"b"), bold.get());
        EXPECT_EQ(list.FindFont(u"x"), nullptr);
    }
    // Still whole after the list is gone (the sanitizer build would see a double free).
    EXPECT_EQ(regular->StringWidth(u"0"), 13);
    EXPECT_EQ(bold->StringWidth(u"0"), 13);
}

} // namespace
