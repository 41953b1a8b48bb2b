// The GIF codec: GIF 87a and 89a image by image with its own LZW decoder, interlaced images,
// local and global tables, the graphic control (transparency, delay, disposal), the loop
// count and an ICC profile extension; and a writer with its own LZW encoder.

#include <algorithm>
#include <cstring>
#include <new>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecCommon.h"
#include "media/codecs/CodecRef.h"
#include "media/codecs/CodecStream.h"
#include "media/codecs/PixelConvert.h"
#include "media/codecs/StaticCodecs.h"

namespace {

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

COLOR_TAB256& ActiveTable(GIF_REF* ref)
{
    return ref->localTable ? ref->local : ref->global;
}

int ReadByte(GIF_REF* ref)
{
    uint8_t b;
    return CodecRead(&ref->stream, &b, 1) == 1 ? b : -1;
}

// Skips data sub-blocks up to the zero-length one; false when the data end first.
bool LZW_skip_data(GIF_REF* ref)
{
    for (;;) {
        int length = ReadByte(ref);
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        if (CodecSeek(&ref->stream, length, 1) != length)
            return false;
    }
}

// Reads 2^bits entries of three bytes into a table.
bool ReadColorTable(GIF_REF* ref, int inBits, COLOR_TAB256* outTable)
{
    int count = 1 << inBits;
    uint8_t rgb[768];
    if (CodecReadFully(&ref->stream, rgb, count * 3) != count * 3)
        return false;
    *outTable = COLOR_TAB256();
    outTable->size = kColorTableHeaderSize + 8 * 256;
    outTable->count = uint32_t(count);
    for (int i = 0; i < 256; ++i) {
        outTable->entries[i] = COLOR_ENTRY{uint16_t(i), 0, 0, 0};
        if (i < count)
            outTable->entries[i] = COLOR_ENTRY{uint16_t(i), uint16_t(rgb[3 * i] * 257), uint16_t(rgb[3 * i + 1] * 257),
                                               uint16_t(rgb[3 * i + 2] * 257)};
    }
    return true;
}

void set_gif_static_colors(COLOR_TAB256* outTable)
{
    static constexpr int statcolors[8] = {0, 7, 1, 2, 4, 3, 5, 6};
    *outTable = COLOR_TAB256();
    outTable->size = kColorTableHeaderSize + 8 * 256;
    outTable->count = 256;
    for (int i = 0; i < 256; ++i) {
        int pattern = statcolors[i & 7];
        uint16_t level = i < 248 ? uint16_t((((255 - i) + 7) & 0xF8) * 257) : 0x0404;
        outTable->entries[i] = COLOR_ENTRY{uint16_t(i), uint16_t(pattern & 1 ? level : 0),
                                           uint16_t(pattern & 2 ? level : 0), uint16_t(pattern & 4 ? level : 0)};
    }
}

// ---- LZW decoding

void ResetTable(GIF_LZW_DECODER* d)
{
    d->width = d->minimumSize + 1;
    d->nextFree = d->clear + 2;
    d->widthLimit = 1 << d->width;
    d->tableFull = false;
    d->previous = -1;
}

// Reads the next data sub-block; false at the zero-length one or the end of the data.
bool NextBlock(GIF_REF* ref)
{
    GIF_LZW_DECODER* d = ref->lzw;
    int length = ReadByte(ref);
    if (length <= 0 || CodecReadFully(&ref->stream, d->block, length) != length) {
        d->endOfData = true;
        return false;
    }
    d->blockLength = length;
    d->blockAt = 0;
    return true;
}

int LZW_GetCode(GIF_REF* ref)
{
    GIF_LZW_DECODER* d = ref->lzw;
    while (d->bitCount < d->width) {
        if (d->blockAt == d->blockLength && (d->endOfData || !NextBlock(ref)))
            return d->end;
        d->bitBuffer |= uint32_t(d->block[d->blockAt++]) << d->bitCount;
        d->bitCount += 8;
    }
    int code = int(d->bitBuffer & ((1u << d->width) - 1));
    d->bitBuffer >>= d->width;
    d->bitCount -= d->width;
    return code;
}

int32_t initLZW(GIF_REF* ref)
{
    if (!ref->lzw) {
        ref->lzw = static_cast<GIF_LZW_DECODER*>(CI_malloc(ref->handle, sizeof(GIF_LZW_DECODER)));
        if (!ref->lzw)
            return CI_ERR_FAILED;
    }
    GIF_LZW_DECODER* d = new (ref->lzw) GIF_LZW_DECODER();
    int size = ReadByte(ref);
    if (size < 0)
        return CI_ERR_READ;
    if (size >= 12 || size < 1)
        return CI_ERR_UNSUPPORTED;
    d->minimumSize = size;
    d->clear = 1 << size;
    d->end = d->clear + 1;
    for (int i = 0; i < d->clear; ++i) {
        d->prefix[i] = 0;
        d->suffix[i] = uint8_t(i);
    }
    ResetTable(d);
    ref->lzwReady = true;
    ref->decodeFailed = false;
    return CI_OK;
}

// Decodes inCount bytes of one line into outLine (null: dropped). 0 the line is complete,
// 1 the data ended early with an end code (the rest is zero), -1 the data ended, -2 an
// invalid code.
int unpack_gif_line(GIF_REF* ref, uint8_t* outLine, uint32_t inCount)
{
    GIF_LZW_DECODER* d = ref->lzw;
    uint32_t done = 0;
    while (done < inCount) {
        if (d->stackTop > 0) {
            uint32_t n = std::min<uint32_t>(uint32_t(d->stackTop), inCount - done);
            if (outLine)
                for (uint32_t i = 0; i < n; ++i)
                    outLine[done + i] = d->stack[d->stackTop - 1 - int(i)];
            d->stackTop -= int(n);
            done += n;
            continue;
        }
        int code = LZW_GetCode(ref);
        if (code == d->clear) {
            ResetTable(d);
            continue;
        }
        if (code == d->end) {
            if (d->endOfData)
                return -1;
            if (outLine)
                std::memset(outLine + done, 0, inCount - done);
            if (!d->endOfData)
                LZW_skip_data(ref);
            d->endOfData = true;
            return 1;
        }
        if (d->previous < 0) {
            // the first code after a clear: a root
            if (code >= d->clear)
                return -2;
            d->stack[d->stackTop++] = uint8_t(code);
            d->firstByte = uint8_t(code);
            d->previous = code;
            continue;
        }
        if (code > d->nextFree || (code == d->nextFree && d->tableFull))
            return -2;
        // The string is pushed from its last byte to its first, so that the top of the
        // stack is the next byte delivered.
        uint8_t first;
        if (code == d->nextFree) {
            // the previous string and its own first byte
            d->stack[d->stackTop++] = d->firstByte;
            int c = d->previous;
            while (c >= d->clear + 2) {
                d->stack[d->stackTop++] = d->suffix[c];
                c = d->prefix[c];
            }
            d->stack[d->stackTop++] = uint8_t(c);
            first = uint8_t(c);
        } else {
            int c = code;
            while (c >= d->clear + 2) {
                d->stack[d->stackTop++] = d->suffix[c];
                c = d->prefix[c];
            }
            d->stack[d->stackTop++] = uint8_t(c);
            first = uint8_t(c);
        }
        if (!d->tableFull) {
            d->prefix[d->nextFree] = uint16_t(d->previous);
            d->suffix[d->nextFree] = first;
            d->nextFree += 1;
            if (d->nextFree >= kMaxCodes) {
                d->tableFull = true;
            } else if (d->nextFree >= d->widthLimit && d->width < 12) {
                d->width += 1;
                d->widthLimit = 1 << d->width;
            }
        }
        d->firstByte = first;
        d->previous = code;
    }
    return 0;
}

// ---- stream and state

int32_t GIF_set_stream(CodecState inState, CODEC_STREAM* inStream)
{
    return OpenCodecStream<GIF_REF>(inState, inStream, kOpenBuffered);
}

int32_t GIF_get_stream(CodecState inState, CODEC_STREAM* outRecord)
{
    return GetCodecStream<GIF_REF>(inState, outRecord);
}

int32_t GIF_get_stream_offset(CodecState inState, int64_t* outPosition, int32_t* outCount, uint8_t** outPointer)
{
    return GetCodecStreamOffset<GIF_REF>(inState, outPosition, outCount, outPointer);
}

CodecState OpenRef(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory)
{
    return NewCodecRef<GIF_REF>(inHandle, inStream, inMemory, GIF_set_stream);
}

void FreeImageBuffers(GIF_REF* ref)
{
    PxReleaseConversion(ref->handle, &ref->convert);
    CI_mfree(ref->handle, ref->rowBuffer);
    CI_mfree(ref->handle, ref->interlaceBuffer);
    ref->rowBuffer = ref->interlaceBuffer = nullptr;
    ref->interlaceDecoded = false;
}

CodecState GIF_decompress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory)
{
    return OpenRef(inHandle, inStream, inMemory);
}

