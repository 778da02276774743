// Display services over 32-bit RGB buffers, with an emulated screen and system palette.
#include "platform/display_services.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

// The palette keeps its own copy of the entries; nothing points into the caller's LOGPALETTE.
struct TPaletteObject {
    std::vector<PALETTEENTRY> Entries;
    // Contexts that hold the palette; it cannot be deleted from under them.
    int32_t Selections = 0;
};

// The first ten and last ten colours of a palette screen, reserved by the system.
constexpr PALETTEENTRY kStaticLow[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
};
constexpr PALETTEENTRY kStaticHigh[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},
    {0, 255, 255, 0},   {255, 255, 255, 0},
};

// All display state of the process; every public function below takes Mutex before touching it.
struct TDisplayState {
    std::recursive_mutex Mutex;
    // Keyed by palette id; ToHandle and ToId convert between ids and handles.
    std::unordered_map<uintptr_t, std::unique_ptr<TPaletteObject>> Palettes;
    // Handles count up and are never reused, so a deleted handle stays wrong for good.
    uintptr_t NextPaletteId = 1;
    TPaletteObject Stock;
    // Holds only contexts made by GetDC; ReleaseDC deletes nothing else.
    std::unordered_set<HDC> ScreenDCs;
    TScreenModel Screen = kTrueColourScreen;
    uint32_t PaletteUse = SYSPAL_STATIC;
    PALETTEENTRY SystemPalette[256] = {};
    // An ordered map whose ids only grow, so listeners run in the order they were added.
    std::map<int32_t, std::function<void(HDC)>> PaletteListeners;
    int32_t NextListenerId = 1;
    // -1 means no limit, 0 makes CreatePalette fail, and a positive value counts successes down to
    // 0.
    int32_t PaletteCreationsLeft = -1;

    TDisplayState() {
        // The stock palette is the twenty static colours, the low ten then the high ten.
        Stock.Entries.assign(std::begin(kStaticLow), std::end(kStaticLow));
        Stock.Entries.insert(Stock.Entries.end(), std::begin(kStaticHigh), std::end(kStaticHigh));
        ResetSystemPalette();
    }

    // Also sets palette use back to static, since the reserved range depends on it.
    void ResetSystemPalette() {
        PaletteUse = SYSPAL_STATIC;
        std::fill(std::begin(SystemPalette), std::end(SystemPalette), PALETTEENTRY{});
        if (Screen.StaticColours == 2) {
            SystemPalette[255] = kStaticHigh[9];
        } else if (Screen.StaticColours == 16) {
            // The sixteen colours of a 16-colour screen are the static twenty without the four
            // softer ones in the middle.
            std::copy(kStaticLow, kStaticLow + 8, SystemPalette);
            std::copy(kStaticHigh + 2, kStaticHigh + 10, SystemPalette + 248);
        } else {
            // Any other count takes the twenty-colour layout: ten colours in slots 0 to 9 and ten
            // in slots 246 to 255.
            std::copy(std::begin(kStaticLow), std::end(kStaticLow), SystemPalette);
            std::copy(std::begin(kStaticHigh), std::end(kStaticHigh), SystemPalette + 246);
        }
    }

    // Entries of the system palette that realization may change: all but the reserved ends.
    std::pair<int32_t, int32_t> WritableRange() const {
        // Twenty static colours give half = 10 and the range [10, 246); NOSTATIC on a palette
        // device gives [1, 255); a 16-colour screen gives [8, 248).
        const int32_t reserved =
            (Screen.PaletteDevice && PaletteUse == SYSPAL_NOSTATIC) ? 2 : Screen.StaticColours;
        const int32_t half = std::clamp(reserved, 0, 256) / 2;
        return {half, 256 - half};
    }
};

TDisplayState& State() {
    // Never destroyed, so that contexts released by other static objects at exit still work.
    static TDisplayState* state = new TDisplayState;
    return *state;
}

