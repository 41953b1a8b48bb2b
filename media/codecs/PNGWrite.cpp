// The PNG writer: libpng does the writing; rows are converted to the file's form first.

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "media/codecs/PNGCodecRef.h"

namespace pngcodec {

// Drives libpng through one image: the writer is created, a bitmap's layout is turned into PNG
// header fields, rows are converted and written one at a time, and the file is finished. All state
// lives in the _PNG_REF behind inState, so the calls must come in order: image start, bitmap
// start, rows, bitmap end, image end. Profile, transparent and background colours only fill
// libpng's info record, so they must arrive before the header goes out, and the two colours need
// the depth and colour type that bitmap start stores. Starting again destroys an earlier writer.
int32_t PNG_compress_image_start(CodecState inState, CODEC_IMAGE_INFO* inInfo) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (inInfo->header[0] > 1 || inInfo->header[1] > 1 || inInfo->header[2] > 1) return CI_ERR_INTERFACE;
    ref->hRes = inInfo->hRes;
    ref->vRes = inInfo->vRes;
    DestroyWrite(ref);
    ref->png =
        png_create_write_struct_2(PNG_LIBPNG_VER_STRING, ref, _png_error, _png_warning, ref, _png_malloc, _png_free);
    if (!ref->png) return CI_ERR_FAILED;
    ref->info = png_create_info_struct(ref->png);
    if (!ref->info) {
        DestroyWrite(ref);
        return CI_ERR_FAILED;
    }
    // A jump point dies with the function that set it, so later entry points call setjmp again
    // instead of relying on this one.
    if (setjmp(png_jmpbuf(ref->png))) {
        DestroyWrite(ref);
        return CI_ERR_UNSUPPORTED;
    }
    png_set_write_fn(ref->png, ref, _png_write, _png_flush);
    ref->headerWritten = false;
    ref->profileSet = false;
    return CI_OK;
}

