// The data codecs: ZIP (zlib's deflate, raw or with the zlib header and checksum) and
// PackBits, turning byte streams into byte streams through the data slots of the table.

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecRef.h"
#include "media/codecs/CodecStream.h"
#include "media/codecs/StaticCodecs.h"

namespace {

// Compresses and expands byte streams in two formats, each offered to clients as a table of
// functions at the end. Opening creates a ref that holds the derived stream and the coding state;
// a start call then prepares a run, reads or writes move the data in pieces of the caller's
// choosing, and an end call finishes it. ZIP passes data through zlib and a 4096-byte buffer of
// compressed bytes, while PackBits codes its groups directly on a buffered stream. Neither format
// can be decoded backwards, so seeking back returns to the start of the data and decodes again.
constexpr uint32_t kZIPKey = CodecCode("zip ");
constexpr int32_t kZIPBufferSize = 4096;
constexpr int32_t kSeekScratch = 1024;

// Serves both directions. zlib keeps this record's address as its allocator argument, so the
// record must stay in place while zlibReady is set.
struct ZIP_REF {
    CodecHandle handle = nullptr;
    CODEC_STREAM stream;
    bool streamOpen = false;
    CodecAllocProc allocate = nullptr;
    CodecReleaseProc release = nullptr;
    uint64_t position = 0;  // uncompressed
    int64_t dataStart = 0;  // where the compressed data began
    // Counts bytes fetched from the stream when decompressing, including those inflate has not
    // used yet, and bytes written to it when compressing.
    uint32_t compressedCount = 0;
    uint8_t buffer[kZIPBufferSize];
    int32_t buffered = 0;
    z_stream z{};
    // While decompressing, anything but Z_OK stops further reads until the next start.
    int lastResult = Z_OK;
    int framing = 1;
    bool zlibReady = false;
    bool compressing = false;
    bool ended = false;
};

// A null block goes back to zlib untouched, which then reports a memory error from the call that
// needed it.
voidpf zip_zalloc(voidpf inState, uInt inItems, uInt inSize) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    void* block = CI_malloc_array(ref->handle, inItems, inSize);
    if (block) std::memset(block, 0, size_t(inItems) * inSize);
    return block;
}

void zip_zfree(voidpf inState, voidpf inBlock) { CI_mfree(static_cast<ZIP_REF*>(inState)->handle, inBlock); }

int32_t ZIP_set_stream(CodecState inState, CODEC_STREAM* inStream) {
    // Seeking back needs tell and seek, hence the position-keeping view; ZIP does its own
    // buffering.
    return OpenCodecStream<ZIP_REF>(inState, inStream, kOpenKeepPosition);
}

CodecState ZIP_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory, bool inCompress) {
    ZIP_REF* ref = NewCodecRef<ZIP_REF>(inHandle, inStream, inMemory, ZIP_set_stream);
    if (ref) ref->compressing = inCompress;
    return ref;
}

CodecState ZIP_decompress_open(CODEC_HANDLE* h, CODEC_STREAM* s, const CODEC_MEMORY* m) {
    return ZIP_open(h, s, m, false);
}
CodecState ZIP_compress_open(CODEC_HANDLE* h, CODEC_STREAM* s, const CODEC_MEMORY* m) {
    return ZIP_open(h, s, m, true);
}

// zlib must be shut down first, because its release callback still reaches the handle through ref.
// The direction chooses the matching end call.
int32_t ZIP_close(CodecState inState) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    if (!ref) return CI_OK;
    if (ref->zlibReady) {
        if (ref->compressing)
            deflateEnd(&ref->z);
        else
            inflateEnd(&ref->z);
    }
    DeleteCodecRef(ref);
    return CI_OK;
}

int32_t ZIP_get_stream(CodecState inState, CODEC_STREAM* outRecord) {
    return GetCodecStream<ZIP_REF>(inState, outRecord);
}

