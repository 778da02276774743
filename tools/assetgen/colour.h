// Colours as the artwork code handles them: sRGB triples, blends and perceptual distance.
#pragma once

#include <cstdint>

struct TColour {
    double R = 0;
    double G = 0;
    double B = 0;
};

// 0xRRGGBB to a colour with channels in 0..1.
constexpr TColour Hex(uint32_t rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

// t = 0 gives a, t = 1 gives b; blended in sRGB, as the rasteriser blends edges.
TColour Mix(const TColour& a, const TColour& b, double t);
TColour Lighter(const TColour& c, double t);
TColour Darker(const TColour& c, double t);
// A grey of the same lightness, for greyed-out faces.
TColour Greyed(const TColour& c);

struct TLab {
    double L = 0;
    double A = 0;
    double B = 0;
};

TLab ToLab(const TColour& c);
double LabDistanceSquared(const TLab& a, const TLab& b);
