// The TIFF codec against libtiff's tiff2rgba over files pnmtotiff and tiffcp make at test
// time: strips and tiles, contiguous and planar, each compression, gray, palette, 16-bit,
// JPEG-compressed YCbCr and alpha; subsampled YCbCr in strips and tiles written with libtiff
// by the test, and CIE Lab from ImageMagick.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "media/codecs/CodecClient.h"
#include "media/codecs/PixelConvert.h"
#include "tests/media/CodecTestSupport.h"

namespace {

constexpr uint32_t kTIFF = CodecCode("tiff");

// One row describes how MakeTiff builds a file: the picture's form, the options for the tool that
// first writes it, and those for tiffcp if it is to be re-laid. The name and the tolerance are for
// the tests; MakeTiff reads neither.
struct TiffCase {
    const char* name;
    uint32_t channels;  // 1 gray, 3 RGB, 4 RGB and alpha
    uint16_t maxval;
    uint16_t levels;                // 0: all values; else few colours (a palette)
    std::vector<std::string> make;  // pnmtotiff's or pamtotiff's options
    std::vector<std::string> copy;  // tiffcp's options, or none
    // Largest difference from tiff2rgba, in steps of an 8-bit sample, that still passes.
    int tolerance;
};

// Pipes a generated picture through pnmtotiff or pamtotiff and, when copy options are given,
// through tiffcp. outSource must not be null: it receives the picture as the tool was given it,
// after the changes below. The default 45 x 29 is no multiple of 16, so files with 16 x 16 tiles
// end in partial tiles: 45 = 2 x 16 + 13 and 29 = 16 + 13.
Bytes MakeTiff(const TiffCase& inCase, Picture* outSource, uint32_t inWidth = 45, uint32_t inHeight = 29) {
    ScratchFolder folder;
    Picture source = MakeTestPicture(inWidth, inHeight, inCase.channels, inCase.maxval);
    // Rounds each sample to the nearest of the given number of evenly spaced levels. With 4 levels
    // an 8-bit 100 gives (100 * 3 + 127) / 255 = 1, then 1 * 255 / 3 = 85, stored as 85 * 257.
    // Three channels of 4 levels make at most 64 colours, which fit a 256-entry palette. One level
    // would divide by zero, so use 0 or at least 2.
    if (inCase.levels) {
        for (uint16_t& s : source.samples)
            s = uint16_t((s / 257 * (inCase.levels - 1) + 127) / 255 * 255 / (inCase.levels - 1) * 257);
    }
    if (inCase.channels == 4) {
        // A file without ExtraSamples counts as premultiplied: no colour above its alpha.
        for (size_t i = 0; i < source.samples.size(); i += 4)
            for (size_t k = 0; k < 3; ++k)
                source.samples[i + k] = std::min(source.samples[i + k], source.samples[i + 3]);
    }
    Bytes input;
    // Colour with alpha goes out as PAM, whose header is written here by hand. It fixes 8 bits per
    // sample, so one byte is appended for each; the high byte is the 8-bit value, as v * 257
    // equals v << 8 | v.
    if (inCase.channels == 4) {
        std::string header = "P7\nWIDTH " + std::to_string(inWidth) + "\nHEIGHT " + std::to_string(inHeight) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        input.assign(header.begin(), header.end());
        for (uint16_t s : source.samples) input.push_back(uint8_t(s >> 8));
    } else {
        input = WritePPM(source, inCase.maxval);
    }
    *outSource = ReadNetpbm(input);
    std::vector<std::string> argv = {inCase.channels == 4 ? "pamtotiff" : "pnmtotiff"};
    argv.insert(argv.end(), inCase.make.begin(), inCase.make.end());
    Bytes tiff = RunTool(argv, input);
    // Without tiffcp options the first tool's output is the finished file.
    if (inCase.copy.empty()) return tiff;
    // tiffcp takes file names rather than a pipe, so its input and output go through the scratch
    // folder, and the result is read back into memory.
    WriteFileBytes(folder / "in.tif", tiff);
    std::vector<std::string> copy = {"tiffcp"};
    copy.insert(copy.end(), inCase.copy.begin(), inCase.copy.end());
    copy.push_back((folder / "in.tif").string());
    copy.push_back((folder / "out.tif").string());
    RunTool(copy);
    return ReadFileBytes(folder / "out.tif");
}

// What tiff2rgba makes of a file: colour (premultiplied by alpha) and alpha.
void Tiff2rgba(const Bytes& inTiff, Picture* outColor, Picture* outAlpha) {
    ScratchFolder folder;
    WriteFileBytes(folder / "in.tif", inTiff);
    // Two tools in a row: tiff2rgba flattens whatever layout the file has into 8-bit RGBA, then
    // tifftopnm splits that, colour to its standard output and alpha to alpha.pgm. The alpha file
    // exists only once tifftopnm has run, so it must be read last.
    RunTool({"tiff2rgba", "-c", "none", (folder / "in.tif").string(), (folder / "rgba.tif").string()});
    *outColor = ReadNetpbm(
        RunTool({"tifftopnm", "-alphaout=" + (folder / "alpha.pgm").string(), (folder / "rgba.tif").string()}));
    *outAlpha = ReadNetpbm(ReadFileBytes(folder / "alpha.pgm"));
}

// Counts the samples of inGot that differ from tiff2rgba's colour by more than inTolerance
// (both opaque RGB); reports the first few.
int CountDifferences(const Picture& inGot, const Picture& inWant, int inTolerance) {
    // The loops run over the size of inWant, so callers check that the sizes agree before they
    // come here.
    int bad = 0;
    for (uint32_t y = 0; y < inWant.height; ++y)
        for (uint32_t x = 0; x < inWant.width; ++x)
            for (uint32_t k = 0; k < 3; ++k) {
                // Both sides are cut to 8 bits first, so the tolerance counts steps of 1 in 255
                // and not of the 16-bit samples.
                int got = inGot.At(x, y, k) / 257, want = inWant.At(x, y, k) / 257;
                // The order of the two conditions matters: bad goes up for each sample beyond the
                // tolerance, while the failure text stops after five. The returned count is
                // therefore complete even when the log is not.
                if (std::abs(got - want) > inTolerance && ++bad <= 5)
                    ADD_FAILURE() << "sample " << k << " at " << x << "," << y << ": " << got << " != " << want;
            }
    return bad;
}

}  // namespace