int32_t ZIP_set_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    if (inKey != kZIPKey) return CI_ERR_SET_PRIVATE_KEY;
    if (inSelector != 1) return CI_ERR_SET_PRIVATE;
    // Any of the two low bits selects the zlib header and checksum, none selects raw deflate: 1, 2
    // and 3 give framing, 4 gives raw. It must be set before the start call that is to use it.
    ref->framing = (va_arg(inArgs, uint32_t) & 3) ? 1 : 0;
    return CI_OK;
}

// Lets a client tell why a read came up short: 2 means the compressed data ended properly, 1 that
// no error has occurred so far, 0 that decoding failed.
int32_t ZIP_get_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    if (inKey != kZIPKey) return CI_ERR_GET_PRIVATE_KEY;
    if (inSelector != 2) return CI_ERR_GET_PRIVATE;
    *va_arg(inArgs, uint32_t*) = ref->lastResult == Z_STREAM_END ? 2 : ref->lastResult == Z_OK ? 1 : 0;
    return CI_OK;
}

// Begins a run at the stream's current position and remembers it for seeking back. The first call
// sets up zlib, later ones reset it and keep its memory, and both apply the current framing.
int32_t ZIP_decompress_start(CodecState inState, uint32_t) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    ref->position = 0;
    ref->compressedCount = 0;
    ref->dataStart = CodecTell(&ref->stream);
    ref->lastResult = Z_OK;
    int result;
    if (!ref->zlibReady) {
        ref->z.zalloc = zip_zalloc;
        ref->z.zfree = zip_zfree;
        ref->z.opaque = ref;
        // 15 is the largest window, 32 KB; the negative value tells zlib to expect neither header
        // nor checksum.
        result = inflateInit2(&ref->z, ref->framing ? 15 : -15);
        ref->zlibReady = result == Z_OK;
    } else {
        result = inflateReset2(&ref->z, ref->framing ? 15 : -15);
    }
    ref->z.next_in = ref->buffer;
    // An empty input makes the next read fetch from the stream. Bytes left from an earlier run are
    // dropped, so a rewind has to move the stream before it calls this.
    ref->z.avail_in = 0;
    ref->buffered = 0;
    return result == Z_OK ? CI_OK : CI_ERR_FAILED;
}

// Inflates straight into the caller's buffer, refilling the input whenever it runs dry. Failures
// are not returned as codes: the answer is the count delivered, possibly 0, and lastResult holds
// the reason.
int32_t ZIP_decompress_read(CodecState inState, int32_t inCount, void* outBuffer) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    if (!ref->zlibReady || ref->lastResult != Z_OK || inCount <= 0) return 0;
    ref->z.next_out = static_cast<Bytef*>(outBuffer);
    ref->z.avail_out = uInt(inCount);
    while (ref->z.avail_out > 0) {
        if (ref->z.avail_in == 0) {
            int32_t n = CodecRead(&ref->stream, ref->buffer, kZIPBufferSize);
            if (n <= 0) break;
            ref->compressedCount += uint32_t(n);
            ref->buffered = n;
            ref->z.next_in = ref->buffer;
            ref->z.avail_in = uInt(n);
        }
        ref->lastResult = inflate(&ref->z, Z_SYNC_FLUSH);
        // Z_BUF_ERROR means that inflate made no progress. With input still left that can't be
        // cured by reading more, so it becomes a data error; with none left it is harmless and the
        // loop fetches more.
        if (ref->lastResult == Z_BUF_ERROR && ref->z.avail_in > 0) ref->lastResult = Z_DATA_ERROR;
        if (ref->lastResult == Z_BUF_ERROR) ref->lastResult = Z_OK;
        if (ref->lastResult != Z_OK) break;
    }
    int32_t delivered = inCount - int32_t(ref->z.avail_out);
    ref->position += uint64_t(delivered);
    return delivered;
}

// The zlib state is kept for another start and released on close.
int32_t ZIP_decompress_end(CodecState) { return CI_OK; }

