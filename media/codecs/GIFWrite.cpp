// The GIF writer: the header, colour tables and extensions, and its own LZW encoder.

#include <algorithm>
#include <cstring>
#include <new>

#include "media/codecs/GIFCodecRef.h"

namespace gifcodec {

// Writes GIF streams image by image: a header with a global colour table at the first image, then
// for each image its extensions, its descriptor and LZW-coded pixels. The calls run open, image
// start, bitmap start, row writes, bitmap end, image end and close, and share one GIF_REF holding
// the stream, the image settings and the encoder. The bitmap start emits the header and the first
// row write emits the image's own head, so a profile or transparent colour set in between still
// counts. Pixels pass through compress_pixel, output and FlushBlock to Put, which reports a short
// write as failure.
CodecState GIF_compress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    auto* ref = static_cast<GIF_REF*>(OpenRef(inHandle, inStream, inMemory));
    if (!ref) return nullptr;
    ref->encoder = static_cast<GIF_LZW_ENCODER*>(CI_malloc(inHandle, sizeof(GIF_LZW_ENCODER)));
    if (!ref->encoder) {
        GIF_decompress_close(ref);
        return nullptr;
    }
    new (ref->encoder) GIF_LZW_ENCODER();
    ref->loopCount = 0xFFFFFFFF;
    ref->background = -1;
    return ref;
}

bool Put(GIF_REF* ref, const void* inBytes, int32_t inCount) {
    return CodecWrite(&ref->stream, inBytes, inCount) == inCount;
}

// A null state is accepted. The trailer byte goes out only after a header, so a stream that got no
// image gets no trailer. The writer's own allocations are freed here, and GIF_decompress_close
// then releases the rest.
int32_t GIF_compress_close(CodecState inState) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (!ref) return CI_OK;
    if (ref->headerWritten) Put(ref, ";", 1);
    (void)CIS_flush_data(ref->handle, &ref->stream);
    CI_mfree(ref->handle, ref->encoder);
    CI_mfree(ref->handle, ref->pendingProfile);
    ref->encoder = nullptr;
    ref->pendingProfile = nullptr;
    return GIF_decompress_close(ref);
}

int32_t GIF_compress_image_start(CodecState inState, CODEC_IMAGE_INFO* inInfo) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (inInfo->header[0] > 1 || inInfo->header[1] > 1 || inInfo->header[2] > 1 ||
        PxStorageBits(inInfo->pixelFormat) > 8)
        return CI_ERR_INTERFACE;
    // These are the unset marks. WriteImageHead leaves out the control extension while all four
    // settings hold them; loopCount and background belong to the file and survive from image to
    // image.
    ref->transparent = -1;
    ref->delay = 0xFFFF;
    ref->disposal = 0;
    ref->userInput = -1;
    ref->controlWritten = false;
    return CI_OK;
}

int32_t GIF_set_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (inKey != kGIFKey) return CI_ERR_SET_PRIVATE_KEY;
    switch (inSelector) {
        case 3: {
            // Two words carry four 16-bit settings, low half first. With in[0] = 0x000A0003 the
            // transparent index is 3 and the delay 10; a low half of 0xFFFF becomes -1 in the
            // int16_t cast, which means no transparency.
            const uint32_t* in = va_arg(inArgs, const uint32_t*);
            ref->transparent = int16_t(in[0] & 0xFFFF);
            ref->delay = uint16_t(in[0] >> 16);
            ref->disposal = uint16_t(in[1] & 0xFFFF);
            ref->userInput = int16_t(in[1] >> 16);
            return CI_OK;
        }
        case 4: ref->loopCount = va_arg(inArgs, uint32_t); return CI_OK;
        default: return CI_ERR_SET_PRIVATE;
    }
}