// Handles are (id + 1) << 4, so id 1 becomes 0x20 and id 2 becomes 0x30. The stock handle 0x10
// would be id 0, which NextPaletteId never hands out.
HPALETTE StockHandle() {
    return reinterpret_cast<HPALETTE>(uintptr_t(0x10));
}
HPALETTE ToHandle(uintptr_t id) {
    return reinterpret_cast<HPALETTE>((id + 1) << 4);
}
uintptr_t ToId(HPALETTE handle) {
    return (reinterpret_cast<uintptr_t>(handle) >> 4) - 1;
}

TPaletteObject* FindPalette(TDisplayState& state, HPALETTE handle) {
    if (handle == StockHandle()) {
        return &state.Stock;
    }
    const auto bits = reinterpret_cast<uintptr_t>(handle);
    // Zero, or a value with any of the low four bits set, cannot come from ToHandle, so it is
    // refused without a lookup.
    if (bits == 0 || (bits & 0xF) != 0) {
        return nullptr;
    }
    auto it = state.Palettes.find(ToId(handle));
    return it == state.Palettes.end() ? nullptr : it->second.get();
}

// Selection counts guard deletion; the stock palette is never deleted, so it is not counted.
void Retain(TDisplayState& state, HPALETTE handle, int32_t delta) {
    if (handle == StockHandle()) {
        return;
    }
    // A handle that names no palette, such as one already deleted, changes nothing.
    if (TPaletteObject* object = FindPalette(state, handle)) {
        object->Selections += delta;
    }
}

} // namespace

// Gives the free functions below access to a context's selection.
struct TDisplayAccess {
    static HPALETTE& Selected(HDC dc) { return dc->Selected; }
    static bool& Background(HDC dc) { return dc->SelectedInBackground; }
    static bool IsScreen(HDC dc) { return dc->IsScreen; }
    // Screen contexts are made only here, through GetDC.
    static TDeviceContext* NewScreen() { return new TDeviceContext(TDeviceContext::TScreenTag{}); }
    static void Note(HDC dc, const TRect& rect, const TRect& changed) {
        dc->NoteWrite(rect, changed);
    }
};

// ---- Palettes ---------------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* logPalette) {
    // Requires palVersion 0x300 and 1 to 256 entries; the entries are copied before the lock is
    // taken.
    if (logPalette == nullptr || logPalette->palVersion != 0x300 ||
        logPalette->palNumEntries == 0 || logPalette->palNumEntries > 256) {
        return nullptr;
    }
    auto palette = std::make_unique<TPaletteObject>();
    palette->Entries.assign(logPalette->palPalEntry,
                            logPalette->palPalEntry + logPalette->palNumEntries);
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    // The creation limit is checked and counted under the lock, so concurrent creations count down
    // one at a time.
    if (state.PaletteCreationsLeft == 0) {
        return nullptr;
    }
    if (state.PaletteCreationsLeft > 0) {
        --state.PaletteCreationsLeft;
    }
    // An id is taken only on success, so a refused creation uses none.
    const uintptr_t id = state.NextPaletteId++;
    state.Palettes[id] = std::move(palette);
    return ToHandle(id);
}

// A negative value means no limit, 0 fails the next creation, and 2 lets two more succeed and
// fails the third.
void FailPaletteCreationsAfter(int32_t successes) {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    state.PaletteCreationsLeft = successes < 0 ? -1 : successes;
}

bool DeleteObject(HPALETTE palette) {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    // Deleting the stock palette reports success and does nothing.
    if (palette == StockHandle()) {
        return true;
    }
    TPaletteObject* object = FindPalette(state, palette);
    // Refuses a palette still selected into any context, and a handle already deleted.
    if (object == nullptr || object->Selections != 0) {
        return false;
    }
    state.Palettes.erase(ToId(palette));
    return true;
}

