// Tests of the display services: screen models, palettes and their realization, 8-bit copies.
#include "platform/display_services.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Puts the default screen back even when a test fails half-way.
struct ScreenGuard {
    // Tests that choose a model use this guard, so a failed assertion still leaves the default
    // screen for later tests that choose none.
    explicit ScreenGuard(const TScreenModel& model) { SetScreenModel(model); }
    ~ScreenGuard() { SetScreenModel(kTrueColourScreen); }
};

// A file palette unlike every system colour: red i, green 255 - i, blue 77.
PALETTEENTRY FileColour(int i) {
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77, 0};
}

// A library palette for a screen that keeps `half` entries at each end for itself: the file
// colours between them, the ends left to the system.
LOGPALETTE LibraryPalette(int half) {
    LOGPALETTE lp;
    for (int i = 0; i < 256; ++i) {
        // Entries half through 255 - half, inclusive, are the file's. With half 10 that is entries
        // 10..245, 236 of them, each marked PC_NOCOLLAPSE so it asks for its own system slot.
        const bool own = i >= half && i <= 255 - half;
        lp.palPalEntry[i] = own ? FileColour(i) : PALETTEENTRY{0, 0, 0, 0};
        lp.palPalEntry[i].peFlags = own ? PC_NOCOLLAPSE : 0;
    }
    return lp;
}

TEST(DisplayServices, ScreenModelsReportTheirDepth) {
    struct Case {
        const char* name;
        TScreenModel model;
        int32_t depth;
        int32_t numColors;
        int32_t rasterCaps;
    };
    const Case cases[] = {
        {"true colour", kTrueColourScreen, 32, -1, 0},
        {"8-bit palette", kPalette8Screen, 8, 20, RC_PALETTE},
        {"16 colours", kPalette4Screen, 4, 16, 0},
        {"monochrome", kMonochromeScreen, 1, 2, 0},
        {"16-bit", TScreenModel{16, 1, -1, false, 0, 800, 600}, 16, -1, 0},
        {"24-bit", TScreenModel{24, 1, -1, false, 0, 800, 600}, 24, -1, 0},
    };
    // SCOPED_TRACE names the model in any failure, and the guard restores the true-colour screen
    // after each pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenGuard screen(c.model);
        // Each GetDC must raise the count of screen contexts in use by one; ReleaseDC lowers it
        // again and returns 1.
        const size_t inUse = ScreenDCsInUse();
        HDC dc = GetDC(nullptr);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(ScreenDCsInUse(), inUse + 1);
        // Depth is bits per pixel times planes. NUMCOLORS is -1 on the 16-, 24- and 32-bit models
        // and 20, 16 and 2 on the others. Only the 8-bit model reports RC_PALETTE.
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), c.depth);
        EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), c.numColors);
        EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS), c.rasterCaps);
        // An index the display does not know gives 0.
        EXPECT_EQ(GetDeviceCaps(dc, 9999), 0);
        EXPECT_EQ(GetSystemPaletteUse(dc), SYSPAL_STATIC);
        EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
        EXPECT_EQ(ScreenDCsInUse(), inUse);
    }
    // A null context gets 0 and SYSPAL_ERROR rather than the screen's values.
    EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
    EXPECT_EQ(GetSystemPaletteUse(nullptr), SYSPAL_ERROR);
}

TEST(DisplayServices, ReleaseDCRefusesWhatGetDCDidNotGive) {
    TPixelBuffer buffer(4, 4);
    const size_t inUse = ScreenDCsInUse();
    // A pixel buffer's context was not handed out by GetDC, so releasing it, like releasing null,
    // returns 0 and leaves the count alone.
    EXPECT_EQ(ReleaseDC(nullptr, buffer.DC()), 0);
    EXPECT_EQ(ReleaseDC(nullptr, nullptr), 0);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0) << "a second release must not free it twice";
    EXPECT_EQ(ScreenDCsInUse(), inUse);
    int window = 0;
    // Only the screen, asked for with a null window, has a context; any window handle gets null.
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(&window)), nullptr);
}

