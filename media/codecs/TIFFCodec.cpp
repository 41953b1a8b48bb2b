// The TIFF codec over libtiff: strips and tiles, contiguous or planar, gray, palette, RGB
// with or without alpha, CMYK, YCbCr and CIE Lab, and the sub-images of a SubIFDs tag. The
// file is taken into memory first (a TIFF is read in any order, and the library then needs
// no seeking of the client's stream), within the layer's caps. The writer writes through
// the client's stream, which must seek (the library goes back to link its directories).
// The library's messages are never shown: its failures become codec codes.

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecCommon.h"
#include "media/codecs/CodecRef.h"
#include "media/codecs/CodecStream.h"
#include "media/codecs/PixelConvert.h"
#include "media/codecs/StaticCodecs.h"

namespace {

constexpr uint64_t kMaxFile = 512ull * 1024 * 1024;

struct _TIFF_REF {
    CodecHandle handle = nullptr;
    CODEC_STREAM stream;
    bool streamOpen = false;
    CodecAllocProc allocate = nullptr;
    CodecReleaseProc release = nullptr;
    CodecProgressProc progress = nullptr;
    CODEC_BM_PROGRESS_INFO progressInfo;

    uint8_t* file = nullptr;  // the whole file
    uint64_t fileSize = 0;
    uint64_t position = 0;
    TIFF* tif = nullptr;

    uint64_t directories[64];
    uint32_t imageCount = 0;
    uint64_t currentDirectory = 0;
    uint64_t nextDirectory = 0;
    bool started = false;
    uint32_t fullWidth = 0, fullHeight = 0;

    // writing
    bool writing = false;
    uint64_t end = 0;  // of what the library wrote
    int32_t hRes = 0, vRes = 0;
    uint32_t privateTileWidth = 0, privateTileLength = 0;
    uint32_t sourceFormat = 0;
    uint32_t rowsWritten = 0;
    bool swapSixteen = false;

    uint32_t width = 0, height = 0;
    uint16_t photometric = 0, samples = 1, bits = 1, planar = 1, compression = 1, extra = 0;
    bool associatedAlpha = false;
    uint32_t fileSpace = 0, fileFormat = 0, defaultSpace = 0, defaultFormat = 0;
    PX_CONVERT_INFO convert;

    bool tiled = false;
    uint32_t rowsPerBlock = 0;
    uint32_t tileWidth = 0;
    uint8_t* block = nullptr;
    size_t blockSize = 0;       // one strip or tile
    size_t tileSpacing = 0;     // from one tile's data to the next in the block
    uint8_t* units = nullptr;   // one strip or tile of YCbCr data units before expansion
    size_t blockBuffer = 0;
    uint32_t blockFirstRow = 0xFFFFFFFF;
    uint32_t blockRows = 0;
    uint64_t rowStride = 0;     // of a strip row or a tile row
    uint8_t* row = nullptr;     // one file row, assembled
    size_t rowSize = 0;
    uint16_t subH = 1, subV = 1;
    bool expandYCbCr = false, convertLab = false, unpremultiply = false;
    float coefficients[3] = {0.299f, 0.587f, 0.114f};
    bool hasCoefficients = false;
    uint32_t rowsDelivered = 0;
};

// ---- the library's I/O over the file in memory

tmsize_t tlib_read(thandle_t inHandle, void* outBuffer, tmsize_t inSize)
{
    auto* ref = static_cast<_TIFF_REF*>(inHandle);
    if (inSize < 0 || ref->position >= ref->fileSize)
        return 0;
    uint64_t n = std::min<uint64_t>(uint64_t(inSize), ref->fileSize - ref->position);
    std::memcpy(outBuffer, ref->file + ref->position, size_t(n));
    ref->position += n;
    return tmsize_t(n);
}

tmsize_t tlib_write(thandle_t inHandle, void* inBuffer, tmsize_t inSize)
{
    auto* ref = static_cast<_TIFF_REF*>(inHandle);
    if (!ref->writing || inSize < 0)
        return -1;
    tmsize_t done = 0;
    while (done < inSize) {
        int32_t piece = int32_t(std::min<tmsize_t>(inSize - done, 1 << 30));
        int32_t n = CodecWrite(&ref->stream, static_cast<uint8_t*>(inBuffer) + done, piece);
        if (n < 0)
            return -1;
        done += n;
        ref->position += uint64_t(n);
        ref->end = std::max(ref->end, ref->position);
        if (n < piece)
            break;
    }
    return done;
}

// Writing: the stream moves at most to the end of what was written, and a gap beyond it is
// filled with zero bytes.
toff_t WriterSeek(_TIFF_REF* ref, int64_t inTarget)
{
    int64_t within = std::min<int64_t>(inTarget, int64_t(ref->end));
    int64_t distance = within - int64_t(ref->position);
    if (distance != 0 && CodecSeek(&ref->stream, distance, 1) != distance)
        return toff_t(-1);
    ref->position = uint64_t(within);
    static const uint8_t zeros[256] = {};
    while (int64_t(ref->position) < inTarget) {
        int32_t piece = int32_t(std::min<int64_t>(inTarget - int64_t(ref->position), 256));
        if (tlib_write(ref, const_cast<uint8_t*>(zeros), piece) != piece)
            return toff_t(-1);
    }
    return toff_t(ref->position);
}

toff_t tlib_seek(thandle_t inHandle, toff_t inOffset, int inWhence)
{
    auto* ref = static_cast<_TIFF_REF*>(inHandle);
    if (ref->writing) {
        int64_t base = inWhence == SEEK_SET ? 0 : inWhence == SEEK_CUR ? int64_t(ref->position) : int64_t(ref->end);
        if (inWhence < 0 || inWhence > 2)
            return toff_t(ref->position);
        int64_t target = base + int64_t(inOffset);
        return target < 0 ? toff_t(-1) : WriterSeek(ref, target);
    }
    int64_t base = inWhence == SEEK_SET ? 0 : inWhence == SEEK_CUR ? int64_t(ref->position) : int64_t(ref->fileSize);
    int64_t target = base + int64_t(inOffset);
    if (inWhence < 0 || inWhence > 2 || target < 0)
        return toff_t(-1);
    ref->position = uint64_t(target);
    return toff_t(target);
}

int tlib_close(thandle_t)
{
    return 0;
}

toff_t tlib_size(thandle_t inHandle)
{
    auto* ref = static_cast<_TIFF_REF*>(inHandle);
    return ref->writing ? ref->end : ref->fileSize;
}

int tlib_map(thandle_t, void**, toff_t*)
{
    return 0;
}

void tlib_unmap(thandle_t, void*, toff_t) {}

int quiet_handler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;  // handled: the library prints nothing
}

