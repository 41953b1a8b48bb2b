// The TIFF codec over libtiff: strips and tiles, contiguous or planar, gray, palette, RGB
// with or without alpha, CMYK, YCbCr and CIE Lab, and the sub-images of a SubIFDs tag. The
// file is taken into memory first (a TIFF is read in any order, and the library then needs
// no seeking of the client's stream), within the layer's caps. The writer writes through
// the client's stream, which must seek (the library goes back to link its directories).
// The library's messages are never shown: its failures become codec codes.
// The reader and writer are TIFFRead.cpp and TIFFWrite.cpp; here are the library's I/O, the
// stream set-up and the interface table.

#include <algorithm>
#include <cstring>
#include <new>

#include "media/codecs/StaticCodecs.h"
#include "media/codecs/TIFFCodecRef.h"

namespace tiffcodec {

// ---- the library's I/O over the file in memory

tmsize_t tlib_read(thandle_t inHandle, void* outBuffer, tmsize_t inSize) {
    auto* ref = static_cast<_TIFF_REF*>(inHandle);
    if (inSize < 0 || ref->position >= ref->fileSize) return 0;
    uint64_t n = std::min<uint64_t>(uint64_t(inSize), ref->fileSize - ref->position);
    std::memcpy(outBuffer, ref->file + ref->position, size_t(n));
    ref->position += n;
    return tmsize_t(n);
}

tmsize_t tlib_write(thandle_t inHandle, void* inBuffer, tmsize_t inSize) {
    auto* ref = static_cast<_TIFF_REF*>(inHandle);
    if (!ref->writing || inSize < 0) return -1;
    tmsize_t done = 0;
    while (done < inSize) {
        int32_t piece = int32_t(std::min<tmsize_t>(inSize - done, 1 << 30));
        int32_t n = CodecWrite(&ref->stream, static_cast<uint8_t*>(inBuffer) + done, piece);
        if (n < 0) return -1;
        done += n;
        ref->position += uint64_t(n);
        ref->end = std::max(ref->end, ref->position);
        if (n < piece) break;
    }
    return done;
}

// Writing: the stream moves at most to the end of what was written, and a gap beyond it is
// filled with zero bytes.
toff_t WriterSeek(_TIFF_REF* ref, int64_t inTarget) {
    int64_t within = std::min<int64_t>(inTarget, int64_t(ref->end));
    int64_t distance = within - int64_t(ref->position);
    if (distance != 0 && CodecSeek(&ref->stream, distance, 1) != distance) return toff_t(-1);
    ref->position = uint64_t(within);
    static const uint8_t zeros[256] = {};
    while (int64_t(ref->position) < inTarget) {
        int32_t piece = int32_t(std::min<int64_t>(inTarget - int64_t(ref->position), 256));
        if (tlib_write(ref, const_cast<uint8_t*>(zeros), piece) != piece) return toff_t(-1);
    }
    return toff_t(ref->position);
}

toff_t tlib_seek(thandle_t inHandle, toff_t inOffset, int inWhence) {
    auto* ref = static_cast<_TIFF_REF*>(inHandle);
    if (ref->writing) {
        int64_t base = inWhence == SEEK_SET ? 0 : inWhence == SEEK_CUR ? int64_t(ref->position) : int64_t(ref->end);
        if (inWhence < 0 || inWhence > 2) return toff_t(ref->position);
        int64_t target = base + int64_t(inOffset);
        return target < 0 ? toff_t(-1) : WriterSeek(ref, target);
    }
    int64_t base = inWhence == SEEK_SET ? 0 : inWhence == SEEK_CUR ? int64_t(ref->position) : int64_t(ref->fileSize);
    int64_t target = base + int64_t(inOffset);
    if (inWhence < 0 || inWhence > 2 || target < 0) return toff_t(-1);
    ref->position = uint64_t(target);
    return toff_t(target);
}

int tlib_close(thandle_t) { return 0; }

toff_t tlib_size(thandle_t inHandle) {
    auto* ref = static_cast<_TIFF_REF*>(inHandle);
    return ref->writing ? ref->end : ref->fileSize;
}

int tlib_map(thandle_t, void**, toff_t*) { return 0; }

void tlib_unmap(thandle_t, void*, toff_t) {}

int quiet_handler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;  // handled: the library prints nothing
}