// The static colours at both ends of the system palette decide which logical entries keep the
// system's colours; check each screen's ends and how a library palette realizes on it.
TEST(DisplayServices, LibraryPaletteOnEachScreen) {
    struct Case {
        const char* name;
        TScreenModel model;
        uint32_t use;
        int half; // reserved entries at each end of the logical palette
        std::vector<std::pair<int, PALETTEENTRY>> systemEnds;
    };
    const Case cases[] = {
        {"true colour", kTrueColourScreen, SYSPAL_STATIC, 0, {}},
        {"8-bit static",
         kPalette8Screen,
         SYSPAL_STATIC,
         10,
         {{0, {0, 0, 0, 0}},
          {7, {192, 192, 192, 0}},
          {9, {166, 202, 240, 0}},
          {246, {255, 251, 240, 0}},
          {249, {255, 0, 0, 0}},
          {255, {255, 255, 255, 0}}}},
        {"8-bit no static", kPalette8Screen, SYSPAL_NOSTATIC, 1, {}},
        {"16 colours",
         kPalette4Screen,
         SYSPAL_STATIC,
         8,
         {{0, {0, 0, 0, 0}},
          {7, {192, 192, 192, 0}},
          {248, {128, 128, 128, 0}},
          {255, {255, 255, 255, 0}}}},
        {"monochrome",
         kMonochromeScreen,
         SYSPAL_STATIC,
         1,
         {{0, {0, 0, 0, 0}}, {255, {255, 255, 255, 0}}}},
    };
    // half is 0 on true colour, 10 for the 8-bit static screen, 8 for 16 colours and 1 for
    // monochrome or no-static. Realization below must therefore report 256, 236, 240 and 254
    // entries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenGuard screen(c.model);
        HDC dc = GetDC(nullptr);
        if (c.use != SYSPAL_STATIC) {
            // SetSystemPaletteUse returns the mode it replaces, static here.
            EXPECT_EQ(SetSystemPaletteUse(dc, c.use), SYSPAL_STATIC);
        }
        EXPECT_EQ(GetSystemPaletteUse(dc), c.use);
        PALETTEENTRY system[256];
        ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, system), 256u);
        for (const auto& [index, colour] : c.systemEnds) {
            EXPECT_EQ(system[index], colour) << "system entry " << index;
        }

        LOGPALETTE lp = LibraryPalette(c.half);
        // The screen context goes back before the palette is made; realization then happens in a
        // pixel buffer's context.
        ReleaseDC(nullptr, dc);
        HPALETTE palette = CreatePalette(&lp);
        ASSERT_NE(palette, nullptr);

        TPixelBuffer window(8, 8);
        HPALETTE previous = SelectPalette(window.DC(), palette, false);
        // A fresh context starts with the stock default palette.
        EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
        // Every file colour gets a system slot; the reserved ends are already there.
        EXPECT_EQ(RealizePalette(window.DC()), uint32_t(256 - 2 * c.half));
        // The system palette now holds these colours, so a second realization changes no entry.
        EXPECT_EQ(RealizePalette(window.DC()), 0u) << "the same palette again changes nothing";

        HDC again = GetDC(nullptr);
        ASSERT_EQ(GetSystemPaletteEntries(again, 0, 256, system), 256u);
        ReleaseDC(nullptr, again);
        for (int i = c.half; i <= 255 - c.half; ++i) {
            // Each file colour sits in the same system slot as in the logical palette, compared as
            // pixels.
            EXPECT_EQ(PixelOf(system[i]), PixelOf(FileColour(i))) << "system entry " << i;
        }
        // The system's own colours at the ends stay.
        for (const auto& [index, colour] : c.systemEnds) {
            EXPECT_EQ(system[index], colour) << "system entry " << index;
        }
        // With static colours off, only the outermost entry at each end is kept, black at 0 and
        // white at 255, matching half 1.
        if (c.use == SYSPAL_NOSTATIC) {
            EXPECT_EQ(system[0], (PALETTEENTRY{0, 0, 0, 0}));
            EXPECT_EQ(system[255], (PALETTEENTRY{255, 255, 255, 0}));
        }

        // Putting the stock palette back returns the library palette, which can then be deleted;
        // DeleteObject refuses a palette still selected.
        EXPECT_EQ(SelectPalette(window.DC(), previous, false), palette);
        EXPECT_TRUE(DeleteObject(palette));
    }
}

