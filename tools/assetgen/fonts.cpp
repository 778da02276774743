// Opening the typeface for cairo and for FreeType.
#include "fonts.h"

#include <cairo-ft.h>

#include <stdexcept>

TFonts::TFonts(const std::string& fontFile) {
    if (FT_Init_FreeType(&Library) != 0) {
        throw std::runtime_error("fonts: FreeType does not start");
    }
    if (FT_New_Face(Library, fontFile.c_str(), 0, &ForCairo) != 0 ||
        FT_New_Face(Library, fontFile.c_str(), 0, &Glyphs) != 0) {
        FT_Done_FreeType(Library);
        throw std::runtime_error("fonts: cannot open \"" + fontFile + "\"");
    }
    Cairo = cairo_ft_font_face_create_for_ft_face(ForCairo, 0);
}

TFonts::~TFonts() {
    // cairo keeps faces in its caches after the last reference goes; they must be emptied
    // before FreeType frees the face beneath. Every canvas is gone by now.
    cairo_font_face_destroy(Cairo);
    cairo_debug_reset_static_data();
    FT_Done_Face(Glyphs);
    FT_Done_Face(ForCairo);
    FT_Done_FreeType(Library);
}

void UseFont(cairo_t* cr, const TFonts& fonts, double pixels) {
    cairo_set_font_face(cr, fonts.CairoFace());
    cairo_set_font_size(cr, pixels);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}
