/*
 * Layers buffering, position counting and character reading over codec streams, which are records
 * of callbacks plus a context. CIS_open_as_file and CIS_open_as_buffer pick the layer: a memory
 * stream holds one CODEC_MEM_INFO buffer, a file view offers ordinary read, write, seek and tell
 * on it, and a position-keeping view counts bytes for sources that cannot seek or tell. Views over
 * one memory stream share its buffer pointers, so a read through one of them moves the others too.
 * A source must outlive the layers opened on it, and the layers must be closed in reverse order,
 * because closing writes out pending bytes or moves the source back over unread ones.
 */
#include "media/codecs/CodecStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/codecs/CodecClient.h"
#include "media/codecs/PixelConvert.h"

namespace {

constexpr uint32_t kMemInfoTag = CodecCode("cdmi");
// Smaller requests, zero and negative ones included, are raised to this size, so a memory stream
// has room for at least 256 bytes.
constexpr int32_t kMinimumBuffer = 256;

// The kind field also carries flags such as derived, copy and owns-parent, so kinds are compared
// only after masking.
uint32_t KindOf(const CODEC_STREAM* inStream) { return inStream->kind & kStreamKindMask; }

// Builds a T in a block from CI_malloc, or returns null when there is no memory. Records go back
// through CI_mfree with no destructor call, so T must not need one.
template <typename T>
T* NewRecord(CodecHandle inHandle) {
    void* block = CI_malloc(inHandle, sizeof(T));
    return block ? new (block) T() : nullptr;
}

// ---- memory stream operations; their context is the memory block

int32_t mem_refill(void* inContext, void*, int32_t) { return CIS_refill(static_cast<CODEC_MEM_INFO*>(inContext)); }

// Writes out the bytes between start and current, which are already in the buffer; the pointer and
// count arguments are therefore ignored. Callers work out the pending count before the call and
// compare it with the result, because a complete write resets the pointers.
int32_t mem_flush(void* inContext, const void*, int32_t) {
    auto* mem = static_cast<CODEC_MEM_INFO*>(inContext);
    int32_t pending = int32_t(mem->current - mem->start);
    int32_t written = pending ? CodecWrite(&mem->source, mem->start, pending) : 0;
    if (written == pending) {
        mem->start = mem->current = mem->buffer;
        mem->limit = mem->buffer + mem->bufferSize;
    }
    return written;
}

// The source position of the buffer's start.
int64_t file_as_mem_TELL_BUF(void* inContext) {
    auto* mem = static_cast<CODEC_MEM_INFO*>(inContext);
    int64_t position = CodecTell(&mem->source);
    if (position < 0) return position;
    // When writing, the source has not yet received the buffered bytes, so it still stands at the
    // buffer's start. When reading, it stands behind them: a source at 1000 with 256 bytes
    // buffered gives 744.
    return mem->writeMode ? position : position - (mem->limit - mem->start);
}

// Positions count from the buffer's start in mode 1.
int64_t mem_seek(void* inContext, int64_t inOffset, int32_t inMode) {
    // Mode 0 takes an absolute source position and mode 1 an offset from the buffer's start, not
    // from the current byte. The result uses the same origin as the request, and callers compare
    // it with what they asked for.
    auto* mem = static_cast<CODEC_MEM_INFO*>(inContext);
    if (inMode != 0 && inMode != 1) return -1;
    if (mem->writeMode) {
        int32_t pending = int32_t(mem->current - mem->start);
        int32_t flushed = mem_flush(mem, nullptr, 0);
        if (flushed != pending) return -1;
        // The flush moved the source past the buffer's start, so the offset is corrected by that
        // amount. With 10 bytes flushed and offset 4, the source moves by -6 and the sum is 4
        // again.
        if (inMode == 1) return CodecSeek(&mem->source, inOffset - flushed, 1) + flushed;
        return CodecSeek(&mem->source, inOffset, 0);
    }
    int64_t buffered = mem->limit - mem->start;
    int64_t target = inOffset;
    int64_t bufferPosition = 0;
    if (inMode == 0) {
        bufferPosition = file_as_mem_TELL_BUF(mem);
        if (bufferPosition < 0) return -1;
        target = inOffset - bufferPosition;
    }
    // A target among the buffered bytes only moves the pointer; the source is not touched.
    if (target >= 0 && target < buffered) {
        mem->current = mem->start + target;
        return inOffset;
    }
    // The source stands at the buffer's end, so the distance is measured from there. With 256
    // bytes buffered, target 300 needs a move of 44, and target -1 a move of -257.
    int64_t distance = target - buffered;
    int64_t moved = CodecSeek(&mem->source, distance, 1);
    if (moved == distance) {
        CIS_refill(mem);
        return inOffset;
    }
    // A negative result for a forward move is an error, not a distance. A negative result for a
    // backward move is real movement and is handled below.
    if (moved == 0 || (moved < 0 && distance > 0)) {
        // The source did not move: the buffered bytes are still right where they were.
        int64_t reached = mem->current - mem->start;
        return inMode == 0 ? bufferPosition + reached : reached;
    }
    // The source moved, but not as far as asked, so the buffered bytes no longer lie just before
    // its position. Emptying the buffer makes the next read refill from where the source stopped.
    mem->start = mem->current = mem->limit = mem->buffer;
    int64_t reached = moved + buffered;
    return inMode == 0 ? bufferPosition + reached : reached;
}

// ---- file-like view over a memory stream; its context is a copy of the memory stream

CODEC_MEM_INFO* MemOf(void* inContext) {
    // Two steps: the view's context is its copy of the memory stream record, and the context of
    // that copy is the shared CODEC_MEM_INFO.
    return static_cast<CODEC_MEM_INFO*>(static_cast<CODEC_STREAM*>(inContext)->context);
}

// Copies from the buffer and refills it whenever it runs empty, so one request may span several
// refills. The end of the source and a failed refill both end the loop with a short count, or 0 if
// nothing was delivered.
int32_t buf_as_file_read(void* inContext, void* outBuffer, int32_t inCount) {
    CODEC_MEM_INFO* mem = MemOf(inContext);
    auto* out = static_cast<uint8_t*>(outBuffer);
    int32_t delivered = 0;
    while (delivered < inCount) {
        if (mem->current == mem->limit && CIS_refill(mem) <= 0) break;
        int32_t n = int32_t(std::min<int64_t>(inCount - delivered, mem->limit - mem->current));
        std::memcpy(out + delivered, mem->current, size_t(n));
        mem->current += n;
        delivered += n;
    }
    return delivered;
}

// Collects bytes in the buffer and flushes only when it is full and more bytes wait. The last
// bytes therefore stay in the buffer until a seek, CIS_flush_data or the close writes them.
int32_t buf_as_file_write(void* inContext, const void* inBytes, int32_t inCount) {
    CODEC_MEM_INFO* mem = MemOf(inContext);
    auto* in = static_cast<const uint8_t*>(inBytes);
    int32_t taken = 0;
    while (taken < inCount) {
        if (mem->current == mem->limit) {
            int32_t pending = int32_t(mem->current - mem->start);
            if (mem_flush(mem, nullptr, 0) != pending) break;
        }
        int32_t n = int32_t(std::min<int64_t>(inCount - taken, mem->limit - mem->current));
        std::memcpy(mem->current, in + taken, size_t(n));
        mem->current += n;
        taken += n;
    }
    return taken;
}

int64_t buf_as_file_tell(void* inContext) {
    CODEC_MEM_INFO* mem = MemOf(inContext);
    int64_t base = file_as_mem_TELL_BUF(mem);
    return base < 0 ? base : base + (mem->current - mem->start);
}

// Turns the request into an offset from the buffer's start, which is what mode 1 of mem_seek
// expects, then adds the base back so that the result has the caller's origin. With 30 bytes
// consumed, a relative seek of 10 gives base -30 and target 40, and returns 10.
int64_t buf_as_file_seek(void* inContext, int64_t inOffset, int32_t inMode) {
    CODEC_MEM_INFO* mem = MemOf(inContext);
    int64_t base;
    if (inMode == 0) {
        base = file_as_mem_TELL_BUF(mem);
        if (base < 0) return -1;
    } else if (inMode == 1) {
        base = mem->start - mem->current;
    } else {
        return -1;
    }
    int64_t target = inOffset - base;
    // Only reading can take this short way. A writer goes through mem_seek, which flushes the
    // pending bytes before the position changes.
    if (!mem->writeMode && target >= 0 && target < mem->limit - mem->start) {
        mem->current = mem->start + target;
        return base + target;
    }
    return base + mem_seek(mem, target, 1);
}

// ---- position-keeping view

struct LinkRecord {
    CODEC_STREAM source;  // a copy of the source
    // Counts from where the source stood when the view was opened, unless the source's own tell
    // supplies a position.
    int64_t position = 0;
};

int32_t link_stream_read(void* inContext, void* outBuffer, int32_t inCount) {
    auto* link = static_cast<LinkRecord*>(inContext);
    int32_t n = CodecRead(&link->source, outBuffer, inCount);
    // Error results are negative and must not move the count backwards.
    if (n > 0) link->position += n;
    return n;
}

int32_t link_stream_write(void* inContext, const void* inBytes, int32_t inCount) {
    auto* link = static_cast<LinkRecord*>(inContext);
    int32_t n = CodecWrite(&link->source, inBytes, inCount);
    if (n > 0) link->position += n;
    return n;
}

// A working tell of the source overrides the count; without one, or when it fails, the counted
// position is the answer.
int64_t link_stream_tell(void* inContext) {
    auto* link = static_cast<LinkRecord*>(inContext);
    if (link->source.tell) {
        int64_t position = CodecTell(&link->source);
        if (position >= 0) link->position = position;
    }
    return link->position;
}

// Works with relative moves only, so an absolute target is first turned into a distance from the
// current position. Without a seek in the source, forward moves are made by reading or writing
// bytes, and backward moves do nothing and return the unchanged base.
int64_t link_stream_seek(void* inContext, int64_t inOffset, int32_t inMode) {
    auto* link = static_cast<LinkRecord*>(inContext);
    int64_t base;
    int64_t distance;
    if (inMode == 0) {
        base = link_stream_tell(link);
        distance = inOffset - base;
    } else if (inMode == 1) {
        base = 0;
        distance = inOffset;
    } else {
        return -1;
    }
    int64_t moved = 0;
    if (link->source.seek) {
        moved = CodecSeek(&link->source, distance, 1);
        // A negative answer to a forward move is an error and counts as no movement.
        if (moved < 0 && distance >= 0) moved = 0;
    } else if (distance > 0) {
        // When the source is written to, these zeros fill the skipped range. A distance of 600 is
        // covered in steps of 256, 256 and 88.
        uint8_t scratch[256] = {};
        while (moved < distance) {
            int32_t step = int32_t(std::min<int64_t>(distance - moved, sizeof scratch));
            int32_t n =
                link->source.read ? CodecRead(&link->source, scratch, step) : CodecWrite(&link->source, scratch, step);
            if (n <= 0) break;
            moved += n;
        }
    }
    link->position += moved;
    return base + moved;
}

// ---- byte and 16-bit readers

int32_t MemGetByte(CODEC_MEM_INFO* inMemory) {
    if (inMemory->current == inMemory->limit && CIS_refill(inMemory) <= 0) return -1;
    return *inMemory->current++;
}

// Returns a byte or a 16-bit unit in the machine's own byte order, or -1 at the end, including
// when only half a unit is left. Units are never negative, so -1 cannot be mistaken for data.
int32_t char_mem_get(CODEC_CHAR_STREAM* inChars) {
    CODEC_MEM_INFO* mem = CIS_find_memory(inChars->stream);
    int32_t first = MemGetByte(mem);
    if (first < 0 || inChars->width == 8) return first;
    int32_t second = MemGetByte(mem);
    if (second < 0) return -1;
    uint8_t unit[2] = {uint8_t(first), uint8_t(second)};
    uint16_t value;
    std::memcpy(&value, unit, 2);
    return value;
}

int32_t char_mem_unget(CODEC_CHAR_STREAM* inChars) {
    CODEC_MEM_INFO* mem = CIS_find_memory(inChars->stream);
    int32_t step = inChars->width / 8;
    if (mem->current - mem->start >= step) {
        mem->current -= step;
        return 1;
    }
    // The unit begins before the buffer, so the target is negative: with one byte consumed and a
    // step of 2 it is -1. mem_seek then moves the source back and refills from that unit.
    int64_t target = -int64_t(step) + (mem->current - mem->start);
    return mem_seek(mem, target, 1) == target ? 1 : 0;
}

int32_t char_file_get(CODEC_CHAR_STREAM* inChars) {
    uint8_t unit[2];
    int32_t want = inChars->width / 8;
    if (CodecRead(inChars->stream, unit, want) != want) return -1;
    if (want == 1) return unit[0];
    uint16_t value;
    std::memcpy(&value, unit, 2);
    return value;
}

// Has no buffer to step back in, so it succeeds only if the source can seek backwards by the whole
// unit.
int32_t char_file_unget(CODEC_CHAR_STREAM* inChars) {
    int32_t step = inChars->width / 8;
    return CodecSeek(inChars->stream, -step, 1) == -step ? 1 : 0;
}

// Opens a memory stream over inSource into outMemory (a record of the caller).
int32_t OpenMemoryStream(CodecHandle inHandle, CODEC_STREAM* inSource, CODEC_STREAM* outMemory, int32_t inBufferSize) {
    int32_t size = std::max(inBufferSize, kMinimumBuffer);
    CODEC_STREAM* source = inSource;
    uint32_t flags = kStreamDerived;
    // mem_seek and the close move the source and ask for its position, so a source lacking either
    // function is first wrapped in a position-keeping view. The memory stream owns that wrapper
    // and closes it with itself.
    if (!inSource->seek || !inSource->tell) {
        source = NewRecord<CODEC_STREAM>(inHandle);
        if (!source) return CI_ERR_FAILED;
        if (CIS_open_as_file(inHandle, inSource, source, kOpenKeepPosition) != CI_OK) {
            CI_mfree(inHandle, source);
            return CI_ERR_FAILED;
        }
        flags |= kStreamOwnsParent;
    }
    // The record and its data bytes share one block, so a single CI_mfree releases both.
    void* block = CI_malloc(inHandle, sizeof(CODEC_MEM_INFO) + size_t(size));
    if (!block) {
        if (source != inSource) {
            CIS_close_as_file(inHandle, source);
            CI_mfree(inHandle, source);
        }
        return CI_ERR_FAILED;
    }
    auto* mem = new (block) CODEC_MEM_INFO{};
    mem->tag = kMemInfoTag;
    mem->size = 32;
    mem->source = *source;
    // Marked as a copy, because the context belongs to the original record and closing the copy
    // must not free it.
    mem->source.kind |= kStreamCopy;
    mem->source.parent = source;
    mem->buffer = static_cast<uint8_t*>(block) + sizeof(CODEC_MEM_INFO);
    mem->bufferSize = size;
    // The presence of a write function decides the direction, even if the source can read as well.
    mem->writeMode = source->write ? 1 : 0;
    mem->start = mem->current = mem->buffer;
    // A read buffer starts empty, which makes the first read refill it; a write buffer starts with
    // its full size as room.
    mem->limit = mem->writeMode ? mem->buffer + size : mem->buffer;

    *outMemory = CODEC_STREAM();
    outMemory->kind = kStreamKindMemory | flags;
    outMemory->parent = source;
    outMemory->context = mem;
    outMemory->read = mem->writeMode ? nullptr : mem_refill;
    outMemory->write = mem->writeMode ? mem_flush : nullptr;
    outMemory->seek = mem_seek;
    outMemory->tell = file_as_mem_TELL_BUF;
    return CI_OK;
}

// A file-like view over the memory stream inMemory.
int32_t OpenFileView(CodecHandle inHandle, const CODEC_STREAM* inMemory, CODEC_STREAM* inParent, uint32_t inFlags,
                     CODEC_STREAM* outView) {
    // The view frees its context when it closes. Giving it a copy of the record lets that happen
    // without releasing the shared buffer.
    auto* copy = NewRecord<CODEC_STREAM>(inHandle);
    if (!copy) return CI_ERR_FAILED;
    *copy = *inMemory;
    copy->kind |= kStreamCopy;
    *outView = CODEC_STREAM();
    outView->kind = kStreamKindCallback | inFlags;
    outView->parent = inParent;
    outView->context = copy;
    CODEC_MEM_INFO* mem = static_cast<CODEC_MEM_INFO*>(inMemory->context);
    outView->read = mem->writeMode ? nullptr : buf_as_file_read;
    outView->write = mem->writeMode ? buf_as_file_write : nullptr;
    outView->seek = buf_as_file_seek;
    outView->tell = buf_as_file_tell;
    return CI_OK;
}

}  // namespace

