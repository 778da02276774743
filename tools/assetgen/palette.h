// The 256-colour palette of drelk.px8: the indices the game draws with, the theme colours
// behind them, and matching of artwork colours to palette entries.
#pragma once

#include "colour.h"

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

// Palette indices with a fixed meaning in the game's drawing code.
namespace Pen {
inline constexpr uint8_t Black = 0;
inline constexpr uint8_t White = 255;
inline constexpr uint8_t Background = 127;
inline constexpr uint8_t OuterFrame = 88;
inline constexpr uint8_t InnerFrame = 128;
inline constexpr uint8_t Red = 186;
inline constexpr uint8_t Blue = 188;
inline constexpr uint8_t Yellow = 216;
inline constexpr uint8_t Purple = 100;
inline constexpr uint8_t Corner = 221;
inline constexpr uint8_t Home1 = 82;
inline constexpr uint8_t Home2 = 217;
// The transparent key of every keyed image; no artwork colour is ever matched to it.
inline constexpr uint8_t Key = 254;
} // namespace Pen

// The colours of the look; the fixed pens above take theirs from here.
namespace Theme {
inline constexpr TColour Background = Hex(0xEEE7D5);
inline constexpr TColour Ink = Hex(0x22303A);
inline constexpr TColour Outline = Hex(0x1B1F27);
inline constexpr TColour Teal = Hex(0x1D6673);
inline constexpr TColour TealLight = Hex(0x3FA3B1);
inline constexpr TColour TealDark = Hex(0x124550);
inline constexpr TColour Gold = Hex(0xEDBB45);
inline constexpr TColour Red = Hex(0xE1523E);
inline constexpr TColour Blue = Hex(0x3C7DD8);
inline constexpr TColour Yellow = Hex(0xF5C733);
inline constexpr TColour Purple = Hex(0x8B5CC4);
inline constexpr TColour Corner = Hex(0xB9B19E);
inline constexpr TColour Home1 = Hex(0x95D5A4);
inline constexpr TColour Home2 = Hex(0xF4B27F);
inline constexpr TColour Ivory = Hex(0xFBF7EC);
inline constexpr TColour Charcoal = Hex(0x30343D);
inline constexpr TColour Accent1 = Hex(0x27A95A);
inline constexpr TColour Accent2 = Hex(0xF08A2C);
inline constexpr TColour KeyColour = Hex(0xFF00FF);
} // namespace Theme

// The colours of the four valve and square values 1..4 (red, blue, yellow, purple).
TColour ValveColour(int value);

struct TRgb8 {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
};

uint32_t PackRgb(const TRgb8& c);
TRgb8 ToRgb8(const TColour& c);
TColour FromRgb8(const TRgb8& c);

class TPalette {
public:
    // Black, white, the fixed pens, the key, the colours a 256-colour screen keeps for itself,
    // a grey ramp and the text ramp; the rest is free.
    TPalette();

    // Gives the free entries to the colours of the artwork that the palette matches worst,
    // one at a time, so that large areas and rare edge shades both find a close entry.
    // Counts weigh each colour by how many pixels use it.
    void FillFrom(const std::map<uint32_t, uint32_t>& colourCounts);

    // The closest entry that artwork may use: never the key, and never one of the entries 1-9
    // and 246-253 that a screen with 20 static colours shows in its own colours.
    uint8_t Nearest(const TRgb8& colour) const;

    const std::array<TRgb8, 256>& Entries() const { return Colours; }
    int FreeCount() const;

private:
    void Set(int index, const TColour& colour, bool mappable = true);
    void Add(const TColour& colour);
    void AddRamp(const TColour& from, const TColour& to, int steps);
    int NextFree() const;

    std::array<TRgb8, 256> Colours{};
    std::array<bool, 256> Taken{};
    // Entries artwork may be matched to: not the key, nor those a static-colour screen replaces.
    std::array<bool, 256> Mappable{};
    std::array<TLab, 256> Labs{};
    mutable std::unordered_map<uint32_t, uint8_t> Cache;
};