int32_t GIF_decompress_close(CodecState inState)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (!ref)
        return CI_OK;
    FreeImageBuffers(ref);
    CI_mfree(ref->handle, ref->lzw);
    CI_mfree(ref->handle, ref->fileProfile);
    CI_mfree(ref->handle, ref->imageProfile);
    DeleteCodecRef(ref);
    return CI_OK;
}

int32_t GIF_decompress_identify(CODEC_STREAM* inStream)
{
    uint8_t bytes[3];
    int32_t n = PeekCodecStream(inStream, bytes, 3);
    if (n < 0)
        return n;
    return n == 3 && std::memcmp(bytes, "GIF", 3) == 0 ? CI_OK : CI_ERR_UNSUPPORTED;
}

int32_t GIF_decompress_set_progress(CodecState inState, CodecProgressProc inCallback, uint32_t inFlags, void* inValue)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    ref->progress = inCallback;
    ref->progressInfo.clientValue = inValue;
    ref->progressive = inCallback && (inFlags & 1);
    return CI_OK;
}

int32_t ReadHeader(GIF_REF* ref)
{
    uint8_t header[13];
    if (CodecReadFully(&ref->stream, header, 13) != 13)
        return CI_ERR_READ;
    if (std::memcmp(header, "GIF", 3) != 0)
        return CI_ERR_UNSUPPORTED;
    ref->screenWidth = uint16_t(header[6] | header[7] << 8);
    ref->screenHeight = uint16_t(header[8] | header[9] << 8);
    uint8_t packed = header[10];
    ref->globalTable = packed & 0x80;
    ref->colorResolution = ((packed >> 4) & 7) + 1;
    ref->globalBits = (packed & 7) + 1;
    ref->aspect = header[12];
    if (ref->globalTable) {
        if (!ReadColorTable(ref, ref->globalBits, &ref->global))
            return CI_ERR_COLOR_TABLE;
        ref->background = header[11];
    } else {
        set_gif_static_colors(&ref->global);
        ref->background = -1;
    }
    for (;;) {
        int b = ReadByte(ref);
        if (b < 0)
            return CI_ERR_READ;
        if (b == ';' || b == '!' || b == ',') {
            ref->readAhead = b;
            break;
        }
    }
    ref->headerRead = true;
    return CI_OK;
}

