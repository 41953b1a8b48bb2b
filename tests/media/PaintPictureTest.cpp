// Backgrounds read through the codecs, as the program and its tools install them.

#include <gtest/gtest.h>

#include "document/layout/PaintImage.h"
#include "media/codecs/PictureARGB.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"

#include <cstdlib>
#include <string>

namespace {

int gPaintDecodes = 0;

bool CountingDecode(const uint8_t* inBytes, size_t inCount, int32_t* outWidth, int32_t* outHeight,
                    std::vector<uint8_t>* outARGB)
{
    ++gPaintDecodes;
    return DecodePictureARGB(inBytes, inCount, outWidth, outHeight, outARGB);
}

std::string PaintFixture(const char* inName)
{
    return std::string("file://") + std::getenv("TOLM_SOURCE_DIR") + "/tests/fixtures/paint/" + inName;
}

class PaintPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PaintImage::Flush();
        PaintImage::SetDecoder(CountingDecode);
        gPaintDecodes = 0;
    }
    void TearDown() override
    {
        PaintImage::SetDecoder(nullptr);
        PaintImage::Flush();
    }
};

}  // namespace

TEST_F(PaintPictureTest, DrawsJPEGAndGIFPicturesWithTheirTransparency)
{
    PaintImage* jpeg = PaintImage::ForURL(PaintFixture("gradient.jpg").c_str());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Width(), 24);
    EXPECT_EQ(jpeg->Height(), 16);
    PaintImage* gif = PaintImage::ForURL(PaintFixture("check.gif").c_str());
    ASSERT_NE(gif, nullptr);
    // Drawn over white: the GIF's transparent corner square shows the white, the next one red.
    GrafPort canvas(12, 12);  // opaque white
    GrafPtr saved = GetPort();
    SetPort(&canvas);
    gif->Draw(Rect{0, 0, 12, 12}, 0, 0, 12, 12, false, false, 0, 0);
    SetPort(saved);
    EXPECT_EQ(canvas.GetPixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(canvas.GetPixel(4, 1) & 0xFFFFFF, 0xDC1E1Eu);
    EXPECT_EQ(gPaintDecodes, 2);
}

// A cut-short JPEG is missing: nothing to draw, and it is not read again.
TEST_F(PaintPictureTest, RemembersACutShortPictureAsMissing)
{
    const std::string cut = PaintFixture("truncated.jpg");
    EXPECT_EQ(PaintImage::ForURL(cut.c_str()), nullptr);
    EXPECT_EQ(PaintImage::ForURL(cut.c_str()), nullptr);
    EXPECT_EQ(gPaintDecodes, 1);
}
