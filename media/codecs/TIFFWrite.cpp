// The TIFF writer: through the client's stream, which must seek.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "media/codecs/TIFFCodecRef.h"

namespace tiffcodec {

// Writes images as TIFF through libtiff's function table, one directory for each bitmap. After the
// open, TIFF_compress_image_start opens the library file; then a bitmap goes through start, write
// and end, and TIFF_compress_image_end flushes the stream. The bitmap start picks the file's pixel
// format, sets the tags and sizes one block, which holds a strip or a row of tiles. Rows are
// converted into that block, and EmptyBlock hands it to libtiff when it is full or the bitmap
// ends. The calls share the _TIFF_REF, where rowsWritten and blockFirstRow tell which rows the
// block holds.
CodecState TIFF_compress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    auto* ref = NewCodecRef<_TIFF_REF>(inHandle, inStream, inMemory, TIFF_set_stream);
    if (ref) ref->writing = true;
    return ref;
}

// The reader's close serves both directions, so a change to it must keep working for a ref opened
// for writing.
int32_t TIFF_compress_close(CodecState inState) { return TIFF_decompress_close(inState); }

int32_t TIFF_compress_image_start(CodecState inState, CODEC_IMAGE_INFO* inInfo) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (inInfo->header[0] > 1 || inInfo->header[1] > 1) return CI_ERR_INTERFACE;
    if (!ref->tif) {
        if (!OpenLibraryFile(ref, "w")) return CI_ERR_FAILED;
    }
    // At least one image and at most 64: a header value of 0 becomes 1, and 200 becomes 64. The
    // cap keeps the number of sub-images within the 63 offsets below.
    ref->imageCount = std::max<uint32_t>(1, std::min<uint32_t>(inInfo->header[2], 64));
    if (ref->imageCount > 1) {
        uint64_t offsets[63] = {};
        // libtiff links the next imageCount - 1 directories written after the main one as its
        // sub-images and fills in their offsets, so zeros do here. The main image must therefore
        // be written first.
        Tiff().SetField(ref->tif, TIFFTAG_SUBIFD, uint16_t(ref->imageCount - 1), offsets);
    }
    ref->hRes = inInfo->hRes;
    ref->vRes = inInfo->vRes;
    return CI_OK;
}

