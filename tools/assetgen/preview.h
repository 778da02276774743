// The contact sheet: every image at twice its size on the window's background, and a mock of
// the game window at its true size drawn from the same images.
#pragma once

#include "canvas.h"
#include "fonts.h"
#include "palette.h"

#include <string>
#include <vector>

void WritePreview(const std::string& fileName, const std::vector<TIndexedImage>& images,
                  const TPalette& palette, const TFonts& fonts);

// The glyphs at four times their size for judging stroke weights: every glyph row of the font
// image and of its pages (their width rows left out), one under another, on the background.
void WriteGlyphSheet(const std::string& fileName, const std::vector<TIndexedImage>& images,
                     const TPalette& palette);
