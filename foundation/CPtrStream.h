#pragma once

// A stream over one heap block (malloc) that it owns, and that it can hand over.
// Reading past the end answers readErr (-19) with the count cut to what was there; growth
// that memory cannot give throws, or is answered by PutBytes, as memFullErr (-108).

#include "platform/framework/LStream.h"

class CPtrStream : public LStream {
public:
    CPtrStream();
    // Takes ownership of a malloc block of inLength bytes; the marker is at 0.
    CPtrStream(char* inBlock, SInt64 inLength);
    ~CPtrStream() override;

    void SetLength(SInt64 inLength) override;
    ExceptionCode PutBytes(const void* inBuffer, SInt64& ioByteCount) override;
    ExceptionCode GetBytes(void* outBuffer, SInt64& ioByteCount) override;

    // The block goes to the caller (who frees it); the stream is left empty.
    char* DetachDataPtr();
    char* GetDataPtr() const { return mData; }

private:
    char* mData = nullptr;  // owned; null when empty
};
