// The handle table behind the movable memory blocks.
#include "platform/global_memory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct TBlock {
    // One byte more than asked, so that a live block of 0 bytes still has an address to lock.
    std::unique_ptr<std::byte[]> Storage;
    size_t Size = 0;
    uint32_t Locks = 0;
    bool Discardable = false;
    bool Discarded = false;
};

struct TTable {
    std::mutex Mutex;
    std::unordered_map<uintptr_t, TBlock> Blocks;
    // Handles count up and are never reused, so a freed handle stays wrong for good.
    uintptr_t NextId = 1;
    int32_t AllocationsLeft = -1;
};

// Never destroyed, so that a block freed by some other static object's destructor at exit
// still finds its table.
TTable& Table() {
    static TTable* table = new TTable;
    return *table;
}

// The handle's bits are shifted so that a small integer or a real address is unlikely to
// collide with a handle by accident.
HGLOBAL ToHandle(uintptr_t id) {
    return reinterpret_cast<HGLOBAL>(id << 4);
}
uintptr_t ToId(HGLOBAL handle) {
    return reinterpret_cast<uintptr_t>(handle) >> 4;
}

TBlock* Find(TTable& table, HGLOBAL handle) {
    if (handle == nullptr || (reinterpret_cast<uintptr_t>(handle) & 0xF) != 0) {
        return nullptr;
    }
    auto it = table.Blocks.find(ToId(handle));
    return it == table.Blocks.end() ? nullptr : &it->second;
}

std::unique_ptr<std::byte[]> NewStorage(TTable& table, size_t bytes) {
    if (bytes > kGlobalMaxBlockBytes) {
        return nullptr;
    }
    if (table.AllocationsLeft == 0) {
        return nullptr;
    }
    std::unique_ptr<std::byte[]> storage(new (std::nothrow) std::byte[bytes + 1]());
    if (storage && table.AllocationsLeft > 0) {
        --table.AllocationsLeft;
    }
    return storage;
}

constexpr uint32_t kAllocFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DISCARDABLE;
constexpr uint32_t kReAllocFlags = kAllocFlags | GMEM_MODIFY;

} // namespace

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes) {
    if ((flags & ~kAllocFlags) != 0) {
        return nullptr;
    }
    TTable& table = Table();
    std::lock_guard guard(table.Mutex);
    std::unique_ptr<std::byte[]> storage = NewStorage(table, bytes);
    if (!storage) {
        return nullptr;
    }
    const uintptr_t id = table.NextId++;
    TBlock& block = table.Blocks[id];
    block.Storage = std::move(storage);
    block.Size = bytes;
    block.Discardable = (flags & GMEM_DISCARDABLE) != 0;
    return ToHandle(id);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, size_t bytes, uint32_t flags) {
    if ((flags & ~kReAllocFlags) != 0) {
        return nullptr;
    }
    TTable& table = Table();
    std::lock_guard guard(table.Mutex);
    TBlock* block = Find(table, handle);
    if (block == nullptr) {
        return nullptr;
    }
    if ((flags & GMEM_MODIFY) != 0) {
        block->Discardable = (flags & GMEM_DISCARDABLE) != 0;
        return handle;
    }
    if (block->Locks != 0) {
        return nullptr;
    }
    if (bytes == 0 && (flags & GMEM_MOVEABLE) != 0) {
        block->Storage.reset();
        block->Size = 0;
        block->Discarded = true;
        return handle;
    }
    if (!block->Discarded && bytes == block->Size) {
        return handle;
    }
    std::unique_ptr<std::byte[]> storage = NewStorage(table, bytes);
    if (!storage) {
        return nullptr;
    }
    if (!block->Discarded) {
        std::memcpy(storage.get(), block->Storage.get(), std::min(bytes, block->Size));
    }
    block->Storage = std::move(storage);
    block->Size = bytes;
    block->Discarded = false;
    return handle;
}

void* GlobalLock(HGLOBAL handle) {
    TTable& table = Table();
    std::lock_guard guard(table.Mutex);
    TBlock* block = Find(table, handle);
    // The count is reported in one byte; refusing past it keeps GlobalFlags truthful.
    if (block == nullptr || block->Discarded || block->Locks == GMEM_LOCKCOUNT) {
        return nullptr;
    }
    ++block->Locks;
    return block->Storage.get();
}

bool GlobalUnlock(HGLOBAL handle) {
    TTable& table = Table();
    std::lock_guard guard(table.Mutex);
    TBlock* block = Find(table, handle);
    if (block == nullptr || block->Locks == 0) {
        return false;
    }
    --block->Locks;
    return block->Locks != 0;
}

uint32_t GlobalFlags(HGLOBAL handle) {
    TTable& table = Table();
    std::lock_guard guard(table.Mutex);
    const TBlock* block = Find(table, handle);
    if (block == nullptr) {
        return GMEM_INVALID_HANDLE;
    }
    return block->Locks | (block->Discardable ? GMEM_DISCARDABLE : 0) |
           (block->Discarded ? GMEM_DISCARDED : 0);
}

size_t GlobalSize(HGLOBAL handle) {
    TTable& table = Table();
    std::lock_guard guard(table.Mutex);
    const TBlock* block = Find(table, handle);
    return block == nullptr ? 0 : block->Size;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    TTable& table = Table();
    std::lock_guard guard(table.Mutex);
    if (Find(table, handle) == nullptr) {
        return handle;
    }
    table.Blocks.erase(ToId(handle));
    return nullptr;
}

size_t GlobalLiveBlocks() {
    TTable& table = Table();
    std::lock_guard guard(table.Mutex);
    return table.Blocks.size();
}

void GlobalFailAllocationsAfter(int32_t successes) {
    TTable& table = Table();
    std::lock_guard guard(table.Mutex);
    table.AllocationsLeft = successes < 0 ? -1 : successes;
}