// Chooses the compression from the bitmap description's code, quality and setting.
void SetCompression(TIFF* tif, const CODEC_BITMAP_SPEC* inSpec, uint32_t inFileFormat) {
    uint32_t code = inSpec->Compression();
    uint32_t quality = inSpec->Quality(), setting = inSpec->CompressionSetting();
    bool jpegFits = inFileFormat == kPxGRAY8 || inFileFormat == kPxRGB24;
    bool oneBit = PxStorageBits(inFileFormat) == 1;
    auto deflate = [&](bool inPredictor) {
        Tiff().SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // A higher setting buys a higher deflate level: 0 gives 1, 0x4000 gives 3, 0x8000 gives 6
        // and 0xC000 gives 7; anything above gives 9.
        int level = setting < 2 ? 1 : setting <= 0x4000 ? 3 : setting <= 0x8000 ? 6 : setting <= 0xC000 ? 7 : 9;
        // The level and predictor tags belong to the codec, so libtiff knows them only once the
        // compression tag is set.
        Tiff().SetField(tif, TIFFTAG_ZIPQUALITY, level);
        if (inPredictor) Tiff().SetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    };
    auto jpeg = [&] {
        Tiff().SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        // 49152 is full quality: 24576 gives 50, 49152 gives 100, and larger values are held at
        // 100. With quality 0 the tag is left out and libtiff's own default applies.
        if (quality) Tiff().SetField(tif, TIFFTAG_JPEGQUALITY, int(std::min<uint32_t>(100, quality * 100 / 49152)));
    };
    // A usable quality wins over the setting, provided the pixels fit JPEG. Otherwise the setting
    // picks the method: 1 none, up to 0x4000 PackBits, up to 0x8000 LZW, above that deflate.
    // Setting 0 matches none of the ranges and also ends in deflate, at level 1 without the
    // predictor.
    auto byDefault = [&] {
        if (quality >= 1 && quality <= 49152 && jpegFits)
            jpeg();
        else if (setting == 1)
            Tiff().SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        else if (setting >= 2 && setting <= 0x4000)
            Tiff().SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        else if (setting > 0x4000 && setting <= 0x8000)
            Tiff().SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        else
            deflate(setting >= 0xC000);
    };
    // JPEG needs 8-bit gray or 24-bit RGB in the file, and the fax methods need one bit per pixel.
    // A request that does not fit falls through to the default choice instead of failing.
    if (code == CodecCode("none")) {
        Tiff().SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    } else if (code == CodecCode("pack")) {
        Tiff().SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    } else if (code == CodecCode("lzw ")) {
        Tiff().SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        if (setting >= 0xC000) Tiff().SetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    } else if (code == CodecCode("zip ")) {
        deflate(setting >= 0xC000);
    } else if (code == CodecCode("dct ") && jpegFits) {
        jpeg();
    } else if (code == CodecCode("fax3") && oneBit) {
        Tiff().SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    } else if (code == CodecCode("fax4") && oneBit) {
        Tiff().SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else {
        // A "dct " request gets here only when the pixels do not fit JPEG, so the setting decides
        // for it.
        quality = code == CodecCode("dct ") ? 0 : quality;
        byDefault();
    }
}

// The colour map of a one-component bitmap: three channels (and indexes as alpha are not
// kept: the file has no alpha channel for a map), values past the table 0.
bool SetColorMap(TIFF* tif, const COLOR_TAB256* inTable, uint32_t inBits) {
    // libtiff reads 2 to the power of the sample bits from each array, whatever the table's count:
    // 16 values at 4 bits. Shorter arrays would be read past their end; table entries beyond n are
    // ignored.
    uint32_t n = 1u << inBits;
    std::vector<uint16_t> red(n, 0), green(n, 0), blue(n, 0);
    for (uint32_t k = 0; k < n && k < inTable->count; ++k) {
        red[k] = inTable->entries[k].red;
        green[k] = inTable->entries[k].green;
        blue[k] = inTable->entries[k].blue;
    }
    return Tiff().SetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()) == 1;
}

