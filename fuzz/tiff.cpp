// TIFF pictures (strips, tiles, every compression the decoder knows) through the codec layer.

#include "fuzz/CodecFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::DecodeEverything(data, size, kCodecClassImage, CodecCode("tiff"));
    return 0;
}
