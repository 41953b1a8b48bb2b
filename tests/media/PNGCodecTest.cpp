// The PNG codec against netpbm's pngtopnm over a corpus pnmtopng makes at test time.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecStream.h"
#include "media/codecs/PixelConvert.h"
#include "tests/media/CodecTestSupport.h"

namespace {

// Makes PNG files with pnmtopng from generated pictures, runs them through the codec and compares
// the result with the samples that went in. MakePngFile keeps each file with its expected colour
// and alpha in a map shared by the tests, and ExpectMatchesReference does the comparison. Tests
// about seeking, progress, profiles and tables drive the CI_ calls by hand: open, image start,
// bitmap start, read or seek, then the ends in reverse order and close. The writing tests send
// bitmaps the other way through WritePng and check the files with netpbm, pngcheck or a second
// decode.
constexpr uint32_t kPNG = CodecCode("png ");

// One source picture and how pnmtopng is to encode it. The name is part of the cache key in
// MakePngFile, so a name must not be reused for a different picture with the same options and
// width.
struct PngCase {
    const char* name;
    uint32_t channels;  // of the source picture
    uint16_t maxval;
    // 0 leaves the samples alone; otherwise it must be at least 2, because Quantise divides by
    // levels - 1.
    uint16_t levels;  // quantise each sample to this many levels (few colours make palettes)
    std::vector<std::string> options;
    bool alpha;            // an alpha file from a pattern
    // Has to name the same colour as the -transparent option: 65535 goes with rgb:ff/00/00, 0 with
    // black.
    int transparent = -1;  // the first sample of the transparent colour (the others 0), or -1
};

// Rounds each sample to the nearest of inLevels evenly spaced values from 0 to 65535. With 3
// levels, 20000 gives (40000 + 32767) / 65535 = 1, then 1 * 65535 / 2 = 32767.
Picture Quantise(Picture inPicture, uint16_t inLevels) {
    if (inLevels == 0) return inPicture;
    // The order of the integer divisions matters: the first yields a whole level number, the
    // second spreads it over the full range again. With 2 levels, 32767 falls to 0 and 32768 rises
    // to 65535.
    for (uint16_t& s : inPicture.samples) s = uint16_t((s * (inLevels - 1) + 32767) / 65535 * 65535 / (inLevels - 1));
    return inPicture;
}

// A file together with the decode expected from it. Samples are on the 0 to 65535 scale whatever
// the maxval, so pictures of different depths compare directly.
struct PngFile {
    Bytes png;
    Picture color;  // what was written
    Picture alpha;  // one channel: the alpha file, or the transparent colour's pixels at 0
};

// Declared ahead because MakePngFile calls it on a cache miss, before its definition.
PngFile MakePngNow(const PngCase& inCase, bool inInterlace, uint32_t inWidth, uint32_t inHeight);

// The corpus is made once per run: several tests read the same files.
const PngFile& MakePngFile(const PngCase& inCase, bool inInterlace, uint32_t inWidth = 37, uint32_t inHeight = 23) {
    // References into a std::map stay valid when more entries are added, so a test can hold one
    // file while it asks for another.
    static std::map<std::string, PngFile> made;
    // Height, channels, maxval, levels, alpha and the transparent colour are not in the key. Cases
    // that share name, interlacing, width and options must therefore agree in all of those, or the
    // second gets the first one's file. The default width of 37 leaves part of the last byte in a
    // row unused at 1, 2 and 4 bits: 37 bits take 5 bytes with 3 bits over.
    std::string key = std::string(inCase.name) + (inInterlace ? "+i" : "") + std::to_string(inWidth);
    for (const std::string& o : inCase.options) key += " " + o;
    auto found = made.find(key);
    if (found != made.end()) return found->second;
    return made[key] = MakePngNow(inCase, inInterlace, inWidth, inHeight);
}

// Hands out a copy of the cached bytes, for tests that need no reference pictures.
Bytes MakePng(const PngCase& inCase, bool inInterlace, uint32_t inWidth = 37, uint32_t inHeight = 23) {
    return MakePngFile(inCase, inInterlace, inWidth, inHeight).png;
}

// Makes a PNG with pnmtopng from a test picture, with an alpha file when the case has one.
PngFile MakePngNow(const PngCase& inCase, bool inInterlace, uint32_t inWidth, uint32_t inHeight) {
    // Has to last until the RunTool call at the end, since pnmtopng opens alpha.pgm by path while
    // the colours are passed as input.
    ScratchFolder folder;
    PngFile file;
    // Through the file form and back, so that the samples are exactly what the file holds.
    file.color = ReadNetpbm(WritePPM(
        Quantise(MakeTestPicture(inWidth, inHeight, inCase.channels, inCase.maxval), inCase.levels), inCase.maxval));
    // Starts opaque everywhere, so a case with neither an alpha file nor a transparent colour
    // expects 65535 at each pixel.
    file.alpha = Picture{inWidth, inHeight, 1, std::vector<uint16_t>(size_t(inWidth) * inHeight, 65535)};
    std::vector<std::string> argv = {"pnmtopng"};
    for (const std::string& o : inCase.options) argv.push_back(o);
    if (inInterlace) argv.push_back("-interlace");
    if (inCase.alpha) {
        // Four channels are asked for only to use the last one as the alpha pattern.
        Picture pattern = MakeTestPicture(inWidth, inHeight, 4, inCase.maxval);
        for (size_t i = 0; i < size_t(inWidth) * inHeight; ++i) {
            uint16_t a = pattern.samples[i * 4 + 3];
            // Pushes values near the ends to exactly opaque or clear and keeps those between:
            // 45000 becomes 65535, 8000 becomes 0, 20000 stays. Exact zeros matter because the
            // comparison treats alpha 0 specially.
            file.alpha.samples[i] = a > 40000 ? 65535 : a < 9000 ? 0 : a;
        }
        WriteFileBytes(folder / "alpha.pgm", WritePPM(file.alpha, inCase.maxval));
        argv.push_back("-alpha");
        argv.push_back((folder / "alpha.pgm").string());
    }
    // Predicts which pixels the transparent colour covers. A pixel matches only when its first
    // sample equals the given value and its other samples are 0, so for rgbtrns 65535,0,0 gets
    // alpha 0 and 65535,0,257 stays opaque.
    if (inCase.transparent >= 0) {
        for (size_t i = 0; i < size_t(inWidth) * inHeight; ++i) {
            bool match = true;
            for (uint32_t c = 0; c < file.color.channels; ++c)
                match &= file.color.samples[i * file.color.channels + c] == (c == 0 ? inCase.transparent : 0);
            if (match) file.alpha.samples[i] = 0;
        }
    }
    file.png = RunTool(argv, WritePPM(file.color, inCase.maxval));
    return file;
}

// Compares with what was written, and with what pngtopnm makes of the file when asked
// (each run of a program costs a tenth of a second here, so not for every file).
// inHighBytes: the codec delivered 8 bits of 16-bit samples, so only the high bytes count.
void ExpectMatchesReference(const PngFile& inFile, const DecodeResult& inDecoded, bool inHighBytes = false,
                            bool inAskPngtopnm = false) {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
    // case.
    ASSERT_EQ(inDecoded.status, CI_OK);
    Picture color = inFile.color, alpha = inFile.alpha;
    if (inAskPngtopnm) {
        // Tests the reference itself before the codec's picture, so a failure marked pngtopnm
        // points at the expected samples and not at the decoder. The tool appends alpha as the
        // last channel, hence 2 channels for gray and 4 for RGB.
        Picture both = ReadNetpbm(RunTool({"pngtopam", "-alphapam"}, inFile.png));
        ASSERT_EQ(both.channels, color.channels + 1);
        for (size_t i = 0; i < size_t(both.width) * both.height; ++i) {
            for (uint32_t c = 0; c < color.channels; ++c)
                EXPECT_EQ(both.samples[i * both.channels + c], color.samples[i * color.channels + c])
                    << "pngtopnm " << i;
            EXPECT_EQ(both.samples[i * both.channels + color.channels], alpha.samples[i]) << "pngtopnm alpha " << i;
        }
    }
    const Picture& got = inDecoded.picture;
    ASSERT_EQ(got.width, color.width);
    ASSERT_EQ(got.height, color.height);
    // Channel counts stand for gray, gray with alpha, RGB and RGB with alpha, from 1 to 4.
    bool gotAlpha = got.channels == 2 || got.channels == 4;
    bool gotGray = got.channels <= 2;
    // Limits the output for a badly wrong picture. The limit is tested between pixels, so a pixel
    // reached with 4 mismatches can still add 3 and end at 7.
    int mismatches = 0;
    for (uint32_t y = 0; y < got.height && mismatches < 5; ++y)
        for (uint32_t x = 0; x < got.width && mismatches < 5; ++x) {
            uint16_t a = alpha.At(x, y, 0);
            // A wrong alpha counts once, and the colour of that pixel is then skipped.
            if (gotAlpha && got.At(x, y, got.channels - 1) != a) {
                ADD_FAILURE() << "alpha at " << x << "," << y;
                ++mismatches;
                continue;
            }
            if (a == 0 && !gotAlpha) {
                // the transparent colour, made unique in its table, stands for these pixels
                ASSERT_TRUE(inDecoded.hasTransparent);
                // For RGB only the red sample is compared with the reported transparent colour;
                // for gray it is enough that one was reported.
                if (!gotGray) {
                    EXPECT_EQ(got.At(x, y, 0), inDecoded.transparent.red);
                }
                continue;
            }
            // With an alpha channel, the colour under a fully clear pixel is left unchecked.
            if (a == 0) continue;
            for (uint32_t c = 0; c < (gotGray ? 1u : 3u); ++c) {
                // A gray reference has a single channel, which then stands for red, green and blue
                // if the codec delivered RGB.
                uint16_t want = color.At(x, y, color.channels == 1 ? 0 : c);
                // Keeps the high byte and repeats it in the low one, as 8-bit samples are widened:
                // 0x1234 becomes 0x12, then 0x1212.
                if (inHighBytes) want = uint16_t((want >> 8) * 257);
                if (got.At(x, y, c) != want) {
                    ADD_FAILURE() << "sample " << c << " at " << x << "," << y << ": " << got.At(x, y, c)
                                  << " != " << want;
                    ++mismatches;
                }
            }
        }
}

// For gray, maxval 1, 3, 15, 255 and 65535 need 1, 2, 4, 8 and 16 bits. The -force option keeps
// pnmtopng from turning RGB into a palette, while cases without it rely on few levels: 2 levels in
// three channels give at most 8 colours, 4 levels at most 64, within a palette's 256.
const PngCase kPngCases[] = {
    {"gray1", 1, 1, 0, {}, false},
    {"gray2", 1, 3, 0, {}, false},
    {"gray4", 1, 15, 0, {}, false},
    {"gray8", 1, 255, 0, {}, false},
    {"gray16", 1, 65535, 0, {}, false},
    {"rgb8", 3, 255, 0, {"-force"}, false},
    {"rgb16", 3, 65535, 0, {"-force"}, false},
    {"palette1", 3, 255, 2, {}, false},
    {"palette2", 3, 255, 3, {}, false},  // up to 27 colours: a 4- or 8-bit palette
    {"palette8", 3, 255, 6, {}, false},  // up to 216 colours
    {"grayalpha8", 1, 255, 0, {}, true},
    {"grayalpha16", 1, 65535, 0, {}, true},
    {"rgba8", 3, 255, 0, {"-force"}, true},
    {"rgba16", 3, 65535, 0, {"-force"}, true},
    {"palettealpha", 3, 255, 4, {}, true},
    {"rgbtrns", 3, 255, 0, {"-force", "-transparent", "=rgb:ff/00/00"}, false, 65535},
    {"graytrns", 1, 255, 0, {"-transparent", "=rgb:00/00/00"}, false, 0},
    {"palettetrns", 3, 255, 3, {"-transparent", "=rgb:00/00/00"}, false, 0},
};

}  // namespace

