// The page view on the headless display: real pages loaded from files, scrolled by scripted
// keys, wheel turns and scroll-bar clicks, and drawn only where something changed.

#include "browser/page/BrowserArea.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>

#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/Theme.h"
#include "scripting/bridge/ScriptBridge.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/SaveAsChooser.h"
#include "tests/support/Deadline.h"

namespace {

// Records the rectangles the page view repaints.
class RecordingArea : public BrowserArea {
public:
    using BrowserArea::BrowserArea;
    std::vector<Rect> drawn;

protected:
    void DrawArea(const Rect& inArea) override {
        drawn.push_back(inArea);
        BrowserArea::DrawArea(inArea);
    }
};

class MessageLog : public LListener {
public:
    std::vector<MessageT> heard;
    void ListenToMessage(MessageT inMessage, void*) override { heard.push_back(inMessage); }
};

constexpr SInt32 kWidth = 400, kHeight = 300;  // the window's content, all page view
constexpr SInt32 kLines = 200, kLineHeight = 20;

// 200 rows of 20 pixels in three background colours, then a heading.
std::string LongPage() {
    std::string page = "<html><head><title>Long</title></head><body style=\"margin:0\">";
    const char* colours[] = {"#fdd", "#dfd", "#ddf"};
    for (int i = 0; i < kLines; ++i) {
        page += "<p id=\"row" + std::to_string(i) +
                "\" style=\"margin:0;height:20px;background:" + std::string(colours[i % 3]) + "\">Line " +
                std::to_string(i) + "</p>";
    }
    return page + "<h2 id=\"end\" style=\"margin:0;height:40px\">The end</h2></body></html>";
}

uint32_t RowColour(SInt32 documentY) {
    const uint32_t colours[] = {0xFFFFDDDDu, 0xFFDDFFDDu, 0xFFDDDDFFu};
    return colours[(documentY / kLineHeight) % 3];
}

class BrowserAreaTest : public PageAreaTest<RecordingArea> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        OpenArea(kWidth, kHeight);
    }

    // Opens through the area's queue and runs the loop until the page has started, loaded and
    // been laid out.
    void Load(const std::string& url) {
        MessageLog started;
        mArea->AddListener(&started);
        mArea->Open(CURL(url.c_str()));
        Document& document = *mArea->GetDocument();
        const auto limit = TestDeadlineFromNow();
        auto hasStarted = [&] {
            return std::find(started.heard.begin(), started.heard.end(), msg_AreaAddressChanged) != started.heard.end();
        };
        do {
            mApp->ProcessNextEvent();
        } while ((!hasStarted() || !document.IsLoadComplete() || document.IsLayoutPending()) &&
                 std::chrono::steady_clock::now() < limit);
        mArea->RemoveListener(&started);
        ASSERT_TRUE(document.IsLoadComplete()) << url;
        mWindow->UpdatePort();
        mArea->drawn.clear();
    }

    SInt32 V() const {
        SInt32 h = 0, v = 0;
        mArea->GetScrollPosition(h, v);
        return v;
    }
    SInt32 MaxV() const {
        SInt32 w = 0, h = 0;
        mArea->GetDocument()->GetDocumentSize(w, h);
        return h - kHeight;
    }
    void Wheel(SInt32 notches) {
        DisplayEvent wheel;
        wheel.kind = DisplayEventKind::MouseWheel;
        wheel.window = mWindow->GetDisplayWindow();
        wheel.where = Point{100, 100};
        wheel.height = notches;
        mDisplay->PostEvent(wheel);
        RunPending();
    }
    uint32_t Pixel(SInt32 h, SInt32 v) const { return mWindow->GetWindowPort()->GetPixel(h, v); }
    ThemeTrackDrawInfo VerticalTrack() const {
        const Rect content = mArea->GetContentRect();
        ThemeTrackDrawInfo info;
        info.bounds = mArea->GetScrollBars().GetVerticalBarRect();
        SInt32 w = 0, h = 0;
        mArea->GetDocument()->GetDocumentSize(w, h);
        info.max = h - (content.bottom - content.top);
        info.value = V();
        info.viewSize = content.bottom - content.top;
        return info;
    }
};

