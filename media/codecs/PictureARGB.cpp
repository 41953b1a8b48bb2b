/*
 * Turns a picture held in memory into 32-bit ARGB pixels. DecodePictureARGB wraps the bytes in a
 * ByteSource stream, lets the codec layer name a decoder and hands the opened handle to ReadRows,
 * which fetches rows in bands. RowExpander does the pixel work: Setup studies the bitmap's format,
 * space, table and transparent colour once, and Expand then turns rows into ARGB, so Setup must
 * have succeeded first. BitmapToARGB uses the same expander on pixels already in memory. While
 * decoding, results are built in local vectors, so a failed decode leaves the caller's outputs
 * alone.
 */
#include "media/codecs/PictureARGB.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/codecs/CodecClient.h"
#include "media/codecs/PixelConvert.h"

namespace {

// A read-only stream over the caller's bytes, seekable so that every decoder can use it.
struct ByteSource {
    const uint8_t* bytes;
    size_t count;
    size_t at = 0;
    bool ranOut = false;  // bytes were asked for after the last was given

    static int32_t Read(void* inContext, void* outBuffer, int32_t inCount) {
        auto* self = static_cast<ByteSource*>(inContext);
        if (inCount <= 0) return 0;
        // Only a request made with nothing left sets the flag; a short final read does not, so
        // reading exactly to the end leaves it clear.
        if (self->at >= self->count) {
            self->ranOut = true;
            return 0;
        }
        size_t n = std::min(size_t(inCount), self->count - self->at);
        std::memcpy(outBuffer, self->bytes + self->at, n);
        self->at += n;
        return int32_t(n);
    }
    // Mode 0 is absolute and returns the new position; other modes are relative and return the
    // distance moved. A target outside 0..count moves nothing: at 40 of 100 bytes, a relative 70
    // returns 0 and an absolute 110 returns 40.
    static int64_t Seek(void* inContext, int64_t inOffset, int32_t inMode) {
        auto* self = static_cast<ByteSource*>(inContext);
        int64_t target = inMode == 0 ? inOffset : int64_t(self->at) + inOffset;
        if (target < 0 || uint64_t(target) > self->count) return inMode == 0 ? int64_t(self->at) : 0;
        int64_t moved = target - int64_t(self->at);
        self->at = size_t(target);
        return inMode == 0 ? target : moved;
    }
    static int64_t Tell(void* inContext) { return int64_t(static_cast<ByteSource*>(inContext)->at); }
};

// Scales 16 bits to 8 with rounding: 65535 gives 255, and 32896 (0x8080) gives 128.
uint8_t Narrow(uint32_t inSample16) { return uint8_t((inSample16 * 255 + 32767) / 65535); }

// How the rows of one delivered bitmap become ARGB.
class RowExpander {
public:
    // False when the colour space is none this expander draws (Lab, YCbCr left as delivered).
    bool Setup(const _gcbitmap& inBitmap, const COLOR_ENTRY* inTransparent) {
        mFormat = inBitmap.pixelFormat;
        mComponents = PxComponents(mFormat);
        mStorage = PxStorageBits(mFormat);
        uint32_t data = PxDataBits(mFormat);
        // The components must divide the data bits evenly: three in 15 bits are 5 bits each, three
        // in 16 are refused.
        if (mComponents < 1 || mComponents > 4 || data % mComponents || mStorage < data) return false;
        mBits = data / mComponents;
        if (mBits < 1 || mBits > 16) return false;
        // In this field 4 puts padding or alpha ahead of the colours, and 5 puts the extra
        // component after them.
        uint32_t arrangement = (mFormat >> 20) & 7;
        mPadFirst = arrangement == 4;
        mExtraLast = arrangement == 5;
        uint32_t space = inBitmap.colorSpace & 0xFF;
        mAlpha = inBitmap.colorSpace & kCSpaceAlpha;
        mGray = space == kCSpaceGray;
        mCMYK = space == kCSpaceCMYK || space == kCSpaceYCCK;
        if (space != kCSpaceRGB && !mGray && !mCMYK) return false;
        if (mCMYK && mComponents != 4) return false;
        // A transparent colour counts only for a bitmap without alpha of its own.
        if (inTransparent && !mAlpha) {
            mHasTransparent = true;
            mTransparent = *inTransparent;
        }
        const COLOR_TAB256* table = inBitmap.colorTable;
        mIndexed = mComponents == 1 && table && table->count > 0;
        if (mIndexed) {
            // Entries past the table's end draw as transparent black rather than read beyond it.
            uint32_t count = std::min<uint32_t>(table->count, 1u << mBits);
            // There is one slot for each value a sample of mBits can take, so Pixel can index
            // without a range check.
            mPalette.assign(size_t(1) << mBits, 0);
            for (uint32_t k = 0; k < count; ++k) {
                const COLOR_ENTRY& e = table->entries[k];
                // A grey table holds its level in red, so red serves for all three channels.
                // Transparency is settled here, once an entry, and Pixel returns the stored value
                // as it is.
                uint16_t r = e.red, g = mGray ? e.red : e.green, b = mGray ? e.red : e.blue;
                uint32_t alpha = mAlpha ? Narrow(e.index) : 255;
                if (mHasTransparent && r == mTransparent.red && g == mTransparent.green && b == mTransparent.blue)
                    alpha = 0;
                mPalette[k] = alpha << 24 | uint32_t(Narrow(r)) << 16 | uint32_t(Narrow(g)) << 8 | Narrow(b);
            }
        }
        return true;
    }

