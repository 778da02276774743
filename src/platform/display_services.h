// Display services: palettes, device contexts over 32-bit RGB buffers, 8-bit copies, the screen.
#pragma once

#include "foundation/geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// ---- Palettes ---------------------------------------------------------------------------------

struct PALETTEENTRY {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;

    friend bool operator==(const PALETTEENTRY&, const PALETTEENTRY&) = default;
};
static_assert(sizeof(PALETTEENTRY) == 4);

// The colour gets a system palette slot of its own instead of sharing a matching one.
constexpr uint8_t PC_NOCOLLAPSE = 0x04;

// A logical palette record: version 0x300 and up to 256 entries.
struct LOGPALETTE {
    uint16_t palVersion = 0x300;
    uint16_t palNumEntries = 256;
    PALETTEENTRY palPalEntry[256] = {};
};

struct HPALETTE__;
using HPALETTE = HPALETTE__*;

// Builds a palette object from the first palNumEntries entries; null for a null record, a
// version other than 0x300 or an entry count outside 1..256.
HPALETTE CreatePalette(const LOGPALETTE* logPalette);
// For tests: let the next `successes` palette creations succeed and fail every one after that;
// a negative value never fails.
void FailPaletteCreationsAfter(int32_t successes);
// Destroys a palette. Refused (false) for a wrong or deleted handle and for a palette that is
// still selected into a device context; the stock palette is never destroyed (true).
bool DeleteObject(HPALETTE palette);
// The entries of a palette; empty for a wrong handle.
std::vector<PALETTEENTRY> GetPaletteEntries(HPALETTE palette);

constexpr int32_t DEFAULT_PALETTE = 15;
// DEFAULT_PALETTE gives the stock palette of the 20 static colours, the palette every device
// context starts with; any other index gives null.
HPALETTE GetStockObject(int32_t index);

// For tests: palettes created and not yet deleted, so leaks show up.
size_t LivePalettes();

// ---- Device contexts --------------------------------------------------------------------------

// A drawing target: a caller-owned buffer of 32-bit pixels (0xFFRRGGBB, the layout of Qt's RGB32
// images) plus the palette selected into it. The screen context of GetDC has no pixels.
class TDeviceContext {
public:
    // bytesPerLine is the distance between rows, at least width * 4 and a multiple of 4.
    TDeviceContext(uint32_t* pixels, int32_t width, int32_t height, int32_t bytesPerLine);
    virtual ~TDeviceContext();

    TDeviceContext(const TDeviceContext&) = delete;
    TDeviceContext& operator=(const TDeviceContext&) = delete;

    int32_t Width() const { return BufferWidth; }
    int32_t Height() const { return BufferHeight; }
    uint32_t* Row(int32_t y) const;

    // Called with the rectangle of every copy into the buffer, so the window can repaint just it.
    void SetWriteListener(std::function<void(const TRect&)> listener);
    // Called with the bounding box of the pixels a copy changed, and not at all when it left every
    // pixel as it was: a window repaints just what looks different, and needs no copy of what it
    // last showed to tell.
    void SetChangeListener(std::function<void(const TRect&)> listener);
    // The bounding box of everything written since the last ResetWrittenBounds; empty if nothing.
    TRect WrittenBounds() const { return Written; }
    void ResetWrittenBounds() { Written = {0, 0, 0, 0}; }

private:
    friend struct TDisplayAccess;
    struct TScreenTag {};
    explicit TDeviceContext(TScreenTag);

    void NoteWrite(const TRect& rect, const TRect& changed);

    uint32_t* Pixels = nullptr;
    int32_t BufferWidth = 0;
    int32_t BufferHeight = 0;
    int32_t PixelsPerLine = 0;
    bool IsScreen = false;
    HPALETTE Selected = nullptr;
    bool SelectedInBackground = false;
    TRect Written{0, 0, 0, 0};
    std::function<void(const TRect&)> Listener;
    std::function<void(const TRect&)> ChangeListener;
};
using HDC = TDeviceContext*;

struct HWND__;
using HWND = HWND__*;

// A context for the whole screen when window is null (the only use); null otherwise. Each one
// must be handed back with ReleaseDC.
HDC GetDC(HWND window);
// Releases a context from GetDC: 1 when it was one, 0 otherwise (nothing happens then).
int32_t ReleaseDC(HWND window, HDC dc);
// For tests: screen contexts taken and not yet released.
size_t ScreenDCsInUse();

// ---- Palette selection and realization --------------------------------------------------------

// Selects a palette into the context and returns the one it replaces; null (nothing changes)
// for a null context or a wrong palette handle. A background palette realizes without taking
// system palette entries from the foreground.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground);
// Maps the selected palette into the emulated system palette and returns how many system
// entries changed: the first realization of a new palette changes entries, realizing it again
// changes none. Background palettes and the stock palette change nothing. 0 for a null context.
uint32_t RealizePalette(HDC dc);
// Remaps the context to the current system palette. The buffer holds true colours already, so
// there is nothing to redo; true for a valid context.
bool UpdateColors(HDC dc);

// Every top-level window hears when a realization changed the system palette, with the context
// it was realized in (the palette-changed message). Listeners are called after the change, on
// the realizing thread; the id removes one again.
int32_t AddPaletteChangedListener(std::function<void(HDC realizedIn)> listener);
void RemovePaletteChangedListener(int32_t id);