TEST(DisplayServices, SystemPaletteUseChangesOnlyOnPaletteScreens) {
    for (const TScreenModel& model : {kTrueColourScreen, kPalette4Screen, kMonochromeScreen}) {
        ScreenGuard screen(model);
        HDC dc = GetDC(nullptr);
        // Off the 8-bit palette screen the use cannot change: the call fails and the mode stays
        // static.
        EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_NOSTATIC), SYSPAL_ERROR);
        EXPECT_EQ(GetSystemPaletteUse(dc), SYSPAL_STATIC);
        ReleaseDC(nullptr, dc);
    }
    ScreenGuard screen(kPalette8Screen);
    HDC dc = GetDC(nullptr);
    // 7 is neither mode and is refused; the valid calls below each return the mode they replace.
    EXPECT_EQ(SetSystemPaletteUse(dc, 7), SYSPAL_ERROR);
    EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_NOSTATIC), SYSPAL_STATIC);
    EXPECT_EQ(SetSystemPaletteUse(dc, SYSPAL_STATIC), SYSPAL_NOSTATIC);
    ReleaseDC(nullptr, dc);
    // Choosing a screen starts it afresh.
    SetScreenModel(kPalette8Screen);
    dc = GetDC(nullptr);
    SetSystemPaletteUse(dc, SYSPAL_NOSTATIC);
    SetScreenModel(kPalette8Screen);
    // SetScreenModel resets the use to static, even for a context taken before it.
    EXPECT_EQ(GetSystemPaletteUse(dc), SYSPAL_STATIC);
    ReleaseDC(nullptr, dc);
}

TEST(DisplayServices, SystemPaletteEntriesRange) {
    HDC dc = GetDC(nullptr);
    PALETTEENTRY few[4];
    // From 252 only four entries remain, so a request for ten returns four and the last is white.
    // A start of 256 gives nothing, a null buffer still reports all 256, and a null context gives
    // 0.
    EXPECT_EQ(GetSystemPaletteEntries(dc, 252, 10, few), 4u);
    EXPECT_EQ(few[3], (PALETTEENTRY{255, 255, 255, 0}));
    EXPECT_EQ(GetSystemPaletteEntries(dc, 256, 1, few), 0u);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, nullptr), 256u);
    EXPECT_EQ(GetSystemPaletteEntries(nullptr, 0, 1, few), 0u);
    ReleaseDC(nullptr, dc);
}

TEST(DisplayServices, RealizeCountsOnlyChangedEntries) {
    LOGPALETTE lp;
    for (int i = 0; i < 256; ++i) {
        lp.palPalEntry[i] = FileColour(i);
    }
    // second and copy differ from first only at entries 40 and 41, and copy equals second.
    HPALETTE first = CreatePalette(&lp);
    lp.palPalEntry[40] = {1, 2, 3, 0};
    lp.palPalEntry[41] = {1, 2, 3, 0};
    HPALETTE second = CreatePalette(&lp);
    HPALETTE copy = CreatePalette(&lp);

    TPixelBuffer window(2, 2);
    HPALETTE stock = SelectPalette(window.DC(), first, false);
    // The first realization fills every system entry, 256. Switching to second changes only 40 and
    // 41, and copy changes nothing.
    EXPECT_EQ(RealizePalette(window.DC()), 256u);
    SelectPalette(window.DC(), second, false);
    EXPECT_EQ(RealizePalette(window.DC()), 2u);
    SelectPalette(window.DC(), copy, false);
    EXPECT_EQ(RealizePalette(window.DC()), 0u) << "same colours, nothing to change";

    // A background palette leaves the foreground's system entries alone.
    SelectPalette(window.DC(), first, true);
    // Realized as background, first leaves the system entries as second set them and counts 0.
    // Realizing it in the foreground afterwards restores entries 40 and 41, so it counts 2.
    EXPECT_EQ(RealizePalette(window.DC()), 0u);
    EXPECT_TRUE(UpdateColors(window.DC()));
    SelectPalette(window.DC(), first, false);
    EXPECT_EQ(RealizePalette(window.DC()), 2u);

    SelectPalette(window.DC(), stock, false);
    // The stock palette realizes with no change, and a null context counts 0.
    EXPECT_EQ(RealizePalette(window.DC()), 0u);
    EXPECT_EQ(RealizePalette(nullptr), 0u);
    EXPECT_FALSE(UpdateColors(nullptr));
    for (HPALETTE p : {first, second, copy}) {
        EXPECT_TRUE(DeleteObject(p));
    }
}

