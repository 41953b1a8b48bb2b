// The PNG reader: the image's description, rows in the client's form (interlaced images
// decoded whole first), transparency and background, and the colour profile from the file's
// gamma and chromaticities when it has no ICC profile.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "media/codecs/PNGCodecRef.h"

namespace pngcodec {

// Any reader left from an earlier image is dropped first, so the call can be repeated. When the
// colour type or size is refused, the new reader is destroyed before the error is returned.
int32_t PNG_decompress_image_start(CodecState inState, CODEC_IMAGE_INFO* outInfo) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    DestroyRead(ref);
    // This must come before StartRead, which consumes header bytes; PNG_decompress_first_line
    // returns to this position.
    ref->imageStart = CodecTell(&ref->stream);
    int32_t result = StartRead(ref);
    if (result != CI_OK) return result;
    if (!MapColorType(ref)) {
        DestroyRead(ref);
        return CI_ERR_CONVERSION;
    }
    ref->width = png_get_image_width(ref->png, ref->info);
    ref->height = png_get_image_height(ref->png, ref->info);
    // Rows stream one at a time, so only the sides are capped here; an interlaced image,
    // which is kept whole while its passes arrive, meets the pixel cap when it starts.
    if (ref->width < 1 || ref->height < 1 || ref->width > kCodecMaxSide || ref->height > kCodecMaxSide) {
        DestroyRead(ref);
        return CI_ERR_UNSUPPORTED;
    }
    // Becomes the default for a bitmap start whose spec names no colour space.
    ref->space = ref->fileSpace;
    // A null outInfo is accepted; the image is started all the same.
    if (outInfo) {
        *outInfo = CODEC_IMAGE_INFO();
        outInfo->colorSpace = ref->fileSpace;
        outInfo->pixelFormat = ref->fileFormat;
        png_uint_32 xPixels = 0, yPixels = 0;
        int unit = 0;
        if (png_get_pHYs(ref->png, ref->info, &xPixels, &yPixels, &unit)) {
            if (unit == PNG_RESOLUTION_METER) {
                // Pixels per metre become whole dots per inch in the upper 16 bits: 2835 * 254 /
                // 10000 gives 72, stored as 72 << 16. The division happens before the shift, so
                // the fraction bits are zero.
                outInfo->hRes = int32_t(uint64_t(xPixels) * 254 / 10000 << 16);
                outInfo->vRes = int32_t(uint64_t(yPixels) * 254 / 10000 << 16);
            } else {
                // Without a unit the two numbers only give a pixel aspect ratio, so they are
                // stored negated to stand apart from real resolutions. The cap keeps the value
                // within int32_t before the sign changes.
                outInfo->hRes = -int32_t(std::min<png_uint_32>(xPixels, 0x7FFFFFFF));
                outInfo->vRes = -int32_t(std::min<png_uint_32>(yPixels, 0x7FFFFFFF));
            }
        }
        outInfo->width = outInfo->width2 = ref->width;
        outInfo->height = outInfo->height2 = ref->height;
    }
    return CI_OK;
}

