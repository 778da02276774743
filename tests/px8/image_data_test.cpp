// The drawing surface: row addressing over bands, clipping fills and blits, transparency, damage.
#include "px8/display_bitmap_info.h"
#include "px8/px8_exception.h"
#include "px8/px8_image.h"
#include "px8/px8_image_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A blank image with its surface, the way the library hands them out.
struct TSurface {
    TPX8Image Image;
    std::unique_ptr<TPX8ImageData> Data;

    // The header's key settings are set before CreateImageData, so the new surface takes them; the
    // keyed tests depend on this.
    TSurface(uint16_t w, uint16_t h, bool transparent = false, uint8_t key = 0) {
        Image.Initialize("s", w, h);
        Image.Header.Transparent = transparent ? 1 : 0;
        Image.Header.TransparentIndex = key;
        Data = Image.CreateImageData(&DisplayBitmapInfo);
    }
    // The surface is handed back to its image before the image itself is destroyed.
    ~TSurface() { Image.ReleaseImageData(std::move(Data)); }

    uint8_t At(int32_t x, int32_t y) {
        // Each access unlocks the band it locked, which AllUnlocked relies on.
        const uint8_t v = *Data->StartLine(x, y);
        Data->UnlockSegment(x, y);
        return v;
    }
    void Set(int32_t x, int32_t y, uint8_t v) {
        *Data->StartLine(x, y) = v;
        Data->UnlockSegment(x, y);
    }
    // Fills with a value per pixel that shows where it came from (never 0).
    void Pattern() {
        for (int32_t y = 0; y < Data->Height; ++y) {
            for (int32_t x = 0; x < Data->Width; ++x) {
                // The values run from 1 to 250, so a pixel the test did not write (0) is never
                // mistaken for a copied one.
                Set(x, y, static_cast<uint8_t>(1 + (x + 7 * y) % 250));
            }
        }
    }
    std::vector<TRect> Damage() const {
        std::vector<TRect> rects;
        for (const TDamageNode* n = Data->DamageList->FirstDamage(); n != nullptr;
             n = TDamageList::NextDamage(n)) {
            rects.push_back(n->Rect);
        }
        return rects;
    }
    bool AllUnlocked() const {
        for (const auto& s : Image.Segments) {
            // A segment holds an Address only while it is locked.
            if (s->Address != nullptr) {
                return false;
            }
        }
        return true;
    }
};

uint8_t PatternAt(int32_t x, int32_t y) {
    return static_cast<uint8_t>(1 + (x + 7 * y) % 250);
}

TEST(Surface, StrideAndRowAddresses) {
    // The stride is the width rounded up to a multiple of 4: 10 → 12, 13 → 16, 1 → 4.
    for (auto [w, stride] : {std::pair{10, 12}, {12, 12}, {13, 16}, {1, 4}}) {
        TSurface s(static_cast<uint16_t>(w), 3);
        EXPECT_EQ(s.Data->Stride, stride) << w;
    }
    TSurface s(10, 10);
    uint8_t* base = s.Image.Segments[0]->Lock();
    // The rows are stored bottom up: row 9 is at the base and row 0 at 9*12 = 108, so (3,0) is at
    // 111. NextStartLine steps back one stride to 96 and counts y up to 1.
    EXPECT_EQ(s.Data->StartLine(0, 9), base);
    EXPECT_EQ(s.Data->StartLine(0, 0), base + 108);
    EXPECT_EQ(s.Data->StartLine(3, 0), base + 111);
    int32_t y = 0;
    EXPECT_EQ(s.Data->NextStartLine(base + 108, 0, y), base + 96);
    EXPECT_EQ(y, 1);
}

