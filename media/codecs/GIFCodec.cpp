// The GIF codec: GIF 87a and 89a image by image with its own LZW decoder, interlaced images,
// local and global tables, the graphic control (transparency, delay, disposal), the loop
// count and an ICC profile extension; and a writer with its own LZW encoder.

#include <cstring>

#include "media/codecs/GIFCodecRef.h"
#include "media/codecs/StaticCodecs.h"

namespace gifcodec {

// ---- stream and state

int32_t GIF_set_stream(CodecState inState, CODEC_STREAM* inStream) {
    return OpenCodecStream<GIF_REF>(inState, inStream, kOpenBuffered);
}

int32_t GIF_get_stream(CodecState inState, CODEC_STREAM* outRecord) {
    return GetCodecStream<GIF_REF>(inState, outRecord);
}

int32_t GIF_get_stream_offset(CodecState inState, int64_t* outPosition, int32_t* outCount, uint8_t** outPointer) {
    return GetCodecStreamOffset<GIF_REF>(inState, outPosition, outCount, outPointer);
}

CodecState OpenRef(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    return NewCodecRef<GIF_REF>(inHandle, inStream, inMemory, GIF_set_stream);
}

void FreeImageBuffers(GIF_REF* ref) {
    PxReleaseConversion(ref->handle, &ref->convert);
    CI_mfree(ref->handle, ref->rowBuffer);
    CI_mfree(ref->handle, ref->interlaceBuffer);
    ref->rowBuffer = ref->interlaceBuffer = nullptr;
    ref->interlaceDecoded = false;
}

CodecState GIF_decompress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    return OpenRef(inHandle, inStream, inMemory);
}

int32_t GIF_decompress_close(CodecState inState) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (!ref) return CI_OK;
    FreeImageBuffers(ref);
    CI_mfree(ref->handle, ref->lzw);
    CI_mfree(ref->handle, ref->fileProfile);
    CI_mfree(ref->handle, ref->imageProfile);
    DeleteCodecRef(ref);
    return CI_OK;
}

int32_t GIF_decompress_identify(CODEC_STREAM* inStream) {
    uint8_t bytes[3];
    int32_t n = PeekCodecStream(inStream, bytes, 3);
    if (n < 0) return n;
    return n == 3 && std::memcmp(bytes, "GIF", 3) == 0 ? CI_OK : CI_ERR_UNSUPPORTED;
}

int32_t GIF_decompress_set_progress(CodecState inState, CodecProgressProc inCallback, uint32_t inFlags, void* inValue) {
    auto* ref = static_cast<GIF_REF*>(inState);
    ref->progress = inCallback;
    ref->progressInfo.clientValue = inValue;
    ref->progressive = inCallback && (inFlags & 1);
    return CI_OK;
}

}  // namespace gifcodec

const CODEC_INTERFACE gif_interface = [] {
    CODEC_INTERFACE t{};
    t.compress_open = gifcodec::GIF_compress_open;
    t.compress_close = gifcodec::GIF_compress_close;
    t.decompress_open = gifcodec::GIF_decompress_open;
    t.decompress_close = gifcodec::GIF_decompress_close;
    t.set_stream = gifcodec::GIF_set_stream;
    t.get_stream = gifcodec::GIF_get_stream;
    t.get_stream_offset_compress = gifcodec::GIF_get_stream_offset;
    t.get_stream_offset_decompress = gifcodec::GIF_get_stream_offset;
    t.decompress_identify = gifcodec::GIF_decompress_identify;
    t.set_private_data = gifcodec::GIF_set_private_data;
    t.get_private_data = gifcodec::GIF_get_private_data;
    t.compress_image_start = gifcodec::GIF_compress_image_start;
    t.compress_image_end = gifcodec::GIF_compress_image_end;
    t.compress_image_bm_start = gifcodec::GIF_compress_image_bm_start;
    t.compress_image_bm_end = gifcodec::GIF_compress_image_bm_end;
    t.compress_image_bm_write = gifcodec::GIF_compress_image_bm_write;
    t.set_color_profile = gifcodec::GIF_set_color_profile;
    t.set_transparent_color = gifcodec::GIF_set_transparent_color;
    t.set_background_color = gifcodec::GIF_set_background_color;
    t.compress_match_depth = gifcodec::GIF_compress_match_depth;
    t.decompress_image_start = gifcodec::GIF_decompress_image_start;
    t.decompress_image_end = gifcodec::GIF_decompress_image_end;
    t.decompress_image_bm_start = gifcodec::GIF_decompress_image_bm_start;
    t.decompress_image_bm_end = gifcodec::GIF_decompress_image_bm_end;
    t.decompress_image_bm_read = gifcodec::GIF_decompress_image_bm_read;
    t.decompress_image_bm_seek = gifcodec::GIF_decompress_image_bm_seek;
    t.decompress_set_progress = gifcodec::GIF_decompress_set_progress;
    t.get_color_profile = gifcodec::GIF_get_color_profile;
    t.get_transparent_color = gifcodec::GIF_get_transparent_color;
    t.get_background_color = gifcodec::GIF_get_background_color;
    t.get_best_bitmap_size = gifcodec::GIF_get_best_bitmap_size;
    return t;
}();
