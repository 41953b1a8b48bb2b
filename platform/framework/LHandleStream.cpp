/*
 * Keeps the stream's bytes in one owned handle: the memory-block helpers move the data, while the
 * code here sizes, replaces and releases the handle.
 */
#include "platform/framework/LHandleStream.h"

#include <cstring>

#include "platform/framework/LException.h"
#include "platform/framework/MemoryBlockBytes.h"
#include "platform/toolbox/Memory.h"

LHandleStream::LHandleStream() = default;

LHandleStream::LHandleStream(Handle inHandle) { SetDataHandle(inHandle); }

LHandleStream::~LHandleStream() { DisposeHandle(mDataH); }

void LHandleStream::SetLength(SInt64 inLength) {
    if (mDataH == nullptr) {
        mDataH = NewHandle(inLength);
        if (mDataH == nullptr) ThrowOSErr(memFullErr);
    } else {
        SetHandleSize(mDataH, inLength);
        ThrowIfOSErr(MemError());
    }
    // Runs only once the handle has its new size, so after a throw above, the length and marker
    // keep their old values.
    LStream::SetLength(inLength);
}

ExceptionCode LHandleStream::PutBytes(const void* inBuffer, SInt64& ioByteCount) {
    // The lambda looks the address up on demand, because resizing a handle can move its block.
    return PutMemoryBlockBytes(*this, mMarker, inBuffer, ioByteCount,
                               [this] { return mDataH != nullptr ? *mDataH : nullptr; });
}

ExceptionCode LHandleStream::GetBytes(void* outBuffer, SInt64& ioByteCount) {
    return GetMemoryBlockBytes(*this, mMarker, outBuffer, ioByteCount,
                               [this] { return mDataH != nullptr ? *mDataH : nullptr; });
}

void LHandleStream::SetDataHandle(Handle inHandle) {
    // Passing the handle already held must not free it; that call just rereads the size and
    // rewinds.
    if (inHandle != mDataH) DisposeHandle(mDataH);
    mDataH = inHandle;
    mLength = inHandle != nullptr ? GetHandleSize(inHandle) : 0;
    mMarker = 0;
}

Handle LHandleStream::DetachDataHandle() {
    Handle handle = mDataH;
    mDataH = nullptr;
    mLength = 0;
    mMarker = 0;
    return handle;
}