// Walks up to the root and keeps the last match, so the memory stream nearest the root wins. File
// views are recognised by their tell function, since their kind is the same as that of plain
// callback streams. Returns null when the chain has no buffer.
CODEC_MEM_INFO* CIS_find_memory(const CODEC_STREAM* inStream) {
    CODEC_MEM_INFO* found = nullptr;
    for (const CODEC_STREAM* s = inStream; s; s = s->parent) {
        if (KindOf(s) == kStreamKindMemory)
            found = static_cast<CODEC_MEM_INFO*>(s->context);
        else if (s->tell == buf_as_file_tell)
            found = MemOf(s->context);
    }
    return found;
}

// Overwrites the buffer, so the caller must be done with its contents. The source's raw result is
// returned, while the buffer is simply left empty for 0 or an error.
int32_t CIS_refill(CODEC_MEM_INFO* inMemory) {
    int32_t n = CodecRead(&inMemory->source, inMemory->buffer, inMemory->bufferSize);
    inMemory->start = inMemory->current = inMemory->buffer;
    inMemory->limit = inMemory->buffer + std::max(n, 0);
    return n;
}

// Keeps reading after short reads, so a result below inCount means that the source ended or
// failed.
int32_t CodecReadFully(CODEC_STREAM* inStream, void* outBuffer, int32_t inCount) {
    auto* out = static_cast<uint8_t*>(outBuffer);
    int32_t total = 0;
    while (total < inCount) {
        int32_t n = CodecRead(inStream, out + total, inCount - total);
        if (n <= 0) break;
        total += n;
    }
    return total;
}