int32_t TIFF_compress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* inBitmap) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->tif) return CI_ERR_FAILED;
    // The sub-image index must lie below the count fixed at image start: with three images, 0 to 2
    // are accepted.
    if (int32_t(inSpec->words[4]) > 0 || int32_t(inSpec->words[6]) > 0 || inSpec->SubImage() >= ref->imageCount)
        return CI_ERR_INTERFACE;
    FreeBlocks(ref);
    // One ref serves several bitmaps in turn, so the flags and the row count start afresh for
    // each.
    ref->convertLab = ref->unpremultiply = ref->expandYCbCr = false;
    ref->rowsWritten = 0;
    TIFF* tif = ref->tif;
    const COLOR_TAB256* table = inBitmap->colorTable;
    uint32_t sourceFormat = inBitmap->pixelFormat;
    uint32_t sourceBits = PxStorageBits(sourceFormat);
    bool oneComponent = PxComponents(sourceFormat) == 1;
    // A colour table's space takes precedence over the one recorded in the bitmap.
    uint32_t space = table ? table->colorSpace : inBitmap->colorSpace;
    bool colorMap = table && oneComponent;
    // For an indexed bitmap the entries decide, not the label: a gray ramp is written as gray, any
    // other table as an RGB palette. This choice leads to the photometric tag below.
    if (colorMap && (space == kCSpaceRGB || space == kCSpaceGray)) space = IsGrayRamp(table) ? kCSpaceGray : kCSpaceRGB;
    uint32_t fileFormat;
    switch (space) {
        case kCSpaceGray: fileFormat = sourceFormat; break;
        case kCSpaceCMYK: fileFormat = sourceBits == 64 ? kPxARGB64 : kPxARGB32; break;
        case kCSpaceYCbCr: fileFormat = sourceBits > 32 ? kPxRGB48 : kPxRGB24; break;
        case kCSpaceRGB:
        // Indexed pixels keep their format. Deeper ones lose any padding: sources above 32 bits
        // become 48-bit RGB, the others 24-bit.
        case kCSpaceLab: fileFormat = sourceBits <= 8 ? sourceFormat : sourceBits > 32 ? kPxRGB48 : kPxRGB24; break;
        case kCSpaceRGB | kCSpaceAlpha:
            fileFormat = sourceBits <= 8 ? sourceFormat : sourceBits == 64 ? kPxRGBA64 : kPxRGBA32;
            break;
        // Only the hex digit at bits 20 to 23 is replaced by 5, so 0x02422020 becomes 0x02522020;
        // the depth and the other digits stay as they were.
        case kCSpaceGray | kCSpaceAlpha: fileFormat = (sourceFormat & ~0xF00000u) | 0x500000; break;
        default: return CI_ERR_CONVERSION;
    }
    uint32_t fileSpace = space;
    // The file format goes in by address, so the component count and sample bits are worked out
    // only after this call.
    if (CIS_setup_cspace_conversion(ref->handle, space, sourceFormat, nullptr, &fileSpace, &fileFormat, nullptr,
                                    &ref->convert) != CI_OK) {
        PxReleaseConversion(ref->handle, &ref->convert);
        return CI_ERR_CONVERSION;
    }
    uint32_t components = PxComponents(fileFormat);
    uint32_t bits = PxDataBits(fileFormat) / components;
    // Widening before the subtraction keeps edges that lie far apart from overflowing; an empty or
    // inverted rectangle gives a value below 1 and is refused.
    int64_t width = int64_t(inBitmap->right) - inBitmap->left, height = int64_t(inBitmap->bottom) - inBitmap->top;
    if (width < 1 || height < 1 || !CodecSizeAllowed(uint64_t(width), uint64_t(height))) {
        FreeBlocks(ref);
        return CI_ERR_UNSUPPORTED;
    }
    ref->width = uint32_t(width);
    ref->height = uint32_t(height);
    ref->sourceFormat = sourceFormat;
    ref->fileFormat = fileFormat;
    ref->bits = uint16_t(bits);
    ref->swapSixteen = bits == 16;
    uint16_t photometric;
    uint16_t extra = 0;
    switch (space) {
        case kCSpaceGray: photometric = PHOTOMETRIC_MINISBLACK; break;
        case kCSpaceCMYK: photometric = PHOTOMETRIC_SEPARATED; break;
        case kCSpaceYCbCr: photometric = PHOTOMETRIC_YCBCR; break;
        case kCSpaceRGB: photometric = components == 1 ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB; break;
        case kCSpaceRGB | kCSpaceAlpha: photometric = components == 1 ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB; break;
        case kCSpaceGray | kCSpaceAlpha: photometric = PHOTOMETRIC_MINISBLACK; break;
        // Only Lab can reach this case, since the first switch has already turned away the spaces
        // not listed there.
        default:
            photometric = PHOTOMETRIC_CIELAB;
            ref->convertLab = true;
            break;
    }
    // An indexed bitmap gets no extra sample even if its space has alpha, as its single component
    // is the index.
    if ((space & kCSpaceAlpha) && components > 1) extra = 1;
    if (inSpec->SubImage() == 0) {
        ref->fullWidth = ref->width;
        ref->fullHeight = ref->height;
    }
    Tiff().SetField(tif, TIFFTAG_IMAGEWIDTH, ref->width);
    Tiff().SetField(tif, TIFFTAG_IMAGELENGTH, ref->height);
    if (ref->hRes != 0 && ref->vRes != 0) {
        // The resolutions are 16.16 fixed point. A sub-image covers the same area with fewer
        // pixels, so its resolution shrinks with it: 300 per inch at 3000 pixels across becomes 75
        // at 750. This needs the size stored when sub-image 0 was started.
        double x = ref->hRes / 65536.0, y = ref->vRes / 65536.0;
        if (inSpec->SubImage() != 0 && ref->fullWidth && ref->fullHeight) {
            x = x * ref->width / ref->fullWidth;
            y = y * ref->height / ref->fullHeight;
        }
        Tiff().SetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        Tiff().SetField(tif, TIFFTAG_XRESOLUTION, x);
        Tiff().SetField(tif, TIFFTAG_YRESOLUTION, y);
    }
    Tiff().SetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    SetCompression(tif, inSpec, fileFormat);
    Tiff().SetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    Tiff().SetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    Tiff().SetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(components));
    if (extra) {
        uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        Tiff().SetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    // Must be set before the colour map, because libtiff takes the length of the map's arrays from
    // this tag.
    Tiff().SetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    // Full-resolution chroma: without the tag readers take the default 2 x 2 subsampling.
    if (photometric == PHOTOMETRIC_YCBCR) Tiff().SetField(tif, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(1), uint16_t(1));
    if (colorMap) {
        if (!SetColorMap(tif, table, PxStorageBits(fileFormat))) {
            FreeBlocks(ref);
            return CI_ERR_FAILED;
        }
        // A gray ramp is not marked as a palette image, so this tag states that its samples are
        // still indexes into the map.
        if (photometric != PHOTOMETRIC_PALETTE) Tiff().SetField(tif, TIFFTAG_INDEXED, uint16_t(1));
    }
    // Tiles are used only when the image is at least one tile width in both directions. With a
    // tile width of 256, a 300 x 200 image goes out in strips.
    ref->tiled =
        ref->privateTileWidth != 0 && ref->width >= ref->privateTileWidth && ref->height >= ref->privateTileWidth;
    if (ref->tiled) {
        // TIFF wants tile sizes in multiples of 16: a length of 100 becomes 112, and 0 becomes 16.
        uint32_t length = std::max<uint32_t>(16, (ref->privateTileLength + 15) / 16 * 16);
        Tiff().SetField(tif, TIFFTAG_TILEWIDTH, ref->privateTileWidth);
        Tiff().SetField(tif, TIFFTAG_TILELENGTH, length);
        ref->tileWidth = ref->privateTileWidth;
        ref->rowsPerBlock = length;
        // The sizes come from libtiff, which derives them from the tags, so width, depth, samples
        // and tile size must all be set by now.
        ref->rowStride = Tiff().TileRowSize64(tif);
        ref->blockSize = size_t(Tiff().TileSize64(tif));
        ref->tileSpacing = ref->blockSize;
        // Room for one full row of tiles, the last one whole even if the image ends inside it: 600
        // pixels with 256-pixel tiles take 3.
        ref->blockBuffer = size_t((ref->width + ref->tileWidth - 1) / ref->tileWidth) * ref->blockSize;
    } else {
        uint32_t rows = ref->privateTileLength ? ref->privateTileLength : Tiff().DefaultStripSize(tif, 0);
        Tiff().SetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
        // The tag may name more rows than the image has; the block never holds more than the
        // height.
        ref->rowsPerBlock = std::max<uint32_t>(1, std::min(rows, ref->height));
        ref->rowStride = Tiff().ScanlineSize64(tif);
        ref->blockSize = size_t(Tiff().StripSize64(tif));
        ref->blockBuffer = size_t(ref->rowStride) * ref->rowsPerBlock;
    }
    if (ref->blockBuffer == 0 || ref->blockBuffer > kCodecMaxPixels * 8) {
        FreeBlocks(ref);
        return CI_ERR_UNSUPPORTED;
    }
    ref->block = static_cast<uint8_t*>(CI_malloc(ref->handle, ref->blockBuffer + 64));
    if (!ref->block) {
        FreeBlocks(ref);
        return CI_ERR_FAILED;
    }
    // Pixels that no row fills, right of the image or below it in a tile, are thus zero before any
    // Lab conversion.
    std::memset(ref->block, 0, ref->blockBuffer);
    ref->blockFirstRow = 0;
    return CI_OK;
}

