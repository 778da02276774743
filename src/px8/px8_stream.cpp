// The checked file and memory streams of the sprite library.
#include "px8/px8_stream.h"

#include "px8/px8_exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void TPX8Stream::ReadBuffer(void* buffer, std::size_t count, const char* operation) {
    const int64_t start = Position();
    if (ReadSome(buffer, count) != count) {
        throw PX8Exception(std::string(operation) + ": unexpected end of file at offset " +
                           std::to_string(start));
    }
}

uint8_t TPX8Stream::ReadByte(const char* operation) {
    uint8_t b = 0;
    ReadBuffer(&b, 1, operation);
    return b;
}

uint16_t TPX8Stream::ReadUInt16(const char* operation) {
    uint8_t b[2];
    ReadBuffer(b, 2, operation);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TPX8Stream::ReadUInt32(const char* operation) {
    uint8_t b[4];
    ReadBuffer(b, 4, operation);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

TPX8FileStream::TPX8FileStream(const std::string& fileName) {
    // Opened without waiting: a pipe named as the file would otherwise hold the open until
    // something writes to it. Only a plain file is read; a folder opens fine on Linux but every
    // read fails, so it is refused at once too.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw PX8Exception("Open: cannot open \"" + fileName + "\": " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        throw PX8Exception("Open: \"" + fileName + "\" is not a file");
    }
    File = ::fdopen(fd, "rb");
    if (File == nullptr) {
        const int error = errno;
        ::close(fd);
        throw PX8Exception("Open: cannot open \"" + fileName + "\": " + std::strerror(error));
    }
    // Unbuffered: reads are few and large, and a file changed under an open library must be
    // seen as it is now, not as an earlier read left it in a buffer.
    std::setvbuf(File, nullptr, _IONBF, 0);
}

TPX8FileStream::~TPX8FileStream() {
    if (File != nullptr) {
        std::fclose(File);
    }
}

int64_t TPX8FileStream::Size() const {
    struct stat info {};
    if (fstat(fileno(File), &info) != 0) {
        return 0;
    }
    return static_cast<int64_t>(info.st_size);
}

int64_t TPX8FileStream::Position() const {
    return static_cast<int64_t>(std::ftell(File));
}

void TPX8FileStream::Seek(int64_t position) {
    std::fseek(File, static_cast<long>(position < 0 ? 0 : position), SEEK_SET);
}

std::size_t TPX8FileStream::ReadSome(void* buffer, std::size_t count) {
    return std::fread(buffer, 1, count, File);
}

std::size_t TPX8MemoryStream::ReadSome(void* buffer, std::size_t count) {
    const int64_t size = Size();
    if (Pos >= size) {
        return 0;
    }
    const std::size_t available = static_cast<std::size_t>(size - Pos);
    const std::size_t n = count < available ? count : available;
    if (n > 0) {
        std::memcpy(buffer, Data.data() + Pos, n);
    }
    Pos += static_cast<int64_t>(n);
    return n;
}