// Tries the choices in a fixed order: an existing memory stream is reused, then a buffered view,
// then a position-keeping view, and last a plain copy of the source record. The caller provides
// outView and keeps inSource alive until the view is closed.
int32_t CIS_open_as_file(CodecHandle inHandle, CODEC_STREAM* inSource, CODEC_STREAM* outView, int32_t inMode) {
    if (!inSource || inSource->tag != kCodecStreamTag) return CI_ERR_UNSUPPORTED;
    // (1) a chain that holds a memory stream: a view over the one nearest the root
    const CODEC_STREAM* memory = nullptr;
    for (const CODEC_STREAM* s = inSource; s; s = s->parent) {
        if (KindOf(s) == kStreamKindMemory) memory = s;
    }
    // Reusing the buffer avoids a second read-ahead with its own idea of the position. The view
    // does not own its parent, so closing it leaves the memory stream open.
    if (memory) return OpenFileView(inHandle, memory, inSource, kStreamDerived, outView);
    if (KindOf(inSource) != kStreamKindCallback) return CI_ERR_UNSUPPORTED;
    int32_t mode = inMode;
    // A source with hint 1 is not buffered; its position is kept instead.
    if (inSource->hint == 1 && (mode & kOpenBuffered)) mode = (mode & ~kOpenBuffered) | kOpenKeepPosition;
    if (mode & kOpenBuffered) {
        auto* record = NewRecord<CODEC_STREAM>(inHandle);
        if (!record) return CI_ERR_FAILED;
        int32_t result = OpenMemoryStream(inHandle, inSource, record, kCodecStreamBufferSize);
        if (result != CI_OK) {
            CI_mfree(inHandle, record);
            return result;
        }
        // The view owns the memory stream record made here, so closing the view closes and frees
        // both. If the view cannot be made, the record has to be undone by hand.
        result = OpenFileView(inHandle, record, record, kStreamDerived | kStreamOwnsParent, outView);
        if (result != CI_OK) {
            CIS_close_as_buffer(inHandle, record);
            CI_mfree(inHandle, record);
        }
        return result;
    }
    if ((mode & kOpenKeepPosition) && (!inSource->seek || !inSource->tell)) {
        auto* link = NewRecord<LinkRecord>(inHandle);
        if (!link) return CI_ERR_FAILED;
        link->source = *inSource;
        link->source.kind |= kStreamCopy;
        *outView = CODEC_STREAM();
        outView->kind = kStreamKindCallback | kStreamDerived;
        outView->parent = inSource;
        outView->context = link;
        outView->read = inSource->read ? link_stream_read : nullptr;
        outView->write = inSource->write ? link_stream_write : nullptr;
        outView->seek = link_stream_seek;
        outView->tell = link_stream_tell;
        return CI_OK;
    }
    *outView = *inSource;
    // The copy flag makes a later close do nothing, as this record allocated nothing and shares
    // the source's context.
    outView->kind |= kStreamCopy;
    outView->parent = inSource;
    return CI_OK;
}

