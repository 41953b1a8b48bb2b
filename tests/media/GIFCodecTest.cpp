// The GIF codec against giftopnm over files ImageMagick makes at test time, and its writer.

#include <gtest/gtest.h>

#include "media/codecs/CodecClient.h"
#include "media/codecs/PixelConvert.h"
#include "tests/media/CodecTestSupport.h"

namespace {

// Checks the GIF codec from both sides: pictures with known pixels become GIFs through pamtogif,
// gifbuild or the codec's own writer, and what the codec decodes is compared with the source
// samples, the colour table or giftopnm's reading. DecodeAll and WriteGif hold the order of client
// calls the tests rely on: open, image start, bitmap start, rows, bitmap end, image end, close.
// Pixels are compared as 16-bit samples, where an 8-bit value v stands as v * 257.
constexpr uint32_t kGIF = CodecCode("gif ");

// A picture with at most inLevels^3 colours, exactly as a file of 8-bit samples holds it.
Picture FewColours(uint32_t inWidth, uint32_t inHeight, uint16_t inLevels, uint32_t inSeed = 0) {
    // inLevels must be at least 2, since inLevels - 1 is a divisor below.
    Picture p = MakeTestPicture(inWidth, inHeight, 3, 255);
    for (size_t i = 0; i < p.samples.size(); ++i) {
        // Dividing by 257 brings the sample back to 8 bits, and integer division then rounds down
        // to a level. With 6 levels and no seed, 130 gives 130 * 5 / 255 = 2, which the next line
        // turns into 2 * 255 / 5 = 102, stored as 102 * 257 = 26214.
        uint32_t level = (p.samples[i] / 257 + inSeed * 40) % 256 * (inLevels - 1) / 255;
        p.samples[i] = uint16_t(level * 255 / (inLevels - 1) * 257);
    }
    return p;
}

// A GIF of one picture by netpbm's pamtogif.
Bytes MakeGif(const Picture& inPicture, const std::vector<std::string>& inOptions) {
    std::vector<std::string> argv = {"pamtogif"};
    argv.insert(argv.end(), inOptions.begin(), inOptions.end());
    return RunTool(argv, WritePPM(inPicture, 255));
}

struct Frame {
    Picture picture;
    _gcbitmap bitmap;
    bool hasTransparent = false;
    COLOR_ENTRY transparent;
    // Filled by private data selector 1. The low half of the first word is the transparent index,
    // 0xFFFF for none, and its high half the delay; the low half of the second is the disposal
    // mode.
    uint32_t control[2] = {};
};

// Every image of a GIF through the client calls.
std::vector<Frame> DecodeAll(const Bytes& inGif, uint32_t* outLoop = nullptr) {
    std::vector<Frame> frames;
    MemoryCodecStream stream(inGif);
    CI_init();
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, kGIF, stream.Get(), nullptr);
    EXPECT_NE(h, nullptr);
    for (;;) {
        // Any status but CI_OK ends the loop, so a failing image cannot make it spin; only running
        // out of images passes the check.
        int32_t start = CI_decompress_image_start(h, nullptr);
        if (start != CI_OK) {
            EXPECT_EQ(start, CI_ERR_NO_MORE_IMAGES);
            break;
        }
        Frame f;
        EXPECT_EQ(CI_decompress_image_bm_start(h, nullptr, &f.bitmap), CI_OK);
        f.hasTransparent = CI_get_transparent_color(h, &f.transparent) == CI_OK;
        EXPECT_EQ(CI_get_private_data(h, kGIF, 1, f.control), CI_OK);
        uint32_t width = uint32_t(f.bitmap.right - f.bitmap.left), height = uint32_t(f.bitmap.bottom - f.bitmap.top);
        std::vector<uint8_t> pixels(size_t(f.bitmap.rowBytes) * height);
        // The call answers the number of rows delivered. The full height is expected even where
        // the image data ends early, which the short image test depends on.
        EXPECT_EQ(CI_decompress_image_bm_read(h, int32_t(height), pixels.data(), int32_t(f.bitmap.rowBytes)),
                  int32_t(height));
        f.picture = ExpandBitmap(f.bitmap, pixels.data(), width, height);
        // The table came from the codec, so it goes back through the codec's own free, and only
        // after ExpandBitmap has looked up its colours. Clearing the pointer keeps the stored
        // frame from holding a freed table.
        CI_mfree(h, f.bitmap.colorTable);
        f.bitmap.colorTable = nullptr;
        CI_decompress_image_bm_end(h);
        CI_decompress_image_end(h);
        frames.push_back(f);
    }
    if (outLoop) {
        // Asked after the last image but before the close, while the handle is still valid.
        EXPECT_EQ(CI_get_private_data(h, kGIF, 2, outLoop), CI_OK);
    }
    CI_decompress_close(h);
    return frames;
}

}  // namespace