// Reads the sub-blocks of an ICC profile extension into a buffer of the size its first
// four bytes give; null when the data end early or the size is unreasonable.
uint8_t* ReadProfile(GIF_REF* ref, const uint8_t* inFirst, int inLength)
{
    if (inLength < 4)
        return nullptr;
    uint32_t size = BigEndian32(inFirst);
    if (size < 4 || size > kCodecMaxProfile)
        return nullptr;
    auto* profile = static_cast<uint8_t*>(CI_malloc(ref->handle, size));
    if (!profile)
        return nullptr;
    uint32_t filled = std::min<uint32_t>(uint32_t(inLength), size);
    std::memcpy(profile, inFirst, filled);
    uint8_t block[256];
    while (filled < size) {
        int length = ReadByte(ref);
        if (length <= 0 || CodecReadFully(&ref->stream, block, length) != length) {
            CI_mfree(ref->handle, profile);
            return nullptr;
        }
        uint32_t take = std::min<uint32_t>(uint32_t(length), size - filled);
        std::memcpy(profile + filled, block, take);
        filled += take;
    }
    return profile;
}

int32_t GIF_decompress_image_start(CodecState inState, CODEC_IMAGE_INFO* outInfo)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (!ref->headerRead) {
        int32_t result = ReadHeader(ref);
        if (result != CI_OK)
            return result;
    }
    if (ref->imageBegun) {
        // the rest of the earlier image's data
        if (CodecSeek(&ref->stream, ref->dataPosition, 0) == ref->dataPosition && ReadByte(ref) >= 0)
            LZW_skip_data(ref);
        ref->imageBegun = false;
        ref->readAhead = -1;
    }
    ref->transparent = -1;
    ref->delay = 0xFFFF;
    ref->disposal = 0;
    ref->userInput = -1;
    CI_mfree(ref->handle, ref->imageProfile);
    ref->imageProfile = nullptr;
    for (;;) {
        int b = ref->readAhead >= 0 ? ref->readAhead : ReadByte(ref);
        ref->readAhead = -1;
        if (b == ';')
            return CI_ERR_NO_MORE_IMAGES;
        if (b == ',')
            break;
        if (b != '!')
            return CI_ERR_READ;
        int label = ReadByte(ref);
        if (label < 0)
            return CI_ERR_READ;
        uint8_t block[256];
        if (label == 0xF9) {
            int length = ReadByte(ref);
            if (length < 0 || CodecReadFully(&ref->stream, block, length) != length)
                return CI_ERR_READ;
            if (length >= 4) {
                ref->disposal = (block[0] >> 2) & 7;
                ref->userInput = (block[0] >> 1) & 1;
                ref->delay = uint16_t(block[1] | block[2] << 8);
                ref->transparent = (block[0] & 1) ? block[3] : -1;
            }
        } else if (label == 0xFF) {
            int length = ReadByte(ref);
            if (length < 0 || CodecReadFully(&ref->stream, block, length) != length)
                return CI_ERR_READ;
            if (length == 11 && std::memcmp(block, "NETSCAPE2.0", 11) == 0) {
                int n = ReadByte(ref);
                if (n < 0 || CodecReadFully(&ref->stream, block, n) != n)
                    return CI_ERR_READ;
                if (n >= 3 && block[0] == 1)
                    ref->loopCount = uint32_t(block[1] | block[2] << 8);
                if (n == 0)
                    goto next;  // the zero-length block ended the extension
            } else if (length == 11 && std::memcmp(block, "ICCRGBG1012", 11) == 0) {
                int n = ReadByte(ref);
                if (n < 0 || CodecReadFully(&ref->stream, block, n) != n)
                    return CI_ERR_READ;
                if (n == 0)
                    goto next;
                if (!ref->imageProfile) {
                    uint8_t* profile = ReadProfile(ref, block, n);
                    if (profile) {
                        if (!ref->fileProfile && !ref->extensionSeen)
                            ref->fileProfile = profile;
                        else
                            ref->imageProfile = profile;
                    }
                }
            }
        }
        if (!LZW_skip_data(ref))
            return CI_ERR_READ;
    next:
        ref->extensionSeen = true;
    }
    uint8_t descriptor[9];
    if (CodecReadFully(&ref->stream, descriptor, 9) != 9)
        return CI_ERR_READ;
    ref->left = uint16_t(descriptor[0] | descriptor[1] << 8);
    ref->top = uint16_t(descriptor[2] | descriptor[3] << 8);
    ref->width = uint16_t(descriptor[4] | descriptor[5] << 8);
    ref->height = uint16_t(descriptor[6] | descriptor[7] << 8);
    ref->interlaced = descriptor[8] & 0x40;
    ref->localTable = descriptor[8] & 0x80;
    if (ref->localTable && !ReadColorTable(ref, (descriptor[8] & 7) + 1, &ref->local))
        return CI_ERR_COLOR_TABLE;
    ref->bits = ref->localTable ? (descriptor[8] & 7) + 1 : (ref->globalTable ? ref->globalBits : 8);
    ref->depth = ref->bits <= 2 ? ref->bits : ref->bits <= 4 ? 4 : 8;
    if (ref->width == 0 || ref->height == 0)
        return CI_ERR_UNSUPPORTED;

    COLOR_TAB256& table = ActiveTable(ref);
    ref->entrySaved = false;
    if (ref->transparent >= 0) {
        if (uint32_t(ref->transparent) >= table.count) {
            if (ref->transparent > 255)
                ref->transparent = 255;
            table.count = uint32_t(ref->transparent) + 1;
            table.size = kColorTableHeaderSize + 8 * 256;
        }
        ref->savedEntry = table.entries[ref->transparent];
        ref->entrySaved = !ref->localTable;
        MakeTransparentUnique(table.entries, table.count, uint32_t(ref->transparent));
    }
    ref->progressInfo.passes = ref->interlaced ? 4 : 1;
    ref->progressInfo.pass = 1;
    ref->dataPosition = CodecTell(&ref->stream);
    ref->imageBegun = true;
    ref->lzwReady = false;
    if (outInfo) {
        *outInfo = CODEC_IMAGE_INFO();
        outInfo->colorSpace = kCSpaceRGB;
        outInfo->pixelFormat = PxOneComponent(uint32_t(ref->bits));
        outInfo->width = outInfo->width2 = ref->width;
        outInfo->height = outInfo->height2 = ref->height;
    }
    return CI_OK;
}

