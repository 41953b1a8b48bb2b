#pragma once

// Reading and writing for the streams whose data lie in one block of memory: a write past
// the end grows the stream first and, when memory runs out, writes what still fits; a read
// past the end is cut there and answers readErr. inData answers the block as it is after
// any growth (null while the stream holds nothing).

#include <cstring>

#include "platform/framework/LException.h"
#include "platform/framework/LStream.h"

template <class BlockData>
ExceptionCode PutMemoryBlockBytes(LStream& inStream, SInt64& ioMarker, const void* inBuffer, SInt64& ioByteCount,
                                  BlockData&& inData) {
    if (ioByteCount < 0) {
        ioByteCount = 0;
        return paramErr;
    }
    ExceptionCode err = noErr;
    if (ioMarker + ioByteCount > inStream.GetLength()) {
        try {
            inStream.SetLength(ioMarker + ioByteCount);
        } catch (const LException& e) {
            err = e.GetErrorCode();
            ioByteCount = inStream.GetLength() - ioMarker;  // what still fits
        }
    }
    if (ioByteCount > 0) std::memcpy(inData() + ioMarker, inBuffer, size_t(ioByteCount));
    ioMarker += ioByteCount;
    return err;
}

template <class BlockData>
ExceptionCode GetMemoryBlockBytes(const LStream& inStream, SInt64& ioMarker, void* outBuffer, SInt64& ioByteCount,
                                  BlockData&& inData) {
    if (ioByteCount < 0) {
        ioByteCount = 0;
        return paramErr;
    }
    ExceptionCode err = noErr;
    if (ioMarker + ioByteCount > inStream.GetLength()) {
        ioByteCount = inStream.GetLength() - ioMarker;
        err = readErr;
    }
    const char* data = inData();
    if (data != nullptr && ioByteCount > 0) std::memcpy(outBuffer, data + ioMarker, size_t(ioByteCount));
    ioMarker += ioByteCount;
    return err;
}
