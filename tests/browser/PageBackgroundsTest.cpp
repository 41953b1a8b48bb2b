// Background images in a page on the headless display: the picture comes through the image
// cache, from an HTTP or HTTPS server or (for a local page) a local file, and is drawn once it
// has come, an animated one frame after frame; a page whose settings show no background images
// draws none, and a change of that setting reaches the pages open. A picture no page shows goes
// when the image cache is over its limit. A background is any address pictures load from (a
// data: one too), but a page from the network shows no local file. The element's controls of
// its backgrounds and the page's of all its pictures reach them.

#include <gtest/gtest.h>

#include <atomic>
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
#include "media/objects/GlobalImageCache.h"
#include "platform/graphics/GrafPort.h"
#include "platform/net/LTLSSession.h"
#include "platform/text/UTF.h"
#include "scripting/bridge/ScriptBridge.h"
#include "tests/support/BrowserUI.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/net/TLSTestSupport.h"
#include "tests/support/LoopbackTCP.h"
#include "document/tree/Node.h"
#include "document/tree/TreeDocument.h"
#include "zeph/Zeph.h"

namespace {

class PageBackgroundsTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        ScriptBridge::Install(true);
        OpenArea(300, 200);
    }
    void TearDown() override {
        CloseArea();
        ScriptBridge::Install(false);
        Preferences::sEmbed.mShowBackgroundImages = 1;
        PageAreaTest::TearDown();
    }
    uint32_t Drawn(SInt32 h, SInt32 v) {
        mWindow->Refresh();
        mWindow->UpdatePort();
        return Pixel(h, v);
    }
    uint32_t Pixel(SInt32 h, SInt32 v) const { return mWindow->GetWindowPort()->GetPixel(h, v) & 0xFFFFFF; }
    // A 4-by-4 PNG of one colour.
    std::string Picture(uint32_t argb) {
        GrafPort picture(4, 4);
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16; ++i)
            for (int shift : {24, 16, 8, 0}) pixels.push_back(uint8_t(argb >> shift));
        picture.SetPixelsFromARGB(pixels.data(), 16, 4, 4);
        const std::string path = (mDir / "bg.png").string();
        EXPECT_EQ(picture.WritePNG(path), noErr);
        std::ostringstream bytes;
        bytes << std::ifstream(path, std::ios::binary).rdbuf();
        return bytes.str();
    }
    // An HTTP answer with that picture.
    std::string PictureAnswer(uint32_t argb) {
        const std::string bytes = Picture(argb);
        return "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(bytes.size()) +
               "\r\n\r\n" + bytes;
    }
    void OpenWithBackground(UInt16 port, const std::string& scheme = "http") {
        const std::string url =
            Write("page.html",
                  "<html><body style='margin:0'><div style='width:100px; height:50px; "
                  "background: url(" +
                      scheme + "://127.0.0.1:" + std::to_string(port) + "/bg.png)'></div></body></html>");
        mArea->Open(CURL(url.c_str()));
        ASSERT_TRUE(WaitUntil([&] {
            return Address() == UrlOf("page.html") && mArea->GetDocument()->IsLoadComplete();
        })) << Address();
    }
};

TEST_F(PageBackgroundsTest, AnHttpBackgroundIsDrawnOnceItsPictureHasCome) {
    ScriptedServer server({PictureAnswer(0xFF00C000)}, true);
    OpenWithBackground(server.Port());
    EXPECT_TRUE(WaitUntil([&] {
        mWindow->Refresh();
        return Pixel(50, 25) == 0x00C000;
    })) << std::hex
        << Pixel(50, 25);
    EXPECT_EQ(Pixel(150, 25), 0xFFFFFFu) << "beside the box";
    EXPECT_EQ(server.Request().rfind("GET /bg.png HTTP/1.", 0), 0u);
}

