// The JPEG codec over libjpeg: the codec supplies the source and destination managers on
// the codec stream's buffer, an error exit that jumps back into the running codec function
// (the library never prints), and the APP2 reader that gathers an ICC profile.

#include <cstdio>  // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <new>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecCommon.h"
#include "media/codecs/CodecRef.h"
#include "media/codecs/CodecStream.h"
#include "media/codecs/PixelConvert.h"
#include "media/codecs/StaticCodecs.h"

namespace {

// Reads and writes JPEG images through libjpeg, with one _JPEG_REF holding the stream buffer, the
// library's structs and the managers that connect them. Reading runs image start, bitmap start,
// row reads or seeks, and bitmap end; AttachSource lends the buffer to the library and SyncSource
// takes back what was used. Single-scan images are decoded row by row, while multi-scan images are
// decoded whole, pass by pass. Writing runs image start, bitmap start, row writes and bitmap end.
// Before decoding or encoding, the running function sets the jump target for library errors and
// turns them into CI codes.
constexpr uint32_t kJPEGKey = CodecCode("jpeg");
constexpr int32_t kJPEGBufferSize = 4096;
// Served when the stream has run out. Its address doubles as a flag: skip_input_data and
// read_from_buffer compare the read pointer with it to notice the end.
const JOCTET end_of_file_data[2] = {0xFF, JPEG_EOI};

struct _JPEG_REF;

// pub must stay the first member, because handle_exit_error casts the library's jpeg_error_mgr
// pointer back to this struct. jump is valid only while the function that called setjmp is still
// running, so each function that enters the library this way sets it again.
struct JPEGError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// As with the error struct, pub comes first so that the callbacks can cast the library's pointer
// back and reach the stream through ref.
struct JPEGSource {
    jpeg_source_mgr pub;
    _JPEG_REF* ref;
};

struct JPEGDestination {
    jpeg_destination_mgr pub;
    _JPEG_REF* ref;
};

// One state serves both directions. The library structs are created on the first image start
// rather than at open, and decompressMade and compressMade record which of them exist and need
// destroying.
struct _JPEG_REF {
    static constexpr bool kBufferedStream = true;
    CodecHandle handle = nullptr;
    CODEC_STREAM stream;  // the buffered stream whose buffer the managers use
    bool streamOpen = false;
    CodecAllocProc allocate = nullptr;
    CodecReleaseProc release = nullptr;

    CodecProgressProc progress = nullptr;
    CODEC_BM_PROGRESS_INFO progressInfo;

    // Stream position of the image's first byte; JPEG_decompress_first_line returns to it to
    // decode again.
    int64_t imageStart = 0;
    // The next row the client will get. With a progressiveBuffer it is an index into that buffer,
    // so a seek there only changes this number.
    uint32_t rowsDelivered = 0;
    uint32_t stride = 0;
    // The fully decoded image, held when a client reads a multi-scan image in pieces; its rows are
    // stride bytes apart.
    uint8_t* progressiveBuffer = nullptr;
    bool padToFour = false;  // YCbCr rows widened to 32-bit pixels by the codec
    bool clearPad = false;   // xRGB rows from the library, whose pad byte the codec clears

    uint8_t* profile = nullptr;
    // The number of the ICC chunk that must come next. Chunks are accepted in ascending order from
    // 1.
    uint32_t profileExpected = 0;
    uint32_t profileFilled = 0;
    uint32_t profileSize = 0;
    uint32_t profileChunks = 0;

    // Resolution as the client gave it: 65536 and above is dots per inch in 16.16 fixed point, a
    // negative value is a bare aspect ratio, and anything between leaves the library's default.
    int32_t hRes = 0, vRes = 0;
    int quality = 75;
    bool progressiveWrite = false;
    bool writeAllTables = false;
    uint32_t rowsWritten = 0;
    uint8_t* writeRow = nullptr;
    uint8_t* rgbRow = nullptr;  // the library's row before it is padded
    uint32_t sourceBits = 0;