int32_t GIF_set_color_profile(CodecState inState, const uint8_t* inProfile) {
    auto* ref = static_cast<GIF_REF*>(inState);
    // One profile can wait at a time, until WriteImageHead writes it or GIF_compress_image_end
    // drops it.
    if (ref->pendingProfile) return CI_ERR_INTERFACE;
    // The length comes from the profile's first four bytes, so the caller must supply at least
    // that many bytes. WriteImageHead reads the size back from the copy, which therefore needs
    // those four.
    uint32_t size = BigEndian32(inProfile);
    if (size < 4 || size > kCodecMaxProfile) return CI_ERR_UNSUPPORTED;
    ref->pendingProfile = static_cast<uint8_t*>(CI_malloc(ref->handle, size));
    if (!ref->pendingProfile) return CI_ERR_FAILED;
    std::memcpy(ref->pendingProfile, inProfile, size);
    return CI_OK;
}

// Searches the table of the bitmap last given to GIF_compress_image_bm_start. Channels are
// compared by their high bytes, the part that reaches the file, so 0x12FF and 0x1200 match. The
// colour's own index is tried first, which settles duplicates; after that the lowest match wins.
int FindColor(GIF_REF* ref, const COLOR_ENTRY* inColor) {
    const COLOR_TAB256* table = ref->writeBitmap.colorTable;
    if (!table) return -1;
    auto same = [&](uint32_t i) {
        const COLOR_ENTRY& e = table->entries[i];
        return e.red >> 8 == inColor->red >> 8 && e.green >> 8 == inColor->green >> 8 &&
               e.blue >> 8 == inColor->blue >> 8;
    };
    uint32_t count = std::min<uint32_t>(table->count, 256);
    if (inColor->index < count && same(inColor->index)) return inColor->index;
    for (uint32_t i = 0; i < count; ++i)
        if (same(i)) return int(i);
    return -1;
}

int32_t GIF_set_transparent_color(CodecState inState, const COLOR_ENTRY* inColor) {
    auto* ref = static_cast<GIF_REF*>(inState);
    int index = FindColor(ref, inColor);
    if (index < 0) return CI_ERR_NO_TRANSPARENT;
    ref->transparent = int16_t(index);
    return CI_OK;
}

int32_t GIF_set_background_color(CodecState inState, const COLOR_ENTRY* inColor) {
    auto* ref = static_cast<GIF_REF*>(inState);
    int index = FindColor(ref, inColor);
    // The file has one background index, so a later call succeeds only if it finds the same one.
    if (index < 0 || (ref->background >= 0 && ref->background != index)) return CI_ERR_NO_BACKGROUND;
    ref->background = int16_t(index);
    if (ref->headerWritten) {
        // patch the background byte of the written header
        int64_t here = CodecTell(&ref->stream);
        // The background index is byte 11 of the header. With the header at 0 and the stream at
        // 800, back is -789; after the one-byte write the position is 12, and -back - 1 = 788
        // returns to 800.
        int64_t back = ref->headerPosition + 11 - here;
        uint8_t b = uint8_t(index);
        if (CodecSeek(&ref->stream, back, 1) != back || !Put(ref, &b, 1) ||
            CodecSeek(&ref->stream, -back - 1, 1) != -back - 1)
            return CI_ERR_SEEK;
    }
    return CI_OK;
}

int32_t GIF_compress_match_depth(CodecState, uint32_t, uint32_t, uint32_t* outSpace, uint32_t* outFormat) {
    *outSpace = kCSpaceRGB;
    *outFormat = kPxGRAY8;
    return CI_OK;
}

// block[0] counts the data bytes behind it, so count and data leave together as one sub-block. An
// empty block is skipped, because a lone zero count would end the image data.
bool FlushBlock(GIF_REF* ref) {
    GIF_LZW_ENCODER* e = ref->encoder;
    if (e->block[0] == 0) return true;
    bool ok = Put(ref, e->block, e->block[0] + 1);
    e->block[0] = 0;
    return ok;
}

