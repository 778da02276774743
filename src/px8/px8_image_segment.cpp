// TPX8ImageSegment: band memory, lazy loading through the owning image, band geometry and Decode.
#include "px8/px8_image_segment.h"

#include "px8/px8_exception.h"
#include "px8/px8_image.h"
#include "px8/px8_line_coding.h"
#include "px8/px8_stream.h"

// Nothing is allocated here: until Allocate or MarkUnloaded runs, Buffer is null and Lock raises.
TPX8ImageSegment::TPX8ImageSegment(TPX8Image* owner, uint16_t index) : Index(index), Owner(owner) {}

TPX8ImageSegment::~TPX8ImageSegment() {
    FreeBuffer();
}

void TPX8ImageSegment::ReadHeader(TPX8Stream& stream) {
    uint8_t bytes[3];
    stream.ReadBuffer(bytes, sizeof bytes, "ReadHeader");
    RunEscape = bytes[0];
    TripleEscape = bytes[1];
    Flags = bytes[2];
}

bool TPX8ImageSegment::IsEncoded() const {
    return (Flags & PX8FlagEncoded) != 0;
}

void TPX8ImageSegment::MarkUnloaded(uint16_t size) {
    FreeBuffer();
    // A discardable block reallocated to zero bytes with GMEM_MOVEABLE is marked discarded, which
    // Lock reads as a segment still in the file; Size keeps the stored byte count.
    Buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 8);
    if (Buffer == nullptr) {
        throw PX8Exception("Allocate: out of memory");
    }
    GlobalReAlloc(Buffer, 0, GMEM_MOVEABLE);
    Size = size;
}

void TPX8ImageSegment::Allocate(uint32_t bytes, uint32_t flags) {
    FreeBuffer();
    Buffer = GlobalAlloc(flags, bytes);
    if (Buffer == nullptr) {
        throw PX8Exception("Allocate: out of memory");
    }
    Size = static_cast<uint16_t>(bytes);
}

void TPX8ImageSegment::FreeBuffer() {
    // The block is unlocked before it is freed, even when held, and the Encoded flag goes with it
    // since no stored data remains.
    ForceUnlock();
    Flags = static_cast<uint8_t>(Flags & ~PX8FlagEncoded);
    if (Buffer != nullptr) {
        GlobalFree(Buffer);
        Buffer = nullptr;
        Size = 0;
    }
}

HGLOBAL TPX8ImageSegment::DetachBuffer() {
    if (Buffer != nullptr) {
        // Loading an unloaded segment replaces its block, so the block is taken only after.
        Lock();
        Unlock();
        // With GMEM_MODIFY the call changes only the block's attributes; its size and contents
        // stay as they are for the caller.
        GlobalReAlloc(Buffer, 0, GMEM_MODIFY | GMEM_MOVEABLE);
    }
    HGLOBAL block = Buffer;
    Buffer = nullptr;
    Size = 0;
    Flags = static_cast<uint8_t>(Flags & ~PX8FlagEncoded);
    return block;
}

uint8_t* TPX8ImageSegment::Lock() {
    if (Buffer == nullptr) {
        throw PX8Exception("Segment Lock: segment buffer not allocated");
    }
    // Only the first Lock calls GlobalLock, so the platform lock count stays at one however many
    // Locks come before the Unlock.
    if (Address == nullptr) {
        Address = static_cast<uint8_t*>(GlobalLock(Buffer));
    }
    // A null address from a block flagged discarded means its rows are not in memory, so the
    // owning image reads the segment again by its index.
    if (Address == nullptr && (GlobalFlags(Buffer) & GMEM_DISCARDED) != 0) {
        Owner->LoadSegment(static_cast<uint8_t>(Index));
        // Buffer and Address are tested again after the load, so a null block is not locked and a
        // block already locked is not locked twice.
        if (Buffer != nullptr && Address == nullptr) {
            Address = static_cast<uint8_t*>(GlobalLock(Buffer));
        }
    }
    return Address;
}

void TPX8ImageSegment::Unlock() {
    if (Buffer != nullptr && Address != nullptr && !Hold) {
        GlobalUnlock(Buffer);
        Address = nullptr;
    }
}

void TPX8ImageSegment::ForceUnlock() {
    Hold = false;
    Unlock();
}

void TPX8ImageSegment::DecodeRunsOnly(const uint8_t* stored, std::size_t storedSize, uint8_t* base,
                                      uint32_t rows, uint16_t width) {
    DecodeRunsOnlyRows(stored, storedSize, RunEscape, base, rows, width,
                       TPX8Image::RowStride(width));
}