TEST_F(BrowserAreaTest, LongPageGetsAVerticalBarAndIsLaidOutBesideIt) {
    Load(Write("long.html", LongPage()));
    const ScrollingArea& bars = mArea->GetScrollBars();
    EXPECT_TRUE(bars.HasVerticalBar());
    EXPECT_FALSE(bars.HasHorizontalBar());
    EXPECT_EQ(mArea->GetContentRect().right, kWidth - 16);
    // The rows reach the bar and not beyond: the page was laid out again in the narrower width.
    EXPECT_EQ(Pixel(kWidth - 17, 5), RowColour(5));
    EXPECT_NE(Pixel(kWidth - 8, 150), RowColour(150));
    EXPECT_EQ(mWindow->GetDescriptor(), "T");
}

TEST_F(BrowserAreaTest, WheelMovesThePixelsAndRepaintsOnlyTheBandThatComesIn) {
    Load(Write("long.html", LongPage()));
    Wheel(2);  // two notches: 96 pixels down
    EXPECT_EQ(V(), 2 * kWheelStepPixels);
    ASSERT_EQ(mArea->drawn.size(), 1u);
    EXPECT_EQ(mArea->drawn[0], (Rect{kHeight - 96, 0, kHeight, kWidth - 16}));
    for (SInt32 y : {0, 50, 150, kHeight - 100, kHeight - 1}) EXPECT_EQ(Pixel(300, y), RowColour(y + 96)) << "at " << y;
    // The moved pixels and the band together are exactly what a full repaint draws.
    const std::vector<uint32_t> scrolled = mWindow->GetWindowPort()->CopyPixels();
    mArea->Refresh();
    mWindow->UpdatePort();
    EXPECT_EQ(mWindow->GetWindowPort()->CopyPixels(), scrolled);
    // Up again, and the wheel beyond the top stops there.
    Wheel(-5);
    EXPECT_EQ(V(), 0);
    EXPECT_EQ(Pixel(300, 0), RowColour(0));
}

// While the page is recorded its content is framed in red and light red, and the frame stays
// at the edges when the page scrolls (the moved pixels carried it inwards).
TEST_F(BrowserAreaTest, ARecordedPageIsFramedInRedWhileItScrolls) {
    Load(Write("long.html", LongPage()));
    SaveAsChooser chooser(mDir.string(), "session.zip");
    ASSERT_EQ(mArea->ActivateSessionProtocol(true), noErr);
    mWindow->UpdatePort();
    constexpr uint32_t kRed = 0xFFFF0000u, kLightRed = 0xFFFFBFBFu;
    const SInt32 right = mArea->GetContentRect().right;
    auto expectFramed = [&] {
        for (SInt32 y : {0, kHeight - 1}) {
            EXPECT_EQ(Pixel(200, y), kRed) << "at " << y;
            EXPECT_EQ(Pixel(200, y == 0 ? 1 : y - 1), kLightRed) << "at " << y;
        }
        for (SInt32 x : {0, right - 1}) {
            EXPECT_EQ(Pixel(x, 150), kRed) << "at " << x;
            EXPECT_EQ(Pixel(x == 0 ? 1 : x - 1, 150), kLightRed) << "at " << x;
        }
        EXPECT_EQ(Pixel(200, 2), RowColour(V() + 2));
    };
    expectFramed();
    Wheel(1);
    ASSERT_EQ(V(), kWheelStepPixels);
    expectFramed();
    // Where the frame was before the move the page shows again.
    EXPECT_EQ(Pixel(200, kHeight - 1 - kWheelStepPixels), RowColour(kHeight - 1));

    ASSERT_EQ(mArea->ActivateSessionProtocol(false), noErr);
    mWindow->UpdatePort();
    EXPECT_EQ(Pixel(200, 0), RowColour(V()));
    EXPECT_EQ(Pixel(0, 150), RowColour(V() + 150));
}

