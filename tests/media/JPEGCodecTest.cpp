// The JPEG codec against djpeg (the same libjpeg, fast integer DCT: exact) over a corpus
// cjpeg and ImageMagick make at test time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "media/codecs/CodecClient.h"
#include "media/codecs/PixelConvert.h"
#include "tests/media/CodecTestSupport.h"

namespace {

constexpr uint32_t kJPEG = CodecCode("jpeg");

// Pipes a generated picture through cjpeg with the given options. The default 37 by 23 is a
// multiple of neither 8 nor 16, so the right and bottom edges end inside a block and the codec has
// to crop them.
Bytes MakeJpeg(const std::vector<std::string>& inOptions, uint32_t inChannels = 3, uint32_t inWidth = 37,
               uint32_t inHeight = 23) {
    std::vector<std::string> argv = {"cjpeg"};
    argv.insert(argv.end(), inOptions.begin(), inOptions.end());
    return RunTool(argv, WritePPM(MakeTestPicture(inWidth, inHeight, inChannels, 255), 255));
}

// The size checks come first because the sample vectors only correspond when the shapes agree. An
// ASSERT here leaves this helper alone, so the calling test carries on after a mismatch.
void ExpectSamePixels(const Picture& inGot, const Picture& inWant) {
    ASSERT_EQ(inGot.width, inWant.width);
    ASSERT_EQ(inGot.height, inWant.height);
    ASSERT_EQ(inGot.channels, inWant.channels);
    EXPECT_EQ(inGot.samples, inWant.samples);
}

}  // namespace

TEST(JPEGCodec, DecodesLikeDjpeg) {
    struct JpegCase {
        const char* name;
        std::vector<std::string> options;
        uint32_t channels;
    };
    // The two plain gray cases take different routes: "gray" has cjpeg drop the colour of a
    // three-channel source, while "gray source" hands it one channel to begin with.
    const JpegCase cases[] = {
        {"baseline 4:2:0", {"-quality", "80"}, 3},
        {"baseline 4:4:4", {"-sample", "1x1"}, 3},
        {"restart markers", {"-restart", "1"}, 3},
        {"optimised", {"-optimize"}, 3},
        {"progressive", {"-progressive"}, 3},
        {"gray", {"-grayscale"}, 3},
        {"gray source", {}, 1},
        {"progressive gray", {"-progressive"}, 1},
    };
    for (const JpegCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes jpeg = MakeJpeg(c.options, c.channels);
        ASSERT_FALSE(jpeg.empty());
        DecodeResult decoded = DecodeThroughCodec(jpeg);
        ASSERT_EQ(decoded.status, CI_OK);
        // djpeg's default DCT rounds differently, so without "-dct fast" the exact comparison
        // would fail. With -pnm it writes a gray map for gray files and a colour one otherwise, so
        // the channel count is tested too.
        Picture want = ReadNetpbm(RunTool({"djpeg", "-dct", "fast", "-pnm"}, jpeg));
        ExpectSamePixels(decoded.picture, want);
    }
}

