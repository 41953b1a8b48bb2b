// Iframes in a page on the headless display: the iframe shows a page of its own in its box,
// scripts reach it as the window's frame and the element's content, a click on a link in it
// opens the link in the iframe, and a page from the network shows no local file in one.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "browser/fields/FormTextEditor.h"
#include "browser/page/BrowserArea.h"
#include "document/controller/Document.h"
#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "scripting/bridge/ScriptBridge.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/LoopbackTCP.h"
#include "zeph/Zeph.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "tests/support/Deadline.h"

namespace {

class PageInlineFramesTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        ScriptBridge::Install(true);
        InstallFormTextEditor(true);
        OpenArea(400, 300);
    }
    void TearDown() override {
        CloseArea();
        InstallFormTextEditor(false);
        ScriptBridge::Install(false);
        PageAreaTest::TearDown();
    }

    bool WaitFor(const std::function<bool()>& done) { return WaitUntil(done, TestDeadline()); }
    // The page and the iframe's page have loaded.
    bool Loaded(const std::string& url) {
        Document& page = *mArea->GetDocument();
        if (Address() != url || !page.IsLoadComplete() || page.GetChildDocuments().size() != 1) return false;
        return page.GetChildDocuments()[0]->IsLoadComplete();
    }
    std::string ChildAddress() {
        const auto& children = mArea->GetDocument()->GetChildDocuments();
        const char* url = children.empty() ? nullptr : children[0]->GetDocumentURL().GetURL();
        return url ? url : "";
    }
    std::string Evaluate(const char* script) {
        Zeph* engine = mArea->GetDocument()->GetEngine();
        if (engine == nullptr) return "(no engine)";
        engine->Call((std::string("result = String(") + script + ");").c_str(), 0, 0, nullptr);
        return PageGlobal("result");
    }
};

// The iframe's box at the page's top left, 200 by 100, without border; the inner page green.
// The mouse over its link shows the link in the status line.
TEST_F(PageInlineFramesTest, AnIframeShowsItsPageWhichScriptsReachAndWhoseLinksOpenInIt) {
    ServeOverHTTP();  // the page and its iframe's: one origin, which local files are not
    Write("inner.html",
          "<html><head><title>Inner</title></head><body style='margin:0; background: #00ff00'>"
          "<a href='next.html' style='display:block; height:40px'>Next</a></body></html>");
    Write("next.html", "<html><head><title>Next</title></head><body>Next page</body></html>");
    const std::string url = Write("page.html",
                                  "<html><body style='margin:0'>"
                                  "<iframe src='inner.html' width=200 height=100 frameborder=0></iframe>"
                                  "<p>Outer</p></body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitFor([&] { return Loaded(UrlOf("page.html")); })) << Address();
    mWindow->Refresh();
    ASSERT_TRUE(WaitFor([&] { return (mWindow->GetWindowPort()->GetPixel(150, 80) & 0xFFFFFF) == 0x00FF00; }))
        << std::hex << mWindow->GetWindowPort()->GetPixel(150, 80);
    EXPECT_EQ(mWindow->GetWindowPort()->GetPixel(250, 80) & 0xFFFFFF, 0xFFFFFFu) << "right of the box";

    EXPECT_EQ(Evaluate("frames.length"), "1");
    EXPECT_EQ(Evaluate("document.getElementsByTagName('iframe')[0].contentDocument.title"), "Inner");
    EXPECT_EQ(Evaluate("frames[0].document.title"), "Inner");

    // Over the inner page's link the status names it; off the box it clears.
    MoveTo(Point{10, 20});
    EXPECT_EQ(mArea->GetStatus(), "Link: \"" + UrlOf("next.html") + "\"");
    MoveTo(Point{150, 20});
    EXPECT_EQ(mArea->GetStatus(), "");

    Click(Point{10, 20});  // the inner page's link: it opens in the iframe, the page stays
    EXPECT_TRUE(WaitFor([&] { return ChildAddress() == UrlOf("next.html"); })) << ChildAddress();
    EXPECT_EQ(Address(), UrlOf("page.html"));
}

// The page's back/forward entry keeps what its iframe shows: back to the page, and on reload, the
// iframe shows the page it was left at, not its src; a new visit shows its src again.
TEST_F(PageInlineFramesTest, BackAndReloadShowTheIframesPageAsItWasLeft) {
    Write("inner.html",
          "<html><body style='margin:0'><a href='next.html' style='display:block; height:40px'>"
          "Next</a></body></html>");
    Write("next.html", "<html><body>Next page</body></html>");
    const std::string other = Write("other.html", "<html><body>Other</body></html>");
    const std::string url = Write("page.html",
                                  "<html><body style='margin:0'>"
                                  "<iframe src='inner.html' width=200 height=100 frameborder=0></iframe>"
                                  "</body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitFor([&] { return Loaded(UrlOf("page.html")); })) << Address();
    mWindow->Refresh();
    RunPending();
    Click(Point{10, 20});
    ASSERT_TRUE(WaitFor([&] { return ChildAddress() == UrlOf("next.html"); })) << ChildAddress();

    mArea->Open(CURL(other.c_str()));
    ASSERT_TRUE(WaitFor([&] { return Address() == UrlOf("other.html") && mArea->GetDocument()->IsLoadComplete(); }));
    mArea->HistoryPrev(1);
    ASSERT_TRUE(WaitFor([&] { return Loaded(UrlOf("page.html")); })) << Address();
    EXPECT_EQ(ChildAddress(), UrlOf("next.html"));

    mArea->GetDocument()->Reload(false);
    ASSERT_TRUE(WaitFor([&] { return Loaded(UrlOf("page.html")) && !mArea->IsBusy(); })) << Address();
    EXPECT_EQ(ChildAddress(), UrlOf("next.html"));

    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitFor([&] { return Loaded(UrlOf("page.html")) && ChildAddress() == UrlOf("inner.html"); }))
        << ChildAddress();
}

// A nested page has no size of its own: its box is 300 by 150 pixels wherever the page leaves
// a dimension automatic, and one dimension given never scales the other. A percentage height
// the containing block cannot resolve is automatic.
TEST_F(PageInlineFramesTest, AnIframeWithoutASizeIsThreeHundredByOneHundredFifty) {
    Write("inner.html", "<html><body>Inner</body></html>");
    const std::string url =
        Write("sizes.html",
              "<html><head><style>iframe, object { border: 0; display: block }</style></head>"
              "<body style='margin:0; font-size:10px'>"
              "<iframe id=plain src='inner.html'></iframe>"
              "<iframe id=autos src='inner.html' style='width:auto; height:auto'></iframe>"
              "<iframe id=wide src='inner.html' width=500></iframe>"
              "<div style='height:200px'><iframe id=half src='inner.html' height='50%'></iframe></div>"
              "<div><iframe id=unresolved src='inner.html' height='50%'></iframe></div>"
              "<iframe id=ems src='inner.html' style='height:10em'></iframe>"
              "<object id=page data='inner.html' type='text/html'></object>"
              "</body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitFor([&] {
        Document& page = *mArea->GetDocument();
        return Address() == UrlOf("sizes.html") && page.IsLoadComplete();
    })) << Address();
    const struct {
        const char* id;
        const char* size;
    } cases[] = {
        {"plain", "300x150"},      {"autos", "300x150"}, {"wide", "500x150"}, {"half", "300x100"},
        {"unresolved", "300x150"}, {"ems", "300x100"},   {"page", "300x150"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string element = std::string("document.getElementById('") + c.id + "')";
        EXPECT_EQ(Evaluate((element + ".offsetWidth + 'x' + " + element + ".offsetHeight").c_str()), c.size);
    }
}