TEST_F(BrowserAreaTest, PageWithFixedContentIsRepaintedWholeWhenScrolled) {
    std::string page = LongPage();
    page.insert(page.find("<p "),
                "<div style=\"position:fixed;top:0;left:0;width:100px;height:30px;background:#000\"></div>");
    Load(Write("fixed.html", page));
    Wheel(1);
    EXPECT_EQ(V(), kWheelStepPixels);
    ASSERT_EQ(mArea->drawn.size(), 1u);
    EXPECT_EQ(mArea->drawn[0], (Rect{0, 0, kHeight, kWidth - 16}));
    // The fixed box stays at the top of the view, and only there.
    EXPECT_EQ(Pixel(50, 10), 0xFF000000u);
    EXPECT_EQ(Pixel(50, 40), RowColour(40 + kWheelStepPixels));
}

TEST_F(BrowserAreaTest, ScrollToKeepsInsideThePageAndAnUnchangedPositionDrawsNothing) {
    Load(Write("long.html", LongPage()));
    Document& document = *mArea->GetDocument();
    mArea->ScrollTo(-10, -10);
    EXPECT_EQ(V(), 0);
    mArea->ScrollTo(0, INT_MAX);
    EXPECT_EQ(V(), MaxV());
    EXPECT_EQ(Pixel(300, kHeight - 1), 0xFFFFFFFFu);  // the heading's white at the bottom
    const long changes = document.GetViewChangeCount();
    mArea->drawn.clear();
    mArea->ScrollTo(0, MaxV() + 50);
    EXPECT_EQ(document.GetViewChangeCount(), changes);
    EXPECT_TRUE(mArea->drawn.empty());
    // A jump of a whole view or more repaints the whole content.
    mArea->ScrollTo(0, 0);
    ASSERT_EQ(mArea->drawn.size(), 1u);
    EXPECT_EQ(mArea->drawn[0], (Rect{0, 0, kHeight, kWidth - 16}));
}

TEST_F(BrowserAreaTest, KeysScrollByLinesPagesAndToTheEnds) {
    Load(Write("long.html", LongPage()));
    const SInt32 page = kHeight - 16;
    struct Case {
        int32_t key;
        uint32_t modifiers;
        SInt32 expected;
    };
    const SInt32 max = MaxV();
    const Case cases[] = {
        {kKeyDownArrow, 0, 32},
        {kKeyPageDown, 0, 32 + page},
        {' ', 0, 32 + 2 * page},
        {' ', kShiftKeyMask, 32 + page},
        {kKeyUpArrow, kOptionKeyMask, 32},  // Option-Up: a page up, stopped by the top
        {kKeyUpArrow, 0, 0},
        {kKeyDownArrow, kOptionKeyMask, page},
        {kKeyEnd, 0, max},
        {kKeyHome, 0, 0},
        {kKeyDownArrow, kCmdKeyMask, max},
        {kKeyUpArrow, kCmdKeyMask, 0},
        {kKeyPageUp, 0, 0},
    };
    for (const Case& c : cases) {
        Key(mWindow, c.key, c.modifiers);
        RunPending();
        EXPECT_EQ(V(), std::max<SInt32>(0, std::min(c.expected, max))) << "key " << c.key << " mods " << c.modifiers;
    }
}

TEST_F(BrowserAreaTest, ScrollBarArrowsTrackAndThumbMoveThePage) {
    Load(Write("long.html", LongPage()));
    const Rect bar = mArea->GetScrollBars().GetVerticalBarRect();
    const SInt32 x = (bar.left + bar.right) / 2;
    Click(mWindow, x, bar.bottom - 5);  // the down arrow
    RunPending();
    EXPECT_EQ(V(), 32);
    Click(mWindow, x, bar.top + 5);  // the up arrow
    RunPending();
    EXPECT_EQ(V(), 0);
    // The track below the thumb: a page, the bar's length less 32 pixels (the page's bars are
    // scroll-bar controls; keys page by the view less 16).
    Click(mWindow, x, bar.bottom - 40);
    RunPending();
    EXPECT_EQ(V(), kHeight - 32);
    // The thumb follows the mouse.
    const ThemeTrackDrawInfo start = VerticalTrack();
    const Rect before = GetThemeTrackThumbBounds(&start);
    const SInt32 grab = (before.top + before.bottom) / 2;
    Drag(mWindow, Point{grab, x}, Point{grab + 60, x});
    RunPending();
    const ThemeTrackDrawInfo end = VerticalTrack();
    const Rect after = GetThemeTrackThumbBounds(&end);
    EXPECT_NEAR(after.top - before.top, 60, 2);
    EXPECT_GT(V(), kHeight - 32);
    EXPECT_EQ(Pixel(300, 0), RowColour(V()));
}

