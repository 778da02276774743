// Facts about the font image that the preview and the checks share with its drawing.
#pragma once

#include <cstdint>

// The character drawn in glyph cell g (0..191) of "07ma16ws".
uint32_t FontImageCharacter(int glyph);
// The width of "07ma16ws": the right edge of the widest glyph row's last cell.
int FontImageWidth();
