// The TIFF reader: the file's colour space, strips and tiles, contiguous or planar, YCbCr
// upsampling, unassociated alpha and CIE Lab, rows in the client's form.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "media/codecs/TIFFCodecRef.h"

namespace tiffcodec {

// ---- colour spaces

bool CompressionSupported(uint16_t inCompression) {
    // A scheme outside this list is refused even if the library could decode it. Both callers test
    // it before get_color_space, so such a file fails with CI_ERR_COMPRESSION and not
    // CI_ERR_CONVERSION.
    switch (inCompression) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 7:
        case 8:
        case 32766:
        case 32771:
        case 32773:
        case 32809:
        case 32946: return true;
        default: return false;
    }
}

// Derives from the selected directory's tags the space and format of the rows given to the
// converter (fileSpace, fileFormat) and those used when the client names none (defaultSpace,
// defaultFormat). It works on whichever directory the library has selected, so it must run again
// after a switch to another one that will be decoded. False means a combination the reader does
// not take; ref may then be partly updated.
bool get_color_space(_TIFF_REF* ref) {
    TIFF* tif = ref->tif;
    uint16_t photometric = 0xFFFF;
    uint16_t* extraValues = nullptr;
    uint16_t indexed = 0;
    Tiff().GetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &ref->bits);
    Tiff().GetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &ref->samples);
    // The same ref serves picture after picture, so the count from the previous directory is
    // cleared first.
    ref->extra = 0;
    Tiff().GetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &ref->extra, &extraValues);
    Tiff().GetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &ref->planar);
    Tiff().GetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &ref->compression);
    Tiff().GetField(tif, TIFFTAG_INDEXED, &indexed);
    // Without a photometric tag the meaning is inferred: several samples are taken as RGB, a
    // single one as gray, with zero as white for the four compression values tested here and zero
    // as black for the rest.
    if (!Tiff().GetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
        photometric = PHOTOMETRIC_RGB;
        if (ref->samples == 1)
            photometric = (ref->compression >= 2 && ref->compression <= 4) || ref->compression == 32771
                              ? PHOTOMETRIC_MINISWHITE
                              : PHOTOMETRIC_MINISBLACK;
    }
    if (photometric == PHOTOMETRIC_SEPARATED) {
        uint16_t inkset = INKSET_CMYK;
        Tiff().GetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
        if (inkset != INKSET_CMYK) return false;
    }
    uint32_t bps = ref->bits;
    if (bps != 1 && bps != 2 && bps != 4 && bps != 8 && bps != 16) return false;
    ref->photometric = photometric;
    // An extra sample counts as associated alpha unless the file explicitly marks the first one as
    // unassociated.
    ref->associatedAlpha = ref->extra > 0 && (!extraValues || extraValues[0] != EXTRASAMPLE_UNASSALPHA);
    // Builds the format word of a one-component pixel, with its bit count in both low bytes: for 8
    // bits, 8 * 0x101 = 0x808, giving 0x1020808. The formats below follow the same pattern, with
    // the component count in the top digit.
    auto one = [&](uint32_t b) { return b * 0x101 + 0x1020000; };
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            if (ref->samples == 1) {
                ref->fileSpace = ref->defaultSpace = kCSpaceGray;
                ref->fileFormat = ref->defaultFormat = one(bps);
            } else if (ref->samples == 2 && bps >= 8) {
                ref->fileSpace = kCSpaceGray | kCSpaceAlpha;
                ref->fileFormat = 2 * bps * 0x101 + 0x2520000;
                ref->defaultSpace = kCSpaceGray;
                ref->defaultFormat = bps == 8 ? kPxGRAY8 : kPxGRAY8;
            } else {
                return false;
            }
            return true;
        case PHOTOMETRIC_RGB:
            if (indexed) {
                ref->fileSpace = ref->defaultSpace = ref->extra ? kCSpaceRGB | kCSpaceAlpha : kCSpaceRGB;
                ref->fileFormat = ref->defaultFormat = one(bps);
                return ref->samples == 1;
            }
            if (bps < 8) return false;
            if (ref->samples == 4) {
                ref->fileSpace = ref->defaultSpace = kCSpaceRGB | kCSpaceAlpha;
                ref->fileFormat = 4 * bps * 0x101 + 0x4520000;
                ref->defaultFormat = 4 * bps * 0x101 + 0x4020000;
                // Four samples with no description of the fourth: it is taken as associated alpha,
                // which later makes AssembleRow divide the colours by it.
                if (ref->extra == 0) ref->associatedAlpha = true;
                return true;
            }
            if (ref->samples != 3) return false;
            ref->fileSpace = ref->defaultSpace = kCSpaceRGB;
            ref->fileFormat = 3 * bps * 0x101 + 0x3020000;
            // The default form keeps three components but stores them in the space of four: for 8
            // bits the file format is 0x3021818 (24 in 24 bits) and this one 0x3421820 (24 in 32
            // bits).
            ref->defaultFormat = (3 * bps << 8) + 0x3020000 + 0x400000 + 4 * bps;
            return true;
        case PHOTOMETRIC_PALETTE:
            if (ref->samples != 1 || bps > 8) return false;
            ref->fileSpace = ref->defaultSpace = kCSpaceRGB;
            ref->fileFormat = ref->defaultFormat = one(bps);
            return true;
        case PHOTOMETRIC_SEPARATED:
            if (ref->samples != 4 || bps < 8) return false;
            ref->fileSpace = ref->defaultSpace = kCSpaceCMYK;
            ref->fileFormat = ref->defaultFormat = 4 * bps * 0x101 + 0x4020000;
            return true;
        case PHOTOMETRIC_YCBCR:
            if (ref->samples != 3 || bps != 8) return false;
            if (ref->compression == COMPRESSION_JPEG) {
                // the library gives RGB for these
                Tiff().SetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
                // Since the space recorded is RGB, TIFF_decompress_image_bm_start skips the YCbCr
                // set-up and the rows go through as plain RGB. The colour mode belongs to the
                // selected directory, which is why it is set here, on each pass, and not once at
                // opening.
                ref->fileSpace = ref->defaultSpace = kCSpaceRGB;
                ref->fileFormat = kPxRGB24;
                ref->defaultFormat = kPxxRGB24;
                return true;
            }
            ref->fileSpace = kCSpaceYCbCr;
            // The samples are Y, Cb and Cr, but laid out like 24-bit RGB: three bytes a pixel,
            // which is also what upsample_YCbCr produces. The converter turns them into the
            // client's space.
            ref->fileFormat = kPxRGB24;
            ref->defaultSpace = kCSpaceRGB;
            ref->defaultFormat = kPxxRGB24;
            return true;
        case PHOTOMETRIC_CIELAB:
            if (ref->samples != 3 || bps < 8) return false;
            ref->fileSpace = ref->defaultSpace = kCSpaceLab;
            ref->fileFormat = 3 * bps * 0x101 + 0x3020000;
            ref->defaultFormat = (3 * bps << 8) + 0x3020000 + 0x400000 + 4 * bps;
            return true;
        default: return false;
    }
}