// A nested page taller than its box scrolls in it: a bar of its own at the box's right edge
// (its arrows step 32 pixels), the wheel over the box, and the scroll keys once a click in
// the box gave it the keyboard; keys it does not need go on to the page. An iframe with
// scrolling=no has no bar and ignores the wheel.
TEST_F(PageInlineFramesTest, ATallNestedPageScrollsWithItsOwnBarWheelAndKeys) {
    // 700 pixels of bands: green 0-100, blue 100-600, red 600-700.
    Write("tall.html",
          "<html><body style='margin:0'><div style='height:100px; background:#00ff00'></div>"
          "<div style='height:500px; background:#0000ff'></div>"
          "<div style='height:100px; background:#ff0000'></div></body></html>");
    const std::string url = Write("outer.html",
                                  "<html><body style='margin:0'>"
                                  "<iframe src='tall.html' width=200 height=150 frameborder=0></iframe>"
                                  "<iframe src='tall.html' width=100 height=150 frameborder=0 "
                                  "scrolling=no></iframe><div style='height:1000px'></div></body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitFor([&] {
        Document& page = *mArea->GetDocument();
        return Address() == UrlOf("outer.html") && page.IsLoadComplete() && page.GetChildDocuments().size() == 2 &&
               page.GetChildDocuments()[0]->IsLoadComplete() && page.GetChildDocuments()[1]->IsLoadComplete();
    })) << Address();
    Document& nested = *mArea->GetDocument()->GetChildDocuments()[0];
    const auto pixel = [&](SInt32 h, SInt32 v) {
        mWindow->Refresh();
        mWindow->UpdatePort();
        return mWindow->GetWindowPort()->GetPixel(h, v) & 0xFFFFFF;
    };
    const auto scrolled = [&] {
        int32_t h = 0, v = 0;
        nested.GetScrollPosition(h, v);
        return v;
    };
    const auto pageScrolled = [&] {
        int32_t h = 0, v = 0;
        mArea->GetDocument()->GetScrollPosition(h, v);
        return v;
    };
    // Laid out again beside its bar, the nested page needs no horizontal one: the blue band
    // shows down to the box's foot.
    ASSERT_TRUE(WaitFor([&] { return pixel(50, 50) == 0x00FF00u && pixel(50, 145) == 0x0000FFu; }))
        << std::hex << pixel(50, 50) << " " << pixel(50, 145);
    // The bar stands over the box's last 15 pixels, the nested page beside it; the other
    // iframe's page shows to its box's edge.
    const uint32_t bar = pixel(193, 75);
    EXPECT_NE(bar, 0x00FF00u);
    EXPECT_NE(bar, 0xFFFFFFu);
    EXPECT_EQ(pixel(180, 50), 0x00FF00u);
    EXPECT_EQ(pixel(295, 50), 0x00FF00u) << "scrolling=no shows no bar";

    Click(Point{145, 193});  // the down arrow at the bar's foot
    EXPECT_EQ(scrolled(), 32);
    EXPECT_EQ(pixel(50, 80), 0x0000FFu) << "the green band moved up by 32";

    // The wheel over the box moves the nested page, not the page around it.
    DisplayEvent wheel;
    wheel.kind = DisplayEventKind::MouseWheel;
    wheel.window = mWindow->GetDisplayWindow();
    wheel.where = Point{50, 50};
    wheel.height = 1;
    mDisplay->PostEvent(wheel);
    RunPending();
    EXPECT_GT(scrolled(), 32);
    EXPECT_EQ(pageScrolled(), 0);
    wheel.where = Point{50, 250};  // over the box that does not scroll: the page moves
    mDisplay->PostEvent(wheel);
    RunPending();
    EXPECT_GT(pageScrolled(), 0);
    wheel.height = -20;
    mDisplay->PostEvent(wheel);
    RunPending();
    ASSERT_EQ(pageScrolled(), 0);

    Click(Point{120, 50});  // into the nested page: it takes the keys
    Key(mWindow, kKeyEnd);
    RunPending();
    EXPECT_EQ(scrolled(), 700 - 150);
    EXPECT_EQ(pixel(50, 140), 0xFF0000u) << "the red foot shows";
    Key(mWindow, kKeyHome);
    RunPending();
    EXPECT_EQ(scrolled(), 0);
    EXPECT_EQ(pageScrolled(), 0) << "the keys moved the nested page only";
    EXPECT_EQ(pixel(50, 50), 0x00FF00u);
}

