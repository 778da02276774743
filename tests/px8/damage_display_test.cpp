// The damage list's containment rule, band rectangles, Display band by band and Present.
#include "platform/display_services.h"
#include "px8/display_bitmap_info.h"
#include "px8/px8_exception.h"
#include "px8/px8_image.h"
#include "px8/px8_image_data.h"

#include <gtest/gtest.h>

namespace {

// Copies the rectangles in list order, so the comparisons check order as well as contents.
std::vector<TRect> Entries(const TDamageList& list) {
    std::vector<TRect> rects;
    for (const TDamageNode* n = list.FirstDamage(); n != nullptr; n = TDamageList::NextDamage(n)) {
        rects.push_back(n->Rect);
    }
    return rects;
}

TEST(DamageList, ContainmentRule) {
    const TRect a{0, 0, 10, 10};
    const TRect b{20, 0, 30, 10};
    // A rectangle inside an entry, or equal to one, is dropped. One that covers entries replaces
    // only the first covered entry, and later entries stay even though they now lie inside it.
    // Partial overlap, touching edges such as a right edge of 10 against a left edge of 10, and
    // empty rectangles are appended.
    struct {
        const char* Name;
        std::vector<TRect> Adds;
        std::vector<TRect> Expected;
    } cases[] = {
        {"inside an entry", {a, {2, 2, 5, 5}}, {a}},
        {"equal to an entry", {a, a}, {a}},
        {"covering the second entry", {a, b, {15, 0, 40, 20}}, {a, {15, 0, 40, 20}}},
        {"covering both: only the first grows",
         {a, b, {15, 0, 40, 20}, {0, 0, 40, 20}},
         {{0, 0, 40, 20}, {15, 0, 40, 20}}},
        {"partly overlapping", {a, {5, 5, 15, 15}}, {a, {5, 5, 15, 15}}},
        {"empty ones always appended", {a, {0, 0, 0, 0}, {0, 0, 0, 0}}, {a, {}, {}}},
        {"touching is not overlapping", {a, {10, 0, 20, 10}}, {a, {10, 0, 20, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDamageList list;
        for (const TRect& r : c.Adds) {
            list.AddRect(r);
        }
        EXPECT_EQ(Entries(list), c.Expected);
    }
}

// Creates image data for the image against the shared DisplayBitmapInfo, and the destructor gives
// the data back to the image.
struct TSurface {
    TPX8Image Image;
    std::unique_ptr<TPX8ImageData> Data;
    TSurface(uint16_t w, uint16_t h) {
        Image.Initialize("", w, h);
        Data = Image.CreateImageData(&DisplayBitmapInfo);
    }
    ~TSurface() { Image.ReleaseImageData(std::move(Data)); }
};

TEST(Damage, InvalidateClampsAndKeepsEmptyEntries) {
    TSurface s(20, 20);
    EXPECT_FALSE(s.Data->HasDamage());
    // Clamped to the 20 by 20 surface, {-10,-10,5,5} becomes {0,0,5,5}.
    s.Data->Invalidate({-10, -10, 5, 5});
    EXPECT_EQ(Entries(*s.Data->DamageList), std::vector<TRect>({{0, 0, 5, 5}}));
    s.Data->ClearDamage();
    // A rectangle wholly outside the surface clamps to empty but is still recorded, so HasDamage
    // is true.
    s.Data->Invalidate({30, 30, 40, 40});
    EXPECT_TRUE(s.Data->HasDamage());
    const TRect e = Entries(*s.Data->DamageList)[0];
    EXPECT_TRUE(IsRectEmpty(e));
}

TEST(Damage, BandRectsOfTheBoard) {
    // The 433 rows form four bands of 109, 109, 109 and 106 rows, numbered from the bottom. An
    // index past the last band gives an empty rectangle.
    TSurface s(492, 433);
    ASSERT_EQ(s.Data->SegmentCount, 4);
    EXPECT_EQ(s.Data->BandRect(0), (TRect{0, 324, 492, 433}));
    EXPECT_EQ(s.Data->BandRect(1), (TRect{0, 215, 492, 324}));
    EXPECT_EQ(s.Data->BandRect(2), (TRect{0, 106, 492, 215}));
    EXPECT_EQ(s.Data->BandRect(3), (TRect{0, 0, 492, 106}));
    EXPECT_EQ(s.Data->BandRect(4), (TRect{0, 0, 0, 0}));
}

class Display : public ::testing::Test {
protected:
    void SetUp() override {
        LOGPALETTE record;
        for (int i = 0; i < 256; ++i) {
            // Each entry is derived from its index, and Colour rebuilds the same entry, so the
            // expected window pixel for any board value can be computed.
            record.palPalEntry[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), PC_NOCOLLAPSE};
        }
        Palette = CreatePalette(&record);
        Previous = SelectPalette(Window.DC(), Palette, false);
        // Records each rectangle written to the window, which shows how many copies were made and
        // in what order.
        Window.DC()->SetWriteListener([this](const TRect& r) { Writes.push_back(r); });
    }
    void TearDown() override {
        // The previous palette is selected back before ours is deleted.
        SelectPalette(Window.DC(), Previous, false);
        DeleteObject(Palette);
    }
    static uint32_t Colour(uint8_t i) {
        return PixelOf(PALETTEENTRY{i, uint8_t(255 - i), uint8_t(i * 7), 0});
    }
    // Every pixel of the board gets a value from its position.
    static uint8_t ValueAt(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 3 + y * 5); }
    // Values wrap in uint8_t. For example, x 100 and y 10 give 350, stored as 94.
    void PaintBoard(TPX8ImageData& board) {
        for (int32_t y = 0; y < board.Height; ++y) {
            uint8_t* row = board.StartLine(0, y);
            for (int32_t x = 0; x < board.Width; ++x) {
                row[x] = ValueAt(x, y);
            }
        }
    }

    // The window matches the board size and starts filled with 0xFF000000, so any pixel that was
    // not written can be recognised.
    TPixelBuffer Window{492, 433, 0xFF000000};
    HPALETTE Palette = nullptr;
    HPALETTE Previous = nullptr;
    std::vector<TRect> Writes;
};

TEST_F(Display, CopiesBandByBandBottomUp) {
    TSurface board(492, 433);
    PaintBoard(*board.Data);
    // Rows 100 to 120 cross band 2 (rows 106 to 215) and band 3 (rows 0 to 106). The part in band
    // 2 is copied first, then the part in band 3.
    board.Data->Display(Window.DC(), {10, 100}, {10, 100, 50, 120});
    EXPECT_EQ(Writes, std::vector<TRect>({{10, 106, 50, 120}, {10, 100, 50, 106}}));
    // A margin of five pixels around the rectangle shows that nothing outside it was written.
    for (int32_t y = 95; y < 125; ++y) {
        for (int32_t x = 5; x < 55; ++x) {
            const bool inside = x >= 10 && x < 50 && y >= 100 && y < 120;
            ASSERT_EQ(Window.Pixel(x, y), inside ? Colour(ValueAt(x, y)) : 0xFF000000u)
                << x << "," << y;
        }
    }
    // The two bands copied are unlocked again; the others keep the lock painting left.
    EXPECT_EQ(board.Image.Segments[2]->Address, nullptr);
    EXPECT_EQ(board.Image.Segments[3]->Address, nullptr);
    EXPECT_NE(board.Image.Segments[0]->Address, nullptr);
    // The shared bitmap-info record holds the board width, and its colour table maps each index to
    // itself.
    EXPECT_EQ(DisplayBitmapInfo.bmiHeader.biWidth, 492);
    EXPECT_EQ(DisplayBitmapInfo.bmiColors[200], 200);
}

TEST_F(Display, PresentDrawsEveryEntryAtTheOffsetAndEmptiesTheList) {
    TSurface board(100, 100);
    PaintBoard(*board.Data);
    board.Data->Invalidate({0, 0, 10, 10});
    // The third rectangle lies outside the 100 by 100 board and clamps to empty, so only two
    // writes occur. The offset {5,7} moves {0,0,10,10} to {5,7,15,17}.
    board.Data->Invalidate({5, 5, 20, 12}); // overlaps the first: both are copied
    board.Data->Invalidate({200, 200, 300, 300});
    board.Data->Present(Window.DC(), {5, 7});
    EXPECT_FALSE(board.Data->HasDamage());
    EXPECT_EQ(Writes, std::vector<TRect>({{5, 7, 15, 17}, {10, 12, 25, 19}}));
    EXPECT_EQ(Window.Pixel(5, 7), Colour(ValueAt(0, 0)));
    // Window pixel (24,18) minus the offset {5,7} is board pixel (19,11).
    EXPECT_EQ(Window.Pixel(24, 18), Colour(ValueAt(19, 11)));
    EXPECT_EQ(Window.Pixel(4, 7), 0xFF000000u);
}

TEST_F(Display, WithoutBitmapInfoNothingIsCopiedAndDamageStays) {
    TSurface board(40, 40);
    // Without a bitmap-info record, Present throws before it copies anything or clears the damage.
    board.Data->PBMInfo = nullptr;
    board.Data->Invalidate({0, 0, 4, 4});
    try {
        board.Data->Present(Window.DC(), {0, 0});
        ADD_FAILURE();
    } catch (const PX8Exception& e) {
        EXPECT_STREQ(e.what(), "PBMInfo not initialized for Display");
    }
    EXPECT_TRUE(board.Data->HasDamage());
    EXPECT_TRUE(Writes.empty());
}

// A surface of some size whose image holds no bands: nothing is copied, and that is settled
// before the bitmap-info record is looked at.
TEST_F(Display, SurfaceWithoutBandsCopiesNothing) {
    TPX8ImageData bare;
    // Setup with null band data gives a 10 by 10 surface that has no bands.
    bare.Setup(10, 10, nullptr, 0, false, nullptr, 0);
    EXPECT_NO_THROW(bare.Display(Window.DC(), {0, 0}, {0, 0, 10, 10}));
    EXPECT_TRUE(Writes.empty());
    EXPECT_EQ(Window.Pixel(0, 0), 0xFF000000u);
}

// Each copy hands the platform the height of the band it comes from and the bytes that band
// holds; a copy that raises still unlocks its band.
TEST_F(Display, EachBandIsDescribedAndUnlockedAlsoWhenItsCopyRaises) {
    TSurface board(492, 433);
    PaintBoard(*board.Data);
    for (auto& segment : board.Image.Segments) {
        // Starting with every band unlocked lets the test see that Display unlocks again each band
        // it locks.
        segment->Unlock();
    }
    std::vector<std::pair<int32_t, uint32_t>> described;
    // The record is shared and rewritten for each band, so its height and byte count are captured
    // at the moment of each copy.
    Window.DC()->SetWriteListener([&](const TRect&) {
        described.emplace_back(DisplayBitmapInfo.bmiHeader.biHeight,
                               DisplayBitmapInfo.bmiHeader.biSizeImage);
    });
    board.Data->Display(Window.DC(), {0, 0}, {0, 100, 492, 320});
    // Bands 1, 2 and 3, of 109, 109 and 106 rows.
    EXPECT_EQ(described, (std::vector<std::pair<int32_t, uint32_t>>{
                             {109, 492 * 109}, {109, 492 * 109}, {106, 492 * 106}}));
    // After Display, the record still describes the last band copied.
    EXPECT_EQ(DisplayBitmapInfo.bmiHeader.biHeight, 106);

    Window.DC()->SetWriteListener([](const TRect&) { throw std::runtime_error("copy failed"); });
    // Rows 300 to 433 touch bands 0 and 1. The exception reaches the caller, yet every band is
    // unlocked afterwards.
    EXPECT_THROW(board.Data->Display(Window.DC(), {0, 0}, {0, 300, 492, 433}), std::runtime_error);
    for (const auto& segment : board.Image.Segments) {
        EXPECT_EQ(segment->Address, nullptr);
    }
}

} // namespace