// Hands out the chain's existing memory stream if there is one, in which case inBufferSize has no
// effect; otherwise opens a new one over the callback source.
int32_t CIS_open_as_buffer(CodecHandle inHandle, CODEC_STREAM* inSource, CODEC_STREAM* outMemory,
                           int32_t inBufferSize) {
    if (!inSource || inSource->tag != kCodecStreamTag) return CI_ERR_UNSUPPORTED;
    const CODEC_STREAM* memory = nullptr;
    for (const CODEC_STREAM* s = inSource; s; s = s->parent) {
        if (KindOf(s) == kStreamKindMemory) memory = s;
    }
    if (memory) {
        *outMemory = *memory;
        // This record shares the existing buffer. Dropping ownership and marking it a copy keeps
        // its close from freeing that buffer or its parent.
        outMemory->kind = (memory->kind & ~kStreamOwnsParent) | kStreamDerived | kStreamCopy;
        outMemory->parent = inSource;
        return CI_OK;
    }
    if (KindOf(inSource) != kStreamKindCallback) return CI_ERR_UNSUPPORTED;
    return OpenMemoryStream(inHandle, inSource, outMemory, inBufferSize);
}

// Releases what the matching open allocated and, for an owned parent, closes and frees that as
// well. The record itself belongs to the caller and is only cleared.
int32_t CIS_close_as_file(CodecHandle inHandle, CODEC_STREAM* inStream) {
    if (!inStream || inStream->tag != kCodecStreamTag) return CI_ERR_INTERFACE;
    // Root streams and copies own nothing that was allocated here, so closing them succeeds and
    // leaves the record usable.
    if (!(inStream->kind & kStreamDerived) || (inStream->kind & kStreamCopy)) return CI_OK;
    int32_t result = CI_OK;
    if (KindOf(inStream) == kStreamKindMemory) {
        auto* mem = static_cast<CODEC_MEM_INFO*>(inStream->context);
        if (mem->writeMode) {
            (void)mem_flush(mem, nullptr, 0);
        } else {
            // Gives the read-ahead back, so that the source continues where the reader stopped.
            // With 4096 bytes buffered and 1000 consumed, the source moves by -3096.
            int64_t unread = mem->limit - mem->current;
            if (unread > 0 && CodecSeek(&mem->source, -unread, 1) != -unread) result = CI_ERR_SEEK;
        }
        CI_mfree(inHandle, mem);
    } else {
        CI_mfree(inHandle, inStream->context);
    }
    inStream->context = nullptr;
    // The parent goes last: the flush or seek above still worked through a copied source record
    // that uses the parent's context.
    if (inStream->kind & kStreamOwnsParent) {
        CODEC_STREAM* parent = inStream->parent;
        int32_t parentResult = CIS_close_as_file(inHandle, parent);
        CI_mfree(inHandle, parent);
        if (parentResult != CI_OK) result = parentResult;
    }
    inStream->kind = 0;
    // With the tag cleared, a second close of the same record is rejected with CI_ERR_INTERFACE
    // and frees nothing twice.
    inStream->tag = 0;
    return result;
}