// Reads the stream to its end into one buffer, since TIFF directories and data may lie at any
// offset. The buffer starts at 64 KB and doubles when full. ref->file is replaced only after the
// copy is made, so it still points to a live buffer if a larger one cannot be had.
int32_t TakeFile(_TIFF_REF* ref) {
    size_t capacity = 65536;
    ref->file = static_cast<uint8_t*>(CI_malloc(ref->handle, capacity));
    if (!ref->file) return CI_ERR_FAILED;
    for (;;) {
        if (ref->fileSize == capacity) {
            // The test comes when the buffer is full, before knowing whether more follows, so a
            // file must be shorter than kMaxFile: one of exactly 512 MB is refused.
            if (capacity >= kMaxFile) return CI_ERR_UNSUPPORTED;
            size_t bigger = capacity * 2;
            auto* grown = static_cast<uint8_t*>(CI_malloc(ref->handle, bigger));
            if (!grown) return CI_ERR_FAILED;
            std::memcpy(grown, ref->file, ref->fileSize);
            CI_mfree(ref->handle, ref->file);
            ref->file = grown;
            capacity = bigger;
        }
        // At most 1 MB a call, so the count fits the signed 32-bit length whatever the capacity.
        int32_t want = int32_t(std::min<size_t>(capacity - ref->fileSize, 1 << 20));
        int32_t n = CodecRead(&ref->stream, ref->file + ref->fileSize, want);
        if (n <= 0) return CI_OK;
        ref->fileSize += uint64_t(n);
    }
}