// Moves within the uncompressed data by decoding and discarding. From position 5000 to 7500 it
// reads 1024, 1024 and 452 bytes; going to 2000 instead, it restarts and reads 1024 and 976. A
// target past the end fails, with the position left where the data stopped.
int64_t ZIP_decompress_seek(CodecState inState, int64_t inOffset, int32_t inMode) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    int64_t target = inMode == 1 ? int64_t(ref->position) + inOffset : inOffset;
    if (target < 0) return CI_ERR_READ;
    if (uint64_t(target) < ref->position) {
        // A relative seek answers the distance actually moved, so comparing it with the request
        // shows whether the stream really got back to the start.
        int64_t distance = ref->dataStart - CodecTell(&ref->stream);
        if (CodecSeek(&ref->stream, distance, 1) != distance || ZIP_decompress_start(ref, 0) != CI_OK)
            return CI_ERR_READ;
    }
    uint8_t scratch[kSeekScratch];
    while (ref->position < uint64_t(target)) {
        int32_t want = int32_t(std::min<uint64_t>(sizeof scratch, uint64_t(target) - ref->position));
        if (ZIP_decompress_read(ref, want, scratch) <= 0) return CI_ERR_READ;
    }
    // Both modes answer in their own terms: the position for mode 0, the distance for mode 1.
    return inOffset;
}

// Decompressing, the position minus the count is what inflate has consumed: 4096 bytes fetched
// with 100 unused means 3996. Compressing, the count is what waits in the buffer and comes on top
// of the position.
int32_t ZIP_get_stream_offset(CodecState inState, int64_t* outPosition, int32_t* outCount, uint8_t** outPointer) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    if (outPosition) *outPosition = ref->compressedCount;
    if (outCount) *outCount = ref->compressing ? int32_t(kZIPBufferSize - ref->z.avail_out) : int32_t(ref->z.avail_in);
    if (outPointer) *outPointer = ref->compressing ? ref->buffer : ref->z.next_in;
    return CI_OK;
}

int32_t ZIP_compress_start(CodecState inState, uint32_t inLevel) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    ref->compressedCount = 0;
    ref->ended = false;
    int result;
    if (!ref->zlibReady) {
        // Maps a 16-bit scale to zlib levels with strict upper steps, so 0x8000 still gives 6 and
        // 0x8001 gives 8. The level and the framing are fixed by the first start; a reset keeps
        // them.
        int level = inLevel > 0xC000 ? 9 : inLevel > 0x8000 ? 8 : inLevel > 0x4000 ? 6 : inLevel >= 2 ? 3 : 1;
        ref->z.zalloc = zip_zalloc;
        ref->z.zfree = zip_zfree;
        ref->z.opaque = ref;
        result = deflateInit2(&ref->z, level, Z_DEFLATED, ref->framing ? 15 : -15, 8, Z_DEFAULT_STRATEGY);
        ref->zlibReady = result == Z_OK;
    } else {
        result = deflateReset(&ref->z);
    }
    ref->z.next_out = ref->buffer;
    ref->z.avail_out = kZIPBufferSize;
    ref->lastResult = result;
    return result == Z_OK ? CI_OK : CI_ERR_FAILED;
}

// Sends the buffer out and makes it empty again. A short write counts as failure and leaves the
// buffer state alone; a count of 0 skips the write.
bool WriteOut(ZIP_REF* ref, int32_t inCount) {
    if (inCount > 0 && CodecWrite(&ref->stream, ref->buffer, inCount) != inCount) return false;
    ref->compressedCount += uint32_t(inCount);
    ref->z.next_out = ref->buffer;
    ref->z.avail_out = kZIPBufferSize;
    return true;
}

// Takes all the input or fails. The bytes may remain inside zlib or the buffer after a successful
// return, so the output is complete only after the end call. Before a start or after an end it
// accepts nothing and answers 0.
int32_t ZIP_compress_write(CodecState inState, int32_t inCount, const void* inBytes) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    if (!ref->zlibReady || ref->lastResult != Z_OK || ref->ended) return 0;
    ref->z.next_in = static_cast<Bytef*>(const_cast<void*>(inBytes));
    ref->z.avail_in = uInt(inCount);
    while (ref->z.avail_in > 0) {
        ref->lastResult = deflate(&ref->z, Z_NO_FLUSH);
        if (ref->lastResult != Z_OK && ref->lastResult != Z_BUF_ERROR) return CI_ERR_WRITE;
        ref->lastResult = Z_OK;
        // Emptying the buffer as soon as it is full gives deflate room to work on the next turn.
        if (ref->z.avail_out == 0 && !WriteOut(ref, kZIPBufferSize)) return CI_ERR_WRITE;
    }
    return inCount;
}