    void Expand(const uint8_t* inRow, uint32_t inWidth, uint8_t* outARGB) const {
        for (uint32_t x = 0; x < inWidth; ++x, outARGB += 4) {
            // Pixels are addressed by bit, and padding in front is skipped: pixel 2 of a format
            // with 24 data bits in 32 starts at 2 x 32 + 8 = bit 72, which is byte 9.
            uint64_t bit = uint64_t(x) * mStorage + (mPadFirst ? mStorage - mBits * mComponents : 0);
            uint32_t values[4] = {};
            for (uint32_t k = 0; k < mComponents; ++k, bit += mBits) values[k] = Sample(inRow, bit);
            uint32_t argb = Pixel(values);
            outARGB[0] = uint8_t(argb >> 24);
            outARGB[1] = uint8_t(argb >> 16);
            outARGB[2] = uint8_t(argb >> 8);
            outARGB[3] = uint8_t(argb);
        }
    }

private:
    // Whole-byte samples are read directly; others are gathered bit by bit, highest bit first:
    // four bits at bit 4 of 0xA7 give 7.
    uint32_t Sample(const uint8_t* inRow, uint64_t inBit) const {
        if (mBits == 8 && inBit % 8 == 0) return inRow[inBit / 8];
        if (mBits == 16 && inBit % 8 == 0) return uint32_t(inRow[inBit / 8]) << 8 | inRow[inBit / 8 + 1];  // big-endian
        uint32_t v = 0;
        for (uint32_t b = 0; b < mBits; ++b) {
            uint64_t at = inBit + b;
            v = v << 1 | ((inRow[at / 8] >> (7 - at % 8)) & 1);
        }
        return v;
    }

    // Stretches a sample so that its largest value becomes 65535: 4-bit 9 gives 9 x 65535 / 15 =
    // 39321, and 8-bit 128 gives 32896, which Narrow turns back into 128.
    uint32_t Widen(uint32_t inValue) const {
        return mBits == 16 ? inValue : uint32_t(uint64_t(inValue) * 65535 / ((1u << mBits) - 1));
    }

    uint32_t Pack(uint32_t inAlpha16, uint32_t inRed16, uint32_t inGreen16, uint32_t inBlue16) const {
        uint32_t alpha = Narrow(inAlpha16);
        // The comparison is made on 16-bit values before narrowing, so near colours that share an
        // 8-bit value stay apart. The transparent colour must be on the same scale: an 8-bit 0x80
        // matches 0x8080, not 0x8000.
        if (mHasTransparent && inRed16 == mTransparent.red && inGreen16 == mTransparent.green &&
            inBlue16 == mTransparent.blue)
            alpha = 0;
        return alpha << 24 | uint32_t(Narrow(inRed16)) << 16 | uint32_t(Narrow(inGreen16)) << 8 | Narrow(inBlue16);
    }