// The first call takes in the file and opens it; each later call moves to the next directory of
// the chain, found by the call before, until there is none. The sub-images of a directory are
// alternatives within one picture here, not further pictures.
int32_t TIFF_decompress_image_start(CodecState inState, CODEC_IMAGE_INFO* outInfo) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->started) {
        int32_t result = TakeFile(ref);
        if (result != CI_OK) return result;
        if (!OpenLibraryFile(ref, "rm")) return CI_ERR_FAILED;
        ref->started = true;
    } else {
        if (ref->nextDirectory == 0) return CI_ERR_NO_MORE_IMAGES;
        if (!Tiff().SetSubDirectory(ref->tif, ref->nextDirectory)) return CI_ERR_READ;
    }
    ref->currentDirectory = Tiff().CurrentDirOffset(ref->tif);
    ref->nextDirectory = 0;
    {
        // the offset of the next directory in the chain
        uint64_t here = ref->currentDirectory;
        // The library only tells the offset of the directory it is on, so the next one is read to
        // learn where it lies and the current one is then selected again. In the last directory
        // the read fails and nextDirectory stays 0, which ends the sequence at the next call.
        if (Tiff().ReadDirectory(ref->tif)) ref->nextDirectory = Tiff().CurrentDirOffset(ref->tif);
        Tiff().SetSubDirectory(ref->tif, here);
    }
    ref->imageCount = 1;
    ref->directories[0] = ref->currentDirectory;
    Tiff().GetField(ref->tif, TIFFTAG_IMAGEWIDTH, &ref->width);
    Tiff().GetField(ref->tif, TIFFTAG_IMAGELENGTH, &ref->height);
    ref->fullWidth = ref->width;
    ref->fullHeight = ref->height;
    uint16_t subCount = 0;
    uint64_t* subOffsets = nullptr;
    if (Tiff().GetField(ref->tif, TIFFTAG_SUBIFD, &subCount, &subOffsets) && subCount > 0 && subOffsets) {
        // directories has 64 places and the first is the main directory's, so at most 63
        // sub-images are kept.
        uint32_t n = std::min<uint32_t>(subCount, 63);
        // The offsets are copied before any SetSubDirectory, because the array belongs to the
        // directory and is released when another one is selected.
        for (uint32_t i = 0; i < n; ++i) ref->directories[1 + i] = subOffsets[i];
        ref->imageCount = 1 + n;
        // The last sub-image kept gives the full size: with n = 2 the list is main, first, second,
        // and index 2 is read. If it cannot be selected the full size becomes 0, and
        // TIFF_get_best_bitmap_size then answers 0 for any request.
        if (Tiff().SetSubDirectory(ref->tif, ref->directories[n])) {
            Tiff().GetField(ref->tif, TIFFTAG_IMAGEWIDTH, &ref->fullWidth);
            Tiff().GetField(ref->tif, TIFFTAG_IMAGELENGTH, &ref->fullHeight);
        } else {
            ref->fullWidth = ref->fullHeight = 0;
        }
        // Back to the main directory, so that the checks and tags below are its own and not the
        // sub-image's.
        Tiff().SetSubDirectory(ref->tif, ref->currentDirectory);
    }
    uint16_t compression = 1;
    Tiff().GetFieldDefaulted(ref->tif, TIFFTAG_COMPRESSION, &compression);
    if (!CompressionSupported(compression)) return CI_ERR_COMPRESSION;
    if (!get_color_space(ref)) return CI_ERR_CONVERSION;
    if (!CodecSizeAllowed(ref->width, ref->height)) return CI_ERR_UNSUPPORTED;
    if (outInfo) {
        *outInfo = CODEC_IMAGE_INFO();
        outInfo->header[2] = ref->imageCount;
        outInfo->colorSpace = ref->fileSpace;
        outInfo->pixelFormat = ref->fileFormat;
        float x = 0, y = 0;
        uint16_t unit = RESUNIT_NONE;
        if (Tiff().GetField(ref->tif, TIFFTAG_XRESOLUTION, &x) && Tiff().GetField(ref->tif, TIFFTAG_YRESOLUTION, &y)) {
            Tiff().GetFieldDefaulted(ref->tif, TIFFTAG_RESOLUTIONUNIT, &unit);
            // Resolution is reported per inch in 16.16 fixed point: 300 per inch becomes 300 *
            // 65536 = 19660800, and values per centimetre are first multiplied by 2.54. Without a
            // usable unit the plain number is reported negated, so 72 gives -72.
            double scale = unit == RESUNIT_INCH ? 65536.0 : unit == RESUNIT_CENTIMETER ? 2.54 * 65536.0 : -1.0;
            // Clamped before the cast, because converting a double outside the int32_t range is
            // undefined. At 65536 to the unit the limit is reached a little above 30517 per inch.
            auto fixed = [](double v) { return v > 2e9 ? int32_t(2e9) : v < -2e9 ? int32_t(-2e9) : int32_t(v); };
            outInfo->hRes = fixed(x * scale);
            outInfo->vRes = fixed(y * scale);
        }
        outInfo->width = ref->fullWidth;
        outInfo->height = ref->fullHeight;
        outInfo->width2 = ref->width;
        outInfo->height2 = ref->height;
    }
    return CI_OK;
}