TEST(GIFCodec, DecodesStillImagesLikeGiftopnm) {
    struct GifCase {
        const char* name;
        uint16_t levels;
        std::vector<std::string> options;
        bool askGiftopnm;
    };
    const GifCase cases[] = {
        {"eight colours", 2, {}, false},
        {"many colours", 6, {}, true},
        {"interlaced", 6, {"-interlace"}, true},
        {"interlaced, few colours", 2, {"-interlace"}, false},
    };
    for (const GifCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Six levels make at most 216 colours, which fit a GIF table of 256, so the samples can be
        // compared exactly.
        Picture source = FewColours(37, 23, c.levels);
        Bytes gif = MakeGif(source, c.options);
        std::vector<Frame> frames = DecodeAll(gif);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].picture.samples, source.samples);
        if (c.askGiftopnm) {
            EXPECT_EQ(ReadNetpbm(RunTool({"giftopnm"}, gif)).samples, source.samples);
        }
    }
}

TEST(GIFCodec, MakesTheTransparentColourUniqueInItsTable) {
    // Black is transparent, and another colour of the table shares its cube cell.
    Picture source = FewColours(20, 10, 6);
    // 0x0808 is 8 * 257, so it passes unchanged through the 8-bit PPM.
    source.samples[3] = source.samples[4] = source.samples[5] = 0x0808;  // almost black
    // Guarantees at least one truly black pixel for the transparent option to match.
    source.samples[0] = source.samples[1] = source.samples[2] = 0;
    Bytes gif = MakeGif(source, {"-transparent=rgb:00/00/00"});
    std::vector<Frame> frames = DecodeAll(gif);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_TRUE(frames[0].hasTransparent);
    // With this option giftopnm writes the alpha plane to stdout: one sample a pixel, 0 where
    // transparent. Index i therefore matches the colour samples from 3 * i.
    Picture alpha = ReadNetpbm(RunTool({"giftopnm", "--alphaout=-"}, gif));
    size_t transparentPixels = 0;
    for (size_t i = 0; i < alpha.samples.size(); ++i) {
        bool isTransparent = alpha.samples[i] == 0;
        const uint16_t* got = &frames[0].picture.samples[3 * i];
        // The match must hold both ways: a transparent pixel shows the reported colour, and no
        // opaque pixel may show it by chance.
        bool looksTransparent = got[0] == frames[0].transparent.red && got[1] == frames[0].transparent.green &&
                                got[2] == frames[0].transparent.blue;
        EXPECT_EQ(isTransparent, looksTransparent) << i;
        if (!isTransparent) {
            ASSERT_EQ(got[1], source.samples[3 * i + 1]) << i;
        }
        transparentPixels += isTransparent;
    }
    EXPECT_GT(transparentPixels, 0u);
    // moved out of the cell it shared with 0x0808
    const COLOR_ENTRY& t = frames[0].transparent;
    // 0x2AAA is a sixth of the 16-bit range (65535 / 6 = 10922), and 0x0808 = 2056 lies below it
    // in all three components. One component at or above the bound is enough to have left the
    // cell.
    EXPECT_FALSE(t.red < 0x2AAA && t.green < 0x2AAA && t.blue < 0x2AAA);
}

