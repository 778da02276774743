// Cairo surfaces for the artwork and their mapping onto the palette.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

// Image surfaces start with all bytes zero, so a new canvas is fully transparent. cairo reports
// failure through the surface's status rather than a null pointer, hence the check.
TCanvas::TCanvas(int width, int height) : W(width), H(height) {
    Image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(Image) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("canvas: cannot make a cairo surface");
    }
    Context = cairo_create(Image);
    cairo_set_antialias(Context, CAIRO_ANTIALIAS_BEST);
}

// The null checks matter for canvases that were moved from, which hold no surface or context.
TCanvas::~TCanvas() {
    if (Context != nullptr) {
        cairo_destroy(Context);
    }
    if (Image != nullptr) {
        cairo_surface_destroy(Image);
    }
}

// Nulling the source's pointers leaves exactly one owner to free them. With copy and move
// assignment deleted, a TArtwork can be moved into a vector but never reassigned.
TCanvas::TCanvas(TCanvas&& other) noexcept
    : W(other.W), H(other.H), Image(std::exchange(other.Image, nullptr)),
      Context(std::exchange(other.Context, nullptr)) {}

void TCanvas::Pixel(int x, int y, TRgb8& colour, uint8_t& alpha) const {
    // Flushing makes pending cairo drawing land in memory before the bytes are read directly.
    cairo_surface_flush(Image);
    const unsigned char* data = cairo_image_surface_get_data(Image);
    const int stride = cairo_image_surface_get_stride(Image);
    uint32_t p;
    // ARGB32 is one native-endian 32-bit word per pixel with alpha in the top byte, so reading the
    // whole word makes the shifts below right on any byte order; rows are stride bytes apart,
    // which may exceed 4 * width.
    std::memcpy(&p, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
    alpha = static_cast<uint8_t>(p >> 24);
    // A fully transparent pixel has no recoverable colour; returning black also avoids dividing by
    // zero.
    if (alpha == 0) {
        colour = {};
        return;
    }
    // Undoes premultiplication with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128
    // = 128. The min guards against results above 255.
    auto straight = [&](uint32_t v) {
        return static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + alpha / 2) / alpha));
    };
    colour = {straight((p >> 16) & 0xFF), straight((p >> 8) & 0xFF), straight(p & 0xFF)};
}

void TCanvas::SetPixel(int x, int y, const TRgb8& colour, uint8_t alpha) {
    // Flushing first and marking dirty afterwards keeps cairo's view of the surface in step with
    // the direct write.
    cairo_surface_flush(Image);
    unsigned char* data = cairo_image_surface_get_data(Image);
    const int stride = cairo_image_surface_get_stride(Image);
    // Premultiplies with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    auto pre = [&](uint8_t v) { return static_cast<uint32_t>((v * alpha + 127) / 255); };
    const uint32_t p =
        uint32_t(alpha) << 24 | pre(colour.R) << 16 | pre(colour.G) << 8 | pre(colour.B);
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, &p, 4);
    cairo_surface_mark_dirty(Image);
}

void TCanvas::Fill(const TColour& colour) {
    cairo_save(Context);
    // SOURCE replaces every pixel, alpha included, instead of blending over it; save and restore
    // keep the operator and source from outliving the call.
    cairo_set_operator(Context, CAIRO_OPERATOR_SOURCE);
    SetColour(Context, colour);
    cairo_paint(Context);
    cairo_restore(Context);
}

void TCanvas::WritePng(const std::string& fileName) const {
    cairo_surface_flush(Image);
    if (cairo_surface_write_to_png(Image, fileName.c_str()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("canvas: cannot write \"" + fileName + "\"");
    }
}

TIndexedImage MapToPalette(const TArtwork& art, const TPalette& palette) {
    TIndexedImage out;
    out.Name = art.Name;
    out.Width = art.Canvas.Width();
    out.Height = art.Canvas.Height();
    out.Pixels.resize(static_cast<std::size_t>(out.Width) * out.Height);
    if (art.Keyed) {
        out.Key = Pen::Key;
    }
    for (int y = 0; y < out.Height; ++y) {
        for (int x = 0; x < out.Width; ++x) {
            TRgb8 colour;
            uint8_t alpha;
            art.Canvas.Pixel(x, y, colour, alpha);
            uint8_t index;
            // The 128 threshold matches CountColours, so every pixel mapped to a palette colour
            // was one that took part in choosing the palette.
            if (alpha < 128) {
                if (!art.Keyed) {
                    throw std::runtime_error("artwork \"" + art.Name +
                                             "\" leaves a pixel uncovered");
                }
                index = Pen::Key;
            } else {
                index = palette.Nearest(colour);
            }
            out.Pixels[static_cast<std::size_t>(y) * out.Width + x] = index;
        }
    }
    return out;
}

void CountColours(const TArtwork& art, std::map<uint32_t, uint32_t>& counts) {
    for (int y = 0; y < art.Canvas.Height(); ++y) {
        for (int x = 0; x < art.Canvas.Width(); ++x) {
            TRgb8 colour;
            uint8_t alpha;
            art.Canvas.Pixel(x, y, colour, alpha);
            if (alpha >= 128) {
                // Colours are keyed by their packed RGB value, so each distinct colour gets one
                // count however many images use it.
                ++counts[PackRgb(colour)];
            }
        }
    }
}

void SetColour(cairo_t* cr, const TColour& c, double alpha) {
    cairo_set_source_rgba(cr, c.R, c.G, c.B, alpha);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Starting a new subpath stops cairo_arc from joining the first corner to the previous point,
    // so several rounded rectangles can share one path, as the hand's fingers do.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

cairo_pattern_t* VerticalGradient(double y0, double y1, const TColour& top, const TColour& bottom) {
    // The caller owns the returned pattern and must destroy it; since x is constant, colour
    // changes only with y.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.R, top.G, top.B);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.R, bottom.G, bottom.B);
    return p;
}