bool output(GIF_REF* ref, int inCode) {
    GIF_LZW_ENCODER* e = ref->encoder;
    // Codes are packed low bit first. At most 7 bits are left from earlier calls and a code has up
    // to 12, so 32 bits suffice.
    e->accumulator |= uint32_t(inCode) << e->bitCount;
    e->bitCount += e->width;
    while (e->bitCount >= 8) {
        e->block[++e->block[0]] = uint8_t(e->accumulator);
        e->accumulator >>= 8;
        e->bitCount -= 8;
        if (e->block[0] == 255 && !FlushBlock(ref)) return false;
    }
    // The width grows after the code is written, in step with a decoder that adds its entries one
    // code later. From 9 bits, once code 511 is assigned and nextCode is 512, one more code goes
    // out in 9 bits and the next in 10. At 12 bits the limit of 4096 is never exceeded, so growth
    // stops.
    if (e->nextCode > e->maxCode && inCode != e->clear) {
        if (e->width < 12) {
            e->width += 1;
            e->maxCode = e->width == 12 ? 4096 : (1 << e->width) - 1;
        }
    }
    return true;
}

// A key of 0xFFFFFFFF marks a free slot; real keys are a 12-bit prefix and an 8-bit pixel, so they
// cannot equal it.
void ClearHash(GIF_LZW_ENCODER* e) { std::memset(e->keys, 0xFF, sizeof e->keys); }

// Extends the current string by one pixel. If prefix plus pixel is known, its code becomes the
// prefix and nothing is written; otherwise the prefix is written and the longer string gets the
// next code. For pixels 5, 5, 5 in an 8-bit image, the second writes 5 and defines 258, and the
// third turns the prefix into 258.
bool compress_pixel(GIF_REF* ref, uint8_t inPixel) {
    GIF_LZW_ENCODER* e = ref->encoder;
    if (e->prefix < 0) {
        e->prefix = inPixel;
        return true;
    }
    uint32_t key = uint32_t(e->prefix) << 8 | inPixel;
    int slot = int(((uint32_t(inPixel) << 4) + uint32_t(e->prefix)) % 5003);
    // 5003 is prime and the step lies between 1 and 5002, so probing can reach every slot. At most
    // 4090 codes are stored between clears, so a free slot is always found.
    int step = slot == 0 ? 1 : 5003 - slot;
    while (e->keys[slot] != 0xFFFFFFFF) {
        if (e->keys[slot] == key) {
            e->prefix = e->codes[slot];
            return true;
        }
        slot -= step;
        if (slot < 0) slot += 5003;
    }
    if (!output(ref, e->prefix)) return false;
    if (e->nextCode < 4096) {
        e->codes[slot] = uint16_t(e->nextCode++);
        e->keys[slot] = key;
    } else {
        // Codes up to 4095 are used up. The clear code must go out at the old 12-bit width before
        // the width drops back, since the decoder still reads 12 bits.
        ClearHash(e);
        if (!output(ref, e->clear)) return false;
        e->width = e->initialWidth;
        e->maxCode = (1 << e->width) - 1;
        e->nextCode = e->clear + 2;
    }
    e->prefix = inPixel;
    return true;
}

