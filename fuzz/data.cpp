// The data codecs: deflate (zlib framing) and PackBits; the first byte chooses.

#include "fuzz/CodecFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::DecodeEverything(data + 1, size - 1, kCodecClassData, data[0] & 1 ? CodecCode("pack") : CodecCode("zip "));
    return 0;
}