// Decodes each case plain and six of them interlaced as well, 24 files in all.
TEST(PNGCodec, DecodesEveryColourTypeAndDepthLikePngtopnm) {
    // Interlaced files for a few kinds; pngtopnm itself is asked about a few files.
    const std::set<std::string> interlaced = {"gray2", "gray16", "rgb16", "palette2", "grayalpha8", "rgba8"};
    // Names here and in the set above must match kPngCases exactly; one that matches nothing is
    // passed over without a failure.
    const std::set<std::string> asked = {"gray4", "rgb16", "palettealpha", "palettetrns"};
    for (const PngCase& c : kPngCases) {
        for (bool interlace : {false, true}) {
            if (interlace && !interlaced.count(c.name)) continue;
            SCOPED_TRACE(std::string(c.name) + (interlace ? " interlaced" : ""));
            const PngFile& file = MakePngFile(c, interlace);
            ASSERT_FALSE(file.png.empty());
            // Each interlaced file is also put to pngtopnm, plain ones only when named in asked.
            ExpectMatchesReference(file, DecodeThroughCodec(file.png), false, interlace || asked.count(c.name));
        }
    }
}

// Asks for a pixel format through the bitmap spec, or leaves the choice to the codec with 0, then
// checks both the reported format and the samples.
TEST(PNGCodec, DeliversTheDefaultFormsAndWhatIsAsked) {
    struct FormCase {
        PngCase source;
        uint32_t wantedFormat;
        uint32_t format;  // what the bitmap reports
    };
    const FormCase cases[] = {
        {{"rgb8", 3, 255, 0, {"-force"}, false}, 0, kPxxRGB24},
        {{"rgb16", 3, 65535, 0, {"-force"}, false}, 0, kPxxRGB48},
        {{"rgb16to8", 3, 65535, 0, {"-force"}, false}, kPxxRGB24, kPxxRGB24},
        {{"rgb8packed", 3, 255, 0, {"-force"}, false}, kPxRGB24, kPxRGB24},
        {{"rgba8", 3, 255, 0, {"-force"}, true}, 0, kPxARGB32},
        {{"gray16", 1, 65535, 0, {}, false}, 0, kPxGRAY16},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.source.name);
        const PngFile& file = MakePngFile(c.source, false);
        CODEC_BITMAP_SPEC spec;
        spec.words[9] = c.wantedFormat;
        DecodeResult decoded = DecodeThroughCodec(file.png, &spec);
        EXPECT_EQ(decoded.bitmap.pixelFormat, c.format);
        // The only case that asks for kPxxRGB24 has a 16-bit source, so it alone is compared by
        // high bytes. The 8-bit source asked for as kPxRGB24 must match in full.
        ExpectMatchesReference(file, decoded, c.wantedFormat == kPxxRGB24);
    }
}

