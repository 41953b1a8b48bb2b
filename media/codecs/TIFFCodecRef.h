#pragma once

// What the TIFF codec's reader (TIFFRead.cpp) and writer (TIFFWrite.cpp) share: the codec's
// state, the library's I/O over it, and the entry points the codec's interface table names
// (TIFFCodec.cpp).

#include <tiffio.h>

#include <cstdint>
#include <utility>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecCommon.h"
#include "media/codecs/CodecRef.h"
#include "media/codecs/CodecStream.h"
#include "media/codecs/PixelConvert.h"
#include "media/codecs/TIFFLibrary.h"

namespace tiffcodec {

inline constexpr uint64_t kMaxFile = 512ull * 1024 * 1024;

struct _TIFF_REF {
    CodecHandle handle = nullptr;
    CODEC_STREAM stream;
    bool streamOpen = false;
    CodecAllocProc allocate = nullptr;
    CodecReleaseProc release = nullptr;
    CodecProgressProc progress = nullptr;
    CODEC_BM_PROGRESS_INFO progressInfo;

    uint8_t* file = nullptr;  // the whole file
    uint64_t fileSize = 0;
    uint64_t position = 0;
    TIFF* tif = nullptr;

    uint64_t directories[64];
    uint32_t imageCount = 0;
    uint64_t currentDirectory = 0;
    uint64_t nextDirectory = 0;
    bool started = false;
    uint32_t fullWidth = 0, fullHeight = 0;

    // writing
    bool writing = false;
    uint64_t end = 0;  // of what the library wrote
    int32_t hRes = 0, vRes = 0;
    uint32_t privateTileWidth = 0, privateTileLength = 0;
    uint32_t sourceFormat = 0;
    uint32_t rowsWritten = 0;
    bool swapSixteen = false;

    uint32_t width = 0, height = 0;
    uint16_t photometric = 0, samples = 1, bits = 1, planar = 1, compression = 1, extra = 0;
    bool associatedAlpha = false;
    uint32_t fileSpace = 0, fileFormat = 0, defaultSpace = 0, defaultFormat = 0;
    PX_CONVERT_INFO convert;

    bool tiled = false;
    uint32_t rowsPerBlock = 0;
    uint32_t tileWidth = 0;
    uint8_t* block = nullptr;
    size_t blockSize = 0;      // one strip or tile
    size_t tileSpacing = 0;    // from one tile's data to the next in the block
    uint8_t* units = nullptr;  // one strip or tile of YCbCr data units before expansion
    size_t blockBuffer = 0;
    uint32_t blockFirstRow = 0xFFFFFFFF;
    uint32_t blockRows = 0;
    uint64_t rowStride = 0;  // of a strip row or a tile row
    uint8_t* row = nullptr;  // one file row, assembled
    size_t rowSize = 0;
    uint16_t subH = 1, subV = 1;
    bool expandYCbCr = false, convertLab = false, unpremultiply = false;
    float coefficients[3] = {0.299f, 0.587f, 0.114f};
    bool hasCoefficients = false;
    uint32_t rowsDelivered = 0;
};

// 16-bit samples come from the library in the machine's order; the layer's are big-endian.
inline void SwapSixteen(uint8_t* ioBytes, size_t inCount) {
    for (size_t i = 0; i + 1 < inCount; i += 2) std::swap(ioBytes[i], ioBytes[i + 1]);
}

bool OpenLibraryFile(_TIFF_REF* ref, const char* inMode);
int32_t TIFF_set_stream(CodecState inState, CODEC_STREAM* inStream);
int32_t TIFF_get_stream(CodecState inState, CODEC_STREAM* outRecord);
CodecState TIFF_decompress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory);
void FreeBlocks(_TIFF_REF* ref);
int32_t TIFF_decompress_close(CodecState inState);
int32_t TIFF_decompress_identify(CODEC_STREAM* inStream);
int32_t TIFF_decompress_set_progress(CodecState inState, CodecProgressProc inCallback, uint32_t, void* inValue);
int32_t TIFF_decompress_image_start(CodecState inState, CODEC_IMAGE_INFO* outInfo);
int32_t TIFF_decompress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* outBitmap);
int32_t TIFF_decompress_image_bm_read(CodecState inState, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes);
int32_t TIFF_decompress_image_bm_seek(CodecState inState, int32_t inRow, int32_t inMode);
int32_t TIFF_decompress_image_bm_end(CodecState inState);
int32_t TIFF_decompress_image_end(CodecState inState);
int32_t TIFF_get_color_profile(CodecState inState, uint8_t** outProfile, uint32_t* outSecond);
int32_t TIFF_get_best_bitmap_size(CodecState inState, uint32_t inWidth, uint32_t inHeight);
int32_t TIFF_set_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs);
CodecState TIFF_compress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory);
int32_t TIFF_compress_close(CodecState inState);
int32_t TIFF_compress_image_start(CodecState inState, CODEC_IMAGE_INFO* inInfo);
int32_t TIFF_compress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* inBitmap);
int32_t TIFF_compress_image_bm_write(CodecState inState, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes);
int32_t TIFF_compress_image_bm_end(CodecState inState);
int32_t TIFF_compress_image_end(CodecState inState);
int32_t TIFF_set_color_profile(CodecState inState, const uint8_t* inProfile);
int32_t TIFF_compress_match_depth(CodecState, uint32_t inSpace, uint32_t inFormat, uint32_t* outSpace,
                                  uint32_t* outFormat);

}  // namespace tiffcodec