std::vector<PALETTEENTRY> GetPaletteEntries(HPALETTE palette) {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    const TPaletteObject* object = FindPalette(state, palette);
    // An unknown handle gives an empty vector; the stock handle gives its twenty entries.
    return object == nullptr ? std::vector<PALETTEENTRY>{} : object->Entries;
}

// DEFAULT_PALETTE is the only stock object offered here.
HPALETTE GetStockObject(int32_t index) {
    return index == DEFAULT_PALETTE ? StockHandle() : nullptr;
}

// Counts created palettes not yet deleted; the stock palette is not among them.
size_t LivePalettes() {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    return state.Palettes.size();
}

// ---- Device contexts --------------------------------------------------------------------------

TDeviceContext::TDeviceContext(uint32_t* pixels, int32_t width, int32_t height,
                               int32_t bytesPerLine)
    : Selected(StockHandle()) {
    // A buffer that does not add up is treated as having no pixels, so copies clip to nothing.
    if (pixels != nullptr && width > 0 && height > 0 && bytesPerLine >= int64_t(width) * 4 &&
        bytesPerLine % 4 == 0) {
        // Width 10 with 48 bytes per line gives 12 pixels per line, two of them padding past the
        // row.
        Pixels = pixels;
        BufferWidth = width;
        BufferHeight = height;
        PixelsPerLine = bytesPerLine / 4;
    }
}

TDeviceContext::TDeviceContext(TScreenTag) : IsScreen(true), Selected(StockHandle()) {}

TDeviceContext::~TDeviceContext() {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    // Gives back its selection's count, so a palette selected here can be deleted once this
    // context is gone.
    Retain(state, Selected, -1);
}

uint32_t* TDeviceContext::Row(int32_t y) const {
    // Computed in size_t, so a large y times the line length does not overflow int32.
    return Pixels + static_cast<size_t>(y) * static_cast<size_t>(PixelsPerLine);
}

void TDeviceContext::SetWriteListener(std::function<void(const TRect&)> listener) {
    Listener = std::move(listener);
}

void TDeviceContext::SetChangeListener(std::function<void(const TRect&)> listener) {
    ChangeListener = std::move(listener);
}

void TDeviceContext::NoteWrite(const TRect& rect, const TRect& changed) {
    // Written grows to the bounding box of every rectangle written so far.
    if (IsRectEmpty(Written)) {
        Written = rect;
    } else {
        Written = {std::min(Written.Left, rect.Left), std::min(Written.Top, rect.Top),
                   std::max(Written.Right, rect.Right), std::max(Written.Bottom, rect.Bottom)};
    }
    // The write listener hears every rectangle, changed or not; the change listener hears only
    // non-empty changes.
    if (Listener) {
        Listener(rect);
    }
    if (ChangeListener && !IsRectEmpty(changed)) {
        ChangeListener(changed);
    }
}

HDC GetDC(HWND window) {
    // Only the screen, a null window, has a context here; each call makes a new one, which must go
    // back through ReleaseDC.
    if (window != nullptr) {
        return nullptr;
    }
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    HDC dc = TDisplayAccess::NewScreen();
    state.ScreenDCs.insert(dc);
    return dc;
}

int32_t ReleaseDC(HWND /*window*/, HDC dc) {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    // Returns 0 and deletes nothing for a context GetDC did not make, including one already
    // released.
    if (state.ScreenDCs.erase(dc) == 0) {
        return 0;
    }
    delete dc;
    return 1;
}

size_t ScreenDCsInUse() {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    return state.ScreenDCs.size();
}

// ---- Palette selection and realization --------------------------------------------------------

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground) {
    if (dc == nullptr) {
        return nullptr;
    }
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    // An unknown palette leaves the selection as it was and returns null.
    TPaletteObject* incoming = FindPalette(state, palette);
    if (incoming == nullptr) {
        return nullptr;
    }
    HPALETTE previous = TDisplayAccess::Selected(dc);
    // Releasing before retaining keeps the count right when the same palette is selected again:
    // -1, then +1.
    Retain(state, previous, -1);
    Retain(state, palette, +1);
    TDisplayAccess::Selected(dc) = palette;
    // A background selection is never realized into the system palette.
    TDisplayAccess::Background(dc) = forceBackground;
    // The caller restores the earlier palette by selecting this one back.
    return previous;
}