// Lab goes back to the signed CIE form of the file: a and b lose their offset of 128.
void ConvertLabRows(_TIFF_REF* ref, uint8_t* ioRows, uint32_t inRows, uint64_t inStride, uint32_t inPixels) {
    for (uint32_t r = 0; r < inRows; ++r) {
        uint8_t* row = ioRows + r * inStride;
        for (uint32_t x = 0; x < inPixels; ++x) {
            if (ref->bits == 8) {
                // Flipping the top bit subtracts 128 modulo 256: 200 becomes 72, and 80 becomes
                // 0xD0, which is -48 as a signed byte. L is left alone.
                row[3 * x + 1] ^= 0x80;
                row[3 * x + 2] ^= 0x80;
            } else {
                // 16-bit samples are in the machine's order here
                uint16_t a, b;
                // In a six-byte pixel a and b sit at offsets 2 and 4; copying them out makes no
                // demand on the row's alignment.
                std::memcpy(&a, row + 6 * x + 2, 2);
                std::memcpy(&b, row + 6 * x + 4, 2);
                a ^= 0x8000, b ^= 0x8000;
                std::memcpy(row + 6 * x + 2, &a, 2);
                std::memcpy(row + 6 * x + 4, &b, 2);
            }
        }
    }
}

// Writes the strip or the row of tiles the block holds; the rows in it are those written since
// the block's first row.
bool EmptyBlock(_TIFF_REF* ref) {
    TIFF* tif = ref->tif;
    uint32_t first = ref->blockFirstRow;
    uint32_t rows = ref->rowsWritten - first;
    // Nothing gathered counts as success, so the bitmap end can call this without checking first.
    if (rows == 0) return true;
    if (ref->tiled) {
        uint32_t across = (ref->width + ref->tileWidth - 1) / ref->tileWidth;
        for (uint32_t t = 0; t < across; ++t) {
            uint8_t* tile = ref->block + size_t(t) * ref->blockSize;
            // The conversion works in place and flips bits, so a second pass over the same data
            // would undo it.
            if (ref->convertLab) ConvertLabRows(ref, tile, ref->rowsPerBlock, ref->rowStride, ref->tileWidth);
            if (Tiff().WriteEncodedTile(tif, Tiff().ComputeTile(tif, t * ref->tileWidth, first, 0, 0), tile,
                                        tmsize_t(ref->blockSize)) < 0)
                return false;
        }
    } else {
        if (ref->convertLab) ConvertLabRows(ref, ref->block, rows, ref->rowStride, ref->width);
        // Tiles go out whole, but the last strip may be short: 100 rows at 32 per strip end with 4
        // rows, and only those bytes are passed.
        tmsize_t size = rows == ref->rowsPerBlock ? tmsize_t(ref->blockSize) : tmsize_t(rows * ref->rowStride);
        if (Tiff().WriteEncodedStrip(tif, Tiff().ComputeStrip(tif, first, 0), ref->block, size) < 0) return false;
    }
    // The next block may be filled only in part; without the clearing, rows of this one would show
    // up in its padding.
    std::memset(ref->block, 0, ref->blockBuffer);
    ref->blockFirstRow = ref->rowsWritten;
    return true;
}