// Over HTTPS too, from a server whose certificate a root the browser trusts signed.
TEST_F(PageBackgroundsTest, AnHttpsBackgroundIsDrawnOnceItsPictureHasCome) {
    TestCertificate::Spec authority;
    authority.commonName = "Tolm Test Root";
    authority.authority = true;
    authority.validToDays = 365;
    const TestCertificate root(authority, nullptr);
    TestCertificate::Spec leaf;
    leaf.commonName = "server";
    leaf.altNames = {"IP:127.0.0.1"};
    const TestCertificate server(leaf, &root);
    LTLSSession::SetSystemRootsFile("");
    LTLSSession::DeleteAllUserRootCerts();
    LTLSSession::AddCertificate(root.PEM().c_str(), long(root.PEM().size()));
    {
        TLSTestServer tls(server, {}, PictureAnswer(0xFF00C000));
        OpenWithBackground(tls.Port(), "https");
        EXPECT_TRUE(WaitUntil([&] {
            mWindow->Refresh();
            return Pixel(50, 25) == 0x00C000;
        })) << std::hex
            << Pixel(50, 25);
        EXPECT_EQ(tls.Request().rfind("GET /bg.png HTTP/1.", 0), 0u);
    }
    LTLSSession::DeleteAllUserRootCerts();
    LTLSSession::SetSystemRootsFile("/etc/ssl/certs/ca-certificates.crt");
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

// A local page's background comes from a local file through the image cache: an animated
// GIF shows its frames in turn (red, then blue). Its load is no load of the element that
// holds it: only the page's onload runs.
TEST_F(PageBackgroundsTest, ALocalPagesAnimatedBackgroundStepsThroughItsFrames) {
    std::filesystem::copy_file(SourceDir() + "/tests/fixtures/images/anim.gif", mDir / "anim.gif",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string url =
        Write("animated.html",
              "<html><head><title>t</title></head><body style='margin:0' onload='document.title += \"x\"'>"
              "<div style='height:50px; background: url(anim.gif)' onload='document.title += \"d\"'>"
              "</div></body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitUntil([&] {
        return Address() == UrlOf("animated.html") && mArea->GetDocument()->IsLoadComplete();
    })) << Address();
    // Time passes a tick a look: the frames come in turn, and after the last the first again
    // (the file asks for endless passes).
    const auto shows = [&](uint32_t colour) {
        return WaitUntil([&] {
            mClock.AdvanceTicks(1);
            return Drawn(50, 25) == colour;
        });
    };
    ASSERT_TRUE(shows(0xFF0000u)) << std::hex << Drawn(50, 25);
    EXPECT_TRUE(shows(0x0000FFu)) << std::hex << Drawn(50, 25);
    EXPECT_TRUE(shows(0xFF0000u)) << std::hex << Drawn(50, 25);
    EXPECT_TRUE(shows(0x0000FFu)) << std::hex << Drawn(50, 25);
    EXPECT_EQ(UTF16ToUTF8(mArea->GetDocument()->GetTitle()), "tx");
}

