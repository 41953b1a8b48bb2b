#pragma once

// What the GIF codec's reader (GIFRead.cpp) and writer (GIFWrite.cpp) share: the codec's state
// with its LZW tables, and the entry points the codec's interface table names (GIFCodec.cpp).

#include <cstdint>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecCommon.h"
#include "media/codecs/CodecRef.h"
#include "media/codecs/CodecStream.h"
#include "media/codecs/PixelConvert.h"

namespace gifcodec {

constexpr uint32_t kGIFKey = CodecCode("gif ");
constexpr int kMaxCodes = 4096;

struct GIF_LZW_DECODER {
    int minimumSize = 0;
    int width = 0;
    int clear = 0;
    int end = 0;
    int nextFree = 0;
    int widthLimit = 0;
    int previous = -1;
    uint8_t firstByte = 0;
    bool endOfData = false;
    bool tableFull = false;
    // bits waiting to be read, least significant first
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    uint8_t block[256];
    int blockLength = 0;
    int blockAt = 0;
    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t stack[kMaxCodes + 1];
    int stackTop = 0;  // bytes waiting on the stack, delivered from the top down
};

struct GIF_LZW_ENCODER {
    int width = 0;
    int maxCode = 0;
    int initialWidth = 0;
    uint32_t accumulator = 0;
    int bitCount = 0;
    int prefix = -1;
    int clear = 0;
    int end = 0;
    int nextCode = 0;
    uint16_t codes[5003];
    uint32_t keys[5003];
    uint8_t block[256];  // count then data
};

struct GIF_REF {
    CodecHandle handle = nullptr;
    CODEC_STREAM stream;
    bool streamOpen = false;
    CodecAllocProc allocate = nullptr;
    CodecReleaseProc release = nullptr;

    CodecProgressProc progress = nullptr;
    CODEC_BM_PROGRESS_INFO progressInfo;
    bool progressive = false;

    // the current image
    bool interlaced = false;
    bool localTable = false;
    uint16_t left = 0, top = 0, width = 0, height = 0;
    int bits = 0;   // of the file, 1-8
    int depth = 0;  // of the bitmap: 1, 2, 4 or 8
    uint32_t rowsDelivered = 0;
    int64_t dataPosition = 0;
    int64_t positionAfterSetup = 0;
    uint8_t* rowBuffer = nullptr;
    PX_CONVERT_INFO convert;
    uint8_t* interlaceBuffer = nullptr;
    bool interlaceDecoded = false;
    uint32_t rowBytes = 0;
    bool imageBegun = false;
    uint32_t imageCount = 0;

    // logical screen
    uint16_t screenWidth = 0, screenHeight = 0;
    bool globalTable = false;
    int colorResolution = 0;
    int globalBits = 0;
    int16_t background = -1;
    uint8_t aspect = 0;
    COLOR_TAB256 global;
    COLOR_TAB256 local;

    // graphic control
    int16_t transparent = -1;
    uint16_t delay = 0xFFFF;
    uint16_t disposal = 0;
    int16_t userInput = -1;
    COLOR_ENTRY savedEntry;
    bool entrySaved = false;

    uint8_t* fileProfile = nullptr;
    uint8_t* imageProfile = nullptr;
    bool extensionSeen = false;
    uint32_t loopCount = 0xFFFFFFFF;

    bool headerRead = false;
    int readAhead = -1;

    GIF_LZW_DECODER* lzw = nullptr;
    bool lzwReady = false;
    bool decodeFailed = false;

    // writer
    GIF_LZW_ENCODER* encoder = nullptr;
    bool headerWritten = false;
    uint32_t firstDepth = 0;
    uint32_t globalIdentity = 0;
    int writeBits = 0;
    int64_t headerPosition = 0;
    uint8_t* pendingProfile = nullptr;
    bool controlWritten = false;
    uint32_t writeRowsDone = 0;
    _gcbitmap writeBitmap;
    bool useLocal = false;
    uint8_t writeTable[768];
    int writeTableSize = 0;
};

inline COLOR_TAB256& ActiveTable(GIF_REF* ref) { return ref->localTable ? ref->local : ref->global; }

int32_t GIF_set_stream(CodecState inState, CODEC_STREAM* inStream);
int32_t GIF_get_stream(CodecState inState, CODEC_STREAM* outRecord);
int32_t GIF_get_stream_offset(CodecState inState, int64_t* outPosition, int32_t* outCount, uint8_t** outPointer);
CodecState OpenRef(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory);
void FreeImageBuffers(GIF_REF* ref);
CodecState GIF_decompress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory);
int32_t GIF_decompress_close(CodecState inState);
int32_t GIF_decompress_identify(CODEC_STREAM* inStream);
int32_t GIF_decompress_set_progress(CodecState inState, CodecProgressProc inCallback, uint32_t inFlags, void* inValue);
int32_t GIF_decompress_image_start(CodecState inState, CODEC_IMAGE_INFO* outInfo);
int32_t GIF_decompress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC*, _gcbitmap* outBitmap);
int32_t GIF_decompress_image_bm_read(CodecState inState, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes);
int32_t GIF_decompress_image_bm_seek(CodecState inState, int32_t inRow, int32_t inMode);
int32_t GIF_decompress_image_bm_end(CodecState inState);
int32_t GIF_decompress_image_end(CodecState inState);
int32_t GIF_get_color_profile(CodecState inState, uint8_t** outProfile, uint32_t* outSecond);
int32_t GIF_get_transparent_color(CodecState inState, COLOR_ENTRY* outColor);
int32_t GIF_get_background_color(CodecState inState, COLOR_ENTRY* outColor);
int32_t GIF_get_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs);
int32_t GIF_get_best_bitmap_size(CodecState, uint32_t, uint32_t);
CodecState GIF_compress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory);
int32_t GIF_compress_close(CodecState inState);
int32_t GIF_compress_image_start(CodecState inState, CODEC_IMAGE_INFO* inInfo);
int32_t GIF_set_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs);
int32_t GIF_set_color_profile(CodecState inState, const uint8_t* inProfile);
int32_t GIF_set_transparent_color(CodecState inState, const COLOR_ENTRY* inColor);
int32_t GIF_set_background_color(CodecState inState, const COLOR_ENTRY* inColor);
int32_t GIF_compress_match_depth(CodecState, uint32_t, uint32_t, uint32_t* outSpace, uint32_t* outFormat);
int32_t GIF_compress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC*, _gcbitmap* inBitmap);
int32_t GIF_compress_image_bm_write(CodecState inState, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes);
int32_t GIF_compress_image_bm_end(CodecState inState);
int32_t GIF_compress_image_end(CodecState inState);

}  // namespace gifcodec
