// TPX8ImageData: the drawing surface over an image's bands, with its damage list and display calls.
#pragma once

#include "foundation/geometry.h"
#include "px8/damage_list.h"
#include "px8/px8_image_segment.h"

#include <cstdint>
#include <memory>

#include "platform/display_services.h"

// A view over the bands of one image: it owns no pixels, only its damage list. Picture row y
// lives in storage row Height - 1 - y, so band 0 holds the bottom of the picture. Drawing calls
// clip; only the row-addressing calls raise for co-ordinates outside the surface.
class TPX8ImageData {
public:
    TPX8ImageData();
    virtual ~TPX8ImageData();
    TPX8ImageData(const TPX8ImageData&) = delete;
    TPX8ImageData& operator=(const TPX8ImageData&) = delete;

    void Setup(uint16_t width, uint16_t height, BITMAPINFO* bitmapInfo, uint8_t transparentIndex,
               bool transparent, const std::unique_ptr<TPX8ImageSegment>* segments,
               uint8_t segmentCount);

    TRect GetBounds() const { return {0, 0, Width, Height}; }
    // Orders the corners, then clamps them to the surface without ordering them again, so a
    // rectangle beside or below the surface comes out inverted, which every user treats as empty.
    void ClampRect(TRect& rect) const;

    // The address of pixel (x, y) with its band locked.
    uint8_t* StartLine(int32_t x, int32_t y);
    // One picture row down (y is advanced before anything is checked); crosses into the next
    // band, unlocking the one left, only when the row lies in another band.
    uint8_t* NextStartLine(uint8_t* address, int32_t x, int32_t& y);
    void UnlockSegment(int32_t x, int32_t y);

    void FillRect(const TRect& rect, uint8_t colour);
    void DrawHLine(TPoint point, int32_t length, uint8_t colour);
    // Copies sourceRect of source so that its top-left lands on destPoint, leaving destination
    // pixels under the source's transparent index alone when the source has one. The
    // destination is damaged only when a pixel of it changed (a copy of whole band rows
    // always counts as a change).
    void Blit(TPoint destPoint, TPX8ImageData& source, const TRect& sourceRect);

    void Invalidate(const TRect& rect);
    bool HasDamage() const { return DamageList->Count != 0; }
    void ClearDamage() { DamageList->Clear(); }
    TRect BandRect(uint32_t i) const;
    // Copies every damaged rectangle with surface point (0, 0) at offset, then empties the list.
    void Present(HDC deviceContext, TPoint offset);
    // Copies sourceRect so that its top-left lands on destPoint, one platform copy per band.
    void Display(HDC deviceContext, TPoint destPoint, const TRect& sourceRect);

    const std::unique_ptr<TPX8ImageSegment>* Segments = nullptr;
    uint8_t SegmentCount = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Stride = 0;
    uint8_t TransparentIndex = 0;
    bool Transparent = false;
    BITMAPINFO* PBMInfo = nullptr;
    std::unique_ptr<TDamageList> DamageList;

private:
    // Rows in every band but the last, fixed by the size.
    uint32_t BandRows = 0;

    bool Outside(int32_t x, int32_t y) const { return x < 0 || y < 0 || x >= Width || y >= Height; }
    uint32_t BandOf(int32_t y) const { return static_cast<uint32_t>(Height - 1 - y) / BandRows; }
    // Picture rows from y downwards (y included) that lie in y's band.
    int32_t RowsLeftInBand(int32_t y) const {
        return static_cast<int32_t>(static_cast<uint32_t>(Height - 1 - y) % BandRows) + 1;
    }
    // Clips a blit once: s is the source rectangle asked for and comes back as the part that
    // is copied, d where it lands on this surface. False when nothing is left.
    bool ClipBlit(TPoint destPoint, const TPX8ImageData& source, TRect& s, TRect& d) const;
    // Moves a walk down the rows by `rows`, of which all but the last step stay in the band of
    // y; left is the count of rows left in y's band and follows y.
    uint8_t* StepDown(uint8_t* row, int32_t x, int32_t& y, int32_t& left, int32_t rows);
};