    uint32_t Pixel(const uint32_t* inValues) const {
        switch (mComponents) {
            case 1:
                if (mIndexed) return mPalette[inValues[0]];
                return Pack(65535, Widen(inValues[0]), Widen(inValues[0]), Widen(inValues[0]));
            case 2: {
                uint32_t gray = Widen(inValues[mExtraLast ? 0 : 1]), alpha = Widen(inValues[mExtraLast ? 1 : 0]);
                return Pack(mAlpha ? alpha : 65535, gray, gray, gray);
            }
            case 3: return Pack(65535, Widen(inValues[0]), Widen(inValues[1]), Widen(inValues[2]));
            default:
                if (mCMYK) {
                    // Stored as the decoder gives it: each ink times the black is the colour.
                    uint32_t black = Widen(inValues[3]);
                    // With an ink sample of 200 and a black of 128, both 8-bit, 51400 x 32896 /
                    // 65535 = 25800, which narrows to 100.
                    auto ink = [black](uint32_t v) { return uint32_t(uint64_t(v) * black / 65535); };
                    return Pack(65535, ink(Widen(inValues[0])), ink(Widen(inValues[1])), ink(Widen(inValues[2])));
                }
                // Without alpha in the colour space the extra component is ignored and the pixel
                // is opaque.
                uint32_t first = mExtraLast ? 0 : 1;
                uint32_t alpha = mAlpha ? Widen(inValues[mExtraLast ? 3 : 0]) : 65535;
                return Pack(alpha, Widen(inValues[first]), Widen(inValues[first + 1]), Widen(inValues[first + 2]));
        }
    }

    uint32_t mFormat = 0, mComponents = 0, mStorage = 0, mBits = 0;
    bool mPadFirst = false, mExtraLast = false, mAlpha = false, mGray = false, mCMYK = false, mIndexed = false;
    bool mHasTransparent = false;
    COLOR_ENTRY mTransparent;
    std::vector<uint32_t> mPalette;  // ARGB by index
};

// Reads the rows of an opened picture into outARGB; false on any error or short read.
bool ReadRows(CodecHandle inHandle, int32_t* outWidth, int32_t* outHeight, std::vector<uint8_t>* outARGB) {
    CODEC_IMAGE_INFO info;
    if (CI_decompress_image_start(inHandle, &info) != CI_OK) return false;
    _gcbitmap bitmap;
    bool read = false;
    if (CI_decompress_image_bm_start(inHandle, nullptr, &bitmap) == CI_OK) {
        COLOR_ENTRY transparent;
        bool hasTransparent = CI_get_transparent_color(inHandle, &transparent) == CI_OK;
        int64_t width = int64_t(bitmap.right) - bitmap.left, height = int64_t(bitmap.bottom) - bitmap.top;
        RowExpander expander;
        if (CodecSizeAllowed(uint64_t(std::max<int64_t>(width, 0)), uint64_t(std::max<int64_t>(height, 0))) &&
            bitmap.rowBytes >= (uint64_t(width) * PxStorageBits(bitmap.pixelFormat) + 7) / 8 &&
            expander.Setup(bitmap, hasTransparent ? &transparent : nullptr)) {
            try {
                std::vector<uint8_t> argb(size_t(width) * size_t(height) * 4);
                // A band of rows at a time: the decoder's rows are not all held at once.
                const int32_t band =
                    int32_t(std::max<int64_t>(1, std::min<int64_t>(height, (1 << 20) / bitmap.rowBytes)));
                // With 4096 bytes a row the band is 256 rows, 1 MB in all; a row longer than that
                // still gets a band of one.
                std::vector<uint8_t> rows(size_t(bitmap.rowBytes) * size_t(band) + 64);
                read = true;
                for (int32_t y = 0; read && y < height;) {
                    int32_t want = int32_t(std::min<int64_t>(band, height - y));
                    int32_t got = CI_decompress_image_bm_read(inHandle, want, rows.data(), int32_t(bitmap.rowBytes));
                    // Fewer rows than asked for counts as failure, so the loop ends and the
                    // partial picture is dropped.
                    read = got == want;
                    for (int32_t k = 0; read && k < got; ++k, ++y)
                        expander.Expand(rows.data() + size_t(k) * bitmap.rowBytes, uint32_t(width),
                                        argb.data() + size_t(y) * size_t(width) * 4);
                }
                if (read) {
                    *outWidth = int32_t(width);
                    *outHeight = int32_t(height);
                    *outARGB = std::move(argb);
                }
            } catch (const std::bad_alloc&) {
                // Caught here so that the decoder is still ended and the colour table freed below.
                read = false;
            }
        }
        CI_decompress_image_bm_end(inHandle);
        // The colour table handed out with the bitmap is this function's to free, through the same
        // handle.
        CI_mfree(inHandle, bitmap.colorTable);
    }
    CI_decompress_image_end(inHandle);
    return read;
}

}  // namespace

