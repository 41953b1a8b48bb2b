/*
 * Carries one image through decoding or encoding in a single state record, which the entry points
 * receive as a CodecState and cast back. Decoding runs in a fixed order: image start parses the
 * header and learns the size, bitmap start picks the conversion and allocates the row buffer, then
 * reads and seeks advance a shared row counter, and the two end calls release what the two starts
 * made. The png pointer shows whether an image is open, so several read calls test it before
 * anything else.
 */
#pragma once

// What the PNG codec's reader (PNGRead.cpp) and writer (PNGWrite.cpp) share: the codec's
// state, the libpng calls wrapped so that a failure jumps back to them, and the entry points
// the codec's interface table names (PNGCodec.cpp).

#include <png.h>

#include <cstdint>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecCommon.h"
#include "media/codecs/CodecRef.h"
#include "media/codecs/CodecStream.h"
#include "media/codecs/PixelConvert.h"

namespace pngcodec {

inline constexpr uint8_t png_signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

struct _PNG_REF {
    CodecHandle handle = nullptr;
    CODEC_STREAM stream;
    bool streamOpen = false;
    CodecAllocProc allocate = nullptr;
    CodecReleaseProc release = nullptr;

    CodecProgressProc progress = nullptr;
    CODEC_BM_PROGRESS_INFO progressInfo;
    bool display = false;

    // Stream position taken before the header is read. Rewinding seeks back to it, because a
    // started libpng reader cannot go backwards.
    int64_t imageStart = 0;
    // Rows handed out or skipped so far, hence also the index of the next row. It stays at or
    // below height, since reads and seeks clip to the rows remaining.
    uint32_t rowsDelivered = 0;
    uint8_t* interlaceBuffer = nullptr;  // the whole image in the file's form, once decoded
    // Set once all seven passes are in interlaceBuffer. From then on a rewind only resets
    // rowsDelivered.
    bool interlaceDecoded = false;
    // One row in the file's form, used as the source of each conversion.
    uint8_t* rowBuffer = nullptr;
    PX_CONVERT_INFO convert;

    // 1 or 7. Seek and rewind test for 7 to recognise an interlaced image.
    int passes = 1;
    // Bytes per row in the file's form, and so the stride of interlaceBuffer.
    uint32_t fileRowBytes = 0;
    int32_t left = 0, top = 0;
    uint32_t width = 0, height = 0;
    uint32_t fileSpace = 0, fileFormat = 0;
    uint32_t space = 0, defaultFormat = 0;
    uint32_t targetBits = 0;
    int32_t hRes = 0, vRes = 0;

    // Tells whether transparent holds a colour; the getter reports CI_ERR_NO_TRANSPARENT without
    // it.
    bool hasTransparent = false;
    COLOR_ENTRY transparent;

    png_structp png = nullptr;
    png_infop info = nullptr;
    bool writing = false;

    // writer
    uint8_t* writeRow = nullptr;
    uint32_t rowsWritten = 0;
    bool headerWritten = false;
    uint32_t fileDepth = 0;
    uint32_t sourceBits = 0;
    int colorType = 0;
    bool profileSet = false;
};

// Expects inBits from 1 to 16 and ignores higher bits of the value. Zero stays 0 and full scale
// becomes 0xFFFF: 2-bit 2 is placed at shifts 14, 12 and so on down to 0, giving 0xAAAA.
inline uint16_t Widen(uint32_t inValue, uint32_t inBits) {
    // Repeats the value's bits to fill 16 bits (8-bit v becomes v x 257).
    inValue &= (1u << inBits) - 1;
    uint32_t out = 0;
    // The right shift is reached only when the width does not divide 16: 5 bits use shifts 11, 6,
    // 1 and -4, the last adding just the top bit.
    for (int shift = 16 - int(inBits); shift > -int(inBits); shift -= int(inBits))
        out |= shift >= 0 ? inValue << shift : inValue >> -shift;
    return uint16_t(out);
}

// libpng's callbacks: failures jump back, warnings are dropped, memory comes from the codec
// layer and bytes go through the codec's stream.
void _png_error(png_structp inPng, png_const_charp);
void _png_warning(png_structp, png_const_charp);
png_voidp _png_malloc(png_structp inPng, png_alloc_size_t inSize);
void _png_free(png_structp inPng, png_voidp inBlock);
void _png_write(png_structp inPng, png_bytep inData, png_size_t inLength);
void _png_flush(png_structp);

// Image start calls this before its first image, so it has to accept a state with no reader in it.
void DestroyRead(_PNG_REF* ref);
void DestroyWrite(_PNG_REF* ref);
int32_t StartRead(_PNG_REF* ref);
bool MapColorType(_PNG_REF* ref);
// Rows come strictly in file order, so callers cannot skip one without reading it.
bool ReadRow(_PNG_REF* ref, uint8_t* ioRow, uint8_t* ioDisplay);
bool ReadEnd(_PNG_REF* ref);
bool StartImage(_PNG_REF* ref, bool inInterlaced);
bool WriteRow(_PNG_REF* ref);
int32_t PNG_decompress_identify(CODEC_STREAM* inStream);
CodecState PNG_decompress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory);
CodecState PNG_compress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory);
void FreeBuffers(_PNG_REF* ref);
int32_t PNG_close(CodecState inState);
int32_t PNG_set_stream(CodecState inState, CODEC_STREAM* inStream);
int32_t PNG_get_stream(CodecState inState, CODEC_STREAM* outRecord);
int32_t PNG_get_stream_offset(CodecState inState, int64_t* outPosition, int32_t* outCount, uint8_t** outPointer);
int32_t PNG_decompress_set_progress(CodecState inState, CodecProgressProc inCallback, uint32_t inFlags,
                                    void* inClientValue);
int32_t PNG_decompress_image_start(CodecState inState, CODEC_IMAGE_INFO* outInfo);
int32_t PNG_decompress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* outBitmap);
int32_t PNG_decompress_image_bm_read(CodecState inState, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes);
int32_t PNG_decompress_image_bm_seek(CodecState inState, int32_t inRow, int32_t inMode);
int32_t PNG_decompress_image_bm_end(CodecState inState);
int32_t PNG_decompress_image_end(CodecState inState);
int32_t PNG_get_transparent_color(CodecState inState, COLOR_ENTRY* outColor);
int32_t PNG_get_background_color(CodecState inState, COLOR_ENTRY* outColor);
int32_t PNG_get_color_profile(CodecState inState, uint8_t** outProfile, uint32_t* outSecond);
int32_t PNG_get_best_bitmap_size(CodecState, uint32_t, uint32_t);
int32_t PNG_compress_image_start(CodecState inState, CODEC_IMAGE_INFO* inInfo);
int32_t PNG_compress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* inBitmap);
int32_t PNG_compress_image_bm_write(CodecState inState, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes);
int32_t PNG_compress_image_bm_end(CodecState inState);
int32_t PNG_compress_image_end(CodecState inState);
int32_t PNG_set_color_profile(CodecState inState, const uint8_t* inProfile);
int32_t PNG_set_transparent_color(CodecState inState, const COLOR_ENTRY* inColor);
int32_t PNG_set_background_color(CodecState inState, const COLOR_ENTRY* inColor);
int32_t PNG_compress_match_depth(CodecState, uint32_t inSpace, uint32_t inFormat, uint32_t* outSpace,
                                 uint32_t* outFormat);

}  // namespace pngcodec