    JPEGError error;
    JPEGSource source;
    JPEGDestination destination;
    jpeg_decompress_struct decompress;
    jpeg_compress_struct compress;
    bool decompressMade = false;
    bool compressMade = false;
    bool decompressing = false;  // between start and finish or abort
    bool writing = false;
};

// Meaningful only after an error exit, when the library has set msg_code. Codes not listed, such
// as those for damaged data, count as unsupported.
int32_t MapLibraryError(_JPEG_REF* ref) {
    switch (ref->error.pub.msg_code) {
        case JERR_BAD_IN_COLORSPACE:
        case JERR_CONVERSION_NOTIMPL: return CI_ERR_DEPTH;
        case JERR_FILE_READ: return CI_ERR_READ;
        case JERR_FILE_WRITE: return CI_ERR_WRITE;
        case JERR_OUT_OF_MEMORY: return CI_ERR_FAILED;
        default: return CI_ERR_UNSUPPORTED;
    }
}

// The library requires that error_exit does not return. The jump lands in the setjmp of the codec
// function that made the call, skipping the library's frames in between.
void handle_exit_error(j_common_ptr inInfo) {
    auto* error = reinterpret_cast<JPEGError*>(inInfo->err);
    longjmp(error->jump, 1);
}

void output_nothing(j_common_ptr) {}

// Callers use the result without a null test; OpenRef turns down a stream for which no buffer is
// found.
CODEC_MEM_INFO* Buffer(_JPEG_REF* ref) { return CIS_find_memory(&ref->stream); }

// ---- source manager: the library reads the stream buffer directly

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

// Called when the library has used up its bytes. It never returns FALSE, so the library never
// suspends in the middle of an image; a refill that answers 0 or less is handled as the end of the
// data.
boolean fill_input_buffer(j_decompress_ptr inInfo) {
    auto* src = reinterpret_cast<JPEGSource*>(inInfo->src);
    CODEC_MEM_INFO* mem = Buffer(src->ref);
    // Everything handed to the library counts as consumed.
    mem->current = mem->limit;
    if (CIS_refill(mem) <= 0) {
        // No more data: an end-of-image marker finishes what arrived.
        src->pub.next_input_byte = end_of_file_data;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->pub.next_input_byte = mem->current;
    src->pub.bytes_in_buffer = size_t(mem->limit - mem->current);
    return TRUE;
}

void skip_input_data(j_decompress_ptr inInfo, long inCount) {
    auto* src = reinterpret_cast<JPEGSource*>(inInfo->src);
    if (inCount <= 0) return;
    // The skipped bytes are already in the buffer, so moving the pointer is enough.
    if (size_t(inCount) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += inCount;
        src->pub.bytes_in_buffer -= size_t(inCount);
        return;
    }
    CODEC_MEM_INFO* mem = Buffer(src->ref);
    // The stream has ended and there is nothing to skip. With no bytes left, the library's next
    // read calls fill_input_buffer again.
    if (src->pub.next_input_byte == end_of_file_data || src->pub.next_input_byte == end_of_file_data + 1) {
        src->pub.bytes_in_buffer = 0;
        return;
    }
    // The stream's position is that of mem->start, so the seek distance is the whole buffered
    // length plus what the skip still lacks. With 4096 bytes buffered, 100 of them unread and 1000
    // to skip, rest is 900 and the seek covers 4996.
    int64_t rest = inCount - int64_t(src->pub.bytes_in_buffer);
    mem->current = mem->limit;
    CODEC_STREAM* memoryStream = &src->ref->stream;
    // If the seek falls short the buffer is emptied, so stale bytes are not decoded and the next
    // read goes to fill_input_buffer.
    if (CodecSeek(memoryStream, int64_t(mem->limit - mem->start) + rest, 1) != int64_t(mem->limit - mem->start) + rest)
        mem->start = mem->current = mem->limit = mem->buffer;
    src->pub.next_input_byte = mem->current;
    src->pub.bytes_in_buffer = size_t(mem->limit - mem->current);
}

// Points the library at the unread part of the stream buffer.
void AttachSource(_JPEG_REF* ref) {
    CODEC_MEM_INFO* mem = Buffer(ref);
    ref->source.pub.next_input_byte = mem->current;
    ref->source.pub.bytes_in_buffer = size_t(mem->limit - mem->current);
}

// Takes back from the library what it has consumed, so that the buffer's current byte is
// the library's next one.
void SyncSource(_JPEG_REF* ref) {
    CODEC_MEM_INFO* mem = Buffer(ref);
    // While the library reads from end_of_file_data its pointer lies outside the buffer, and
    // mem->current must then stay as it is. One past the last byte is allowed, since it means the
    // whole buffer was consumed.
    if (ref->source.pub.next_input_byte >= mem->buffer &&
        ref->source.pub.next_input_byte <= mem->buffer + mem->bufferSize)
        mem->current = const_cast<uint8_t*>(ref->source.pub.next_input_byte);
}

// ---- APP2: ICC profile chunks

int read_from_buffer(j_decompress_ptr inInfo) {
    jpeg_source_mgr* src = inInfo->src;
    if (src->bytes_in_buffer == 0) {
        if (!src->fill_input_buffer(inInfo) || src->next_input_byte == end_of_file_data) return -1;
    }
    src->bytes_in_buffer -= 1;
    return *src->next_input_byte++;
}

// Gathers an ICC profile spread over several APP2 markers. Each marker carries a 14-byte head, 12
// bytes of identifier with its closing zero, then the chunk number and the chunk count. FALSE is
// the library's signal for input that ran out. Chunks that come out of order are skipped, which
// leaves the profile incomplete, and JPEG_get_color_profile then reports none.
boolean read_APP2_marker(j_decompress_ptr inInfo) {
    auto* ref = reinterpret_cast<JPEGSource*>(inInfo->src)->ref;
    int hi = read_from_buffer(inInfo), lo = read_from_buffer(inInfo);
    if (hi < 0 || lo < 0) return FALSE;
    // The length field counts its own two bytes.
    int32_t length = (hi << 8 | lo) - 2;
    uint8_t head[14];
    if (length > 14) {
        for (int i = 0; i < 14; ++i) {
            int b = read_from_buffer(inInfo);
            if (b < 0) return FALSE;
            head[i] = uint8_t(b);
        }
        length -= 14;
        if (std::memcmp(head, "ICC_PROFILE", 12) == 0) {
            uint32_t chunk = head[12], chunks = head[13];
            // Chunk 1 starts with the profile's size, which is read ahead so that the whole
            // profile can be allocated at once. A repeated chunk 1 drops the earlier profile and
            // starts over.
            if (chunk == 1 && length >= 4) {
                CI_mfree(ref->handle, ref->profile);
                ref->profile = nullptr;
                uint8_t sizeBytes[4];
                for (int i = 0; i < 4; ++i) {
                    int b = read_from_buffer(inInfo);
                    if (b < 0) return FALSE;
                    sizeBytes[i] = uint8_t(b);
                }
                length -= 4;
                uint32_t size = BigEndian32(sizeBytes);
                if (size >= 4 && size <= kCodecMaxProfile)
                    ref->profile = static_cast<uint8_t*>(CI_malloc(ref->handle, size));
                if (ref->profile) {
                    std::memcpy(ref->profile, sizeBytes, 4);
                    ref->profileSize = size;
                    ref->profileFilled = 4;
                    ref->profileExpected = 1;
                    ref->profileChunks = chunks;
                }
            }
            if (ref->profile && chunk == ref->profileExpected && chunk <= ref->profileChunks) {
                // The copy is limited to the room left in the profile. For 100000 bytes, a full
                // first marker brings 65519, of which 4 are the size already read, and the second
                // chunk then takes 34481.
                uint32_t take = std::min<uint32_t>(uint32_t(length), ref->profileSize - ref->profileFilled);
                for (uint32_t i = 0; i < take; ++i) {
                    int b = read_from_buffer(inInfo);
                    if (b < 0) return FALSE;
                    ref->profile[ref->profileFilled++] = uint8_t(b);
                }
                length -= int32_t(take);
                ref->profileExpected += 1;
            }
        }
    }
    // Whatever was not used, including the payload of other APP2 markers, is skipped so that the
    // library continues at the next marker.
    if (length > 0) inInfo->src->skip_input_data(inInfo, length);
    return TRUE;
}

// ---- destination manager

void init_destination(j_compress_ptr) {}

// The library calls this when the buffer is full and expects all of it to be written, whatever
// free_in_buffer says. The bytes go straight to the stream below, because the codec stream's own
// buffer is the one being emptied. ERREXIT does not return; the caller ends up with CI_ERR_WRITE.
boolean empty_output_buffer(j_compress_ptr inInfo) {
    auto* dst = reinterpret_cast<JPEGDestination*>(inInfo->dest);
    CODEC_MEM_INFO* mem = Buffer(dst->ref);
    if (CodecWrite(&mem->source, mem->buffer, mem->bufferSize) != mem->bufferSize) ERREXIT(inInfo, JERR_FILE_WRITE);
    dst->pub.next_output_byte = mem->buffer;
    dst->pub.free_in_buffer = size_t(mem->bufferSize);
    return TRUE;
}

// jpeg_finish_compress calls this at the end of an image to write the partly filled buffer: with
// 4096 bytes of buffer and 1096 free, 3000 go out. The pointers are then reset for the next image.
void term_destination(j_compress_ptr inInfo) {
    auto* dst = reinterpret_cast<JPEGDestination*>(inInfo->dest);
    CODEC_MEM_INFO* mem = Buffer(dst->ref);
    int32_t used = int32_t(size_t(mem->bufferSize) - dst->pub.free_in_buffer);
    if (used > 0 && CodecWrite(&mem->source, mem->buffer, used) != used) ERREXIT(inInfo, JERR_FILE_WRITE);
    dst->pub.next_output_byte = mem->buffer;
    dst->pub.free_in_buffer = size_t(mem->bufferSize);
}

// ---- open, close, stream

int32_t JPEG_set_stream(CodecState inState, CODEC_STREAM* inStream) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    CloseCodecStream(ref);
    int32_t size = kJPEGBufferSize;
    // A callback stream may name its preferred buffer size in hint. Values of zero, one or below
    // are ignored, and larger ones are capped at 1 MiB.
    if ((inStream->kind & kStreamKindMask) == kStreamKindCallback && int32_t(inStream->hint) > 0 && inStream->hint != 1)
        size = std::min<int32_t>(int32_t(inStream->hint), 1 << 20);
    int32_t result = CIS_open_as_buffer(ref->handle, inStream, &ref->stream, size);
    ref->streamOpen = result == CI_OK;
    return result;
}

CodecState OpenRef(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory, bool inWriting) {
    _JPEG_REF* ref = NewCodecRef<_JPEG_REF>(inHandle, inStream, inMemory, JPEG_set_stream);
    if (!ref) return nullptr;
    if (!Buffer(ref)) {
        DeleteCodecRef(ref);
        return nullptr;
    }
    ref->writing = inWriting;
    // jpeg_std_error fills in every method of the error manager, so the codec's own two must be
    // set after it.
    jpeg_std_error(&ref->error.pub);
    ref->error.pub.error_exit = handle_exit_error;
    ref->error.pub.output_message = output_nothing;
    return ref;
}

CodecState JPEG_decompress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    return OpenRef(inHandle, inStream, inMemory, false);
}

