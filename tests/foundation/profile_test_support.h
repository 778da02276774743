// Helpers shared by the settings-file reliability tests: a small deterministic random source and
// a scope that puts other system calls into the settings writer and restores the real ones.
#pragma once

#include "foundation/profile_calls.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// splitmix64: the same numbers from the same seed with every compiler and library.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : State(seed) {}
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, n).
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
    // True with a chance of percent in a hundred.
    bool Chance(unsigned percent) { return Below(100) < percent; }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }

private:
    uint64_t State;
};

// Puts calls into the settings writer for the life of the scope.
class TFileCallsScope {
public:
    explicit TFileCallsScope(profile_detail::TFileCalls calls) {
        profile_detail::FileCalls() = calls;
    }
    ~TFileCallsScope() { profile_detail::FileCalls() = profile_detail::SystemFileCalls(); }
    TFileCallsScope(const TFileCallsScope&) = delete;
    TFileCallsScope& operator=(const TFileCallsScope&) = delete;
};

// The real calls with fsync left out: for tests about the bytes of a file, where waiting for the
// disk would only cost time.
inline profile_detail::TFileCalls CallsWithoutFsync() {
    profile_detail::TFileCalls calls = profile_detail::SystemFileCalls();
    calls.Fsync = [](int) { return 0; };
    return calls;
}

// A folder in memory when the system has one (/dev/shm), else none (the temporary folder): for
// tests that write many files and care for their bytes, not for the disk. Renaming over a file
// on ext4 starts writing it out, which would make them wait for the disk all the same.
inline std::filesystem::path MemoryFolder() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return {};
}

// A count from the environment, for runs that want more or fewer cases than the default.
inline size_t CountFromEnvironment(const char* name, size_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 10);
    return (end != nullptr && *end == '\0' && n > 0) ? static_cast<size_t>(n) : fallback;
}