int32_t GIF_decompress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC*, _gcbitmap* outBitmap)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (!ref->imageBegun)
        return CI_ERR_FAILED;
    FreeImageBuffers(ref);
    if (ref->depth < 8) {
        ref->rowBuffer = static_cast<uint8_t*>(CI_malloc(ref->handle, size_t(ref->width) + 4));
        uint32_t space = kCSpaceRGB, format = PxOneComponent(uint32_t(ref->depth));
        if (!ref->rowBuffer ||
            CIS_setup_cspace_conversion(ref->handle, kCSpaceRGB, 0x1020008 + 0x100 * uint32_t(ref->depth), nullptr,
                                        &space, &format, nullptr, &ref->convert) != CI_OK) {
            FreeImageBuffers(ref);
            return CI_ERR_CONVERSION;
        }
    }
    ref->rowBytes = RowBytesFor(ref->width, uint32_t(ref->depth));
    COLOR_TAB256* table = NewColorTable(ref->handle, 256, kCSpaceRGB, 3);
    if (!table) {
        FreeImageBuffers(ref);
        return CI_ERR_FAILED;
    }
    *table = ActiveTable(ref);
    *outBitmap = _gcbitmap();
    outBitmap->rowBytes = ref->rowBytes;
    outBitmap->depth = uint32_t(ref->depth);
    outBitmap->pixelFormat = PxOneComponent(uint32_t(ref->depth));
    outBitmap->left = ref->left;
    outBitmap->top = ref->top;
    outBitmap->right = ref->left + ref->width;
    outBitmap->bottom = ref->top + ref->height;
    outBitmap->colorTable = table;
    outBitmap->colorSpace = kCSpaceRGB;
    if (CodecSeek(&ref->stream, ref->dataPosition, 0) != ref->dataPosition) {
        CI_mfree(ref->handle, table);
        outBitmap->colorTable = nullptr;
        FreeImageBuffers(ref);
        return CI_ERR_SEEK;
    }
    int32_t result = initLZW(ref);
    if (result != CI_OK) {
        CI_mfree(ref->handle, table);
        outBitmap->colorTable = nullptr;
        FreeImageBuffers(ref);
        return result;
    }
    ref->positionAfterSetup = CodecTell(&ref->stream);
    ref->rowsDelivered = 0;
    return CI_OK;
}

// One row of indices into outRow in the bitmap's form; the line result of the decoder.
int DecodeRow(GIF_REF* ref, uint8_t* outRow)
{
    if (ref->depth == 8)
        return unpack_gif_line(ref, outRow, ref->width);
    int result = unpack_gif_line(ref, ref->rowBuffer, ref->width);
    if (result >= 0 && outRow)
        PxConvertRow(ref->convert, outRow, ref->rowBuffer, ref->width);
    return result;
}

constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};
constexpr int kPassBlock[4] = {8, 4, 2, 1};

// Decodes the four passes of an interlaced image into rows (inRowBytes apart).
bool read_interlace_gif(GIF_REF* ref, uint8_t* outRows, uint32_t inRowBytes, bool inReport)
{
    for (int pass = 0; pass < 4; ++pass) {
        ref->progressInfo.pass = uint8_t(pass + 1);
        ref->progressInfo.rowsDone = 0;
        if (inReport && ReportProgress(ref->progress, &ref->progressInfo) < 0)
            return false;
        for (int y = kPassStart[pass]; y < ref->height; y += kPassStep[pass]) {
            uint8_t* row = outRows + size_t(y) * inRowBytes;
            int result = DecodeRow(ref, row);
            if (result < 0)
                return false;
            if (inReport && ref->progressive) {
                for (int k = 1; k < kPassBlock[pass] && y + k < ref->height; ++k)
                    std::memcpy(row + size_t(k) * inRowBytes, row, ref->rowBytes);
            }
            ref->progressInfo.rowsDone = std::min<uint32_t>(ref->progressInfo.rowsDone + kPassStep[pass], ref->height);
            if (inReport && ReportProgress(ref->progress, &ref->progressInfo) < 0)
                return false;
            if (result == 1) {
                // early end: the rest of the image stays zero
                for (int p = pass; p < 4; ++p)
                    for (int yy = (p == pass ? y + kPassStep[p] : kPassStart[p]); yy < ref->height; yy += kPassStep[p])
                        std::memset(outRows + size_t(yy) * inRowBytes, 0, ref->rowBytes);
                return true;
            }
        }
    }
    return true;
}