// Chooses the directory, works out the size of one block (a strip, or a whole row of tiles),
// allocates the buffers, sets up the conversion and describes the resulting bitmap. A sub-image
// index beyond the list leaves the selected directory as it is. The order matters: the buffer
// sizes depend on the fields get_color_space fills in.
int32_t TIFF_decompress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* outBitmap) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->tif) return CI_ERR_FAILED;
    if (inSpec->SubImage() < ref->imageCount) {
        if (!Tiff().SetSubDirectory(ref->tif, ref->directories[inSpec->SubImage()])) return CI_ERR_READ;
        Tiff().GetField(ref->tif, TIFFTAG_IMAGEWIDTH, &ref->width);
        Tiff().GetField(ref->tif, TIFFTAG_IMAGELENGTH, &ref->height);
        uint16_t compression = 1;
        Tiff().GetFieldDefaulted(ref->tif, TIFFTAG_COMPRESSION, &compression);
        if (!CompressionSupported(compression)) return CI_ERR_COMPRESSION;
        if (!get_color_space(ref)) return CI_ERR_CONVERSION;
        if (!CodecSizeAllowed(ref->width, ref->height)) return CI_ERR_UNSUPPORTED;
    }
    FreeBlocks(ref);
    ref->rowsDelivered = 0;
    TIFF* tif = ref->tif;
    ref->tiled = Tiff().IsTiled(tif);
    uint32_t planes = ref->planar == PLANARCONFIG_SEPARATE ? ref->samples : 1;
    if (ref->tiled) {
        uint32_t tileLength = 0;
        Tiff().GetField(tif, TIFFTAG_TILEWIDTH, &ref->tileWidth);
        Tiff().GetField(tif, TIFFTAG_TILELENGTH, &tileLength);
        // Both sizes are divisors later, in FillBlock and AssembleRow, so zero must be turned away
        // here.
        if (ref->tileWidth == 0 || tileLength == 0 || ref->tileWidth > kCodecMaxSide || tileLength > kCodecMaxSide)
            return CI_ERR_UNSUPPORTED;
        ref->rowsPerBlock = tileLength;
        ref->blockSize = size_t(Tiff().TileSize64(tif));
        ref->rowStride = Tiff().TileRowSize64(tif);
        ref->tileSpacing = ref->blockSize;
        // Rounded up so that a partial last tile counts: 1000 pixels in tiles of 256 give (1000 +
        // 255) / 256 = 4. With three separate planes the block then holds 12 tiles.
        uint64_t across = (ref->width + ref->tileWidth - 1) / ref->tileWidth;
        ref->blockBuffer = size_t(across * planes) * ref->blockSize;
    } else {
        uint32_t rowsPerStrip = 0;
        Tiff().GetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // The tag's default is a huge number meaning one strip for the whole picture, hence the
        // limit to the height. The lower bound of 1 keeps the division in FillBlock valid.
        ref->rowsPerBlock = std::max<uint32_t>(1, std::min(rowsPerStrip, ref->height));
        ref->blockSize = size_t(Tiff().StripSize64(tif));
        ref->rowStride = Tiff().ScanlineSize64(tif);
        ref->tileSpacing = ref->blockSize;  // the planes of a planar strip lie apart like tiles
        ref->blockBuffer = size_t(planes) * ref->blockSize;
    }
    // YCbCr without JPEG: the data units are expanded to three samples a pixel here.
    ref->expandYCbCr = false;
    ref->hasCoefficients = false;
    if (ref->fileSpace == kCSpaceYCbCr) {
        Tiff().GetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &ref->subH, &ref->subV);
        // Only contiguous data are accepted, because upsample_YCbCr expects each data unit to
        // carry its own Cb and Cr.
        if (ref->subH < 1 || ref->subV < 1 || ref->subH > 4 || ref->subV > 4 || ref->planar != PLANARCONFIG_CONTIG)
            return CI_ERR_CONVERSION;
        // At 1 by 1 a data unit is already Y, Cb, Cr for one pixel, so the block can be used as
        // read.
        ref->expandYCbCr = ref->subH != 1 || ref->subV != 1;
        float* coefficients = nullptr;
        if (Tiff().GetField(tif, TIFFTAG_YCBCRCOEFFICIENTS, &coefficients) && coefficients) {
            std::copy(coefficients, coefficients + 3, ref->coefficients);
            ref->hasCoefficients = true;
        }
        if (ref->expandYCbCr) {
            // The block holds the expanded pixels, three samples each; the data units of one
            // strip or tile are read aside first.
            uint32_t wide = ref->tiled ? ref->tileWidth : ref->width;
            // The bytes upsample_YCbCr will read. A strip 100 wide and 16 high at 2 by 2 has 50 *
            // 8 units of 6 bytes, 2400 in all; if the library's block is smaller than that, the
            // expansion would run past its end.
            uint64_t units = uint64_t((wide + ref->subH - 1) / ref->subH) *
                             ((ref->rowsPerBlock + ref->subV - 1) / ref->subV) * (ref->subH * ref->subV + 2);
            if (ref->blockSize < units) return CI_ERR_UNSUPPORTED;
            // From here the stride, spacing and buffer size describe expanded pixels, while
            // blockSize remains the size of the packed units the library delivers. In the example
            // a row becomes 300 bytes.
            ref->rowStride = uint64_t(wide) * 3;
            if (ref->tiled) {
                ref->tileSpacing = size_t(ref->rowStride) * ref->rowsPerBlock;
                ref->blockBuffer = size_t((ref->width + ref->tileWidth - 1) / ref->tileWidth) * ref->tileSpacing;
            } else {
                ref->blockBuffer = size_t(ref->rowStride) * ref->rowsPerBlock;
            }
            ref->units = static_cast<uint8_t*>(CI_malloc(ref->handle, ref->blockSize));
            if (!ref->units) return CI_ERR_FAILED;
        }
    }
    ref->convertLab = ref->photometric == PHOTOMETRIC_CIELAB;
    // Associated RGB is divided by its alpha before conversion, so the converter is given
    // unmultiplied colours. Gray with alpha is not treated this way.
    ref->unpremultiply = (ref->fileSpace & kCSpaceAlpha) && ref->associatedAlpha && ref->photometric == PHOTOMETRIC_RGB;
    if (ref->blockBuffer == 0 || ref->blockBuffer > kCodecMaxPixels * 8) {
        FreeBlocks(ref);
        return CI_ERR_UNSUPPORTED;
    }
    ref->block = static_cast<uint8_t*>(CI_malloc(ref->handle, ref->blockBuffer + 64));
    uint32_t fileBits = PxStorageBits(ref->fileFormat);
    uint32_t space = inSpec->ColorSpace() ? inSpec->ColorSpace() : ref->defaultSpace;
    uint32_t format = inSpec->PixelFormat() ? inSpec->PixelFormat() : ref->defaultFormat;
    uint32_t targetBits = std::max<uint32_t>(32, PxStorageBits(format));
    // Sized for the wider of the file's and the target's pixels, and for no fewer than 32 bits a
    // pixel.
    ref->rowSize = size_t(RowBytesFor(ref->width, std::max(fileBits, targetBits))) + 64;
    ref->row = static_cast<uint8_t*>(CI_malloc(ref->handle, ref->rowSize));
    if (!ref->block || !ref->row) {
        FreeBlocks(ref);
        return CI_ERR_FAILED;
    }
    // space and format are passed by address and may come back changed, so the colour table and
    // the bitmap description below are made from their values after this call.
    if (CIS_setup_cspace_conversion(ref->handle, ref->fileSpace, ref->fileFormat,
                                    ref->hasCoefficients ? ref->coefficients : nullptr, &space, &format, nullptr,
                                    &ref->convert) < 0) {
        FreeBlocks(ref);
        return CI_ERR_FAILED;
    }
    // colour table
    COLOR_TAB256* table = nullptr;
    uint32_t components = cspace2components(space) + ((space & kCSpaceAlpha) ? 1 : 0);
    // Single-component pixels of up to 8 bits are described by a table, gray ones included. ref
    // keeps no pointer to it: it goes out through outBitmap, so a failure after this point has to
    // release it here.
    if (PxComponents(ref->fileFormat) == 1 && ref->bits <= 8) {
        uint32_t entries = 1u << ref->bits;
        table = NewColorTable(ref->handle, entries, space, components);
        if (!table) {
            FreeBlocks(ref);
            return CI_ERR_FAILED;
        }
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        uint16_t indexed = 0;
        Tiff().GetField(tif, TIFFTAG_INDEXED, &indexed);
        if (ref->photometric == PHOTOMETRIC_PALETTE || indexed) {
            if (!Tiff().GetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
                CI_mfree(ref->handle, table);
                FreeBlocks(ref);
                return CI_ERR_FAILED;
            }
            // Some files hold 8-bit values in the 16-bit colour map. If no entry exceeds 255 the
            // map is taken as such and scaled by 257, so that 255 becomes 65535; one larger value
            // anywhere leaves the whole map unscaled. This is why all entries are looked at first.
            bool sixteen = false;
            for (uint32_t k = 0; k < entries; ++k) sixteen |= red[k] > 255 || green[k] > 255 || blue[k] > 255;
            auto wide = [sixteen](uint16_t v) { return sixteen ? v : uint16_t(v * 257); };
            for (uint32_t k = 0; k < entries; ++k)
                table->entries[k] = COLOR_ENTRY{uint16_t(k), wide(red[k]), wide(green[k]), wide(blue[k])};
        } else {
            // An even gray ramp up to full white. For 2 bits there are 4 entries and the step is
            // 255 / 3 * 257 = 21845, so entry 3 is 65535. The division is exact for 1, 2, 4 and 8
            // bits.
            uint32_t step = entries > 1 ? 255 / (entries - 1) * 257 : 0;
            for (uint32_t k = 0; k < entries; ++k) {
                uint16_t l = uint16_t(k * step);
                if (ref->photometric == PHOTOMETRIC_MINISWHITE) l = uint16_t(65535 - l);
                table->entries[k] = COLOR_ENTRY{uint16_t(k), l, l, l};
            }
        }
    }
    *outBitmap = _gcbitmap();
    outBitmap->rowBytes = RowBytesFor(ref->width, PxStorageBits(format), 256);
    outBitmap->depth = PxStorageBits(format);
    outBitmap->pixelFormat = format;
    outBitmap->right = int32_t(ref->width);
    outBitmap->bottom = int32_t(ref->height);
    outBitmap->colorTable = table;
    outBitmap->colorSpace = space;
    return CI_OK;
}

