// The program's one pseudo-random generator.
#pragma once

#include <cstdint>
#include <functional>

// A uniform integer in [0, n) (0 when n is 0). Seeded from the clock on first use unless
// SeedRandom has been called before.
uint32_t Random(uint32_t n);

// Seeds the generator; the same seed gives the same sequence.
void SeedRandom(uint64_t seed);

// Seeds the generator from the clock; called once when the program starts.
void RandomizeFromClock();

// Lets the owner replace the generator (a driver that replays recorded choices does); an empty
// function restores the program's own generator.
void SetRandomSource(std::function<uint32_t(uint32_t n)> source);
