// TBGArea: the background of a text block.
#include "px8/bg_area.h"

#include "px8/px8_image_data.h"

void TBGArea::SetMode(uint8_t mode) {
    if (mode < ModeCount) {
        Mode = mode;
    }
}

void TBGArea::Fill(TPX8ImageData& surface, const TRect& rect) const {
    // The surface would put swapped corners in order and paint them; a text area squeezed
    // inside out by its margins must stay unpainted instead.
    if (Mode == 1 && !IsRectEmpty(rect)) {
        surface.FillRect(rect, FillColour);
    }
}