bool DecodePictureARGB(const uint8_t* inBytes, size_t inCount, int32_t* outWidth, int32_t* outHeight,
                       std::vector<uint8_t>* outARGB) {
    if (!inBytes || inCount == 0 || !outWidth || !outHeight || !outARGB) return false;
    ByteSource source{inBytes, inCount};
    CODEC_STREAM stream;
    stream.context = &source;
    stream.read = ByteSource::Read;
    stream.seek = ByteSource::Seek;
    stream.tell = ByteSource::Tell;
    uint32_t codecClass = kCodecClassImage, codecType = 0;
    // A possible match is tried too: its decoder refuses data it cannot read.
    if (CI_match_decoder(0, nullptr, 0, &stream, &codecClass, &codecType) < 0 || codecClass != kCodecClassImage)
        return false;
    // Matching may have read from the stream, so the source is rewound and its flag cleared before
    // the real decode.
    source.at = 0;
    source.ranOut = false;
    // The stream and its source are locals here, so the handle must be closed before this function
    // returns.
    CodecHandle handle = CI_decompress_open(0, codecClass, codecType, &stream, nullptr);
    if (!handle) return false;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> argb;
    bool read = ReadRows(handle, &width, &height, &argb);
    CI_decompress_close(handle);
    // The JPEG decoder finishes a picture whose data stops early with an end marker, so that
    // a page shows what has arrived; a whole picture asked for here is refused instead. A
    // complete JPEG is never read past its end marker.
    if (codecType == CodecCode("jpeg") && source.ranOut) read = false;
    if (read) {
        *outWidth = width;
        *outHeight = height;
        *outARGB = std::move(argb);
    }
    return read;
}

// The row size is checked against width x storage bits, rounded up to whole bytes, because Expand
// itself checks no bounds: 10 pixels of 1 bit need 2 bytes.
bool BitmapToARGB(const _gcbitmap& inBitmap, const COLOR_ENTRY* inTransparent, std::vector<uint8_t>* outARGB) {
    int64_t width = int64_t(inBitmap.right) - inBitmap.left, height = int64_t(inBitmap.bottom) - inBitmap.top;
    if (!inBitmap.pixels || !outARGB || width < 1 || height < 1 ||
        !CodecSizeAllowed(uint64_t(width), uint64_t(height)) ||
        inBitmap.rowBytes < (uint64_t(width) * PxStorageBits(inBitmap.pixelFormat) + 7) / 8)
        return false;
    RowExpander expander;
    if (!expander.Setup(inBitmap, inTransparent)) return false;
    try {
        outARGB->assign(size_t(width) * size_t(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int64_t y = 0; y < height; ++y)
        expander.Expand(inBitmap.pixels + size_t(y) * inBitmap.rowBytes, uint32_t(width),
                        outARGB->data() + size_t(y) * size_t(width) * 4);
    return true;
}