int32_t GIF_decompress_image_bm_read(CodecState inState, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (!ref->lzwReady || inRows <= 0 || ref->decodeFailed)
        return 0;
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), ref->height - ref->rowsDelivered);
    ref->progressInfo.delivering = 1;
    ref->progressInfo.passes = 1;
    ref->progressInfo.pass = 1;
    ref->progressInfo.rows = n;
    ref->progressInfo.rowsDone = 0;
    if (!ref->interlaced) {
        uint32_t done = 0;
        for (; done < n; ++done) {
            uint8_t* row = outPixels + size_t(done) * inRowBytes;
            int result = DecodeRow(ref, row);
            if (result < 0) {
                ref->decodeFailed = true;
                break;
            }
            ref->progressInfo.rowsDone = done + 1;
            if (result == 1) {
                for (uint32_t k = done + 1; k < n; ++k)
                    std::memset(outPixels + size_t(k) * inRowBytes, 0, ref->rowBytes);
                done = n;
                break;
            }
            if (ReportProgress(ref->progress, &ref->progressInfo) < 0) {
                ++done;
                break;
            }
        }
        ref->rowsDelivered += done;
        return int32_t(done);
    }
    if (!ref->interlaceDecoded) {
        if (n == ref->height && ref->rowsDelivered == 0) {
            ref->progressInfo.passes = 4;
            if (!read_interlace_gif(ref, outPixels, uint32_t(inRowBytes), true)) {
                ref->decodeFailed = true;
                return 0;
            }
            ref->rowsDelivered = n;
            return int32_t(n);
        }
        ref->interlaceBuffer = static_cast<uint8_t*>(CI_malloc_array(ref->handle, ref->height, ref->rowBytes));
        if (!ref->interlaceBuffer)
            return CI_ERR_FAILED;
        std::memset(ref->interlaceBuffer, 0, size_t(ref->height) * ref->rowBytes);
        ref->progressInfo.passes = 2;
        if (!read_interlace_gif(ref, ref->interlaceBuffer, ref->rowBytes, false)) {
            ref->decodeFailed = true;
            return 0;
        }
        ref->interlaceDecoded = true;
        ref->progressInfo.passes = 2;
        ref->progressInfo.pass = 2;
        ref->progressInfo.rows = n;
    }
    ref->progressInfo.rowsDone = 0;
    size_t copy = std::min<size_t>(size_t(inRowBytes), ref->rowBytes);
    const uint32_t done = DeliverRows(ref->progress, &ref->progressInfo, n, [&](uint32_t i) {
        std::memcpy(outPixels + size_t(i) * inRowBytes,
                    ref->interlaceBuffer + size_t(ref->rowsDelivered + i) * ref->rowBytes, copy);
        return true;
    });
    ref->rowsDelivered += done;
    return int32_t(done);
}

int32_t GIF_decompress_image_bm_seek(CodecState inState, int32_t inRow, int32_t inMode)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    int64_t target;
    switch (inMode) {
    case 0: target = int64_t(inRow) - ref->top; break;
    case 1: target = int64_t(ref->rowsDelivered) + inRow; break;
    case 2: target = inRow; break;
    default: return CI_ERR_SEEK_MODE;
    }
    target = std::clamp<int64_t>(target, 0, ref->height);
    if (target < ref->rowsDelivered) {
        if (!ref->interlaced || !ref->interlaceDecoded) {
            if (CodecSeek(&ref->stream, ref->dataPosition, 0) != ref->dataPosition || initLZW(ref) != CI_OK)
                return CI_ERR_READ;
        }
        ref->rowsDelivered = 0;
    }
    if (ref->interlaced && ref->interlaceDecoded) {
        ref->rowsDelivered = uint32_t(target);
    } else if (ref->interlaced) {
        // the whole image first, then only the counter moves
        if (target > 0) {
            ref->interlaceBuffer = static_cast<uint8_t*>(CI_malloc_array(ref->handle, ref->height, ref->rowBytes));
            if (!ref->interlaceBuffer)
                return CI_ERR_FAILED;
            std::memset(ref->interlaceBuffer, 0, size_t(ref->height) * ref->rowBytes);
            if (!read_interlace_gif(ref, ref->interlaceBuffer, ref->rowBytes, false))
                return CI_ERR_READ;
            ref->interlaceDecoded = true;
            ref->rowsDelivered = uint32_t(target);
        }
    } else {
        while (ref->rowsDelivered < target) {
            int result = DecodeRow(ref, nullptr);
            if (result < 0)
                return CI_ERR_READ;
            ref->rowsDelivered += 1;
        }
    }
    switch (inMode) {
    case 0: return int32_t(ref->rowsDelivered + ref->top);
    default: return int32_t(ref->rowsDelivered);
    }
}

int32_t GIF_decompress_image_bm_end(CodecState inState)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    FreeImageBuffers(ref);
    if (ref->entrySaved && ref->transparent >= 0)
        ref->global.entries[ref->transparent] = ref->savedEntry;
    ref->entrySaved = false;
    if (ref->lzw)
        ref->lzw->stackTop = 0;
    ref->imageCount += 1;
    return CI_OK;
}

int32_t GIF_decompress_image_end(CodecState inState)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    CI_mfree(ref->handle, ref->imageProfile);
    ref->imageProfile = nullptr;
    return CI_OK;
}

int32_t GIF_get_color_profile(CodecState inState, uint8_t** outProfile, uint32_t* outSecond)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (outSecond)
        *outSecond = 0;
    const uint8_t* profile = ref->imageProfile ? ref->imageProfile : ref->fileProfile;
    if (!profile)
        return CI_ERR_NO_PROFILE;
    uint32_t size = BigEndian32(profile);
    auto* copy = static_cast<uint8_t*>(CI_malloc(ref->handle, size));
    if (!copy)
        return CI_ERR_FAILED;
    std::memcpy(copy, profile, size);
    *outProfile = copy;
    return CI_OK;
}

int32_t GIF_get_transparent_color(CodecState inState, COLOR_ENTRY* outColor)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (ref->transparent < 0)
        return CI_ERR_NO_TRANSPARENT;
    *outColor = ActiveTable(ref).entries[ref->transparent];
    return CI_OK;
}

int32_t GIF_get_background_color(CodecState inState, COLOR_ENTRY* outColor)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (ref->background < 0)
        return CI_ERR_NO_BACKGROUND;
    *outColor = ref->global.entries[ref->background];
    return CI_OK;
}

