// Writing a 32-bit pixel buffer (0xFFRRGGBB per pixel) as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Returns false when the file cannot be written.
bool WriteRgbPng(const std::string& fileName, const std::vector<uint32_t>& pixels, int32_t width,
                 int32_t height);