int32_t CIS_close_as_buffer(CodecHandle inHandle, CODEC_STREAM* inStream) {
    return CIS_close_as_file(inHandle, inStream);
}

// Acts only on file views, known by their tell function; for other streams there is nothing to do
// and the result is CI_OK.
int32_t CIS_flush_data(CodecHandle, CODEC_STREAM* inView) {
    if (!inView || inView->tag != kCodecStreamTag || inView->tell != buf_as_file_tell) return CI_OK;
    CODEC_MEM_INFO* mem = MemOf(inView->context);
    if (mem->writeMode) {
        int32_t pending = int32_t(mem->current - mem->start);
        return mem_flush(mem, nullptr, 0) == pending ? CI_OK : CI_ERR_WRITE;
    }
    int64_t consumed = mem->current - mem->start;
    // A fully consumed buffer is refilled at once. The end of the source counts as success,
    // because only a negative result is an error.
    if (mem->current == mem->limit) return CIS_refill(mem) >= 0 ? CI_OK : CI_ERR_SEEK;
    return mem_seek(mem, consumed, 1) == consumed ? CI_OK : CI_ERR_SEEK;
}

// Follows the parents to the root and copies that record. The copy is shallow and shares the
// root's context; inStream must not be null.
int32_t CIS_get_stream(CodecHandle, const CODEC_STREAM* inStream, CODEC_STREAM* outRecord) {
    const CODEC_STREAM* root = inStream;
    while (root->parent) root = root->parent;
    if (KindOf(root) != kStreamKindCallback && KindOf(root) != kStreamKindMemory) return CI_ERR_UNSUPPORTED;
    *outRecord = *root;
    return CI_OK;
}