CodecState JPEG_compress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    return OpenRef(inHandle, inStream, inMemory, true);
}

// Closes readers and writers alike; the made flags tell which library structs to destroy.
// SyncSource runs first, while the library's read pointer is still at hand, to bring the stream
// buffer up to date.
int32_t JPEG_close(CodecState inState) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    if (!ref) return CI_OK;
    if (ref->decompressMade) {
        SyncSource(ref);
        jpeg_destroy_decompress(&ref->decompress);
    }
    if (ref->compressMade) jpeg_destroy_compress(&ref->compress);
    CI_mfree(ref->handle, ref->profile);
    CI_mfree(ref->handle, ref->progressiveBuffer);
    CI_mfree(ref->handle, ref->writeRow);
    CI_mfree(ref->handle, ref->rgbRow);
    DeleteCodecRef(ref);
    return CI_OK;
}

int32_t JPEG_get_stream(CodecState inState, CODEC_STREAM* outRecord) {
    return GetCodecStream<_JPEG_REF>(inState, outRecord);
}

int32_t JPEG_decompress_identify(CODEC_STREAM* inStream) {
    uint8_t bytes[2];
    int32_t n = PeekCodecStream(inStream, bytes, 2);
    if (n < 0) return n;
    // FF D8 is the start-of-image marker. A stream with fewer than two bytes is unsupported, while
    // a failure from the peek is passed on as it is.
    return n == 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 ? CI_OK : CI_ERR_UNSUPPORTED;
}

int32_t JPEG_decompress_set_progress(CodecState inState, CodecProgressProc inCallback, uint32_t, void* inClientValue) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    ref->progress = inCallback;
    ref->progressInfo = CODEC_BM_PROGRESS_INFO();
    ref->progressInfo.delivering = 1;
    ref->progressInfo.clientValue = inClientValue;
    return CI_OK;
}

int32_t JPEG_set_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    if (inKey != kJPEGKey) return CI_ERR_SET_PRIVATE_KEY;
    // Only the low byte counts, so 1 switches the option on and 256 leaves it off.
    uint32_t value = va_arg(inArgs, uint32_t) & 0xFF;
    switch (inSelector) {
        case 1: ref->writeAllTables = value != 0; return CI_OK;
        case 2: ref->progressiveWrite = value != 0; return CI_OK;
        default: return CI_ERR_SET_PRIVATE;
    }
}

// ---- reading

void ReleaseProfile(_JPEG_REF* ref) {
    CI_mfree(ref->handle, ref->profile);
    ref->profile = nullptr;
    ref->profileExpected = ref->profileFilled = ref->profileSize = ref->profileChunks = 0;
}