TEST(JPEGCodec, DeliversPaddedPixelsUnlessTwentyFourBitsAreAsked) {
    Bytes jpeg = MakeJpeg({});
    DecodeResult padded = DecodeThroughCodec(jpeg);
    EXPECT_EQ(padded.bitmap.pixelFormat, kPxxRGB24);
    EXPECT_EQ(padded.bitmap.colorSpace, kCSpaceRGB);
    CODEC_BITMAP_SPEC spec;
    // Word 9 of the spec asks for the pixel format, and word 8, used further down, for the colour
    // space.
    spec.words[9] = kPxRGB24;
    DecodeResult packed = DecodeThroughCodec(jpeg, &spec);
    EXPECT_EQ(packed.bitmap.pixelFormat, kPxRGB24);
    // The bitmaps differ in layout, but the helper turns both into the same kind of picture, so
    // the samples must be equal.
    EXPECT_EQ(packed.picture.samples, padded.picture.samples);

    // The pad byte is 0.
    MemoryCodecStream stream(jpeg);
    CI_init();
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, kJPEG, stream.Get(), nullptr);
    ASSERT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
    _gcbitmap bitmap;
    ASSERT_EQ(CI_decompress_image_bm_start(h, nullptr, &bitmap), CI_OK);
    // Filled with 0xEE so that a zero found later must have been written by the codec and can't be
    // left over from the buffer.
    std::vector<uint8_t> row(bitmap.rowBytes, 0xEE);
    ASSERT_EQ(CI_decompress_image_bm_read(h, 1, row.data(), int32_t(bitmap.rowBytes)), 1);
    // Each pixel takes four bytes with the pad first, so the pads sit at offsets 0, 4, 8 and so
    // on.
    for (int32_t x = 0; x < bitmap.right; ++x) ASSERT_EQ(row[4 * size_t(x)], 0) << "pixel " << x;
    // Ending after half the rows aborts without an error.
    EXPECT_EQ(CI_decompress_image_bm_end(h), CI_OK);
    CI_decompress_image_end(h);
    CI_decompress_close(h);

    // A gray file asked for RGB stays gray, with a 256-entry gray table.
    Bytes gray = MakeJpeg({"-grayscale"});
    spec.words[8] = kCSpaceRGB;
    // The spec is reused, so the 24-bit request made earlier has to be cleared, or this would test
    // two requests at once.
    spec.words[9] = 0;
    DecodeResult g = DecodeThroughCodec(gray, &spec);
    EXPECT_EQ(g.bitmap.pixelFormat, kPxGRAY8);
    EXPECT_EQ(g.bitmap.colorSpace, kCSpaceGray);
}

TEST(JPEGCodec, DeliversCMYKAsStored) {
    ScratchFolder folder;
    WriteFileBytes(folder / "in.ppm", WritePPM(MakeTestPicture(30, 20, 3, 255), 255));
    RunTool({"convert", (folder / "in.ppm").string(), "-colorspace", "CMYK", (folder / "cmyk.jpg").string()});
    Bytes jpeg = ReadFileBytes(folder / "cmyk.jpg");
    DecodeResult decoded = DecodeThroughCodec(jpeg);
    ASSERT_EQ(decoded.status, CI_OK);
    EXPECT_EQ(decoded.bitmap.colorSpace, kCSpaceCMYK);
    EXPECT_EQ(decoded.bitmap.pixelFormat, kPxARGB32);
    // djpeg shows CMYK as RGB by multiplying each ink with the black.
    Picture rgb = ReadNetpbm(RunTool({"djpeg", "-dct", "fast", "-pnm"}, jpeg));
    ASSERT_EQ(rgb.width, decoded.picture.width);
    for (uint32_t y = 0; y < rgb.height; ++y)
        for (uint32_t x = 0; x < rgb.width; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                // Samples are 16 bits wide, and dividing by 257 brings them back to 8 bits: 65535
                // / 257 = 255. Channel 3 is the black.
                double ink = decoded.picture.At(x, y, c) / 257, black = decoded.picture.At(x, y, 3) / 257;
                // With ink 200 and black 128, 200 * 128 / 255 is 100.39, which rounds to 100. The
                // tolerance of 1 below allows for djpeg rounding differently.
                int want = int(ink * black / 255.0 + 0.5);
                ASSERT_NEAR(rgb.At(x, y, c) / 257, want, 1) << x << "," << y;
            }
}

