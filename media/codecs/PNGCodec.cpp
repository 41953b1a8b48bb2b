// The PNG codec: libpng reads the header and ancillary chunks and the image rows without
// any transformation of its own; every row is then converted by the layer's pixel
// conversion into the form the client asked for. libpng also does the whole writing side.
// libpng reports failures by jumping back to the running codec function, which answers the
// code listed for it; it never prints. The reader and writer are PNGRead.cpp and PNGWrite.cpp;
// here are libpng's callbacks and wrapped calls, the stream and the interface table.

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "media/codecs/PNGCodecRef.h"
#include "media/codecs/StaticCodecs.h"

namespace pngcodec {

// ---- libpng callbacks

void _png_error(png_structp inPng, png_const_charp) { png_longjmp(inPng, 1); }

// libpng prints warnings to stderr when it has no handler, so an empty one is supplied. Returning
// from it lets the operation carry on.
void _png_warning(png_structp, png_const_charp) {}

// Runs already while png_create_read_struct_2 is building its state, so the ref's allocator must
// be ready before StartRead. The ref comes from libpng's memory pointer, which is set apart from
// the error and io pointers.
png_voidp _png_malloc(png_structp inPng, png_alloc_size_t inSize) {
    auto* ref = static_cast<_PNG_REF*>(png_get_mem_ptr(inPng));
    return ref->allocate(inSize);
}

void _png_free(png_structp inPng, png_voidp inBlock) {
    auto* ref = static_cast<_PNG_REF*>(png_get_mem_ptr(inPng));
    if (inBlock) ref->release(inBlock);
}

void _png_read(png_structp inPng, png_bytep outData, png_size_t inLength) {
    auto* ref = static_cast<_PNG_REF*>(png_get_io_ptr(inPng));
    // The length is tested first because a value above 0x7FFFFFFF would not fit the int32_t count.
    // A short read is a failure too: if libpng asks for 8 bytes and 5 arrive, png_error jumps away
    // and does not return, so libpng never works on a partly filled buffer.
    if (inLength > 0x7FFFFFFF || CodecReadFully(&ref->stream, outData, int32_t(inLength)) != int32_t(inLength))
        png_error(inPng, "PERR_CLIENT_READ");
}

void _png_write(png_structp inPng, png_bytep inData, png_size_t inLength) {
    auto* ref = static_cast<_PNG_REF*>(png_get_io_ptr(inPng));
    // Same bound as in _png_read; a partial write also ends in the jump.
    if (inLength > 0x7FFFFFFF || CodecWrite(&ref->stream, inData, int32_t(inLength)) != int32_t(inLength))
        png_error(inPng, "PERR_CLIENT_WRITE");
}

// libpng's default flush would treat the io pointer as a FILE*, but here it is a _PNG_REF.
void _png_flush(png_structp) {}

// The info pointer is passed only if it exists, because StartRead also calls this when creating
// the info struct failed. Both fields end up null, so a second call does nothing.
void DestroyRead(_PNG_REF* ref) {
    if (ref->png && !ref->writing) png_destroy_read_struct(&ref->png, ref->info ? &ref->info : nullptr, nullptr);
    ref->png = nullptr;
    ref->info = nullptr;
}

// Counterpart of DestroyRead; the writing flag tells which kind of struct png points to, and each
// kind needs its own destroy function.
void DestroyWrite(_PNG_REF* ref) {
    if (ref->png && ref->writing) png_destroy_write_struct(&ref->png, ref->info ? &ref->info : nullptr);
    ref->png = nullptr;
    ref->info = nullptr;
}

// Makes the read state and reads the header; -1 without memory, -32 on a library error.
int32_t StartRead(_PNG_REF* ref) {
    // ref is passed twice: as the error pointer, and as the memory pointer that _png_malloc and
    // _png_free read back.
    ref->png =
        png_create_read_struct_2(PNG_LIBPNG_VER_STRING, ref, _png_error, _png_warning, ref, _png_malloc, _png_free);
    if (!ref->png) return CI_ERR_FAILED;
    ref->info = png_create_info_struct(ref->png);
    if (!ref->info) {
        DestroyRead(ref);
        return CI_ERR_FAILED;
    }
    // A libpng error in the calls below returns here with a nonzero value. The jump point dies
    // when this function returns, so each later function that calls into libpng and may fail has
    // to set its own first, as ReadRow and WriteRow do.
    if (setjmp(png_jmpbuf(ref->png))) {
        DestroyRead(ref);
        return CI_ERR_UNSUPPORTED;
    }
    // Both limits must be in place before png_read_info, which checks the width and height and
    // allocates for the chunks as it parses them.
    png_set_user_limits(ref->png, kCodecMaxSide, kCodecMaxSide);
    png_set_chunk_malloc_max(ref->png, kCodecMaxProfile + 1024);
    png_set_read_fn(ref->png, ref, _png_read);
    // Stops at the start of the image data, so chunks placed before it can be queried from info
    // afterwards.
    png_read_info(ref->png, ref->info);
    return CI_OK;
}

// For a palette, counts the entries that are not fully opaque: alphas 0, 255, 128 give 2. Grey and
// RGB files hold one transparent colour instead of a list, so libpng's own count is returned.
// Without a tRNS chunk the result is 0.
uint32_t CountTransparent(png_structp png, png_infop info) {
    png_bytep alpha = nullptr;
    int count = 0;
    png_color_16p color = nullptr;
    if (!png_get_valid(png, info, PNG_INFO_tRNS) || !png_get_tRNS(png, info, &alpha, &count, &color)) return 0;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return uint32_t(count);
    uint32_t n = 0;
    for (int i = 0; i < count; ++i) n += alpha[i] <= 254;
    return n;
}

// The file's colour space and pixel format, and the form delivered by default.
bool MapColorType(_PNG_REF* ref) {
    int type = png_get_color_type(ref->png, ref->info);
    uint32_t depth = png_get_bit_depth(ref->png, ref->info);
    switch (type) {
        case PNG_COLOR_TYPE_GRAY:
            ref->fileSpace = kCSpaceGray;
            ref->fileFormat = ref->defaultFormat = PxOneComponent(depth);
            return true;
        case PNG_COLOR_TYPE_RGB:
            ref->fileSpace = kCSpaceRGB;
            ref->fileFormat = depth == 8 ? kPxRGB24 : kPxRGB48;
            ref->defaultFormat = depth == 8 ? kPxxRGB24 : kPxxRGB48;
            // The formats above are already stored when this is false, so a caller must test the
            // result before using them.
            return depth == 8 || depth == 16;
        case PNG_COLOR_TYPE_PALETTE:
            // One non-opaque entry is not enough for an alpha channel: alphas 0, 255, 255 count 1
            // and stay plain RGB, while 0, 128 count 2 and add kCSpaceAlpha.
            ref->fileSpace = CountTransparent(ref->png, ref->info) > 1 ? kCSpaceRGB | kCSpaceAlpha : kCSpaceRGB;
            ref->fileFormat = ref->defaultFormat = PxOneComponent(depth);
            return depth <= 8;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            ref->fileSpace = kCSpaceGray | kCSpaceAlpha;
            // 514 is 0x202, so the product puts twice the depth into each of the two low bytes.
            // Depth 8 gives 0x1010, hence 0x2521010 for the file and 0x2021010 by default; depth
            // 16 gives 0x2020 in the low half.
            ref->fileFormat = depth * 514 + 0x2520000;
            ref->defaultFormat = depth * 514 + 0x2020000;
            return depth == 8 || depth == 16;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            ref->fileSpace = kCSpaceRGB | kCSpaceAlpha;
            ref->fileFormat = depth == 8 ? kPxRGBA32 : kPxRGBA64;
            ref->defaultFormat = depth == 8 ? kPxARGB32 : kPxARGB64;
            return depth == 8 || depth == 16;
        default: return false;
    }
}

// One row through libpng; false when the library failed.
bool ReadRow(_PNG_REF* ref, uint8_t* ioRow, uint8_t* ioDisplay) {
    if (setjmp(png_jmpbuf(ref->png))) return false;
    // On interlaced images with interlace handling on, a pass fills in only its own pixels, so the
    // buffers must still hold what earlier passes left for that row.
    png_read_row(ref->png, ioRow, ioDisplay);
    return true;
}

bool ReadEnd(_PNG_REF* ref) {
    if (setjmp(png_jmpbuf(ref->png))) return false;
    // Reads on through the closing chunk; with a null info, the contents of chunks after the image
    // are not kept.
    png_read_end(ref->png, nullptr);
    return true;
}

// Has to run before the first ReadRow. Interlace handling is requested before
// png_start_read_image, which fixes the row layout; the pass count it returns is dropped.
bool StartImage(_PNG_REF* ref, bool inInterlaced) {
    if (setjmp(png_jmpbuf(ref->png))) return false;
    if (inInterlaced) (void)png_set_interlace_handling(ref->png);
    png_start_read_image(ref->png);
    return true;
}

bool WriteRow(_PNG_REF* ref) {
    if (setjmp(png_jmpbuf(ref->png))) return false;
    // The header goes out with the first row, so info can still be changed until then. The flag is
    // set only after png_write_info returns; an error there jumps past it and leaves it false. The
    // caller fills ref->writeRow beforehand.
    if (!ref->headerWritten) {
        png_write_info(ref->png, ref->info);
        ref->headerWritten = true;
    }
    png_write_row(ref->png, ref->writeRow);
    return true;
}

// ---- reading

int32_t PNG_decompress_identify(CODEC_STREAM* inStream) {
    uint8_t bytes[8];
    int32_t n = PeekCodecStream(inStream, bytes, 8);
    // A negative count is a stream error and is passed on unchanged; a stream with fewer than 8
    // bytes is merely unsupported.
    if (n < 0) return n;
    return n == 8 && std::memcmp(bytes, png_signature, 8) == 0 ? CI_OK : CI_ERR_UNSUPPORTED;
}

CodecState PNG_decompress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    return NewCodecRef<_PNG_REF>(inHandle, inStream, inMemory, PNG_set_stream);
}