int32_t JPEG_decompress_image_start(CodecState inState, CODEC_IMAGE_INFO* outInfo) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    ReleaseProfile(ref);
    CODEC_MEM_INFO* mem = Buffer(ref);
    int64_t bufferPosition = CodecTell(&ref->stream);
    // The stream reports the position of the buffer's start, so the bytes already consumed from
    // the buffer are added. A stream that cannot tell its position counts from 0.
    ref->imageStart = bufferPosition < 0 ? 0 : bufferPosition + (mem->current - mem->start);
    if (setjmp(ref->error.jump)) {
        int32_t code = MapLibraryError(ref);
        ReleaseProfile(ref);
        // After a failure here the library struct is destroyed rather than reused, and the next
        // image start builds a new one.
        if (ref->decompressMade) jpeg_destroy_decompress(&ref->decompress);
        ref->decompressMade = false;
        ref->decompressing = false;
        return code;
    }
    if (!ref->decompressMade) {
        // err is set before the struct is created because creation can already fail. src and the
        // marker reader come afterwards, since creation clears the rest of the struct.
        ref->decompress.err = &ref->error.pub;
        jpeg_create_decompress(&ref->decompress);
        ref->decompressMade = true;
        ref->decompress.client_data = ref;
        jpeg_set_marker_processor(&ref->decompress, JPEG_APP0 + 2, read_APP2_marker);
        ref->source.pub.init_source = init_source;
        ref->source.pub.fill_input_buffer = fill_input_buffer;
        ref->source.pub.skip_input_data = skip_input_data;
        ref->source.pub.resync_to_restart = jpeg_resync_to_restart;
        ref->source.pub.term_source = term_source;
        ref->source.ref = ref;
        ref->decompress.src = &ref->source.pub;
    }
    // Attached anew for each image, because the buffer may have moved on since the last one.
    AttachSource(ref);
    // TRUE makes a stream that holds only tables an error instead of an empty result.
    jpeg_read_header(&ref->decompress, TRUE);
    // jpeg_read_header sets the default decoding parameters, so this choice would be lost if made
    // earlier.
    ref->decompress.dct_method = JDCT_IFAST;
    if (!CodecSizeAllowed(ref->decompress.image_width, ref->decompress.image_height)) {
        // The abort ends this image but keeps the struct, so that the next image start can use it
        // again.
        jpeg_abort_decompress(&ref->decompress);
        return CI_ERR_UNSUPPORTED;
    }
    if (outInfo) {
        *outInfo = CODEC_IMAGE_INFO();
        // This describes the file's own colour space, not the one rows will be delivered in, which
        // JPEG_decompress_image_bm_start decides.
        switch (ref->decompress.jpeg_color_space) {
            case JCS_GRAYSCALE: outInfo->colorSpace = kCSpaceGray, outInfo->pixelFormat = kPxGRAY8; break;
            case JCS_YCbCr: outInfo->colorSpace = kCSpaceYCbCr, outInfo->pixelFormat = kPxRGB24; break;
            case JCS_CMYK: outInfo->colorSpace = kCSpaceCMYK, outInfo->pixelFormat = kPxARGB32; break;
            case JCS_YCCK: outInfo->colorSpace = kCSpaceYCCK, outInfo->pixelFormat = kPxARGB32; break;
            default: outInfo->colorSpace = kCSpaceRGB, outInfo->pixelFormat = kPxRGB24; break;
        }
        int32_t x = ref->decompress.X_density, y = ref->decompress.Y_density;
        // Densities per inch become 16.16 fixed point, so 72 is stored as 0x480000. Densities per
        // centimetre are scaled by 2.54 and truncated: 118 becomes 299. Unit 0 is only an aspect
        // ratio and is stored negative, the form StartCompress turns back into unit 0.
        switch (ref->decompress.density_unit) {
            case 1: outInfo->hRes = x << 16, outInfo->vRes = y << 16; break;
            case 2: outInfo->hRes = (x * 254 / 100) << 16, outInfo->vRes = (y * 254 / 100) << 16; break;
            case 0: outInfo->hRes = -x, outInfo->vRes = -y; break;
            default: break;
        }
        outInfo->width = outInfo->width2 = ref->decompress.image_width;
        outInfo->height = outInfo->height2 = ref->decompress.image_height;
    }
    return CI_OK;
}

// Chooses the space the library decodes into. Gray, RGB and CMYK requests are granted if the
// file's space converts to them, and otherwise fall through to the file's default. A gray file
// stays gray even if RGB is wanted, and gray from YCbCr just keeps the luminance.
J_COLOR_SPACE OutputSpace(uint32_t inRequested, J_COLOR_SPACE inFile) {
    switch (inRequested) {
        // Passed on without looking at the file, as YCCK is below. If the library has no such
        // conversion, jpeg_start_decompress fails and the client gets CI_ERR_DEPTH.
        case kCSpaceYCbCr: return JCS_YCbCr;
        case kCSpaceGray:
            if (inFile == JCS_YCbCr || inFile == JCS_GRAYSCALE) return JCS_GRAYSCALE;
            break;
        case kCSpaceYCCK: return JCS_YCCK;
        case kCSpaceRGB:
        case kCSpaceRGB | kCSpaceAlpha:
            if (inFile == JCS_GRAYSCALE) return JCS_GRAYSCALE;
            if (inFile == JCS_RGB || inFile == JCS_YCbCr) return JCS_RGB;
            break;
        case kCSpaceCMYK:
            if (inFile == JCS_CMYK || inFile == JCS_YCCK) return JCS_CMYK;
            break;
        default: break;
    }
    // the library's default for the file
    switch (inFile) {
        case JCS_GRAYSCALE: return JCS_GRAYSCALE;
        case JCS_YCbCr:
        case JCS_RGB: return JCS_RGB;
        case JCS_CMYK:
        case JCS_YCCK: return JCS_CMYK;
        default: return inFile;
    }
}

int32_t JPEG_decompress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* outBitmap) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    if (!ref->decompressMade) return CI_ERR_UNSUPPORTED;
    jpeg_decompress_struct& d = ref->decompress;
    if (setjmp(ref->error.jump)) return MapLibraryError(ref);
    bool wants24 = PxStorageBits(inSpec->PixelFormat()) == 24;
    d.out_color_space = OutputSpace(inSpec->ColorSpace(), d.jpeg_color_space);
    // 32-bit RGB comes straight from the library's colour converter into the client's rows.
    if (d.out_color_space == JCS_RGB && !wants24) d.out_color_space = JCS_EXT_XRGB;
    // Must be decided before jpeg_start_decompress. In buffered-image mode the library can show
    // the image after each scan, which read_interlace_jpeg relies on.
    d.buffered_image = jpeg_has_multiple_scans(&d);
    jpeg_start_decompress(&d);
    ref->decompressing = true;
    uint32_t components = d.output_components;
    ref->clearPad = d.out_color_space == JCS_EXT_XRGB;
    ref->padToFour = false;
    // RGB for 32-bit clients has become JCS_EXT_XRGB with four components by now, so three
    // components without a 24-bit request means YCbCr.
    if (components == 3 && !wants24) {
        ref->padToFour = true;  // YCbCr has no 32-bit form in the library: widened from its rows
        components = 4;
    }
    // Rows are rounded up to a multiple of 32 bytes. Anything but gray is given 4 bytes per pixel,
    // even 24-bit rows: a width of 100 gives 416, and a gray one gives 128.
    ref->stride = (d.output_width * (components == 1 ? 1 : 4) + 31) / 32 * 32;
    CI_mfree(ref->handle, ref->rgbRow);
    ref->rgbRow = nullptr;
    if (ref->padToFour) {
        ref->rgbRow = static_cast<uint8_t*>(CI_malloc(ref->handle, size_t(d.output_width) * 3 + 16));
        if (!ref->rgbRow) return CI_ERR_FAILED;
    }
    ref->rowsDelivered = 0;
    // A buffer from an earlier start holds another decode and must not serve rows for this one.
    CI_mfree(ref->handle, ref->progressiveBuffer);
    ref->progressiveBuffer = nullptr;
    uint32_t format = components == 1                   ? kPxGRAY8
                      : components == 3                 ? kPxRGB24
                      : ref->padToFour || ref->clearPad ? kPxxRGB24
                                                        : kPxARGB32;
    uint32_t space;
    switch (d.out_color_space) {
        case JCS_GRAYSCALE: space = kCSpaceGray; break;
        case JCS_YCbCr: space = kCSpaceYCbCr; break;
        case JCS_CMYK: space = kCSpaceCMYK; break;
        case JCS_YCCK: space = kCSpaceYCCK; break;
        default: space = kCSpaceRGB; break;
    }
    *outBitmap = _gcbitmap();
    outBitmap->rowBytes = ref->stride;
    outBitmap->pixelFormat = format;
    outBitmap->depth = PxStorageBits(format);
    outBitmap->right = int32_t(d.output_width);
    outBitmap->bottom = int32_t(d.output_height);
    outBitmap->colorSpace = space;
    // Gray pixels are indices into an even ramp. Multiplying by 257 spreads 8 bits over 16, so 0
    // stays 0, 128 becomes 32896 and 255 becomes 65535.
    if (space == kCSpaceGray) {
        outBitmap->colorTable = NewColorTable(ref->handle, 256, space, 1);
        if (outBitmap->colorTable)
            for (uint32_t k = 0; k < 256; ++k)
                outBitmap->colorTable->entries[k] =
                    COLOR_ENTRY{uint16_t(k), uint16_t(k * 257), uint16_t(k * 257), uint16_t(k * 257)};
    }
    return CI_OK;
}