// Spreads packed data units into three bytes a pixel by repeating each unit's Cb and Cr over all
// its pixels, without smoothing. A unit is h * v luma bytes followed by one Cb and one Cr. The
// output rows are inWide * 3 bytes apart, which must agree with the rowStride set for expanded
// blocks.
void upsample_YCbCr(const _TIFF_REF* ref, const uint8_t* inUnits, uint32_t inWide, uint32_t inRows,
                    uint8_t* outPixels) {
    uint32_t h = ref->subH, v = ref->subV;
    uint32_t unitsAcross = (inWide + h - 1) / h;
    uint32_t unitRows = (inRows + v - 1) / v;
    uint32_t unitBytes = h * v + 2;
    for (uint32_t ur = 0; ur < unitRows; ++ur)
        for (uint32_t ux = 0; ux < unitsAcross; ++ux) {
            // Units lie row after row: at 2 by 2 and 50 units across, unit 2 of unit row 1 starts
            // at (50 + 2) * 6 = 312.
            const uint8_t* unit = inUnits + (size_t(ur) * unitsAcross + ux) * unitBytes;
            uint8_t cb = unit[h * v], cr = unit[h * v + 1];
            // Units at the right and bottom edges may reach beyond the area; their surplus luma is
            // skipped. With a width of 5 and h = 2 there are 3 units, and the last gives one
            // column.
            for (uint32_t dy = 0; dy < v && ur * v + dy < inRows; ++dy)
                for (uint32_t dx = 0; dx < h && ux * h + dx < inWide; ++dx) {
                    uint8_t* out = outPixels + (size_t(ur * v + dy) * inWide + ux * h + dx) * 3;
                    out[0] = unit[dy * h + dx];
                    out[1] = cb;
                    out[2] = cr;
                }
        }
}

