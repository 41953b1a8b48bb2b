// The TIFF codec against libtiff's tiff2rgba over files pnmtotiff and tiffcp make at test
// time: strips and tiles, contiguous and planar, each compression, gray, palette, 16-bit,
// JPEG-compressed YCbCr and alpha.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "media/codecs/CodecClient.h"
#include "media/codecs/PixelConvert.h"
#include "tests/media/CodecTestSupport.h"

namespace {

constexpr uint32_t kTIFF = CodecCode("tiff");

struct TiffCase {
    const char* name;
    uint32_t channels;  // 1 gray, 3 RGB, 4 RGB and alpha
    uint16_t maxval;
    uint16_t levels;    // 0: all values; else few colours (a palette)
    std::vector<std::string> make;  // pnmtotiff's or pamtotiff's options
    std::vector<std::string> copy;  // tiffcp's options, or none
    int tolerance;
};

Bytes MakeTiff(const TiffCase& inCase, Picture* outSource)
{
    ScratchFolder folder;
    Picture source = MakeTestPicture(45, 29, inCase.channels, inCase.maxval);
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
    if (inCase.channels == 4) {
        std::string header = "P7\nWIDTH 45\nHEIGHT 29\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        input.assign(header.begin(), header.end());
        for (uint16_t s : source.samples)
            input.push_back(uint8_t(s >> 8));
    } else {
        input = WritePPM(source, inCase.maxval);
    }
    *outSource = ReadNetpbm(input);
    std::vector<std::string> argv = {inCase.channels == 4 ? "pamtotiff" : "pnmtotiff"};
    argv.insert(argv.end(), inCase.make.begin(), inCase.make.end());
    Bytes tiff = RunTool(argv, input);
    if (inCase.copy.empty())
        return tiff;
    WriteFileBytes(folder / "in.tif", tiff);
    std::vector<std::string> copy = {"tiffcp"};
    copy.insert(copy.end(), inCase.copy.begin(), inCase.copy.end());
    copy.push_back((folder / "in.tif").string());
    copy.push_back((folder / "out.tif").string());
    RunTool(copy);
    return ReadFileBytes(folder / "out.tif");
}

// What tiff2rgba makes of a file: colour (premultiplied by alpha) and alpha.
void Tiff2rgba(const Bytes& inTiff, Picture* outColor, Picture* outAlpha)
{
    ScratchFolder folder;
    WriteFileBytes(folder / "in.tif", inTiff);
    RunTool({"tiff2rgba", "-c", "none", (folder / "in.tif").string(), (folder / "rgba.tif").string()});
    *outColor = ReadNetpbm(RunTool({"tifftopnm", "-alphaout=" + (folder / "alpha.pgm").string(),
                                    (folder / "rgba.tif").string()}));
    *outAlpha = ReadNetpbm(ReadFileBytes(folder / "alpha.pgm"));
}

}  // namespace

TEST(TIFFCodec, DecodesEveryLayoutLikeTiff2rgba)
{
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
        bool gray = d.picture.channels <= 2;
        int bad = 0;
        for (uint32_t y = 0; y < color.height && bad < 5; ++y)
            for (uint32_t x = 0; x < color.width && bad < 5; ++x) {
                uint32_t a = d.picture.channels == 4 ? d.picture.At(x, y, 3) / 257 : 255;
                if (d.picture.channels == 4 && std::abs(int(a) - int(alpha.At(x, y, 0) / 257)) > 0) {
                    ADD_FAILURE() << "alpha at " << x << "," << y;
                    ++bad;
                }
                for (uint32_t k = 0; k < 3; ++k) {
                    int got = d.picture.At(x, y, gray ? 0 : k) / 257;
                    got = int((got * a + 127) / 255);  // tiff2rgba gives colour times alpha
                    int want = color.At(x, y, color.channels == 1 ? 0 : k) / 257;
                    if (std::abs(got - want) > c.tolerance) {
                        ADD_FAILURE() << "sample " << k << " at " << x << "," << y << ": " << got << " != " << want;
                        ++bad;
                    }
                }
            }
    }
}

TEST(TIFFCodec, IdentifiesBothByteOrdersAndFailsCleanly)
{
    CI_init();
    for (const Bytes& header : {Bytes{'I', 'I', 42, 0}, Bytes{'M', 'M', 0, 42}}) {
        MemoryCodecStream stream(header);
        uint32_t codecClass = kCodecClassImage, codecType = 0;
        EXPECT_EQ(CI_match_decoder(0, nullptr, 0, stream.Get(), &codecClass, &codecType), 0);
        EXPECT_EQ(codecType, kTIFF);
    }
    MemoryCodecStream shortStream(Bytes{'I', 'I', 42});
    uint32_t codecClass = kCodecClassImage, codecType = kTIFF;
    EXPECT_LT(CI_match_decoder(0, nullptr, 0, shortStream.Get(), &codecClass, &codecType), 0);

    Picture source;
    Bytes tiff = MakeTiff({"rgb", 3, 255, 0, {"-truecolor"}, {}, 0}, &source);
    MemoryCodecStream stream(tiff);
    CodecHandle h = CI_decompress_open(0, kCodecClassImage, kTIFF, stream.Get(), nullptr);
    CODEC_IMAGE_INFO info;
    ASSERT_EQ(CI_decompress_image_start(h, &info), CI_OK);
    EXPECT_EQ(info.header[2], 1u);
    CI_decompress_image_end(h);
    EXPECT_EQ(CI_decompress_image_start(h, nullptr), CI_ERR_NO_MORE_IMAGES);
    CI_decompress_close(h);

    Bytes truncated(tiff.begin(), tiff.begin() + long(tiff.size() / 2));
    EXPECT_NE(DecodeThroughCodec(truncated).status, CI_OK);
}