void TPX8ImageSegment::Decode(uint16_t width, uint16_t height) {
    if (!IsEncoded()) {
        return;
    }
    // Flags and Size are copied first because DetachBuffer clears the Encoded flag and zeroes
    // Size, and Allocate overwrites Size.
    const uint8_t flags = Flags;
    const std::size_t storedSize = Size;
    HGLOBAL stored = nullptr;
    const uint8_t* source = nullptr;
    // Runs on success and failure alike: frees the stored block, unlocking it first if it was
    // locked, and unlocks the new rows, which stay allocated unless the catch frees them.
    auto release = [&] {
        Flags = static_cast<uint8_t>(Flags & ~PX8FlagEncoded);
        if (stored != nullptr) {
            if (source != nullptr) {
                GlobalUnlock(stored);
            }
            GlobalFree(stored);
            stored = nullptr;
        }
        Unlock();
    };
    try {
        stored = DetachBuffer();
        if (stored == nullptr) {
            throw PX8Exception("Segment Lock: segment buffer not allocated");
        }
        source = static_cast<const uint8_t*>(GlobalLock(stored));
        // An empty stored block may not lock; that is an error only when there are bytes to read.
        if (source == nullptr && storedSize > 0) {
            throw PX8Exception("Decode: stored data cannot be locked");
        }
        Allocate(SegmentBytes(width, height, Index), GMEM_MOVEABLE | GMEM_DISCARDABLE);
        if (Lock() == nullptr) {
            throw PX8Exception("Decode: rows cannot be locked");
        }
        const uint32_t rows = SegmentRows(width, height, Index);
        if ((flags & PX8FlagRunsOnly) != 0) {
            DecodeRunsOnly(source, storedSize, Address, rows, width);
        } else {
            DecodeSegmentRows(source, storedSize, flags, RunEscape, TripleEscape, Address, rows,
                              width, TPX8Image::RowStride(width));
        }
        release();
    } catch (...) {
        release();
        FreeBuffer();
        throw;
    }
}

uint32_t TPX8ImageSegment::SegmentRows(uint32_t width, uint32_t height, uint32_t i) {
    const uint64_t stride = TPX8Image::RowStride(width);
    const uint64_t total = stride * height;
    if (total == 0 || stride > MaxSegmentBytes) {
        return 0;
    }
    // Example with stride 40000 and height 3: total 120000 gives k 2 and 2 rows, but 80000 exceeds
    // MaxSegmentBytes, so k becomes 3 with 1 row each, and band 2 gets 3 - 2 = 1 row.
    uint64_t k = (total + MaxSegmentBytes - 1) / MaxSegmentBytes;
    auto rowsFor = [&](uint64_t segments) { return (total / segments + stride - 1) / stride; };
    uint64_t rows = rowsFor(k);
    while (rows * stride > MaxSegmentBytes) {
        ++k;
        rows = rowsFor(k);
    }
    if (i + 1 < k) {
        return static_cast<uint32_t>(rows);
    }
    // Every index from k - 1 up gets this remainder, which is 0 when the earlier bands already
    // cover the height.
    const int64_t last = static_cast<int64_t>(height) - static_cast<int64_t>((k - 1) * rows);
    return last > 0 ? static_cast<uint32_t>(last) : 0;
}

uint32_t TPX8ImageSegment::SegmentBytes(uint32_t width, uint32_t height, uint32_t i) {
    return SegmentRows(width, height, i) * TPX8Image::RowStride(width);
}

uint32_t TPX8ImageSegment::CountSegments(uint32_t width, uint32_t height) {
    const uint64_t first = SegmentBytes(width, height, 0);
    if (first == 0) {
        return 0;
    }
    const uint64_t total = static_cast<uint64_t>(TPX8Image::RowStride(width)) * height;
    // Rounded up to whole first bands, e.g. stride 320 and height 400: 128000 over 64000 gives 2.
    return static_cast<uint32_t>((total + first - 1) / first);
}

bool TPX8ImageSegment::FitsInSegments(uint32_t width, uint32_t height) {
    const uint32_t count = CountSegments(width, height);
    if (count == 0 || count > 255) {
        return false;
    }
    const uint32_t first = SegmentRows(width, height, 0);
    const uint32_t last = SegmentRows(width, height, count - 1);
    // The last band may be shorter than the others but never longer, and together the bands must
    // give exactly height rows.
    return last > 0 && last <= first && first * (count - 1) + last == height;
}