CodecState PNG_compress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    auto* ref = static_cast<_PNG_REF*>(PNG_decompress_open(inHandle, inStream, inMemory));
    // Opening is the same for both directions; this flag alone marks the ref as a writer and later
    // makes PNG_close pick DestroyWrite.
    if (ref) ref->writing = true;
    return ref;
}

void FreeBuffers(_PNG_REF* ref) {
    CI_mfree(ref->handle, ref->interlaceBuffer);
    CI_mfree(ref->handle, ref->rowBuffer);
    CI_mfree(ref->handle, ref->writeRow);
    // Nulling the pointers keeps a later call from freeing the same blocks again, and
    // interlaceDecoded is reset so that it cannot outlive its buffer.
    ref->interlaceBuffer = ref->rowBuffer = ref->writeRow = nullptr;
    ref->interlaceDecoded = false;
}

// Closes readers and writers alike and accepts a null state. The libpng structs go first, because
// releasing them calls _png_free, which needs the ref; the ref itself is deleted last, since the
// steps before it also use its handle.
int32_t PNG_close(CodecState inState) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (!ref) return CI_OK;
    if (ref->writing)
        DestroyWrite(ref);
    else
        DestroyRead(ref);
    PxReleaseConversion(ref->handle, &ref->convert);
    FreeBuffers(ref);
    DeleteCodecRef(ref);
    return CI_OK;
}