// ---- Screen capabilities and the system palette -----------------------------------------------

constexpr int32_t HORZRES = 8;
constexpr int32_t VERTRES = 10;
constexpr int32_t BITSPIXEL = 12;
constexpr int32_t PLANES = 14;
constexpr int32_t NUMCOLORS = 24;
constexpr int32_t RASTERCAPS = 38;
constexpr int32_t SIZEPALETTE = 104;
constexpr int32_t NUMRESERVED = 106;
constexpr int32_t RC_PALETTE = 0x0100;

constexpr uint32_t SYSPAL_ERROR = 0;
constexpr uint32_t SYSPAL_STATIC = 1;
constexpr uint32_t SYSPAL_NOSTATIC = 2;

// The screen every context reports. A palette screen reserves StaticColours entries of the
// system palette, half at each end.
struct TScreenModel {
    int32_t BitsPixel = 32;
    int32_t Planes = 1;
    int32_t NumColors = -1;
    bool PaletteDevice = false;
    int32_t StaticColours = 0;
    int32_t Width = 1920;
    int32_t Height = 1080;
};

// True colour, as a Linux desktop is: 32 bits, 1 plane, NUMCOLORS -1, static palette use, so a
// logical palette takes all 256 colours.
constexpr TScreenModel kTrueColourScreen{32, 1, -1, false, 0, 1920, 1080};
// An 8-bit palette screen with the 20 usual static colours (entries 0-9 and 246-255).
constexpr TScreenModel kPalette8Screen{8, 1, 20, true, 20, 1024, 768};
// A 16-colour screen, reported as 4 planes of 1 bit as planar adapters do.
constexpr TScreenModel kPalette4Screen{1, 4, 16, false, 16, 640, 480};
constexpr TScreenModel kMonochromeScreen{1, 1, 2, false, 2, 640, 480};

// Switches the screen (tests do this) and resets the system palette to the screen's static
// colours with black between them, and its palette use to static.
void SetScreenModel(const TScreenModel& model);
const TScreenModel& GetScreenModel();

// The answer for BITSPIXEL, PLANES, NUMCOLORS, RASTERCAPS, SIZEPALETTE, NUMRESERVED, HORZRES
// and VERTRES of the screen; 0 for anything else or a null context.
int32_t GetDeviceCaps(HDC dc, int32_t index);
// SYSPAL_STATIC or SYSPAL_NOSTATIC; SYSPAL_ERROR for a null context.
uint32_t GetSystemPaletteUse(HDC dc);
// On a palette screen, switches between SYSPAL_STATIC and SYSPAL_NOSTATIC (where only black and
// white stay reserved) and returns the previous use; SYSPAL_ERROR elsewhere or for other values.
uint32_t SetSystemPaletteUse(HDC dc, uint32_t use);
// Copies count entries of the system palette from start into entries and returns how many were
// copied (the range is cut at 256); with null entries, returns 256, the palette's size.
uint32_t GetSystemPaletteEntries(HDC dc, uint32_t start, uint32_t count, PALETTEENTRY* entries);

// ---- 8-bit copies -----------------------------------------------------------------------------

struct BITMAPINFOHEADER {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 8;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The header followed by a colour table of palette indices, the only form of colour table this
// program copies with.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    uint16_t bmiColors[256] = {};
};
static_assert(sizeof(BITMAPINFO) == 552);

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t DIB_PAL_COLORS = 1;
constexpr uint32_t SRCCOPY = 0x00CC0020;

// Copies a rectangle of an 8-bit bottom-up bitmap to the context without scaling: pixel value v
// is drawn as entry bmiColors[v] of the selected palette (entry 0 when the table or the palette
// is shorter). ySrc counts rows from the bottom of the bitmap. The copy is clipped to the bitmap
// and to the buffer; the rectangle written is passed to the context's listener and added to its
// written bounds. Returns the number of rows written; 0 when nothing was written or the call is
// not of the supported form (DIB_PAL_COLORS, SRCCOPY, equal sizes, 8 bits, 1 plane, BI_RGB,
// positive width and height, biSizeImage 0 or at least the rows' size).
int32_t StretchDIBits(HDC dc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight,
                      int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight,
                      const void* bits, const BITMAPINFO* info, uint32_t usage, uint32_t rop);

// ---- A buffer to draw on ----------------------------------------------------------------------

// A buffer of 32-bit pixels with its own context: what tests and the headless renderer draw on.
class TPixelBuffer {
public:
    TPixelBuffer(int32_t width, int32_t height, uint32_t fill = 0xFF000000);

    uint32_t Pixel(int32_t x, int32_t y) const {
        return Pixels[static_cast<size_t>(y) * static_cast<size_t>(BufferWidth) + x];
    }
    const std::vector<uint32_t>& Data() const { return Pixels; }
    int32_t Width() const { return BufferWidth; }
    int32_t Height() const { return BufferHeight; }
    HDC DC() { return &Context; }

private:
    int32_t BufferWidth;
    int32_t BufferHeight;
    std::vector<uint32_t> Pixels;
    TDeviceContext Context;
};

// The 0xFFRRGGBB pixel value of a palette entry.
constexpr uint32_t PixelOf(const PALETTEENTRY& e) {
    return 0xFF000000u | (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
}
