// Colour blends and the sRGB to CIELAB conversion behind palette matching.
#include "colour.h"

#include <cmath>

TColour Mix(const TColour& a, const TColour& b, double t) {
    // Each channel is interpolated independently and t is not clamped, so values outside 0..1
    // extrapolate.
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

TColour Lighter(const TColour& c, double t) {
    return Mix(c, {1, 1, 1}, t);
}

TColour Darker(const TColour& c, double t) {
    return Mix(c, {0, 0, 0}, t);
}

TColour Greyed(const TColour& c) {
    // The weights sum to 1, so white stays white and black stays black.
    const double y = 0.299 * c.R + 0.587 * c.G + 0.114 * c.B;
    return {y, y, y};
}

namespace {

double Linear(double v) {
    // Undoes the sRGB transfer curve so the matrix below works on linear light.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LabF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

} // namespace

TLab ToLab(const TColour& c) {
    const double r = Linear(c.R);
    const double g = Linear(c.G);
    const double b = Linear(c.B);
    // D65 white.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const double fx = LabF(x);
    const double fy = LabF(y);
    const double fz = LabF(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The root is skipped: squared distances order candidates the same way, which is all
// nearest-colour matching needs.
double LabDistanceSquared(const TLab& a, const TLab& b) {
    const double dl = a.L - b.L;
    const double da = a.A - b.A;
    const double db = a.B - b.B;
    return dl * dl + da * da + db * db;
}
