// Reading VmRSS from /proc/self/status.
#include "process_memory.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

// The first line starting with "VmRSS:" decides the result: blanks and tabs are skipped, then a
// decimal number must be followed by exactly " kB" to the line's end. "VmRSS:\t 5120 kB" gives
// 5120, while "VmRSS: 5120 MB" or a line with no digits gives nothing. When no such line exists,
// the result is also nothing.
std::optional<uint64_t> ParseResidentKiB(std::string_view status) {
    constexpr std::string_view key = "VmRSS:";
    std::size_t start = 0;
    while (start < status.size()) {
        std::size_t end = status.find('\n', start);
        // A last line without a newline runs to the end of the text.
        if (end == std::string_view::npos) {
            end = status.size();
        }
        std::string_view line = status.substr(start, end - start);
        start = end + 1;
        if (line.substr(0, key.size()) != key) {
            continue;
        }
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        uint64_t value = 0;
        auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error != std::errc() || rest == line.data() ||
            std::string_view(rest, line.data() + line.size() - rest) != " kB") {
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

std::optional<uint64_t> ResidentKiB() {
    // Plain reads into a buffer on the stack: the reading itself allocates nothing, so it does
    // not change the figure it reports.
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    char buffer[8192];
    std::size_t length = 0;
    // Reads until end of file, an error, or a full buffer; anything past 8192 bytes is dropped, so
    // a VmRSS line beyond that point reads as missing.
    while (length < sizeof buffer) {
        ssize_t n = ::read(fd, buffer + length, sizeof buffer - length);
        // A read broken by a signal is retried instead of ending the loop.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ParseResidentKiB(std::string_view(buffer, length));
}