// Turning background images off in the settings takes them from the pages open, and turning
// them on brings them back.
TEST_F(PageBackgroundsTest, TheBackgroundSettingReachesThePagesOpen) {
    std::filesystem::copy_file(SourceDir() + "/tests/fixtures/images/quadrants.png", mDir / "q.png",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string url = Write("local.html",
                                  "<html><body style='margin:0'><div style='width:100px; height:50px; "
                                  "background: url(q.png) no-repeat'></div></body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return Address() == UrlOf("local.html") && mArea->GetDocument()->IsLoadComplete(); }))
        << Address();
    // The 4-by-4 picture's top-left quarter is red.
    ASSERT_TRUE(WaitUntil([&] { return Drawn(1, 1) == 0xFF0000u; })) << std::hex << Drawn(1, 1);
    Preferences::sEmbed.mShowBackgroundImages = 0;
    mArea->ApplyChangedSettings();
    EXPECT_TRUE(WaitUntil([&] { return Drawn(1, 1) == 0xFFFFFFu; })) << std::hex << Drawn(1, 1);
    Preferences::sEmbed.mShowBackgroundImages = 1;
    mArea->ApplyChangedSettings();
    EXPECT_TRUE(WaitUntil([&] { return Drawn(1, 1) == 0xFF0000u; })) << std::hex << Drawn(1, 1);
}

// A background picture no page shows any longer is let go when the image cache is over its
// limit (applied as the next picture comes), and kept while the cache has room.
TEST_F(PageBackgroundsTest, APicturePastItsPageGoesWhenTheImageCacheIsOverItsLimit) {
    for (const char* name : {"quadrants.png", "alpha.png"})
        std::filesystem::copy_file(SourceDir() + "/tests/fixtures/images/" + name, mDir / name,
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string first = UrlOf("quadrants.png");
    const auto show = [&](const std::string& page, const char* picture) {
        const std::string url = Write(page,
                                      "<html><body style='margin:0'><div style='width:100px; height:50px; "
                                      "background: url(" +
                                          std::string(picture) + ")'></div></body></html>");
        mArea->Open(CURL(url.c_str()));
        ASSERT_TRUE(WaitUntil([&] {
            return Address() == UrlOf(page) && mArea->GetDocument()->IsLoadComplete() &&
                   !mArea->GetDocument()->AreBackgroundsLoading();
        })) << Address();
    };
    const long limit = GlobalImageCache::GetSize();
    for (const long size : {0L, 50L * 1048576}) {
        SCOPED_TRACE(size);
        GlobalImageCache::Free(-1);
        GlobalImageCache::SetSize(size);
        show("first.html", "quadrants.png");
        ASSERT_NE(GlobalImageCache::FindURL(first.c_str(), UrlOf("first.html").c_str()), nullptr);
        show("second.html", "alpha.png");
        ASSERT_NE(GlobalImageCache::FindURL(UrlOf("alpha.png").c_str(), UrlOf("second.html").c_str()), nullptr);
        EXPECT_EQ(GlobalImageCache::FindURL(first.c_str(), UrlOf("second.html").c_str()) != nullptr, size > 0);
    }
    GlobalImageCache::SetSize(limit);
}

std::string Base64(const std::string& inBytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t at = 0; at < inBytes.size(); at += 3) {
        const size_t left = inBytes.size() - at;
        uint32_t group = uint32_t(uint8_t(inBytes[at])) << 16;
        if (left > 1) group |= uint32_t(uint8_t(inBytes[at + 1])) << 8;
        if (left > 2) group |= uint8_t(inBytes[at + 2]);
        text += kDigits[(group >> 18) & 63];
        text += kDigits[(group >> 12) & 63];
        text += left > 1 ? kDigits[(group >> 6) & 63] : '=';
        text += left > 2 ? kDigits[group & 63] : '=';
    }
    return text;
}

// A background is any address the image loader serves, as a picture element's source is: a
// data: picture shows on a page from the network as on a local one.
TEST_F(PageBackgroundsTest, ADataBackgroundIsDrawnOnPagesFromTheNetworkAndFromFiles) {
    const std::string markup = "<html><body style='margin:0'><div style='width:100px; height:50px; "
                               "background: url(data:image/png;base64," +
                               Base64(Picture(0xFF0000C0)) + ")'></div></body></html>";
    ScriptedServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                           std::to_string(markup.size()) + "\r\n\r\n" + markup},
                          true);
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html";
    Write("data.html", markup);
    for (const std::string& url : {remote, UrlOf("data.html")}) {
        SCOPED_TRACE(url);
        mArea->Open(CURL(url.c_str()));
        ASSERT_TRUE(WaitUntil([&] { return Address() == url && mArea->GetDocument()->IsLoadComplete(); }))
            << Address();
        EXPECT_TRUE(WaitUntil([&] { return Drawn(50, 25) == 0x0000C0u; })) << std::hex << Drawn(50, 25);
    }
}

