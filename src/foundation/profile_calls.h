// The system calls through which the settings writer changes files on disk, gathered so that
// tests can make one of them fail or observe it. Nothing else in the program replaces them.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace profile_detail {

struct TFileCalls {
    ssize_t (*Write)(int fd, const void* data, size_t size);
    int (*Fsync)(int fd);
    int (*Rename)(const char* from, const char* to);
};

// The calls in use, the system's own until a test puts others in.
TFileCalls& FileCalls();
// The system's own calls, for a test to put back or to pass on to.
TFileCalls SystemFileCalls();

} // namespace profile_detail
