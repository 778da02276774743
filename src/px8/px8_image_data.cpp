// TPX8ImageData: row addressing across bands, clipping, fills and blits.
#include "px8/px8_image_data.h"

#include "px8/px8_exception.h"
#include "px8/px8_image.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

TPX8ImageData::TPX8ImageData() : DamageList(std::make_unique<TDamageList>()) {}

TPX8ImageData::~TPX8ImageData() = default;

void TPX8ImageData::Setup(uint16_t width, uint16_t height, BITMAPINFO* bitmapInfo,
                          uint8_t transparentIndex, bool transparent,
                          const std::unique_ptr<TPX8ImageSegment>* segments, uint8_t segmentCount) {
    Width = width;
    Height = height;
    PBMInfo = bitmapInfo;
    TransparentIndex = transparentIndex;
    Transparent = transparent;
    Segments = segments;
    SegmentCount = segmentCount;
    Stride = static_cast<uint16_t>(TPX8Image::RowStride(width));
    BandRows = TPX8ImageSegment::SegmentRows(width, height, 0);
    if (BandRows == 0) {
        BandRows = 1;
    }
}

void TPX8ImageData::ClampRect(TRect& rect) const {
    if (rect.Left > rect.Right) {
        std::swap(rect.Left, rect.Right);
    }
    if (rect.Top > rect.Bottom) {
        std::swap(rect.Top, rect.Bottom);
    }
    if (rect.Left < 0) {
        rect.Left = 0;
    }
    if (rect.Top < 0) {
        rect.Top = 0;
    }
    if (rect.Right > Width) {
        rect.Right = Width;
    }
    if (rect.Bottom > Height) {
        rect.Bottom = Height;
    }
}

uint8_t* TPX8ImageData::StartLine(int32_t x, int32_t y) {
    if (Outside(x, y)) {
        throw PX8Exception("StartLine: co-ordinates outside drawing area");
    }
    const uint32_t s = static_cast<uint32_t>(Height - 1 - y);
    const uint32_t band = s / BandRows;
    const std::size_t offset = static_cast<std::size_t>(s % BandRows) * Stride;
    uint8_t* base = nullptr;
    try {
        // A band the image does not have cannot be locked, like one without a buffer.
        if (band < SegmentCount) {
            base = Segments[band]->Lock();
        }
    } catch (const std::exception&) {
        base = nullptr;
    }
    if (base == nullptr) {
        throw PX8Exception("StartLine: Lock failed");
    }
    return base + offset + x;
}

uint8_t* TPX8ImageData::NextStartLine(uint8_t* address, int32_t x, int32_t& y) {
    ++y;
    if (Outside(x, y)) {
        throw PX8Exception("NextStartLine: co-ordinates outside drawing area");
    }
    const uint32_t s = static_cast<uint32_t>(Height - 1 - y);
    if (s / BandRows == (s + 1) / BandRows) {
        return address - Stride;
    }
    UnlockSegment(x, y - 1);
    return StartLine(x, y);
}

void TPX8ImageData::UnlockSegment(int32_t x, int32_t y) {
    if (Outside(x, y)) {
        throw PX8Exception("UnlockSegment: co-ordinates outside drawing area");
    }
    const uint32_t band = BandOf(y);
    if (band >= SegmentCount) {
        throw PX8Exception("UnlockSegment: Unlock failed");
    }
    try {
        Segments[band]->Unlock();
    } catch (const std::exception&) {
        throw PX8Exception("UnlockSegment: Unlock failed");
    }
}

void TPX8ImageData::FillRect(const TRect& rect, uint8_t colour) {
    TRect r = rect;
    ClampRect(r);
    r = IntersectRects(r, GetBounds());
    if (!IsRectEmpty(r)) {
        const std::size_t width = static_cast<std::size_t>(r.Right - r.Left);
        for (int32_t y = r.Top; y < r.Bottom; ++y) {
            std::memset(StartLine(r.Left, y), colour, width);
        }
    }
    Invalidate(r);
}

void TPX8ImageData::DrawHLine(TPoint point, int32_t length, uint8_t colour) {
    FillRect({point.X, point.Y, point.X + length, point.Y + 1}, colour);
}