TEST(Surface, AddressingOutsideRaises) {
    TSurface s(10, 10);
    struct {
        int32_t X, Y;
    } outside[] = {{10, 0}, {-1, 0}, {0, 10}, {0, -1}};
    for (auto p : outside) {
        try {
            s.Data->StartLine(p.X, p.Y);
            ADD_FAILURE() << p.X << "," << p.Y;
        } catch (const PX8Exception& e) {
            EXPECT_STREQ(e.what(), "StartLine: co-ordinates outside drawing area");
        }
        try {
            s.Data->UnlockSegment(p.X, p.Y);
            ADD_FAILURE() << p.X << "," << p.Y;
        } catch (const PX8Exception& e) {
            EXPECT_STREQ(e.what(), "UnlockSegment: co-ordinates outside drawing area");
        }
    }
    int32_t y = 9;
    try {
        s.Data->NextStartLine(s.Data->StartLine(0, 9), 0, y);
        ADD_FAILURE();
    } catch (const PX8Exception& e) {
        EXPECT_STREQ(e.what(), "NextStartLine: co-ordinates outside drawing area");
    }
    // Stepping past the last row raises an exception, but only after y has been counted up to 10.
    EXPECT_EQ(y, 10);
    // A band without memory cannot be locked.
    s.Image.Segments[0]->FreeBuffer();
    try {
        s.Data->FillRect({0, 0, 2, 2}, 1);
        ADD_FAILURE();
    } catch (const PX8Exception& e) {
        EXPECT_STREQ(e.what(), "StartLine: Lock failed");
    }
    // The failed fill records no damage.
    EXPECT_TRUE(s.Damage().empty());
}

// A surface whose image holds fewer bands than its rows need: the missing band can be neither
// locked nor unlocked.
TEST(Surface, ARowWithoutItsBandCannotBeLockedOrUnlocked) {
    TPX8Image image;
    // Only two of the three bands are handed to Setup. Row 399 is in band 0 because the rows are
    // stored bottom up, and row 0 would be in band 2.
    image.Initialize("two", 450, 400); // bands of 134, 134 and 132 rows
    TPX8ImageData data;
    data.Setup(450, 400, &DisplayBitmapInfo, 0, false, image.Segments.data(), 2);
    EXPECT_NO_THROW(data.UnlockSegment(0, 399)); // band 0 is there
    try {
        data.StartLine(0, 0); // band 2
        ADD_FAILURE();
    } catch (const PX8Exception& e) {
        EXPECT_STREQ(e.what(), "StartLine: Lock failed");
    }
    try {
        data.UnlockSegment(0, 0);
        ADD_FAILURE();
    } catch (const PX8Exception& e) {
        EXPECT_STREQ(e.what(), "UnlockSegment: Unlock failed");
    }
}

TEST(Surface, RowsLieBottomUpAcrossBands) {
    // 450 x 400 has bands of 134, 134 and 132 rows; picture row 0 is in the last band.
    TSurface s(450, 400);
    ASSERT_EQ(s.Image.Segments.size(), 3u);
    // The stride is 452. Row 0 is the last of band 2's 132 rows (offset 131*452). Row 399 starts
    // band 0. Row 265 is stored row 399-265 = 134, the first row of band 1, so (5,265) is at
    // offset 5.
    EXPECT_EQ(s.Data->StartLine(0, 0), s.Image.Segments[2]->Lock() + 131 * 452);
    EXPECT_EQ(s.Data->StartLine(0, 399), s.Image.Segments[0]->Lock());
    EXPECT_EQ(s.Data->StartLine(5, 265), s.Image.Segments[1]->Lock() + 5);
}