// The transparent colour of an image without alpha but with tRNS.
void ChooseTransparent(_PNG_REF* ref, COLOR_TAB256* ioTable) {
    // Cleared first, so an image without a transparent colour does not report the previous one's.
    ref->hasTransparent = false;
    if (ref->fileSpace & kCSpaceAlpha || !png_get_valid(ref->png, ref->info, PNG_INFO_tRNS)) return;
    png_bytep alpha = nullptr;
    int count = 0;
    png_color_16p color = nullptr;
    png_get_tRNS(ref->png, ref->info, &alpha, &count, &color);
    int type = png_get_color_type(ref->png, ref->info);
    uint32_t depth = png_get_bit_depth(ref->png, ref->info);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int paletteCount = 0;
        png_get_PLTE(ref->png, ref->info, &palette, &paletteCount);
        // A single key colour can stand for only one entry, so the first one that is not fully
        // opaque is taken: alphas 255, 0, 128 give index 1. The alpha list may be shorter than the
        // palette, hence both limits on the loop.
        int index = -1;
        for (int i = 0; i < count && i < paletteCount; ++i) {
            if (alpha[i] < 255) {
                index = i;
                break;
            }
        }
        if (index < 0) return;
        COLOR_ENTRY entries[256];
        uint32_t n;
        // When the client's table covers the whole palette, its colours are the ones to compare
        // against; otherwise the file's palette is widened to 16 bits. The cap of 256 matches the
        // size of the local array.
        if (ioTable && ioTable->count >= uint32_t(paletteCount)) {
            n = std::min<uint32_t>(ioTable->count, 256);
            std::memcpy(entries, ioTable->entries, n * sizeof(COLOR_ENTRY));
        } else {
            n = uint32_t(paletteCount);
            for (uint32_t i = 0; i < n; ++i)
                entries[i] = COLOR_ENTRY{uint16_t(i), uint16_t(palette[i].red * 257), uint16_t(palette[i].green * 257),
                                         uint16_t(palette[i].blue * 257)};
        }
        MakeTransparentUnique(entries, n, uint32_t(index));
        // The key entry may have been altered just above, so it is written back to keep the
        // client's table and the reported colour the same.
        if (ioTable && uint32_t(index) < ioTable->count) ioTable->entries[index] = entries[index];
        ref->transparent = entries[index];
        ref->hasTransparent = true;
    } else if (type == PNG_COLOR_TYPE_RGB && color) {
        // The samples in tRNS use the file's bit depth, so each is widened: 8-bit 0x80 becomes
        // 0x8080.
        ref->transparent =
            COLOR_ENTRY{0, Widen(color->red, depth), Widen(color->green, depth), Widen(color->blue, depth)};
        ref->hasTransparent = true;
    } else if (type == PNG_COLOR_TYPE_GRAY && color) {
        uint16_t g = Widen(color->gray, depth);
        ref->transparent = COLOR_ENTRY{0, g, g, g};
        ref->hasTransparent = true;
    }
}