// A box whose overflow scrolls takes the wheel while it can move, then hands it to the page;
// a click on its bar's arrow scrolls the box and not the page.
TEST_F(BrowserAreaTest, TheWheelAndClicksOverAScrollingBoxMoveTheBox) {
    std::string page = LongPage();
    page.insert(page.find("<p "),
                "<div id=\"box\" style=\"overflow:auto;width:200px;height:150px\">"
                "<div style=\"height:246px\"></div></div>");
    Load(Write("box.html", page));
    Node* box = nullptr;
    for (NodeIterator walk(mArea->GetDocument()->GetRootNode(), nullptr); Node* n = walk.GetNext();)
        if (n->IsElement() && n->GetScrollArea() != nullptr) box = n;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->GetScrollArea()->HasVerticalBar());
    auto boxV = [&] { return LayoutObject::Of(box)->GetVerticalScrollOffset(); };
    Wheel(1);  // at (100, 100): inside the box
    EXPECT_EQ(boxV(), kWheelStepPixels);
    EXPECT_EQ(V(), 0);
    Wheel(1);
    EXPECT_EQ(boxV(), 96);  // its whole range: 246 less the 150 it shows
    EXPECT_EQ(V(), 0);
    Wheel(1);  // at its end: the page moves
    EXPECT_EQ(boxV(), 96);
    EXPECT_EQ(V(), kWheelStepPixels);
    Wheel(-1);  // the box is still under the point: it moves back first
    EXPECT_EQ(boxV(), 96 - kWheelStepPixels);
    EXPECT_EQ(V(), kWheelStepPixels);
    Key(mWindow, kKeyHome);
    RunPending();
    ASSERT_EQ(V(), 0);
    // Its bars moved with the page and back.
    const Rect bar = box->GetScrollArea()->GetVerticalBarRect();
    EXPECT_EQ(bar.top, 0);
    Click(mWindow, (bar.left + bar.right) / 2, bar.top + 5);  // its up arrow: 32 pixels
    RunPending();
    EXPECT_EQ(boxV(), 96 - kWheelStepPixels - 32);
    EXPECT_EQ(V(), 0);
}

// A scroll is told to the page's scripts once it is drawn: the page's to the root element and
// then the window, a box's to the box; a move to where it already is tells nothing.
class ScriptedBrowserAreaTest : public BrowserAreaTest {
protected:
    // The page's script world is made with its document, when the area opens.
    void SetUp() override {
        ScriptBridge::Install(true);
        BrowserAreaTest::SetUp();
    }
    void TearDown() override {
        BrowserAreaTest::TearDown();
        ScriptBridge::Install(false);
    }
};

TEST_F(ScriptedBrowserAreaTest, ScrollingThePageOrABoxRunsItsScrollHandlers) {
    std::string page = LongPage();
    page.insert(page.find("<p "),
                "<div id=\"box\" style=\"overflow:auto;width:200px;height:150px\">"
                "<div style=\"height:246px\"></div></div>"
                "<script>function log(what) { document.title += ' ' + what; }"
                "document.documentElement.onscroll = function() { log('root' + window.pageYOffset); };"
                "window.onscroll = function() { log('window'); };"
                "document.getElementById('box').onscroll = function() { log('box' + this.scrollTop); };"
                "</script>");
    Load(Write("scrolled.html", page));
    Document& document = *mArea->GetDocument();
    auto logged = [&] {
        const std::u16string title = document.GetTitle();
        return std::string(title.begin(), title.end());
    };
    mArea->ScrollTo(0, 100);
    EXPECT_EQ(logged(), "Long root100 window");
    mArea->ScrollTo(0, 100);
    EXPECT_EQ(logged(), "Long root100 window");
    mArea->ScrollTo(0, 0);
    Wheel(1);  // over the box
    EXPECT_EQ(logged(), "Long root100 window root0 window box" + std::to_string(kWheelStepPixels));
}