// The library's file over the handle, saying nothing and allocating within the layer's caps.
bool OpenLibraryFile(_TIFF_REF* ref, const char* inMode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kCodecMaxPixels));
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet_handler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet_handler, nullptr);
    ref->tif = TIFFClientOpenExt("Test", inMode, ref, tlib_read, tlib_write, tlib_seek, tlib_close, tlib_size, tlib_map,
                                 tlib_unmap, options);
    TIFFOpenOptionsFree(options);
    return ref->tif != nullptr;
}

// ---- colour spaces

bool CompressionSupported(uint16_t inCompression)
{
    switch (inCompression) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 32766: case 32771: case 32773: case 32809:
    case 32946: return true;
    default: return false;
    }
}

bool get_color_space(_TIFF_REF* ref)
{
    TIFF* tif = ref->tif;
    uint16_t photometric = 0xFFFF;
    uint16_t* extraValues = nullptr;
    uint16_t indexed = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &ref->bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &ref->samples);
    ref->extra = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &ref->extra, &extraValues);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &ref->planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &ref->compression);
    TIFFGetField(tif, TIFFTAG_INDEXED, &indexed);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
        photometric = PHOTOMETRIC_RGB;
        if (ref->samples == 1)
            photometric = (ref->compression >= 2 && ref->compression <= 4) || ref->compression == 32771
                              ? PHOTOMETRIC_MINISWHITE
                              : PHOTOMETRIC_MINISBLACK;
    }
    if (photometric == PHOTOMETRIC_SEPARATED) {
        uint16_t inkset = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
        if (inkset != INKSET_CMYK)
            return false;
    }
    uint32_t bps = ref->bits;
    if (bps != 1 && bps != 2 && bps != 4 && bps != 8 && bps != 16)
        return false;
    ref->photometric = photometric;
    ref->associatedAlpha = ref->extra > 0 && (!extraValues || extraValues[0] != EXTRASAMPLE_UNASSALPHA);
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
        if (bps < 8)
            return false;
        if (ref->samples == 4) {
            ref->fileSpace = ref->defaultSpace = kCSpaceRGB | kCSpaceAlpha;
            ref->fileFormat = 4 * bps * 0x101 + 0x4520000;
            ref->defaultFormat = 4 * bps * 0x101 + 0x4020000;
            if (ref->extra == 0)
                ref->associatedAlpha = true;
            return true;
        }
        if (ref->samples != 3)
            return false;
        ref->fileSpace = ref->defaultSpace = kCSpaceRGB;
        ref->fileFormat = 3 * bps * 0x101 + 0x3020000;
        ref->defaultFormat = (3 * bps << 8) + 0x3020000 + 0x400000 + 4 * bps;
        return true;
    case PHOTOMETRIC_PALETTE:
        if (ref->samples != 1 || bps > 8)
            return false;
        ref->fileSpace = ref->defaultSpace = kCSpaceRGB;
        ref->fileFormat = ref->defaultFormat = one(bps);
        return true;
    case PHOTOMETRIC_SEPARATED:
        if (ref->samples != 4 || bps < 8)
            return false;
        ref->fileSpace = ref->defaultSpace = kCSpaceCMYK;
        ref->fileFormat = ref->defaultFormat = 4 * bps * 0x101 + 0x4020000;
        return true;
    case PHOTOMETRIC_YCBCR:
        if (ref->samples != 3 || bps != 8)
            return false;
        if (ref->compression == COMPRESSION_JPEG) {
            // the library gives RGB for these
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            ref->fileSpace = ref->defaultSpace = kCSpaceRGB;
            ref->fileFormat = kPxRGB24;
            ref->defaultFormat = kPxxRGB24;
            return true;
        }
        ref->fileSpace = kCSpaceYCbCr;
        ref->fileFormat = kPxRGB24;
        ref->defaultSpace = kCSpaceRGB;
        ref->defaultFormat = kPxxRGB24;
        return true;
    case PHOTOMETRIC_CIELAB:
        if (ref->samples != 3 || bps < 8)
            return false;
        ref->fileSpace = ref->defaultSpace = kCSpaceLab;
        ref->fileFormat = 3 * bps * 0x101 + 0x3020000;
        ref->defaultFormat = (3 * bps << 8) + 0x3020000 + 0x400000 + 4 * bps;
        return true;
    default:
        return false;
    }
}

// ---- open, close

int32_t TIFF_set_stream(CodecState inState, CODEC_STREAM* inStream)
{
    return OpenCodecStream<_TIFF_REF>(inState, inStream, kOpenKeepPosition);
}

int32_t TIFF_get_stream(CodecState inState, CODEC_STREAM* outRecord)
{
    return GetCodecStream<_TIFF_REF>(inState, outRecord);
}

CodecState TIFF_decompress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory)
{
    return NewCodecRef<_TIFF_REF>(inHandle, inStream, inMemory, TIFF_set_stream);
}

void FreeBlocks(_TIFF_REF* ref)
{
    PxReleaseConversion(ref->handle, &ref->convert);
    CI_mfree(ref->handle, ref->block);
    CI_mfree(ref->handle, ref->row);
    CI_mfree(ref->handle, ref->units);
    ref->block = ref->row = ref->units = nullptr;
    ref->blockFirstRow = 0xFFFFFFFF;
}

int32_t TIFF_decompress_close(CodecState inState)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref)
        return CI_OK;
    FreeBlocks(ref);
    if (ref->tif)
        TIFFClose(ref->tif);
    CI_mfree(ref->handle, ref->file);
    DeleteCodecRef(ref);
    return CI_OK;
}

int32_t TIFF_decompress_identify(CODEC_STREAM* inStream)
{
    uint8_t bytes[4];
    int32_t n = PeekCodecStream(inStream, bytes, 4);
    if (n < 0)
        return n;
    if (n != 4)
        return CI_ERR_UNSUPPORTED;
    uint32_t magic = BigEndian32(bytes);
    return magic == 0x49492A00 || magic == 0x4D4D002A ? CI_OK : CI_ERR_UNSUPPORTED;
}