// A 16-bit gray bitmap comes with a colour table of one entry per possible sample, and a count of
// 65536 no longer fits in 16 bits. Entry 12345 holding red 12345 shows that the table runs
// linearly.
TEST(PNGCodec, SixteenBitGrayHasAFullTable) {
    Bytes png = MakePng({"gray16", 1, 65535, 0, {}, false}, false);
    MemoryCodecStream stream(png);
    CI_init();
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, kPNG, stream.Get(), nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
    _gcbitmap bitmap;
    ASSERT_EQ(CI_decompress_image_bm_start(h, nullptr, &bitmap), CI_OK);
    ASSERT_NE(bitmap.colorTable, nullptr);
    EXPECT_EQ(bitmap.colorTable->count, 65536u);
    const COLOR_ENTRY* entries = bitmap.colorTable->entries;
    EXPECT_EQ(entries[12345].red, 12345);
    // The table belongs to the caller once the bitmap has started and is freed through the same
    // handle, so this comes before the close.
    CI_mfree(h, bitmap.colorTable);
    CI_decompress_image_bm_end(h);
    CI_decompress_image_end(h);
    CI_decompress_close(h);
}

// The type must be found from the data alone, with the stream left at 0 whether or not it matches,
// so that a decoder can then read from the start.
TEST(PNGCodec, IdentifiesBySignatureAndKeepsThePosition) {
    Bytes png = MakePng({"gray8", 1, 255, 0, {}, false}, false);
    CI_init();
    {
        MemoryCodecStream stream(png);
        uint32_t codecClass = kCodecClassImage, codecType = 0;
        EXPECT_EQ(CI_match_decoder(0, nullptr, 0, stream.Get(), &codecClass, &codecType), 0);
        EXPECT_EQ(codecType, kPNG);
        EXPECT_EQ(stream.GetPosition(), 0);
    }
    // One byte short of the 8-byte PNG signature. The type is preset to PNG below to show that a
    // hint does not replace the signature.
    Bytes shortData(png.begin(), png.begin() + 7);
    MemoryCodecStream stream(shortData);
    uint32_t codecClass = kCodecClassImage, codecType = kPNG;
    EXPECT_LT(CI_match_decoder(0, nullptr, 0, stream.Get(), &codecClass, &codecType), 0);
    EXPECT_EQ(stream.GetPosition(), 0);
}