// Divides the colours of four-component pixels by their alpha, in place. 64 at alpha 128 becomes
// 64 * 255 / 128 = 127, and a colour larger than its alpha is held at the maximum. Where alpha is
// 0 the pixel is left alone, as there is nothing to divide by.
void unassociate_colors(_TIFF_REF* ref, uint8_t* ioRow) {
    if (ref->bits == 8) {
        for (uint32_t x = 0; x < ref->width; ++x) {
            uint8_t* p = ioRow + 4 * x;
            if (p[3])
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min(255u, p[c] * 255u / p[3]));
        }
    } else {
        for (uint32_t x = 0; x < ref->width; ++x) {
            uint8_t* p = ioRow + 8 * x;
            // The bytes are read as big-endian, so SwapSixteen must have run on the row.
            uint32_t a = uint32_t(p[6]) << 8 | p[7];
            if (a)
                for (int c = 0; c < 3; ++c) {
                    // The largest product, 65535 * 65535 = 4294836225, still fits in 32 unsigned
                    // bits.
                    uint32_t v = std::min(65535u, (uint32_t(p[2 * c]) << 8 | p[2 * c + 1]) * 65535u / a);
                    p[2 * c] = uint8_t(v >> 8), p[2 * c + 1] = uint8_t(v);
                }
        }
    }
}

// TIFF stores a and b as signed numbers, the ICC form as offset ones. Flipping the top bit
// converts between them: 0 becomes 0x80 and -128 (0x80) becomes 0. L is the same in both. For 16
// bits the high byte comes first, so this too needs the swapped row.
void convert_Lab_CIE2ICC(_TIFF_REF* ref, uint8_t* ioRow) {
    for (uint32_t x = 0; x < ref->width; ++x) {
        if (ref->bits == 8) {
            ioRow[3 * x + 1] ^= 0x80;
            ioRow[3 * x + 2] ^= 0x80;
        } else {
            ioRow[6 * x + 2] ^= 0x80;
            ioRow[6 * x + 4] ^= 0x80;
        }
    }
}

// Reads the strip or the row of tiles holding inRow.
bool FillBlock(_TIFF_REF* ref, uint32_t inRow) {
    TIFF* tif = ref->tif;
    uint32_t planes = ref->planar == PLANARCONFIG_SEPARATE ? ref->samples : 1;
    // The first row of the block: with 32 rows a block, row 70 gives 70 / 32 * 32 = 64.
    uint32_t first = inRow / ref->rowsPerBlock * ref->rowsPerBlock;
    if (ref->tiled) {
        uint32_t across = (ref->width + ref->tileWidth - 1) / ref->tileWidth;
        for (uint32_t p = 0; p < planes; ++p)
            for (uint32_t t = 0; t < across; ++t) {
                // The block holds all tiles of plane 0, then those of plane 1, and so on;
                // AssembleRow computes the same positions. With 4 tiles across, tile 2 of plane 1
                // is at place 6.
                uint8_t* into = ref->block + (size_t(p) * across + t) * ref->tileSpacing;
                ttile_t tile = Tiff().ComputeTile(tif, t * ref->tileWidth, first, 0, uint16_t(p));
                if (Tiff().ReadEncodedTile(tif, tile, ref->expandYCbCr ? ref->units : into, tmsize_t(ref->blockSize)) <
                    0)
                    return false;
                if (ref->expandYCbCr) upsample_YCbCr(ref, ref->units, ref->tileWidth, ref->rowsPerBlock, into);
            }
    } else {
        for (uint32_t p = 0; p < planes; ++p) {
            uint8_t* into = ref->expandYCbCr ? ref->units : ref->block + size_t(p) * ref->blockSize;
            if (Tiff().ReadEncodedStrip(tif, Tiff().ComputeStrip(tif, first, uint16_t(p)), into,
                                        tmsize_t(ref->blockSize)) < 0)
                return false;
        }
        // The last strip may be short: at a height of 100 and 32 rows a strip, the one starting at
        // row 96 has only 4 rows to expand.
        if (ref->expandYCbCr)
            upsample_YCbCr(ref, ref->units, ref->width, std::min(ref->rowsPerBlock, ref->height - first), ref->block);
    }
    // Set only when everything has been read, since it tells TIFF_decompress_image_bm_read which
    // rows the block can serve.
    ref->blockFirstRow = first;
    return true;
}