// Chooses the file's format from the source's colour space and storage bits, prepares the
// conversion and the row buffer, then fills libpng's info record. No PNG data is written yet.
int32_t PNG_compress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* inBitmap) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (!ref->png) return CI_ERR_FAILED;
    ref->rowsWritten = 0;
    int64_t width = int64_t(inBitmap->right) - inBitmap->left;
    int64_t height = int64_t(inBitmap->bottom) - inBitmap->top;
    // A negative extent is passed to the size check as 0 rather than wrapping to a huge unsigned
    // number.
    if (!CodecSizeAllowed(uint64_t(std::max<int64_t>(width, 0)), uint64_t(std::max<int64_t>(height, 0))))
        return CI_ERR_UNSUPPORTED;
    ref->width = uint32_t(width);
    ref->height = uint32_t(height);
    const COLOR_TAB256* table = inBitmap->colorTable;
    uint32_t sourceSpace = table ? table->colorSpace : inBitmap->colorSpace;
    uint32_t sourceFormat = inBitmap->pixelFormat;
    uint32_t sourceBits = PxStorageBits(sourceFormat);
    ref->sourceBits = sourceBits;
    bool oneComponent = PxComponents(sourceFormat) == 1;
    if (table && sourceSpace == kCSpaceRGB && oneComponent && IsGrayRamp(table)) sourceSpace = kCSpaceGray;
    uint32_t fileFormat;
    switch (sourceSpace) {
        // Up to 8 bits the source format is kept; a 32-bit padded pixel loses its padding and
        // becomes RGB24, and a 64-bit one becomes RGB48.
        case kCSpaceRGB: fileFormat = sourceBits <= 8 ? sourceFormat : sourceBits > 32 ? kPxRGB48 : kPxRGB24; break;
        case kCSpaceGray: fileFormat = sourceFormat; break;
        case kCSpaceRGB | kCSpaceAlpha:
            fileFormat = sourceBits <= 8 ? PxOneComponent(sourceBits) : sourceBits == 64 ? kPxRGBA64 : kPxRGBA32;
            break;
        // Bits 20 to 23 are replaced so that alpha comes last, the order PNG stores: 0x02421010
        // becomes 0x02521010.
        case kCSpaceGray | kCSpaceAlpha: fileFormat = (sourceFormat & ~0xF00000u) | 0x500000; break;
        default: return CI_ERR_CONVERSION;
    }
    uint32_t fileSpace = sourceSpace;
    PxReleaseConversion(ref->handle, &ref->convert);
    // Only an exact transform is accepted. The default conversion may pick another target, while
    // the header fields below are meant for the format chosen above.
    if (CIS_setup_cspace_conversion(ref->handle, sourceSpace, sourceFormat, nullptr, &fileSpace, &fileFormat, nullptr,
                                    &ref->convert) != CI_OK)
        return CI_ERR_CONVERSION;
    CI_mfree(ref->handle, ref->writeRow);
    // Sized for the wider of the source and file pixels: a 32-bit source going to a 24-bit file
    // still gets 32 bits a pixel.
    size_t rowSize = size_t(RowBytesFor(ref->width, std::max(sourceBits, PxStorageBits(fileFormat)))) + 16;
    ref->writeRow = static_cast<uint8_t*>(CI_malloc(ref->handle, rowSize));
    if (!ref->writeRow) return CI_ERR_FAILED;
    if (setjmp(png_jmpbuf(ref->png))) return CI_ERR_UNSUPPORTED;
    // A setting of 0 counts as 65535 and gives level 9; 1 gives level 1, 16384 gives 3, 32768
    // gives 6 and 49152 gives 7.
    uint32_t setting = inSpec->CompressionSetting() ? inSpec->CompressionSetting() : 65535;
    int level = setting == 1 ? 1 : setting <= 16384 ? 3 : setting <= 32768 ? 6 : setting <= 49152 ? 7 : 9;
    png_set_compression_level(ref->png, level);
    bool palette =
        (fileSpace == kCSpaceRGB || fileSpace == (kCSpaceRGB | kCSpaceAlpha)) && PxComponents(fileFormat) == 1;
    if ((inSpec->CompressionSetting() == 0 || inSpec->CompressionSetting() >= 32768) && !palette)
        png_set_filter(ref->png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    uint32_t components = PxComponents(fileFormat);
    uint32_t depth = PxDataBits(fileFormat) / components;
    int colorType;
    if (palette) {
        colorType = PNG_COLOR_TYPE_PALETTE;
        if (!table) return CI_ERR_COLOR_TABLE;
        png_color entries[256];
        uint8_t alpha[256];
        int count = int(std::min<uint32_t>(table->count, 256));
        for (int i = 0; i < count; ++i) {
            // Table channels have 16 bits and PNG palettes 8, so the high byte is kept. The index
            // field of an entry serves as its alpha when the space has one.
            entries[i] = png_color{uint8_t(table->entries[i].red >> 8), uint8_t(table->entries[i].green >> 8),
                                   uint8_t(table->entries[i].blue >> 8)};
            alpha[i] = uint8_t(table->entries[i].index >> 8);
        }
        png_set_PLTE(ref->png, ref->info, entries, count);
        if (fileSpace & kCSpaceAlpha) png_set_tRNS(ref->png, ref->info, alpha, count, nullptr);
    } else if (fileSpace == kCSpaceGray) {
        colorType = PNG_COLOR_TYPE_GRAY;
    } else if (fileSpace == (kCSpaceGray | kCSpaceAlpha)) {
        colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    } else {
        colorType = (fileSpace & kCSpaceAlpha) ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    }
    ref->fileDepth = depth;
    ref->colorType = colorType;
    png_set_IHDR(ref->png, ref->info, ref->width, ref->height, int(depth), colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (inBitmap->left || inBitmap->top)
        png_set_oFFs(ref->png, ref->info, inBitmap->left, inBitmap->top, PNG_OFFSET_PIXEL);
    if (ref->hRes > 0 && ref->vRes > 0) {
        // Resolutions are 16.16 fixed-point pixels an inch: 72 dpi, held as 4718592, gives 720000
        // / 254 = 2834 pixels a metre. The product needs 64 bits, since 4718592 x 10000 overflows
        // 32.
        auto perMetre = [](int32_t dpi) { return png_uint_32(int64_t(dpi) * 10000 / (254ll * 65536)); };
        png_set_pHYs(ref->png, ref->info, perMetre(ref->hRes), perMetre(ref->vRes), PNG_RESOLUTION_METER);
    }
    ref->fileFormat = fileFormat;
    ref->fileRowBytes = RowBytesFor(ref->width, PxStorageBits(fileFormat), 8);
    return CI_OK;
}

int32_t PNG_compress_image_bm_write(CodecState inState, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (!ref->png || !ref->writeRow || inRows <= 0) return 0;
    // With a height of 100 and 90 rows written, a request for 16 is cut to 10.
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), ref->height - ref->rowsWritten);
    size_t sourceBytes = RowBytesFor(ref->width, ref->sourceBits, 8);
    uint32_t done = 0;
    for (; done < n; ++done) {
        PxConvertRow(ref->convert, ref->writeRow, inPixels + size_t(done) * inRowBytes, sourceBytes);
        if (!WriteRow(ref)) return 0;
    }
    ref->rowsWritten += done;
    return int32_t(done);
}