int32_t GIF_get_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (inKey != kGIFKey)
        return CI_ERR_GET_PRIVATE_KEY;
    switch (inSelector) {
    case 1: {
        uint32_t* out = va_arg(inArgs, uint32_t*);
        out[0] = uint16_t(ref->transparent) | uint32_t(ref->delay) << 16;
        out[1] = ref->disposal | uint32_t(uint16_t(ref->userInput)) << 16;
        return CI_OK;
    }
    case 2: *va_arg(inArgs, uint32_t*) = ref->loopCount; return CI_OK;
    case 5: {
        uint32_t* width = va_arg(inArgs, uint32_t*);
        uint32_t* height = va_arg(inArgs, uint32_t*);
        *width = ref->screenWidth;
        *height = ref->screenHeight;
        return CI_OK;
    }
    default: return CI_ERR_GET_PRIVATE;
    }
}

int32_t GIF_get_best_bitmap_size(CodecState, uint32_t, uint32_t)
{
    return 0;
}

// ---- writing

CodecState GIF_compress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory)
{
    auto* ref = static_cast<GIF_REF*>(OpenRef(inHandle, inStream, inMemory));
    if (!ref)
        return nullptr;
    ref->encoder = static_cast<GIF_LZW_ENCODER*>(CI_malloc(inHandle, sizeof(GIF_LZW_ENCODER)));
    if (!ref->encoder) {
        GIF_decompress_close(ref);
        return nullptr;
    }
    new (ref->encoder) GIF_LZW_ENCODER();
    ref->loopCount = 0xFFFFFFFF;
    ref->background = -1;
    return ref;
}

bool Put(GIF_REF* ref, const void* inBytes, int32_t inCount)
{
    return CodecWrite(&ref->stream, inBytes, inCount) == inCount;
}

int32_t GIF_compress_close(CodecState inState)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (!ref)
        return CI_OK;
    if (ref->headerWritten)
        Put(ref, ";", 1);
    (void)CIS_flush_data(ref->handle, &ref->stream);
    CI_mfree(ref->handle, ref->encoder);
    CI_mfree(ref->handle, ref->pendingProfile);
    ref->encoder = nullptr;
    ref->pendingProfile = nullptr;
    return GIF_decompress_close(ref);
}

int32_t GIF_compress_image_start(CodecState inState, CODEC_IMAGE_INFO* inInfo)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (inInfo->header[0] > 1 || inInfo->header[1] > 1 || inInfo->header[2] > 1 ||
        PxStorageBits(inInfo->pixelFormat) > 8)
        return CI_ERR_INTERFACE;
    ref->transparent = -1;
    ref->delay = 0xFFFF;
    ref->disposal = 0;
    ref->userInput = -1;
    ref->controlWritten = false;
    return CI_OK;
}

int32_t GIF_set_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (inKey != kGIFKey)
        return CI_ERR_SET_PRIVATE_KEY;
    switch (inSelector) {
    case 3: {
        const uint32_t* in = va_arg(inArgs, const uint32_t*);
        ref->transparent = int16_t(in[0] & 0xFFFF);
        ref->delay = uint16_t(in[0] >> 16);
        ref->disposal = uint16_t(in[1] & 0xFFFF);
        ref->userInput = int16_t(in[1] >> 16);
        return CI_OK;
    }
    case 4: ref->loopCount = va_arg(inArgs, uint32_t); return CI_OK;
    default: return CI_ERR_SET_PRIVATE;
    }
}

int32_t GIF_set_color_profile(CodecState inState, const uint8_t* inProfile)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (ref->pendingProfile)
        return CI_ERR_INTERFACE;
    uint32_t size = BigEndian32(inProfile);
    if (size < 4 || size > kCodecMaxProfile)
        return CI_ERR_UNSUPPORTED;
    ref->pendingProfile = static_cast<uint8_t*>(CI_malloc(ref->handle, size));
    if (!ref->pendingProfile)
        return CI_ERR_FAILED;
    std::memcpy(ref->pendingProfile, inProfile, size);
    return CI_OK;
}

int FindColor(GIF_REF* ref, const COLOR_ENTRY* inColor)
{
    const COLOR_TAB256* table = ref->writeBitmap.colorTable;
    if (!table)
        return -1;
    auto same = [&](uint32_t i) {
        const COLOR_ENTRY& e = table->entries[i];
        return e.red >> 8 == inColor->red >> 8 && e.green >> 8 == inColor->green >> 8 && e.blue >> 8 == inColor->blue >> 8;
    };
    uint32_t count = std::min<uint32_t>(table->count, 256);
    if (inColor->index < count && same(inColor->index))
        return inColor->index;
    for (uint32_t i = 0; i < count; ++i)
        if (same(i))
            return int(i);
    return -1;
}

int32_t GIF_set_transparent_color(CodecState inState, const COLOR_ENTRY* inColor)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    int index = FindColor(ref, inColor);
    if (index < 0)
        return CI_ERR_NO_TRANSPARENT;
    ref->transparent = int16_t(index);
    return CI_OK;
}

int32_t GIF_set_background_color(CodecState inState, const COLOR_ENTRY* inColor)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    int index = FindColor(ref, inColor);
    if (index < 0 || (ref->background >= 0 && ref->background != index))
        return CI_ERR_NO_BACKGROUND;
    ref->background = int16_t(index);
    if (ref->headerWritten) {
        // patch the background byte of the written header
        int64_t here = CodecTell(&ref->stream);
        int64_t back = ref->headerPosition + 11 - here;
        uint8_t b = uint8_t(index);
        if (CodecSeek(&ref->stream, back, 1) != back || !Put(ref, &b, 1) ||
            CodecSeek(&ref->stream, -back - 1, 1) != -back - 1)
            return CI_ERR_SEEK;
    }
    return CI_OK;
}

int32_t GIF_compress_match_depth(CodecState, uint32_t, uint32_t, uint32_t* outSpace, uint32_t* outFormat)
{
    *outSpace = kCSpaceRGB;
    *outFormat = kPxGRAY8;
    return CI_OK;
}

bool FlushBlock(GIF_REF* ref)
{
    GIF_LZW_ENCODER* e = ref->encoder;
    if (e->block[0] == 0)
        return true;
    bool ok = Put(ref, e->block, e->block[0] + 1);
    e->block[0] = 0;
    return ok;
}