// A text field of the nested page takes a click and the keys typed, shows them in its box,
// which lies at the iframe's place in the page (here 40 pixels down and 100 across), and a
// click in it moves its caret there.
TEST_F(PageInlineFramesTest, ATextFieldInAnIframeTakesTheKeysAndShowsThemInItsBox) {
    ServeOverHTTP();  // the page and its iframe's: one origin, which local files are not
    Write("field.html",
          "<html><body style='margin:0'><form style='margin:0'>"
          "<input name=q style='display:block; width:150px; font: 16px monospace'></form></body></html>");
    const std::string url =
        Write("outer.html",
              "<html><body style='margin:0'><div style='height:40px'></div>"
              "<iframe src='field.html' width=200 height=100 frameborder=0 style='margin-left:100px'>"
              "</iframe></body></html>");
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitFor([&] { return Loaded(UrlOf("outer.html")); })) << Address();
    mWindow->Refresh();
    mWindow->UpdatePort();
    Click(Point{50, 120});
    Type(mWindow, "WWWW");
    RunPending();
    EXPECT_EQ(Evaluate("frames[0].document.forms[0].q.value"), "WWWW");
    // A click at the field's left end puts the caret before the text.
    Click(Point{50, 102});
    Type(mWindow, "X");
    RunPending();
    EXPECT_EQ(Evaluate("frames[0].document.forms[0].q.value"), "XWWWW");
    // The typed letters are drawn inside the field's box: dark pixels there, none above it.
    const auto darkIn = [&](SInt32 top, SInt32 bottom) {
        mWindow->Refresh();
        mWindow->UpdatePort();
        int dark = 0;
        for (SInt32 v = top; v < bottom; ++v)
            for (SInt32 h = 104; h < 240; ++h)
                if ((mWindow->GetWindowPort()->GetPixel(h, v) & 0xFF) < 0x80) ++dark;
        return dark;
    };
    EXPECT_GT(darkIn(44, 60), 20);
    EXPECT_EQ(darkIn(0, 38), 0);
}

TEST_F(PageInlineFramesTest, APageFromTheNetworkShowsNoLocalFileInAnIframe) {
    const std::string local = Write("secret.html", "<html><head><title>Secret</title></head><body>x</body></html>");
    ScriptedServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><iframe src='" + local +
                           "'></iframe></body></html>"},
                          true);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html";
    mArea->Open(CURL(url.c_str()));
    ASSERT_TRUE(WaitFor([&] { return Loaded(url); })) << Address();
    EXPECT_EQ(ChildAddress(), "about:blank");
}

}  // namespace
