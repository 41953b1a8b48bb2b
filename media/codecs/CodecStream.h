#pragma once

// The stream services: views that codecs derive from a client's CODEC_STREAM. A buffered
// view reads 8192 bytes at a time and, when closed, gives the unread part back to the
// client's stream, so the client stands right after the bytes the codec consumed. A
// position-keeping view lets a codec seek and tell on a stream that cannot.

#include <cstddef>
#include <cstdint>

#include "media/codecs/CodecTypes.h"

// The block behind a memory stream (kind 1): when reading, the bytes between current and
// limit are buffered and unread and start is the buffer; when writing, the bytes between
// start and current wait to be written and limit is the buffer's end.
struct CODEC_MEM_INFO {
    uint32_t tag;
    uint32_t size;
    uint8_t* start;
    uint8_t* limit;
    uint8_t* current;
    CODEC_STREAM source;  // a copy of the source record (bit 28), parent = the source
    uint8_t* buffer;
    int32_t bufferSize;
    int32_t writeMode;
};

// Mode bits of CIS_open_as_file.
enum : int32_t { kOpenBuffered = 1, kOpenKeepPosition = 2 };
constexpr int32_t kCodecStreamBufferSize = 8192;

[[nodiscard]] int32_t CIS_open_as_file(CodecHandle inHandle, CODEC_STREAM* inSource, CODEC_STREAM* outView,
                                       int32_t inMode);
int32_t CIS_close_as_file(CodecHandle inHandle, CODEC_STREAM* inStream);
[[nodiscard]] int32_t CIS_flush_data(CodecHandle inHandle, CODEC_STREAM* inView);
[[nodiscard]] int32_t CIS_open_as_buffer(CodecHandle inHandle, CODEC_STREAM* inSource, CODEC_STREAM* outMemory,
                                         int32_t inBufferSize);
int32_t CIS_close_as_buffer(CodecHandle inHandle, CODEC_STREAM* inStream);
[[nodiscard]] int32_t CIS_get_stream(CodecHandle inHandle, const CODEC_STREAM* inStream, CODEC_STREAM* outRecord);
int32_t CIS_get_stream_offset(CodecHandle inHandle, const CODEC_STREAM* inStream, int64_t* outPosition,
                              int32_t* outCount, uint8_t** outPointer);
bool CIS_has_seek(CodecHandle inHandle, const CODEC_STREAM* inStream);
[[nodiscard]] int32_t CIS_setup_char_stream(CodecHandle inHandle, CODEC_STREAM* inStream, CODEC_CHAR_STREAM* outChars,
                                            int32_t inWidth);
int32_t CIS_reset_char_stream(CodecHandle inHandle, CODEC_CHAR_STREAM* inChars);
void* CIS_malloc(CodecHandle inHandle, size_t inSize);
void CIS_mfree(CodecHandle inHandle, void* inBlock);

// The memory block of the memory stream nearest the root of the chain, or null.
CODEC_MEM_INFO* CIS_find_memory(const CODEC_STREAM* inStream);
// Reads the memory stream's source into its buffer again (its refill operation).
int32_t CIS_refill(CODEC_MEM_INFO* inMemory);

// Reading and writing through a view's callbacks; absent callbacks answer -1.
inline int32_t CodecRead(CODEC_STREAM* inStream, void* outBuffer, int32_t inCount) {
    return inStream->read ? inStream->read(inStream->context, outBuffer, inCount) : -1;
}
inline int32_t CodecWrite(CODEC_STREAM* inStream, const void* inBytes, int32_t inCount) {
    return inStream->write ? inStream->write(inStream->context, inBytes, inCount) : -1;
}
inline int64_t CodecSeek(CODEC_STREAM* inStream, int64_t inOffset, int32_t inMode) {
    return inStream->seek ? inStream->seek(inStream->context, inOffset, inMode) : -1;
}
inline int64_t CodecTell(CODEC_STREAM* inStream) { return inStream->tell ? inStream->tell(inStream->context) : -1; }
// Reads until inCount bytes came or the stream ends; answers the bytes read.
int32_t CodecReadFully(CODEC_STREAM* inStream, void* outBuffer, int32_t inCount);

// The stream services table, published under class and type "cdci", interface "cist".
struct CODEC_STREAM_SERVICES {
    int32_t (*open_as_file)(CodecHandle, CODEC_STREAM*, CODEC_STREAM*, int32_t);
    int32_t (*close_as_file)(CodecHandle, CODEC_STREAM*);
    int32_t (*flush_data)(CodecHandle, CODEC_STREAM*);
    int32_t (*open_as_buffer)(CodecHandle, CODEC_STREAM*, CODEC_STREAM*, int32_t);
    int32_t (*close_as_buffer)(CodecHandle, CODEC_STREAM*);
    int32_t (*get_stream)(CodecHandle, const CODEC_STREAM*, CODEC_STREAM*);
    int32_t (*get_stream_offset)(CodecHandle, const CODEC_STREAM*, int64_t*, int32_t*, uint8_t**);
    bool (*has_seek)(CodecHandle, const CODEC_STREAM*);
    int32_t (*setup_char_stream)(CodecHandle, CODEC_STREAM*, CODEC_CHAR_STREAM*, int32_t);
    int32_t (*reset_char_stream)(CodecHandle, CODEC_CHAR_STREAM*);
    int32_t (*setup_cspace_conversion)(CodecHandle, uint32_t, uint32_t, const void*, uint32_t*, uint32_t*, const void*,
                                       PX_CONVERT_INFO*);
    int32_t (*check_cspace_conversion)(CodecHandle, uint32_t, uint32_t, const void*, uint32_t*, uint32_t*);
    void* (*malloc)(CodecHandle, size_t);
    void (*mfree)(CodecHandle, void*);
};
extern const CODEC_STREAM_SERVICES kCodecStreamServices;