namespace {

// Filled by LogProgress through the client pointer, so it must outlive the reads on its handle.
// Since lastPass starts at 0, a first pass numbered 0 would not be counted.
struct ProgressLog {
    int passStarts = 0;
    int calls = 0;
    uint8_t lastPass = 0;
};

// Counts changes of the pass number, not calls: passes 1, 1, 2 give 3 calls and 2 pass starts.
int32_t LogProgress(CODEC_BM_PROGRESS_INFO* inProgress) {
    auto* log = static_cast<ProgressLog*>(inProgress->clientValue);
    log->calls += 1;
    if (inProgress->pass != log->lastPass) {
        log->passStarts += 1;
        log->lastPass = inProgress->pass;
    }
    return 0;
}

}  // namespace

// Decodes one interlaced file three ways, through the helper, in two reads and in one read with
// progress, and expects equal samples each time.
TEST(PNGCodec, InterlacedImageReadWholeShowsEachPassAndInPiecesGivesTheSameRows) {
    Bytes png = MakePng({"rgb8", 3, 255, 0, {"-force"}, false}, true);
    DecodeResult whole = DecodeThroughCodec(png);
    ASSERT_EQ(whole.status, CI_OK);

    MemoryCodecStream stream(png);
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, kPNG, stream.Get(), nullptr);
    ASSERT_NE(h, nullptr);
    ProgressLog log;
    ASSERT_EQ(CI_decompress_bm_set_progress(h, LogProgress, 1, &log), CI_OK);
    ASSERT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
    _gcbitmap bitmap;
    ASSERT_EQ(CI_decompress_image_bm_start(h, nullptr, &bitmap), CI_OK);
    uint32_t height = uint32_t(bitmap.bottom - bitmap.top);
    std::vector<uint8_t> pixels(size_t(bitmap.rowBytes) * height);
    // Read in pieces: the whole image is decoded first, then copied out.
    int32_t first = CI_decompress_image_bm_read(h, 5, pixels.data(), int32_t(bitmap.rowBytes));
    // Asks for more rows than are left. Reading goes on from row 5 and stops at the last row, so
    // for 23 rows it returns 18, which is just what the buffer has room for after the first five.
    int32_t rest =
        CI_decompress_image_bm_read(h, int32_t(height), pixels.data() + 5 * bitmap.rowBytes, int32_t(bitmap.rowBytes));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(rest, int32_t(height) - 5);
    Picture pieces = ExpandBitmap(bitmap, pixels.data(), whole.picture.width, height);
    EXPECT_EQ(pieces.samples, whole.picture.samples);
    // Back to row 2 and read one row again.
    EXPECT_EQ(CI_decompress_image_bm_seek(h, 2, 2), 2);
    std::vector<uint8_t> row(bitmap.rowBytes);
    EXPECT_EQ(CI_decompress_image_bm_read(h, 1, row.data(), int32_t(bitmap.rowBytes)), 1);
    EXPECT_TRUE(std::equal(row.begin(), row.end(), pixels.begin() + 2 * bitmap.rowBytes));
    // Must be freed before the second decode below, which overwrites bitmap and with it the only
    // pointer to this table.
    CI_mfree(h, bitmap.colorTable);
    CI_decompress_image_bm_end(h);
    CI_decompress_image_end(h);
    CI_decompress_close(h);

    // Whole image in one call with display on: a callback at each of the seven pass starts.
    MemoryCodecStream again(png);
    // A fresh stream and handle, because the first pair has already been read through and closed.
    h = CI_decompress_open(0, kCodecClassImage, kPNG, again.Get(), nullptr);
    ProgressLog displayLog;
    CI_decompress_bm_set_progress(h, LogProgress, 1, &displayLog);
    ASSERT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
    ASSERT_EQ(CI_decompress_image_bm_start(h, nullptr, &bitmap), CI_OK);
    EXPECT_EQ(CI_decompress_image_bm_read(h, int32_t(height), pixels.data(), int32_t(bitmap.rowBytes)),
              int32_t(height));
    // At 37 by 23 none of the seven passes is empty; a picture under 5 pixels wide would have
    // nothing in the second.
    EXPECT_EQ(displayLog.passStarts, 7);
    EXPECT_EQ(ExpandBitmap(bitmap, pixels.data(), whole.picture.width, height).samples, whole.picture.samples);
    CI_mfree(h, bitmap.colorTable);
    CI_decompress_image_bm_end(h);
    CI_decompress_image_end(h);
    CI_decompress_close(h);
}