TEST(Surface, FillRectClipsAndRecordsDamage) {
    struct {
        const char* Name;
        TRect Rect;
        TRect Filled; // expected filled area, and the damage entry
    } cases[] = {
        {"inside", {2, 3, 5, 7}, {2, 3, 5, 7}},
        {"over the top left", {-5, -5, 3, 3}, {0, 0, 3, 3}},
        {"corners swapped", {8, 8, 2, 2}, {2, 2, 8, 8}},
        {"over the bottom right", {7, 8, 30, 40}, {7, 8, 10, 10}},
        {"wholly outside", {20, 20, 30, 30}, {0, 0, 0, 0}},
        {"empty", {4, 4, 4, 9}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSurface s(10, 10);
        // FillRect swaps crossed corners and clips to the surface, and then records the clipped
        // rect as its single damage entry. That entry is {0,0,0,0} when nothing is filled.
        s.Data->FillRect(c.Rect, 42);
        for (int32_t y = 0; y < 10; ++y) {
            for (int32_t x = 0; x < 10; ++x) {
                const bool inside = x >= c.Filled.Left && x < c.Filled.Right && y >= c.Filled.Top &&
                                    y < c.Filled.Bottom;
                ASSERT_EQ(s.At(x, y), inside ? 42 : 0) << x << "," << y;
            }
        }
        EXPECT_EQ(s.Damage(), std::vector<TRect>{c.Filled});
    }
}

TEST(Surface, DrawHLineWithNegativeLength) {
    TSurface s(10, 10);
    // A negative length runs left from the start and leaves the start out: x 5 with length -3
    // fills x 2 to 4.
    s.Data->DrawHLine({5, 4}, -3, 9);
    for (int32_t x = 0; x < 10; ++x) {
        EXPECT_EQ(s.At(x, 4), x >= 2 && x <= 4 ? 9 : 0) << x;
    }
    EXPECT_EQ(s.At(3, 3), 0);
    EXPECT_EQ(s.At(3, 5), 0);
}

struct TBlitCase {
    const char* Name;
    TPoint Dest;
    TRect Source;
    TRect Written; // destination area that receives source pixels; empty when nothing
    TPoint Origin; // source pixel copied to Written's top-left
};

TEST(Surface, BlitClipsSourceAndDestination) {
    const TBlitCase cases[] = {
        {"plain", {3, 4}, {0, 0, 10, 5}, {3, 4, 13, 9}, {0, 0}},
        {"source left of the source", {0, 0}, {-2, 0, 8, 5}, {2, 0, 10, 5}, {0, 0}},
        {"to a point above and left", {-3, -3}, {0, 0, 10, 5}, {0, 0, 7, 2}, {3, 3}},
        {"past the bottom right", {15, 17}, {0, 0, 10, 5}, {15, 17, 20, 20}, {0, 0}},
        {"source rect larger than the source", {0, 0}, {4, 1, 50, 50}, {0, 0, 6, 4}, {4, 1}},
        {"wholly outside", {25, 0}, {0, 0, 10, 5}, {}, {}},
        {"empty source", {2, 2}, {3, 3, 3, 8}, {}, {}},
        {"source outside the source", {2, 2}, {11, 0, 15, 5}, {}, {}},
    };
    for (const TBlitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSurface source(10, 5);
        source.Pattern();
        TSurface dest(20, 20);
        // Clipping the source rect shifts where it lands: a source starting at -2 writes from dest
        // x 2 on. A dest at (-3,-3) starts reading at source (3,3). A source rect larger than the
        // 10 x 5 source copies only 6 x 4 from (4,1).
        dest.Data->Blit(c.Dest, *source.Data, c.Source);
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t x = 0; x < 20; ++x) {
                const bool inside = x >= c.Written.Left && x < c.Written.Right &&
                                    y >= c.Written.Top && y < c.Written.Bottom;
                const uint8_t expected = inside ? PatternAt(c.Origin.X + x - c.Written.Left,
                                                            c.Origin.Y + y - c.Written.Top)
                                                : 0;
                ASSERT_EQ(dest.At(x, y), expected) << x << "," << y;
            }
        }
        if (IsRectEmpty(c.Written)) {
            // Unlike FillRect, a blit that writes nothing leaves no damage entry at all.
            EXPECT_TRUE(dest.Damage().empty());
        } else {
            EXPECT_EQ(dest.Damage(), std::vector<TRect>{c.Written});
        }
        // Both surfaces must have every band unlocked again when the blit returns.
        EXPECT_TRUE(source.AllUnlocked());
        EXPECT_TRUE(dest.AllUnlocked());
    }
}

TEST(Surface, BlitHonoursTheSourceKey) {
    for (bool transparent : {true, false}) {
        TSurface source(6, 6, transparent, 7);
        source.Pattern();
        source.Data->FillRect({1, 1, 4, 4}, 7);
        source.Data->ClearDamage();
        TSurface dest(6, 6);
        // The fill sets the destination to 99, so pixels skipped because of the key stand out.
        dest.Data->FillRect({0, 0, 6, 6}, 99);
        dest.Data->Blit({0, 0}, *source.Data, source.Data->GetBounds());
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 6; ++x) {
                const uint8_t v = source.At(x, y);
                // The test compares with the source's own pixels, so any 7 in the pattern counts
                // as key, not only the filled block.
                EXPECT_EQ(dest.At(x, y), v == 7 && transparent ? 99 : v) << x << "," << y;
            }
        }
    }
}