// Settles the conversion, then the colour table, then the buffers, and only then starts the rows.
// Each later failure has to undo the table and the conversion made before it. On success the table
// is handed to the client through outBitmap.
int32_t PNG_decompress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* outBitmap) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (!ref->png) return CI_ERR_UNSUPPORTED;
    // Zero in the spec leaves the choice to the codec: the image's own space and the default
    // format.
    uint32_t space = inSpec->ColorSpace() ? inSpec->ColorSpace() : ref->space;
    uint32_t format = inSpec->PixelFormat() ? inSpec->PixelFormat() : ref->defaultFormat;
    PxReleaseConversion(ref->handle, &ref->convert);
    // Space and format are passed by address, so everything below works from the values that come
    // back, not from those requested.
    if (CIS_setup_cspace_conversion(ref->handle, ref->fileSpace, ref->fileFormat, nullptr, &space, &format, nullptr,
                                    &ref->convert) < 0)
        return CI_ERR_CONVERSION;
    uint32_t bits = PxStorageBits(format);
    ref->targetBits = bits;
    COLOR_TAB256* table = nullptr;
    uint32_t components = cspace2components(space) + ((space & kCSpaceAlpha) ? 1 : 0);
    // One component per pixel means palette indexes or grey levels, which need a table with an
    // entry for each pixel value: 4 data bits give 16 entries. The cap of 16 bits limits it to
    // 65536.
    if (PxComponents(format) == 1) {
        uint32_t entries = 1u << std::min<uint32_t>(PxDataBits(format), 16);
        table = NewColorTable(ref->handle, entries, space, components);
        if (!table) {
            PxReleaseConversion(ref->handle, &ref->convert);
            return CI_ERR_FAILED;
        }
        int type = png_get_color_type(ref->png, ref->info);
        if (type == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int count = 0;
            png_get_PLTE(ref->png, ref->info, &palette, &count);
            // Multiplying by 257 spreads 8 bits over 16, so 255 becomes 65535 and 128 becomes
            // 32896. The smaller of the two counts keeps the loop inside both the palette and the
            // table.
            for (uint32_t k = 0; k < std::min<uint32_t>(uint32_t(count), entries); ++k)
                table->entries[k] = COLOR_ENTRY{uint16_t(k), uint16_t(palette[k].red * 257),
                                                uint16_t(palette[k].green * 257), uint16_t(palette[k].blue * 257)};
        } else {
            for (uint32_t k = 0; k < entries; ++k) {
                // An even ramp from black to white: four entries give 0, 21845, 43690 and 65535.
                // The test on entries keeps the divisor from being zero.
                uint16_t l = uint16_t(entries > 1 ? uint64_t(k) * 65535 / (entries - 1) : 0);
                table->entries[k] = COLOR_ENTRY{uint16_t(k), l, l, l};
            }
        }
        // With an alpha space, the index field of each entry carries its alpha instead of its
        // position. Entries past the end of the tRNS list are opaque, as PNG defines, and get
        // 0xFFFF.
        if (space & kCSpaceAlpha) {
            png_bytep alpha = nullptr;
            int count = 0;
            png_color_16p color = nullptr;
            if (png_get_tRNS(ref->png, ref->info, &alpha, &count, &color) && alpha) {
                for (uint32_t k = 0; k < entries; ++k)
                    table->entries[k].index = k < uint32_t(count) ? uint16_t(alpha[k] * 257) : 0xFFFF;
            }
        }
    } else {
        table = NewColorTable(ref->handle, 0, space, components);
    }
    // Has to follow the filling of the table, because it reads the finished colours and may change
    // one of them.
    ChooseTransparent(ref, table);

    bool interlaced = png_get_interlace_type(ref->png, ref->info) == PNG_INTERLACE_ADAM7;
    if (interlaced && !CodecSizeAllowed(ref->width, ref->height)) {
        CI_mfree(ref->handle, table);
        PxReleaseConversion(ref->handle, &ref->convert);
        return CI_ERR_UNSUPPORTED;
    }
    ref->passes = interlaced ? 7 : 1;
    ref->fileRowBytes = uint32_t(png_get_rowbytes(ref->png, ref->info));
    ref->rowsDelivered = 0;
    // Releases the buffers of an earlier bitmap start before their pointers are replaced.
    FreeBuffers(ref);
    uint32_t fileBits = PxStorageBits(ref->fileFormat);
    // Sized for the wider of the file's and the client's pixels, with eight spare pixels and 16
    // spare bytes. A width of 100 with 24-bit file and 32-bit target pixels gives 108 * 32 bits,
    // or 432 bytes, plus 16, so 448. The product is formed in 64 bits so it cannot wrap.
    uint64_t rowBufferBytes = (uint64_t(ref->width + 8) * std::max(fileBits, bits) + 7) / 8 + 16;
    ref->rowBuffer = static_cast<uint8_t*>(CI_malloc(ref->handle, size_t(rowBufferBytes)));
    if (!ref->rowBuffer) {
        CI_mfree(ref->handle, table);
        PxReleaseConversion(ref->handle, &ref->convert);
        return CI_ERR_FAILED;
    }
    // Every pass of an interlaced image fills in the rows decoded so far, so the file form
    // of the whole image is kept while the passes arrive.
    if (!StartImage(ref, interlaced)) {
        CI_mfree(ref->handle, table);
        PxReleaseConversion(ref->handle, &ref->convert);
        DestroyRead(ref);
        return CI_ERR_UNSUPPORTED;
    }

    ref->left = ref->top = 0;
    png_int_32 offX = 0, offY = 0;
    int unit = 0;
    // An offset in pixels is used directly. One in micrometres needs a resolution per metre: 25400
    // at 2835 pixels per metre is 72.009, truncated to 72. Without such a resolution the image
    // stays at 0, 0.
    if (png_get_oFFs(ref->png, ref->info, &offX, &offY, &unit)) {
        if (unit == PNG_OFFSET_PIXEL) {
            ref->left = offX, ref->top = offY;
        } else {
            png_uint_32 xPixels = 0, yPixels = 0;
            int resUnit = 0;
            if (png_get_pHYs(ref->png, ref->info, &xPixels, &yPixels, &resUnit) && resUnit == PNG_RESOLUTION_METER) {
                ref->left = int32_t(int64_t(offX) * xPixels / 1000000);
                ref->top = int32_t(int64_t(offY) * yPixels / 1000000);
            }
        }
    }
    *outBitmap = _gcbitmap();
    outBitmap->rowBytes = RowBytesFor(ref->width, bits, 256);
    outBitmap->depth = bits;
    outBitmap->pixelFormat = format;
    outBitmap->left = ref->left;
    outBitmap->top = ref->top;
    // The right and bottom edges are exclusive: left 72 and width 100 give right 172.
    outBitmap->right = int32_t(ref->left + int64_t(ref->width));
    outBitmap->bottom = int32_t(ref->top + int64_t(ref->height));
    outBitmap->colorTable = table;
    outBitmap->colorSpace = space;
    return CI_OK;
}