// After ten rows the position is 10, so moving by -7 lands on row 3, and the row read next must
// equal the fourth one in the buffer.
TEST(PNGCodec, SeeksBackOnAPlainImageByRereadingFromTheStart) {
    Bytes png = MakePng({"rgb8", 3, 255, 0, {"-force"}, false}, false);
    DecodeResult whole = DecodeThroughCodec(png);
    MemoryCodecStream stream(png);
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, kPNG, stream.Get(), nullptr);
    ASSERT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
    _gcbitmap bitmap;
    ASSERT_EQ(CI_decompress_image_bm_start(h, nullptr, &bitmap), CI_OK);
    std::vector<uint8_t> rows(size_t(bitmap.rowBytes) * 10);
    EXPECT_EQ(CI_decompress_image_bm_read(h, 10, rows.data(), int32_t(bitmap.rowBytes)), 10);
    EXPECT_EQ(CI_decompress_image_bm_seek(h, -7, 1), -7);  // relative: the distance moved
    std::vector<uint8_t> row(bitmap.rowBytes);
    EXPECT_EQ(CI_decompress_image_bm_read(h, 1, row.data(), int32_t(bitmap.rowBytes)), 1);
    EXPECT_TRUE(std::equal(row.begin(), row.end(), rows.begin() + 3 * bitmap.rowBytes));
    // A mode the codec does not know gives an error code instead of a move.
    EXPECT_EQ(CI_decompress_image_bm_seek(h, 0, 7), CI_ERR_SEEK_MODE);
    CI_mfree(h, bitmap.colorTable);
    CI_decompress_image_bm_end(h);
    CI_decompress_image_end(h);
    CI_decompress_close(h);
}