// RGB rows from the library become xRGB rows with a 0 pad byte; from a separate row, so
// that the loop runs forward over memory that does not overlap.
void WidenToXRGB(uint8_t* __restrict outRow, const uint8_t* __restrict inRow, uint32_t inWidth) {
    for (uint32_t i = 0; i < inWidth; ++i) {
        outRow[4 * i] = 0;
        outRow[4 * i + 1] = inRow[3 * i];
        outRow[4 * i + 2] = inRow[3 * i + 1];
        outRow[4 * i + 3] = inRow[3 * i + 2];
    }
}

// The library leaves the pad byte of xRGB pixels undefined; the client's pixels carry 0 there.
// Whole pixels are masked so that the loop runs in vector registers.
void ClearPadBytes(uint8_t* ioRow, uint32_t inWidth) {
    // The pad byte is first in memory, which is the lowest byte of the loaded word on a
    // little-endian machine and the highest on a big-endian one. The bytes FF 10 20 30 load as
    // 0x302010FF on the former and become 0x30201000.
    constexpr uint32_t keep = std::endian::native == std::endian::little ? 0xFFFFFF00u : 0x00FFFFFFu;
    for (uint32_t i = 0; i < inWidth; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, ioRow + 4 * size_t(i), 4);
        pixel &= keep;
        std::memcpy(ioRow + 4 * size_t(i), &pixel, 4);
    }
}

// One output row into inRow (widened when the codec pads); false when the library gave none.
bool ReadOneRow(_JPEG_REF* ref, uint8_t* inRow) {
    // When padding, the library writes its three-byte pixels into rgbRow and the client's row
    // receives the widened copy.
    JSAMPROW r = ref->padToFour ? ref->rgbRow : inRow;
    if (jpeg_read_scanlines(&ref->decompress, &r, 1) != 1) return false;
    if (ref->padToFour)
        WidenToXRGB(inRow, ref->rgbRow, ref->decompress.output_width);
    else if (ref->clearPad)
        ClearPadBytes(inRow, ref->decompress.output_width);
    return true;
}

// Decodes every output pass of a progressive image into consecutive rows; true when the
// last pass completed.
bool read_interlace_jpeg(_JPEG_REF* ref, uint8_t* outRows, uint32_t inRowBytes, bool inReport) {
    jpeg_decompress_struct& d = ref->decompress;
    // The number of passes is unknown until the whole input has been read, so 255 stands in; once
    // the input is complete, passes is set to the current pass.
    ref->progressInfo.passes = 255;
    ref->progressInfo.pass = 0;
    ref->progressInfo.rows = d.output_height;
    for (;;) {
        // Sampled before the pass begins: if all input had arrived by then, this pass shows the
        // finished image.
        bool finalPass = jpeg_input_complete(&d);
        ref->progressInfo.pass += 1;
        ref->progressInfo.rowsDone = 0;
        jpeg_start_output(&d, d.input_scan_number);
        bool stopped = false;
        for (uint32_t y = 0; y < d.output_height; ++y) {
            // Every pass writes to the same rows, so each refines what the one before it left
            // there.
            uint8_t* row = outRows + size_t(y) * inRowBytes;
            if (!ReadOneRow(ref, row)) {
                stopped = true;
                break;
            }
            if (jpeg_input_complete(&d)) ref->progressInfo.passes = ref->progressInfo.pass;
            ref->progressInfo.rowsDone = y + 1;
            if (inReport && ReportProgress(ref->progress, &ref->progressInfo) < 0) {
                stopped = true;
                break;
            }
        }
        // Besides closing the pass, this reads on to the next scan or the end of the image, which
        // is what moves the loop forward. With three scans, the third pass ends with the input
        // complete and output scan 3 not below input scan 3, so the function returns.
        jpeg_finish_output(&d);
        if (stopped) return false;
        // Each pass shows all input absorbed so far; the one after the last scan is final.
        if (finalPass || (jpeg_input_complete(&d) && d.output_scan_number >= d.input_scan_number)) return true;
    }
}

