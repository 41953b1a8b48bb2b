#include "foundation/CHandleStream.h"

#include "foundation/MemoryPtr.h"
#include "platform/files/Files.h"
#include "platform/framework/LException.h"
#include "platform/framework/LFileStream.h"
#include "platform/toolbox/Memory.h"

namespace {

constexpr long kLoadBufferSize = 32768;

}  // namespace

CHandleStream::CHandleStream() = default;

CHandleStream::CHandleStream(const FSSpec& inFile) {
    TempMemoryPtr buffer(kLoadBufferSize);
    if (buffer.GetSize() == 0) return;
    try {
        LFileStream file(inFile);
        file.OpenDataFork(fsRdPerm);
        for (;;) {
            SInt64 count = buffer.GetSize();
            const ExceptionCode err = file.GetBytes(buffer.GetPtr(), count);
            if (count > 0) WriteData(buffer.GetPtr(), count);
            if (err != noErr || count == 0) break;  // the end of the file (eofErr) or a read that failed
        }
    } catch (const LException&) {
        // Missing, unreadable or too big for memory: the stream keeps what was read.
    }
    SetMarker(0, streamFrom_Start);
}

CHandleStream::~CHandleStream() = default;

void CHandleStream::SetLength(SInt64 inLength) {
    // Only the first block differs from the framework's: temporary memory, whose own error is thrown.
    if (mDataH == nullptr) {
        OSErr err = noErr;
        mDataH = TempNewHandle(inLength, &err);
        if (mDataH == nullptr) ThrowOSErr(err != noErr ? err : OSErr(memFullErr));
    }
    LHandleStream::SetLength(inLength);
}