int32_t PNG_set_stream(CodecState inState, CODEC_STREAM* inStream) {
    return OpenCodecStream<_PNG_REF>(inState, inStream, kOpenKeepPosition);
}

int32_t PNG_get_stream(CodecState inState, CODEC_STREAM* outRecord) {
    return GetCodecStream<_PNG_REF>(inState, outRecord);
}

int32_t PNG_get_stream_offset(CodecState inState, int64_t* outPosition, int32_t* outCount, uint8_t** outPointer) {
    return GetCodecStreamOffset<_PNG_REF>(inState, outPosition, outCount, outPointer);
}

int32_t PNG_decompress_set_progress(CodecState inState, CodecProgressProc inCallback, uint32_t inFlags,
                                    void* inClientValue) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    ref->progress = inCallback;
    ref->progressInfo.clientValue = inClientValue;
    // Needs both a callback and bit 0 of the flags: flags 3 turn display on, flags 2 do not, and a
    // null callback turns it off whatever the flags.
    ref->display = inCallback && (inFlags & 1);
    return CI_OK;
}

}  // namespace pngcodec

// The table is filled by a lambda that may run during static initialisation, so static
// initialisers in other files must not rely on it. A namespace-scope const is local to its file
// unless declared extern beforehand.
const CODEC_INTERFACE png_interface = [] {
    // Value-initialised first, so that an entry not assigned below does not hold an indeterminate
    // value.
    CODEC_INTERFACE t{};
    t.compress_open = pngcodec::PNG_compress_open;
    t.compress_close = pngcodec::PNG_close;
    t.decompress_open = pngcodec::PNG_decompress_open;
    // The same function as for compress_close; it tells the two apart by the ref's writing flag.
    t.decompress_close = pngcodec::PNG_close;
    t.set_stream = pngcodec::PNG_set_stream;
    t.get_stream = pngcodec::PNG_get_stream;
    t.get_stream_offset_compress = pngcodec::PNG_get_stream_offset;
    t.get_stream_offset_decompress = pngcodec::PNG_get_stream_offset;
    t.decompress_identify = pngcodec::PNG_decompress_identify;
    t.compress_image_start = pngcodec::PNG_compress_image_start;
    t.compress_image_end = pngcodec::PNG_compress_image_end;
    t.compress_image_bm_start = pngcodec::PNG_compress_image_bm_start;
    t.compress_image_bm_end = pngcodec::PNG_compress_image_bm_end;
    t.compress_image_bm_write = pngcodec::PNG_compress_image_bm_write;
    t.set_color_profile = pngcodec::PNG_set_color_profile;
    t.set_transparent_color = pngcodec::PNG_set_transparent_color;
    t.set_background_color = pngcodec::PNG_set_background_color;
    t.compress_match_depth = pngcodec::PNG_compress_match_depth;
    t.decompress_image_start = pngcodec::PNG_decompress_image_start;
    t.decompress_image_end = pngcodec::PNG_decompress_image_end;
    t.decompress_image_bm_start = pngcodec::PNG_decompress_image_bm_start;
    t.decompress_image_bm_end = pngcodec::PNG_decompress_image_bm_end;
    t.decompress_image_bm_read = pngcodec::PNG_decompress_image_bm_read;
    t.decompress_image_bm_seek = pngcodec::PNG_decompress_image_bm_seek;
    t.decompress_set_progress = pngcodec::PNG_decompress_set_progress;
    t.get_color_profile = pngcodec::PNG_get_color_profile;
    t.get_transparent_color = pngcodec::PNG_get_transparent_color;
    t.get_background_color = pngcodec::PNG_get_background_color;
    t.get_best_bitmap_size = pngcodec::PNG_get_best_bitmap_size;
    return t;
}();