// Decodes every pass of an interlaced image into the file-form buffer. With a destination,
// each pass is converted out after it completes (display mode widens each pixel to its
// block), with the callback before each pass and after each row.
bool DecodeInterlaced(_PNG_REF* ref, uint8_t* ioDestination, int32_t inRowBytes, bool* outStopped) {
    // False means that memory or a row failed. A stop by the callback returns true with outStopped
    // set, so callers must clear outStopped beforehand and test both. In either case
    // interlaceDecoded stays false.
    size_t total = size_t(ref->fileRowBytes) * ref->height;
    if (!ref->interlaceBuffer) {
        ref->interlaceBuffer = static_cast<uint8_t*>(CI_malloc(ref->handle, total));
        if (!ref->interlaceBuffer) return false;
        // Early passes cover only some pixels, and with a destination the whole image is converted
        // after each pass, so pixels not yet decoded must hold a defined value.
        std::memset(ref->interlaceBuffer, 0, total);
    }
    uint8_t* rows = ref->interlaceBuffer;
    for (int pass = 0; pass < 7; ++pass) {
        if (ioDestination) {
            ref->progressInfo.passes = 7;
            ref->progressInfo.pass = uint8_t(pass + 1);
            ref->progressInfo.rowsDone = 0;
            if (ReportProgress(ref->progress, &ref->progressInfo) < 0) {
                *outStopped = true;
                return true;
            }
        }
        // Each pass goes over all the rows and hands ReadRow the same memory again, so the pixels
        // of earlier passes are there to be added to.
        for (uint32_t y = 0; y < ref->height; ++y) {
            uint8_t* row = rows + size_t(y) * ref->fileRowBytes;
            if (!ReadRow(ref, row, ioDestination && ref->display ? row : nullptr)) return false;
        }
        // Without a destination there is neither conversion nor progress callback, so outStopped
        // cannot be set on that path.
        if (!ioDestination) continue;
        for (uint32_t y = 0; y < ref->height; ++y) {
            // Converting from a copy leaves the file-form pixels in place for the next pass and
            // for later reads after a rewind.
            std::memcpy(ref->rowBuffer, rows + size_t(y) * ref->fileRowBytes, ref->fileRowBytes);
            PxConvertRow(ref->convert, ioDestination + size_t(y) * inRowBytes, ref->rowBuffer, ref->fileRowBytes);
            ref->progressInfo.rowsDone = y + 1;
            if (ReportProgress(ref->progress, &ref->progressInfo) < 0) {
                *outStopped = true;
                return true;
            }
        }
    }
    // The result is not used, because every row has already been decoded by now.
    ReadEnd(ref);
    ref->interlaceDecoded = true;
    return true;
}

