// TPX8FileWriter: builds a sprite library file from a palette and 8-bit images.
#pragma once

#include "px8/px8_encoder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// An image to be written: Height rows of Width palette indices, top row first.
struct TPX8SourceImage {
    std::string Name;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t TransparentIndex = 0;
    bool Transparent = false;
    std::vector<uint8_t> Pixels;
};

class TPX8FileWriter {
public:
    // Four bytes per entry (blue, green, red, reserved), as the file stores them.
    using TPaletteBlock = std::array<uint8_t, 1024>;

    void SetPalette(const TPaletteBlock& palette) { Palette = palette; }
    // A coded record (State 1), every segment in the given form.
    void AddImage(const TPX8SourceImage& image, TPX8SegmentForm form = TPX8SegmentForm::Smallest);
    // A record that stores its rows as they are (State 2).
    void AddImageRows(const TPX8SourceImage& image);
    // A record taken byte for byte, for files that must hold something the coder would not make.
    void AddRecord(std::vector<uint8_t> record) { Records.push_back(std::move(record)); }

    std::vector<uint8_t> Bytes() const;
    void SaveToFile(const std::string& fileName) const;

    static std::vector<uint8_t> BuildRecord(const TPX8SourceImage& image, bool rowsStored,
                                            TPX8SegmentForm form);

private:
    TPaletteBlock Palette{};
    std::vector<std::vector<uint8_t>> Records;
};