namespace {

// One row of a keyed copy between different surfaces, which the compiler may vectorise.
void KeyedRow(uint8_t* __restrict to, const uint8_t* __restrict from, std::size_t w, uint8_t key) {
    for (std::size_t i = 0; i < w; ++i) {
        const uint8_t v = from[i];
        to[i] = v != key ? v : to[i];
    }
}

// How the rows of a clipped blit are copied.
struct TRowCopy {
    std::size_t Width = 0;
    std::ptrdiff_t FromStride = 0;
    std::ptrdiff_t ToStride = 0;
    bool Keyed = false;
    uint8_t Key = 0;
    // Whole rows without padding lie back to back in a band, so a run of them is one block.
    bool Whole = false;
    // Within one surface the rows may overlap.
    bool SameSurface = false;
};

// The row kernel: copies `rows` rows that lie in one band of each surface, the first at from
// and to, each next one a stride lower in memory (rows are stored bottom-up). No clipping and
// no band changes happen here.
void CopyRows(uint8_t* to, const uint8_t* from, int32_t rows, const TRowCopy& c,
              std::vector<uint8_t>& scratch) {
    if (c.Whole) {
        // memmove: copying a surface onto itself is allowed to overlap.
        std::memmove(to - (rows - 1) * c.ToStride, from - (rows - 1) * c.FromStride,
                     c.Width * static_cast<std::size_t>(rows));
        return;
    }
    for (int32_t k = 0; k < rows; ++k) {
        const uint8_t* f = from - k * c.FromStride;
        uint8_t* t = to - k * c.ToStride;
        if (!c.Keyed) {
            std::memmove(t, f, c.Width);
            continue;
        }
        if (c.SameSurface) {
            // Copy the source row aside, so the copy reads the picture as it was.
            scratch.assign(f, f + c.Width);
            f = scratch.data();
        }
        KeyedRow(t, f, c.Width, c.Key);
    }
}

} // namespace

bool TPX8ImageData::ClipBlit(TPoint destPoint, const TPX8ImageData& source, TRect& s,
                             TRect& d) const {
    TPoint p = destPoint;
    // What lies left of or above the source is cut off, and the landing point moves with it.
    if (s.Left < 0) {
        p.X -= s.Left;
        s.Left = 0;
    }
    if (s.Top < 0) {
        p.Y -= s.Top;
        s.Top = 0;
    }
    source.ClampRect(s);
    d = IntersectRects({p.X, p.Y, p.X + (s.Right - s.Left), p.Y + (s.Bottom - s.Top)}, GetBounds());
    s.Left += d.Left - p.X;
    s.Right = s.Left + (d.Right - d.Left);
    s.Top += d.Top - p.Y;
    s.Bottom = s.Top + (d.Bottom - d.Top);
    return !IsRectEmpty(s);
}

uint8_t* TPX8ImageData::StepDown(uint8_t* row, int32_t x, int32_t& y, int32_t& left, int32_t rows) {
    // The rows before the last step lie in the current band.
    row -= static_cast<std::ptrdiff_t>(rows - 1) * Stride;
    y += rows - 1;
    left -= rows - 1;
    if (--left > 0) {
        ++y;
        return row - Stride;
    }
    row = NextStartLine(row, x, y);
    left = RowsLeftInBand(y);
    return row;
}

void TPX8ImageData::Blit(TPoint destPoint, TPX8ImageData& source, const TRect& sourceRect) {
    TRect s = sourceRect;
    TRect d;
    if (!ClipBlit(destPoint, source, s, d)) {
        return;
    }
    TRowCopy copy;
    copy.Width = static_cast<std::size_t>(d.Right - d.Left);
    copy.FromStride = source.Stride;
    copy.ToStride = Stride;
    copy.Keyed = source.Transparent;
    copy.Key = source.TransparentIndex;
    copy.Whole = !copy.Keyed && copy.Width == source.Stride && copy.Width == Stride;
    copy.SameSurface = &source == this;
    std::vector<uint8_t> scratch;

    int32_t sy = s.Top;
    int32_t dy = d.Top;
    uint8_t* sp = source.StartLine(s.Left, sy);
    uint8_t* dp = StartLine(d.Left, dy);
    // Rows are stepped by the stride inside a band; the band is changed (and the division paid)
    // only where a row crosses into the next one.
    int32_t sourceLeft = source.RowsLeftInBand(sy);
    int32_t destLeft = RowsLeftInBand(dy);
    for (int32_t remaining = d.Bottom - d.Top;;) {
        const int32_t chunk = std::min({remaining, sourceLeft, destLeft});
        CopyRows(dp, sp, chunk, copy, scratch);
        remaining -= chunk;
        if (remaining == 0) {
            break;
        }
        sp = source.StepDown(sp, s.Left, sy, sourceLeft, chunk);
        dp = StepDown(dp, d.Left, dy, destLeft, chunk);
    }
    source.UnlockSegment(s.Left, s.Bottom - 1);
    UnlockSegment(d.Left, d.Bottom - 1);
    // The whole destination counts as damaged even where it already held these pixels; the
    // window leaves out of its repaint what did not change on the screen.
    Invalidate(d);
}

void TPX8ImageData::Invalidate(const TRect& rect) {
    TRect r = rect;
    ClampRect(r);
    DamageList->AddRect(r);
}

TRect TPX8ImageData::BandRect(uint32_t i) const {
    if (i >= SegmentCount || Height == 0) {
        return {0, 0, 0, 0};
    }
    const int32_t r0 = static_cast<int32_t>(TPX8ImageSegment::SegmentRows(Width, Height, 0));
    const int32_t ri = static_cast<int32_t>(TPX8ImageSegment::SegmentRows(Width, Height, i));
    const int32_t d = r0 * static_cast<int32_t>(i);
    return {0, Height - (d + ri), Width, Height - d};
}