// A blit that writes anything damages its whole clipped destination, also where the pixels
// it writes are already there or where the source shows only its key.
TEST(Surface, BlitDamagesItsWholeDestination) {
    struct TCase {
        const char* Name;
        bool Keyed;
        bool AllKey; // every source pixel is the key
        TPoint Dest;
        TRect Damaged;
    };
    const TCase cases[] = {
        {"opaque, same pixels", false, false, {4, 3}, {4, 3, 12, 9}},
        {"keyed, same pixels", true, false, {4, 3}, {4, 3, 12, 9}},
        {"keyed, nothing but the key", true, true, {4, 3}, {4, 3, 12, 9}},
        {"clipped at the far corner", false, false, {15, 17}, {15, 17, 20, 20}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSurface source(8, 6, c.Keyed, 7);
        source.Pattern();
        source.Data->FillRect(c.AllKey ? source.Data->GetBounds() : TRect{2, 2, 5, 5}, 7);
        TSurface dest(20, 20);
        // The first blit writes the pixels and its damage is cleared. The second then writes the
        // very same pixels, and must still damage the whole clipped area.
        dest.Data->Blit(c.Dest, *source.Data, source.Data->GetBounds());
        dest.Data->ClearDamage();
        dest.Data->Blit(c.Dest, *source.Data, source.Data->GetBounds());
        EXPECT_EQ(dest.Damage(), std::vector<TRect>{c.Damaged});
    }
}

// A keyed copy of a surface onto itself, one pixel to the right: every pixel comes from the
// picture as it was, not from pixels the same copy has just written.
TEST(Surface, KeyedBlitOntoItselfReadsTheOriginalRow) {
    TSurface s(40, 3, true, 7);
    s.Pattern();
    // The source rect and the destination overlap, one column apart. In row 0, old pixel 6 has
    // pattern value 1+6 = 7, the key, so pixel 7 keeps its own old value; every other pixel takes
    // its left neighbour's old value.
    s.Data->Blit({1, 0}, *s.Data, {0, 0, 39, 3});
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 1; x < 40; ++x) {
            const uint8_t from = PatternAt(x - 1, y);
            EXPECT_EQ(s.At(x, y), from == 7 ? PatternAt(x, y) : from) << x << "," << y;
        }
    }
}

TEST(Surface, BlitAcrossBandsMatchesPixelForPixel) {
    // Both surfaces have several bands with different boundaries.
    TSurface source(300, 400); // bands of 200 rows
    source.Pattern();
    TSurface dest(450, 400); // bands of 134, 134, 132 rows
    for (bool keyed : {false, true}) {
        // The key is set on the surface itself. Its value is PatternAt(0,0) = 1, so in the keyed
        // pass every source pixel of value 1 leaves the destination at 0.
        source.Data->Transparent = keyed;
        source.Data->TransparentIndex = PatternAt(0, 0);
        dest.Data->FillRect(dest.Data->GetBounds(), 0);
        // The 285 x 299 source rect starts at row 100. It lands at (17,60), so destination rows
        // 60-358 cross band boundaries of both surfaces.
        dest.Data->Blit({17, 60}, *source.Data, {5, 100, 290, 399});
        for (int32_t y = 0; y < 400; ++y) {
            for (int32_t x = 0; x < 450; ++x) {
                const bool inside = x >= 17 && x < 17 + 285 && y >= 60 && y < 60 + 299;
                uint8_t expected = inside ? PatternAt(x - 17 + 5, y - 60 + 100) : 0;
                if (keyed && expected == PatternAt(0, 0)) {
                    expected = 0;
                }
                ASSERT_EQ(dest.At(x, y), expected) << x << "," << y;
            }
        }
        EXPECT_TRUE(source.AllUnlocked());
        EXPECT_TRUE(dest.AllUnlocked());
    }
}

} // namespace