int32_t TIFF_decompress_set_progress(CodecState inState, CodecProgressProc inCallback, uint32_t, void* inValue)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    ref->progress = inCallback;
    ref->progressInfo = CODEC_BM_PROGRESS_INFO();
    ref->progressInfo.delivering = 1;
    ref->progressInfo.clientValue = inValue;
    return CI_OK;
}

// Reads the client's stream whole into memory.
int32_t TakeFile(_TIFF_REF* ref)
{
    size_t capacity = 65536;
    ref->file = static_cast<uint8_t*>(CI_malloc(ref->handle, capacity));
    if (!ref->file)
        return CI_ERR_FAILED;
    for (;;) {
        if (ref->fileSize == capacity) {
            if (capacity >= kMaxFile)
                return CI_ERR_UNSUPPORTED;
            size_t bigger = capacity * 2;
            auto* grown = static_cast<uint8_t*>(CI_malloc(ref->handle, bigger));
            if (!grown)
                return CI_ERR_FAILED;
            std::memcpy(grown, ref->file, ref->fileSize);
            CI_mfree(ref->handle, ref->file);
            ref->file = grown;
            capacity = bigger;
        }
        int32_t want = int32_t(std::min<size_t>(capacity - ref->fileSize, 1 << 20));
        int32_t n = CodecRead(&ref->stream, ref->file + ref->fileSize, want);
        if (n <= 0)
            return CI_OK;
        ref->fileSize += uint64_t(n);
    }
}