// Assembles file row inRow (contiguous samples) into ref->row.
void AssembleRow(_TIFF_REF* ref, uint32_t inRow) {
    uint32_t within = inRow - ref->blockFirstRow;
    uint32_t planes = ref->planar == PLANARCONFIG_SEPARATE ? ref->samples : 1;
    // Below 8 bits this is 0, but get_color_space takes several samples only at 8 or 16 bits, so
    // the planar branch, the one place it is used, sees 1 or 2.
    uint32_t bytesPerSample = ref->bits / 8;
    size_t fileRowBytes = RowBytesFor(ref->width, PxStorageBits(ref->fileFormat), 8);
    if (planes == 1) {
        if (ref->tiled) {
            uint32_t across = (ref->width + ref->tileWidth - 1) / ref->tileWidth;
            uint64_t bitsPerPixel = PxStorageBits(ref->fileFormat);
            for (uint32_t t = 0; t < across; ++t) {
                // The last tile usually reaches past the picture: at a width of 1000 and tiles of
                // 256, tile 3 contributes 1000 - 768 = 232 pixels.
                uint32_t pixels = std::min(ref->tileWidth, ref->width - t * ref->tileWidth);
                size_t bytes = size_t((uint64_t(pixels) * bitsPerPixel + 7) / 8);
                std::memcpy(ref->row + size_t(uint64_t(t) * ref->tileWidth * bitsPerPixel / 8),
                            ref->block + t * ref->tileSpacing + within * ref->rowStride, bytes);
            }
        } else {
            std::memcpy(ref->row, ref->block + within * ref->rowStride, fileRowBytes);
        }
    } else {
        // planar: interleave the planes (8 or 16 bits a sample)
        uint32_t across = ref->tiled ? (ref->width + ref->tileWidth - 1) / ref->tileWidth : 1;
        for (uint32_t x = 0; x < ref->width; ++x) {
            uint32_t t = ref->tiled ? x / ref->tileWidth : 0;
            uint32_t column = ref->tiled ? x - t * ref->tileWidth : x;
            for (uint32_t p = 0; p < planes; ++p) {
                const uint8_t* plane =
                    ref->block + (size_t(p) * across + t) * ref->tileSpacing + within * ref->rowStride;
                std::memcpy(ref->row + (size_t(x) * planes + p) * bytesPerSample,
                            plane + size_t(column) * bytesPerSample, bytesPerSample);
            }
        }
    }
    // The swap comes first because both steps after it expect the high byte of a 16-bit sample in
    // front.
    if (ref->bits == 16) SwapSixteen(ref->row, fileRowBytes);
    if (ref->convertLab) convert_Lab_CIE2ICC(ref, ref->row);
    if (ref->unpremultiply) unassociate_colors(ref, ref->row);
}

// Delivers the next rows in the client's form and returns how many were done, which may be fewer
// than asked: at the end of the picture, on a failed block, or when the progress callback stops
// it. The position advances by that count alone.
int32_t TIFF_decompress_image_bm_read(CodecState inState, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->block || inRows <= 0) return 0;
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), ref->height - ref->rowsDelivered);
    ref->progressInfo.rows = n;
    ref->progressInfo.rowsDone = 0;
    if (ReportProgress(ref->progress, &ref->progressInfo) < 0) return 0;
    size_t fileRowBytes = RowBytesFor(ref->width, PxStorageBits(ref->fileFormat), 8);
    const uint32_t done = DeliverRows(ref->progress, &ref->progressInfo, n, [&](uint32_t i) {
        uint32_t row = ref->rowsDelivered + i;
        // The block is kept between rows and between calls, so a strip or row of tiles is decoded
        // once while reading runs downwards.
        if (ref->blockFirstRow == 0xFFFFFFFF || row < ref->blockFirstRow ||
            row >= ref->blockFirstRow + ref->rowsPerBlock) {
            if (!FillBlock(ref, row)) {
                // A failed read may have overwritten part of the block, so its old rows must not
                // be served again.
                ref->blockFirstRow = 0xFFFFFFFF;
                return false;
            }
        }
        AssembleRow(ref, row);
        PxConvertRow(ref->convert, outPixels + size_t(i) * inRowBytes, ref->row, fileRowBytes);
        return true;
    });
    ref->rowsDelivered += done;
    return int32_t(done);
}

