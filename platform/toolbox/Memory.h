#pragma once

// Relocatable blocks (handles) and non-relocatable blocks (pointers) with the toolbox's
// calls. A handle points at a master pointer that follows the block when it is resized, so
// code may keep the handle across a resize but not a pointer taken from it. Blocks never
// move otherwise: locking is not needed and the lock calls do nothing.
//
// Every call records its result for MemError(), per OS thread.

#include <cstddef>

#include "platform/toolbox/Types.h"

Handle NewHandle(Size inByteCount);
// Scratch memory: the same heap here, reported through outResult as the toolbox does.
Handle TempNewHandle(Size inByteCount, OSErr* outResult);
void DisposeHandle(Handle inHandle);
Size GetHandleSize(Handle inHandle);
// Keeps the old block and size when the new size cannot be had (MemError() is memFullErr).
void SetHandleSize(Handle inHandle, Size inNewSize);
// The block of a handle that is 0 bytes long is null.
OSErr HandToHand(Handle* ioHandle);
OSErr PtrToHand(const void* inSource, Handle* outHandle, Size inByteCount);
OSErr PtrAndHand(const void* inSource, Handle ioHandle, Size inByteCount);

inline void HLock(Handle) {}
inline void HUnlock(Handle) {}
inline void HLockHi(Handle) {}
inline void MoveHHi(Handle) {}

Ptr NewPtr(Size inByteCount);
Ptr NewPtrClear(Size inByteCount);
void DisposePtr(Ptr inPtr);
Size GetPtrSize(Ptr inPtr);

OSErr MemError();

// What the heap could still give: large numbers, since the system's memory is not
// partitioned. Under a memory limit they answer the limit.
Size FreeMem();
Size MaxBlock();
Size TempFreeMem();

// For a program that makes and frees blocks of a few megabytes again and again (tolm-render's
// surface and pixel copy for each page): freed, the C library gives them back to the system,
// and the next page faulted them in afresh, a third of drawing a small page. After this call
// they stay in the heap and are reused.
void KeepLargeBlocksInHeap();

// Every block of the program's own allocators (handles, pointers, MemoryPtr) goes through
// here, so that tests can make memory short.
void* PlatformReallocBlock(void* inBlock, size_t inByteCount);

// While alive, no single block larger than inLargestBlock bytes can be had: how tests
// show what happens when memory runs short.
class StMemoryLimit {
public:
    explicit StMemoryLimit(size_t inLargestBlock);
    ~StMemoryLimit();
    StMemoryLimit(const StMemoryLimit&) = delete;
    StMemoryLimit& operator=(const StMemoryLimit&) = delete;

private:
    size_t mPrevious;
};
