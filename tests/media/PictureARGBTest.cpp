// Whole pictures decoded to ARGB for drawing, against what netpbm's own decoders make of the
// same files.

#include <gtest/gtest.h>

#include "media/codecs/PictureARGB.h"
#include "tests/media/CodecTestSupport.h"

namespace {

// A PAM with alpha: RGB from inColours, alpha from inAlpha (one channel), both 8-bit.
Bytes WritePamWithAlpha(const Picture& inColours, const Picture& inAlpha) {
    std::string header = "P7\nWIDTH " + std::to_string(inColours.width) + "\nHEIGHT " +
                         std::to_string(inColours.height) + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    Bytes out(header.begin(), header.end());
    for (size_t i = 0; i < size_t(inColours.width) * inColours.height; ++i) {
        for (uint32_t c = 0; c < 3; ++c) out.push_back(uint8_t(inColours.samples[i * 3 + c] / 257));
        out.push_back(uint8_t(inAlpha.samples[i] / 257));
    }
    return out;
}

uint8_t EightBits(uint16_t inSample) { return uint8_t((uint32_t(inSample) * 255 + 32767) / 65535); }

struct ARGBCase {
    const char* name;
    Bytes file;
    Picture colours;  // gray or RGB
    Picture alpha;    // one channel; empty: opaque
};

// The first pixel whose ARGB differs from the reference, as text; empty when none does.
std::string FirstDifference(const ARGBCase& inCase, int32_t inWidth, int32_t inHeight,
                            const std::vector<uint8_t>& inARGB) {
    if (uint32_t(inWidth) != inCase.colours.width || uint32_t(inHeight) != inCase.colours.height)
        return "size " + std::to_string(inWidth) + "x" + std::to_string(inHeight);
    for (uint32_t y = 0; y < uint32_t(inHeight); ++y)
        for (uint32_t x = 0; x < uint32_t(inWidth); ++x) {
            const uint8_t* got = &inARGB[(size_t(y) * inWidth + x) * 4];
            uint8_t alpha = inCase.alpha.samples.empty() ? 255 : EightBits(inCase.alpha.At(x, y, 0));
            uint8_t want[4] = {alpha, 0, 0, 0};
            for (uint32_t c = 0; c < 3; ++c)
                want[1 + c] = EightBits(inCase.colours.At(x, y, inCase.colours.channels == 1 ? 0 : c));
            // A transparent pixel's colour is the file's business.
            bool same = alpha == 0 ? got[0] == 0 : std::equal(want, want + 4, got);
            if (!same)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(got[0]) + "/" +
                       std::to_string(got[1]) + "/" + std::to_string(got[2]) + "/" + std::to_string(got[3]) + ", not " +
                       std::to_string(want[0]) + "/" + std::to_string(want[1]) + "/" + std::to_string(want[2]) + "/" +
                       std::to_string(want[3]);
        }
    return {};
}

}  // namespace

// Each decoder's forms: alpha kept, a palette and a transparent colour expanded, gray widened,
// 16-bit samples narrowed, JPEG colour and gray as the library's own tool draws them.
TEST(PictureARGB, DecodesEveryKindToTheColoursOfItsReference) {
    Picture rgb = MakeTestPicture(29, 17, 3, 255);
    Picture fading = MakeTestPicture(29, 17, 1, 255);  // the alpha of the PNG
    Picture gray16 = MakeTestPicture(23, 11, 1, 65535);
    Picture rgb16 = MakeTestPicture(19, 9, 3, 65535);
    Picture few = MakeTestPicture(21, 13, 3, 3);  // 64 colours at most: a palette
    Bytes gif = RunTool({"pamtogif", "-transparent=rgb:00/00/00"}, WritePPM(few, 255));
    Bytes jpeg = RunTool({"cjpeg"}, WritePPM(rgb, 255));
    Bytes grayJpeg = RunTool({"cjpeg", "-grayscale"}, WritePPM(rgb, 255));
    std::vector<ARGBCase> cases = {
        {"png with alpha", RunTool({"pamtopng"}, WritePamWithAlpha(rgb, fading)), rgb, fading},
        {"png 16-bit gray", RunTool({"pnmtopng"}, WritePPM(gray16, 65535)), gray16, {}},
        {"png palette", RunTool({"pnmtopng"}, WritePPM(few, 255)), few, {}},
        {"gif with a transparent colour", gif, ReadNetpbm(RunTool({"giftopnm"}, gif)),
         ReadNetpbm(RunTool({"giftopnm", "--alphaout=-"}, gif))},
        {"jpeg", jpeg, ReadNetpbm(RunTool({"djpeg", "-dct", "fast", "-pnm"}, jpeg)), {}},
        {"gray jpeg", grayJpeg, ReadNetpbm(RunTool({"djpeg", "-dct", "fast", "-pnm"}, grayJpeg)), {}},
        {"tiff 16-bit", RunTool({"pnmtotiff", "-truecolor"}, WritePPM(rgb16, 65535)), rgb16, {}},
    };
    for (const ARGBCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        int32_t width = 0, height = 0;
        std::vector<uint8_t> argb;
        ASSERT_TRUE(DecodePictureARGB(c.file.data(), c.file.size(), &width, &height, &argb));
        ASSERT_EQ(argb.size(), size_t(width) * size_t(height) * 4);
        EXPECT_EQ(FirstDifference(c, width, height, argb), "");
    }
    // The GIF's transparent colour is really used, so the alpha above was tested.
    Picture gifAlpha = ReadNetpbm(RunTool({"giftopnm", "--alphaout=-"}, gif));
    EXPECT_NE(std::count(gifAlpha.samples.begin(), gifAlpha.samples.end(), 0), 0);
}

// Cut short, damaged or unknown data gives nothing, and what the caller held stays.
TEST(PictureARGB, RefusesWhatItCannotReadWhole) {
    Bytes jpeg = RunTool({"cjpeg"}, WritePPM(MakeTestPicture(64, 48, 3, 255), 255));
    Bytes png = RunTool({"pnmtopng"}, WritePPM(MakeTestPicture(64, 48, 3, 255), 255));
    Bytes gif = RunTool({"pamtogif"}, WritePPM(MakeTestPicture(64, 48, 3, 3), 255));
    Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'};
    struct Bad {
        const char* name;
        Bytes bytes;
    };
    for (const Bad& bad : {Bad{"truncated jpeg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
                           Bad{"truncated png", Bytes(png.begin(), png.begin() + png.size() / 2)},
                           Bad{"truncated gif", Bytes(gif.begin(), gif.begin() + gif.size() / 2)},
                           Bad{"jpeg header only", Bytes(jpeg.begin(), jpeg.begin() + 20)}, Bad{"text", text},
                           Bad{"nothing", Bytes{}}}) {
        SCOPED_TRACE(bad.name);
        int32_t width = -7, height = -7;
        std::vector<uint8_t> argb = {1, 2, 3};
        EXPECT_FALSE(DecodePictureARGB(bad.bytes.data(), bad.bytes.size(), &width, &height, &argb));
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -7);
        EXPECT_EQ(argb, (std::vector<uint8_t>{1, 2, 3}));
    }
}
