// Movable memory blocks behind handles: the GlobalAlloc family the image bands are kept in.
#pragma once

#include <cstddef>
#include <cstdint>

// A handle is an opaque value, never an address: a wrong, stale or freed handle is looked up in
// the handle table and refused, so misuse gives a failure result instead of a wild access.
struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

constexpr uint32_t GMEM_FIXED = 0x0000;
constexpr uint32_t GMEM_MOVEABLE = 0x0002;
constexpr uint32_t GMEM_ZEROINIT = 0x0040;
constexpr uint32_t GMEM_MODIFY = 0x0080;
constexpr uint32_t GMEM_DISCARDABLE = 0x0100;
constexpr uint32_t GMEM_DISCARDED = 0x4000;
constexpr uint32_t GMEM_INVALID_HANDLE = 0x8000;
constexpr uint32_t GMEM_LOCKCOUNT = 0x00FF;
constexpr uint32_t GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// The largest block handed out. Band blocks are sized by 16-bit values, so nothing larger is
// ever legitimate; refusing it keeps a corrupt size read from a file from reserving gigabytes.
constexpr size_t kGlobalMaxBlockBytes = 0xFFFF;

// Allocates a block; flags combine GMEM_MOVEABLE, GMEM_ZEROINIT and GMEM_DISCARDABLE. Every block
// is movable (reached through its handle) and its storage starts zero-filled. A block of 0 bytes
// is live, not discarded: only GlobalReAlloc to 0 bytes discards. Returns null on failure
// (unknown flag bits, more than kGlobalMaxBlockBytes, memory exhausted).
HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);

// Without GMEM_MODIFY: resizes the block, keeping its contents up to the smaller size and
// zero-filling the rest; a discarded block gets fresh zeroed storage. Resizing to 0 bytes with
// GMEM_MOVEABLE discards the block (the handle stays valid, its storage is gone).
// With GMEM_MODIFY: only the discardable attribute changes (set when GMEM_DISCARDABLE is given,
// cleared otherwise) and bytes is ignored.
// Returns the same handle, or null on failure. A locked block is neither resized nor discarded
// (null), because that would leave the caller's address dangling.
HGLOBAL GlobalReAlloc(HGLOBAL handle, size_t bytes, uint32_t flags);

// Locks the block and returns its address, counting the lock; null for a discarded block or
// a wrong handle. The address stays valid until the matching unlock.
void* GlobalLock(HGLOBAL handle);

// Drops one lock; returns whether the block is still locked afterwards. Unlocking a block that
// is not locked, or a wrong handle, changes nothing and returns false.
bool GlobalUnlock(HGLOBAL handle);

// The lock count (low byte) plus GMEM_DISCARDABLE and GMEM_DISCARDED; GMEM_INVALID_HANDLE for a
// wrong handle.
uint32_t GlobalFlags(HGLOBAL handle);

// The block's size in bytes; 0 for a discarded block or a wrong handle.
size_t GlobalSize(HGLOBAL handle);

// Frees the block, locked or not; returns null on success and the handle itself when it is
// wrong or already freed. A freed handle is never handed out again.
HGLOBAL GlobalFree(HGLOBAL handle);

// For tests: the number of handles not yet freed, so leaks show up.
size_t GlobalLiveBlocks();

// For tests: let the next `successes` allocations (GlobalAlloc, and GlobalReAlloc calls that
// need new storage) succeed and fail every one after that; a negative value never fails.
void GlobalFailAllocationsAfter(int32_t successes);