namespace {

// Entry i goes to system slot i, only inside the writable range and below the palette's size. On a
// twenty-colour screen, a 256-entry palette writes slots 10 to 245, and a 100-entry palette slots
// 10 to 99. Returns the number of slots whose colour changed.
uint32_t RealizeLocked(TDisplayState& state, HDC dc) {
    const HPALETTE selected = TDisplayAccess::Selected(dc);
    if (TDisplayAccess::Background(dc) || selected == StockHandle()) {
        return 0;
    }
    const TPaletteObject* palette = FindPalette(state, selected);
    if (palette == nullptr) {
        return 0;
    }
    const auto [low, high] = state.WritableRange();
    const int32_t end = std::min<int32_t>(high, static_cast<int32_t>(palette->Entries.size()));
    uint32_t changed = 0;
    for (int32_t i = low; i < end; ++i) {
        const PALETTEENTRY& e = palette->Entries[static_cast<size_t>(i)];
        PALETTEENTRY& slot = state.SystemPalette[i];
        // Flags are ignored and cleared; only colour differences count, so realizing the same
        // palette twice returns 0 the second time.
        if (slot.peRed != e.peRed || slot.peGreen != e.peGreen || slot.peBlue != e.peBlue) {
            slot = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
            ++changed;
        }
    }
    return changed;
}

} // namespace

uint32_t RealizePalette(HDC dc) {
    if (dc == nullptr) {
        return 0;
    }
    TDisplayState& state = State();
    uint32_t changed = 0;
    // Copied under the lock; a listener removed after the copy is still called this time.
    std::vector<std::function<void(HDC)>> listeners;
    {
        std::lock_guard guard(state.Mutex);
        changed = RealizeLocked(state, dc);
        // Listeners run only when a slot changed, so a listener that realizes the same palette
        // again gets 0 and sets off no further round.
        if (changed != 0) {
            for (const auto& [id, listener] : state.PaletteListeners) {
                listeners.push_back(listener);
            }
        }
    }
    // Outside the lock: a window answers by selecting palettes itself.
    for (const auto& listener : listeners) {
        listener(dc);
    }
    return changed;
}

// Ids start at 1 and are never reused; RemovePaletteChangedListener takes this id.
int32_t AddPaletteChangedListener(std::function<void(HDC)> listener) {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    const int32_t id = state.NextListenerId++;
    state.PaletteListeners[id] = std::move(listener);
    return id;
}

void RemovePaletteChangedListener(int32_t id) {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    state.PaletteListeners.erase(id);
}

bool UpdateColors(HDC dc) {
    // Only checks dc; the pixels are left as they are.
    return dc != nullptr;
}

// ---- Screen capabilities and the system palette -----------------------------------------------

void SetScreenModel(const TScreenModel& model) {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    // A new model also resets the system palette and sets palette use back to static.
    state.Screen = model;
    state.ResetSystemPalette();
}

const TScreenModel& GetScreenModel() {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    return state.Screen;
}

int32_t GetDeviceCaps(HDC dc, int32_t index) {
    if (dc == nullptr) {
        return 0;
    }
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    // Every context reports the same screen model, whichever dc is passed.
    const TScreenModel& s = state.Screen;
    switch (index) {
    case HORZRES:
        return s.Width;
    case VERTRES:
        return s.Height;
    case BITSPIXEL:
        return s.BitsPixel;
    case PLANES:
        return s.Planes;
    case NUMCOLORS:
        return s.NumColors;
    case RASTERCAPS:
        // Palette capabilities read 0 on a screen that is not a palette device.
        return s.PaletteDevice ? RC_PALETTE : 0;
    case SIZEPALETTE:
        return s.PaletteDevice ? 256 : 0;
    case NUMRESERVED:
        return s.PaletteDevice ? s.StaticColours : 0;
    default:
        return 0;
    }
}

