// The four game sounds, synthesised: "gong" (a win), "ouch" (pushed back through a valve),
// "bugle" (carried forward through a valve) and "chord" (a plain landing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int SoundRate = 44100;

struct TSound {
    std::string Name;
    std::vector<int16_t> Samples; // mono
};

std::vector<TSound> MakeSounds();

// A canonical 44-byte-header PCM WAV: mono, 16 bits, SoundRate.
void WriteWav(const std::string& fileName, const std::vector<int16_t>& samples);