TEST(GIFCodec, ReadsTheFramesOfAnAnimation) {
    // gifbuild's text form: a loop extension, two frames with their graphic controls, the
    // second with a table of its own.
    const std::string text = R"(screen width 4
screen height 2
screen colors 4
screen background 0
pixel aspect byte 0
screen map
	rgb 000 000 000 is 0
	rgb 255 000 000 is 1
	rgb 000 255 000 is 2
	rgb 000 000 255 is 3
end
netscape loop 0
graphics control
	disposal mode 2
	user input flag off
	delay 7
end
image # 1
image left 0
image top 0
image bits 4 by 2
0123
3210
graphics control
	disposal mode 1
	user input flag off
	delay 9
	transparent index 1
end
image # 2
image left 1
image top 0
image map
	rgb 010 020 030 is 0
	rgb 040 050 060 is 1
end
image bits 2 by 2
01
10
)";
    ScratchFolder folder;
    WriteFileBytes(folder / "a.txt", Bytes(text.begin(), text.end()));
    Bytes gif = RunTool({"gifbuild", (folder / "a.txt").string()});
    // A start value that is neither a real answer here nor 0, so the 0 below must come from the
    // codec.
    uint32_t loop = 1234;
    std::vector<Frame> frames = DecodeAll(gif, &loop);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(loop, 0u);                                  // forever
    EXPECT_EQ(frames[0].control[0], 0xFFFFu | 7u << 16);  // no transparency, delay 7
    EXPECT_EQ(frames[0].control[1] & 0xFFFF, 2u);
    EXPECT_FALSE(frames[0].hasTransparent);
    EXPECT_EQ(frames[0].picture.At(1, 0, 0), 65535);
    // The second row begins with index 3, which is blue.
    EXPECT_EQ(frames[0].picture.At(0, 1, 2), 65535);
    EXPECT_EQ(frames[1].control[0], 1u | 9u << 16);
    EXPECT_EQ(frames[1].bitmap.left, 1);
    EXPECT_EQ(frames[1].picture.width, 2u);
    // Index 0 is black in the screen's table and 10, 20, 30 in the image's own, so this shows
    // which table was used.
    EXPECT_EQ(frames[1].picture.At(0, 0, 0), 10 * 257);
    EXPECT_TRUE(frames[1].hasTransparent);
    // This pixel has the transparent index. The codec may have moved that entry's colour to make
    // it unique, so it is compared with the reported colour and not with 40 * 257.
    EXPECT_EQ(frames[1].picture.At(1, 0, 0), frames[1].transparent.red);
}