int32_t GIF_compress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC*, _gcbitmap* inBitmap) {
    auto* ref = static_cast<GIF_REF*>(inState);
    const COLOR_TAB256* table = inBitmap->colorTable;
    if (inBitmap->depth > 8 || !table || (ref->headerWritten && inBitmap->depth > ref->firstDepth)) return CI_ERR_DEPTH;
    if (table->count > 256) return CI_ERR_COLOR_TABLE;
    int64_t width = int64_t(inBitmap->right) - inBitmap->left, height = int64_t(inBitmap->bottom) - inBitmap->top;
    if (width < 1 || height < 1 || width > 65535 || height > 65535) return CI_ERR_UNSUPPORTED;
    ref->writeBitmap = *inBitmap;
    ref->width = uint16_t(width);
    ref->height = uint16_t(height);
    // Finds the smallest power of two that holds the table, at least 2: 5 colours give 3 bits and
    // 8 entries, 256 give 8 bits. Entries beyond the count stay black.
    int bits = 1;
    while ((1u << bits) < table->count) ++bits;
    ref->writeBits = bits;
    ref->writeTableSize = 1 << bits;
    std::memset(ref->writeTable, 0, sizeof ref->writeTable);
    for (uint32_t i = 0; i < table->count; ++i) {
        ref->writeTable[3 * i] = uint8_t(table->entries[i].red >> 8);
        ref->writeTable[3 * i + 1] = uint8_t(table->entries[i].green >> 8);
        ref->writeTable[3 * i + 2] = uint8_t(table->entries[i].blue >> 8);
    }
    ref->useLocal = false;
    if (!ref->headerWritten) {
        ref->firstDepth = inBitmap->depth;
        ref->globalIdentity = table->identity;
        bool control = ref->transparent >= 0 || ref->delay != 0xFFFF || ref->disposal != 0 || ref->userInput >= 0;
        ref->headerPosition = CodecTell(&ref->stream);
        uint8_t header[13];
        std::memcpy(header, control ? "GIF89a" : "GIF87a", 6);
        header[6] = uint8_t(width), header[7] = uint8_t(width >> 8);
        header[8] = uint8_t(height), header[9] = uint8_t(height >> 8);
        // Global table flag, colour resolution and table size: 8 bits give 0xF7.
        header[10] = uint8_t(0x80 | (bits - 1) << 4 | (bits - 1));
        header[11] = uint8_t(ref->background >= 0 ? ref->background : 0);
        header[12] = 0;
        if (!Put(ref, header, 13) || !Put(ref, ref->writeTable, ref->writeTableSize * 3)) return CI_ERR_WRITE;
        if (ref->loopCount != 0xFFFFFFFF) {
            uint8_t loop[19] = {'!',
                                0xFF,
                                11,
                                'N',
                                'E',
                                'T',
                                'S',
                                'C',
                                'A',
                                'P',
                                'E',
                                '2',
                                '.',
                                '0',
                                3,
                                1,
                                uint8_t(ref->loopCount),
                                uint8_t(ref->loopCount >> 8),
                                0};
            if (!Put(ref, loop, 19)) return CI_ERR_WRITE;
        }
        ref->headerWritten = true;
    } else {
        // Tables are compared by identity, not by content; a different identity makes
        // WriteImageHead add a local table.
        ref->useLocal = table->identity != ref->globalIdentity;
    }
    ref->controlWritten = false;
    ref->writeRowsDone = 0;
    return CI_OK;
}

bool WriteImageHead(GIF_REF* ref) {
    if (ref->transparent >= 0 || ref->delay != 0xFFFF || ref->disposal != 0 || ref->userInput >= 0) {
        uint8_t control[8] = {
            '!',
            0xF9,
            4,
            uint8_t((ref->disposal & 7) << 2 | (ref->userInput > 0 ? 2 : 0) | (ref->transparent >= 0)),
            uint8_t(ref->delay == 0xFFFF ? 0 : ref->delay),
            uint8_t(ref->delay == 0xFFFF ? 0 : ref->delay >> 8),
            uint8_t(ref->transparent >= 0 ? ref->transparent : 0),
            0};
        if (!Put(ref, control, 8)) return false;
    }
    if (ref->pendingProfile) {
        uint8_t head[14] = {'!', 0xFF, 11, 'I', 'C', 'C', 'R', 'G', 'B', 'G', '1', '0', '1', '2'};
        if (!Put(ref, head, 14)) return false;
        uint32_t size = BigEndian32(ref->pendingProfile);
        // Sub-blocks hold at most 255 bytes, so 600 bytes leave as 255, 255 and 90, followed by a
        // zero count. Freeing the profile afterwards keeps it out of later images.
        for (uint32_t at = 0; at < size; at += 255) {
            uint8_t n = uint8_t(std::min<uint32_t>(255, size - at));
            if (!Put(ref, &n, 1) || !Put(ref, ref->pendingProfile + at, n)) return false;
        }
        uint8_t zero = 0;
        if (!Put(ref, &zero, 1)) return false;
        CI_mfree(ref->handle, ref->pendingProfile);
        ref->pendingProfile = nullptr;
    }
    const _gcbitmap& b = ref->writeBitmap;
    uint8_t descriptor[10] = {',',
                              uint8_t(b.left),
                              uint8_t(b.left >> 8),
                              uint8_t(b.top),
                              uint8_t(b.top >> 8),
                              uint8_t(ref->width),
                              uint8_t(ref->width >> 8),
                              uint8_t(ref->height),
                              uint8_t(ref->height >> 8),
                              uint8_t(ref->useLocal ? 0x80 | (ref->writeBits - 1) : 0)};
    if (!Put(ref, descriptor, 10)) return false;
    if (ref->useLocal && !Put(ref, ref->writeTable, ref->writeTableSize * 3)) return false;
    // GIF does not allow a code size below 2, so a two-colour image also uses 2: clear is 4, end
    // is 5, the first free code is 6 and codes start at 3 bits.
    uint8_t minimum = uint8_t(std::max(ref->writeBits, 2));
    if (!Put(ref, &minimum, 1)) return false;
    GIF_LZW_ENCODER* e = ref->encoder;
    e->initialWidth = minimum + 1;
    e->width = e->initialWidth;
    e->maxCode = (1 << e->width) - 1;
    e->clear = 1 << minimum;
    e->end = e->clear + 1;
    e->nextCode = e->clear + 2;
    e->prefix = -1;
    e->accumulator = 0;
    e->bitCount = 0;
    e->block[0] = 0;
    ClearHash(e);
    return output(ref, e->clear);
}