int32_t JPEG_decompress_image_bm_read(CodecState inState, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    if (!ref->decompressing || inRows <= 0) return 0;
    jpeg_decompress_struct& d = ref->decompress;
    // Kept unchanged past the setjmp: a local changed between setjmp and longjmp is indeterminate after it.
    const uint32_t n = std::min<uint32_t>(uint32_t(inRows), d.output_height - ref->rowsDelivered);
    ref->progressInfo.delivering = 1;
    ref->progressInfo.passes = 1;
    ref->progressInfo.pass = 1;
    ref->progressInfo.rows = n;
    ref->progressInfo.rowsDone = 0;
    if (setjmp(ref->error.jump)) return MapLibraryError(ref);
    if (!d.buffered_image) {
        // A negative answer from the client before the first row means that no rows are decoded,
        // and the call returns 0.
        const uint32_t wanted = ReportProgress(ref->progress, &ref->progressInfo) < 0 ? 0 : n;
        const uint32_t done = DeliverRows(ref->progress, &ref->progressInfo, wanted, [&](uint32_t i) {
            return ReadOneRow(ref, outPixels + size_t(i) * inRowBytes);
        });
        ref->rowsDelivered += done;
        return int32_t(done);
    }
    if (!ref->progressiveBuffer) {
        // The client wants the whole image at once, so the passes go straight into its memory and
        // it can show each of them. A pass that is cut short counts as no rows at all.
        if (n == d.output_height && ref->rowsDelivered == 0) {
            bool complete = read_interlace_jpeg(ref, outPixels, uint32_t(inRowBytes), true);
            uint32_t done = complete ? n : 0;
            ref->rowsDelivered += done;
            return int32_t(done);
        }
        // For a partial read the image has to be finished first, because a pass refines all rows
        // and none is final before the last one. Later calls find the buffer and just copy from
        // it.
        size_t bytes = size_t(d.output_height) * ref->stride;
        ref->progressiveBuffer = static_cast<uint8_t*>(CI_malloc(ref->handle, bytes));
        if (!ref->progressiveBuffer) return CI_ERR_FAILED;
        ref->progressInfo.passes = 2;
        if (!read_interlace_jpeg(ref, ref->progressiveBuffer, ref->stride, false)) {
            CI_mfree(ref->handle, ref->progressiveBuffer);
            ref->progressiveBuffer = nullptr;
            return 0;
        }
        // read_interlace_jpeg used the same fields for its own passes, so they are set again for
        // the copying stage.
        ref->progressInfo.passes = 2;
        ref->progressInfo.pass = 2;
        ref->progressInfo.rows = n;
    }
    ref->progressInfo.rowsDone = 0;
    const uint32_t wanted = ReportProgress(ref->progress, &ref->progressInfo) < 0 ? 0 : n;
    // Rows in the buffer are padded to stride, so a client with narrower rows gets just what fits.
    size_t copy = std::min<size_t>(size_t(inRowBytes), ref->stride);
    const uint32_t done = DeliverRows(ref->progress, &ref->progressInfo, wanted, [&](uint32_t i) {
        std::memcpy(outPixels + size_t(i) * inRowBytes,
                    ref->progressiveBuffer + size_t(ref->rowsDelivered + i) * ref->stride, copy);
        return true;
    });
    // Updated after the delivery, since the copy above adds i to the old value to find its row.
    ref->rowsDelivered += done;
    return int32_t(done);
}

// Returns to row 0. With a finished buffer only the row index changes, and with nothing delivered
// there is nothing to undo. Otherwise decoding restarts from imageStart, as the library cannot go
// backwards in an image.
int32_t JPEG_decompress_first_line(_JPEG_REF* ref) {
    if (ref->progressiveBuffer) {
        ref->rowsDelivered = 0;
        return CI_OK;
    }
    if (ref->rowsDelivered == 0) return CI_OK;
    jpeg_decompress_struct& d = ref->decompress;
    if (setjmp(ref->error.jump)) return MapLibraryError(ref);
    // Saved because jpeg_read_header resets the output space. Restoring it keeps the row layout
    // that JPEG_decompress_image_bm_start set up, with its stride and padding flags.
    J_COLOR_SPACE space = d.out_color_space;
    jpeg_abort_decompress(&d);
    ref->decompressing = false;
    if (CodecSeek(&ref->stream, ref->imageStart, 0) != ref->imageStart) return CI_ERR_SEEK;
    // The seek moves the stream, so the library's old pointer into the buffer no longer fits.
    AttachSource(ref);
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_IFAST;
    d.out_color_space = space;
    d.buffered_image = jpeg_has_multiple_scans(&d);
    jpeg_start_decompress(&d);
    ref->decompressing = true;
    ref->rowsDelivered = 0;
    return CI_OK;
}

// Decodes and drops rows; answers the rows skipped or a failure code.
int64_t JPEG_decompress_skip_lines(_JPEG_REF* ref, int64_t inDistance) {
    // stride covers the widest row the library can produce here. The pointer is set before setjmp
    // and not changed later, so the error branch can still free it.
    auto* scratch = static_cast<uint8_t*>(CI_malloc(ref->handle, ref->stride + 64));
    if (!scratch) return CI_ERR_FAILED;
    if (setjmp(ref->error.jump)) {
        CI_mfree(ref->handle, scratch);
        return MapLibraryError(ref);
    }
    uint32_t first = ref->rowsDelivered;
    for (int64_t i = 0; i < inDistance; ++i) {
        JSAMPROW r = scratch;
        if (jpeg_read_scanlines(&ref->decompress, &r, 1) != 1) break;
        ref->rowsDelivered += 1;
    }
    CI_mfree(ref->handle, scratch);
    return ref->rowsDelivered - first;
}

// Mode 1 moves relative to the current row and answers the distance moved; modes 0 and 2 take a
// row number and answer the row reached. base is the part of the answer that does not come from
// skipping: from row 50, mode 0 with row 70 gives base 50 and distance 20, and answers 70.
int32_t JPEG_decompress_image_bm_seek(CodecState inState, int32_t inRow, int32_t inMode) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    if (!ref->decompressing) return CI_ERR_FAILED;
    int64_t base, distance;
    switch (inMode) {
        case 1: base = 0, distance = inRow; break;
        case 0:
        case 2: base = ref->rowsDelivered, distance = int64_t(inRow) - ref->rowsDelivered; break;
        default: return CI_ERR_SEEK_MODE;
    }
    if (distance < 0) {
        // Going back means restarting and skipping forward, and target is taken before the restart
        // sets rowsDelivered to 0. From row 50, mode 0 with row 10 has distance -40, so base
        // becomes 0 and 10 rows are skipped. Mode 1 with -5 makes base -50, skips 45 and answers
        // -5. Targets before row 0 stop at 0.
        int64_t target = distance + ref->rowsDelivered;
        base -= ref->rowsDelivered;
        distance = std::max<int64_t>(target, 0);
        int32_t result = JPEG_decompress_first_line(ref);
        if (result != CI_OK) return result;
    }
    jpeg_decompress_struct& d = ref->decompress;
    // A seek past the end stops behind the last row.
    distance = std::min<int64_t>(distance, int64_t(d.output_height) - ref->rowsDelivered);
    // Multi-scan images need no decoding here; the next read decodes into the buffer if necessary
    // and copies from the new row.
    if (ref->progressiveBuffer || d.buffered_image) {
        ref->rowsDelivered += uint32_t(distance);
        return int32_t(base + distance);
    }
    int64_t skipped = JPEG_decompress_skip_lines(ref, distance);
    if (skipped < 0) return int32_t(skipped);
    return int32_t(base + skipped);
}