namespace {

// A JPEG with APP2 markers carrying a profile split into chunks, inserted after SOI.
Bytes WithProfileChunks(const Bytes& inJpeg, const Bytes& inProfile, const std::vector<int>& inOrder, int inChunks) {
    // Rounds up so that the chunks cover the whole profile: 600 bytes in 3 chunks gives 200 each,
    // while 601 would give 201, 201 and 199.
    size_t per = (inProfile.size() + size_t(inChunks) - 1) / size_t(inChunks);
    Bytes out(inJpeg.begin(), inJpeg.begin() + 2);
    for (int number : inOrder) {
        // Chunk numbers start at 1, and a 0 would wrap the unsigned offset. inOrder sets where
        // each chunk lands in the file, but the chunk keeps its own number and its own slice of
        // the profile.
        size_t from = per * size_t(number - 1), to = std::min(inProfile.size(), from + per);
        // The length field counts its own 2 bytes, the 14-byte chunk header and the data, but not
        // the 0xFF 0xE2 before it. A 200-byte chunk has length 216 in a marker of 218 bytes. It
        // must fit 16 bits, so a chunk can hold at most 65519 bytes.
        size_t length = 2 + 14 + (to - from);
        Bytes marker(18 + (to - from));
        marker[0] = 0xFF, marker[1] = 0xE2, marker[2] = uint8_t(length >> 8), marker[3] = uint8_t(length);
        // Twelve bytes for eleven letters: the closing zero of the string is part of the
        // signature.
        std::memcpy(marker.data() + 4, "ICC_PROFILE", 12);
        marker[16] = uint8_t(number), marker[17] = uint8_t(inChunks);
        std::copy(inProfile.begin() + long(from), inProfile.begin() + long(to), marker.begin() + 18);
        out.insert(out.end(), marker.begin(), marker.end());
    }
    out.insert(out.end(), inJpeg.begin() + 2, inJpeg.end());
    return out;
}

// Returns the codec's result for the profile request. outProfile is written only on CI_OK, so
// after a failure it still holds what the caller had in it.
int32_t ProfileOf(const Bytes& inJpeg, Bytes* outProfile) {
    MemoryCodecStream stream(inJpeg);
    CI_init();
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, kJPEG, stream.Get(), nullptr);
    EXPECT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
    uint8_t* profile = nullptr;
    int32_t result = CI_get_color_profile(h, &profile);
    if (result == CI_OK) {
        // The codec hands back a pointer without a length, so the size is read from the profile
        // itself, whose first four bytes hold it with the high byte first.
        uint32_t size = uint32_t(profile[0]) << 24 | profile[1] << 16 | profile[2] << 8 | profile[3];
        outProfile->assign(profile, profile + size);
        // The codec allocated this buffer, so it is given back through the same handle, and before
        // that handle is closed.
        CI_mfree(h, profile);
    }
    CI_decompress_image_end(h);
    CI_decompress_close(h);
    return result;
}

}  // namespace

TEST(JPEGCodec, GathersAnICCProfileFromItsChunksInOrder) {
    Bytes jpeg = MakeJpeg({});
    Bytes profile(600);
    // The pattern repeats every 256 bytes, not every 200, so the chunks differ from one another
    // and a swap would show: byte 200 is 63 and byte 400 is 119.
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = uint8_t(i * 31 + 7);
    // ProfileOf trusts this size field, so it must match the real length: 600 is 0x0258, stored as
    // 0, 0, 2, 0x58.
    profile[0] = 0, profile[1] = 0, profile[2] = 600 >> 8, profile[3] = 600 & 0xFF;
    Bytes got;
    EXPECT_EQ(ProfileOf(WithProfileChunks(jpeg, profile, {1, 2, 3}, 3), &got), CI_OK);
    EXPECT_EQ(got, profile);
    // All three chunks are present, but number 2 comes first, and the codec then reports no
    // profile at all instead of sorting them.
    EXPECT_EQ(ProfileOf(WithProfileChunks(jpeg, profile, {2, 1, 3}, 3), &got), CI_ERR_NO_PROFILE);
    EXPECT_EQ(ProfileOf(jpeg, &got), CI_ERR_NO_PROFILE);
    // The image still decodes as before.
    EXPECT_EQ(DecodeThroughCodec(WithProfileChunks(jpeg, profile, {1, 2, 3}, 3)).picture.samples,
              DecodeThroughCodec(jpeg).picture.samples);
}

TEST(JPEGCodec, SeeksBackAndRereadsTheSameRows) {
    for (const char* mode : {"-baseline", "-progressive"}) {
        SCOPED_TRACE(mode);
        Bytes jpeg = MakeJpeg({mode});
        MemoryCodecStream stream(jpeg);
        CodecHandle h = CI_decompress_open(0, kCodecClassImage, kJPEG, stream.Get(), nullptr);
        ASSERT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
        _gcbitmap bitmap;
        ASSERT_EQ(CI_decompress_image_bm_start(h, nullptr, &bitmap), CI_OK);
        std::vector<uint8_t> rows(size_t(bitmap.rowBytes) * 12);
        ASSERT_EQ(CI_decompress_image_bm_read(h, 12, rows.data(), int32_t(bitmap.rowBytes)), 12);
        // Twelve rows have been read, so this goes backwards. The 4 counts from the top of the
        // image, as the comparison with the fifth row of the first pass shows, and the call
        // returns the row it reached.
        EXPECT_EQ(CI_decompress_image_bm_seek(h, 4, 2), 4);
        std::vector<uint8_t> row(bitmap.rowBytes);
        ASSERT_EQ(CI_decompress_image_bm_read(h, 1, row.data(), int32_t(bitmap.rowBytes)), 1);
        EXPECT_TRUE(std::equal(row.begin(), row.end(), rows.begin() + 4 * bitmap.rowBytes));
        // An unknown mode is refused with its own error, even though row 0 would be a valid
        // target.
        EXPECT_EQ(CI_decompress_image_bm_seek(h, 0, 9), CI_ERR_SEEK_MODE);
        CI_decompress_image_bm_end(h);
        CI_decompress_image_end(h);
        CI_decompress_close(h);
    }
}