int32_t ZIP_compress_end(CodecState inState) {
    auto* ref = static_cast<ZIP_REF*>(inState);
    if (!ref->zlibReady) return CI_ERR_WRITE;
    ref->z.next_in = nullptr;
    ref->z.avail_in = 0;
    // One call may not hold all that zlib still has pending, so the buffer is written and deflate
    // called again until it reports the stream's end. The first turn also sends what earlier
    // writes left in the buffer.
    for (;;) {
        int result = deflate(&ref->z, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return CI_ERR_WRITE;
        if (!WriteOut(ref, int32_t(kZIPBufferSize - ref->z.avail_out))) return CI_ERR_WRITE;
        if (result == Z_STREAM_END) break;
    }
    ref->ended = true;
    // The view may hold back bytes of its own, so they are flushed before success is reported.
    return CIS_flush_data(ref->handle, &ref->stream) == CI_OK ? CI_OK : CI_ERR_WRITE;
}

// ---- PackBits

struct PACKBITS_REF {
    CodecHandle handle = nullptr;
    CODEC_STREAM stream;
    bool streamOpen = false;
    CodecAllocProc allocate = nullptr;
    CodecReleaseProc release = nullptr;
    int64_t dataStart = 0;
    uint64_t position = 0;
    // Between reads this holds the header of the unfinished rest of a group, rewritten as if the
    // group had begun there.
    int header = 128;  // pending header, 128 = none
    int repeat = 0;
    // Set once the byte of a repeat group has been read, so that a resumed group does not take the
    // next header for it.
    bool hasRepeat = false;
    int32_t error = CI_OK;
};

int32_t PACKBITS_set_stream(CodecState inState, CODEC_STREAM* inStream) {
    // Headers are read one byte at a time, which the buffered view turns into larger reads of the
    // client's stream.
    return OpenCodecStream<PACKBITS_REF>(inState, inStream, kOpenBuffered);
}

CodecState PACKBITS_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    return NewCodecRef<PACKBITS_REF>(inHandle, inStream, inMemory, PACKBITS_set_stream);
}

int32_t PACKBITS_close(CodecState inState) {
    auto* ref = static_cast<PACKBITS_REF*>(inState);
    if (!ref) return CI_OK;
    DeleteCodecRef(ref);
    return CI_OK;
}

int32_t PACKBITS_get_stream(CodecState inState, CODEC_STREAM* outRecord) {
    return GetCodecStream<PACKBITS_REF>(inState, outRecord);
}

int32_t PACKBITS_set_private_data(CodecState, uint32_t, uint32_t, va_list) { return CI_ERR_SET_PRIVATE_KEY; }

int32_t PACKBITS_get_private_data(CodecState, uint32_t, uint32_t, va_list) { return CI_ERR_GET_PRIVATE_KEY; }

int32_t PACKBITS_decompress_start(CodecState inState, uint32_t) {
    auto* ref = static_cast<PACKBITS_REF*>(inState);
    ref->dataStart = CodecTell(&ref->stream);
    ref->position = 0;
    ref->header = 128;
    ref->hasRepeat = false;
    ref->error = CI_OK;
    return CI_OK;
}

