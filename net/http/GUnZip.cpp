#include "net/http/GUnZip.h"

#include "foundation/cstringtools.h"
#include "platform/framework/LException.h"
#include "platform/net/NetErrors.h"

namespace {

// Whether two bytes begin a zlib stream: deflate method, a window zlib takes, and the header
// check (the two bytes as a big-endian number are a multiple of 31).
bool IsZlibHeader(unsigned char inFirst, unsigned char inSecond) {
    return (inFirst & 0x0F) == Z_DEFLATED && (inFirst >> 4) <= 7 && ((inFirst << 8) | inSecond) % 31 == 0;
}

}  // namespace

SInt64 GUnZip::sMaxUncompressed = GUnZip::kMaxUncompressed;

GUnZip::GUnZip(EFormat inFormat) : mFormat(inFormat) {
    if (mFormat == kGzip) {
        // 16 + window bits: gzip framing, header parsed and trailer checked by zlib.
        if (inflateInit2(&mStream, 16 + MAX_WBITS) != Z_OK) ThrowOSErr(kENOMEMErr);
        mStarted = true;
    }
}

GUnZip::~GUnZip() {
    if (mStarted) inflateEnd(&mStream);
}

bool GUnZip::FormatOf(const char* inEncoding, EFormat& outFormat) {
    if (inEncoding == nullptr) return false;
    while (*inEncoding == ' ' || *inEncoding == '\t') ++inEncoding;
    if (strnicmp(inEncoding, "gzip", 4) == 0 || strnicmp(inEncoding, "x-gzip", 6) == 0) {
        outFormat = kGzip;
        return true;
    }
    if (strnicmp(inEncoding, "deflate", 7) == 0) {
        outFormat = kDeflate;
        return true;
    }
    return false;
}

void GUnZip::AddCompressed(const char* inData, long inLength, std::string& ioOut) {
    if (mEnded || inLength <= 0) return;  // bytes after the data are not part of the body
    if (!mStarted) {
        mHeld.append(inData, size_t(inLength));
        if (mHeld.size() < 2) return;
        const bool zlib = IsZlibHeader(static_cast<unsigned char>(mHeld[0]), static_cast<unsigned char>(mHeld[1]));
        if (inflateInit2(&mStream, zlib ? MAX_WBITS : -MAX_WBITS) != Z_OK) ThrowOSErr(kENOMEMErr);
        mStarted = true;
        const std::string held = std::move(mHeld);
        mHeld.clear();
        Inflate(held.data(), held.size(), ioOut);
        return;
    }
    Inflate(inData, size_t(inLength), ioOut);
}

void GUnZip::Inflate(const char* inData, size_t inLength, std::string& ioOut) {
    mStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inData));
    mStream.avail_in = uInt(inLength);
    mCompressed += SInt64(inLength);
    char block[16384];
    while (!mEnded) {
        mStream.next_out = reinterpret_cast<Bytef*>(block);
        mStream.avail_out = sizeof block;
        const int result = inflate(&mStream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            ThrowOSErr(kAssertErr);  // corrupt data, or a check value that does not match
        const size_t count = sizeof block - mStream.avail_out;
        mDecoded += SInt64(count);
        // A bomb: far more than any body, or far more than its bytes can honestly expand to.
        if (mDecoded > sMaxUncompressed || (mDecoded > kFreeExpansion && mDecoded / kMaxExpansion > mCompressed))
            ThrowOSErr(kAssertErr);
        ioOut.append(block, count);
        mEnded = result == Z_STREAM_END;
        // Input used up with room left in the block: nothing is pending. A full block may
        // leave output in the decoder even when all input is taken.
        if ((mStream.avail_in == 0 && mStream.avail_out != 0) || (result == Z_BUF_ERROR && count == 0)) break;
    }
}

void GUnZip::Finish() {
    if (!mStarted && !mHeld.empty()) {
        // A one-byte deflate body cannot be whole.
        ThrowOSErr(kAssertErr);
    }
    if (mStarted && !mEnded) ThrowOSErr(kAssertErr);
}