int32_t TIFF_decompress_image_start(CodecState inState, CODEC_IMAGE_INFO* outInfo)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->started) {
        int32_t result = TakeFile(ref);
        if (result != CI_OK)
            return result;
        if (!OpenLibraryFile(ref, "rm"))
            return CI_ERR_FAILED;
        ref->started = true;
    } else {
        if (ref->nextDirectory == 0)
            return CI_ERR_NO_MORE_IMAGES;
        if (!TIFFSetSubDirectory(ref->tif, ref->nextDirectory))
            return CI_ERR_READ;
    }
    ref->currentDirectory = TIFFCurrentDirOffset(ref->tif);
    ref->nextDirectory = 0;
    {
        // the offset of the next directory in the chain
        uint64_t here = ref->currentDirectory;
        if (TIFFReadDirectory(ref->tif))
            ref->nextDirectory = TIFFCurrentDirOffset(ref->tif);
        TIFFSetSubDirectory(ref->tif, here);
    }
    ref->imageCount = 1;
    ref->directories[0] = ref->currentDirectory;
    TIFFGetField(ref->tif, TIFFTAG_IMAGEWIDTH, &ref->width);
    TIFFGetField(ref->tif, TIFFTAG_IMAGELENGTH, &ref->height);
    ref->fullWidth = ref->width;
    ref->fullHeight = ref->height;
    uint16_t subCount = 0;
    uint64_t* subOffsets = nullptr;
    if (TIFFGetField(ref->tif, TIFFTAG_SUBIFD, &subCount, &subOffsets) && subCount > 0 && subOffsets) {
        uint32_t n = std::min<uint32_t>(subCount, 63);
        for (uint32_t i = 0; i < n; ++i)
            ref->directories[1 + i] = subOffsets[i];
        ref->imageCount = 1 + n;
        if (TIFFSetSubDirectory(ref->tif, ref->directories[n])) {
            TIFFGetField(ref->tif, TIFFTAG_IMAGEWIDTH, &ref->fullWidth);
            TIFFGetField(ref->tif, TIFFTAG_IMAGELENGTH, &ref->fullHeight);
        } else {
            ref->fullWidth = ref->fullHeight = 0;
        }
        TIFFSetSubDirectory(ref->tif, ref->currentDirectory);
    }
    uint16_t compression = 1;
    TIFFGetFieldDefaulted(ref->tif, TIFFTAG_COMPRESSION, &compression);
    if (!CompressionSupported(compression))
        return CI_ERR_COMPRESSION;
    if (!get_color_space(ref))
        return CI_ERR_CONVERSION;
    if (!CodecSizeAllowed(ref->width, ref->height))
        return CI_ERR_UNSUPPORTED;
    if (outInfo) {
        *outInfo = CODEC_IMAGE_INFO();
        outInfo->header[2] = ref->imageCount;
        outInfo->colorSpace = ref->fileSpace;
        outInfo->pixelFormat = ref->fileFormat;
        float x = 0, y = 0;
        uint16_t unit = RESUNIT_NONE;
        if (TIFFGetField(ref->tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(ref->tif, TIFFTAG_YRESOLUTION, &y)) {
            TIFFGetFieldDefaulted(ref->tif, TIFFTAG_RESOLUTIONUNIT, &unit);
            double scale = unit == RESUNIT_INCH ? 65536.0 : unit == RESUNIT_CENTIMETER ? 2.54 * 65536.0 : -1.0;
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

int32_t TIFF_decompress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* outBitmap)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->tif)
        return CI_ERR_FAILED;
    if (inSpec->SubImage() < ref->imageCount) {
        if (!TIFFSetSubDirectory(ref->tif, ref->directories[inSpec->SubImage()]))
            return CI_ERR_READ;
        TIFFGetField(ref->tif, TIFFTAG_IMAGEWIDTH, &ref->width);
        TIFFGetField(ref->tif, TIFFTAG_IMAGELENGTH, &ref->height);
        uint16_t compression = 1;
        TIFFGetFieldDefaulted(ref->tif, TIFFTAG_COMPRESSION, &compression);
        if (!CompressionSupported(compression))
            return CI_ERR_COMPRESSION;
        if (!get_color_space(ref))
            return CI_ERR_CONVERSION;
        if (!CodecSizeAllowed(ref->width, ref->height))
            return CI_ERR_UNSUPPORTED;
    }
    FreeBlocks(ref);
    ref->rowsDelivered = 0;
    TIFF* tif = ref->tif;
    ref->tiled = TIFFIsTiled(tif);
    uint32_t planes = ref->planar == PLANARCONFIG_SEPARATE ? ref->samples : 1;
    if (ref->tiled) {
        uint32_t tileLength = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &ref->tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
        if (ref->tileWidth == 0 || tileLength == 0 || ref->tileWidth > kCodecMaxSide || tileLength > kCodecMaxSide)
            return CI_ERR_UNSUPPORTED;
        ref->rowsPerBlock = tileLength;
        ref->blockSize = size_t(TIFFTileSize64(tif));
        ref->rowStride = TIFFTileRowSize64(tif);
        ref->tileSpacing = ref->blockSize;
        uint64_t across = (ref->width + ref->tileWidth - 1) / ref->tileWidth;
        ref->blockBuffer = size_t(across * planes) * ref->blockSize;
    } else {
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        ref->rowsPerBlock = std::max<uint32_t>(1, std::min(rowsPerStrip, ref->height));
        ref->blockSize = size_t(TIFFStripSize64(tif));
        ref->rowStride = TIFFScanlineSize64(tif);
        ref->tileSpacing = ref->blockSize;  // the planes of a planar strip lie apart like tiles
        ref->blockBuffer = size_t(planes) * ref->blockSize;
    }
    // YCbCr without JPEG: the data units are expanded to three samples a pixel here.
    ref->expandYCbCr = false;
    ref->hasCoefficients = false;
    if (ref->fileSpace == kCSpaceYCbCr) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &ref->subH, &ref->subV);
        if (ref->subH < 1 || ref->subV < 1 || ref->subH > 4 || ref->subV > 4 || ref->planar != PLANARCONFIG_CONTIG)
            return CI_ERR_CONVERSION;
        ref->expandYCbCr = ref->subH != 1 || ref->subV != 1;
        float* coefficients = nullptr;
        if (TIFFGetField(tif, TIFFTAG_YCBCRCOEFFICIENTS, &coefficients) && coefficients) {
            std::copy(coefficients, coefficients + 3, ref->coefficients);
            ref->hasCoefficients = true;
        }
        if (ref->expandYCbCr) {
            // The block holds the expanded pixels, three samples each; the data units of one
            // strip or tile are read aside first.
            uint32_t wide = ref->tiled ? ref->tileWidth : ref->width;
            uint64_t units = uint64_t((wide + ref->subH - 1) / ref->subH) *
                             ((ref->rowsPerBlock + ref->subV - 1) / ref->subV) * (ref->subH * ref->subV + 2);
            if (ref->blockSize < units)
                return CI_ERR_UNSUPPORTED;
            ref->rowStride = uint64_t(wide) * 3;
            if (ref->tiled) {
                ref->tileSpacing = size_t(ref->rowStride) * ref->rowsPerBlock;
                ref->blockBuffer = size_t((ref->width + ref->tileWidth - 1) / ref->tileWidth) * ref->tileSpacing;
            } else {
                ref->blockBuffer = size_t(ref->rowStride) * ref->rowsPerBlock;
            }
            ref->units = static_cast<uint8_t*>(CI_malloc(ref->handle, ref->blockSize));
            if (!ref->units)
                return CI_ERR_FAILED;
        }
    }
    ref->convertLab = ref->photometric == PHOTOMETRIC_CIELAB;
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
    ref->rowSize = size_t(RowBytesFor(ref->width, std::max(fileBits, targetBits))) + 64;
    ref->row = static_cast<uint8_t*>(CI_malloc(ref->handle, ref->rowSize));
    if (!ref->block || !ref->row) {
        FreeBlocks(ref);
        return CI_ERR_FAILED;
    }
    if (CIS_setup_cspace_conversion(ref->handle, ref->fileSpace, ref->fileFormat,
                                    ref->hasCoefficients ? ref->coefficients : nullptr, &space, &format, nullptr,
                                    &ref->convert) < 0) {
        FreeBlocks(ref);
        return CI_ERR_FAILED;
    }
    // colour table
    COLOR_TAB256* table = nullptr;
    uint32_t components = cspace2components(space) + ((space & kCSpaceAlpha) ? 1 : 0);
    if (PxComponents(ref->fileFormat) == 1 && ref->bits <= 8) {
        uint32_t entries = 1u << ref->bits;
        table = NewColorTable(ref->handle, entries, space, components);
        if (!table) {
            FreeBlocks(ref);
            return CI_ERR_FAILED;
        }
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        uint16_t indexed = 0;
        TIFFGetField(tif, TIFFTAG_INDEXED, &indexed);
        if (ref->photometric == PHOTOMETRIC_PALETTE || indexed) {
            if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
                CI_mfree(ref->handle, table);
                FreeBlocks(ref);
                return CI_ERR_FAILED;
            }
            bool sixteen = false;
            for (uint32_t k = 0; k < entries; ++k)
                sixteen |= red[k] > 255 || green[k] > 255 || blue[k] > 255;
            auto wide = [sixteen](uint16_t v) { return sixteen ? v : uint16_t(v * 257); };
            for (uint32_t k = 0; k < entries; ++k)
                table->entries[k] = COLOR_ENTRY{uint16_t(k), wide(red[k]), wide(green[k]), wide(blue[k])};
        } else {
            uint32_t step = entries > 1 ? 255 / (entries - 1) * 257 : 0;
            for (uint32_t k = 0; k < entries; ++k) {
                uint16_t l = uint16_t(k * step);
                if (ref->photometric == PHOTOMETRIC_MINISWHITE)
                    l = uint16_t(65535 - l);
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

// 16-bit samples come from the library in the machine's order; the layer's are big-endian.
void SwapSixteen(uint8_t* ioBytes, size_t inCount)
{
    for (size_t i = 0; i + 1 < inCount; i += 2)
        std::swap(ioBytes[i], ioBytes[i + 1]);
}

// Expands YCbCr data units (h x v luma samples, then Cb and Cr) to three samples (Y, Cb, Cr)
// a pixel, inWide pixels a row: units at the right and bottom edges are cut to the pixels there.
void upsample_YCbCr(const _TIFF_REF* ref, const uint8_t* inUnits, uint32_t inWide, uint32_t inRows, uint8_t* outPixels)
{
    uint32_t h = ref->subH, v = ref->subV;
    uint32_t unitsAcross = (inWide + h - 1) / h;
    uint32_t unitRows = (inRows + v - 1) / v;
    uint32_t unitBytes = h * v + 2;
    for (uint32_t ur = 0; ur < unitRows; ++ur)
        for (uint32_t ux = 0; ux < unitsAcross; ++ux) {
            const uint8_t* unit = inUnits + (size_t(ur) * unitsAcross + ux) * unitBytes;
            uint8_t cb = unit[h * v], cr = unit[h * v + 1];
            for (uint32_t dy = 0; dy < v && ur * v + dy < inRows; ++dy)
                for (uint32_t dx = 0; dx < h && ux * h + dx < inWide; ++dx) {
                    uint8_t* out = outPixels + (size_t(ur * v + dy) * inWide + ux * h + dx) * 3;
                    out[0] = unit[dy * h + dx];
                    out[1] = cb;
                    out[2] = cr;
                }
        }
}

void unassociate_colors(_TIFF_REF* ref, uint8_t* ioRow)
{
    if (ref->bits == 8) {
        for (uint32_t x = 0; x < ref->width; ++x) {
            uint8_t* p = ioRow + 4 * x;
            if (p[3])
                for (int c = 0; c < 3; ++c)
                    p[c] = uint8_t(std::min(255u, p[c] * 255u / p[3]));
        }
    } else {
        for (uint32_t x = 0; x < ref->width; ++x) {
            uint8_t* p = ioRow + 8 * x;
            uint32_t a = uint32_t(p[6]) << 8 | p[7];
            if (a)
                for (int c = 0; c < 3; ++c) {
                    uint32_t v = std::min(65535u, (uint32_t(p[2 * c]) << 8 | p[2 * c + 1]) * 65535u / a);
                    p[2 * c] = uint8_t(v >> 8), p[2 * c + 1] = uint8_t(v);
                }
        }
    }
}

void convert_Lab_CIE2ICC(_TIFF_REF* ref, uint8_t* ioRow)
{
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
bool FillBlock(_TIFF_REF* ref, uint32_t inRow)
{
    TIFF* tif = ref->tif;
    uint32_t planes = ref->planar == PLANARCONFIG_SEPARATE ? ref->samples : 1;
    uint32_t first = inRow / ref->rowsPerBlock * ref->rowsPerBlock;
    if (ref->tiled) {
        uint32_t across = (ref->width + ref->tileWidth - 1) / ref->tileWidth;
        for (uint32_t p = 0; p < planes; ++p)
            for (uint32_t t = 0; t < across; ++t) {
                uint8_t* into = ref->block + (size_t(p) * across + t) * ref->tileSpacing;
                ttile_t tile = TIFFComputeTile(tif, t * ref->tileWidth, first, 0, uint16_t(p));
                if (TIFFReadEncodedTile(tif, tile, ref->expandYCbCr ? ref->units : into, tmsize_t(ref->blockSize)) < 0)
                    return false;
                if (ref->expandYCbCr)
                    upsample_YCbCr(ref, ref->units, ref->tileWidth, ref->rowsPerBlock, into);
            }
    } else {
        for (uint32_t p = 0; p < planes; ++p) {
            uint8_t* into = ref->expandYCbCr ? ref->units : ref->block + size_t(p) * ref->blockSize;
            if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, first, uint16_t(p)), into, tmsize_t(ref->blockSize)) < 0)
                return false;
        }
        if (ref->expandYCbCr)
            upsample_YCbCr(ref, ref->units, ref->width, std::min(ref->rowsPerBlock, ref->height - first), ref->block);
    }
    ref->blockFirstRow = first;
    return true;
}