int32_t JPEG_decompress_image_bm_end(CodecState inState) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    ReleaseProfile(ref);
    CI_mfree(ref->handle, ref->progressiveBuffer);
    ref->progressiveBuffer = nullptr;
    if (!ref->decompressing) return CI_OK;
    ref->decompressing = false;
    if (setjmp(ref->error.jump)) {
        jpeg_abort_decompress(&ref->decompress);
        return MapLibraryError(ref);
    }
    jpeg_decompress_struct& d = ref->decompress;
    // The library treats finishing before all rows are out as an error, so a partly read image is
    // aborted instead.
    if (!d.buffered_image && d.output_scanline >= d.output_height)
        jpeg_finish_decompress(&d);
    else if (d.buffered_image && jpeg_input_complete(&d) && ref->rowsDelivered == d.output_height)
        jpeg_finish_decompress(&d);
    else
        jpeg_abort_decompress(&d);
    // Runs after the library is done, so that the stream continues at the first byte it did not
    // use.
    SyncSource(ref);
    return CI_OK;
}

int32_t JPEG_decompress_image_end(CodecState inState) {
    ReleaseProfile(static_cast<_JPEG_REF*>(inState));
    return CI_OK;
}

int32_t JPEG_get_color_profile(CodecState inState, uint8_t** outProfile, uint32_t* outSecond) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    if (outSecond) *outSecond = 0;
    // A profile with chunks missing is treated as absent. The client gets its own copy, because
    // ReleaseProfile frees the original when the bitmap ends.
    if (!ref->profile || ref->profileFilled < ref->profileSize) return CI_ERR_NO_PROFILE;
    auto* copy = static_cast<uint8_t*>(CI_malloc(ref->handle, ref->profileSize));
    if (!copy) return CI_ERR_FAILED;
    std::memcpy(copy, ref->profile, ref->profileSize);
    *outProfile = copy;
    return CI_OK;
}

int32_t JPEG_get_best_bitmap_size(CodecState, uint32_t, uint32_t) { return 0; }

// ---- writing

int32_t JPEG_compress_image_start(CodecState inState, CODEC_IMAGE_INFO* inInfo) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    if (inInfo->header[0] > 1 || inInfo->header[1] > 1 || inInfo->header[2] > 1) return CI_ERR_INTERFACE;
    // Kept for StartCompress, which knows how the values are encoded.
    ref->hRes = inInfo->hRes;
    ref->vRes = inInfo->vRes;
    if (setjmp(ref->error.jump)) return MapLibraryError(ref);
    if (!ref->compressMade) {
        ref->compress.err = &ref->error.pub;
        jpeg_create_compress(&ref->compress);
        ref->compressMade = true;
        ref->compress.client_data = ref;
        CODEC_MEM_INFO* mem = Buffer(ref);
        ref->destination.pub.init_destination = init_destination;
        ref->destination.pub.empty_output_buffer = empty_output_buffer;
        ref->destination.pub.term_destination = term_destination;
        ref->destination.pub.next_output_byte = mem->buffer;
        ref->destination.pub.free_in_buffer = size_t(mem->bufferSize);
        ref->destination.ref = ref;
        ref->compress.dest = &ref->destination.pub;
        // jpeg_set_defaults needs some input space and at least one component. These are
        // placeholders until StartCompress sets the real ones and calls it again.
        ref->compress.in_color_space = JCS_UNKNOWN;
        ref->compress.input_components = 1;
        jpeg_set_defaults(&ref->compress);
        // Matches the quality that jpeg_set_defaults has just put into the tables.
        ref->quality = 75;
    }
    return CI_OK;
}

int32_t StartCompress(_JPEG_REF* ref, const CODEC_BITMAP_SPEC* inSpec, JDIMENSION width, JDIMENSION height,
                      J_COLOR_SPACE input, J_COLOR_SPACE written, uint32_t format);

// Works out the library's input space and the space to be stored, then hands over to
// StartCompress. The colour space comes from the bitmap's colour table, with RGB for a bitmap that
// has none, and each space accepts only the pixel layouts its case names.
int32_t JPEG_compress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* inBitmap) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    if (!ref->compressMade) return CI_ERR_FAILED;
    uint32_t space = inBitmap->colorTable ? inBitmap->colorTable->colorSpace : kCSpaceRGB;
    uint32_t format = inBitmap->pixelFormat;
    J_COLOR_SPACE input, written;
    switch (space) {
        case kCSpaceRGB:
            if (format != kPxRGB24 && format != kPxxRGB24) return CI_ERR_DEPTH;
            input = format == kPxxRGB24 ? JCS_EXT_XRGB : JCS_RGB;
            // RGB is stored as YCbCr unless the spec explicitly asks for RGB, and CMYK likewise as
            // YCCK.
            written = inSpec->ColorSpace() == kCSpaceRGB ? JCS_RGB : JCS_YCbCr;
            break;
        case kCSpaceYCbCr:
            if (format != kPxRGB24) return CI_ERR_DEPTH;
            input = written = JCS_YCbCr;
            break;
        case kCSpaceCMYK:
            if (format != kPxARGB32) return CI_ERR_DEPTH;
            input = JCS_CMYK;
            written = inSpec->ColorSpace() == kCSpaceCMYK ? JCS_CMYK : JCS_YCCK;
            break;
        case kCSpaceYCCK:
            if (format != kPxARGB32) return CI_ERR_DEPTH;
            input = written = JCS_YCCK;
            break;
        case kCSpaceGray:
            if (format != kPxGRAY8) return CI_ERR_DEPTH;
            input = written = JCS_GRAYSCALE;
            break;
        default: return CI_ERR_CONVERSION;
    }
    // Widened to 64 bits first, so that extreme bounds cannot overflow in the subtraction.
    int64_t width = int64_t(inBitmap->right) - inBitmap->left, height = int64_t(inBitmap->bottom) - inBitmap->top;
    if (width < 1 || height < 1 || !CodecSizeAllowed(uint64_t(width), uint64_t(height))) return CI_ERR_UNSUPPORTED;
    return StartCompress(ref, inSpec, JDIMENSION(width), JDIMENSION(height), input, written, format);
}

