// Shared helpers of the sprite-library tests: pictures, palettes, sprite files in temporary
// folders.
#pragma once

#include "px8/px8_file_writer.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace px8test {

// Every index gets its own colour, so a copied pixel shows which index it came from.
TPX8FileWriter::TPaletteBlock DistinctPalette();

// A picture that exercises the coder: flat areas, repeats of the row above, scattered changes.
TPX8SourceImage ArtImage(const std::string& name, uint16_t width, uint16_t height, uint32_t seed);
// Independent random bytes drawn from `colours` values (small values give many escapes and runs).
TPX8SourceImage RandomImage(const std::string& name, uint16_t width, uint16_t height, uint32_t seed,
                            uint32_t colours = 256);
// Pixel (x, y) = (x + 3 * y) mod 251, so a misplaced row or column shows.
TPX8SourceImage GradientImage(const std::string& name, uint16_t width, uint16_t height);

// A folder of its own under the system's temporary folder, removed with the object.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::filesystem::path Path() const { return Dir; }
    std::string File(const std::string& name) const { return (Dir / name).string(); }

private:
    std::filesystem::path Dir;
};

void WriteBytes(const std::string& fileName, const std::vector<uint8_t>& bytes);

} // namespace px8test