// Returns the number of rows delivered, which may be fewer than asked. It is 0 when nothing is
// ready, when the count is not positive or when the callback stops the start; a negative code is
// returned only when the interlace buffer cannot be allocated.
int32_t PNG_decompress_image_bm_read(CodecState inState, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (!ref->png || !ref->rowBuffer || inRows <= 0) return 0;
    // Clipped to the rows left: at height 100 with 90 delivered, a request for 20 becomes 10.
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), ref->height - ref->rowsDelivered);
    ref->progressInfo.delivering = 1;
    ref->progressInfo.passes = 1;
    ref->progressInfo.pass = 1;
    ref->progressInfo.rows = n;
    ref->progressInfo.rowsDone = 0;
    if (ref->passes == 1) {
        // A refusal before the first row leaves no rows to deliver, so the stream does not move.
        if (ReportProgress(ref->progress, &ref->progressInfo) < 0) n = 0;
        const uint32_t done = DeliverRows(ref->progress, &ref->progressInfo, n, [&](uint32_t i) {
            if (!ReadRow(ref, ref->rowBuffer, nullptr)) return false;
            PxConvertRow(ref->convert, outPixels + size_t(i) * inRowBytes, ref->rowBuffer, ref->fileRowBytes);
            return true;
        });
        // Once the last row is out, the rest of the file is read as well. The sum is needed
        // because rowsDelivered is updated only on the next line.
        if (ref->rowsDelivered + done == ref->height) ReadEnd(ref);
        ref->rowsDelivered += done;
        return int32_t(done);
    }
    if (!ref->interlaceDecoded) {
        // A request for the whole image from the top decodes straight into the client's memory, so
        // each pass can be seen as it arrives. Any smaller request must wait for the full decode,
        // and progress then counts two passes: decoding and delivery.
        if (n == ref->height && ref->rowsDelivered == 0) {
            bool stopped = false;
            if (!DecodeInterlaced(ref, outPixels, inRowBytes, &stopped) || stopped) return 0;
            ref->rowsDelivered = n;
            return int32_t(n);
        }
        ref->progressInfo.passes = 2;
        bool stopped = false;
        if (!DecodeInterlaced(ref, nullptr, 0, &stopped)) {
            // DecodeInterlaced fails with a null buffer only when the allocation failed; a failed
            // row leaves the buffer in place and reports no rows instead.
            if (!ref->interlaceBuffer) return CI_ERR_FAILED;
            return 0;
        }
        ref->progressInfo.pass = 2;
    }
    ref->progressInfo.rowsDone = 0;
    if (ReportProgress(ref->progress, &ref->progressInfo) < 0) n = 0;
    const uint32_t done = DeliverRows(ref->progress, &ref->progressInfo, n, [&](uint32_t i) {
        // rowsDelivered stays fixed until the loop is over, so i counts from it: with 10
        // delivered, i = 3 takes row 13.
        const uint8_t* source = ref->interlaceBuffer + size_t(ref->rowsDelivered + i) * ref->fileRowBytes;
        std::memcpy(ref->rowBuffer, source, ref->fileRowBytes);
        PxConvertRow(ref->convert, outPixels + size_t(i) * inRowBytes, ref->rowBuffer, ref->fileRowBytes);
        return true;
    });
    ref->rowsDelivered += done;
    return int32_t(done);
}

// Back to row 0: with the decoded buffer only the position; otherwise the stream goes back
// to the image's start and the header is read again.
int32_t PNG_decompress_first_line(_PNG_REF* ref) {
    if (ref->rowsDelivered == 0) return CI_OK;
    if (ref->interlaceDecoded) {
        ref->rowsDelivered = 0;
        return CI_OK;
    }
    // The seek is relative to the current position: an image that began at 0 with the stream now
    // at 5000 needs -5000. Any result other than the requested distance counts as failure.
    int64_t distance = ref->imageStart - CodecTell(&ref->stream);
    if (CodecSeek(&ref->stream, distance, 1) != distance) return CI_ERR_SEEK;
    // The stream must already be back at the image's start here, since StartRead parses from
    // wherever it stands. The conversion and the row buffer are not rebuilt, as later reads go on
    // using them.
    DestroyRead(ref);
    int32_t result = StartRead(ref);
    if (result != CI_OK) return result;
    if (!StartImage(ref, ref->passes == 7)) {
        DestroyRead(ref);
        return CI_ERR_UNSUPPORTED;
    }
    // DecodeInterlaced allocates and clears the buffer only when the pointer is null, so a partly
    // decoded one is dropped here to begin afresh.
    CI_mfree(ref->handle, ref->interlaceBuffer);
    ref->interlaceBuffer = nullptr;
    ref->rowsDelivered = 0;
    return CI_OK;
}