namespace {

struct PassCounter {
    int passStarts = 0;
};

// The row count stands at 0 again when a pass begins, so counting those calls counts passes. The
// client value must point to a PassCounter that lives as long as the decoding.
int32_t CountPassStarts(CODEC_BM_PROGRESS_INFO* inProgress) {
    if (inProgress->rowsDone == 0) static_cast<PassCounter*>(inProgress->clientValue)->passStarts += 1;
    return 0;
}

// Writes indexed rows as a GIF; inRows below the height leaves the image short.
Bytes WriteGif(const std::vector<uint8_t>& inIndices, uint32_t inWidth, uint32_t inHeight, uint32_t inDepth,
               const COLOR_TAB256& inTable, uint32_t inRows, int inTransparent = -1) {
    _gcbitmap bitmap;
    bitmap.right = int32_t(inWidth);
    bitmap.bottom = int32_t(inHeight);
    bitmap.depth = inDepth;
    bitmap.pixelFormat = PxOneComponent(inDepth);
    // Rows are padded to whole 4-byte units: 300 pixels of 1 bit give 331 / 32 * 4 = 40 bytes.
    bitmap.rowBytes = (inWidth * inDepth + 31) / 32 * 4;
    COLOR_TAB256 table = inTable;
    // The bitmap only points at the table, so this local copy has to live until the compress calls
    // are done.
    bitmap.colorTable = &table;
    std::vector<uint8_t> rows(size_t(bitmap.rowBytes) * inHeight, 0);
    for (uint32_t y = 0; y < inHeight; ++y)
        for (uint32_t x = 0; x < inWidth; ++x) {
            uint32_t bit = x * inDepth;
            // Pixels are packed from the high bit down. At depth 2, x = 1 starts at bit 2 and is
            // shifted by 8 - 2 - 2 = 4. The depth must divide 8 and an index must be below
            // 2^depth, or its bits would spill into a neighbour.
            rows[y * bitmap.rowBytes + bit / 8] |= uint8_t(inIndices[y * inWidth + x] << (8 - inDepth - bit % 8));
        }
    MemoryCodecStream out = MemoryCodecStream::ForWriting();
    CI_init();
    CodecHandle h = CI_compress_open(0, kCodecClassImage, kGIF, out.Get(), nullptr);
    CODEC_IMAGE_INFO info;
    EXPECT_EQ(CI_compress_image_start(h, &info), CI_OK);
    if (inTransparent >= 0) {
        uint32_t control[2] = {uint32_t(inTransparent) | 10u << 16, 0};
        EXPECT_EQ(CI_set_private_data(h, kGIF, 3, control), CI_OK);
    }
    EXPECT_EQ(CI_compress_image_bm_start(h, nullptr, &bitmap), CI_OK);
    EXPECT_EQ(CI_compress_image_bm_write(h, int32_t(inRows), rows.data(), int32_t(bitmap.rowBytes)), int32_t(inRows));
    EXPECT_EQ(CI_compress_image_bm_end(h), CI_OK);
    EXPECT_EQ(CI_compress_image_end(h), CI_OK);
    CI_compress_close(h);
    // Copied after the close, so the bytes include whatever the end calls wrote.
    return out.GetBytes();
}

// Multiplying by an odd number modulo 256 gives no value twice for i below 256, so a single
// component is enough to tell entries apart; the tests compare only red. Entry 3 holds 3 and then
// 111, 252 and 33, each times 257. inCount may be at most 256.
COLOR_TAB256 RampTable(uint32_t inCount) {
    COLOR_TAB256 table;
    table.count = inCount;
    for (uint32_t i = 0; i < inCount; ++i)
        table.entries[i] = COLOR_ENTRY{uint16_t(i), uint16_t((i * 37 % 256) * 257), uint16_t((255 - i) * 257),
                                       uint16_t((i * 11 % 256) * 257)};
    return table;
}

}  // namespace

TEST(GIFCodec, WritesFilesGiftopnmReadsAndReadsThemBack) {
    struct WriteCase {
        uint32_t depth, colours;
    };
    for (WriteCase c : {WriteCase{1, 2}, WriteCase{4, 16}, WriteCase{8, 256}}) {
        SCOPED_TRACE(c.depth);
        const uint32_t width = 300, height = 40;  // long enough to fill the code table and clear it
        std::vector<uint8_t> indices(width * height);
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i * 7 + i / 13 + (i * i) % 5) % c.colours);
        COLOR_TAB256 table = RampTable(c.colours);
        Bytes gif = WriteGif(indices, width, height, c.depth, table, height);
        std::vector<Frame> frames = DecodeAll(gif);
        ASSERT_EQ(frames.size(), 1u);
        Picture reference = ReadNetpbm(RunTool({"giftopnm"}, gif));
        ASSERT_EQ(reference.width, width);
        for (size_t i = 0; i < indices.size(); ++i) {
            const COLOR_ENTRY& e = table.entries[indices[i]];
            ASSERT_EQ(frames[0].picture.samples[3 * i], e.red) << i;
            // The step follows the channels giftopnm chose: pixel 5 has its red at sample 15 of an
            // RGB picture, but at sample 5 of a gray one.
            ASSERT_EQ(reference.samples[reference.channels == 3 ? 3 * i : i], e.red) << i;
        }
    }
}