// Decodes groups until the buffer is full or the data ends between two groups, which gives a short
// count. Data that ends inside a group is an error, and it sticks: later reads return it until a
// start or a seek clears it.
int32_t PACKBITS_decompress_read(CodecState inState, int32_t inCount, void* outBuffer) {
    auto* ref = static_cast<PACKBITS_REF*>(inState);
    if (ref->error != CI_OK) return ref->error;
    auto* out = static_cast<uint8_t*>(outBuffer);
    int32_t done = 0;
    while (done < inCount) {
        int h = ref->header;
        if (h == 128) {
            uint8_t b;
            int32_t n = CodecRead(&ref->stream, &b, 1);
            if (n == 0) break;  // the end of the data
            if (n < 0) {
                ref->error = CI_ERR_READ;
                return CI_ERR_READ;
            }
            h = b;
            ref->hasRepeat = false;
            // A header of 128 stands for no group and is skipped.
            if (h == 128) continue;
        }
        int32_t room = inCount - done;
        if (h < 128) {
            int32_t run = h + 1;
            int32_t take = std::min(run, room);
            int32_t n = CodecReadFully(&ref->stream, out + done, take);
            if (n != take) {
                ref->error = CI_ERR_READ;
                return CI_ERR_READ;
            }
            done += take;
            // With 10 literals (header 9) and room for 4, the new header is 10 - 4 - 1 = 5, which
            // means the 6 still to come.
            ref->header = run > take ? run - take - 1 : 128;
        } else {
            int32_t run = 257 - h;
            if (!ref->hasRepeat) {
                uint8_t b;
                if (CodecRead(&ref->stream, &b, 1) != 1) {
                    ref->error = CI_ERR_READ;
                    return CI_ERR_READ;
                }
                ref->repeat = b;
                ref->hasRepeat = true;
            }
            int32_t take = std::min(run, room);
            std::memset(out + done, ref->repeat, size_t(take));
            done += take;
            // A run of 10 (header 247) with room for 4 leaves 257 - 6 = 251, again a run of 6. A
            // single byte left gives 256, which no byte can hold but the int field can.
            ref->header = run > take ? 257 - (run - take) : 128;
            if (ref->header == 128) ref->hasRepeat = false;
        }
    }
    ref->position += uint64_t(done);
    return done;
}

int32_t PACKBITS_nothing(CodecState) { return CI_OK; }

// Works like the ZIP seek: forward by decoding into scratch, backward by returning to the start
// first.
int64_t PACKBITS_decompress_seek(CodecState inState, int64_t inOffset, int32_t inMode) {
    auto* ref = static_cast<PACKBITS_REF*>(inState);
    int64_t target = inMode == 1 ? int64_t(ref->position) + inOffset : inOffset;
    if (target < 0) return CI_ERR_READ;
    if (uint64_t(target) < ref->position) {
        int64_t distance = ref->dataStart - CodecTell(&ref->stream);
        if (CodecSeek(&ref->stream, distance, 1) != distance) return CI_ERR_READ;
        int64_t start = ref->dataStart;
        PACKBITS_decompress_start(ref, 0);
        // The start call records the stream's position anew; putting the old value back keeps the
        // origin unchanged for later seeks.
        ref->dataStart = start;
    }
    // A remembered error would make the first read below fail at once.
    ref->error = CI_OK;
    uint8_t scratch[kSeekScratch];
    while (ref->position < uint64_t(target)) {
        int32_t want = int32_t(std::min<uint64_t>(sizeof scratch, uint64_t(target) - ref->position));
        if (PACKBITS_decompress_read(ref, want, scratch) <= 0) return CI_ERR_READ;
    }
    return inOffset;
}

int32_t PACKBITS_compress_start(CodecState inState, uint32_t) {
    static_cast<PACKBITS_REF*>(inState)->error = CI_OK;
    return CI_OK;
}

// Records a failed or short write in ref, where the end call finds it again.
bool PutBytes(PACKBITS_REF* ref, const void* inBytes, int32_t inCount) {
    if (CodecWrite(&ref->stream, inBytes, inCount) == inCount) return true;
    ref->error = CI_ERR_WRITE;
    return false;
}

// Splits literals into groups of at most 128, each behind a header of its length less one: 300
// bytes become groups of 128, 128 and 44 with headers 127, 127 and 43. An empty range writes
// nothing, as when a run starts right at literalStart.
bool WriteLiterals(PACKBITS_REF* ref, const uint8_t* inBytes, int32_t inCount) {
    while (inCount > 0) {
        int32_t n = std::min(inCount, 128);
        uint8_t header = uint8_t(n - 1);
        if (!PutBytes(ref, &header, 1) || !PutBytes(ref, inBytes, n)) return false;
        inBytes += n;
        inCount -= n;
    }
    return true;
}