// Every listener hears each realization that changed the system palette, with the context it
// was realized in, and only those.
TEST(DisplayServices, ListenersHearRealizationsThatChangeTheSystemPalette) {
    LOGPALETTE lp;
    for (int i = 0; i < 256; ++i) {
        lp.palPalEntry[i] = {static_cast<uint8_t>(i), 7, 9, 0};
    }
    HPALETTE palette = CreatePalette(&lp);
    TPixelBuffer one(2, 2);
    TPixelBuffer other(2, 2);
    std::vector<HDC> heardA;
    std::vector<HDC> heardB;
    // Each listener gets an id to remove it by; both hear the first realization, with the context
    // it happened in.
    const int32_t a = AddPaletteChangedListener([&](HDC dc) { heardA.push_back(dc); });
    const int32_t b = AddPaletteChangedListener([&](HDC dc) { heardB.push_back(dc); });
    HPALETTE stock = SelectPalette(one.DC(), palette, false);
    EXPECT_GT(RealizePalette(one.DC()), 0u);
    EXPECT_EQ(heardA, std::vector<HDC>{one.DC()});
    EXPECT_EQ(heardB, std::vector<HDC>{one.DC()});
    // The same colours again, or as background: nothing changes and nobody hears.
    SelectPalette(other.DC(), palette, false);
    // other realizing the same colours changes nothing, and as background it changes nothing
    // either, so no listener hears.
    EXPECT_EQ(RealizePalette(other.DC()), 0u);
    SelectPalette(other.DC(), palette, true);
    EXPECT_EQ(RealizePalette(other.DC()), 0u);
    EXPECT_EQ(heardA.size(), 1u);
    // A removed listener hears no more.
    RemovePaletteChangedListener(a);
    SelectPalette(other.DC(), stock, false);
    // Choosing the screen again resets the system palette, so realizing one's palette a second
    // time changes entries, and only listener b hears.
    SetScreenModel(kTrueColourScreen);
    EXPECT_GT(RealizePalette(one.DC()), 0u);
    EXPECT_EQ(heardA.size(), 1u);
    EXPECT_EQ(heardB, (std::vector<HDC>{one.DC(), one.DC()}));
    RemovePaletteChangedListener(b);
    // Both buffers hold the stock palette again, so DeleteObject accepts the palette.
    SelectPalette(one.DC(), stock, false);
    EXPECT_TRUE(DeleteObject(palette));
}

TEST(DisplayServices, PaletteCreationsFailAfterTheGivenCount) {
    LOGPALETTE lp;
    for (int i = 0; i < 256; ++i) {
        lp.palPalEntry[i] = FileColour(i);
    }
    // With a count of 1 the first creation succeeds and every later one fails; -1 lifts the limit.
    FailPaletteCreationsAfter(1);
    HPALETTE made = CreatePalette(&lp);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(CreatePalette(&lp), nullptr);
    EXPECT_EQ(CreatePalette(&lp), nullptr);
    FailPaletteCreationsAfter(-1);
    HPALETTE again = CreatePalette(&lp);
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(DeleteObject(made));
    EXPECT_TRUE(DeleteObject(again));
}

TEST(DisplayServices, CreatePaletteChecksTheRecord) {
    struct Case {
        uint16_t version;
        uint16_t entries;
        bool made;
    };
    // A palette needs version 0x300 and between 1 and 256 entries; 0x200, 0 and 257 are refused.
    const Case cases[] = {
        {0x300, 256, true},  {0x300, 1, true},  {0x300, 16, true},
        {0x200, 256, false}, {0x300, 0, false}, {0x300, 257, false},
    };
    const size_t live = LivePalettes();
    for (const Case& c : cases) {
        LOGPALETTE lp;
        lp.palVersion = c.version;
        lp.palNumEntries = c.entries;
        for (int i = 0; i < 256; ++i) {
            lp.palPalEntry[i] = FileColour(i);
        }
        HPALETTE p = CreatePalette(&lp);
        EXPECT_EQ(p != nullptr, c.made) << c.version << " " << c.entries;
        if (p != nullptr) {
            // The palette keeps exactly the declared entries, so its last entry is
            // FileColour(entries - 1).
            std::vector<PALETTEENTRY> entries = GetPaletteEntries(p);
            ASSERT_EQ(entries.size(), c.entries);
            EXPECT_EQ(entries.back(), FileColour(c.entries - 1));
            DeleteObject(p);
        }
    }
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    // Each palette made was deleted, so the count of live palettes is back where it began.
    EXPECT_EQ(LivePalettes(), live);
}

