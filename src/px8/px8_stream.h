// TPX8Stream and its file and memory forms: the checked byte source the library reads records from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The library file is outside input, so every read states how many bytes it needs and a short
// read is an exception naming the operation, never a partly filled buffer.
class TPX8Stream {
public:
    virtual ~TPX8Stream() = default;

    // Size of the data now (a file may change under an open library).
    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    // Absolute positioning; a position past the end makes the next read fail.
    virtual void Seek(int64_t position) = 0;

    // Reads exactly count bytes or raises "<operation>: unexpected end of file at offset N".
    void ReadBuffer(void* buffer, std::size_t count, const char* operation);
    uint8_t ReadByte(const char* operation);
    uint16_t ReadUInt16(const char* operation);
    uint32_t ReadUInt32(const char* operation);

protected:
    // Reads up to count bytes and returns how many were read.
    virtual std::size_t ReadSome(void* buffer, std::size_t count) = 0;
};

class TPX8FileStream : public TPX8Stream {
public:
    // Opens for reading only; other programs may read or write the file meanwhile.
    explicit TPX8FileStream(const std::string& fileName);
    ~TPX8FileStream() override;
    TPX8FileStream(const TPX8FileStream&) = delete;
    TPX8FileStream& operator=(const TPX8FileStream&) = delete;

    int64_t Size() const override;
    int64_t Position() const override;
    void Seek(int64_t position) override;

protected:
    std::size_t ReadSome(void* buffer, std::size_t count) override;

private:
    std::FILE* File = nullptr;
};

class TPX8MemoryStream : public TPX8Stream {
public:
    explicit TPX8MemoryStream(std::vector<uint8_t> data) : Data(std::move(data)) {}

    int64_t Size() const override { return static_cast<int64_t>(Data.size()); }
    int64_t Position() const override { return Pos; }
    void Seek(int64_t position) override { Pos = position < 0 ? 0 : position; }

protected:
    std::size_t ReadSome(void* buffer, std::size_t count) override;

private:
    std::vector<uint8_t> Data;
    int64_t Pos = 0;
};
