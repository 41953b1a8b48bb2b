// Background images of http URLs in a page on the headless display: the picture comes
// through the image cache from a server and is drawn once it has come; a page whose settings
// show no background images draws none.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/page/BrowserArea.h"
#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "platform/graphics/GrafPort.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/support/LoopbackTCP.h"

namespace {

class PageBackgroundsTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        OpenArea(300, 200);
    }
    void TearDown() override {
        CloseArea();
        Preferences::sEmbed.mShowBackgroundImages = 1;
        PageAreaTest::TearDown();
    }
    uint32_t Pixel(SInt32 h, SInt32 v) const { return mWindow->GetWindowPort()->GetPixel(h, v) & 0xFFFFFF; }
    // An HTTP answer with a 4-by-4 PNG of one colour.
    std::string PictureAnswer(uint32_t argb) {
        GrafPort picture(4, 4);
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16; ++i)
            for (int shift : {24, 16, 8, 0}) pixels.push_back(uint8_t(argb >> shift));
        picture.SetPixelsFromARGB(pixels.data(), 16, 4, 4);
        const std::string path = (mDir / "bg.png").string();
        EXPECT_EQ(picture.WritePNG(path), noErr);
        std::ostringstream bytes;
        bytes << std::ifstream(path, std::ios::binary).rdbuf();
        return "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(bytes.str().size()) +
               "\r\n\r\n" + bytes.str();
    }
    void OpenWithBackground(UInt16 port) {
        const std::string url = Write("page.html", "<html><body style='margin:0'><div style='width:100px; height:50px; "
                                                   "background: url(http://127.0.0.1:" + std::to_string(port) +
                                                   "/bg.png)'></div></body></html>");
        mArea->Open(CURL(url.c_str()));
        ASSERT_TRUE(WaitUntil([&] { return Address() == UrlOf("page.html") && mArea->GetDocument()->IsLoadComplete(); }))
            << Address();
    }
};

TEST_F(PageBackgroundsTest, AnHttpBackgroundIsDrawnOnceItsPictureHasCome) {
    ScriptedServer server({PictureAnswer(0xFF00C000)}, true);
    OpenWithBackground(server.Port());
    EXPECT_TRUE(WaitUntil([&] {
        mWindow->Refresh();
        return Pixel(50, 25) == 0x00C000;
    })) << std::hex << Pixel(50, 25);
    EXPECT_EQ(Pixel(150, 25), 0xFFFFFFu) << "beside the box";
    EXPECT_EQ(server.Request().rfind("GET /bg.png HTTP/1.", 0), 0u);
}

TEST_F(PageBackgroundsTest, NoBackgroundImageWhenTheSettingsShowNone) {
    Preferences::sEmbed.mShowBackgroundImages = 0;
    ScriptedServer server({PictureAnswer(0xFF00C000)}, true);
    OpenWithBackground(server.Port());
    // Given time to come, nothing is asked for and nothing drawn.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    WaitUntil([&] { return std::chrono::steady_clock::now() > until; });
    mWindow->Refresh();
    mWindow->UpdatePort();
    EXPECT_EQ(Pixel(50, 25), 0xFFFFFFu);
    EXPECT_EQ(server.Request(), "");
}

}  // namespace