// The files come from libtiff with h x v pixels sharing one pair of chroma samples. Odd sizes are
// the hard part: at 45 pixels and h = 2 the last chroma sample of a row covers a single pixel.
TEST(TIFFCodec, ExpandsSubsampledYCbCrInStripsAndTilesLikeTiff2rgba) {
    struct Case {
        const char* name;
        uint32_t width, height;
        uint16_t h, v;
        // Tile size handed to MakeSubsampledYCbCr; 0 gives strips.
        uint32_t tile;
    } cases[] = {
        {"4:2:0 strips", 45, 29, 2, 2, 0}, {"4:2:2 strips", 45, 29, 2, 1, 0},
        {"4:2:0 tiles", 48, 32, 2, 2, 16}, {"4:2:2 tiles, partial tiles at the edges", 45, 29, 2, 1, 16},
        {"4:1:1 tiles", 64, 32, 4, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes tiff = MakeSubsampledYCbCr(c.width, c.height, c.h, c.v, c.tile);
        ASSERT_FALSE(tiff.empty());
        DecodeResult d = DecodeThroughCodec(tiff);
        ASSERT_EQ(d.status, CI_OK);
        // Where the caller asks for no colour space, YCbCr is converted and comes out as RGB.
        // WritesLabYCbCrAndJPEGAndChoosesStripsForSmallImages shows how to ask for the YCbCr
        // samples themselves.
        EXPECT_EQ(d.bitmap.colorSpace, kCSpaceRGB);
        Picture color, alpha;
        Tiff2rgba(tiff, &color, &alpha);
        // These stop the test on a mismatch, because CountDifferences would otherwise index the
        // decoded picture by the other one's size.
        ASSERT_EQ(d.picture.width, color.width);
        ASSERT_EQ(d.picture.height, color.height);
        EXPECT_EQ(CountDifferences(d.picture, color, 2), 0);
    }
}

// The Lab samples arrive in the ICC encoding (a and b offset by 128); turned into RGB with
// libtiff's own Lab conversion for an sRGB display, they equal what tiff2rgba shows.
TEST(TIFFCodec, DeliversCIELabInTheICCEncodingOfWhatTiff2rgbaShows) {
    ScratchFolder folder;
    Picture source = MakeTestPicture(45, 29, 3, 255);
    WriteFileBytes(folder / "in.ppm", WritePPM(source, 255));
    RunTool({"convert", (folder / "in.ppm").string(), "-colorspace", "Lab", "-depth", "8", "-compress", "none",
             (folder / "lab.tif").string()});
    // The same Lab samples laid out again in 16 x 16 tiles, so that both of the codec's layouts
    // are compared with the same picture.
    RunTool({"tiffcp", "-t", "-w", "16", "-l", "16", (folder / "lab.tif").string(), (folder / "tiles.tif").string()});
    // In libtiff's order: the matrix from XYZ to linear RGB, then for the three channels the light
    // output at white, the pixel value of white, the residual light at black, and the gamma.
    const TIFFDisplay sRGB = {
        {{3.2410F, -1.5374F, -0.4986F}, {-0.9692F, 1.8760F, 0.0416F}, {0.0556F, -0.2040F, 1.0570F}},
        100.0F,
        100.0F,
        100.0F,
        255,
        255,
        255,
        1.0F,
        1.0F,
        1.0F,
        2.4F,
        2.4F,
        2.4F};
    for (const char* name : {"lab.tif", "tiles.tif"}) {
        SCOPED_TRACE(name);
        Bytes tiff = ReadFileBytes(folder / name);
        DecodeResult d = DecodeThroughCodec(tiff);
        ASSERT_EQ(d.status, CI_OK);
        EXPECT_EQ(d.bitmap.colorSpace, kCSpaceLab);
        // The conversion loop below steps through the samples in threes.
        ASSERT_EQ(d.picture.channels, 3u);
        Picture color, alpha;
        Tiff2rgba(tiff, &color, &alpha);
        ASSERT_EQ(d.picture.width, color.width);
        // The reference white from the file's white point, as tiff2rgba takes it.
        float* whitePoint = nullptr;
        float white[3] = {95.047F, 100.0F, 108.883F};
        TIFF* tif = TIFFOpen((folder / name).string().c_str(), "r");
        ASSERT_NE(tif, nullptr);
        // The tag holds the chromaticity x, y of white. With Y set to 100, X is x / y * 100 and Z
        // is (1 - x - y) / y * 100: for x = 0.3127 and y = 0.3290 that gives about 95.05 and
        // 108.9. Any other white would shift all colours against tiff2rgba and fail the exact
        // comparison.
        if (TIFFGetFieldDefaulted(tif, TIFFTAG_WHITEPOINT, &whitePoint) && whitePoint) {
            white[0] = whitePoint[0] / whitePoint[1] * 100.0F;
            white[2] = (1.0F - whitePoint[0] - whitePoint[1]) / whitePoint[1] * 100.0F;
        }
        // whitePoint points into memory that belongs to the open file, so its values had to be
        // copied to white before this.
        TIFFClose(tif);
        TIFFCIELabToRGB lab;
        ASSERT_EQ(TIFFCIELabToRGBInit(&lab, &sRGB, white), 0);
        Picture rgb = d.picture;
        for (size_t i = 0; i < rgb.samples.size(); i += 3) {
            float x, y, z;
            uint32_t r, g, b;
            // L is passed as the plain byte 0 to 255, while libtiff wants a and b signed. A
            // neutral a is stored as 128, arrives as 128 * 257 = 32896, and becomes 32896 / 257 -
            // 128 = 0.
            TIFFCIELabToXYZ(&lab, d.picture.samples[i] / 257, int32_t(d.picture.samples[i + 1] / 257) - 128,
                            int32_t(d.picture.samples[i + 2] / 257) - 128, &x, &y, &z);
            TIFFXYZToRGB(&lab, x, y, z, &r, &g, &b);
            // Back to the 16-bit scale of Picture, which CountDifferences divides by 257 again.
            rgb.samples[i] = uint16_t(r * 257), rgb.samples[i + 1] = uint16_t(g * 257),
            rgb.samples[i + 2] = uint16_t(b * 257);
        }
        // No tolerance: both sides went through the same libtiff conversion with the same white,
        // so a difference comes from the samples the codec delivered.
        EXPECT_EQ(CountDifferences(rgb, color, 0), 0);
    }
}

TEST(TIFFCodec, DecodesEveryLayoutLikeTiff2rgba) {
    const TiffCase cases[] = {
        {"rgb strips", 3, 255, 0, {"-truecolor", "-none"}, {}, 0},
        {"rgb lzw", 3, 255, 0, {"-truecolor"}, {"-c", "lzw"}, 0},
        {"rgb deflate planar", 3, 255, 0, {"-truecolor"}, {"-c", "zip", "-p", "separate"}, 0},
        {"rgb tiles", 3, 255, 0, {"-truecolor"}, {"-t", "-w", "16", "-l", "16"}, 0},
        {"rgb planar tiles", 3, 255, 0, {"-truecolor"}, {"-t", "-w", "16", "-l", "16", "-p", "separate"}, 0},
        {"rgb packbits", 3, 255, 0, {"-truecolor", "-packbits", "-rowsperstrip", "5"}, {}, 0},
        {"rgb 16 bits", 3, 65535, 0, {"-truecolor"}, {}, 1},  // libtiff rounds to 8 bits, the codec cuts
        {"gray", 1, 255, 0, {"-minisblack"}, {}, 0},
        {"gray min-is-white", 1, 255, 0, {"-miniswhite"}, {}, 0},
        {"bilevel group 4", 1, 1, 0, {"-g4"}, {}, 0},
        {"palette", 3, 255, 4, {}, {}, 0},
        {"ycbcr jpeg", 3, 255, 0, {"-truecolor"}, {"-c", "jpeg", "-r", "16"}, 0},
        {"rgba", 4, 255, 0, {"-truecolor"}, {}, 1},
    };
    for (const TiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        Picture source;
        Bytes tiff = MakeTiff(c, &source);
        ASSERT_FALSE(tiff.empty());
        DecodeResult d = DecodeThroughCodec(tiff);
        ASSERT_EQ(d.status, CI_OK);
        Picture color, alpha;
        Tiff2rgba(tiff, &color, &alpha);
        ASSERT_EQ(d.picture.width, color.width);
        ASSERT_EQ(d.picture.height, color.height);
        // A gray picture has its one value in channel 0, which is compared with all three of the
        // reference's colours.
        bool gray = d.picture.channels <= 2;
        int bad = 0;
        // The limit is tested once per pixel, so the count can end a little above five.
        for (uint32_t y = 0; y < color.height && bad < 5; ++y)
            for (uint32_t x = 0; x < color.width && bad < 5; ++x) {
                // A picture without alpha counts as opaque; 255 makes the multiplication below
                // leave the colour unchanged.
                uint32_t a = d.picture.channels == 4 ? d.picture.At(x, y, 3) / 257 : 255;
                // Alpha must match exactly; the case's tolerance applies to colour alone.
                if (d.picture.channels == 4 && std::abs(int(a) - int(alpha.At(x, y, 0) / 257)) > 0) {
                    ADD_FAILURE() << "alpha at " << x << "," << y;
                    ++bad;
                }
                for (uint32_t k = 0; k < 3; ++k) {
                    int got = d.picture.At(x, y, gray ? 0 : k) / 257;
                    // Multiplies with rounding: a colour of 200 under alpha 128 gives (25600 +
                    // 127) / 255 = 100. The tolerance of 1 in the rgba case leaves room for this
                    // second rounding.
                    got = int((got * a + 127) / 255);  // tiff2rgba gives colour times alpha
                    // tifftopnm writes a gray file as a one-channel picture, so there is then only
                    // channel 0 to read.
                    int want = color.At(x, y, color.channels == 1 ? 0 : k) / 257;
                    if (std::abs(got - want) > c.tolerance) {
                        ADD_FAILURE() << "sample " << k << " at " << x << "," << y << ": " << got << " != " << want;
                        ++bad;
                    }
                }
            }
    }
}

TEST(TIFFCodec, IdentifiesBothByteOrdersAndFailsCleanly) {
    CI_init();
    // The first two bytes name the byte order and the number 42 follows in that order: low byte
    // first after II, high byte first after MM.
    for (const Bytes& header : {Bytes{'I', 'I', 42, 0}, Bytes{'M', 'M', 0, 42}}) {
        MemoryCodecStream stream(header);
        // The type goes in as 0, so the codec has to be found from the bytes alone, and it comes
        // back filled in.
        uint32_t codecClass = kCodecClassImage, codecType = 0;
        EXPECT_EQ(CI_match_decoder(0, nullptr, 0, stream.Get(), &codecClass, &codecType), 0);
        EXPECT_EQ(codecType, kTIFF);
    }
    // One byte short of the four that identify a TIFF. Naming the type beforehand must not turn
    // this into a match.
    MemoryCodecStream shortStream(Bytes{'I', 'I', 42});
    uint32_t codecClass = kCodecClassImage, codecType = kTIFF;
    EXPECT_LT(CI_match_decoder(0, nullptr, 0, shortStream.Get(), &codecClass, &codecType), 0);

    Picture source;
    Bytes tiff = MakeTiff({"rgb", 3, 255, 0, {"-truecolor"}, {}, 0}, &source);
    MemoryCodecStream stream(tiff);
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, kTIFF, stream.Get(), nullptr);
    CODEC_IMAGE_INFO info;
    ASSERT_EQ(CI_decompress_image_start(h, &info), CI_OK);
    // header[2] is the number of images in the file; WritesSubImagesAndRefusesBadRequests reads 2
    // from it.
    EXPECT_EQ(info.header[2], 1u);
    CI_decompress_image_end(h);
    // A file is one image to this interface, with further pictures reached as sub-images, so a
    // second start on the same handle finds nothing more.
    EXPECT_EQ(CI_decompress_image_start(h, nullptr), CI_ERR_NO_MORE_IMAGES);
    CI_decompress_close(h);

    // Half a file has to end in an error, but which one is left open.
    Bytes truncated(tiff.begin(), tiff.begin() + long(tiff.size() / 2));
    EXPECT_NE(DecodeThroughCodec(truncated).status, CI_OK);
}