int32_t TIFF_compress_image_bm_write(CodecState inState, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->block || inRows <= 0) return 0;
    // Rows beyond the bitmap's height are ignored, and the result tells the caller how many were
    // taken.
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), ref->height - ref->rowsWritten);
    uint64_t sourceBits = PxStorageBits(ref->sourceFormat), fileBits = PxStorageBits(ref->fileFormat);
    uint32_t done = 0;
    for (; done < n; ++done) {
        // A full block is written only when another row arrives, so the last block, full or not,
        // is left for the bitmap end. If the write fails, the count of rows taken so far is
        // returned.
        if (ref->rowsWritten - ref->blockFirstRow == ref->rowsPerBlock && !EmptyBlock(ref)) break;
        uint32_t within = ref->rowsWritten - ref->blockFirstRow;
        const uint8_t* source = inPixels + size_t(done) * inRowBytes;
        if (ref->tiled) {
            uint32_t across = (ref->width + ref->tileWidth - 1) / ref->tileWidth;
            for (uint32_t t = 0; t < across; ++t) {
                // The last tile across takes what remains: 600 pixels split into 256, 256 and 88.
                uint32_t pixels = std::min(ref->tileWidth, ref->width - t * ref->tileWidth);
                uint8_t* into = ref->block + size_t(t) * ref->blockSize + within * ref->rowStride;
                // The source offset is in whole bytes: tile 1 of 256 pixels starts at byte 32 for
                // 1-bit pixels and at byte 1024 for 32-bit ones. The byte count is rounded up, so
                // 13 one-bit pixels read 2 bytes.
                PxConvertRow(ref->convert, into, source + size_t(uint64_t(t) * ref->tileWidth * sourceBits / 8),
                             size_t((pixels * sourceBits + 7) / 8));
                if (ref->swapSixteen) SwapSixteen(into, size_t(pixels * fileBits / 8));
            }
        } else {
            uint8_t* into = ref->block + within * ref->rowStride;
            PxConvertRow(ref->convert, into, source, size_t((ref->width * sourceBits + 7) / 8));
            if (ref->swapSixteen) SwapSixteen(into, size_t(ref->width * fileBits / 8));
        }
        ref->rowsWritten += 1;
    }
    return int32_t(done);
}

