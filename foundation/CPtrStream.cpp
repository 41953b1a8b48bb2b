/*
 * Keeps a stream's bytes in one malloc block, resized by SetLength and read or written at the
 * inherited marker through the shared memory-block helpers.
 */
#include "foundation/CPtrStream.h"

#include <cstdlib>
#include <cstring>

#include "platform/framework/LException.h"
#include "platform/framework/MemoryBlockBytes.h"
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
        // Stored only after the null check, so when growth throws, the stream still holds its old
        // block and length.
        mData = static_cast<char*>(block);
    }
    LStream::SetLength(inLength);
}

ExceptionCode CPtrStream::PutBytes(const void* inBuffer, SInt64& ioByteCount) {
    // Growth can move the block, so the helper asks the lambda for the pointer.
    return PutMemoryBlockBytes(*this, mMarker, inBuffer, ioByteCount, [this] { return mData; });
}

ExceptionCode CPtrStream::GetBytes(void* outBuffer, SInt64& ioByteCount) {
    return GetMemoryBlockBytes(*this, mMarker, outBuffer, ioByteCount, [this] { return mData; });
}

char* CPtrStream::DetachDataPtr() {
    char* block = mData;
    mData = nullptr;
    mLength = 0;
    mMarker = 0;
    return block;
}
