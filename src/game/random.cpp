// The program's one pseudo-random generator: a permuted congruential generator with unbiased
// bounded draws.
#include "game/random.h"

#include <chrono>

namespace {

// Each draw advances a 64-bit linear congruential state and returns a permuted 32-bit view of the
// state from before the step.
struct Pcg32 {
    uint64_t State = 0;
    // This must stay odd for the state to cycle through every 64-bit value.
    uint64_t Increment = 1442695040888963407ULL;

    uint32_t Next() {
        uint64_t old = State;
        State = old * 6364136223846793005ULL + Increment;
        auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<uint32_t>(old >> 59u);
        // The rotation amount is the top five bits (0 to 31); masking with 31 turns a rotation of
        // 0 into a shift of 0 instead of an undefined shift by 32.
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    void Seed(uint64_t seed) {
        State = 0;
        // The seed is added between two steps, so the multiplier spreads it through the state.
        Next();
        State += seed;
        Next();
    }
};

Pcg32 generator;
bool seeded = false;
std::function<uint32_t(uint32_t)> replacement;

// Lemire's multiply-and-reject: every value of [0, n) has the same chance.
uint32_t Bounded(uint32_t n) {
    uint64_t m = uint64_t(generator.Next()) * n;
    auto low = static_cast<uint32_t>(m);
    // The threshold (2^32 mod n) is always below n, so this check skips its division in most
    // draws. For n = 3 the threshold is 1, so only a low half of 0 is redrawn.
    if (low < n) {
        uint32_t threshold = (0u - n) % n;
        while (low < threshold) {
            m = uint64_t(generator.Next()) * n;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<uint32_t>(m >> 32);
}

} // namespace

void SeedRandom(uint64_t seed) {
    generator.Seed(seed);
    seeded = true;
}

void RandomizeFromClock() {
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    // Shifting the wall clock keeps two equal counts from cancelling to zero.
    SeedRandom(static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(wall) << 1));
}

void SetRandomSource(std::function<uint32_t(uint32_t)> source) {
    replacement = std::move(source);
}

uint32_t Random(uint32_t n) {
    // A set replacement answers every call, including n = 0, and never seeds the generator.
    if (replacement) {
        return replacement(n);
    }
    if (n == 0) {
        return 0;
    }
    if (!seeded) {
        RandomizeFromClock();
    }
    return Bounded(n);
}