// Writes runs of three or more equal bytes as repeat groups and gathers the rest as literals from
// literalStart on. Runs and literals are not carried over to the next call, so small writes give
// larger output.
int32_t PACKBITS_compress_write(CodecState inState, int32_t inCount, const void* inBytes) {
    auto* ref = static_cast<PACKBITS_REF*>(inState);
    const auto* p = static_cast<const uint8_t*>(inBytes);
    int32_t literalStart = 0;
    int32_t i = 0;
    while (i < inCount) {
        int32_t run = 1;
        while (i + run < inCount && p[i + run] == p[i]) ++run;
        // A run of two would take two bytes as a group too, so it stays among the literals.
        if (run >= 3) {
            // The literals before the run must go out first to keep the order of the data.
            if (!WriteLiterals(ref, p + literalStart, i - literalStart)) return ref->error;
            int32_t left = run;
            while (left > 2) {
                int32_t n = std::min(left, 128);
                // The header is 1 - n as a byte: 3 equal bytes give 254 and 128 give 129, which
                // the reader turns back with 257 - h. A run of 130 becomes one group of 128 and
                // two literals.
                uint8_t group[2] = {uint8_t(1 - n), p[i]};
                if (!PutBytes(ref, group, 2)) return ref->error;
                left -= n;
            }
            // one or two bytes left over join the following literals
            i += run - left;
            literalStart = i;
            i += left;
        } else {
            i += run;
        }
    }
    if (!WriteLiterals(ref, p + literalStart, inCount - literalStart)) return ref->error;
    return inCount;
}

int32_t PACKBITS_compress_end(CodecState inState) {
    auto* ref = static_cast<PACKBITS_REF*>(inState);
    // Flushes even after a failed write, then answers the remembered error, so a caller that
    // ignored a write's result still learns of it.
    return CIS_flush_data(ref->handle, &ref->stream) == CI_OK ? ref->error : CI_ERR_WRITE;
}

}  // namespace

// Slots not set here stay null, which marks the operation as absent. The data slots share storage
// with image slots, so setting an image member of the same union would overwrite them.
const CODEC_INTERFACE zip_interface = [] {
    CODEC_INTERFACE t{};
    t.compress_open = ZIP_compress_open;
    t.compress_close = ZIP_close;
    t.decompress_open = ZIP_decompress_open;
    t.decompress_close = ZIP_close;
    t.set_stream = ZIP_set_stream;
    t.get_stream = ZIP_get_stream;
    t.get_stream_offset_compress = ZIP_get_stream_offset;
    t.get_stream_offset_decompress = ZIP_get_stream_offset;
    t.set_private_data = ZIP_set_private_data;
    t.get_private_data = ZIP_get_private_data;
    t.compress_data_start = ZIP_compress_start;
    t.compress_data_end = ZIP_compress_end;
    t.compress_data_write = ZIP_compress_write;
    t.decompress_data_start = ZIP_decompress_start;
    t.decompress_data_end = ZIP_decompress_end;
    t.decompress_data_read = ZIP_decompress_read;
    t.decompress_data_seek = ZIP_decompress_seek;
    return t;
}();

// One open and one close serve both directions, as the ref needs no separate setup for either. The
// stream offset slots stay null.
const CODEC_INTERFACE packbits_interface = [] {
    CODEC_INTERFACE t{};
    t.compress_open = PACKBITS_open;
    t.compress_close = PACKBITS_close;
    t.decompress_open = PACKBITS_open;
    t.decompress_close = PACKBITS_close;
    t.set_stream = PACKBITS_set_stream;
    t.get_stream = PACKBITS_get_stream;
    t.set_private_data = PACKBITS_set_private_data;
    t.get_private_data = PACKBITS_get_private_data;
    t.compress_data_start = PACKBITS_compress_start;
    t.compress_data_end = PACKBITS_compress_end;
    t.compress_data_write = PACKBITS_compress_write;
    t.decompress_data_start = PACKBITS_decompress_start;
    t.decompress_data_end = PACKBITS_nothing;
    t.decompress_data_read = PACKBITS_decompress_read;
    t.decompress_data_seek = PACKBITS_decompress_seek;
    return t;
}();
