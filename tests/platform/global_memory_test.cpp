// Tests of the movable memory blocks: the four band conditions, locking, resizing, bad handles.
#include "platform/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Restores normal allocation even when a test fails half-way.
struct FailureGuard {
    // Passing -1 turns failure injection off again. The destructor runs on every way out of the
    // test, including an ASSERT that returns early, so later tests allocate normally.
    ~FailureGuard() { GlobalFailAllocationsAfter(-1); }
};

// Returns true for n == 0 without reading p.
bool AllBytesAre(const void* p, size_t n, unsigned char value) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i] != value) {
            return false;
        }
    }
    return true;
}

TEST(GlobalMemory, AllocateWithEachFlagSet) {
    struct Case {
        uint32_t flags;
        size_t bytes;
        uint32_t expectedFlags;
    };
    // The flags read back hold only GMEM_DISCARDABLE and a lock count of zero. The last case takes
    // exactly kGlobalMaxBlockBytes, the largest size accepted; one byte more is refused in the
    // next test.
    const Case cases[] = {
        {GMEM_MOVEABLE, 100, 0},
        {GHND, 61440, 0},
        {GMEM_MOVEABLE | GMEM_DISCARDABLE, 8, GMEM_DISCARDABLE},
        {GMEM_FIXED, 1, 0},
        {GMEM_MOVEABLE, kGlobalMaxBlockBytes, 0},
    };
    for (const Case& c : cases) {
        // Tags each failure with the flag value, since the loop would otherwise not show which
        // case failed.
        SCOPED_TRACE(c.flags);
        HGLOBAL h = GlobalAlloc(c.flags, c.bytes);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalFlags(h), c.expectedFlags);
        EXPECT_EQ(GlobalSize(h), c.bytes);
        void* p = GlobalLock(h);
        ASSERT_NE(p, nullptr);
        // Blocks start zeroed under every flag set, not only under GHND.
        EXPECT_TRUE(AllBytesAre(p, c.bytes, 0));
        std::memset(p, 0xAB, c.bytes); // the whole block is writable (checked under ASan)
        // A single lock brings the count back to zero here, and unlock reports that with false.
        EXPECT_FALSE(GlobalUnlock(h));
        // GlobalFree gives nullptr on success and hands the handle back on failure.
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
}

TEST(GlobalMemory, RefusedAllocations) {
    // Taking the count first makes the check at the end independent of blocks left by other tests,
    // and it shows that refused calls leave nothing behind.
    const size_t live = GlobalLiveBlocks();
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, kGlobalMaxBlockBytes + 1), nullptr);
    // The largest size_t value is refused like any size above the maximum.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, size_t(-1)), nullptr);
    // GlobalAlloc refuses GMEM_MODIFY and GMEM_DISCARDED.
    EXPECT_EQ(GlobalAlloc(GMEM_MODIFY | GMEM_MOVEABLE, 8), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_DISCARDED, 8), nullptr);
    EXPECT_EQ(GlobalLiveBlocks(), live);
}

// The life of an unloaded band: an 8-byte discardable block resized to 0 is discarded, cannot be
// locked, and comes back to life when it is given a size again.
TEST(GlobalMemory, ResizeToZeroDiscardsAndResizeUpRestores) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 8);
    ASSERT_NE(h, nullptr);
    // The handle is kept, and the same handle is returned, even though the block now has no
    // storage.
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE | GMEM_DISCARDED);
    EXPECT_EQ(GlobalSize(h), 0u);
    // The failed lock must not raise the count, as the next two checks show.
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

    // Dropping the discardable attribute keeps the block discarded.
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_MOVEABLE), h);
    // Under GMEM_MODIFY the size argument is ignored, and leaving out GMEM_DISCARDABLE clears that
    // attribute.
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDED);

    // Storage comes back zero-filled and the discarded bit clears. The flags read 0 because the
    // discardable attribute was dropped above.
    EXPECT_EQ(GlobalReAlloc(h, 300, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(GlobalSize(h), 300u);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllBytesAre(p, 300, 0));
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ModifyChangesOnlyTheDiscardableAttribute) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcd", 4);
    // Attributes may change while the block is locked: nothing moves.
    EXPECT_EQ(GlobalReAlloc(h, 9999, GMEM_MODIFY | GMEM_DISCARDABLE), h);
    EXPECT_EQ(GlobalFlags(h), 1u | GMEM_DISCARDABLE);
    EXPECT_EQ(GlobalSize(h), 4u);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalFlags(h), 1u);
    // p is still valid, because changing attributes does not move the block.
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(GlobalMemory, ResizeKeepsContentsAndZeroFillsGrowth) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    std::memcpy(p, "drelk!", 6);
    GlobalUnlock(h);

    // Shrinking to 4 and growing to 10 keeps the first four bytes. The six new bytes must read
    // zero, so the two bytes cut off by the shrink are not brought back from old storage.
    ASSERT_EQ(GlobalReAlloc(h, 4, GMEM_MOVEABLE), h);
    ASSERT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), h);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "drel", 4), 0);
    EXPECT_TRUE(AllBytesAre(p + 4, 6, 0)) << "bytes cut off by the shrink must not come back";
    GlobalUnlock(h);

    // Too large: refused, the block is unchanged.
    EXPECT_EQ(GlobalReAlloc(h, kGlobalMaxBlockBytes + 1, GMEM_MOVEABLE), nullptr);
    // A refused resize leaves the old size and the handle usable.
    EXPECT_EQ(GlobalSize(h), 10u);
    GlobalFree(h);
}

