// TBGArea: how a text block paints the background of its rectangle.
#pragma once

#include "foundation/geometry.h"

#include <cstdint>

class TPX8ImageData;

class TBGArea {
public:
    // 0 paints nothing, 1 fills with FillColour; 2 and 3 would take an image or tile source
    // that nothing here provides, so they paint nothing either.
    static constexpr uint8_t ModeCount = 4;

    virtual ~TBGArea() = default;

    // Values from ModeCount up are ignored.
    void SetMode(uint8_t mode);
    // An empty rectangle paints nothing, even one given with its corners swapped.
    void Fill(TPX8ImageData& surface, const TRect& rect) const;

    uint8_t Mode = 0;
    uint8_t FillColour = 255;
};
