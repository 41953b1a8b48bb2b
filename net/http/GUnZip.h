#pragma once

// Decodes a compressed response body as its blocks arrive: the gzip content encoding, or
// deflate as servers send it (most in the zlib format, some as raw deflate data; the first two
// bytes tell which). zlib reads the gzip member's header and checks the trailer's CRC-32 and
// length, or the zlib format's Adler-32; a body that would decode to more than the cap, that
// is corrupt, or that ends before its end is refused with kAssertErr; so is one that expands
// past the ratio below, as bombs do.

#include <string>

#include <zlib.h>

#include "platform/toolbox/Types.h"

class GUnZip {
public:
    static constexpr SInt64 kMaxUncompressed = SInt64(1) << 31;  // 2 GB of decoded body
    // Past kFreeExpansion decoded bytes, a body may not decode to more than kMaxExpansion
    // times its compressed size (text rarely passes 20; a bomb passes 1000).
    static constexpr SInt64 kFreeExpansion = SInt64(16) << 20;
    static constexpr SInt64 kMaxExpansion = 100;
    // The cap in force (kMaxUncompressed); the tests lower it.
    static SInt64 sMaxUncompressed;

    enum EFormat : SInt16 { kGzip = 0, kDeflate = 1 };

    explicit GUnZip(EFormat inFormat = kGzip);
    ~GUnZip();
    GUnZip(const GUnZip&) = delete;
    GUnZip& operator=(const GUnZip&) = delete;

    // Appends the bytes decoded from inData to ioOut.
    void AddCompressed(const char* inData, long inLength, std::string& ioOut);
    // The body has ended: throws unless the data was complete and its checks held.
    void Finish();
    bool IsComplete() const { return mEnded; }

    // The format a Content-Encoding value names; false for an encoding this class cannot decode.
    static bool FormatOf(const char* inEncoding, EFormat& outFormat);

private:
    void Inflate(const char* inData, size_t inLength, std::string& ioOut);

    z_stream mStream{};
    EFormat mFormat;
    bool mStarted = false;  // inflate is set up (deflate waits for its first two bytes)
    std::string mHeld;      // a deflate body's first byte, until the second shows its framing
    SInt64 mDecoded = 0;
    SInt64 mCompressed = 0;  // bytes given to the decoder so far
    bool mEnded = false;
};
