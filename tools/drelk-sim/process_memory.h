// The resident memory of the running process, as the kernel reports it in /proc/self/status.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The VmRSS figure of a /proc/PID/status text in KiB; nothing when the line is missing or is not
// "VmRSS:", blanks, a decimal number and " kB".
std::optional<uint64_t> ParseResidentKiB(std::string_view status);

// The running process's VmRSS in KiB; nothing where /proc cannot be read.
std::optional<uint64_t> ResidentKiB();