// Moves the position without decoding; the next read loads whatever block it needs. Mode 1 moves
// by inRow and returns the distance moved, modes 0 and 2 go to row inRow and return the row
// reached. In a picture of 100 rows at row 40, mode 1 with 100 returns 60 and mode 0 with 150
// returns 100.
int32_t TIFF_decompress_image_bm_seek(CodecState inState, int32_t inRow, int32_t inMode) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    int64_t base, distance;
    switch (inMode) {
        case 1: base = 0, distance = inRow; break;
        case 0:
        case 2: base = ref->rowsDelivered, distance = int64_t(inRow) - ref->rowsDelivered; break;
        default: return CI_ERR_SEEK_MODE;
    }
    // Backward moves restart from row 0, with base lowered so that the result keeps its meaning.
    // From row 40, mode 1 with -5 gives target 35 and base -40, and returns -5. A move above the
    // top stops at row 0.
    if (distance < 0) {
        int64_t target = std::max<int64_t>(distance + ref->rowsDelivered, 0);
        base -= ref->rowsDelivered;
        ref->rowsDelivered = 0;
        distance = target;
    }
    distance = std::min<int64_t>(distance, ref->height - ref->rowsDelivered);
    ref->rowsDelivered += uint32_t(distance);
    return int32_t(base + distance);
}

int32_t TIFF_decompress_image_bm_end(CodecState inState) {
    FreeBlocks(static_cast<_TIFF_REF*>(inState));
    return CI_OK;
}

int32_t TIFF_decompress_image_end(CodecState inState) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    // A sub-image may have been selected for reading, so the main directory is restored.
    if (ref->tif) Tiff().SetSubDirectory(ref->tif, ref->currentDirectory);
    return CI_OK;
}

int32_t TIFF_get_color_profile(CodecState inState, uint8_t** outProfile, uint32_t* outSecond) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (outSecond) *outSecond = 0;
    uint32_t length = 0;
    void* data = nullptr;
    if (!ref->tif || !Tiff().GetField(ref->tif, TIFFTAG_ICCPROFILE, &length, &data) || !data || length < 4)
        return CI_ERR_NO_PROFILE;
    // An ICC profile begins with its own size, big-endian. The smaller of that and the tag's
    // length is copied, so padding is dropped and the copy never reads past the tag's data.
    uint32_t size = std::min<uint32_t>(BigEndian32(static_cast<uint8_t*>(data)), length);
    auto* copy = static_cast<uint8_t*>(CI_malloc(ref->handle, size));
    if (!copy) return CI_ERR_FAILED;
    // The library's data last only as long as the directory is loaded, so the caller gets its own
    // copy, allocated through the handle.
    std::memcpy(copy, data, size);
    *outProfile = copy;
    return CI_OK;
}

// Returns the index of the last sub-image, counting from the first, before one that is smaller
// than the request in either direction. With squares of 4000, 2000 and 1000 and a request of 800
// the answer is 3. The answer 0, the main image, is given at once unless the full size exceeds the
// request both ways.
int32_t TIFF_get_best_bitmap_size(CodecState inState, uint32_t inWidth, uint32_t inHeight) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (ref->imageCount < 2 || !(ref->fullWidth > inWidth && ref->fullHeight > inHeight)) return 0;
    int32_t best = 0;
    for (uint32_t i = 1; i < ref->imageCount; ++i) {
        uint32_t w = 0, h = 0;
        if (!Tiff().SetSubDirectory(ref->tif, ref->directories[i])) break;
        Tiff().GetField(ref->tif, TIFFTAG_IMAGEWIDTH, &w);
        Tiff().GetField(ref->tif, TIFFTAG_IMAGELENGTH, &h);
        if (w < inWidth || h < inHeight) break;
        best = int32_t(i);
    }
    // The search moved the library to other directories, and later calls expect the main one.
    Tiff().SetSubDirectory(ref->tif, ref->currentDirectory);
    return best;
}

// The writer's tile width and tile (or strip) length.
int32_t TIFF_set_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs) {
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (inKey != CodecCode("tiff")) return CI_ERR_SET_PRIVATE_KEY;
    if (inSelector != 1) return CI_ERR_SET_PRIVATE;
    uint32_t width = va_arg(inArgs, uint32_t), length = va_arg(inArgs, uint32_t);
    // TIFF tile widths are multiples of 16, so the width is rounded up: 100 becomes 112. Anything
    // above 512 becomes 512, 1 to 16 end up as 32, and 0 stays 0.
    width = width > 512 ? 512 : (width + 15) / 16 * 16;
    if (width == 16) width = 32;
    // The length is only bounded, not rounded to 16: 1 to 3 become 4, 200 stays 200, and 0 stays
    // 0.
    length = length > 512 ? 512 : length >= 1 && length <= 3 ? 4 : length;
    ref->privateTileWidth = width;
    ref->privateTileLength = length;
    return CI_OK;
}

}  // namespace tiffcodec