// Assembles file row inRow (contiguous samples) into ref->row.
void AssembleRow(_TIFF_REF* ref, uint32_t inRow)
{
    uint32_t within = inRow - ref->blockFirstRow;
    uint32_t planes = ref->planar == PLANARCONFIG_SEPARATE ? ref->samples : 1;
    uint32_t bytesPerSample = ref->bits / 8;
    size_t fileRowBytes = RowBytesFor(ref->width, PxStorageBits(ref->fileFormat), 8);
    if (planes == 1) {
        if (ref->tiled) {
            uint32_t across = (ref->width + ref->tileWidth - 1) / ref->tileWidth;
            uint64_t bitsPerPixel = PxStorageBits(ref->fileFormat);
            for (uint32_t t = 0; t < across; ++t) {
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
                const uint8_t* plane = ref->block + (size_t(p) * across + t) * ref->tileSpacing + within * ref->rowStride;
                std::memcpy(ref->row + (size_t(x) * planes + p) * bytesPerSample, plane + size_t(column) * bytesPerSample,
                            bytesPerSample);
            }
        }
    }
    if (ref->bits == 16)
        SwapSixteen(ref->row, fileRowBytes);
    if (ref->convertLab)
        convert_Lab_CIE2ICC(ref, ref->row);
    if (ref->unpremultiply)
        unassociate_colors(ref, ref->row);
}