TEST(GlobalMemory, LockedBlockIsNeitherResizedNorDiscarded) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 16);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    std::memset(p, 7, 16);
    // While the lock count is 1, both discarding (size 0) and resizing are refused with nullptr.
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 32, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalFlags(h), 1u | GMEM_DISCARDABLE);
    EXPECT_TRUE(AllBytesAre(p, 16, 7));
    EXPECT_FALSE(GlobalUnlock(h));
    // The same discard succeeds once the count is back to zero.
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    GlobalFree(h);
}

TEST(GlobalMemory, LocksAreCounted) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    void* first = GlobalLock(h);
    // A second lock gives the same address and raises the count to 2.
    EXPECT_EQ(GlobalLock(h), first);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    // Unlock returns true while the count is still above zero, and false once it reaches zero.
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h)) << "unlocking an unlocked block changes nothing";
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

    // The count fits the flag byte; a lock past it is refused rather than wrapping.
    for (int i = 0; i < 255; ++i) {
        // Starting from zero, 255 locks bring the count to its highest value.
        ASSERT_EQ(GlobalLock(h), first);
    }
    // The 256th lock fails and leaves the count at 255.
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 255u);
    GlobalFree(h);
}

TEST(GlobalMemory, ZeroByteAllocationIsLiveNotDiscarded) {
    // Unlike resizing to 0, allocating 0 bytes gives a live block that can be locked.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_NE(GlobalLock(h), nullptr);
    GlobalUnlock(h);
    // Resizing to 0 without the movable flag keeps it live as well.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 5);
    // With no GMEM_MOVEABLE in the resize flags, a size of 0 shrinks the block but does not
    // discard it.
    EXPECT_EQ(GlobalReAlloc(g, 0, 0), g);
    EXPECT_EQ(GlobalFlags(g) & GMEM_DISCARDED, 0u);
    GlobalFree(g);
    GlobalFree(h);
}

TEST(GlobalMemory, WrongAndFreedHandlesAreRefused) {
    HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_EQ(GlobalFree(freed), nullptr);
    HGLOBAL later = GlobalAlloc(GMEM_MOVEABLE, 4);
    // Handles are not reused after a free, which is what lets a stale handle be recognised below.
    EXPECT_NE(later, freed) << "a freed handle must not be handed out again";

    int local = 0;
    // The handles tried are one already freed, a pointer to a stack variable, a made-up address,
    // and a live handle shifted by one byte.
    const HGLOBAL wrong[] = {freed, reinterpret_cast<HGLOBAL>(&local),
                             reinterpret_cast<HGLOBAL>(uintptr_t(0x123450)),
                             reinterpret_cast<HGLOBAL>(reinterpret_cast<uintptr_t>(later) + 1)};
    for (HGLOBAL h : wrong) {
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_FALSE(GlobalUnlock(h));
        // A bad handle reports GMEM_INVALID_HANDLE rather than 0, which would be read as a live
        // block with no flags.
        EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalSize(h), 0u);
        EXPECT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY), nullptr);
        EXPECT_EQ(GlobalFree(h), h);
    }
    EXPECT_EQ(GlobalFlags(nullptr), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    // The live block must come through all the refused calls unchanged.
    EXPECT_EQ(GlobalFlags(later), 0u) << "refusing wrong handles must not touch live ones";
    GlobalFree(later);
}

TEST(GlobalMemory, FreeingReleasesEveryBlock) {
    const size_t live = GlobalLiveBlocks();
    std::vector<HGLOBAL> handles;
    for (uint32_t flags : {GMEM_MOVEABLE, GHND, GMEM_MOVEABLE | GMEM_DISCARDABLE}) {
        handles.push_back(GlobalAlloc(flags, 64));
    }
    // Discarded and locked blocks still count as live and must still be freed.
    GlobalReAlloc(handles[2], 0, GMEM_MOVEABLE);
    GlobalLock(handles[0]); // a locked block can still be freed
    EXPECT_EQ(GlobalLiveBlocks(), live + 3);
    for (HGLOBAL h : handles) {
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
    EXPECT_EQ(GlobalLiveBlocks(), live);
}

TEST(GlobalMemory, InjectedAllocationFailures) {
    FailureGuard guard;
    HGLOBAL unloaded = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 8);
    GlobalReAlloc(unloaded, 0, GMEM_MOVEABLE);
    // One more allocation is allowed, then every allocation fails. So ok succeeds, the next
    // GlobalAlloc fails, and reviving the discarded block, which needs storage, fails and leaves
    // it discarded.
    GlobalFailAllocationsAfter(1);
    HGLOBAL ok = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr);
    EXPECT_EQ(GlobalReAlloc(unloaded, 8, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalFlags(unloaded), GMEM_DISCARDABLE | GMEM_DISCARDED);
    // Discarding and attribute changes need no storage and still work.
    EXPECT_EQ(GlobalReAlloc(ok, 0, GMEM_MOVEABLE), ok);
    EXPECT_EQ(GlobalReAlloc(ok, 0, GMEM_MODIFY | GMEM_DISCARDABLE), ok);
    GlobalFailAllocationsAfter(-1);
    // With injection off, the same revival succeeds.
    EXPECT_EQ(GlobalReAlloc(unloaded, 8, GMEM_MOVEABLE), unloaded);
    GlobalFree(ok);
    GlobalFree(unloaded);
}

} // namespace
