// The GIF reader: the header and tables, extensions, its own LZW decoder, interlaced images
// and the rows delivered to the client.

#include <algorithm>
#include <cstring>

#include "media/codecs/GIFCodecRef.h"

namespace gifcodec {

int ReadByte(GIF_REF* ref) {
    uint8_t b;
    return CodecRead(&ref->stream, &b, 1) == 1 ? b : -1;
}

// Skips data sub-blocks up to the zero-length one; false when the data end first.
bool LZW_skip_data(GIF_REF* ref) {
    for (;;) {
        int length = ReadByte(ref);
        if (length < 0) return false;
        if (length == 0) return true;
        if (CodecSeek(&ref->stream, length, 1) != length) return false;
    }
}

// Reads 2^bits entries of three bytes into a table.
bool ReadColorTable(GIF_REF* ref, int inBits, COLOR_TAB256* outTable) {
    int count = 1 << inBits;
    uint8_t rgb[768];
    if (CodecReadFully(&ref->stream, rgb, count * 3) != count * 3) return false;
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

void set_gif_static_colors(COLOR_TAB256* outTable) {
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

void ResetTable(GIF_LZW_DECODER* d) {
    d->width = d->minimumSize + 1;
    d->nextFree = d->clear + 2;
    d->widthLimit = 1 << d->width;
    d->tableFull = false;
    d->previous = -1;
}

// Reads the next data sub-block; false at the zero-length one or the end of the data.
bool NextBlock(GIF_REF* ref) {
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

int LZW_GetCode(GIF_REF* ref) {
    GIF_LZW_DECODER* d = ref->lzw;
    while (d->bitCount < d->width) {
        if (d->blockAt == d->blockLength && (d->endOfData || !NextBlock(ref))) return d->end;
        d->bitBuffer |= uint32_t(d->block[d->blockAt++]) << d->bitCount;
        d->bitCount += 8;
    }
    int code = int(d->bitBuffer & ((1u << d->width) - 1));
    d->bitBuffer >>= d->width;
    d->bitCount -= d->width;
    return code;
}

int32_t initLZW(GIF_REF* ref) {
    if (!ref->lzw) {
        ref->lzw = static_cast<GIF_LZW_DECODER*>(CI_malloc(ref->handle, sizeof(GIF_LZW_DECODER)));
        if (!ref->lzw) return CI_ERR_FAILED;
    }
    GIF_LZW_DECODER* d = new (ref->lzw) GIF_LZW_DECODER();
    int size = ReadByte(ref);
    if (size < 0) return CI_ERR_READ;
    if (size >= 12 || size < 1) return CI_ERR_UNSUPPORTED;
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
int unpack_gif_line(GIF_REF* ref, uint8_t* outLine, uint32_t inCount) {
    GIF_LZW_DECODER* d = ref->lzw;
    uint32_t done = 0;
    while (done < inCount) {
        if (d->stackTop > 0) {
            uint32_t n = std::min<uint32_t>(uint32_t(d->stackTop), inCount - done);
            if (outLine)
                for (uint32_t i = 0; i < n; ++i) outLine[done + i] = d->stack[d->stackTop - 1 - int(i)];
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
            if (d->endOfData) return -1;
            if (outLine) std::memset(outLine + done, 0, inCount - done);
            if (!d->endOfData) LZW_skip_data(ref);
            d->endOfData = true;
            return 1;
        }
        if (d->previous < 0) {
            // the first code after a clear: a root
            if (code >= d->clear) return -2;
            d->stack[d->stackTop++] = uint8_t(code);
            d->firstByte = uint8_t(code);
            d->previous = code;
            continue;
        }
        if (code > d->nextFree || (code == d->nextFree && d->tableFull)) return -2;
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

int32_t ReadHeader(GIF_REF* ref) {
    uint8_t header[13];
    if (CodecReadFully(&ref->stream, header, 13) != 13) return CI_ERR_READ;
    if (std::memcmp(header, "GIF", 3) != 0) return CI_ERR_UNSUPPORTED;
    ref->screenWidth = uint16_t(header[6] | header[7] << 8);
    ref->screenHeight = uint16_t(header[8] | header[9] << 8);
    uint8_t packed = header[10];
    ref->globalTable = packed & 0x80;
    ref->colorResolution = ((packed >> 4) & 7) + 1;
    ref->globalBits = (packed & 7) + 1;
    ref->aspect = header[12];
    if (ref->globalTable) {
        if (!ReadColorTable(ref, ref->globalBits, &ref->global)) return CI_ERR_COLOR_TABLE;
        ref->background = header[11];
    } else {
        set_gif_static_colors(&ref->global);
        ref->background = -1;
    }
    for (;;) {
        int b = ReadByte(ref);
        if (b < 0) return CI_ERR_READ;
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
uint8_t* ReadProfile(GIF_REF* ref, const uint8_t* inFirst, int inLength) {
    if (inLength < 4) return nullptr;
    uint32_t size = BigEndian32(inFirst);
    if (size < 4 || size > kCodecMaxProfile) return nullptr;
    auto* profile = static_cast<uint8_t*>(CI_malloc(ref->handle, size));
    if (!profile) return nullptr;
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

int32_t GIF_decompress_image_start(CodecState inState, CODEC_IMAGE_INFO* outInfo) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (!ref->headerRead) {
        int32_t result = ReadHeader(ref);
        if (result != CI_OK) return result;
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
        if (b == ';') return CI_ERR_NO_MORE_IMAGES;
        if (b == ',') break;
        if (b != '!') return CI_ERR_READ;
        int label = ReadByte(ref);
        if (label < 0) return CI_ERR_READ;
        uint8_t block[256];
        if (label == 0xF9) {
            int length = ReadByte(ref);
            if (length < 0 || CodecReadFully(&ref->stream, block, length) != length) return CI_ERR_READ;
            if (length >= 4) {
                ref->disposal = (block[0] >> 2) & 7;
                ref->userInput = (block[0] >> 1) & 1;
                ref->delay = uint16_t(block[1] | block[2] << 8);
                ref->transparent = (block[0] & 1) ? block[3] : -1;
            }
        } else if (label == 0xFF) {
            int length = ReadByte(ref);
            if (length < 0 || CodecReadFully(&ref->stream, block, length) != length) return CI_ERR_READ;
            if (length == 11 && std::memcmp(block, "NETSCAPE2.0", 11) == 0) {
                int n = ReadByte(ref);
                if (n < 0 || CodecReadFully(&ref->stream, block, n) != n) return CI_ERR_READ;
                if (n >= 3 && block[0] == 1) ref->loopCount = uint32_t(block[1] | block[2] << 8);
                if (n == 0) goto next;  // the zero-length block ended the extension
            } else if (length == 11 && std::memcmp(block, "ICCRGBG1012", 11) == 0) {
                int n = ReadByte(ref);
                if (n < 0 || CodecReadFully(&ref->stream, block, n) != n) return CI_ERR_READ;
                if (n == 0) goto next;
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
        if (!LZW_skip_data(ref)) return CI_ERR_READ;
    next:
        ref->extensionSeen = true;
    }
    uint8_t descriptor[9];
    if (CodecReadFully(&ref->stream, descriptor, 9) != 9) return CI_ERR_READ;
    ref->left = uint16_t(descriptor[0] | descriptor[1] << 8);
    ref->top = uint16_t(descriptor[2] | descriptor[3] << 8);
    ref->width = uint16_t(descriptor[4] | descriptor[5] << 8);
    ref->height = uint16_t(descriptor[6] | descriptor[7] << 8);
    ref->interlaced = descriptor[8] & 0x40;
    ref->localTable = descriptor[8] & 0x80;
    if (ref->localTable && !ReadColorTable(ref, (descriptor[8] & 7) + 1, &ref->local)) return CI_ERR_COLOR_TABLE;
    ref->bits = ref->localTable ? (descriptor[8] & 7) + 1 : (ref->globalTable ? ref->globalBits : 8);
    ref->depth = ref->bits <= 2 ? ref->bits : ref->bits <= 4 ? 4 : 8;
    if (ref->width == 0 || ref->height == 0) return CI_ERR_UNSUPPORTED;

    COLOR_TAB256& table = ActiveTable(ref);
    ref->entrySaved = false;
    if (ref->transparent >= 0) {
        if (uint32_t(ref->transparent) >= table.count) {
            if (ref->transparent > 255) ref->transparent = 255;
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

int32_t GIF_decompress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC*, _gcbitmap* outBitmap) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (!ref->imageBegun) return CI_ERR_FAILED;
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
int DecodeRow(GIF_REF* ref, uint8_t* outRow) {
    if (ref->depth == 8) return unpack_gif_line(ref, outRow, ref->width);
    int result = unpack_gif_line(ref, ref->rowBuffer, ref->width);
    if (result >= 0 && outRow) PxConvertRow(ref->convert, outRow, ref->rowBuffer, ref->width);
    return result;
}

constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};
constexpr int kPassBlock[4] = {8, 4, 2, 1};

// Decodes the four passes of an interlaced image into rows (inRowBytes apart).
bool read_interlace_gif(GIF_REF* ref, uint8_t* outRows, uint32_t inRowBytes, bool inReport) {
    for (int pass = 0; pass < 4; ++pass) {
        ref->progressInfo.pass = uint8_t(pass + 1);
        ref->progressInfo.rowsDone = 0;
        if (inReport && ReportProgress(ref->progress, &ref->progressInfo) < 0) return false;
        for (int y = kPassStart[pass]; y < ref->height; y += kPassStep[pass]) {
            uint8_t* row = outRows + size_t(y) * inRowBytes;
            int result = DecodeRow(ref, row);
            if (result < 0) return false;
            if (inReport && ref->progressive) {
                for (int k = 1; k < kPassBlock[pass] && y + k < ref->height; ++k)
                    std::memcpy(row + size_t(k) * inRowBytes, row, ref->rowBytes);
            }
            ref->progressInfo.rowsDone = std::min<uint32_t>(ref->progressInfo.rowsDone + kPassStep[pass], ref->height);
            if (inReport && ReportProgress(ref->progress, &ref->progressInfo) < 0) return false;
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

int32_t GIF_decompress_image_bm_read(CodecState inState, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (!ref->lzwReady || inRows <= 0 || ref->decodeFailed) return 0;
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), ref->height - ref->rowsDelivered);
    ref->progressInfo.delivering = 1;
    ref->progressInfo.passes = 1;
    ref->progressInfo.pass = 1;
    ref->progressInfo.rows = n;
    ref->progressInfo.rowsDone = 0;
    if (!ref->interlaced) {
        // Not DeliverRows: an early end zeroes the rows still asked for and delivers them without progress.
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
        if (!ref->interlaceBuffer) return CI_ERR_FAILED;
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

int32_t GIF_decompress_image_bm_seek(CodecState inState, int32_t inRow, int32_t inMode) {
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
            if (!ref->interlaceBuffer) return CI_ERR_FAILED;
            std::memset(ref->interlaceBuffer, 0, size_t(ref->height) * ref->rowBytes);
            if (!read_interlace_gif(ref, ref->interlaceBuffer, ref->rowBytes, false)) return CI_ERR_READ;
            ref->interlaceDecoded = true;
            ref->rowsDelivered = uint32_t(target);
        }
    } else {
        while (ref->rowsDelivered < target) {
            int result = DecodeRow(ref, nullptr);
            if (result < 0) return CI_ERR_READ;
            ref->rowsDelivered += 1;
        }
    }
    switch (inMode) {
        case 0: return int32_t(ref->rowsDelivered + ref->top);
        default: return int32_t(ref->rowsDelivered);
    }
}

int32_t GIF_decompress_image_bm_end(CodecState inState) {
    auto* ref = static_cast<GIF_REF*>(inState);
    FreeImageBuffers(ref);
    if (ref->entrySaved && ref->transparent >= 0) ref->global.entries[ref->transparent] = ref->savedEntry;
    ref->entrySaved = false;
    if (ref->lzw) ref->lzw->stackTop = 0;
    ref->imageCount += 1;
    return CI_OK;
}

int32_t GIF_decompress_image_end(CodecState inState) {
    auto* ref = static_cast<GIF_REF*>(inState);
    CI_mfree(ref->handle, ref->imageProfile);
    ref->imageProfile = nullptr;
    return CI_OK;
}

int32_t GIF_get_color_profile(CodecState inState, uint8_t** outProfile, uint32_t* outSecond) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (outSecond) *outSecond = 0;
    const uint8_t* profile = ref->imageProfile ? ref->imageProfile : ref->fileProfile;
    if (!profile) return CI_ERR_NO_PROFILE;
    uint32_t size = BigEndian32(profile);
    auto* copy = static_cast<uint8_t*>(CI_malloc(ref->handle, size));
    if (!copy) return CI_ERR_FAILED;
    std::memcpy(copy, profile, size);
    *outProfile = copy;
    return CI_OK;
}

int32_t GIF_get_transparent_color(CodecState inState, COLOR_ENTRY* outColor) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (ref->transparent < 0) return CI_ERR_NO_TRANSPARENT;
    *outColor = ActiveTable(ref).entries[ref->transparent];
    return CI_OK;
}

int32_t GIF_get_background_color(CodecState inState, COLOR_ENTRY* outColor) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (ref->background < 0) return CI_ERR_NO_BACKGROUND;
    *outColor = ref->global.entries[ref->background];
    return CI_OK;
}

int32_t GIF_get_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs) {
    auto* ref = static_cast<GIF_REF*>(inState);
    if (inKey != kGIFKey) return CI_ERR_GET_PRIVATE_KEY;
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

int32_t GIF_get_best_bitmap_size(CodecState, uint32_t, uint32_t) { return 0; }

}  // namespace gifcodec
