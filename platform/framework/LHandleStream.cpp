#include "platform/framework/LHandleStream.h"

#include <cstring>

#include "platform/framework/LException.h"
#include "platform/toolbox/Memory.h"

LHandleStream::LHandleStream() = default;

LHandleStream::LHandleStream(Handle inHandle) {
    SetDataHandle(inHandle);
}

LHandleStream::~LHandleStream() {
    DisposeHandle(mDataH);
}

void LHandleStream::SetLength(SInt64 inLength) {
    if (mDataH == nullptr) {
        mDataH = NewHandle(inLength);
        if (mDataH == nullptr)
            ThrowOSErr(memFullErr);
    } else {
        SetHandleSize(mDataH, inLength);
        ThrowIfOSErr(MemError());
    }
    LStream::SetLength(inLength);
}

ExceptionCode LHandleStream::PutBytes(const void* inBuffer, SInt64& ioByteCount) {
    if (ioByteCount < 0) {
        ioByteCount = 0;
        return paramErr;
    }
    ExceptionCode err = noErr;
    if (mMarker + ioByteCount > GetLength()) {
        try {
            SetLength(mMarker + ioByteCount);
        } catch (const LException& e) {
            err = e.GetErrorCode();
            ioByteCount = GetLength() - mMarker;  // write what still fits
        }
    }
    if (ioByteCount > 0)
        std::memcpy(*mDataH + mMarker, inBuffer, size_t(ioByteCount));
    mMarker += ioByteCount;
    return err;
}

ExceptionCode LHandleStream::GetBytes(void* outBuffer, SInt64& ioByteCount) {
    if (ioByteCount < 0) {
        ioByteCount = 0;
        return paramErr;
    }
    ExceptionCode err = noErr;
    if (mMarker + ioByteCount > GetLength()) {
        ioByteCount = GetLength() - mMarker;
        err = readErr;
    }
    if (ioByteCount > 0)
        std::memcpy(outBuffer, *mDataH + mMarker, size_t(ioByteCount));
    mMarker += ioByteCount;
    return err;
}

void LHandleStream::SetDataHandle(Handle inHandle) {
    if (inHandle != mDataH)
        DisposeHandle(mDataH);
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
