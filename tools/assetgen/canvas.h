// TCanvas, an anti-aliased cairo drawing area, and TIndexedImage, its palette-mapped result.
#pragma once

#include "colour.h"
#include "palette.h"

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A cairo ARGB surface with its context; transparent when made.
class TCanvas {
public:
    TCanvas(int width, int height);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    TCanvas(TCanvas&& other) noexcept;
    TCanvas& operator=(TCanvas&&) = delete;

    cairo_t* Cr() const { return Context; }
    cairo_surface_t* Surface() const { return Image; }
    int Width() const { return W; }
    int Height() const { return H; }

    // Straight (not premultiplied) colour and alpha 0..255 of one pixel.
    void Pixel(int x, int y, TRgb8& colour, uint8_t& alpha) const;
    void SetPixel(int x, int y, const TRgb8& colour, uint8_t alpha);
    void Fill(const TColour& colour);
    // Writes the canvas as a 32-bit PNG with alpha.
    void WritePng(const std::string& fileName) const;

private:
    int W = 0;
    int H = 0;
    cairo_surface_t* Image = nullptr;
    cairo_t* Context = nullptr;
};

// One image of the sprite file as palette indices, top row first.
struct TIndexedImage {
    std::string Name;
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;
    // Set for images drawn with a transparent key.
    std::optional<uint8_t> Key;

    uint8_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// Artwork before it is mapped: keyed images turn pixels under half coverage into the key,
// opaque ones must cover every pixel.
struct TArtwork {
    std::string Name;
    TCanvas Canvas;
    bool Keyed = true;
};

// Pixels at least half covered take the nearest palette colour; the rest become the key.
TIndexedImage MapToPalette(const TArtwork& art, const TPalette& palette);

// Adds the colour of every pixel that will be kept to the counts.
void CountColours(const TArtwork& art, std::map<uint32_t, uint32_t>& counts);

// Path and paint helpers shared by the artwork.
void SetColour(cairo_t* cr, const TColour& c, double alpha = 1.0);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A vertical linear gradient from top colour to bottom colour over y0..y1.
cairo_pattern_t* VerticalGradient(double y0, double y1, const TColour& top, const TColour& bottom);
