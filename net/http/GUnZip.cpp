#include "net/http/GUnZip.h"

#include "platform/framework/LException.h"
#include "platform/net/NetErrors.h"

GUnZip::GUnZip() {
    // 16 + window bits: gzip framing, header parsed and trailer checked by zlib.
    if (inflateInit2(&mStream, 16 + MAX_WBITS) != Z_OK)
        ThrowOSErr(kENOMEMErr);
}

GUnZip::~GUnZip() { inflateEnd(&mStream); }

void GUnZip::AddCompressed(const char* inData, long inLength, std::string& ioOut) {
    if (mEnded || inLength <= 0)
        return;  // bytes after the member are not part of the body
    mStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inData));
    mStream.avail_in = uInt(inLength);
    char block[16384];
    while (mStream.avail_in > 0 && !mEnded) {
        mStream.next_out = reinterpret_cast<Bytef*>(block);
        mStream.avail_out = sizeof block;
        const int result = inflate(&mStream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            ThrowOSErr(kAssertErr);  // corrupt data, or a CRC or length that does not match
        const size_t count = sizeof block - mStream.avail_out;
        mDecoded += SInt64(count);
        if (mDecoded > kMaxUncompressed)
            ThrowOSErr(kAssertErr);
        ioOut.append(block, count);
        mEnded = result == Z_STREAM_END;
        if (result == Z_BUF_ERROR && count == 0)
            break;
    }
}

void GUnZip::Finish() const {
    if (!mEnded)
        ThrowOSErr(kAssertErr);
}
