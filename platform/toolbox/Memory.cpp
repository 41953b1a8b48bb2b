/*
 * Implements handles and pointers on top of the C heap. A handle owns two allocations, a small
 * master record and the block it points at, while a pointer is one allocation with its size stored
 * in front. Both get their memory through PlatformReallocBlock, where the limit set by
 * StMemoryLimit, shared by all threads, can refuse it. Results go into a per-thread error that
 * callers read with MemError, and the composite calls here rely on it between their own steps.
 */
#include "platform/toolbox/Memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>

namespace {

constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();
std::atomic<size_t> sLargestBlock{kNoLimit};
thread_local OSErr sMemError = noErr;

// A handle is the address of mBlock; the size sits beside it.
struct MasterPointer {
    char* mBlock;
    Size mSize;
};
static_assert(offsetof(MasterPointer, mBlock) == 0, "a Handle must point at the block pointer");

// The cast holds only because mBlock is the first member, which the assertion above guarantees.
MasterPointer* Master(Handle inHandle) { return reinterpret_cast<MasterPointer*>(inHandle); }

// Pointers carry their size in a header of 16 bytes, which keeps the block aligned.
constexpr size_t kPtrHeader = 16;

// A length of 0 gives a valid handle whose block is null; a null handle means failure, with the
// reason in sMemError.
Handle MakeHandle(Size inByteCount, bool inClear) {
    if (inByteCount < 0) {
        sMemError = paramErr;
        return nullptr;
    }
    auto* master = static_cast<MasterPointer*>(PlatformReallocBlock(nullptr, sizeof(MasterPointer)));
    if (master == nullptr) {
        sMemError = memFullErr;
        return nullptr;
    }
    master->mBlock = nullptr;
    master->mSize = inByteCount;
    if (inByteCount > 0) {
        master->mBlock = static_cast<char*>(PlatformReallocBlock(nullptr, size_t(inByteCount)));
        if (master->mBlock == nullptr) {
            // The master must not outlive the failed call, since no handle to it is returned.
            std::free(master);
            sMemError = memFullErr;
            return nullptr;
        }
        if (inClear) std::memset(master->mBlock, 0, size_t(inByteCount));
    }
    sMemError = noErr;
    return &master->mBlock;
}

Ptr MakePtr(Size inByteCount, bool inClear) {
    if (inByteCount < 0) {
        sMemError = paramErr;
        return nullptr;
    }
    // The header counts against the limit: with a limit of 100, a pointer gets at most 84 bytes
    // where a handle gets 100.
    auto* raw = static_cast<char*>(PlatformReallocBlock(nullptr, kPtrHeader + size_t(inByteCount)));
    if (raw == nullptr) {
        sMemError = memFullErr;
        return nullptr;
    }
    std::memcpy(raw, &inByteCount, sizeof(inByteCount));
    if (inClear) std::memset(raw + kPtrHeader, 0, size_t(inByteCount));
    sMemError = noErr;
    return raw + kPtrHeader;
}

}  // namespace

void* PlatformReallocBlock(void* inBlock, size_t inByteCount) {
    if (inByteCount > sLargestBlock.load()) return nullptr;
    // realloc with 0 bytes may free the block and return null, which callers would take for a lack
    // of memory, so at least one byte is asked for.
    return std::realloc(inBlock, inByteCount == 0 ? 1 : inByteCount);
}

// Limits may nest if they end in reverse order, as each puts back the one it found.
StMemoryLimit::StMemoryLimit(size_t inLargestBlock) : mPrevious(sLargestBlock.exchange(inLargestBlock)) {}

StMemoryLimit::~StMemoryLimit() { sLargestBlock.store(mPrevious); }

Handle NewHandle(Size inByteCount) { return MakeHandle(inByteCount, false); }

Handle TempNewHandle(Size inByteCount, OSErr* outResult) {
    Handle h = MakeHandle(inByteCount, false);
    if (outResult != nullptr) *outResult = sMemError;
    return h;
}