int32_t TIFF_compress_image_bm_end(CodecState inState) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->block) return CI_ERR_FAILED;
    // The directory is written only if the remaining rows went out. It closes this bitmap's tags,
    // and libtiff starts an empty set for the next one.
    bool written = EmptyBlock(ref) && Tiff().WriteDirectory(ref->tif);
    FreeBlocks(ref);
    return written ? CI_OK : CI_ERR_WRITE;
}

int32_t TIFF_compress_image_end(CodecState inState) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    (void)CIS_flush_data(ref->handle, &ref->stream);
    return CI_OK;
}

int32_t TIFF_set_color_profile(CodecState inState, const uint8_t* inProfile) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->tif || !inProfile) return CI_ERR_FAILED;
    // An ICC profile begins with its own length, big-endian: bytes 00 00 02 30 mean 560. The
    // caller must supply that many bytes. The tag joins the current directory, so it has to be set
    // before the bitmap end writes it.
    uint32_t size = BigEndian32(inProfile);
    if (size < 4 || size > kCodecMaxProfile) return CI_ERR_UNSUPPORTED;
    Tiff().SetField(ref->tif, TIFFTAG_ICCPROFILE, size, inProfile);
    return CI_OK;
}

int32_t TIFF_compress_match_depth(CodecState, uint32_t inSpace, uint32_t inFormat, uint32_t* outSpace,
                                  uint32_t* outFormat) {
    uint32_t space = inSpace & 0x1FF;
    uint32_t bits = PxDataBits(inFormat);
    bool one = PxComponents(inFormat) == 1;
    auto among = [inFormat](std::initializer_list<uint32_t> inFormats) {
        return std::find(inFormats.begin(), inFormats.end(), inFormat) != inFormats.end();
    };
    switch (space) {
        // The sample bits go into both low bytes: 1 gives 0x1020101 and 8 gives 0x1020808. Deeper
        // than 16 bits falls back to 16-bit gray.
        case kCSpaceGray: *outFormat = bits <= 16 ? bits * 0x101 + 0x1020000 : kPxGRAY16; break;
        case kCSpaceCMYK:
            *outFormat = among({0x04022020, 0x04024040, 0x04122020, 0x04124040}) ? inFormat : kPxARGB32;
            break;
        case kCSpaceYCbCr: *outFormat = among({kPxRGB24, kPxxRGB24, kPxRGB48, kPxxRGB48}) ? inFormat : kPxxRGB24; break;
        case kCSpaceRGB: *outFormat = inFormat; break;
        // One-component formats are capped at 8 bits, so 16 gives 0x1020808; the four listed
        // formats stay as they are.
        case kCSpaceRGB | kCSpaceAlpha:
            *outFormat = one ? std::min<uint32_t>(bits, 8) * 0x101 + 0x1020000
                         : among({kPxARGB32, kPxARGB64, kPxRGBA32, kPxRGBA64}) ? inFormat
                                                                               : kPxARGB32;
            break;
        case kCSpaceGray | kCSpaceAlpha:
            *outFormat = one ? std::min<uint32_t>(bits, 8) * 0x101 + 0x1020000 : bits > 16 ? 0x02422020 : 0x02421010;
            break;
        case kCSpaceLab: *outFormat = among({kPxRGB24, kPxxRGB24}) ? inFormat : kPxxRGB24; break;
        // An unlisted space is no error: the caller is told to convert to RGB.
        default: *outSpace = kCSpaceRGB, *outFormat = kPxxRGB24; return CI_OK;
    }
    *outSpace = space;
    return CI_OK;
}

}  // namespace tiffcodec