namespace {

// Packs the picture into a bitmap of the given format, compresses it with one write of all rows
// and returns the file. The checks are EXPECTs because a function that returns a value can't use
// ASSERT.
Bytes WriteJpeg(const Picture& inPicture, uint32_t inFormat, uint32_t inSpace, bool inProgressive) {
    uint32_t bytesPerPixel = PxStorageBits(inFormat) / 8;
    _gcbitmap bitmap;
    bitmap.right = int32_t(inPicture.width);
    bitmap.bottom = int32_t(inPicture.height);
    bitmap.pixelFormat = inFormat;
    bitmap.depth = PxStorageBits(inFormat);
    // Rows are padded to a multiple of four bytes: 37 pixels of 3 bytes make 111, which becomes
    // 112.
    bitmap.rowBytes = (inPicture.width * bytesPerPixel + 3) / 4 * 4;
    COLOR_TAB256 table;
    table.colorSpace = inSpace;
    // The bitmap only points at the table, which carries the colour space, so the table has to
    // stay alive until compression has ended.
    bitmap.colorTable = &table;
    std::vector<uint8_t> pixels(size_t(bitmap.rowBytes) * inPicture.height);
    // Channels go to the end of each pixel. With three channels in four bytes the offset is 1 and
    // the leading pad byte stays 0; when the sizes match the offset is 0. The shift keeps the high
    // byte of each 16-bit sample.
    for (uint32_t y = 0; y < inPicture.height; ++y)
        for (uint32_t x = 0; x < inPicture.width; ++x)
            for (uint32_t c = 0; c < inPicture.channels; ++c)
                pixels[y * bitmap.rowBytes + x * bytesPerPixel + (bytesPerPixel - inPicture.channels) + c] =
                    uint8_t(inPicture.At(x, y, c) >> 8);
    MemoryCodecStream out = MemoryCodecStream::ForWriting();
    CI_init();
    CodecHandle h = CI_compress_open(0, kCodecClassImage, kJPEG, out.Get(), nullptr);
    CODEC_IMAGE_INFO info;
    EXPECT_EQ(CI_compress_image_start(h, &info), CI_OK);
    // Private data is set between the image start and the bitmap start. Key 2 turns progressive
    // mode on or off.
    EXPECT_EQ(CI_set_private_data(h, kJPEG, 2, uint32_t(inProgressive)), CI_OK);
    // An unknown key for this codec and a code belonging to another codec give different errors,
    // and neither stops the compression that follows.
    EXPECT_EQ(CI_set_private_data(h, kJPEG, 7, 0u), CI_ERR_SET_PRIVATE);
    EXPECT_EQ(CI_set_private_data(h, CodecCode("zzzz"), 1, 0u), CI_ERR_SET_PRIVATE_KEY);
    EXPECT_EQ(CI_compress_image_bm_start(h, nullptr, &bitmap), CI_OK);
    EXPECT_EQ(CI_compress_image_bm_write(h, int32_t(inPicture.height), pixels.data(), int32_t(bitmap.rowBytes)),
              int32_t(inPicture.height));
    EXPECT_EQ(CI_compress_image_bm_end(h), CI_OK);
    EXPECT_EQ(CI_compress_image_end(h), CI_OK);
    CI_compress_close(h);
    return out.GetBytes();
}

}  // namespace