bool output(GIF_REF* ref, int inCode)
{
    GIF_LZW_ENCODER* e = ref->encoder;
    e->accumulator |= uint32_t(inCode) << e->bitCount;
    e->bitCount += e->width;
    while (e->bitCount >= 8) {
        e->block[++e->block[0]] = uint8_t(e->accumulator);
        e->accumulator >>= 8;
        e->bitCount -= 8;
        if (e->block[0] == 255 && !FlushBlock(ref))
            return false;
    }
    if (e->nextCode > e->maxCode && inCode != e->clear) {
        if (e->width < 12) {
            e->width += 1;
            e->maxCode = e->width == 12 ? 4096 : (1 << e->width) - 1;
        }
    }
    return true;
}

void ClearHash(GIF_LZW_ENCODER* e)
{
    std::memset(e->keys, 0xFF, sizeof e->keys);
}

bool compress_pixel(GIF_REF* ref, uint8_t inPixel)
{
    GIF_LZW_ENCODER* e = ref->encoder;
    if (e->prefix < 0) {
        e->prefix = inPixel;
        return true;
    }
    uint32_t key = uint32_t(e->prefix) << 8 | inPixel;
    int slot = int(((uint32_t(inPixel) << 4) + uint32_t(e->prefix)) % 5003);
    int step = slot == 0 ? 1 : 5003 - slot;
    while (e->keys[slot] != 0xFFFFFFFF) {
        if (e->keys[slot] == key) {
            e->prefix = e->codes[slot];
            return true;
        }
        slot -= step;
        if (slot < 0)
            slot += 5003;
    }
    if (!output(ref, e->prefix))
        return false;
    if (e->nextCode < 4096) {
        e->codes[slot] = uint16_t(e->nextCode++);
        e->keys[slot] = key;
    } else {
        ClearHash(e);
        if (!output(ref, e->clear))
            return false;
        e->width = e->initialWidth;
        e->maxCode = (1 << e->width) - 1;
        e->nextCode = e->clear + 2;
    }
    e->prefix = inPixel;
    return true;
}

int32_t GIF_compress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC*, _gcbitmap* inBitmap)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    const COLOR_TAB256* table = inBitmap->colorTable;
    if (inBitmap->depth > 8 || !table || (ref->headerWritten && inBitmap->depth > ref->firstDepth))
        return CI_ERR_DEPTH;
    if (table->count > 256)
        return CI_ERR_COLOR_TABLE;
    int64_t width = int64_t(inBitmap->right) - inBitmap->left, height = int64_t(inBitmap->bottom) - inBitmap->top;
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return CI_ERR_UNSUPPORTED;
    ref->writeBitmap = *inBitmap;
    ref->width = uint16_t(width);
    ref->height = uint16_t(height);
    int bits = 1;
    while ((1u << bits) < table->count)
        ++bits;
    ref->writeBits = bits;
    ref->writeTableSize = 1 << bits;
    std::memset(ref->writeTable, 0, sizeof ref->writeTable);
    for (uint32_t i = 0; i < table->count; ++i) {
        ref->writeTable[3 * i] = uint8_t(table->entries[i].red >> 8);
        ref->writeTable[3 * i + 1] = uint8_t(table->entries[i].green >> 8);
        ref->writeTable[3 * i + 2] = uint8_t(table->entries[i].blue >> 8);
    }
    ref->useLocal = false;
    if (!ref->headerWritten) {
        ref->firstDepth = inBitmap->depth;
        ref->globalIdentity = table->identity;
        bool control = ref->transparent >= 0 || ref->delay != 0xFFFF || ref->disposal != 0 || ref->userInput >= 0;
        ref->headerPosition = CodecTell(&ref->stream);
        uint8_t header[13];
        std::memcpy(header, control ? "GIF89a" : "GIF87a", 6);
        header[6] = uint8_t(width), header[7] = uint8_t(width >> 8);
        header[8] = uint8_t(height), header[9] = uint8_t(height >> 8);
        header[10] = uint8_t(0x80 | (bits - 1) << 4 | (bits - 1));
        header[11] = uint8_t(ref->background >= 0 ? ref->background : 0);
        header[12] = 0;
        if (!Put(ref, header, 13) || !Put(ref, ref->writeTable, ref->writeTableSize * 3))
            return CI_ERR_WRITE;
        if (ref->loopCount != 0xFFFFFFFF) {
            uint8_t loop[19] = {'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1,
                                uint8_t(ref->loopCount), uint8_t(ref->loopCount >> 8), 0};
            if (!Put(ref, loop, 19))
                return CI_ERR_WRITE;
        }
        ref->headerWritten = true;
    } else {
        ref->useLocal = table->identity != ref->globalIdentity;
    }
    ref->controlWritten = false;
    ref->writeRowsDone = 0;
    return CI_OK;
}