uint32_t GetSystemPaletteUse(HDC dc) {
    if (dc == nullptr) {
        return SYSPAL_ERROR;
    }
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    return state.PaletteUse;
}

uint32_t SetSystemPaletteUse(HDC dc, uint32_t use) {
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    // Only a palette device takes a change, and only to SYSPAL_STATIC or SYSPAL_NOSTATIC; the new
    // setting shapes the next realization through WritableRange.
    if (dc == nullptr || !state.Screen.PaletteDevice ||
        (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC)) {
        return SYSPAL_ERROR;
    }
    const uint32_t previous = state.PaletteUse;
    state.PaletteUse = use;
    return previous;
}

uint32_t GetSystemPaletteEntries(HDC dc, uint32_t start, uint32_t count, PALETTEENTRY* entries) {
    if (dc == nullptr) {
        return 0;
    }
    // A null array asks for the size, which is always 256.
    if (entries == nullptr) {
        return 256;
    }
    TDisplayState& state = State();
    std::lock_guard guard(state.Mutex);
    if (start >= 256) {
        return 0;
    }
    // Clipped at the end: start 250 with count 10 copies 6 entries and returns 6.
    const uint32_t n = std::min(count, 256 - start);
    std::copy(state.SystemPalette + start, state.SystemPalette + start + n, entries);
    return n;
}

// ---- 8-bit copies -----------------------------------------------------------------------------