TEST(GIFCodec, ShortImageDataGivesZeroRowsAndDamageFailsCleanly) {
    COLOR_TAB256 table = RampTable(4);
    std::vector<uint8_t> indices(16 * 10, 3);
    Bytes gif = WriteGif(indices, 16, 10, 2, table, 5);  // the end code after half the rows
    std::vector<Frame> frames = DecodeAll(gif);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].picture.At(0, 4, 0), table.entries[3].red);
    // Rows the data never reached hold index 0, so they take entry 0's colour and not entry 3's.
    EXPECT_EQ(frames[0].picture.At(0, 9, 0), table.entries[0].red);

    // The signature is whole, but only two of the screen descriptor's seven bytes follow.
    Bytes truncatedScreen = {'G', 'I', 'F', '8', '9', 'a', 1, 0};
    EXPECT_EQ(DecodeThroughCodec(truncatedScreen, nullptr, kGIF).status, CI_ERR_READ);

    // A minimum code size of 12 is refused.
    Bytes whole = WriteGif(indices, 16, 10, 2, table, 10);
    // The signature takes 6 bytes, the screen descriptor 7 and the table of four colours 12, so
    // the image descriptor is expected at 25. The check below stops the test if anything else
    // stands there.
    size_t descriptor = 13 + 4 * 3;
    ASSERT_EQ(whole[descriptor], ',');
    // The descriptor is 10 bytes long and no local table follows, so this is the minimum code
    // size. GIF codes have at most 12 bits, and a size of 12 would need 13 from the first code.
    whole[descriptor + 10] = 12;
    EXPECT_EQ(DecodeThroughCodec(whole, nullptr, kGIF).status, CI_ERR_UNSUPPORTED);
}

TEST(GIFCodec, InterlacedImageReportsEachPassStart) {
    // Ten rows leave no pass empty: rows 0 and 8, then 4, then 2 and 6, then the five odd ones.
    // Hence the four starts expected below.
    Bytes gif = MakeGif(FewColours(12, 10, 3), {"-interlace"});
    MemoryCodecStream stream(gif);
    CI_init();
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, kGIF, stream.Get(), nullptr);
    PassCounter log;
    CI_decompress_bm_set_progress(h, CountPassStarts, 1, &log);
    ASSERT_EQ(CI_decompress_image_start(h, nullptr), CI_OK);
    _gcbitmap bitmap;
    ASSERT_EQ(CI_decompress_image_bm_start(h, nullptr, &bitmap), CI_OK);
    std::vector<uint8_t> pixels(size_t(bitmap.rowBytes) * 10);
    EXPECT_EQ(CI_decompress_image_bm_read(h, 10, pixels.data(), int32_t(bitmap.rowBytes)), 10);
    EXPECT_EQ(log.passStarts, 4);
    uint32_t size[2] = {};
    EXPECT_EQ(CI_get_private_data(h, kGIF, 5, &size[0], &size[1]), CI_OK);
    EXPECT_EQ(size[0], 12u);
    // An unknown selector under the codec's own key and a key of another codec give different
    // errors.
    EXPECT_EQ(CI_get_private_data(h, kGIF, 9, &size[0]), CI_ERR_GET_PRIVATE);
    EXPECT_EQ(CI_get_private_data(h, CodecCode("png "), 1, &size[0]), CI_ERR_GET_PRIVATE_KEY);
    CI_mfree(h, bitmap.colorTable);
    CI_decompress_image_bm_end(h);
    CI_decompress_image_end(h);
    EXPECT_EQ(CI_decompress_image_start(h, nullptr), CI_ERR_NO_MORE_IMAGES);
    // Starts at 0, which would mean endless looping, so the value for no extension cannot be
    // mistaken for an untouched variable.
    uint32_t loop = 0;
    CI_get_private_data(h, kGIF, 2, &loop);
    EXPECT_EQ(loop, 0xFFFFFFFFu);  // no loop extension
    CI_decompress_close(h);
}
