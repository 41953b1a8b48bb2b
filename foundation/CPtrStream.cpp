#include "foundation/CPtrStream.h"

#include <cstdlib>
#include <cstring>

#include "platform/framework/LException.h"
#include "platform/toolbox/Memory.h"

CPtrStream::CPtrStream() = default;

CPtrStream::CPtrStream(char* inBlock, SInt64 inLength) : mData(inBlock) {
    mLength = inBlock != nullptr ? inLength : 0;
}

CPtrStream::~CPtrStream() {
    std::free(mData);
}

void CPtrStream::SetLength(SInt64 inLength) {
    if (inLength <= 0) {
        std::free(mData);
        mData = nullptr;
    } else {
        void* block = PlatformReallocBlock(mData, size_t(inLength));
        if (block == nullptr)
            ThrowOSErr(memFullErr);
        mData = static_cast<char*>(block);
    }
    LStream::SetLength(inLength);
}

ExceptionCode CPtrStream::PutBytes(const void* inBuffer, SInt64& ioByteCount) {
    if (ioByteCount < 0) {
        ioByteCount = 0;
        return paramErr;
    }
    ExceptionCode err = noErr;
    if (mMarker + ioByteCount > GetLength()) {
        try {
            SetLength(mMarker + ioByteCount);
        } catch (const LException& e) {
            ioByteCount = GetLength() - mMarker;  // what still fits
            err = e.GetErrorCode();
        }
    }
    if (ioByteCount > 0)
        std::memcpy(mData + mMarker, inBuffer, size_t(ioByteCount));
    mMarker += ioByteCount;
    return err;
}

ExceptionCode CPtrStream::GetBytes(void* outBuffer, SInt64& ioByteCount) {
    if (ioByteCount < 0) {
        ioByteCount = 0;
        return paramErr;
    }
    ExceptionCode err = noErr;
    if (mMarker + ioByteCount > GetLength()) {
        ioByteCount = GetLength() - mMarker;
        err = readErr;
    }
    if (mData != nullptr && ioByteCount > 0)
        std::memcpy(outBuffer, mData + mMarker, size_t(ioByteCount));
    mMarker += ioByteCount;
    return err;
}

char* CPtrStream::DetachDataPtr() {
    char* block = mData;
    mData = nullptr;
    mLength = 0;
    mMarker = 0;
    return block;
}