namespace {

// bitmap.colorTable and table are the same pointer, and table owns it. Copies share that
// ownership, but a bitmap copied out on its own is usable only while some Decoded still holds the
// table.
struct Decoded {
    _gcbitmap bitmap;
    std::shared_ptr<COLOR_TAB256> table;  // the bitmap's, which the client releases
    std::vector<uint8_t> pixels;
    Picture picture;
};

// The first image of a file through the codec, as a bitmap and its rows.
Decoded DecodeToBitmap(const Bytes& inFile, const CODEC_BITMAP_SPEC* inSpec = nullptr) {
    Decoded d;
    MemoryCodecStream stream(inFile);
    CI_init();
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, kTIFF, stream.Get(), nullptr);
    // gtest's ASSERT macros need a function that returns void, so a null handle is reported with
    // EXPECT and then left by hand, with an empty result.
    EXPECT_NE(h, nullptr);
    if (!h) return d;
    EXPECT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
    EXPECT_EQ(CI_decompress_image_bm_start(h, inSpec, &d.bitmap), CI_OK);
    // The release names no codec handle, so the table can outlive the one closed below. A
    // shared_ptr given a deleter calls it for a null pointer too, so CI_mfree also runs for
    // bitmaps that have no table.
    d.table.reset(d.bitmap.colorTable, [](COLOR_TAB256* inTable) { CI_mfree(nullptr, inTable); });
    uint32_t width = uint32_t(d.bitmap.right), height = uint32_t(d.bitmap.bottom);
    // Rows are rowBytes apart, which may be more than the pixels need; walk the buffer by rowBytes
    // and not by width.
    d.pixels.resize(size_t(d.bitmap.rowBytes) * height);
    // The call returns the number of rows it delivered, so a short read fails here.
    EXPECT_EQ(CI_decompress_image_bm_read(h, int32_t(height), d.pixels.data(), int32_t(d.bitmap.rowBytes)),
              int32_t(height));
    d.picture = ExpandBitmap(d.bitmap, d.pixels.data(), width, height);
    // The ends mirror the starts: bitmap, then image, then handle.
    CI_decompress_image_bm_end(h);
    CI_decompress_image_end(h);
    CI_decompress_close(h);
    return d;
}