int32_t StartCompress(_JPEG_REF* ref, const CODEC_BITMAP_SPEC* inSpec, JDIMENSION width, JDIMENSION height,
                      J_COLOR_SPACE input, J_COLOR_SPACE written, uint32_t format) {
    jpeg_compress_struct& c = ref->compress;
    if (setjmp(ref->error.jump)) return MapLibraryError(ref);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    // The input space and component count must be known before jpeg_set_defaults, which derives
    // its settings from them. The stored space is set after it, as the defaults would replace it.
    c.in_color_space = input;
    c.input_components = int(PxStorageBits(format) / 8);
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, written);
    if (inSpec->Quality()) {
        // 49152 stands for quality 100 and higher values are capped: 32768 gives 66 after
        // truncation. A value of 0 means the spec names no quality.
        int q = std::min(100, int(inSpec->Quality()) * 100 / 49152);
        if (q != ref->quality) {
            jpeg_set_quality(&c, q, TRUE);
            ref->quality = q;
        }
        // Very low qualities get Huffman tables computed for the image, which makes the file
        // smaller at the cost of an extra pass.
        if (q < 25) c.optimize_coding = TRUE;
    } else if (ref->quality != 75) {
        jpeg_set_quality(&c, ref->quality, TRUE);
    }
    // The same encoding that JPEG_decompress_image_start reports: 72 << 16 is stored as 72 per
    // inch, and -1 with -1 as a 1:1 aspect ratio.
    if (ref->hRes >= 65536) {
        c.density_unit = 1;
        c.X_density = UINT16(ref->hRes >> 16);
        c.Y_density = UINT16(ref->vRes >> 16);
    } else if (ref->hRes < 0) {
        c.density_unit = 0;
        c.X_density = UINT16(-ref->hRes);
        c.Y_density = UINT16(-ref->vRes);
    }
    // The scan list depends on the stored colour space and its components, so this has to follow
    // jpeg_set_colorspace.
    if (ref->progressiveWrite) jpeg_simple_progression(&c);
    CODEC_MEM_INFO* mem = Buffer(ref);
    // init_destination does nothing, so the output pointers must be ready before
    // jpeg_start_compress.
    ref->destination.pub.next_output_byte = mem->buffer;
    ref->destination.pub.free_in_buffer = size_t(mem->bufferSize);
    // TRUE has every table written again with this image; with FALSE the library leaves out those
    // it has marked as sent.
    jpeg_start_compress(&c, ref->writeAllTables ? TRUE : FALSE);
    ref->rowsWritten = 0;
    return CI_OK;
}

int32_t JPEG_compress_image_bm_write(CodecState inState, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    if (!ref->compressMade || inRows <= 0) return 0;
    jpeg_compress_struct& c = ref->compress;
    if (setjmp(ref->error.jump)) return MapLibraryError(ref);
    // Rows beyond the image height are not taken, and the answer tells the client how many were.
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), c.image_height - c.next_scanline);
    uint32_t done = 0;
    for (; done < n; ++done) {
        JSAMPROW row = const_cast<uint8_t*>(inPixels + size_t(done) * inRowBytes);
        if (jpeg_write_scanlines(&c, &row, 1) != 1) break;
    }
    return int32_t(done);
}

int32_t JPEG_compress_image_bm_end(CodecState inState) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    if (!ref->compressMade) return CI_ERR_FAILED;
    if (setjmp(ref->error.jump)) return MapLibraryError(ref);
    // Writes what is left and calls term_destination to empty the buffer. If rows are missing, the
    // library raises an error, which comes back as CI_ERR_UNSUPPORTED.
    jpeg_finish_compress(&ref->compress);
    return CI_OK;
}

int32_t JPEG_compress_image_end(CodecState inState) {
    auto* ref = static_cast<_JPEG_REF*>(inState);
    (void)CIS_flush_data(ref->handle, &ref->stream);
    return CI_OK;
}

int32_t JPEG_compress_match_depth(CodecState, uint32_t inSpace, uint32_t, uint32_t* outSpace, uint32_t* outFormat) {
    // Only the low byte of the requested space counts, and any space not listed is offered 32-bit
    // RGB.
    switch (inSpace & 0xFF) {
        case kCSpaceCMYK: *outSpace = kCSpaceCMYK, *outFormat = kPxARGB32; break;
        case kCSpaceYCbCr: *outSpace = kCSpaceYCbCr, *outFormat = kPxxRGB24; break;
        case kCSpaceYCCK: *outSpace = kCSpaceYCCK, *outFormat = kPxARGB32; break;
        case kCSpaceGray: *outSpace = kCSpaceGray, *outFormat = kPxGRAY8; break;
        default: *outSpace = kCSpaceRGB, *outFormat = kPxxRGB24; break;
    }
    return CI_OK;
}

}  // namespace

// The table starts zeroed, so operations this codec does not fill in stay null. JPEG_close serves
// both directions because the state is the same type for each.
const CODEC_INTERFACE jpeg_interface = [] {
    CODEC_INTERFACE t{};
    t.compress_open = JPEG_compress_open;
    t.compress_close = JPEG_close;
    t.decompress_open = JPEG_decompress_open;
    t.decompress_close = JPEG_close;
    t.set_stream = JPEG_set_stream;
    t.get_stream = JPEG_get_stream;
    t.decompress_identify = JPEG_decompress_identify;
    t.set_private_data = JPEG_set_private_data;
    t.compress_image_start = JPEG_compress_image_start;
    t.compress_image_end = JPEG_compress_image_end;
    t.compress_image_bm_start = JPEG_compress_image_bm_start;
    t.compress_image_bm_end = JPEG_compress_image_bm_end;
    t.compress_image_bm_write = JPEG_compress_image_bm_write;
    t.compress_match_depth = JPEG_compress_match_depth;
    t.decompress_image_start = JPEG_decompress_image_start;
    t.decompress_image_end = JPEG_decompress_image_end;
    t.decompress_image_bm_start = JPEG_decompress_image_bm_start;
    t.decompress_image_bm_end = JPEG_decompress_image_bm_end;
    t.decompress_image_bm_read = JPEG_decompress_image_bm_read;
    t.decompress_image_bm_seek = JPEG_decompress_image_bm_seek;
    t.decompress_set_progress = JPEG_decompress_set_progress;
    t.get_color_profile = JPEG_get_color_profile;
    t.get_best_bitmap_size = JPEG_get_best_bitmap_size;
    return t;
}();
