// A fixed array indexed from 1, as the board (lanes 1..8, rows 1..7) and the players (1, 2) are.
#pragma once

#include <array>
#include <cstddef>

template <typename T, std::size_t N>
struct OneBased {
    std::array<T, N> Items{};

    T& operator[](std::size_t i) { return Items[i - 1]; }
    const T& operator[](std::size_t i) const { return Items[i - 1]; }

    friend bool operator==(const OneBased&, const OneBased&) = default;
};