bool WriteImageHead(GIF_REF* ref)
{
    if (ref->transparent >= 0 || ref->delay != 0xFFFF || ref->disposal != 0 || ref->userInput >= 0) {
        uint8_t control[8] = {'!', 0xF9, 4,
                              uint8_t((ref->disposal & 7) << 2 | (ref->userInput > 0 ? 2 : 0) | (ref->transparent >= 0)),
                              uint8_t(ref->delay == 0xFFFF ? 0 : ref->delay),
                              uint8_t(ref->delay == 0xFFFF ? 0 : ref->delay >> 8),
                              uint8_t(ref->transparent >= 0 ? ref->transparent : 0), 0};
        if (!Put(ref, control, 8))
            return false;
    }
    if (ref->pendingProfile) {
        uint8_t head[14] = {'!', 0xFF, 11, 'I', 'C', 'C', 'R', 'G', 'B', 'G', '1', '0', '1', '2'};
        if (!Put(ref, head, 14))
            return false;
        uint32_t size = BigEndian32(ref->pendingProfile);
        for (uint32_t at = 0; at < size; at += 255) {
            uint8_t n = uint8_t(std::min<uint32_t>(255, size - at));
            if (!Put(ref, &n, 1) || !Put(ref, ref->pendingProfile + at, n))
                return false;
        }
        uint8_t zero = 0;
        if (!Put(ref, &zero, 1))
            return false;
        CI_mfree(ref->handle, ref->pendingProfile);
        ref->pendingProfile = nullptr;
    }
    const _gcbitmap& b = ref->writeBitmap;
    uint8_t descriptor[10] = {',', uint8_t(b.left), uint8_t(b.left >> 8), uint8_t(b.top), uint8_t(b.top >> 8),
                              uint8_t(ref->width), uint8_t(ref->width >> 8), uint8_t(ref->height),
                              uint8_t(ref->height >> 8), uint8_t(ref->useLocal ? 0x80 | (ref->writeBits - 1) : 0)};
    if (!Put(ref, descriptor, 10))
        return false;
    if (ref->useLocal && !Put(ref, ref->writeTable, ref->writeTableSize * 3))
        return false;
    uint8_t minimum = uint8_t(std::max(ref->writeBits, 2));
    if (!Put(ref, &minimum, 1))
        return false;
    GIF_LZW_ENCODER* e = ref->encoder;
    e->initialWidth = minimum + 1;
    e->width = e->initialWidth;
    e->maxCode = (1 << e->width) - 1;
    e->clear = 1 << minimum;
    e->end = e->clear + 1;
    e->nextCode = e->clear + 2;
    e->prefix = -1;
    e->accumulator = 0;
    e->bitCount = 0;
    e->block[0] = 0;
    ClearHash(e);
    return output(ref, e->clear);
}

int32_t GIF_compress_image_bm_write(CodecState inState, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    if (inRows <= 0)
        return 0;
    if (!ref->controlWritten) {
        if (!WriteImageHead(ref))
            return CI_ERR_WRITE;
        ref->controlWritten = true;
    }
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), ref->height - ref->writeRowsDone);
    uint32_t depth = ref->writeBitmap.depth;
    for (uint32_t y = 0; y < n; ++y) {
        const uint8_t* row = inPixels + size_t(y) * inRowBytes;
        for (uint32_t x = 0; x < ref->width; ++x) {
            uint64_t bit = uint64_t(x) * depth;
            uint8_t pixel = depth == 8 ? row[x] : uint8_t((row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1));
            if (!compress_pixel(ref, pixel))
                return CI_ERR_WRITE;
        }
    }
    ref->writeRowsDone += n;
    return int32_t(n);
}

int32_t GIF_compress_image_bm_end(CodecState inState)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    GIF_LZW_ENCODER* e = ref->encoder;
    if (!ref->controlWritten)
        return CI_OK;
    if (e->prefix >= 0 && !output(ref, e->prefix))
        return CI_ERR_WRITE;
    if (!output(ref, e->end))
        return CI_ERR_WRITE;
    if (e->bitCount > 0) {
        e->block[++e->block[0]] = uint8_t(e->accumulator);
        e->bitCount = 0;
        e->accumulator = 0;
    }
    uint8_t zero = 0;
    if (!FlushBlock(ref) || !Put(ref, &zero, 1))
        return CI_ERR_WRITE;
    return CI_OK;
}

int32_t GIF_compress_image_end(CodecState inState)
{
    auto* ref = static_cast<GIF_REF*>(inState);
    CI_mfree(ref->handle, ref->pendingProfile);
    ref->pendingProfile = nullptr;
    return CIS_flush_data(ref->handle, &ref->stream) == CI_OK ? CI_OK : CI_ERR_WRITE;
}

}  // namespace

const CODEC_INTERFACE gif_interface = [] {
    CODEC_INTERFACE t{};
    t.compress_open = GIF_compress_open;
    t.compress_close = GIF_compress_close;
    t.decompress_open = GIF_decompress_open;
    t.decompress_close = GIF_decompress_close;
    t.set_stream = GIF_set_stream;
    t.get_stream = GIF_get_stream;
    t.get_stream_offset_compress = GIF_get_stream_offset;
    t.get_stream_offset_decompress = GIF_get_stream_offset;
    t.decompress_identify = GIF_decompress_identify;
    t.set_private_data = GIF_set_private_data;
    t.get_private_data = GIF_get_private_data;
    t.compress_image_start = GIF_compress_image_start;
    t.compress_image_end = GIF_compress_image_end;
    t.compress_image_bm_start = GIF_compress_image_bm_start;
    t.compress_image_bm_end = GIF_compress_image_bm_end;
    t.compress_image_bm_write = GIF_compress_image_bm_write;
    t.set_color_profile = GIF_set_color_profile;
    t.set_transparent_color = GIF_set_transparent_color;
    t.set_background_color = GIF_set_background_color;
    t.compress_match_depth = GIF_compress_match_depth;
    t.decompress_image_start = GIF_decompress_image_start;
    t.decompress_image_end = GIF_decompress_image_end;
    t.decompress_image_bm_start = GIF_decompress_image_bm_start;
    t.decompress_image_bm_end = GIF_decompress_image_bm_end;
    t.decompress_image_bm_read = GIF_decompress_image_bm_read;
    t.decompress_image_bm_seek = GIF_decompress_image_bm_seek;
    t.decompress_set_progress = GIF_decompress_set_progress;
    t.get_color_profile = GIF_get_color_profile;
    t.get_transparent_color = GIF_get_transparent_color;
    t.get_background_color = GIF_get_background_color;
    t.get_best_bitmap_size = GIF_get_best_bitmap_size;
    return t;
}();