// An sRGB chunk is enough for a profile; gamma without chromaticities, or no colour information at
// all, must report that there is none.
TEST(PNGCodec, BuildsAProfileFromSRGBAndNeedsBothGammaAndChromaticities) {
    struct ProfileCase {
        std::vector<std::string> options;
        bool hasProfile;
    };
    const ProfileCase cases[] = {
        {{"-srgbintent=perceptual"}, true},
        {{"-gamma", "0.45"}, false},
        {{}, false},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "none" : c.options[0]);
        PngCase source{"rgb8", 3, 255, 0, c.options, false};
        // Options are part of the cache key, so the three files stay apart although they share a
        // name. The last case ends up with -force alone and shares the rgb8 file of the other
        // tests.
        source.options.push_back("-force");
        Bytes png = MakePng(source, false);
        MemoryCodecStream stream(png);
        CodecHandle h = CI_decompress_open(0, kCodecClassImage, kPNG, stream.Get(), nullptr);
        ASSERT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
        uint8_t* profile = nullptr;
        int32_t result = CI_get_color_profile(h, &profile);
        if (c.hasProfile) {
            ASSERT_EQ(result, CI_OK);
            // An ICC profile starts with its size, high byte first: bytes 0, 0, 2, 48 mean 560.
            // The first byte is cast before the shift because 24 places could reach the sign bit
            // of an int.
            uint32_t size = uint32_t(profile[0]) << 24 | profile[1] << 16 | profile[2] << 8 | profile[3];
            EXPECT_GT(size, 378u);
            // Bytes 36 to 39 hold the signature each ICC profile carries, and bytes 12 to 15 the
            // device class, here a display.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(profile) + 36, 4), "acsp");
            EXPECT_EQ(std::string(reinterpret_cast<char*>(profile) + 12, 4), "mntr");
            CI_mfree(h, profile);
        } else {
            EXPECT_EQ(result, CI_ERR_NO_PROFILE);
        }
        // No bitmap was started here, so there is no bitmap end to call.
        CI_decompress_image_end(h);
        CI_decompress_close(h);
    }
}

