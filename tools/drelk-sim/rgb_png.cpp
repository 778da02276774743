// Writing a 32-bit pixel buffer as a PNG file, through libpng's simplified interface.
#include "rgb_png.h"

#include <cstring>

#include <png.h>

bool WriteRgbPng(const std::string& fileName, const std::vector<uint32_t>& pixels, int32_t width,
                 int32_t height) {
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) {
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    // 0xFFRRGGBB stored little-endian is the byte order blue, green, red, alpha.
    image.format = PNG_FORMAT_BGRA;
    int ok =
        png_image_write_to_file(&image, fileName.c_str(), 0, pixels.data(), width * 4, nullptr);
    png_image_free(&image);
    return ok != 0;
}