// Gives direct access to the buffer: the unread bytes when reading, the pending ones when writing.
// The position is the source's, not the reader's, so a reader at byte 100 with 156 bytes unread
// sees 256 and a count of 156. Each output pointer may be null.
int32_t CIS_get_stream_offset(CodecHandle, const CODEC_STREAM* inStream, int64_t* outPosition, int32_t* outCount,
                              uint8_t** outPointer) {
    if (CODEC_MEM_INFO* mem = CIS_find_memory(inStream)) {
        int64_t position = CodecTell(&mem->source);
        if (outPosition) *outPosition = position;
        if (mem->writeMode) {
            if (outCount) *outCount = int32_t(mem->current - mem->start);
            if (outPointer) *outPointer = mem->start;
        } else {
            if (outCount) *outCount = int32_t(mem->limit - mem->current);
            if (outPointer) *outPointer = mem->current;
        }
        return CI_OK;
    }
    if (outCount) *outCount = 0;
    if (outPointer) *outPointer = nullptr;
    if (KindOf(inStream) != kStreamKindCallback) {
        if (outPosition) *outPosition = -1;
        return CI_ERR_UNSUPPORTED;
    }
    if (outPosition) *outPosition = inStream->tell ? CodecTell(const_cast<CODEC_STREAM*>(inStream)) : -1;
    return CI_OK;
}

