// TPX8ImageData's damage draining: Present and the band-by-band Display through StretchDIBits.
#include "px8/px8_exception.h"
#include "px8/px8_image_data.h"

void TPX8ImageData::Present(HDC deviceContext, TPoint offset) {
    for (const TDamageNode* e = DamageList->FirstDamage(); e != nullptr;
         e = TDamageList::NextDamage(e)) {
        Display(deviceContext, {offset.X + e->Rect.Left, offset.Y + e->Rect.Top}, e->Rect);
    }
    // Only now: a Display that raised leaves every entry for the next attempt.
    ClearDamage();
}

void TPX8ImageData::Display(HDC deviceContext, TPoint destPoint, const TRect& sourceRect) {
    if (SegmentCount == 0) {
        return;
    }
    if (PBMInfo == nullptr) {
        throw PX8Exception("PBMInfo not initialized for Display");
    }
    PBMInfo->bmiHeader.biWidth = Width;
    // Bands go bottom-up, so each strip lands just above the one copied before it.
    int32_t y = destPoint.Y + (sourceRect.Bottom - sourceRect.Top);
    for (uint32_t i = 0; i < SegmentCount; ++i) {
        const TRect b = BandRect(i);
        const TRect r = IntersectRects(b, sourceRect);
        if (IsRectEmpty(r)) {
            continue;
        }
        const int32_t w = r.Right - r.Left;
        const int32_t h = r.Bottom - r.Top;
        y -= h;
        const int32_t bandHeight = b.Bottom - b.Top;
        PBMInfo->bmiHeader.biHeight = bandHeight;
        PBMInfo->bmiHeader.biSizeImage = static_cast<uint32_t>(Stride) * bandHeight;
        TPX8ImageSegment& band = *Segments[i];
        try {
            const uint8_t* bits = band.Lock();
            if (bits != nullptr) {
                StretchDIBits(deviceContext, destPoint.X, y, w, h, r.Left, b.Bottom - r.Bottom, w,
                              h, bits, PBMInfo, DIB_PAL_COLORS, SRCCOPY);
            }
        } catch (...) {
            band.Unlock();
            throw;
        }
        band.Unlock();
    }
}