TEST(DisplayServices, SelectionAndDeletionOfPalettes) {
    LOGPALETTE lp;
    HPALETTE a = CreatePalette(&lp);
    HPALETTE b = CreatePalette(&lp);
    {
        TPixelBuffer one(1, 1);
        TPixelBuffer two(1, 1);
        HPALETTE stock = GetStockObject(DEFAULT_PALETTE);
        ASSERT_NE(stock, nullptr);
        // The stock palette has 20 entries and is what each new context starts with.
        EXPECT_EQ(GetPaletteEntries(stock).size(), 20u);
        EXPECT_EQ(SelectPalette(one.DC(), a, false), stock);
        EXPECT_EQ(SelectPalette(two.DC(), a, true), stock);
        // SelectPalette returns the palette it replaces; a is now held only by two, as a
        // background palette.
        EXPECT_EQ(SelectPalette(one.DC(), b, false), a);
        EXPECT_FALSE(DeleteObject(a)) << "still selected into the second context";
        EXPECT_FALSE(DeleteObject(b));
        EXPECT_EQ(SelectPalette(two.DC(), stock, false), a);
        // Once no context holds a, deleting it succeeds.
        EXPECT_TRUE(DeleteObject(a));
        EXPECT_FALSE(DeleteObject(a)) << "a deleted handle is wrong";
        // A deleted handle cannot be selected: null comes back and one keeps b.
        EXPECT_EQ(SelectPalette(one.DC(), a, false), nullptr) << "refused, nothing changes";
        EXPECT_EQ(SelectPalette(one.DC(), b, false), b);
        EXPECT_EQ(SelectPalette(nullptr, b, false), nullptr);
        // Deleting the stock palette reports success but leaves it usable.
        EXPECT_TRUE(DeleteObject(stock)) << "the stock palette is never destroyed";
        EXPECT_EQ(GetPaletteEntries(stock).size(), 20u);
    }
    // Destroying the context lets go of its palette.
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(GetStockObject(0), nullptr);
}

// A band of the board surface: 492 wide, 109 rows, stride 492, pixel value a function of its
// storage row and column.
struct Band {
    // 492 is a multiple of four, so rows need no padding and the stride equals the width. The
    // image size is 492 × 109 = 53628 bytes.
    static constexpr int32_t Width = 492;
    static constexpr int32_t Rows = 109;
    std::vector<uint8_t> Bits = std::vector<uint8_t>(size_t(Width) * Rows);
    BITMAPINFO Info;
    Band() {
        for (int32_t r = 0; r < Rows; ++r) {
            for (int32_t x = 0; x < Width; ++x) {
                // Storage row 0 is the picture's bottom row. Each stored byte depends on its row
                // and column, so a pixel taken from the wrong place shows.
                Bits[size_t(r) * Width + x] = Value(r, x);
            }
        }
        Info.bmiHeader.biWidth = Width;
        Info.bmiHeader.biHeight = Rows;
        Info.bmiHeader.biSizeImage = Width * Rows;
        for (int i = 0; i < 256; ++i) {
            // An identity colour table: value v picks palette entry v.
            Info.bmiColors[i] = static_cast<uint16_t>(i);
        }
    }
    static uint8_t Value(int32_t storageRow, int32_t x) {
        // Row times 31 plus column times 7, kept to a byte. For example, storage row 108, column
        // 10 gives 3418, which is 90 modulo 256.
        return static_cast<uint8_t>(storageRow * 31 + x * 7);
    }
};

struct Target {
    // The buffer is 492 × 433, filled with 0xFF123456, so any pixel outside a copy must still hold
    // that value.
    TPixelBuffer Buffer{492, 433, 0xFF123456};
    HPALETTE Palette;
    std::vector<TRect> Reported;
    Target() {
        LOGPALETTE lp;
        for (int i = 0; i < 256; ++i) {
            lp.palPalEntry[i] = FileColour(i);
        }
        Palette = CreatePalette(&lp);
        SelectPalette(Buffer.DC(), Palette, false);
        // Every write the context reports is collected, one rectangle per call, for the tests to
        // compare.
        Buffer.DC()->SetWriteListener([this](const TRect& r) { Reported.push_back(r); });
    }
    ~Target() {
        // The stock palette goes back first, since a palette still selected cannot be deleted.
        SelectPalette(Buffer.DC(), GetStockObject(DEFAULT_PALETTE), false);
        DeleteObject(Palette);
    }
};

