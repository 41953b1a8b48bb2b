#pragma once

// The client calls of the codec layer: every user opens a codec by class and type on a
// CODEC_STREAM, drives it through these calls and closes it; CI_match_decoder chooses the
// decoder for data of unknown kind. Codecs are reached only through their interface table.

#include <cstddef>
#include <cstdint>

#include "media/codecs/CodecTypes.h"

extern const CODEC_MEMORY std_mem_fn;
extern const CODEC_BITMAP_SPEC std_bitmap_spec;

int32_t CI_init();
int32_t CI_rescan();
int32_t CI_slb_init();
// The last step at quit: empties the codec list and the registry. The next CI_init starts the
// layer afresh, so a later application object in the same process finds its codecs again.
int32_t CI_reset();

// Chooses a decoder: 0 a certain match, positive a possible one (smaller is better),
// negative none; on a result that is not negative the class and type are written.
int32_t CI_match_decoder(uint32_t inNameKind, const void* inName, uint32_t inFileType, CODEC_STREAM* inStream,
                         uint32_t* ioClass, uint32_t* ioType);

CodecHandle CI_decompress_open(uint32_t inReserved, uint32_t inClass, uint32_t inType, CODEC_STREAM* inStream,
                               const CODEC_MEMORY* inMemory);
CodecHandle CI_compress_open(uint32_t inReserved, uint32_t inClass, uint32_t inType, CODEC_STREAM* inStream,
                             const CODEC_MEMORY* inMemory);
int32_t CI_decompress_close(CodecHandle inHandle);
int32_t CI_compress_close(CodecHandle inHandle);

int32_t CI_decompress_image_start(CodecHandle inHandle, CODEC_IMAGE_INFO* outInfo);
int32_t CI_decompress_image_end(CodecHandle inHandle);
int32_t CI_decompress_image_bm_start(CodecHandle inHandle, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* outBitmap);
int32_t CI_decompress_image_bm_end(CodecHandle inHandle);
int32_t CI_decompress_image_bm_read(CodecHandle inHandle, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes);
int32_t CI_decompress_image_bm_seek(CodecHandle inHandle, int32_t inRow, int32_t inMode);
int32_t CI_decompress_bm_set_progress(CodecHandle inHandle, CodecProgressProc inCallback, uint32_t inFlags,
                                      void* inClientValue);
int32_t CI_get_transparent_color(CodecHandle inHandle, COLOR_ENTRY* outColor);
int32_t CI_get_background_color(CodecHandle inHandle, COLOR_ENTRY* outColor);
int32_t CI_get_color_profile(CodecHandle inHandle, uint8_t** outProfile);
int32_t CI_get_private_data(CodecHandle inHandle, uint32_t inKey, uint32_t inSelector, ...);
int32_t CI_set_private_data(CodecHandle inHandle, uint32_t inKey, uint32_t inSelector, ...);

int32_t CI_compress_image_start(CodecHandle inHandle, CODEC_IMAGE_INFO* inInfo);
int32_t CI_compress_image_end(CodecHandle inHandle);
int32_t CI_compress_image_bm_start(CodecHandle inHandle, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* inBitmap);
int32_t CI_compress_image_bm_end(CodecHandle inHandle);
int32_t CI_compress_image_bm_write(CodecHandle inHandle, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes);
int32_t CI_set_transparent_color(CodecHandle inHandle, const COLOR_ENTRY* inColor);
int32_t CI_set_background_color(CodecHandle inHandle, const COLOR_ENTRY* inColor);
int32_t CI_set_color_profile(CodecHandle inHandle, const uint8_t* inProfile);

int32_t CI_decompress_data_start(CodecHandle inHandle, uint32_t inReserved);
int32_t CI_decompress_data_end(CodecHandle inHandle);
int32_t CI_decompress_data_read(CodecHandle inHandle, int32_t inCount, void* outBuffer);
int64_t CI_decompress_data_seek(CodecHandle inHandle, int64_t inOffset, int32_t inMode);
int32_t CI_compress_data_start(CodecHandle inHandle, uint32_t inLevel);
int32_t CI_compress_data_end(CodecHandle inHandle);
int32_t CI_compress_data_write(CodecHandle inHandle, int32_t inCount, const void* inBytes);
int32_t CI_get_stream_offset(CodecHandle inHandle, int64_t* outPosition, int32_t* outCount, uint8_t** outPointer);

void* CI_client_malloc(size_t inSize);
void CI_client_mfree(void* inBlock);
void* CI_malloc(CodecHandle inHandle, size_t inSize);
void CI_mfree(CodecHandle inHandle, void* inBlock);
// inCount x inSize through the handle, or null when the product overflows.
void* CI_malloc_array(CodecHandle inHandle, size_t inCount, size_t inSize);

// The built-in codecs' component functions.
int32_t open_CIS_component(uint32_t inComponentId, const struct SCI_SERVICES* inServices);
int32_t close_CIS_component(uint32_t inComponentId, const struct SCI_SERVICES* inServices);
int32_t init_static_codecs(uint32_t inComponentId, const struct SCI_SERVICES* inServices);
int32_t reset_static_codecs(uint32_t inComponentId, const struct SCI_SERVICES* inServices);