TEST_F(BrowserAreaTest, ShortPageHasNoBarsAndTheWheelDoesNothing) {
    Load(Write("short.html", "<body style=\"margin:0\"><p>Short</p></body>"));
    EXPECT_FALSE(mArea->GetScrollBars().HasVerticalBar());
    EXPECT_EQ(mArea->GetContentRect().right, kWidth);
    Wheel(3);
    EXPECT_EQ(V(), 0);
    Key(mWindow, kKeyPageDown);
    RunPending();
    EXPECT_EQ(V(), 0);
}

TEST_F(BrowserAreaTest, FragmentScrollsItsTargetIntoView) {
    // A name before an id of the same text wins; ids are matched with case.
    const std::string page =
        "<body style=\"margin:0\"><div style=\"height:500px\"></div>"
        "<a name=\"Ab\" style=\"display:block;height:50px\"></a><div style=\"height:450px\"></div>"
        "<div id=\"Ab\" style=\"height:50px\"></div><div style=\"height:250px\"></div>"
        "<div id=\"ab\" style=\"height:50px\"></div><div style=\"height:3000px\"></div></body>";
    struct Case {
        const char* fragment;
        SInt32 expected;
    };
    int n = 0;
    for (const Case& c : {Case{"%41b", 500}, Case{"ab", 1300}, Case{"AB", 0}, Case{"", 0}}) {
        // A page of its own each time: a new load, not a move within the page.
        const std::string url = Write("fragments" + std::to_string(n++) + ".html", page);
        Load(url + (*c.fragment ? "#" : "") + c.fragment);
        EXPECT_EQ(V(), c.expected) << c.fragment;
    }
    // Escaped bytes are read in the page's charset: an e with an acute accent is one byte in
    // a Latin-1 page and two in a UTF-8 one.
    struct Charset {
        const char* name;
        const char* id;
        const char* fragment;
    };
    for (const Charset& c :
         {Charset{"iso-8859-1", "\xE9t\xE9", "%E9t%E9"}, Charset{"utf-8", "\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"}}) {
        const std::string url =
            Write(std::string("charset-") + c.name + ".html",
                  std::string("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + c.name +
                      "\"></head><body style=\"margin:0\"><div style=\"height:700px\"></div><div id=\"" + c.id +
                      "\" style=\"height:50px\"></div><div style=\"height:3000px\"></div></body>");
        Load(url + "#" + c.fragment);
        EXPECT_EQ(V(), 700) << c.name;
    }
}

TEST_F(BrowserAreaTest, ChangedNodeRepaintsOnlyItsBox) {
    Load(Write("long.html", LongPage()));
    Document& document = *mArea->GetDocument();
    Node* third = nullptr;
    NodeIterator walk(document.GetRootNode(), nullptr);
    for (Node* n = document.GetRootNode(); n != nullptr && third == nullptr; n = walk.GetNext()) {
        const UniChar* id = n->IsElement() ? n->GetIDAttribute() : nullptr;
        if (id != nullptr && std::u16string_view(reinterpret_cast<const char16_t*>(id)) == u"row3") third = n;
    }
    ASSERT_NE(third, nullptr);
    document.RefreshNode(third, true);
    ASSERT_EQ(mArea->drawn.size(), 1u);
    // Line 3: rows 60 to 80, two pixels more around, cut to the content.
    EXPECT_EQ(mArea->drawn[0], (Rect{58, 0, 82, kWidth - 16}));
    // Once scrolled out of view it causes no drawing at all.
    mArea->ScrollTo(0, 500);
    mArea->drawn.clear();
    document.RefreshNode(third, true);
    EXPECT_TRUE(mArea->drawn.empty());
}

TEST_F(BrowserAreaTest, DelayedOpensQueueByTarget) {
    auto target = [](const char* url, const char16_t* name) {
        CURL u(url);
        if (name) u.SetTarget(reinterpret_cast<const UniChar*>(name));
        return u;
    };
    mArea->Open(target("file:///a.html", u"one"));
    mArea->Open(target("file:///b.html", u"two"));
    mArea->Open(target("file:///c.html", u"one"));  // replaces the first
    EXPECT_EQ(mArea->CountDelayedOpens(), 2u);
    EXPECT_TRUE(mArea->IsBusy());
    mArea->Open(target("file:///d.html", u"_top"));  // cancels everything queued
    EXPECT_EQ(mArea->CountDelayedOpens(), 1u);
    mArea->RemoveDelayedURL();
    EXPECT_EQ(mArea->CountDelayedOpens(), 0u);
}

TEST_F(BrowserAreaTest, StatusNamesTextSizeAndRequests) {
    MessageLog log;
    mArea->AddListener(&log);
    mArea->SetStatus("Welcome", 2);
    EXPECT_EQ(mArea->GetStatus(), "Welcome");
    mArea->SetStatus("http://link/", 1);
    mArea->SetStatus("Loading", 0);  // does not cover the link under the mouse
    EXPECT_EQ(mArea->GetStatus(), "http://link/");
    mArea->SetStatus("", 1);  // the link is left: the default shows
    EXPECT_EQ(mArea->GetStatus(), "Welcome");
    mArea->SetStatus("Done", 0);
    EXPECT_EQ(mArea->GetStatus(), "Done");

    mArea->SetName(reinterpret_cast<const UniChar*>(u"main"));
    mArea->SetName(reinterpret_cast<const UniChar*>(u"_top"));  // reserved: kept as it was
    EXPECT_TRUE(mArea->ContainsTarget(reinterpret_cast<const UniChar*>(u"main")));
    EXPECT_TRUE(mArea->ContainsTarget(reinterpret_cast<const UniChar*>(u"")));
    EXPECT_TRUE(mArea->ContainsTarget(reinterpret_cast<const UniChar*>(u"_self")));
    EXPECT_FALSE(mArea->ContainsTarget(reinterpret_cast<const UniChar*>(u"_blank")));
    EXPECT_FALSE(mArea->ContainsTarget(reinterpret_cast<const UniChar*>(u"Main")));

    mArea->IncreaseTextSize();
    mArea->IncreaseTextSize();
    mArea->DecreaseTextSize();
    mArea->DecreaseTextSize();
    EXPECT_NEAR(mArea->GetFontScalingFactor(), 1.0f, 1e-5);
    for (int i = 0; i < 100; ++i) mArea->DecreaseTextSize();
    EXPECT_GE(mArea->GetFontScalingFactor(), 0.25f);
    for (int i = 0; i < 200; ++i) mArea->IncreaseTextSize();
    EXPECT_LE(mArea->GetFontScalingFactor(), 8.0f);
    mArea->SetFontSize(20);
    EXPECT_EQ(mArea->GetFontScalingFactor(), 1.0f);
    EXPECT_EQ(mArea->GetFontSize(), 20);

    // Another process may ask the tab to close; it may not have a file written.
    log.heard.clear();
    EXPECT_FALSE(mArea->SendRequest(kAreaRequestSave));
    EXPECT_TRUE(log.heard.empty());
    EXPECT_TRUE(mArea->SendRequest(kAreaRequestClose));
    EXPECT_EQ(log.heard, std::vector<MessageT>{msg_AreaClose});
}

TEST_F(BrowserAreaTest, KeyFilterRunsWindowCommandsAndDropsPlainArrows) {
    mArea->SetSuperCommander(mApp.get());  // the test application records what it obeys
    EventRecord key;
    key.what = keyDown;
    auto press = [&](int c, UInt16 modifiers) {
        key.message = uintptr_t(c);
        key.modifiers = modifiers;
        EXPECT_FALSE(mArea->KeyPress(key));
    };
    press(kKeyLeftArrow, cmdKey);
    press(kKeyRightArrow, cmdKey | shiftKey);
    press('[', cmdKey);
    press(kKeyLeftArrow, 0);  // dropped
    press('[', 0);            // dropped
    EXPECT_EQ(mApp->obeyed, (std::vector<CommandT>{cmd_AreaBack, cmd_AreaNextTab, cmd_AreaBack}));
}

}  // namespace