// The pixel values of a one-component bitmap, row by row, without the bits that pad a row.
std::vector<uint32_t> BitmapIndexes(const Decoded& inDecoded) {
    // Works for pixels of 1, 2, 4 or 8 bits, which do not cross a byte boundary; wider ones would
    // make the shift below negative.
    uint32_t bits = PxStorageBits(inDecoded.bitmap.pixelFormat);
    std::vector<uint32_t> values;
    for (int32_t y = 0; y < inDecoded.bitmap.bottom; ++y) {
        const uint8_t* row = inDecoded.pixels.data() + size_t(y) * inDecoded.bitmap.rowBytes;
        for (int32_t x = 0; x < inDecoded.bitmap.right; ++x) {
            uint32_t at = uint32_t(x) * bits;
            // The leftmost pixel sits in the highest bits. With 4 bits, x = 3 starts at bit 12:
            // byte 1, shifted by 8 - 4 - 4 = 0 and masked with 15, its low half.
            values.push_back((row[at / 8] >> (8 - bits - at % 8)) & ((1u << bits) - 1));
        }
    }
    return values;
}

// Writes a decoded bitmap through the codec's compressor and returns the file's bytes, or none if
// no compressor opens. inSource must stay alive during the call, since the bitmap copied from it
// still points to its colour table.
Bytes WriteTiff(const Decoded& inSource, uint32_t inCompression, uint16_t inSetting, uint32_t inTile = 0,
                uint16_t inQuality = 0) {
    MemoryCodecStream out = MemoryCodecStream::ForWriting();
    CodecHandle h = CI_compress_open(0, kCodecClassImage, kTIFF, out.Get(), nullptr);
    EXPECT_NE(h, nullptr);
    if (!h) return {};
    // Tile settings belong to the handle and are made before the image starts. Without them, as
    // with 0 here, the file is written in strips.
    if (inTile) {
        EXPECT_EQ(CI_set_private_data(h, kTIFF, 1, inTile, inTile), CI_OK);
    }
    CODEC_IMAGE_INFO info;
    // Resolutions are 16.16 fixed point, so this is 150 per inch, which ReadTags gets back as
    // 150.0.
    info.hRes = info.vRes = 150 << 16;
    EXPECT_EQ(CI_compress_image_start(h, &info), CI_OK);
    CODEC_BITMAP_SPEC spec;
    // Word 10 names the compression; word 11 holds the quality in its upper half and the setting
    // in its lower.
    spec.words[10] = inCompression;
    spec.words[11] = uint32_t(inQuality) << 16 | inSetting;
    _gcbitmap bitmap = inSource.bitmap;
    EXPECT_EQ(CI_compress_image_bm_start(h, &spec, &bitmap), CI_OK);
    // For an image of 50 rows the calls write 16 and 34 rows, so a tile 32 rows long is half full
    // after the first and must be carried over. The second call starts first * rowBytes into the
    // pixels.
    int32_t height = bitmap.bottom;
    // in two calls, so that a block is left part filled between them
    int32_t first = height / 3;
    EXPECT_EQ(CI_compress_image_bm_write(h, first, inSource.pixels.data(), int32_t(bitmap.rowBytes)), first);
    EXPECT_EQ(CI_compress_image_bm_write(h, height - first, inSource.pixels.data() + size_t(first) * bitmap.rowBytes,
                                         int32_t(bitmap.rowBytes)),
              height - first);
    EXPECT_EQ(CI_compress_image_bm_end(h), CI_OK);
    EXPECT_EQ(CI_compress_image_end(h), CI_OK);
    CI_compress_close(h);
    return out.GetBytes();
}