int32_t TIFF_decompress_image_bm_read(CodecState inState, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->block || inRows <= 0)
        return 0;
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), ref->height - ref->rowsDelivered);
    ref->progressInfo.rows = n;
    ref->progressInfo.rowsDone = 0;
    if (ReportProgress(ref->progress, &ref->progressInfo) < 0)
        return 0;
    size_t fileRowBytes = RowBytesFor(ref->width, PxStorageBits(ref->fileFormat), 8);
    const uint32_t done = DeliverRows(ref->progress, &ref->progressInfo, n, [&](uint32_t i) {
        uint32_t row = ref->rowsDelivered + i;
        if (ref->blockFirstRow == 0xFFFFFFFF || row < ref->blockFirstRow || row >= ref->blockFirstRow + ref->rowsPerBlock) {
            if (!FillBlock(ref, row)) {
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

int32_t TIFF_decompress_image_bm_seek(CodecState inState, int32_t inRow, int32_t inMode)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    int64_t base, distance;
    switch (inMode) {
    case 1: base = 0, distance = inRow; break;
    case 0:
    case 2: base = ref->rowsDelivered, distance = int64_t(inRow) - ref->rowsDelivered; break;
    default: return CI_ERR_SEEK_MODE;
    }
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

int32_t TIFF_decompress_image_bm_end(CodecState inState)
{
    FreeBlocks(static_cast<_TIFF_REF*>(inState));
    return CI_OK;
}

int32_t TIFF_decompress_image_end(CodecState inState)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (ref->tif)
        TIFFSetSubDirectory(ref->tif, ref->currentDirectory);
    return CI_OK;
}

int32_t TIFF_get_color_profile(CodecState inState, uint8_t** outProfile, uint32_t* outSecond)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (outSecond)
        *outSecond = 0;
    uint32_t length = 0;
    void* data = nullptr;
    if (!ref->tif || !TIFFGetField(ref->tif, TIFFTAG_ICCPROFILE, &length, &data) || !data || length < 4)
        return CI_ERR_NO_PROFILE;
    uint32_t size = std::min<uint32_t>(BigEndian32(static_cast<uint8_t*>(data)), length);
    auto* copy = static_cast<uint8_t*>(CI_malloc(ref->handle, size));
    if (!copy)
        return CI_ERR_FAILED;
    std::memcpy(copy, data, size);
    *outProfile = copy;
    return CI_OK;
}

int32_t TIFF_get_best_bitmap_size(CodecState inState, uint32_t inWidth, uint32_t inHeight)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (ref->imageCount < 2 || !(ref->fullWidth > inWidth && ref->fullHeight > inHeight))
        return 0;
    int32_t best = 0;
    for (uint32_t i = 1; i < ref->imageCount; ++i) {
        uint32_t w = 0, h = 0;
        if (!TIFFSetSubDirectory(ref->tif, ref->directories[i]))
            break;
        TIFFGetField(ref->tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(ref->tif, TIFFTAG_IMAGELENGTH, &h);
        if (w < inWidth || h < inHeight)
            break;
        best = int32_t(i);
    }
    TIFFSetSubDirectory(ref->tif, ref->currentDirectory);
    return best;
}

// The writer's tile width and tile (or strip) length.
int32_t TIFF_set_private_data(CodecState inState, uint32_t inKey, uint32_t inSelector, va_list inArgs)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (inKey != CodecCode("tiff"))
        return CI_ERR_SET_PRIVATE_KEY;
    if (inSelector != 1)
        return CI_ERR_SET_PRIVATE;
    uint32_t width = va_arg(inArgs, uint32_t), length = va_arg(inArgs, uint32_t);
    width = width > 512 ? 512 : (width + 15) / 16 * 16;
    if (width == 16)
        width = 32;
    length = length > 512 ? 512 : length >= 1 && length <= 3 ? 4 : length;
    ref->privateTileWidth = width;
    ref->privateTileLength = length;
    return CI_OK;
}

// ---- writing

CodecState TIFF_compress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory)
{
    auto* ref = NewCodecRef<_TIFF_REF>(inHandle, inStream, inMemory, TIFF_set_stream);
    if (ref)
        ref->writing = true;
    return ref;
}

int32_t TIFF_compress_close(CodecState inState)
{
    return TIFF_decompress_close(inState);
}

int32_t TIFF_compress_image_start(CodecState inState, CODEC_IMAGE_INFO* inInfo)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (inInfo->header[0] > 1 || inInfo->header[1] > 1)
        return CI_ERR_INTERFACE;
    if (!ref->tif) {
        if (!OpenLibraryFile(ref, "w"))
            return CI_ERR_FAILED;
    }
    ref->imageCount = std::max<uint32_t>(1, std::min<uint32_t>(inInfo->header[2], 64));
    if (ref->imageCount > 1) {
        uint64_t offsets[63] = {};
        TIFFSetField(ref->tif, TIFFTAG_SUBIFD, uint16_t(ref->imageCount - 1), offsets);
    }
    ref->hRes = inInfo->hRes;
    ref->vRes = inInfo->vRes;
    return CI_OK;
}

// Chooses the compression from the spec's code, quality and setting.
void SetCompression(TIFF* tif, const CODEC_BITMAP_SPEC* inSpec, uint32_t inFileFormat)
{
    uint32_t code = inSpec->Compression();
    uint32_t quality = inSpec->Quality(), setting = inSpec->CompressionSetting();
    bool jpegFits = inFileFormat == kPxGRAY8 || inFileFormat == kPxRGB24;
    bool oneBit = PxStorageBits(inFileFormat) == 1;
    auto deflate = [&](bool inPredictor) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        int level = setting < 2 ? 1 : setting <= 0x4000 ? 3 : setting <= 0x8000 ? 6 : setting <= 0xC000 ? 7 : 9;
        TIFFSetField(tif, TIFFTAG_ZIPQUALITY, level);
        if (inPredictor)
            TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    };
    auto jpeg = [&] {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        if (quality)
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, int(std::min<uint32_t>(100, quality * 100 / 49152)));
    };
    auto byDefault = [&] {
        if (quality >= 1 && quality <= 49152 && jpegFits)
            jpeg();
        else if (setting == 1)
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        else if (setting >= 2 && setting <= 0x4000)
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        else if (setting > 0x4000 && setting <= 0x8000)
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        else
            deflate(setting >= 0xC000);
    };
    if (code == CodecCode("none")) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    } else if (code == CodecCode("pack")) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    } else if (code == CodecCode("lzw ")) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        if (setting >= 0xC000)
            TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    } else if (code == CodecCode("zip ")) {
        deflate(setting >= 0xC000);
    } else if (code == CodecCode("dct ") && jpegFits) {
        jpeg();
    } else if (code == CodecCode("fax3") && oneBit) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    } else if (code == CodecCode("fax4") && oneBit) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else {
        quality = code == CodecCode("dct ") ? 0 : quality;
        byDefault();
    }
}

// The colour map of a one-component bitmap: three channels (and indexes as alpha are not
// kept: the file has no alpha channel for a map), values past the table 0.
bool SetColorMap(TIFF* tif, const COLOR_TAB256* inTable, uint32_t inBits)
{
    uint32_t n = 1u << inBits;
    std::vector<uint16_t> red(n, 0), green(n, 0), blue(n, 0);
    for (uint32_t k = 0; k < n && k < inTable->count; ++k) {
        red[k] = inTable->entries[k].red;
        green[k] = inTable->entries[k].green;
        blue[k] = inTable->entries[k].blue;
    }
    return TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()) == 1;
}