int32_t GIF_compress_image_bm_write(CodecState inState, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (inRows <= 0) return 0;
    if (!ref->controlWritten) {
        if (!WriteImageHead(ref)) return CI_ERR_WRITE;
        ref->controlWritten = true;
    }
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), ref->height - ref->writeRowsDone);
    uint32_t depth = ref->writeBitmap.depth;
    for (uint32_t y = 0; y < n; ++y) {
        const uint8_t* row = inPixels + size_t(y) * inRowBytes;
        for (uint32_t x = 0; x < ref->width; ++x) {
            // Pixels below 8 bits are packed from the high bit down. At depth 4, x = 1 gives bit 4
            // and a shift of 0, the low half of byte 0.
            uint64_t bit = uint64_t(x) * depth;
            uint8_t pixel =
                depth == 8 ? row[x] : uint8_t((row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1));
            if (!compress_pixel(ref, pixel)) return CI_ERR_WRITE;
        }
    }
    ref->writeRowsDone += n;
    return int32_t(n);
}

int32_t GIF_compress_image_bm_end(CodecState inState) {
    auto* ref = static_cast<GIF_REF*>(inState);
    GIF_LZW_ENCODER* e = ref->encoder;
    // Without a written row there is no image head and the encoder was not set up, so there is
    // nothing to finish.
    if (!ref->controlWritten) return CI_OK;
    if (e->prefix >= 0 && !output(ref, e->prefix)) return CI_ERR_WRITE;
    if (!output(ref, e->end)) return CI_ERR_WRITE;
    // The last bits are padded with zeros to a full byte. There is room for it, since output
    // flushes the block as soon as it holds 255 bytes.
    if (e->bitCount > 0) {
        e->block[++e->block[0]] = uint8_t(e->accumulator);
        e->bitCount = 0;
        e->accumulator = 0;
    }
    uint8_t zero = 0;
    if (!FlushBlock(ref) || !Put(ref, &zero, 1)) return CI_ERR_WRITE;
    return CI_OK;
}

int32_t GIF_compress_image_end(CodecState inState) {
    auto* ref = static_cast<GIF_REF*>(inState);
    // A profile is still pending here if the image got no rows.
    CI_mfree(ref->handle, ref->pendingProfile);
    ref->pendingProfile = nullptr;
    return CIS_flush_data(ref->handle, &ref->stream) == CI_OK ? CI_OK : CI_ERR_WRITE;
}

}  // namespace gifcodec