TEST(JPEGCodec, WritesFilesDjpegReadsAndReadsThemBackTheSame) {
    struct WriteCase {
        const char* name;
        uint32_t channels, format, space;
        bool progressive;
    };
    const WriteCase cases[] = {
        {"xRGB", 3, kPxxRGB24, kCSpaceRGB, false},
        {"RGB progressive", 3, kPxRGB24, kCSpaceRGB, true},
        {"gray", 1, kPxGRAY8, kCSpaceGray, false},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Picture source = MakeTestPicture(40, 30, c.channels, 255);
        Bytes jpeg = WriteJpeg(source, c.format, c.space, c.progressive);
        ASSERT_GT(jpeg.size(), 100u);
        bool hasSOF2 = false;
        // Looks for the SOF2 marker, which opens a progressive frame. Inside the coded data a 0xFF
        // byte is followed by a stuffed 0, so pixel data can't produce this pair.
        for (size_t i = 0; i + 1 < jpeg.size(); ++i) hasSOF2 |= jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2;
        EXPECT_EQ(hasSOF2, c.progressive);
        Picture reference = ReadNetpbm(RunTool({"djpeg", "-dct", "fast", "-pnm"}, jpeg));
        ExpectSamePixels(DecodeThroughCodec(jpeg).picture, reference);
        // Lossy, but as close to the source as cjpeg's own file at the same quality.
        std::vector<std::string> cjpeg = {"cjpeg", "-quality", "75"};
        if (c.channels == 1) cjpeg.push_back("-grayscale");
        Bytes peer = RunTool(cjpeg, WritePPM(source, 255));
        Picture peerPicture = ReadNetpbm(RunTool({"djpeg", "-dct", "fast", "-pnm"}, peer));
        // Mean absolute difference per sample on the 8-bit scale: half the samples off by 2 gives
        // 1.0. It indexes by the source's sample count, so the other picture must have the same
        // shape.
        auto errorOf = [&](const Picture& inPicture) {
            double error = 0;
            for (size_t i = 0; i < source.samples.size(); ++i)
                error += std::abs(int(source.samples[i] >> 8) - int(inPicture.samples[i] >> 8));
            return error / double(source.samples.size());
        };
        // Half a level of slack, since the two encoders need not produce identical files.
        EXPECT_LE(errorOf(reference), errorOf(peerPicture) + 0.5);
    }
}

TEST(JPEGCodec, IdentifiesByTheStartMarkerAndSurvivesTruncation) {
    CI_init();
    // 0xFF 0xD8 starts a JPEG and 0xFF 0xD9 ends one, so the second pair shows that the 0xFF alone
    // isn't enough for a match.
    for (auto [bytes, score] : {std::pair{Bytes{0xFF, 0xD8}, 0}, std::pair{Bytes{0xFF, 0xD9}, -1}}) {
        MemoryCodecStream stream(bytes);
        uint32_t codecClass = kCodecClassImage, codecType = kJPEG;
        int32_t result = CI_match_decoder(0, nullptr, 0, stream.Get(), &codecClass, &codecType);
        if (score == 0) {
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_LT(result, 0);
        }
    }
    uint32_t codecClass = kCodecClassImage, codecType = 0;
    // With no stream, only the file name is left to go by. Its extension is in capitals, so the
    // match must ignore case, and the call fills in the codec type that was passed as 0.
    EXPECT_EQ(CI_match_decoder(0x20000, "photo.JPG", 0, nullptr, &codecClass, &codecType), 0);
    EXPECT_EQ(codecType, kJPEG);

    Bytes jpeg = MakeJpeg({}, 3, 64, 64);
    Bytes truncated(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3));
    DecodeResult decoded = DecodeThroughCodec(truncated);
    EXPECT_EQ(decoded.status, CI_OK);  // the missing end is made up, as the library does
    // Thirty bytes cover the start marker, the JFIF header and the beginning of a quantisation
    // table. The frame header with the image size comes later, so here there is nothing to fill in
    // and decoding must fail.
    Bytes header(jpeg.begin(), jpeg.begin() + 30);
    EXPECT_NE(DecodeThroughCodec(header).status, CI_OK);
}

// 4095 is the largest 12-bit number. A width of 5000 cut to 12 bits would come out as 904, which
// the size check catches. Three rows keep the picture small.
TEST(JPEGCodec, DecodesImagesWiderThan4095Pixels) {
    Bytes jpeg = MakeJpeg({}, 3, 5000, 3);
    DecodeResult decoded = DecodeThroughCodec(jpeg);
    ASSERT_EQ(decoded.status, CI_OK);
    ExpectSamePixels(decoded.picture, ReadNetpbm(RunTool({"djpeg", "-dct", "fast", "-pnm"}, jpeg)));
}