int32_t TIFF_compress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC* inSpec, _gcbitmap* inBitmap)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->tif)
        return CI_ERR_FAILED;
    if (int32_t(inSpec->words[4]) > 0 || int32_t(inSpec->words[6]) > 0 || inSpec->SubImage() >= ref->imageCount)
        return CI_ERR_INTERFACE;
    FreeBlocks(ref);
    ref->convertLab = ref->unpremultiply = ref->expandYCbCr = false;
    ref->rowsWritten = 0;
    TIFF* tif = ref->tif;
    const COLOR_TAB256* table = inBitmap->colorTable;
    uint32_t sourceFormat = inBitmap->pixelFormat;
    uint32_t sourceBits = PxStorageBits(sourceFormat);
    bool oneComponent = PxComponents(sourceFormat) == 1;
    uint32_t space = table ? table->colorSpace : inBitmap->colorSpace;
    bool colorMap = table && oneComponent;
    if (colorMap && (space == kCSpaceRGB || space == kCSpaceGray))
        space = IsGrayRamp(table) ? kCSpaceGray : kCSpaceRGB;
    uint32_t fileFormat;
    switch (space) {
    case kCSpaceGray: fileFormat = sourceFormat; break;
    case kCSpaceCMYK: fileFormat = sourceBits == 64 ? kPxARGB64 : kPxARGB32; break;
    case kCSpaceYCbCr: fileFormat = sourceBits > 32 ? kPxRGB48 : kPxRGB24; break;
    case kCSpaceRGB:
    case kCSpaceLab: fileFormat = sourceBits <= 8 ? sourceFormat : sourceBits > 32 ? kPxRGB48 : kPxRGB24; break;
    case kCSpaceRGB | kCSpaceAlpha:
        fileFormat = sourceBits <= 8 ? sourceFormat : sourceBits == 64 ? kPxRGBA64 : kPxRGBA32;
        break;
    case kCSpaceGray | kCSpaceAlpha: fileFormat = (sourceFormat & ~0xF00000u) | 0x500000; break;
    default: return CI_ERR_CONVERSION;
    }
    uint32_t fileSpace = space;
    if (CIS_setup_cspace_conversion(ref->handle, space, sourceFormat, nullptr, &fileSpace, &fileFormat, nullptr,
                                    &ref->convert) != CI_OK) {
        PxReleaseConversion(ref->handle, &ref->convert);
        return CI_ERR_CONVERSION;
    }
    uint32_t components = PxComponents(fileFormat);
    uint32_t bits = PxDataBits(fileFormat) / components;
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
    default: photometric = PHOTOMETRIC_CIELAB; ref->convertLab = true; break;
    }
    if ((space & kCSpaceAlpha) && components > 1)
        extra = 1;
    if (inSpec->SubImage() == 0) {
        ref->fullWidth = ref->width;
        ref->fullHeight = ref->height;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, ref->width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, ref->height);
    if (ref->hRes != 0 && ref->vRes != 0) {
        double x = ref->hRes / 65536.0, y = ref->vRes / 65536.0;
        if (inSpec->SubImage() != 0 && ref->fullWidth && ref->fullHeight) {
            x = x * ref->width / ref->fullWidth;
            y = y * ref->height / ref->fullHeight;
        }
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, x);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, y);
    }
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    SetCompression(tif, inSpec, fileFormat);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(components));
    if (extra) {
        uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    // Full-resolution chroma: without the tag readers take the default 2 x 2 subsampling.
    if (photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(1), uint16_t(1));
    if (colorMap) {
        if (!SetColorMap(tif, table, PxStorageBits(fileFormat))) {
            FreeBlocks(ref);
            return CI_ERR_FAILED;
        }
        if (photometric != PHOTOMETRIC_PALETTE)
            TIFFSetField(tif, TIFFTAG_INDEXED, uint16_t(1));
    }
    ref->tiled = ref->privateTileWidth != 0 && ref->width >= ref->privateTileWidth &&
                 ref->height >= ref->privateTileWidth;
    if (ref->tiled) {
        uint32_t length = std::max<uint32_t>(16, (ref->privateTileLength + 15) / 16 * 16);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, ref->privateTileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, length);
        ref->tileWidth = ref->privateTileWidth;
        ref->rowsPerBlock = length;
        ref->rowStride = TIFFTileRowSize64(tif);
        ref->blockSize = size_t(TIFFTileSize64(tif));
        ref->tileSpacing = ref->blockSize;
        ref->blockBuffer = size_t((ref->width + ref->tileWidth - 1) / ref->tileWidth) * ref->blockSize;
    } else {
        uint32_t rows = ref->privateTileLength ? ref->privateTileLength : TIFFDefaultStripSize(tif, 0);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
        ref->rowsPerBlock = std::max<uint32_t>(1, std::min(rows, ref->height));
        ref->rowStride = TIFFScanlineSize64(tif);
        ref->blockSize = size_t(TIFFStripSize64(tif));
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
    std::memset(ref->block, 0, ref->blockBuffer);
    ref->blockFirstRow = 0;
    return CI_OK;
}

// Lab goes back to the signed CIE form of the file: a and b lose their offset of 128.
void ConvertLabRows(_TIFF_REF* ref, uint8_t* ioRows, uint32_t inRows, uint64_t inStride, uint32_t inPixels)
{
    for (uint32_t r = 0; r < inRows; ++r) {
        uint8_t* row = ioRows + r * inStride;
        for (uint32_t x = 0; x < inPixels; ++x) {
            if (ref->bits == 8) {
                row[3 * x + 1] ^= 0x80;
                row[3 * x + 2] ^= 0x80;
            } else {
                // 16-bit samples are in the machine's order here
                uint16_t a, b;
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
bool EmptyBlock(_TIFF_REF* ref)
{
    TIFF* tif = ref->tif;
    uint32_t first = ref->blockFirstRow;
    uint32_t rows = ref->rowsWritten - first;
    if (rows == 0)
        return true;
    if (ref->tiled) {
        uint32_t across = (ref->width + ref->tileWidth - 1) / ref->tileWidth;
        for (uint32_t t = 0; t < across; ++t) {
            uint8_t* tile = ref->block + size_t(t) * ref->blockSize;
            if (ref->convertLab)
                ConvertLabRows(ref, tile, ref->rowsPerBlock, ref->rowStride, ref->tileWidth);
            if (TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, t * ref->tileWidth, first, 0, 0), tile,
                                     tmsize_t(ref->blockSize)) < 0)
                return false;
        }
    } else {
        if (ref->convertLab)
            ConvertLabRows(ref, ref->block, rows, ref->rowStride, ref->width);
        tmsize_t size = rows == ref->rowsPerBlock ? tmsize_t(ref->blockSize) : tmsize_t(rows * ref->rowStride);
        if (TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, first, 0), ref->block, size) < 0)
            return false;
    }
    std::memset(ref->block, 0, ref->blockBuffer);
    ref->blockFirstRow = ref->rowsWritten;
    return true;
}