// The element's controls of its background pictures: a picture that did not come is missing
// and comes when the missing ones are loaded, and a reload asks for it again; an animation
// runs, stops and starts again; the page answers the same for all its elements, and an element
// whose background goes leaves the page's list of picture holders.
TEST_F(PageBackgroundsTest, TheElementsBackgroundControlsAndThePagesPictures) {
    std::atomic<int> asked{0};
    const std::string picture = Picture(0xFF00C000);
    PageServer server([&](const std::string&) {
        // The first time the picture is not found.
        return ++asked == 1 ? PageServer::Answer(404, "gone") : PageServer::Answer(200, picture, "", "image/png");
    });
    std::filesystem::copy_file(SourceDir() + "/tests/fixtures/images/anim.gif", mDir / "anim.gif",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string url =
        Write("controls.html",
              "<html><body style='margin:0'><div id=missing style='width:100px; height:50px; background: "
              "url(http://127.0.0.1:" +
                  std::to_string(server.Port()) +
                  "/bg.png)'></div><div id=animated style='width:100px; height:50px; background: url(anim.gif)'>"
                  "</div></body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitUntil([&] {
        return Address() == UrlOf("controls.html") && mArea->GetDocument()->IsLoadComplete() &&
               !mArea->GetDocument()->AreBackgroundsLoading();
    })) << Address();
    Document* page = mArea->GetDocument();
    Node* missing = page->GetElementByIDOnly(reinterpret_cast<const UniChar*>(u"missing"));
    Node* animated = page->GetElementByIDOnly(reinterpret_cast<const UniChar*>(u"animated"));
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(animated, nullptr);
    EXPECT_TRUE(missing->IsMissing());
    EXPECT_FALSE(animated->IsMissing());
    EXPECT_TRUE(mArea->IsImageMissing());
    EXPECT_EQ(missing->GetAnimationStatus(), 0);
    ASSERT_TRUE(WaitUntil([&] { return animated->GetAnimationStatus() == 1; }));
    EXPECT_EQ(mArea->GetAnimationStatus(), 1);

    animated->StopAnimation();
    EXPECT_EQ(animated->GetAnimationStatus(), 2);
    mArea->AnimateImages(true);
    EXPECT_EQ(mArea->GetAnimationStatus(), 1);
    mArea->AnimateImages(false);
    EXPECT_EQ(mArea->GetAnimationStatus(), 2);

    mArea->LoadImages();
    EXPECT_TRUE(WaitUntil([&] { return Drawn(50, 25) == 0x00C000u; })) << std::hex << Drawn(50, 25);
    EXPECT_FALSE(missing->IsMissing());
    EXPECT_FALSE(mArea->IsImageMissing());
    EXPECT_EQ(asked.load(), 2);
    // Reload asks the server again though the picture has come.
    missing->Reload();
    EXPECT_TRUE(WaitUntil([&] { return asked.load() == 3; })) << asked.load();

    const std::vector<Node*>* holders = page->GetNodeList(DocumentNodeList::kImageHolders);
    ASSERT_NE(holders, nullptr);
    EXPECT_EQ(holders->size(), 2u);
    ASSERT_NE(page->GetEngine(), nullptr);
    page->GetEngine()->Call("document.getElementById('animated').style.background = 'none';", 0, 0, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return page->GetNodeList(DocumentNodeList::kImageHolders)->size() == 1; }));
    EXPECT_EQ(animated->GetAnimationStatus(), 0);
    EXPECT_EQ(mArea->GetAnimationStatus(), 0);
}

// A page from the network reaches no local file: neither its background nor its picture
// naming a file: URL shows, while the same page opened from a file shows both.
TEST_F(PageBackgroundsTest, APageFromTheNetworkShowsNoLocalPicture) {
    std::filesystem::copy_file(SourceDir() + "/tests/fixtures/images/quadrants.png", mDir / "q.png",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string picture = "file://" + (mDir / "q.png").string();
    const std::string markup = "<html><body style='margin:0'><div style='width:100px; height:50px; background: url(" +
                               picture + ") no-repeat'></div><img src='" + picture +
                               "' width=100 height=50 style='display:block'></body></html>";
    ScriptedServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                           std::to_string(markup.size()) + "\r\n\r\n" + markup},
                          true);
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html";
    mArea->Open(CURL(remote.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return Address() == remote && mArea->GetDocument()->IsLoadComplete(); })) << Address();
    // The 4-by-4 picture's top-left quarter is red: neither the box nor the picture shows it.
    EXPECT_EQ(Drawn(1, 1), 0xFFFFFFu) << std::hex << Drawn(1, 1);
    EXPECT_NE(Drawn(1, 51), 0xFF0000u);

    const std::string local = Write("same.html", markup);
    mArea->Open(CURL(local.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return Address() == UrlOf("same.html") && mArea->GetDocument()->IsLoadComplete(); }))
        << Address();
    EXPECT_TRUE(WaitUntil([&] { return Drawn(1, 1) == 0xFF0000u && Drawn(1, 51) == 0xFF0000u; }))
        << std::hex << Drawn(1, 1) << " " << Drawn(1, 51);
}

}  // namespace
