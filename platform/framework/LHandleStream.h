#pragma once

// A stream over a handle that grows as it is written. Reading past the end answers readErr;
// growth that memory cannot give answers (or throws) memFullErr.

#include "platform/framework/LStream.h"

class LHandleStream : public LStream {
public:
    LHandleStream();
    // Takes ownership of the handle; its size is the stream's length.
    explicit LHandleStream(Handle inHandle);
    ~LHandleStream() override;

    void SetLength(SInt64 inLength) override;
    ExceptionCode PutBytes(const void* inBuffer, SInt64& ioByteCount) override;
    ExceptionCode GetBytes(void* outBuffer, SInt64& ioByteCount) override;

    Handle GetDataHandle() const { return mDataH; }
    // Disposes of the current handle and takes ownership of the new one (marker at 0).
    void SetDataHandle(Handle inHandle);
    // Hands the handle to the caller and leaves the stream empty.
    Handle DetachDataHandle();

protected:
    Handle mDataH = nullptr;  // owned; null while the stream has never held data
};