int32_t PNG_decompress_image_bm_seek(CodecState inState, int32_t inRow, int32_t inMode) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (!ref->png) return CI_ERR_FAILED;
    int64_t distance, base;
    // Mode 0 takes a row in coordinates that include the image's top, mode 1 a move from the
    // current row, mode 2 a row counted from the image's first. The return value is base +
    // distance: with top 10 and 20 rows delivered, mode 0 to row 45 has base 30 and distance 15,
    // and returns 45.
    switch (inMode) {
        case 0: base = int64_t(ref->rowsDelivered) + ref->top, distance = inRow - base; break;
        case 1: base = 0, distance = inRow; break;
        case 2: base = ref->rowsDelivered, distance = int64_t(inRow) - ref->rowsDelivered; break;
        default: return CI_ERR_SEEK_MODE;
    }
    // Going back means restarting at row 0 and moving forward to the target. In mode 2 with 50
    // rows delivered, row 20 gives distance -30, target 20 and base 0, so 20 is returned. The base
    // must be adjusted before the rewind resets rowsDelivered. Targets above the first row stop at
    // 0.
    if (distance < 0) {
        int64_t target = distance + ref->rowsDelivered;
        base -= ref->rowsDelivered;
        distance = std::max<int64_t>(target, 0);
        int32_t result = PNG_decompress_first_line(ref);
        if (result != CI_OK) return result;
    }
    // A seek beyond the end stops after the last row, and the return value reflects the shortened
    // distance.
    distance = std::min<int64_t>(distance, ref->height - ref->rowsDelivered);
    // With the whole image decoded in memory, moving is only a matter of the counter.
    if (ref->passes == 7) {
        if (!ref->interlaceDecoded) {
            bool stopped = false;
            if (!DecodeInterlaced(ref, nullptr, 0, &stopped)) return 0;
        }
        ref->rowsDelivered += uint32_t(distance);
        return int32_t(base + distance);
    }
    int64_t skipped = 0;
    // A row can be decompressed only after those before it, so skipped rows are decoded into the
    // row buffer and not converted.
    for (; skipped < distance; ++skipped) {
        if (!ReadRow(ref, ref->rowBuffer, nullptr)) return 0;
    }
    ref->rowsDelivered += uint32_t(skipped);
    return int32_t(base + skipped);
}

// The libpng reader stays open until image end, so the background colour and the profile can still
// be asked for.
int32_t PNG_decompress_image_bm_end(CodecState inState) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    PxReleaseConversion(ref->handle, &ref->convert);
    FreeBuffers(ref);
    return CI_OK;
}

int32_t PNG_decompress_image_end(CodecState inState) {
    DestroyRead(static_cast<_PNG_REF*>(inState));
    return CI_OK;
}

int32_t PNG_get_transparent_color(CodecState inState, COLOR_ENTRY* outColor) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    // When reading, ChooseTransparent settles this during bitmap start, so the question belongs
    // after that call.
    if (!ref->hasTransparent) return CI_ERR_NO_TRANSPARENT;
    *outColor = ref->transparent;
    return CI_OK;
}

int32_t PNG_get_background_color(CodecState inState, COLOR_ENTRY* outColor) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    png_color_16p background = nullptr;
    // Read directly from the libpng structures, so it can be answered as soon as the image is
    // started.
    if (!ref->png || !png_get_bKGD(ref->png, ref->info, &background) || !background) return CI_ERR_NO_BACKGROUND;
    int type = png_get_color_type(ref->png, ref->info);
    uint32_t depth = png_get_bit_depth(ref->png, ref->info);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(ref->png, ref->info, &palette, &count);
        // The index comes from the file, so it is checked against the palette before it is used.
        if (background->index >= count) return CI_ERR_NO_BACKGROUND;
        const png_color& c = palette[background->index];
        *outColor =
            COLOR_ENTRY{background->index, uint16_t(c.red * 257), uint16_t(c.green * 257), uint16_t(c.blue * 257)};
    } else if (type & PNG_COLOR_MASK_COLOR) {
        *outColor = COLOR_ENTRY{0, Widen(background->red, depth), Widen(background->green, depth),
                                Widen(background->blue, depth)};
    } else {
        // The grey channels are widened while the index field keeps the raw level: 4-bit 10 gives
        // index 10 and channels of 0xAAAA.
        uint16_t g = Widen(background->gray, depth);
        *outColor = COLOR_ENTRY{background->gray, g, g, g};
    }
    return CI_OK;
}

// ---- colour profiles

void Put32(uint8_t* p, uint32_t v) {
    // ICC profiles are big-endian, so the bytes are placed by shifting, whatever the host's order.
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }

