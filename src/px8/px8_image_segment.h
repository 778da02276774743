// TPX8ImageSegment: one band of an image, a movable memory block that is empty, unloaded, stored or
// rows.
#pragma once

#include "platform/global_memory.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class TPX8Image;
class TPX8Stream;

class TPX8ImageSegment {
public:
    // The largest rows block: block sizes are 16-bit values and rows never exceed this.
    static constexpr uint32_t MaxSegmentBytes = 65280;

    TPX8ImageSegment(TPX8Image* owner, uint16_t index);
    virtual ~TPX8ImageSegment();
    TPX8ImageSegment(const TPX8ImageSegment&) = delete;
    TPX8ImageSegment& operator=(const TPX8ImageSegment&) = delete;

    // The three header bytes: run escape, triple escape, flags.
    void ReadHeader(TPX8Stream& stream);
    // Leaves a discarded block behind, so that the first Lock knows to read the segment.
    void MarkUnloaded(uint16_t size);
    void Allocate(uint32_t bytes, uint32_t flags);
    void FreeBuffer();
    // Hands the block (loaded first if need be) to the caller, who frees it.
    HGLOBAL DetachBuffer();

    // Idempotent: a second Lock returns the same address and one Unlock releases. An unloaded
    // segment is read from the file first. Null when the platform cannot lock the block.
    uint8_t* Lock();
    void Unlock();
    void ForceUnlock();

    std::pair<uint8_t, uint8_t> GetEscapes() const { return {RunEscape, TripleEscape}; }
    bool IsEncoded() const;

    // Turns the stored data into rows; nothing when the Encoded flag is clear.
    void Decode(uint16_t width, uint16_t height);
    // The run stream of a RunsOnly segment; storedSize bounds every read.
    void DecodeRunsOnly(const uint8_t* stored, std::size_t storedSize, uint8_t* base, uint32_t rows,
                        uint16_t width);

    // Band geometry. A size whose rows cannot be held in segments (a stride above MaxSegmentBytes)
    // or an empty size gives 0 rows and 0 segments.
    static uint32_t SegmentRows(uint32_t width, uint32_t height, uint32_t i);
    static uint32_t SegmentBytes(uint32_t width, uint32_t height, uint32_t i);
    static uint32_t CountSegments(uint32_t width, uint32_t height);
    // Whether the size can be held: 1 to 255 bands that cover every row, none above the block
    // limit. The band formula stops covering the rows exactly only far beyond 255 bands.
    static bool FitsInSegments(uint32_t width, uint32_t height);
    static uint8_t* LineAddress(uint8_t* base, uint32_t stride, uint32_t x, uint32_t row) {
        return base + static_cast<std::size_t>(stride) * row + x;
    }

    // Header bytes in file order.
    uint8_t RunEscape = 0;
    uint8_t TripleEscape = 0;
    uint8_t Flags = 0;
    HGLOBAL Buffer = nullptr;
    uint8_t* Address = nullptr;
    uint16_t Index = 0;
    uint16_t Size = 0;
    TPX8Image* Owner = nullptr;
    bool Hold = false;
};