// The library's file over the handle, saying nothing and allocating within the layer's caps.
bool OpenLibraryFile(_TIFF_REF* ref, const char* inMode) {
    if (LoadTIFFLibrary() == nullptr) return false;
    TIFFOpenOptions* options = Tiff().OpenOptionsAlloc();
    if (!options) return false;
    Tiff().OpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kCodecMaxPixels));
    Tiff().OpenOptionsSetErrorHandlerExtR(options, quiet_handler, nullptr);
    Tiff().OpenOptionsSetWarningHandlerExtR(options, quiet_handler, nullptr);
    ref->tif = Tiff().ClientOpenExt("Test", inMode, ref, tlib_read, tlib_write, tlib_seek, tlib_close, tlib_size,
                                    tlib_map, tlib_unmap, options);
    Tiff().OpenOptionsFree(options);
    return ref->tif != nullptr;
}

// ---- open, close

int32_t TIFF_set_stream(CodecState inState, CODEC_STREAM* inStream) {
    return OpenCodecStream<_TIFF_REF>(inState, inStream, kOpenKeepPosition);
}

int32_t TIFF_get_stream(CodecState inState, CODEC_STREAM* outRecord) {
    return GetCodecStream<_TIFF_REF>(inState, outRecord);
}

CodecState TIFF_decompress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    return NewCodecRef<_TIFF_REF>(inHandle, inStream, inMemory, TIFF_set_stream);
}

void FreeBlocks(_TIFF_REF* ref) {
    PxReleaseConversion(ref->handle, &ref->convert);
    CI_mfree(ref->handle, ref->block);
    CI_mfree(ref->handle, ref->row);
    CI_mfree(ref->handle, ref->units);
    ref->block = ref->row = ref->units = nullptr;
    ref->blockFirstRow = 0xFFFFFFFF;
}

int32_t TIFF_decompress_close(CodecState inState) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref) return CI_OK;
    FreeBlocks(ref);
    if (ref->tif) Tiff().Close(ref->tif);
    CI_mfree(ref->handle, ref->file);
    DeleteCodecRef(ref);
    return CI_OK;
}

int32_t TIFF_decompress_identify(CODEC_STREAM* inStream) {
    uint8_t bytes[4];
    int32_t n = PeekCodecStream(inStream, bytes, 4);
    if (n < 0) return n;
    if (n != 4) return CI_ERR_UNSUPPORTED;
    uint32_t magic = BigEndian32(bytes);
    return magic == 0x49492A00 || magic == 0x4D4D002A ? CI_OK : CI_ERR_UNSUPPORTED;
}

int32_t TIFF_decompress_set_progress(CodecState inState, CodecProgressProc inCallback, uint32_t, void* inValue) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    ref->progress = inCallback;
    ref->progressInfo = CODEC_BM_PROGRESS_INFO();
    ref->progressInfo.delivering = 1;
    ref->progressInfo.clientValue = inValue;
    return CI_OK;
}

// Reads the client's stream whole into memory.

}  // namespace tiffcodec

const CODEC_INTERFACE tiff_interface = [] {
    CODEC_INTERFACE t{};
    t.compress_open = tiffcodec::TIFF_compress_open;
    t.compress_close = tiffcodec::TIFF_compress_close;
    t.decompress_open = tiffcodec::TIFF_decompress_open;
    t.decompress_close = tiffcodec::TIFF_decompress_close;
    t.set_stream = tiffcodec::TIFF_set_stream;
    t.get_stream = tiffcodec::TIFF_get_stream;
    t.decompress_identify = tiffcodec::TIFF_decompress_identify;
    t.set_private_data = tiffcodec::TIFF_set_private_data;
    t.decompress_image_start = tiffcodec::TIFF_decompress_image_start;
    t.decompress_image_end = tiffcodec::TIFF_decompress_image_end;
    t.decompress_image_bm_start = tiffcodec::TIFF_decompress_image_bm_start;
    t.decompress_image_bm_end = tiffcodec::TIFF_decompress_image_bm_end;
    t.decompress_image_bm_read = tiffcodec::TIFF_decompress_image_bm_read;
    t.decompress_image_bm_seek = tiffcodec::TIFF_decompress_image_bm_seek;
    t.decompress_set_progress = tiffcodec::TIFF_decompress_set_progress;
    t.get_color_profile = tiffcodec::TIFF_get_color_profile;
    t.get_best_bitmap_size = tiffcodec::TIFF_get_best_bitmap_size;
    t.compress_image_start = tiffcodec::TIFF_compress_image_start;
    t.compress_image_end = tiffcodec::TIFF_compress_image_end;
    t.compress_image_bm_start = tiffcodec::TIFF_compress_image_bm_start;
    t.compress_image_bm_end = tiffcodec::TIFF_compress_image_bm_end;
    t.compress_image_bm_write = tiffcodec::TIFF_compress_image_bm_write;
    t.set_color_profile = tiffcodec::TIFF_set_color_profile;
    t.compress_match_depth = tiffcodec::TIFF_compress_match_depth;
    return t;
}();