// Band 2 of the board holds picture rows 106..214; the strip (10, 106, 50, 120) of it lands at
// (10, 106), taken from 95 rows above the band's bottom.
TEST(DisplayServices, StretchDIBitsCopiesABandIndexExact) {
    for (bool mappedTable : {false, true}) {
        SCOPED_TRACE(mappedTable ? "reversed colour table" : "identity colour table");
        Band band;
        if (mappedTable) {
            for (int i = 0; i < 256; ++i) {
                // The reversed table makes value v draw palette entry 255 - v, so the test fails
                // if the table is ignored.
                band.Info.bmiColors[i] = static_cast<uint16_t>(255 - i);
            }
        }
        Target target;
        // Destination row 106 takes storage row 95 + 13 = 108, the band's top, and row 119 takes
        // storage row 95, the source y given. So picture row y comes from storage row 214 - y.
        const int32_t rows = StretchDIBits(target.Buffer.DC(), 10, 106, 40, 14, 10, 95, 40, 14,
                                           band.Bits.data(), &band.Info, DIB_PAL_COLORS, SRCCOPY);
        // The return is the number of rows copied, and exactly one write is reported: the
        // destination box.
        EXPECT_EQ(rows, 14);
        ASSERT_EQ(target.Reported.size(), 1u);
        EXPECT_EQ(target.Reported[0], (TRect{10, 106, 50, 120}));
        EXPECT_EQ(target.Buffer.DC()->WrittenBounds(), (TRect{10, 106, 50, 120}));
        for (int32_t y = 0; y < 433; ++y) {
            for (int32_t x = 0; x < 492; ++x) {
                uint32_t want = 0xFF123456;
                if (x >= 10 && x < 50 && y >= 106 && y < 120) {
                    // Picture row y is storage row 214 - y of the band.
                    const uint8_t v = Band::Value(214 - y, x);
                    want = PixelOf(FileColour(mappedTable ? 255 - v : v));
                }
                ASSERT_EQ(target.Buffer.Pixel(x, y), want) << x << "," << y;
            }
        }
    }
}

// The window repaints what the change listener reports: a copy of the same pixels is written and
// reported as a write, but changes nothing, and a copy that differs in two pixels changes just
// the box around them.
TEST(DisplayServices, StretchDIBitsReportsOnlyThePixelsItChanged) {
    Band band;
    Target target;
    std::vector<TRect> changed;
    target.Buffer.DC()->SetChangeListener([&](const TRect& r) { changed.push_back(r); });
    const auto copy = [&] {
        return StretchDIBits(target.Buffer.DC(), 10, 106, 40, 14, 10, 95, 40, 14, band.Bits.data(),
                             &band.Info, DIB_PAL_COLORS, SRCCOPY);
    };
    ASSERT_EQ(copy(), 14);
    EXPECT_EQ(changed, (std::vector<TRect>{{10, 106, 50, 120}}));
    changed.clear();
    ASSERT_EQ(copy(), 14);
    // The second, identical copy is still reported as a write, but the change listener hears
    // nothing.
    EXPECT_EQ(target.Reported.size(), 2u);
    EXPECT_TRUE(changed.empty());
    // Picture row y is storage row 214 - y of the band.
    band.Bits[size_t(214 - 110) * Band::Width + 20] ^= 0x80;
    // Flipping the top bit changes the value, and with 256 distinct file colours it changes the
    // drawn pixel. The changed box spans (20,110) to (33,115) inclusive, hence right 34 and bottom
    // 116.
    band.Bits[size_t(214 - 115) * Band::Width + 33] ^= 0x80;
    ASSERT_EQ(copy(), 14);
    EXPECT_EQ(changed, (std::vector<TRect>{{20, 110, 34, 116}}));
    EXPECT_EQ(target.Buffer.Pixel(33, 115),
              PixelOf(FileColour(band.Bits[size_t(214 - 115) * Band::Width + 33])));
}

