// DisplayBitmapInfo, filled in once when the program starts.
#include "px8/display_bitmap_info.h"

BITMAPINFO MakeDisplayBitmapInfo() {
    BITMAPINFO info;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 0;
    info.bmiHeader.biHeight = 0;
    info.bmiHeader.biPlanes = 1;
    // Eight bits per pixel with BI_RGB means each pixel is one uncompressed byte.
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = 0;
    // The counter is uint16_t because a uint8_t would wrap after 255, never reach 256 and loop
    // forever.
    for (uint16_t i = 0; i < 256; ++i) {
        info.bmiColors[i] = i;
    }
    return info;
}

BITMAPINFO DisplayBitmapInfo = MakeDisplayBitmapInfo();