// The tags libtiff reads back from a written file.
struct WrittenTags {
    // Zero means that the tag was not read, which is how the cases below say that no predictor
    // applies.
    uint16_t compression = 0, photometric = 0, predictor = 0, bits = 0;
    bool tiled = false;
    float xResolution = 0;
};
WrittenTags ReadTags(const Bytes& inTiff) {
    ScratchFolder folder;
    WriteFileBytes(folder / "w.tif", inTiff);
    WrittenTags tags;
    TIFF* tif = TIFFOpen((folder / "w.tif").string().c_str(), "r");
    EXPECT_NE(tif, nullptr);
    if (!tif) return tags;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &tags.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &tags.photometric);
    // libtiff knows the predictor tag only for files in the compressions that use it, so it is
    // asked for these two and stays 0 for the others.
    if (tags.compression == COMPRESSION_LZW || tags.compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &tags.predictor);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &tags.bits);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &tags.xResolution);
    tags.tiled = TIFFIsTiled(tif);
    TIFFClose(tif);
    return tags;
}

}  // namespace

// Each form the reader delivers is written with the compressions, in strips and in tiles,
// read back equal by the codec and like the source by tiff2rgba.
TEST(TIFFCodec, WritesFilesThatReadBackTheSame) {
    // Compressions are named by four-character codes, with a blank filling up the shorter names.
    constexpr uint32_t kNone = CodecCode("none"), kPack = CodecCode("pack"), kLZW = CodecCode("lzw "),
                       kZip = CodecCode("zip "), kFax4 = CodecCode("fax4");
    struct Case {
        const char* name;
        TiffCase source;
        uint32_t compression;
        // Lower half of the spec's word 11. In the cases below 0xC000 goes with the horizontal
        // predictor and 0 with none.
        uint16_t setting;
        uint32_t tile;
        // Values as TIFF defines them. Compression: 1 none, 4 group 4 fax, 5 LZW, 8 deflate, 32773
        // PackBits. Photometric: 1 min-is-black, 2 RGB, 3 palette. Predictor: 1 none, 2 horizontal
        // differences, and 0 where ReadTags does not ask.
        uint16_t wantCompression, wantPhotometric, wantPredictor;
    } cases[] = {
        {"rgb none", {"rgb", 3, 255, 0, {"-truecolor"}, {}, 0}, kNone, 0, 0, 1, 2, 0},
        {"rgb lzw with predictor in tiles", {"rgb", 3, 255, 0, {"-truecolor"}, {}, 0}, kLZW, 0xC000, 32, 5, 2, 2},
        {"rgb deflate by the setting", {"rgb", 3, 255, 0, {"-truecolor"}, {}, 0}, 0, 0x6000, 0, 5, 2, 1},
        {"gray packbits", {"gray", 1, 255, 0, {"-minisblack"}, {}, 0}, kPack, 0, 0, 32773, 1, 0},
        {"palette zip in tiles", {"palette", 3, 255, 4, {}, {}, 0}, kZip, 0, 16, 8, 3, 1},
        {"rgba", {"rgba", 4, 255, 0, {"-truecolor"}, {}, 0}, kZip, 0xC000, 0, 8, 2, 2},
        {"rgb 16 bits", {"rgb16", 3, 65535, 0, {"-truecolor"}, {}, 0}, kZip, 0, 0, 8, 2, 1},
        // min-is-white comes as a table that is no gray ramp: written as a palette
        {"bilevel group 4", {"bilevel", 1, 1, 0, {"-g4"}, {}, 0}, kFax4, 0, 0, 4, 3, 0},
        {"group 4 asked of 8 bits falls back to deflate",
         {"gray", 1, 255, 0, {"-minisblack"}, {}, 0},
         kFax4,
         0,
         0,
         8,
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture unused;
        // 70 x 50 is no multiple of 16, as TIFF tile sizes must be, so the tiled cases also write
        // partial tiles at the right and bottom edges.
        Bytes original = MakeTiff(c.source, &unused, 70, 50);
        Decoded source = DecodeToBitmap(original);
        Bytes written = WriteTiff(source, c.compression, c.setting, c.tile);
        ASSERT_FALSE(written.empty());
        WrittenTags tags = ReadTags(written);
        EXPECT_EQ(tags.compression, c.wantCompression);
        EXPECT_EQ(tags.photometric, c.wantPhotometric);
        EXPECT_EQ(tags.predictor, c.wantPredictor);
        EXPECT_EQ(tags.tiled, c.tile != 0);
        EXPECT_FLOAT_EQ(tags.xResolution, 150.0f);
        Decoded back = DecodeToBitmap(written);
        // A picture may change form on the way, as when gray values return as a palette. The
        // expanded samples then differ in channel count, and the stored pixel values are compared
        // instead.
        if (back.picture.channels == source.picture.channels)
            EXPECT_EQ(back.picture.samples, source.picture.samples);
        else
            EXPECT_EQ(BitmapIndexes(back), BitmapIndexes(source));  // the same indexes of the same colours
        Picture color, alpha, reference;
        // The second call overwrites alpha, which is not compared here; the colours of the written
        // and the original file are.
        Tiff2rgba(written, &color, &alpha);
        Tiff2rgba(original, &reference, &alpha);
        ASSERT_EQ(color.samples.size(), reference.samples.size());
        // premultiplied alpha in the source, unassociated in the file: tiff2rgba rounds apart
        int bad = 0;
        for (size_t i = 0; i < color.samples.size(); ++i)
            bad += std::abs(color.samples[i] / 257 - reference.samples[i] / 257) > 1;
        EXPECT_EQ(bad, 0);
    }
}

// Lab and YCbCr keep their colour spaces; JPEG is lossy; tile settings larger than the
// image give strips; a 16-bit strip image whose height is not a multiple of its strip
// holds the last rows only.
TEST(TIFFCodec, WritesLabYCbCrAndJPEGAndChoosesStripsForSmallImages) {
    ScratchFolder folder;
    WriteFileBytes(folder / "in.ppm", WritePPM(MakeTestPicture(45, 29, 3, 255), 255));
    RunTool({"convert", (folder / "in.ppm").string(), "-colorspace", "Lab", "-depth", "8", "-compress", "none",
             (folder / "lab.tif").string()});
    Decoded lab = DecodeToBitmap(ReadFileBytes(folder / "lab.tif"));
    ASSERT_EQ(lab.bitmap.colorSpace, kCSpaceLab);
    Bytes labWritten = WriteTiff(lab, CodecCode("lzw "), 0, 16);
    EXPECT_EQ(ReadTags(labWritten).photometric, PHOTOMETRIC_CIELAB);
    // LZW loses nothing, so the Lab samples must come back exactly, without a detour through RGB.
    EXPECT_EQ(DecodeToBitmap(labWritten).picture.samples, lab.picture.samples);

    Picture unused;
    Decoded rgb = DecodeToBitmap(MakeTiff({"rgb", 3, 255, 0, {"-truecolor"}, {}, 0}, &unused));
    CODEC_BITMAP_SPEC packed;
    // Word 9 of the spec asks for a pixel format, here three bytes per pixel.
    packed.words[9] = kPxRGB24;
    Decoded ycbcr = DecodeToBitmap(MakeTiff({"rgb", 3, 255, 0, {"-truecolor"}, {}, 0}, &unused), &packed);
    ycbcr.bitmap.colorSpace = kCSpaceYCbCr;  // the same bytes taken as YCbCr samples
    Bytes ycbcrWritten = WriteTiff(ycbcr, CodecCode("none"), 0);
    EXPECT_EQ(ReadTags(ycbcrWritten).photometric, PHOTOMETRIC_YCBCR);
    CODEC_BITMAP_SPEC asYCbCr;
    // Word 8 asks for a colour space. Asking for YCbCr keeps the reader from converting to RGB, so
    // the samples can be compared with the bytes that went in, and an exact match leaves no room
    // for averaged chroma.
    asYCbCr.words[8] = kCSpaceYCbCr;
    asYCbCr.words[9] = kPxRGB24;
    Decoded ycbcrBack = DecodeToBitmap(ycbcrWritten, &asYCbCr);
    EXPECT_EQ(ycbcrBack.picture.samples, rgb.picture.samples);
    // Read without a spec, the same file is converted to RGB and can be compared with tiff2rgba.
    Picture color, alpha, ours = DecodeThroughCodec(ycbcrWritten).picture;
    Tiff2rgba(ycbcrWritten, &color, &alpha);
    EXPECT_EQ(CountDifferences(ours, color, 2), 0);

    Bytes jpeg = WriteTiff(rgb, CodecCode("dct "), 0, 0, 49152);
    EXPECT_EQ(ReadTags(jpeg).compression, COMPRESSION_JPEG);
    EXPECT_EQ(CountDifferences(DecodeThroughCodec(jpeg).picture, rgb.picture, 40), 0);

    Bytes small = WriteTiff(rgb, CodecCode("none"), 0, 64);
    EXPECT_FALSE(ReadTags(small).tiled);

    Decoded deep = DecodeToBitmap(MakeTiff({"rgb16", 3, 65535, 0, {"-truecolor"}, {}, 0}, &unused));
    MemoryCodecStream out = MemoryCodecStream::ForWriting();
    CodecHandle h = CI_compress_open(0, kCodecClassImage, kTIFF, out.Get(), nullptr);
    // A zero before the 8 asks for strips of 8 rows instead of tiles.
    ASSERT_EQ(CI_set_private_data(h, kTIFF, 1, 0u, 8u), CI_OK);
    CODEC_IMAGE_INFO info;
    ASSERT_EQ(CI_compress_image_start(h, &info), CI_OK);
    CODEC_BITMAP_SPEC spec;
    spec.words[10] = CodecCode("none");
    ASSERT_EQ(CI_compress_image_bm_start(h, &spec, &deep.bitmap), CI_OK);
    ASSERT_EQ(CI_compress_image_bm_write(h, 29, deep.pixels.data(), int32_t(deep.bitmap.rowBytes)), 29);
    ASSERT_EQ(CI_compress_image_bm_end(h), CI_OK);
    CI_compress_image_end(h);
    CI_compress_close(h);
    WriteFileBytes(folder / "deep.tif", out.GetBytes());
    TIFF* tif = TIFFOpen((folder / "deep.tif").string().c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // TIFFGetField hands out a pointer to libtiff's own array, which is valid until TIFFClose.
    uint64_t* counts = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
    EXPECT_EQ(TIFFNumberOfStrips(tif), 4u);
    EXPECT_EQ(counts[3], uint64_t(5 * 45 * 6));  // 29 = 3 x 8 + 5 rows of 45 pixels, 6 bytes each
    TIFFClose(tif);
    EXPECT_EQ(DecodeToBitmap(out.GetBytes()).picture.samples, deep.picture.samples);
}

// Two images in one file: the second a sub-image of the first, found through its SubIFDs tag;
// tile settings are rounded; bad requests fail with their codes and write nothing wrong.
TEST(TIFFCodec, WritesSubImagesAndRefusesBadRequests) {
    Picture unused;
    Decoded large = DecodeToBitmap(MakeTiff({"rgb", 3, 255, 0, {"-truecolor"}, {}, 0}, &unused, 70, 50));
    Decoded small = DecodeToBitmap(MakeTiff({"rgb", 3, 255, 0, {"-truecolor"}, {}, 0}, &unused, 35, 25));
    MemoryCodecStream out = MemoryCodecStream::ForWriting();
    CodecHandle h = CI_compress_open(0, kCodecClassImage, kTIFF, out.Get(), nullptr);
    ASSERT_NE(h, nullptr);
    // A foreign key and an unknown item number fail with different codes, and neither spoils the
    // handle: the correct call after them succeeds.
    EXPECT_EQ(CI_set_private_data(h, CodecCode("tifx"), 1, 16u, 2u), CI_ERR_SET_PRIVATE_KEY);
    EXPECT_EQ(CI_set_private_data(h, kTIFF, 2, 16u, 2u), CI_ERR_SET_PRIVATE);
    ASSERT_EQ(CI_set_private_data(h, kTIFF, 1, 16u, 2u), CI_OK);  // tiles of 32 x 16
    CODEC_IMAGE_INFO info;
    // The refused start leaves the handle as it was, so the corrected header can be started on it.
    info.header[0] = 2;
    EXPECT_EQ(CI_compress_image_start(h, &info), CI_ERR_INTERFACE);
    info.header[0] = 1;
    // Announces two images, which the loop below then writes under the indexes 0 and 1.
    info.header[2] = 2;
    ASSERT_EQ(CI_compress_image_start(h, &info), CI_OK);
    CODEC_BITMAP_SPEC spec;
    // Word 5 is the index of the image within the file. With two announced, 2 is one too many.
    spec.words[5] = 2;
    EXPECT_EQ(CI_compress_image_bm_start(h, &spec, &large.bitmap), CI_ERR_INTERFACE);
    spec.words[5] = 0;
    _gcbitmap ycck = large.bitmap;
    ycck.colorSpace = kCSpaceYCCK;
    // A colour space the writer cannot store is refused when the bitmap starts, before a row is
    // taken. Neither refusal needs a matching end call.
    EXPECT_EQ(CI_compress_image_bm_start(h, &spec, &ycck), CI_ERR_CONVERSION);
    for (Decoded* image : {&large, &small}) {
        // The large image goes first, as index 0, and becomes the file's main image; the small one
        // follows as its sub-image.
        spec.words[5] = image == &large ? 0 : 1;
        ASSERT_EQ(CI_compress_image_bm_start(h, &spec, &image->bitmap), CI_OK);
        ASSERT_EQ(
            CI_compress_image_bm_write(h, image->bitmap.bottom, image->pixels.data(), int32_t(image->bitmap.rowBytes)),
            image->bitmap.bottom);
        ASSERT_EQ(CI_compress_image_bm_end(h), CI_OK);
    }
    EXPECT_EQ(CI_compress_image_end(h), CI_OK);
    CI_compress_close(h);

    ScratchFolder folder;
    WriteFileBytes(folder / "two.tif", out.GetBytes());
    TIFF* tif = TIFFOpen((folder / "two.tif").string().c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t tileWidth = 0, tileLength = 0;
    // The file opens at its first directory, so these are the large image's tiles. The 16 and 2
    // asked for have become 32 and 16, both multiples of 16 as TIFF requires.
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth));
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    EXPECT_EQ(tileWidth, 32u);
    EXPECT_EQ(tileLength, 16u);
    TIFFClose(tif);

    MemoryCodecStream in(out.GetBytes());
    h = CI_decompress_open(0, kCodecClassImage, kTIFF, in.Get(), nullptr);
    ASSERT_NE(h, nullptr);
    CODEC_IMAGE_INFO read;
    ASSERT_EQ(CI_decompress_image_start(h, &read), CI_OK);
    EXPECT_EQ(read.header[2], 2u);
    CODEC_BITMAP_SPEC second;
    // Selects the sub-image by the index it was written under; its width of 35 instead of 70 shows
    // that the right one was found.
    second.words[5] = 1;
    _gcbitmap bitmap;
    ASSERT_EQ(CI_decompress_image_bm_start(h, &second, &bitmap), CI_OK);
    ASSERT_EQ(bitmap.right, 35);
    std::vector<uint8_t> pixels(size_t(bitmap.rowBytes) * 25);
    ASSERT_EQ(CI_decompress_image_bm_read(h, 25, pixels.data(), int32_t(bitmap.rowBytes)), 25);
    EXPECT_EQ(ExpandBitmap(bitmap, pixels.data(), 35, 25).samples, small.picture.samples);
    // No Decoded owns the table here, so it is released by hand: after ExpandBitmap, whose bitmap
    // points to it, and before the close, because the call names the handle.
    CI_mfree(h, bitmap.colorTable);
    CI_decompress_image_bm_end(h);
    CI_decompress_image_end(h);
    CI_decompress_close(h);
}