int32_t PNG_compress_image_bm_end(CodecState inState) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    // Released ahead of the early returns, so that the conversion's tables are freed even when the
    // writer is gone.
    PxReleaseConversion(ref->handle, &ref->convert);
    if (!ref->png) return CI_ERR_WRITE;
    if (setjmp(png_jmpbuf(ref->png))) return CI_ERR_WRITE;
    // When no header has gone out yet it is written here, since PNG puts these chunks ahead of the
    // end chunk.
    if (!ref->headerWritten) {
        png_write_info(ref->png, ref->info);
        ref->headerWritten = true;
    }
    png_write_end(ref->png, ref->info);
    return CI_OK;
}

int32_t PNG_compress_image_end(CodecState inState) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    DestroyWrite(ref);
    (void)CIS_flush_data(ref->handle, &ref->stream);
    return CI_OK;
}

int32_t PNG_set_color_profile(CodecState inState, const uint8_t* inProfile) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (ref->profileSet) return CI_ERR_INTERFACE;
    if (!ref->png || !inProfile) return CI_ERR_FAILED;
    // An ICC profile begins with its own size, so inProfile must really hold that many bytes. The
    // least allowed, 132, is the 128-byte header and the 4-byte tag count.
    uint32_t size = BigEndian32(inProfile);
    if (size < 132 || size > kCodecMaxProfile) return CI_ERR_UNSUPPORTED;
    if (setjmp(png_jmpbuf(ref->png))) return CI_ERR_UNSUPPORTED;
    png_set_iCCP(ref->png, ref->info, "Color Profile", 0, inProfile, size);
    ref->profileSet = true;
    return CI_OK;
}

// The palette index of a colour: its own index when that entry matches, else the first
// matching entry; -1 when none does.
int PaletteIndexOf(_PNG_REF* ref, const COLOR_ENTRY* inColor) {
    png_colorp palette = nullptr;
    int count = 0;
    if (!png_get_PLTE(ref->png, ref->info, &palette, &count)) return -1;
    // The writer's palette has 8-bit channels, so only the high byte of each 16-bit channel is
    // compared: 0xFF12 matches 255.
    auto matches = [&](int i) {
        return palette[i].red == inColor->red >> 8 && palette[i].green == inColor->green >> 8 &&
               palette[i].blue == inColor->blue >> 8;
    };
    if (inColor->index < count && matches(inColor->index)) return inColor->index;
    for (int i = 0; i < count; ++i) {
        if (matches(i)) return i;
    }
    return -1;
}

