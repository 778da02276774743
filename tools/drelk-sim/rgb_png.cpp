// Writing a 32-bit pixel buffer as a PNG file, through libpng's simplified interface.
#include "rgb_png.h"

#include <cstring>
#include <string_view>

#include <png.h>

#include "foundation/output_file.h"

std::string WriteRgbPng(const std::string& fileName, const std::vector<uint32_t>& pixels,
                        int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) {
        return fileName + ": no picture to write";
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    // 0xFFRRGGBB stored little-endian is the byte order blue, green, red, alpha.
    image.format = PNG_FORMAT_BGRA;
    // Coded in memory first, so that the file is replaced only by a whole picture.
    png_alloc_size_t size = 0;
    std::vector<char> bytes;
    int ok = png_image_write_get_memory_size(image, size, 0, pixels.data(), width * 4, nullptr);
    if (ok != 0) {
        bytes.resize(size);
        ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), width * 4,
                                       nullptr);
    }
    const std::string problem = ok != 0 ? std::string() : fileName + ": " + image.message;
    png_image_free(&image);
    if (!problem.empty()) {
        return problem;
    }
    return ReplaceFileContent(fileName, std::string_view(bytes.data(), size));
}