int32_t TIFF_compress_image_bm_write(CodecState inState, int32_t inRows, const uint8_t* inPixels, int32_t inRowBytes)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->block || inRows <= 0)
        return 0;
    uint32_t n = std::min<uint32_t>(uint32_t(inRows), ref->height - ref->rowsWritten);
    uint64_t sourceBits = PxStorageBits(ref->sourceFormat), fileBits = PxStorageBits(ref->fileFormat);
    uint32_t done = 0;
    for (; done < n; ++done) {
        if (ref->rowsWritten - ref->blockFirstRow == ref->rowsPerBlock && !EmptyBlock(ref))
            break;
        uint32_t within = ref->rowsWritten - ref->blockFirstRow;
        const uint8_t* source = inPixels + size_t(done) * inRowBytes;
        if (ref->tiled) {
            uint32_t across = (ref->width + ref->tileWidth - 1) / ref->tileWidth;
            for (uint32_t t = 0; t < across; ++t) {
                uint32_t pixels = std::min(ref->tileWidth, ref->width - t * ref->tileWidth);
                uint8_t* into = ref->block + size_t(t) * ref->blockSize + within * ref->rowStride;
                PxConvertRow(ref->convert, into, source + size_t(uint64_t(t) * ref->tileWidth * sourceBits / 8),
                             size_t((pixels * sourceBits + 7) / 8));
                if (ref->swapSixteen)
                    SwapSixteen(into, size_t(pixels * fileBits / 8));
            }
        } else {
            uint8_t* into = ref->block + within * ref->rowStride;
            PxConvertRow(ref->convert, into, source, size_t((ref->width * sourceBits + 7) / 8));
            if (ref->swapSixteen)
                SwapSixteen(into, size_t(ref->width * fileBits / 8));
        }
        ref->rowsWritten += 1;
    }
    return int32_t(done);
}

int32_t TIFF_compress_image_bm_end(CodecState inState)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->block)
        return CI_ERR_FAILED;
    bool written = EmptyBlock(ref) && TIFFWriteDirectory(ref->tif);
    FreeBlocks(ref);
    return written ? CI_OK : CI_ERR_WRITE;
}

int32_t TIFF_compress_image_end(CodecState inState)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    (void)CIS_flush_data(ref->handle, &ref->stream);
    return CI_OK;
}

int32_t TIFF_set_color_profile(CodecState inState, const uint8_t* inProfile)
{
    auto* ref = static_cast<_TIFF_REF*>(inState);
    if (!ref->tif || !inProfile)
        return CI_ERR_FAILED;
    uint32_t size = BigEndian32(inProfile);
    if (size < 4 || size > kCodecMaxProfile)
        return CI_ERR_UNSUPPORTED;
    TIFFSetField(ref->tif, TIFFTAG_ICCPROFILE, size, inProfile);
    return CI_OK;
}

int32_t TIFF_compress_match_depth(CodecState, uint32_t inSpace, uint32_t inFormat, uint32_t* outSpace,
                                  uint32_t* outFormat)
{
    uint32_t space = inSpace & 0x1FF;
    uint32_t bits = PxDataBits(inFormat);
    bool one = PxComponents(inFormat) == 1;
    auto among = [inFormat](std::initializer_list<uint32_t> inFormats) {
        return std::find(inFormats.begin(), inFormats.end(), inFormat) != inFormats.end();
    };
    switch (space) {
    case kCSpaceGray:
        *outFormat = bits <= 16 ? bits * 0x101 + 0x1020000 : kPxGRAY16;
        break;
    case kCSpaceCMYK: *outFormat = among({0x04022020, 0x04024040, 0x04122020, 0x04124040}) ? inFormat : kPxARGB32; break;
    case kCSpaceYCbCr: *outFormat = among({kPxRGB24, kPxxRGB24, kPxRGB48, kPxxRGB48}) ? inFormat : kPxxRGB24; break;
    case kCSpaceRGB: *outFormat = inFormat; break;
    case kCSpaceRGB | kCSpaceAlpha:
        *outFormat = one ? std::min<uint32_t>(bits, 8) * 0x101 + 0x1020000
                     : among({kPxARGB32, kPxARGB64, kPxRGBA32, kPxRGBA64}) ? inFormat
                                                                           : kPxARGB32;
        break;
    case kCSpaceGray | kCSpaceAlpha:
        *outFormat = one ? std::min<uint32_t>(bits, 8) * 0x101 + 0x1020000 : bits > 16 ? 0x02422020 : 0x02421010;
        break;
    case kCSpaceLab: *outFormat = among({kPxRGB24, kPxxRGB24}) ? inFormat : kPxxRGB24; break;
    default: *outSpace = kCSpaceRGB, *outFormat = kPxxRGB24; return CI_OK;
    }
    *outSpace = space;
    return CI_OK;
}

}  // namespace

const CODEC_INTERFACE tiff_interface = [] {
    CODEC_INTERFACE t{};
    t.compress_open = TIFF_compress_open;
    t.compress_close = TIFF_compress_close;
    t.decompress_open = TIFF_decompress_open;
    t.decompress_close = TIFF_decompress_close;
    t.set_stream = TIFF_set_stream;
    t.get_stream = TIFF_get_stream;
    t.decompress_identify = TIFF_decompress_identify;
    t.set_private_data = TIFF_set_private_data;
    t.decompress_image_start = TIFF_decompress_image_start;
    t.decompress_image_end = TIFF_decompress_image_end;
    t.decompress_image_bm_start = TIFF_decompress_image_bm_start;
    t.decompress_image_bm_end = TIFF_decompress_image_bm_end;
    t.decompress_image_bm_read = TIFF_decompress_image_bm_read;
    t.decompress_image_bm_seek = TIFF_decompress_image_bm_seek;
    t.decompress_set_progress = TIFF_decompress_set_progress;
    t.get_color_profile = TIFF_get_color_profile;
    t.get_best_bitmap_size = TIFF_get_best_bitmap_size;
    t.compress_image_start = TIFF_compress_image_start;
    t.compress_image_end = TIFF_compress_image_end;
    t.compress_image_bm_start = TIFF_compress_image_bm_start;
    t.compress_image_bm_end = TIFF_compress_image_bm_end;
    t.compress_image_bm_write = TIFF_compress_image_bm_write;
    t.set_color_profile = TIFF_set_color_profile;
    t.compress_match_depth = TIFF_compress_match_depth;
    return t;
}();