// Derived views are judged by what lies below them, and the first memory stream met on the way
// settles the answer as true. Otherwise the stream reached last needs a seek function and must not
// be a position-keeping view, whose seek may only be imitated.
bool CIS_has_seek(CodecHandle, const CODEC_STREAM* inStream) {
    const CODEC_STREAM* s = inStream;
    while (s && (s->kind & kStreamDerived) && s->parent) {
        if (KindOf(s) == kStreamKindMemory) return true;
        s = s->parent;
    }
    if (!s) return false;
    if (KindOf(s) == kStreamKindMemory) return true;
    return s->seek && s->tell != link_stream_tell;
}

// Chooses readers that work on the buffer if the chain has one, else readers that call the stream
// for each unit. Only the pointer to inStream is kept, so the stream must outlive outChars.
int32_t CIS_setup_char_stream(CodecHandle, CODEC_STREAM* inStream, CODEC_CHAR_STREAM* outChars, int32_t inWidth) {
    if (inWidth != 8 && inWidth != 16) return CI_ERR_UNSUPPORTED;
    outChars->stream = inStream;
    outChars->width = inWidth;
    if (CIS_find_memory(inStream)) {
        outChars->get = char_mem_get;
        outChars->unget = char_mem_unget;
        return CI_OK;
    }
    if (KindOf(inStream) != kStreamKindCallback) return CI_ERR_UNSUPPORTED;
    outChars->get = char_file_get;
    outChars->unget = char_file_unget;
    return CI_OK;
}

// The setup allocates nothing and the readers keep no state of their own, so there is nothing to
// reset.
int32_t CIS_reset_char_stream(CodecHandle, CODEC_CHAR_STREAM*) { return CI_OK; }

void* CIS_malloc(CodecHandle inHandle, size_t inSize) { return CI_malloc(inHandle, inSize); }

void CIS_mfree(CodecHandle inHandle, void* inBlock) { CI_mfree(inHandle, inBlock); }

// The entries are matched to the table's fields by position, so their order must follow the
// declaration of CODEC_STREAM_SERVICES.
const CODEC_STREAM_SERVICES kCodecStreamServices = {
    CIS_open_as_file,
    CIS_close_as_file,
    CIS_flush_data,
    CIS_open_as_buffer,
    CIS_close_as_buffer,
    CIS_get_stream,
    CIS_get_stream_offset,
    CIS_has_seek,
    CIS_setup_char_stream,
    CIS_reset_char_stream,
    CIS_setup_cspace_conversion,
    CIS_check_cspace_conversion,
    CIS_malloc,
    CIS_mfree,
};