int32_t StretchDIBits(HDC dc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight,
                      int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight,
                      const void* bits, const BITMAPINFO* info, uint32_t usage, uint32_t rop) {
    // Handles only same-size SRCCOPY copies of bitmaps whose colour table holds palette indices.
    if (dc == nullptr || bits == nullptr || info == nullptr || usage != DIB_PAL_COLORS ||
        rop != SRCCOPY || destWidth != srcWidth || destHeight != srcHeight || destWidth <= 0 ||
        destHeight <= 0) {
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Only uncompressed 8-bit bitmaps with a positive height, stored bottom-up, with a table of at
    // most 256 entries.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 8 ||
        h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight <= 0 || h.biClrUsed > 256) {
        return 0;
    }
    // Rows are padded to four bytes, so a width of 10 gives a stride of 12.
    const int64_t stride = (int64_t(h.biWidth) + 3) / 4 * 4;
    // A size of 0 means the size is unstated, and it is not checked.
    if (h.biSizeImage != 0 && int64_t(h.biSizeImage) < stride * h.biHeight) {
        return 0;
    }
    // A context without pixels, such as the screen, takes no copy.
    if (dc->Width() == 0) {
        return 0;
    }

    // Destination rectangle, cut to the buffer and to where the source rectangle lies inside the
    // bitmap. Destination row y shows bitmap row ySrc + (destHeight - 1) - (y - yDest), counted
    // from the bottom, so rows are taken from the bottom of the source rectangle upwards.
    const int64_t shiftX = int64_t(xDest) - xSrc;
    const int64_t bottomY = int64_t(yDest) + destHeight + ySrc; // dest row of bitmap row -1
    // With xDest 5 and xSrc 2, shiftX is 3, so bitmap column c lands on destination column c + 3.
    // Left is the largest of the destination start, the buffer's edge, and where column 0 lands.
    int64_t left = std::max<int64_t>({xDest, 0, shiftX});
    int64_t right =
        std::min<int64_t>({int64_t(xDest) + destWidth, dc->Width(), shiftX + h.biWidth});
    // With yDest 0, destHeight 4, ySrc 0 and a 4-row bitmap, bottomY is 4 and top is 0. A ySrc of
    // 2 makes bottomY 6, and top becomes 2, because bitmap rows 4 and 5 do not exist.
    int64_t top = std::max<int64_t>({yDest, 0, bottomY - h.biHeight});
    int64_t bottom = std::min<int64_t>({int64_t(yDest) + destHeight, dc->Height(), bottomY});
    if (left >= right || top >= bottom) {
        return 0;
    }

    // Built once under the lock, mapping each of the 256 pixel values to an output pixel.
    uint32_t lookup[256];
    {
        TDisplayState& state = State();
        std::lock_guard guard(state.Mutex);
        const TPaletteObject* palette = FindPalette(state, TDisplayAccess::Selected(dc));
        // If the selected palette has been deleted since, the stock palette colours the copy.
        if (palette == nullptr) {
            palette = &state.Stock;
        }
        // A biClrUsed of 0 means a full table of 256.
        const uint32_t tableSize = h.biClrUsed == 0 ? 256 : h.biClrUsed;
        for (uint32_t v = 0; v < 256; ++v) {
            // Values past the table read index 0, and indices past the palette's size read its
            // entry 0.
            const uint32_t index = v < tableSize ? info->bmiColors[v] : 0;
            lookup[v] = PixelOf(palette->Entries[index < palette->Entries.size() ? index : 0]);
        }
    }

    // The pixels that change are bounded as they are written.
    int64_t changedLeft = right;
    int64_t changedRight = left;
    int64_t changedTop = bottom;
    int64_t changedBottom = top;
    const auto* base = static_cast<const uint8_t*>(bits);
    for (int64_t y = top; y < bottom; ++y) {
        // With bottomY 4, destination row 0 reads source row 3, the top row of a bottom-up 4-row
        // bitmap.
        const int64_t sourceRow = bottomY - 1 - y;
        // in is aligned to column left, so in[x - left] is the source pixel for destination column
        // x.
        const uint8_t* in = base + sourceRow * stride + (left - shiftX);
        uint32_t* out = dc->Row(static_cast<int32_t>(y));
        const auto same = [&](int64_t x) { return out[x] == lookup[in[x - left]]; };
        // The row's first and last changed pixels, then the span between them copied.
        int64_t first = left;
        // When the whole row already matches, first ends at right and the copy loop below runs
        // zero times.
        while (first < right && same(first)) {
            ++first;
        }
        int64_t last = right - 1;
        while (last > first && same(last)) {
            --last;
        }
        for (int64_t x = first; x <= last; ++x) {
            out[x] = lookup[in[x - left]];
        }
        // first < right means this row changed; rows ascend, so the last changed row sets the
        // bottom.
        if (first < right) {
            changedLeft = std::min(changedLeft, first);
            changedRight = std::max(changedRight, last + 1);
            changedTop = std::min(changedTop, y);
            changedBottom = y + 1;
        }
    }

    const auto rect = [](int64_t l, int64_t t, int64_t r, int64_t b) {
        return TRect{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                     static_cast<int32_t>(b)};
    };
    // Written is the whole clipped area; changed is empty when every pixel already matched.
    TDisplayAccess::Note(dc, rect(left, top, right, bottom),
                         changedTop < changedBottom
                             ? rect(changedLeft, changedTop, changedRight, changedBottom)
                             : TRect{0, 0, 0, 0});
    // The number of destination rows copied after clipping, not destHeight.
    return static_cast<int32_t>(bottom - top);
}

// ---- A buffer to draw on ----------------------------------------------------------------------

TPixelBuffer::TPixelBuffer(int32_t width, int32_t height, uint32_t fill)
    : BufferWidth(std::max(width, 0)), BufferHeight(std::max(height, 0)),
      Pixels(static_cast<size_t>(BufferWidth) * static_cast<size_t>(BufferHeight), fill),
      Context(Pixels.data(), BufferWidth, BufferHeight, BufferWidth * 4) {}
