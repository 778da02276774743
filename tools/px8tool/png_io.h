// Reading and writing 8-bit palette PNG images with libpng, for the sprite tools and benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct TPalettePng {
    uint32_t Width = 0;
    uint32_t Height = 0;
    // Width * Height palette indices, top row first.
    std::vector<uint8_t> Pixels;
    // The PLTE entries as red, green, blue triples (at most 256).
    std::vector<std::array<uint8_t, 3>> Palette;
    // The index that tRNS makes fully transparent, when there is exactly such an entry.
    std::optional<uint8_t> TransparentIndex;
};

// Raise PngError with a message naming the file (or "memory") and libpng's complaint.
class PngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Accepts palette PNGs of 1, 2, 4 or 8 bits (indices are widened to bytes), interlaced or not, of a
// size a sprite can hold; anything else raises before the pixels are allocated.
TPalettePng DecodePalettePng(const std::vector<uint8_t>& bytes, const std::string& what);
std::vector<uint8_t> EncodePalettePng(const TPalettePng& image);

TPalettePng ReadPalettePng(const std::string& fileName);
void WritePalettePng(const std::string& fileName, const TPalettePng& image);