namespace {

// Writes rows of the given form through the PNG writer.
Bytes WritePng(const _gcbitmap& inBitmap, const std::vector<uint8_t>& inPixels,
               const COLOR_ENTRY* inTransparent = nullptr) {
    MemoryCodecStream out = MemoryCodecStream::ForWriting();
    CI_init();
    CodecHandle h = CI_compress_open(0, kCodecClassImage, kPNG, out.Get(), nullptr);
    // ASSERT macros need a function that returns void, so the null handle is tested again and ends
    // the function with empty bytes.
    EXPECT_NE(h, nullptr);
    if (!h) return {};
    CODEC_IMAGE_INFO info;
    // Resolution with the whole number in the upper 16 bits: 72 is stored as 4718592.
    info.hRes = info.vRes = 72 << 16;
    EXPECT_EQ(CI_compress_image_start(h, &info), CI_OK);
    // The call takes a pointer to a bitmap that can be changed, so it gets a copy and the caller's
    // stays as it was.
    _gcbitmap bitmap = inBitmap;
    EXPECT_EQ(CI_compress_image_bm_start(h, nullptr, &bitmap), CI_OK);
    // Set before any rows are written, because a PNG holds its transparent colour ahead of the
    // image data.
    if (inTransparent) {
        EXPECT_EQ(CI_set_transparent_color(h, inTransparent), CI_OK);
    }
    uint32_t height = uint32_t(bitmap.bottom - bitmap.top);
    EXPECT_EQ(CI_compress_image_bm_write(h, int32_t(height), inPixels.data(), int32_t(bitmap.rowBytes)),
              int32_t(height));
    EXPECT_EQ(CI_compress_image_bm_end(h), CI_OK);
    EXPECT_EQ(CI_compress_image_end(h), CI_OK);
    CI_compress_close(h);
    return out.GetBytes();
}

}  // namespace

// A round trip: decode, write, decode again, with samples, channel count and the presence of a
// transparent colour expected to stay the same.
TEST(PNGCodec, WritesFilesThatPngcheckAcceptsAndThatReadBackTheSame) {
    // Every decoded form of the corpus written again and decoded again; pngcheck checks all
    // the written files in one run.
    ScratchFolder folder;
    std::vector<std::string> pngcheck = {"pngcheck", "-q"};
    for (const PngCase& c : kPngCases) {
        SCOPED_TRACE(c.name);
        Bytes png = MakePng(c, false);
        MemoryCodecStream stream(png);
        CodecHandle h = CI_decompress_open(0, kCodecClassImage, kPNG, stream.Get(), nullptr);
        ASSERT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
        _gcbitmap bitmap;
        ASSERT_EQ(CI_decompress_image_bm_start(h, nullptr, &bitmap), CI_OK);
        COLOR_ENTRY transparent;
        // The status doubles as the flag, and transparent is used below only when it was CI_OK.
        bool hasTransparent = CI_get_transparent_color(h, &transparent) == CI_OK;
        uint32_t width = uint32_t(bitmap.right - bitmap.left), height = uint32_t(bitmap.bottom - bitmap.top);
        std::vector<uint8_t> pixels(size_t(bitmap.rowBytes) * height);
        ASSERT_EQ(CI_decompress_image_bm_read(h, int32_t(height), pixels.data(), int32_t(bitmap.rowBytes)),
                  int32_t(height));
        Picture before = ExpandBitmap(bitmap, pixels.data(), width, height);

        // The bitmap still points to the decoder's colour table, so the decoder stays open and the
        // table is freed only after this.
        Bytes written = WritePng(bitmap, pixels, hasTransparent ? &transparent : nullptr);
        std::string path = (folder / (std::string(c.name) + ".png")).string();
        WriteFileBytes(path, written);
        pngcheck.push_back(path);
        DecodeResult after = DecodeThroughCodec(written);
        ASSERT_EQ(after.status, CI_OK);
        EXPECT_EQ(after.picture.channels, before.channels);
        EXPECT_EQ(after.picture.samples, before.samples);
        EXPECT_EQ(after.hasTransparent, hasTransparent);
        CI_mfree(h, bitmap.colorTable);
        CI_decompress_image_bm_end(h);
        CI_decompress_image_end(h);
        CI_decompress_close(h);
    }
    // Runs after the loop, which is why the folder is declared outside it: the files must still
    // exist here.
    RunTool(pngcheck);
}

