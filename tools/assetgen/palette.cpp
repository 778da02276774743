// Building the palette: the fixed pens, ramps for text and greys, then a greedy fill that gives
// the remaining entries to the artwork colours matched worst.
#include "palette.h"

#include <cmath>
#include <limits>
#include <stdexcept>

// Values 1, 2 and 3 give red, blue and yellow; every other value, 0 and negatives included, gives
// purple.
TColour ValveColour(int value) {
    switch (value) {
    case 1:
        return Theme::Red;
    case 2:
        return Theme::Blue;
    case 3:
        return Theme::Yellow;
    default:
        return Theme::Purple;
    }
}

// Packs the channels as 0xRRGGBB, so R=0x12, G=0x34, B=0x56 gives 0x123456; used as a map key and
// for exact colour comparison.
uint32_t PackRgb(const TRgb8& c) {
    return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
}

TRgb8 ToRgb8(const TColour& c) {
    // Clamping first makes out-of-range values saturate rather than wrap in the uint8_t cast;
    // lround rounds halves away from zero, so 0.5 gives 127.5 and then 128.
    auto channel = [](double v) {
        const double clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<uint8_t>(std::lround(clamped * 255.0));
    };
    return {channel(c.R), channel(c.G), channel(c.B)};
}

TColour FromRgb8(const TRgb8& c) {
    return {c.R / 255.0, c.G / 255.0, c.B / 255.0};
}

// Every fixed pen and reserved entry is set before any ramp, because Add takes the lowest untaken
// index from 1 up and could otherwise land on one of them.
TPalette::TPalette() {
    Set(Pen::Black, {0, 0, 0});
    Set(Pen::White, {1, 1, 1});
    Set(Pen::Background, Theme::Background);
    Set(Pen::OuterFrame, Theme::Teal);
    Set(Pen::InnerFrame, Theme::Gold);
    Set(Pen::Red, Theme::Red);
    Set(Pen::Blue, Theme::Blue);
    Set(Pen::Yellow, Theme::Yellow);
    Set(Pen::Purple, Theme::Purple);
    Set(Pen::Corner, Theme::Corner);
    Set(Pen::Home1, Theme::Home1);
    Set(Pen::Home2, Theme::Home2);
    // The key is the only pen set unmappable, so Nearest and Add's duplicate test both ignore it.
    Set(Pen::Key, Theme::KeyColour, false);
    // A 256-colour screen with static colours shows its own colours in entries 0-9 and
    // 246-255. They hold those colours here too, and no artwork uses them, so the pictures look
    // the same on such a screen as on a true-colour one.
    const uint32_t system[] = {0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                               0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
    const uint32_t systemHigh[] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                                   0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF};
    // Indices 1-9 and 246-253 become taken but unmappable, which keeps them out of Nearest and out
    // of FillFrom's error sums.
    for (int i = 0; i < 9; ++i) {
        Set(1 + i, Hex(system[i]), false);
    }
    for (int i = 0; i < 8; ++i) {
        Set(246 + i, Hex(systemHigh[i]), false);
    }
    // Text is drawn on the background: its edge shades are exact blends towards it.
    AddRamp(Theme::Ink, Theme::Background, 9);
    AddRamp(Theme::Outline, {1, 1, 1}, 12);
}

// Lab is computed from the quantised RGB, so distances match the colour actually stored; the cache
// is cleared because earlier Nearest answers may now be stale.
void TPalette::Set(int index, const TColour& colour, bool mappable) {
    Colours[index] = ToRgb8(colour);
    Labs[index] = ToLab(FromRgb8(Colours[index]));
    Taken[index] = true;
    Mappable[index] = mappable;
    Cache.clear();
}

int TPalette::NextFree() const {
    for (int i = 1; i <= 254; ++i) {
        if (!Taken[i]) {
            return i;
        }
    }
    return -1;
}

int TPalette::FreeCount() const {
    int n = 0;
    for (bool t : Taken) {
        n += t ? 0 : 1;
    }
    return n;
}

// Skips a colour already held by a mappable entry; an equal colour in an unmappable entry still
// gets its own slot.
void TPalette::Add(const TColour& colour) {
    const TRgb8 rgb = ToRgb8(colour);
    for (int i = 0; i < 256; ++i) {
        if (Mappable[i] && PackRgb(Colours[i]) == PackRgb(rgb)) {
            return;
        }
    }
    const int index = NextFree();
    if (index < 0) {
        throw std::runtime_error("palette: no free entry left");
    }
    Set(index, colour);
}

void TPalette::AddRamp(const TColour& from, const TColour& to, int steps) {
    for (int i = 0; i < steps; ++i) {
        Add(Mix(from, to, double(i) / (steps - 1)));
    }
}

void TPalette::FillFrom(const std::map<uint32_t, uint32_t>& colourCounts) {
    struct TSample {
        TLab Lab;
        double Weight = 0;
        double Error = 0;
        TRgb8 Rgb;
    };
    std::vector<TSample> samples;
    samples.reserve(colourCounts.size());
    for (const auto& [rgb, count] : colourCounts) {
        TSample s;
        s.Rgb = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
        s.Lab = ToLab(FromRgb8(s.Rgb));
        // The square root damps large areas: 10000 pixels weigh 100 and 100 pixels weigh 10, so
        // rare shades still compete.
        s.Weight = std::sqrt(double(count));
        s.Error = std::numeric_limits<double>::max();
        for (int i = 0; i < 256; ++i) {
            if (Mappable[i]) {
                s.Error = std::min(s.Error, LabDistanceSquared(s.Lab, Labs[i]));
            }
        }
        samples.push_back(s);
    }
    while (NextFree() >= 0 && !samples.empty()) {
        const TSample* worst = &samples.front();
        double worstScore = -1;
        for (const TSample& s : samples) {
            // Score is Lab distance times weight, so the pick favours colours that are both far
            // from every entry and common.
            const double score = std::sqrt(s.Error) * s.Weight;
            if (score > worstScore) {
                worstScore = score;
                worst = &s;
            }
        }
        // Stops once the top-scoring colour is within squared distance 0.25, that is distance 0.5,
        // of an entry.
        if (worst->Error < 0.25) {
            break;
        }
        const int index = NextFree();
        Set(index, FromRgb8(worst->Rgb));
        // Only the new entry can lower an error, so one min per sample keeps each Error at the
        // squared distance to its nearest mappable entry.
        for (TSample& s : samples) {
            s.Error = std::min(s.Error, LabDistanceSquared(s.Lab, Labs[index]));
        }
    }
    // Entries nobody needs become a neutral ramp rather than stay black.
    const int spare = FreeCount();
    for (int k = 1; FreeCount() > 0 && k <= 4 * spare + 4; ++k) {
        Add(Mix(Theme::Background, Theme::Outline, double(k) / (4 * spare + 5)));
    }
}

// Memoised per packed RGB; ties keep the lowest index because the comparison is strict.
uint8_t TPalette::Nearest(const TRgb8& colour) const {
    const uint32_t key = PackRgb(colour);
    if (auto it = Cache.find(key); it != Cache.end()) {
        return it->second;
    }
    const TLab lab = ToLab(FromRgb8(colour));
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i < 256; ++i) {
        if (!Mappable[i]) {
            continue;
        }
        const double d = LabDistanceSquared(lab, Labs[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    Cache.emplace(key, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
}
