#pragma once

// Decodes a gzip-encoded response body as its blocks arrive. zlib reads the member header and
// checks the trailer's CRC-32 and length; a body that would decode to more than the cap, that
// is corrupt, or that ends before its trailer is refused with kAssertErr.

#include <string>

#include <zlib.h>

#include "platform/toolbox/Types.h"

class GUnZip {
public:
    static constexpr SInt64 kMaxUncompressed = SInt64(1) << 31;  // 2 GB of decoded body

    GUnZip();
    ~GUnZip();
    GUnZip(const GUnZip&) = delete;
    GUnZip& operator=(const GUnZip&) = delete;

    // Appends the bytes decoded from inData to ioOut.
    void AddCompressed(const char* inData, long inLength, std::string& ioOut);
    // The body has ended: throws unless the member was complete and its checks held.
    void Finish() const;
    bool IsComplete() const { return mEnded; }

private:
    z_stream mStream{};
    SInt64 mDecoded = 0;
    bool mEnded = false;
};