void DisposeHandle(Handle inHandle) {
    sMemError = noErr;
    if (inHandle == nullptr) return;
    // The block goes first, because its address is stored in the master.
    std::free(Master(inHandle)->mBlock);
    std::free(Master(inHandle));
}

Size GetHandleSize(Handle inHandle) {
    if (inHandle == nullptr) {
        sMemError = nilHandleErr;
        return 0;
    }
    sMemError = noErr;
    return Master(inHandle)->mSize;
}

void SetHandleSize(Handle inHandle, Size inNewSize) {
    if (inHandle == nullptr) {
        sMemError = nilHandleErr;
        return;
    }
    if (inNewSize < 0) {
        sMemError = paramErr;
        return;
    }
    MasterPointer* master = Master(inHandle);
    // Handled apart because the allocator would return a one-byte block, while an empty handle has
    // a null one.
    if (inNewSize == 0) {
        std::free(master->mBlock);
        master->mBlock = nullptr;
    } else {
        // The result is kept aside until it is known to be good: on failure the old block is
        // untouched and the master still describes it.
        void* grown = PlatformReallocBlock(master->mBlock, size_t(inNewSize));
        if (grown == nullptr) {
            sMemError = memFullErr;
            return;
        }
        master->mBlock = static_cast<char*>(grown);
    }
    master->mSize = inNewSize;
    sMemError = noErr;
}

// On success the caller's variable names the copy; the original is not disposed of, so someone
// must still hold it. On failure the variable is unchanged.
OSErr HandToHand(Handle* ioHandle) {
    if (ioHandle == nullptr || *ioHandle == nullptr) return sMemError = nilHandleErr;
    const Size size = GetHandleSize(*ioHandle);
    Handle copy = NewHandle(size);
    if (copy == nullptr) return sMemError;
    if (size > 0) std::memcpy(*copy, **ioHandle, size_t(size));
    *ioHandle = copy;
    return noErr;
}

OSErr PtrToHand(const void* inSource, Handle* outHandle, Size inByteCount) {
    *outHandle = NewHandle(inByteCount);
    if (*outHandle == nullptr) return sMemError;
    if (inByteCount > 0) std::memcpy(**outHandle, inSource, size_t(inByteCount));
    return noErr;
}

// inSource must not lie inside the handle's own block, because the resize may move that block
// before the copy is made.
OSErr PtrAndHand(const void* inSource, Handle ioHandle, Size inByteCount) {
    const Size oldSize = GetHandleSize(ioHandle);
    // A size of 0 is also a good answer, so only the error tells an empty handle from a null one.
    if (sMemError != noErr) return sMemError;
    SetHandleSize(ioHandle, oldSize + inByteCount);
    if (sMemError != noErr) return sMemError;
    if (inByteCount > 0) std::memcpy(*ioHandle + oldSize, inSource, size_t(inByteCount));
    return noErr;
}

Ptr NewPtr(Size inByteCount) { return MakePtr(inByteCount, false); }

Ptr NewPtrClear(Size inByteCount) { return MakePtr(inByteCount, true); }

void DisposePtr(Ptr inPtr) {
    sMemError = noErr;
    // The allocation starts at the header, so only a pointer exactly as NewPtr or NewPtrClear
    // returned it may be passed.
    if (inPtr != nullptr) std::free(inPtr - kPtrHeader);
}

Size GetPtrSize(Ptr inPtr) {
    if (inPtr == nullptr) {
        sMemError = paramErr;
        return 0;
    }
    Size size = 0;
    std::memcpy(&size, inPtr - kPtrHeader, sizeof(size));
    sMemError = noErr;
    return size;
}

OSErr MemError() { return sMemError; }

Size FreeMem() {
    const size_t limit = sLargestBlock.load();
    return limit == kNoLimit ? Size(std::numeric_limits<SInt32>::max()) : Size(limit);
}

Size MaxBlock() { return FreeMem(); }

void KeepLargeBlocksInHeap() {
    // Requests below 32 MB come from the heap rather than from mappings of their own, and up to
    // 256 MB may lie free at its top before it is trimmed.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

Size TempFreeMem() { return FreeMem(); }