// Divides the cofactors by the determinant, which is expanded along the first row. A determinant
// of zero returns false and leaves out unwritten.
bool dbl_matrix33_inverse(const double m[3][3], double out[3][3]) {
    double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (det == 0) return false;
    out[0][0] = c00 / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = c01 / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = c02 / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

// A version 2 monitor profile from gamma, white point and primaries.
uint8_t* BuildProfile(_PNG_REF* ref, double inGamma, const double inWhite[2], const double inPrimaries[3][2],
                      uint32_t inIntent) {
    static const char kDescription[] = "Generic PNG Monitor";
    constexpr uint32_t kDescLength = sizeof kDescription;  // with the terminating zero
    // desc: type, reserved, ASCII count and text, Unicode code and count and text, ScriptCode
    // code, count and a 67-byte field.
    uint32_t descSize = 12 + kDescLength + 8 + 2 * kDescLength + 3 + 67;
    // The 20 bytes of kDescription, counting the zero, make descSize 12 + 20 + 8 + 40 + 3 + 67 =
    // 150, and the total 528.
    uint32_t total = 378 + descSize;
    auto* p = static_cast<uint8_t*>(CI_malloc(ref->handle, total));
    if (!p) return nullptr;
    // Reserved fields and padding are not written below, so they depend on this clearing.
    std::memset(p, 0, total);
    Put32(p, total);
    std::memcpy(p + 4, "appl", 4);
    Put32(p + 8, 0x02000000);
    std::memcpy(p + 12, "mntr", 4);
    std::memcpy(p + 16, "RGB ", 4);
    std::memcpy(p + 20, "XYZ ", 4);
    Put16(p + 24, 1999), Put16(p + 26, 2), Put16(p + 28, 11), Put16(p + 30, 16), Put16(p + 32, 14), Put16(p + 34, 55);
    std::memcpy(p + 36, "acsp", 4);
    std::memcpy(p + 40, "APPL", 4);
    std::memcpy(p + 48, "none", 4);
    std::memcpy(p + 52, "none", 4);
    Put32(p + 64, inIntent);
    Put32(p + 68, 63189), Put32(p + 72, 65536), Put32(p + 76, 54060);
    Put32(p + 128, 9);
    // Data starts at 240, after a 128-byte header, a 4-byte count and nine 12-byte entries. The
    // offsets are repeated as plain numbers in the writes further down, so changing a length means
    // moving every later tag in both places.
    struct Tag {
        const char* name;
        uint32_t offset, length;
    } tags[9] = {{"wtpt", 240, 20}, {"rXYZ", 260, 20}, {"gXYZ", 280, 20}, {"bXYZ", 300, 20},      {"rTRC", 320, 14},
                 {"gTRC", 334, 14}, {"bTRC", 348, 14}, {"cprt", 362, 16}, {"desc", 378, descSize}};
    for (int i = 0; i < 9; ++i) {
        std::memcpy(p + 132 + 12 * i, tags[i].name, 4);
        Put32(p + 136 + 12 * i, tags[i].offset);
        Put32(p + 140 + 12 * i, tags[i].length);
    }
    // Chromaticity becomes XYZ with Y set to 1: x 0.3127 and y 0.329 give about 0.9505, 1 and
    // 1.0891. This needs a nonzero y, which the caller ensures.
    double white[3] = {inWhite[0] / inWhite[1], 1.0, (1 - inWhite[0] - inWhite[1]) / inWhite[1]};
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        m[i][0] = inPrimaries[i][0], m[i][1] = inPrimaries[i][1], m[i][2] = 1 - inPrimaries[i][0] - inPrimaries[i][1];
    double inverse[3][3];
    // Finds how strong each primary must be for the three scaled rows to add up to the white
    // point. With primaries on one line there is no solution, and the rows stay unscaled.
    if (dbl_matrix33_inverse(m, inverse)) {
        double scale[3];
        for (int j = 0; j < 3; ++j)
            scale[j] = white[0] * inverse[0][j] + white[1] * inverse[1][j] + white[2] * inverse[2][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] *= scale[i];
    }
    auto putXYZ = [&](uint32_t at, const double v[3]) {
        std::memcpy(p + at, "XYZ ", 4);
        // Values are signed 16.16 fixed point, cut rather than rounded: 0.95046 is stored as
        // 62289. Going through int32_t keeps negative values in two's complement.
        for (int k = 0; k < 3; ++k) Put32(p + at + 8 + 4 * k, uint32_t(int32_t(v[k] * 65536)));
    };
    putXYZ(240, white);
    putXYZ(260, m[0]);
    putXYZ(280, m[1]);
    putXYZ(300, m[2]);
    for (uint32_t at : {320u, 334u, 348u}) {
        std::memcpy(p + at, "curv", 4);
        Put32(p + at + 8, 1);
        // A curve with one entry is a plain exponent in 8.8 fixed point. The file's gamma is the
        // encoding exponent, so its reciprocal is stored: 1 / 0.45 * 256 gives 568.
        Put16(p + at + 12, uint16_t(1.0 / inGamma * 256));
    }
    std::memcpy(p + 362, "text", 4);
    std::memcpy(p + 370, "Unknown", 7);
    uint8_t* d = p + 378;
    std::memcpy(d, "desc", 4);
    Put32(d + 8, kDescLength);
    std::memcpy(d + 12, kDescription, kDescLength);
    uint8_t* u = d + 12 + kDescLength;
    Put32(u + 4, kDescLength);
    // The same text again as 16-bit characters; for ASCII the high byte is zero.
    for (uint32_t i = 0; i < kDescLength; ++i) Put16(u + 8 + 2 * i, uint8_t(kDescription[i]));
    uint8_t* s = u + 8 + 2 * kDescLength;
    s[2] = uint8_t(std::min<uint32_t>(kDescLength, 67));
    std::memcpy(s + 3, kDescription, kDescLength);
    return p;
}

// Tries the embedded profile first, then sRGB, then gamma together with chromaticities. The block
// returned was allocated through the codec's handle and no pointer to it is kept here, so
// releasing it falls to the caller.
int32_t PNG_get_color_profile(CodecState inState, uint8_t** outProfile, uint32_t* outSecond) {
    auto* ref = static_cast<_PNG_REF*>(inState);
    if (outSecond) *outSecond = 0;
    if (!ref->png) return CI_ERR_NO_PROFILE;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(ref->png, ref->info, &name, &compression, &profile, &length) && profile && length >= 4) {
        // The profile's first four bytes give its own size, which is why at least four are
        // required. Taking the smaller size keeps the copy inside the chunk: 600 declared in a
        // 560-byte chunk copies 560.
        uint32_t size = std::min<uint32_t>(BigEndian32(profile), length);
        auto* copy = static_cast<uint8_t*>(CI_malloc(ref->handle, size));
        if (!copy) return CI_ERR_FAILED;
        std::memcpy(copy, profile, size);
        *outProfile = copy;
        return CI_OK;
    }
    int intent = 0;
    double gamma = 0;
    double white[2], primaries[3][2];
    uint32_t profileIntent = 0;
    if (png_get_sRGB(ref->png, ref->info, &intent)) {
        static constexpr uint32_t map_intent[4] = {2, 0, 3, 1};
        profileIntent = intent >= 0 && intent <= 3 ? map_intent[intent] : 0;
        // An sRGB chunk implies these fixed values, so gAMA and cHRM are not consulted.
        gamma = 0.45;
        white[0] = 0.3127, white[1] = 0.329;
        primaries[0][0] = 0.64, primaries[0][1] = 0.33;
        primaries[1][0] = 0.3, primaries[1][1] = 0.6;
        primaries[2][0] = 0.15, primaries[2][1] = 0.06;
    } else if (png_get_gAMA(ref->png, ref->info, &gamma) &&
               png_get_cHRM(ref->png, ref->info, &white[0], &white[1], &primaries[0][0], &primaries[0][1],
                            &primaries[1][0], &primaries[1][1], &primaries[2][0], &primaries[2][1])) {
        // BuildProfile divides by both numbers. Written as negated comparisons, the tests also
        // turn away NaN.
        if (!(gamma > 0) || !(white[1] > 0)) return CI_ERR_NO_PROFILE;
    } else {
        return CI_ERR_NO_PROFILE;
    }
    uint8_t* built = BuildProfile(ref, gamma, white, primaries, profileIntent);
    if (!built) return CI_ERR_FAILED;
    *outProfile = built;
    return CI_OK;
}

int32_t PNG_get_best_bitmap_size(CodecState, uint32_t, uint32_t) { return 0; }

}  // namespace pngcodec