// The copy of every case is compared with a pixel-by-pixel model of where each source pixel
// goes, which shows both the clipping and the bottom-up row order.
TEST(DisplayServices, StretchDIBitsClipsToBitmapAndBuffer) {
    struct Case {
        const char* name;
        int32_t xDest, yDest, w, h, xSrc, ySrc;
        TRect written;
    };
    // For "source below the bitmap", ySrc -6 with height 20 makes fromBottom 13 - j, valid only
    // for j 0..13, so rows 100..113 are written and the box ends at 114. For "source above the
    // bitmap", 119 - j must stay under 109, so writing starts at row 111.
    const Case cases[] = {
        {"whole band at the top", 0, 0, 492, 109, 0, 0, {0, 0, 492, 109}},
        {"off the left and top", -5, -3, 20, 10, 0, 0, {0, 0, 15, 7}},
        {"off the right and bottom", 480, 428, 20, 10, 0, 0, {480, 428, 492, 433}},
        {"source left of the bitmap", 100, 100, 20, 5, -8, 0, {108, 100, 120, 105}},
        {"source right of the bitmap", 100, 100, 20, 5, 480, 0, {100, 100, 112, 105}},
        {"source below the bitmap", 100, 100, 5, 20, 0, -6, {100, 100, 105, 114}},
        {"source above the bitmap", 100, 100, 5, 20, 0, 100, {100, 111, 105, 120}},
        {"wholly outside the buffer", 600, 10, 20, 10, 0, 0, {0, 0, 0, 0}},
        {"wholly outside the bitmap", 10, 10, 20, 10, 0, 200, {0, 0, 0, 0}},
        {"huge coordinates", 2147483000, -2147483000, 1000, 1000, 2147483000, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Band band;
        Target target;
        const int32_t rows =
            StretchDIBits(target.Buffer.DC(), c.xDest, c.yDest, c.w, c.h, c.xSrc, c.ySrc, c.w, c.h,
                          band.Bits.data(), &band.Info, DIB_PAL_COLORS, SRCCOPY);
        // The return counts the rows written, 0 when the copy falls wholly outside.
        EXPECT_EQ(rows, RectHeight(c.written));
        if (IsRectEmpty(c.written)) {
            EXPECT_TRUE(target.Reported.empty());
        } else {
            ASSERT_EQ(target.Reported.size(), 1u);
            EXPECT_EQ(target.Reported[0], c.written);
        }
        for (int32_t y = 0; y < 433; ++y) {
            for (int32_t x = 0; x < 492; ++x) {
                uint32_t want = 0xFF123456;
                // The model works in 64 bits, so the huge-coordinate case cannot overflow here;
                // (i, j) is the position inside the requested destination box.
                const int64_t i = int64_t(x) - c.xDest;
                const int64_t j = int64_t(y) - c.yDest;
                if (i >= 0 && i < c.w && j >= 0 && j < c.h) {
                    const int64_t column = c.xSrc + i;
                    // Destination row j comes from the source row h - 1 - j above ySrc, counted
                    // from the bitmap's bottom.
                    const int64_t fromBottom = c.ySrc + (c.h - 1 - j);
                    if (column >= 0 && column < Band::Width && fromBottom >= 0 &&
                        fromBottom < Band::Rows) {
                        want = PixelOf(FileColour(
                            Band::Value(static_cast<int32_t>(fromBottom), int32_t(column))));
                    }
                }
                ASSERT_EQ(target.Buffer.Pixel(x, y), want) << x << "," << y;
            }
        }
    }
}

TEST(DisplayServices, StretchDIBitsRefusesOtherForms) {
    struct Case {
        const char* name;
        void (*change)(BITMAPINFO&, uint32_t&, uint32_t&, int32_t&);
    };
    const Case cases[] = {
        {"RGB colours",
         [](BITMAPINFO&, uint32_t& usage, uint32_t&, int32_t&) { usage = DIB_RGB_COLORS; }},
        {"other raster operation",
         [](BITMAPINFO&, uint32_t&, uint32_t& rop, int32_t&) { rop = 0x00EE0086; }},
        {"scaling", [](BITMAPINFO&, uint32_t&, uint32_t&, int32_t& srcWidth) { srcWidth = 20; }},
        {"4 bits",
         [](BITMAPINFO& i, uint32_t&, uint32_t&, int32_t&) { i.bmiHeader.biBitCount = 4; }},
        {"2 planes",
         [](BITMAPINFO& i, uint32_t&, uint32_t&, int32_t&) { i.bmiHeader.biPlanes = 2; }},
        {"compressed",
         [](BITMAPINFO& i, uint32_t&, uint32_t&, int32_t&) { i.bmiHeader.biCompression = 1; }},
        {"top-down",
         [](BITMAPINFO& i, uint32_t&, uint32_t&, int32_t&) { i.bmiHeader.biHeight = -109; }},
        {"image size too small", [](BITMAPINFO& i, uint32_t&, uint32_t&,
                                    int32_t&) { i.bmiHeader.biSizeImage = 492 * 108; }},
        {"short header",
         [](BITMAPINFO& i, uint32_t&, uint32_t&, int32_t&) { i.bmiHeader.biSize = 12; }},
        {"colour table too long",
         [](BITMAPINFO& i, uint32_t&, uint32_t&, int32_t&) { i.bmiHeader.biClrUsed = 257; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Band band;
        Target target;
        uint32_t usage = DIB_PAL_COLORS;
        uint32_t rop = SRCCOPY;
        int32_t srcWidth = 10;
        // Each case changes one thing from a valid call: the usage, the raster operation, the
        // source width (20 against 10, a stretch) or one header field. An image size of 492 × 108
        // is one row short. Each call must return 0, report nothing and leave the fill.
        c.change(band.Info, usage, rop, srcWidth);
        EXPECT_EQ(StretchDIBits(target.Buffer.DC(), 0, 0, 10, 10, 0, 0, srcWidth, 10,
                                band.Bits.data(), &band.Info, usage, rop),
                  0);
        EXPECT_TRUE(target.Reported.empty());
        EXPECT_EQ(target.Buffer.Pixel(0, 0), 0xFF123456u);
    }
    Band band;
    Target target;
    // A null bits pointer, a null context and the screen's context are refused as well.
    EXPECT_EQ(StretchDIBits(target.Buffer.DC(), 0, 0, 10, 10, 0, 0, 10, 10, nullptr, &band.Info,
                            DIB_PAL_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 10, 10, 0, 0, 10, 10, band.Bits.data(), &band.Info,
                            DIB_PAL_COLORS, SRCCOPY),
              0);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(StretchDIBits(screen, 0, 0, 10, 10, 0, 0, 10, 10, band.Bits.data(), &band.Info,
                            DIB_PAL_COLORS, SRCCOPY),
              0);
    ReleaseDC(nullptr, screen);
}

// A 5-pixel-wide bitmap has rows of 8 bytes; the padding is never drawn, a short colour table
// and a short palette fall back to entry 0, and the buffer's own row padding stays untouched.
TEST(DisplayServices, PaddedRowsShortTablesAndPaddedBuffer) {
    // Each 5-pixel row is padded to 8 bytes with 99; no 99 may reach the buffer.
    const uint8_t bits[2 * 8] = {1, 2, 3, 4, 5,  99, 99, 99, //
                                 6, 7, 8, 9, 10, 99, 99, 99};
    BITMAPINFO info;
    info.bmiHeader.biWidth = 5;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biClrUsed = 8; // values 8, 9, 10 are beyond the table
    for (int i = 0; i < 256; ++i) {
        info.bmiColors[i] = static_cast<uint16_t>(i < 8 ? i * 2 : 1);
    }
    LOGPALETTE lp;
    lp.palNumEntries = 12; // palette indices 12 and 14 are beyond the palette
    for (int i = 0; i < 256; ++i) {
        lp.palPalEntry[i] = FileColour(i);
    }
    HPALETTE palette = CreatePalette(&lp);

    // Rows of 4 pixels plus 2 of padding, 3 rows.
    std::vector<uint32_t> pixels(6 * 3, 0xFFFFFFFF);
    {
        // The buffer is 4 pixels wide and 3 rows high, with 24 bytes a row. Columns 4 and 5 of
        // each row are padding the copy must leave at 0xFFFFFFFF.
        TDeviceContext dc(pixels.data(), 4, 3, 6 * 4);
        HPALETTE old = SelectPalette(&dc, palette, false);
        // The 8-wide request is cut to the 4 columns the buffer has, and the 2 bitmap rows land on
        // rows 1 and 2, so the return is 2 and row 0 stays untouched.
        EXPECT_EQ(StretchDIBits(&dc, 0, 1, 8, 2, 0, 0, 8, 2, bits, &info, DIB_PAL_COLORS, SRCCOPY),
                  2);
        SelectPalette(&dc, old, false);
        EXPECT_EQ(dc.WrittenBounds(), (TRect{0, 1, 4, 3}));
    }
    auto colour = [](int paletteIndex) {
        // Palette indices from 12 on lie past the 12-entry palette and draw entry 0.
        return PixelOf(FileColour(paletteIndex < 12 ? paletteIndex : 0));
    };
    const uint32_t expected[3][6] = {
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        // top row shows the bitmap's upper row: values 6, 7, 8, 9 -> table 12, 14, 0, 0
        {colour(12), colour(14), colour(0), colour(0), 0xFFFFFFFF, 0xFFFFFFFF},
        // bottom row: values 1, 2, 3, 4 -> table 2, 4, 6, 8
        {colour(2), colour(4), colour(6), colour(8), 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(pixels[size_t(y) * 6 + x], expected[y][x]) << x << "," << y;
        }
    }
    EXPECT_TRUE(DeleteObject(palette));
}

TEST(DisplayServices, ContextOverAnUnusableBufferDrawsNothing) {
    uint32_t pixel = 0;
    // A pitch of 8 bytes cannot hold 4 four-byte pixels, a null pointer has no pixels, and a pitch
    // of 6 is not a whole number of pixels. Each such context reports width 0 and draws nothing.
    TDeviceContext narrowPitch(&pixel, 4, 1, 8);
    TDeviceContext noPixels(nullptr, 4, 4, 16);
    TDeviceContext oddPitch(&pixel, 1, 1, 6);
    Band band;
    for (TDeviceContext* dc : {&narrowPitch, &noPixels, &oddPitch}) {
        EXPECT_EQ(dc->Width(), 0);
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, band.Bits.data(), &band.Info,
                                DIB_PAL_COLORS, SRCCOPY),
                  0);
    }
    // The one real pixel behind two of the contexts is still 0.
    EXPECT_EQ(pixel, 0u);
}

} // namespace