// Scales a 16-bit colour to the file's depth by dropping low bits: 0xFFFF becomes 255 at depth 8
// and 1 at depth 1. Bitmap start must have set fileDepth. Grey is taken from blue.
png_color_16 FileColor(_PNG_REF* ref, const COLOR_ENTRY* inColor) {
    int shift = 16 - int(ref->fileDepth);
    png_color_16 c{};
    c.red = png_uint_16(inColor->red >> shift);
    c.green = png_uint_16(inColor->green >> shift);
    c.blue = png_uint_16(inColor->blue >> shift);
    c.gray = png_uint_16(inColor->blue >> shift);
    return c;
}

int32_t PNG_set_transparent_color(CodecState inState, const COLOR_ENTRY* inColor) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (!ref->png) return CI_ERR_NO_TRANSPARENT;
    if (setjmp(png_jmpbuf(ref->png))) return CI_ERR_NO_TRANSPARENT;
    // A palette marks transparency by entry: the one found gets alpha 0 and the others 255, which
    // replaces alpha set earlier from the colour table.
    if (ref->colorType == PNG_COLOR_TYPE_PALETTE) {
        int index = PaletteIndexOf(ref, inColor);
        if (index < 0) return CI_ERR_NO_TRANSPARENT;
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(ref->png, ref->info, &palette, &count);
        uint8_t alpha[256];
        std::memset(alpha, 255, sizeof alpha);
        alpha[index] = 0;
        png_set_tRNS(ref->png, ref->info, alpha, count, nullptr);
        return CI_OK;
    }
    // PNG does not allow a transparent colour where the pixels already carry alpha.
    if (ref->colorType & PNG_COLOR_MASK_ALPHA) return CI_ERR_NO_TRANSPARENT;
    png_color_16 color = FileColor(ref, inColor);
    png_set_tRNS(ref->png, ref->info, nullptr, 0, &color);
    return CI_OK;
}

int32_t PNG_set_background_color(CodecState inState, const COLOR_ENTRY* inColor) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (!ref->png) return CI_ERR_NO_BACKGROUND;
    if (setjmp(png_jmpbuf(ref->png))) return CI_ERR_NO_BACKGROUND;
    png_color_16 color = FileColor(ref, inColor);
    if (ref->colorType == PNG_COLOR_TYPE_PALETTE) {
        int index = PaletteIndexOf(ref, inColor);
        if (index < 0) return CI_ERR_NO_BACKGROUND;
        color.index = png_byte(index);
    }
    png_set_bKGD(ref->png, ref->info, &color);
    return CI_OK;
}

int32_t PNG_compress_match_depth(CodecState, uint32_t inSpace, uint32_t inFormat, uint32_t* outSpace,
                                 uint32_t* outFormat) {
    uint32_t space = inSpace & 0x1FF;
    uint32_t b = PxDataBits(inFormat);
    switch (space) {
        case kCSpaceGray:
            *outSpace = kCSpaceGray;
            *outFormat = b <= 16 ? PxOneComponent(b) : kPxGRAY16;
            break;
        case kCSpaceRGB:
            *outSpace = kCSpaceRGB;
            *outFormat = inFormat;
            break;
        case kCSpaceRGB | kCSpaceAlpha:
            *outSpace = space;
            if (PxComponents(inFormat) == 1)
                *outFormat = PxOneComponent(std::min<uint32_t>(b, 8));
            else if (inFormat == kPxARGB32 || inFormat == kPxARGB64 || inFormat == kPxRGBA32 || inFormat == kPxRGBA64)
                *outFormat = inFormat;
            else
                *outFormat = kPxARGB32;
            break;
        case kCSpaceGray | kCSpaceAlpha:
            *outSpace = space;
            // Indexed pixels stay indexed, at no more than 8 bits. For the rest, two 8-bit
            // components make exactly 16 data bits and get the smaller form.
            if (PxComponents(inFormat) == 1)
                *outFormat = PxOneComponent(std::min<uint32_t>(b, 8));
            else
                *outFormat = b > 16 ? 0x02422020 : 0x02421010;
            break;
        default:
            *outSpace = kCSpaceRGB;
            *outFormat = kPxxRGB24;
            break;
    }
    return CI_OK;
}

}  // namespace pngcodec
