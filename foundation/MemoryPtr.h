#pragma once

// A heap block that frees itself. Shortage is reported by the size (SetSize keeps the old
// block when the new size cannot be had) or, on request, by throwing mFulErr.

#include "platform/toolbox/Types.h"

class MemoryPtr {
public:
    // Starts empty and owning, then asks for inSize bytes; with inThrow set, getting any
    // other size throws mFulErr (-41).
    explicit MemoryPtr(long inSize = 0, bool inThrow = false);
    MemoryPtr(const MemoryPtr&) = delete;
    MemoryPtr& operator=(const MemoryPtr&) = delete;
    virtual ~MemoryPtr();

    // Size 0 frees the block. Answers the size now in force. A block the object does not
    // own cannot be resized: that is reported on the developer console and changes nothing.
    long SetSize(long inSize);
    long GetSize() const { return mSize; }
    char* GetPtr() const { return mPtr; }

    // Hands the block to the caller, who frees it with free(); the object still shows it
    // but no longer owns it.
    char* Detach();
    bool IsOwner() const { return mOwner; }

protected:
    long mSize = 0;
    char* mPtr = nullptr;  // allocated 4 bytes larger than mSize; null when mSize is 0
    bool mOwner = true;
};

// A scratch buffer that settles for less when memory is short: it tries the size asked
// for, then halves it while the half is at least 256 bytes. Callers read the size (maybe
// 0) and work in blocks of it.
class TempMemoryPtr : public MemoryPtr {
public:
    explicit TempMemoryPtr(long inSize);
};
