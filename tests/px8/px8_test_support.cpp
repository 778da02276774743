// Shared helpers of the sprite-library tests.
#include "px8_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace px8test {

// Sets the first three bytes of each 4-byte entry from its index and leaves the fourth at zero, so
// no two entries match; the cast wraps i * 7, e.g. entry 40 gets 280 - 256 = 24.
TPX8FileWriter::TPaletteBlock DistinctPalette() {
    TPX8FileWriter::TPaletteBlock palette{};
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = static_cast<uint8_t>(i);
        palette[4 * i + 1] = static_cast<uint8_t>(255 - i);
        palette[4 * i + 2] = static_cast<uint8_t>(i * 7);
    }
    return palette;
}

// Builds rows that a line coder can compress: each row draws a kind from 0 to 5, and kinds 0 to 2
// copy the row above for about 15 pixels in 16. Kind 3 copies it with bit 0 flipped in about one
// pixel in five. Other kinds, and the first row, fill spans of 1 to 40 pixels with one value. The
// same seed always gives the same image.
TPX8SourceImage ArtImage(const std::string& name, uint16_t width, uint16_t height, uint32_t seed) {
    TPX8SourceImage image{name, width, height, 0, false, {}};
    image.Pixels.resize(static_cast<std::size_t>(width) * height);
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image.Pixels.data() + static_cast<std::size_t>(y) * width;
        const uint8_t* above = y == 0 ? nullptr : row - width;
        const uint32_t kind = rng() % 6;
        for (uint32_t x = 0; x < width;) {
            const uint32_t span = 1 + rng() % 40;
            // One span in eight takes a random value; the others take (x / 37 + y / 11) * 17,
            // truncated to a byte.
            const uint8_t v = static_cast<uint8_t>(rng() % 8 == 0 ? rng() : (x / 37 + y / 11) * 17);
            for (uint32_t i = 0; i < span && x < width; ++i, ++x) {
                if (above != nullptr && kind < 3 && rng() % 16 != 0) {
                    row[x] = above[x];
                } else if (kind == 3 && above != nullptr) {
                    row[x] = static_cast<uint8_t>(above[x] ^ (rng() % 5 == 0 ? 1 : 0));
                } else {
                    row[x] = v;
                }
            }
        }
    }
    return image;
}

// Each pixel is rng() % colours, so pixels lie in [0, colours) for colours up to 256, and the same
// seed repeats the image.
TPX8SourceImage RandomImage(const std::string& name, uint16_t width, uint16_t height, uint32_t seed,
                            uint32_t colours) {
    TPX8SourceImage image{name, width, height, 0, false, {}};
    image.Pixels.resize(static_cast<std::size_t>(width) * height);
    std::mt19937 rng(seed);
    for (uint8_t& p : image.Pixels) {
        p = static_cast<uint8_t>(rng() % colours);
    }
    return image;
}

TPX8SourceImage GradientImage(const std::string& name, uint16_t width, uint16_t height) {
    TPX8SourceImage image{name, width, height, 0, false, {}};
    image.Pixels.resize(static_cast<std::size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Wraps at 251, e.g. x = 10, y = 100 gives 310 % 251 = 59.
            image.Pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<uint8_t>((x + 3 * y) % 251);
        }
    }
    return image;
}

TTempDir::TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "px8test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place and creates that folder, so Dir names the
    // folder it made.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    Dir = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing, and a failed removal is ignored.
    std::filesystem::remove_all(Dir, ignored);
}

void WriteBytes(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    // "wb" creates the file or truncates an existing one.
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (f == nullptr) {
        throw std::runtime_error("cannot write " + fileName);
    }
    // An empty vector may hold no buffer at all, which fwrite must not be given.
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    }
    std::fclose(f);
}

} // namespace px8test
