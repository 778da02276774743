// Writing a 32-bit pixel buffer (0xFFRRGGBB per pixel) as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Returns the error, naming the file and the reason; empty when the file was written.
std::string WriteRgbPng(const std::string& fileName, const std::vector<uint32_t>& pixels,
                        int32_t width, int32_t height);