// Builds an indexed bitmap by hand whose table maps each k to an equal red, green and blue of k *
// 257, from 0 to 65535, and expects gray in the file instead of a palette.
TEST(PNGCodec, WritesAPaletteThatIsTheGrayRampAsGray) {
    CI_init();
    _gcbitmap bitmap;
    bitmap.right = 16;
    bitmap.bottom = 2;
    bitmap.depth = 8;
    bitmap.pixelFormat = kPxGRAY8;
    bitmap.rowBytes = 16;
    bitmap.colorSpace = kCSpaceRGB;
    COLOR_TAB256 table;
    table.colorSpace = kCSpaceRGB;
    table.count = 256;
    for (uint16_t k = 0; k < 256; ++k)
        table.entries[k] = COLOR_ENTRY{k, uint16_t(k * 257), uint16_t(k * 257), uint16_t(k * 257)};
    // The table lives on the stack and is only lent to the writer, so it gets no CI_mfree, and it
    // must outlive the WritePng call.
    bitmap.colorTable = &table;
    std::vector<uint8_t> pixels(32);
    // Values step by 8 and end at 31 * 8 = 248, within a byte.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 8);
    Bytes png = WritePng(bitmap, pixels);
    ASSERT_GT(png.size(), 26u);
    // Offset 25 follows the 8-byte signature, 8 bytes of chunk length and type, 4 each of width
    // and height, and 1 of bit depth. The size check above guards this access.
    EXPECT_EQ(png[25], 0);  // IHDR colour type: gray
    Picture gray = ReadNetpbm(RunTool({"pngtopnm"}, png));
    EXPECT_EQ(gray.channels, 1u);
    // Column 3 of row 1 is pixel 19 with value 152, which reads back as 152 * 257 = 39064.
    EXPECT_EQ(gray.At(3, 1, 0), uint16_t((16 + 3) * 8 * 257));
}

TEST(PNGCodec, DecodesWideImagesAndFailsCleanlyOnDamagedOnes) {
    // wider than 4,095 pixels: no 16-bit limits on rows
    const PngFile& wide = MakePngFile({"gray8", 1, 255, 0, {}, false}, false, 5000, 3);
    ExpectMatchesReference(wide, DecodeThroughCodec(wide.png));

    Bytes png = MakePng({"rgb8", 3, 255, 0, {"-force"}, false}, false);
    // Half the file keeps the header intact and breaks off later, so opening alone may succeed and
    // the failure has to show in the final status.
    Bytes truncated(png.begin(), png.begin() + png.size() / 2);
    EXPECT_NE(DecodeThroughCodec(truncated).status, CI_OK);
    // Twenty bytes end inside the header chunk, right after the width.
    Bytes header(png.begin(), png.begin() + 20);
    EXPECT_NE(DecodeThroughCodec(header).status, CI_OK);
}

TEST(PNGCodec, DecodesImagesWiderThan4095Pixels) {
    // Rows of 20,000 and 40,000 bytes: no 16-bit row length or coordinate on the way.
    for (bool interlace : {false, true}) {
        SCOPED_TRACE(interlace ? "interlaced" : "plain");
        // In the interlaced round a picture 3 rows high leaves the third pass empty, since that
        // pass begins at row 4.
        const PngFile& file = MakePngFile({"rgba8", 4, 255, 0, {}, true}, interlace, 5000, 3);
        ExpectMatchesReference(file, DecodeThroughCodec(file.png));
        // 6,700 pixels of 6 bytes make 40,200 bytes a row, beyond a signed 16-bit count. With 2
        // rows the fifth pass, which begins at row 2, is empty as well when interlaced.
        const PngFile& wide16 = MakePngFile({"rgb16", 3, 65535, 0, {}, false}, interlace, 6700, 2);
        ExpectMatchesReference(wide16, DecodeThroughCodec(wide16.png));
    }
}
