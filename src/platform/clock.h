// The millisecond tick count: a steady clock cut to unsigned 32 bits, wrapping every 49.7 days.
#pragma once

#include <chrono>
#include <cstdint>

// The tick count at a moment of the steady clock; callers compare ticks by unsigned subtraction,
// which stays right across the wrap.
inline uint32_t TickCountAt(std::chrono::steady_clock::time_point when) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

inline uint32_t GetTickCount() {
    return TickCountAt(std::chrono::steady_clock::now());
}
