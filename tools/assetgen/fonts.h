// The one typeface of the artwork, opened twice: once for cairo's text, once for the glyphs
// of the bitmap font, which FreeType renders itself.
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

class TFonts {
public:
    explicit TFonts(const std::string& fontFile);
    ~TFonts();
    TFonts(const TFonts&) = delete;
    TFonts& operator=(const TFonts&) = delete;

    // For cairo_set_font_face.
    cairo_font_face_t* CairoFace() const { return Cairo; }
    // For direct rendering; cairo never touches it.
    FT_Face GlyphFace() const { return Glyphs; }

private:
    FT_Library Library = nullptr;
    FT_Face ForCairo = nullptr;
    FT_Face Glyphs = nullptr;
    cairo_font_face_t* Cairo = nullptr;
};

// Sets the face, its size in pixels and hinting that keeps shapes smooth.
void UseFont(cairo_t* cr, const TFonts& fonts, double pixels);
