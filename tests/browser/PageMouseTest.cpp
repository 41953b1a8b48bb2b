// The mouse over the page view on the headless display: real pages from files, scripted
// moves and clicks. Links are followed in the tab, opened elsewhere by the modifier keys,
// shown in the status line, and change the cursor.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "browser/page/BrowserArea.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentMouse.h"
#include "document/controller/DocumentSetup.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "net/load/LoadServices.h"
#include "platform/display/Display.h"
#include "platform/text/UTF.h"
#include "platform/views/UHelpTag.h"
#include "tests/fakes/RecordingDocumentView.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/KioskHost.h"
#include "tests/support/Deadline.h"

namespace {

// What the window layer is asked to open, with the destination switches.
class MouseWindowServices : public RecordingDocumentServices {
public:
    bool OpenBrowserWindow(CURL& url, const char* referrer, const FSSpec*, bool newWindow, bool chooseTab,
                           bool background) override {
        std::string entry = std::string("Window ") + (url.GetURL() ? url.GetURL() : "");
        if (newWindow) entry += " new";
        if (chooseTab) entry += " tab";
        if (background) entry += " back";
        if (referrer != nullptr) entry += std::string(" from ") + referrer;
        mCalls.push_back(entry);
        return true;
    }
};

constexpr SInt32 kMouseWidth = 400, kMouseHeight = 300;

class PageMouseTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        mServices = std::make_unique<MouseWindowServices>();
        OpenArea(kMouseWidth, kMouseHeight);
        Write("target.html", "<html><head><title>Target</title></head><body>Arrived</body></html>");
    }
    void TearDown() override {
        CloseArea();
        mServices.reset();
        PageAreaTest::TearDown();
    }

    // Runs the loop until the tab shows the URL, loaded and laid out (or time runs out).
    bool WaitFor(const std::string& url) {
        Document& document = *mArea->GetDocument();
        return WaitUntil([&] { return Address() == url && document.IsLoadComplete() && !document.IsLayoutPending(); },
                         TestDeadline());
    }
    void LoadPage(const std::string& name, const std::string& html) {
        const std::string url = Write(name, html);
        mArea->Open(CURL(url.c_str()));
        ASSERT_TRUE(WaitFor(UrlOf(name))) << url;
    }
    // Lets a click's open start and finish (or shows that nothing was opened).
    std::string CurrentURL() {
        for (int i = 0; i < 200; ++i) mApp->ProcessNextEvent();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Document& document = *mArea->GetDocument();
        while ((document.IsLoading() || !document.IsLoadComplete()) && std::chrono::steady_clock::now() < limit)
            mApp->ProcessNextEvent();
        const char* url = document.GetDocumentURL().GetURL();
        return url ? url : "";
    }

    Node* FindElement(int16_t tag) {
        Node* root = mArea->GetDocument()->GetRootNode();
        NodeIterator walk(root, nullptr);
        for (Node* n = root; n != nullptr; n = walk.GetNext()) {
            if (n->IsElement() && n->GetTag() == tag) return n;
        }
        return nullptr;
    }

    std::unique_ptr<MouseWindowServices> mServices;
};

// A block link at the top left: 100 by 30 pixels.
std::string BlockLinkPage(const std::string& href, const std::string& attributes = "") {
    return "<html><body style=\"margin:0\"><a href=\"" + href + "\"" + attributes +
           " style=\"display:block;width:100px;height:30px\">Go</a><p style=\"margin:0;height:40px\">Text</p>"
           "</body></html>";
}

TEST_F(PageMouseTest, ClickOnALinkLoadsItsTargetAndAClickBesideItDoesNot) {
    LoadPage("page.html", BlockLinkPage("target.html"));
    const std::string page = UrlOf("page.html");

    Click(Point{40, 10});  // the paragraph below the link
    EXPECT_EQ(CurrentURL(), page);
    Click(Point{10, 200});  // beside the link
    EXPECT_EQ(CurrentURL(), page);

    Click(Point{10, 50});
    EXPECT_EQ(CurrentURL(), UrlOf("target.html"));
    EXPECT_NE(std::find(mServices->mCalls.begin(), mServices->mCalls.end(), "History " + UrlOf("target.html")),
              mServices->mCalls.end());
}

TEST_F(PageMouseTest, ModifierClicksChooseTheDestination) {
    LoadPage("page.html", BlockLinkPage("target.html"));
    const std::string page = UrlOf("page.html"), target = UrlOf("target.html");
    struct Case {
        uint32_t modifiers;
        int32_t button;
        std::string expected;  // the last call to the services
    } cases[] = {
        {kCmdKeyMask, 1, "Window " + target + " new from " + page},
        {kCmdKeyMask | kShiftKeyMask, 1, "Window " + target + " new back from " + page},
        {kCmdKeyMask | kOptionKeyMask, 1, "Window " + target + " new tab from " + page},
        {0, 2, "Window " + target + " new tab from " + page},  // the middle button: as Ctrl+Alt
        {kOptionKeyMask, 1, "Download " + target + " from " + page},
    };
    for (const Case& c : cases) {
        mServices->mCalls.clear();
        Click(Point{10, 50}, c.modifiers, c.button);
        ASSERT_FALSE(mServices->mCalls.empty()) << c.expected;
        EXPECT_EQ(mServices->mCalls.back(), c.expected);
        EXPECT_EQ(CurrentURL(), page) << c.expected;  // the tab stays
    }
}

TEST_F(PageMouseTest, OptionClickInKioskModeIsAPlainClick) {
    LoadPage("page.html", BlockLinkPage("target.html"));
    {
        const ScopedKioskMode kiosk;
        mServices->mCalls.clear();
        Click(Point{10, 50}, kOptionKeyMask);
    }
    // Followed as a link, which kiosk mode refuses for a site it does not list.
    EXPECT_EQ(mServices->mCalls, std::vector<std::string>({"History " + UrlOf("target.html"), "Alert 179"}));
}

TEST_F(PageMouseTest, StatusShowsTheLinkUnderTheMouseAndClearsOffIt) {
    LoadPage("page.html",
             "<html><body style=\"margin:0\"><a href=\"http://user:secret@example.com/a\" style=\"display:block;"
             "width:100px;height:30px\">Go</a><a href=\"b.html\" title=\"Second page\" style=\"position:absolute;"
             "left:0;top:100px;display:block;width:100px;height:20px\">B</a></body></html>");

    MoveTo(Point{10, 20});
    EXPECT_EQ(mArea->GetStatus(), "Link: \"http://example.com/a\"");  // no credentials
    MoveTo(Point{60, 20});
    EXPECT_EQ(mArea->GetStatus(), "");
    MoveTo(Point{110, 20});  // the title shows as a help tag, not in the status
    EXPECT_EQ(mArea->GetStatus(), "Link: \"" + UrlOf("b.html") + "\"");
    MoveTo(Point{250, 300});
    EXPECT_EQ(mArea->GetStatus(), "");
}

TEST_F(PageMouseTest, LeavingTheViewClearsTheHoverAndTheStatus) {
    LoadPage("page.html", BlockLinkPage("target.html"));
    MoveTo(Point{10, 20});
    Node* link = FindElement(kTagA);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->HasFlag(Node::kFlagHoverCount));
    EXPECT_EQ(mArea->GetMouse().GetHoverNode(), link);
    EXPECT_FALSE(mArea->GetStatus().empty());

    mArea->MouseLeave();
    EXPECT_FALSE(link->HasFlag(Node::kFlagHoverCount));
    EXPECT_EQ(mArea->GetMouse().GetHoverNode(), nullptr);
    EXPECT_EQ(mArea->GetStatus(), "");
}

TEST_F(PageMouseTest, HoverRestylesTheLink) {
    LoadPage("page.html", "<html><head><style>a:hover{color:rgb(255,0,0)} a{color:rgb(0,0,255)}</style></head>" +
                              BlockLinkPage("target.html").substr(6));
    Node* link = FindElement(kTagA);
    ASSERT_NE(link, nullptr);
    auto colour = [&] {
        const CSS2Color* c = link->GetLayoutProperties()->GetColor();
        if (c == nullptr) return -1;
        return (int(c->red >> 8) << 16) | (int(c->green >> 8) << 8) | int(c->blue >> 8);
    };
    EXPECT_EQ(colour(), 0x0000FF);
    MoveTo(Point{10, 20});
    EXPECT_EQ(colour(), 0xFF0000);
    MoveTo(Point{250, 300});
    EXPECT_EQ(colour(), 0x0000FF);
}

TEST_F(PageMouseTest, CursorFollowsLinksTextAndCSS) {
    LoadPage("page.html",
             "<html><body style=\"margin:0\"><a href=\"target.html\" style=\"display:block;height:30px\">Go</a>"
             "<a href=\"target.html\" target=\"elsewhere\" style=\"display:block;height:30px\">New</a>"
             "<p title=\"Tip\" style=\"margin:0;height:30px\">Titled</p>"
             "<p style=\"margin:0;height:30px;cursor:crosshair\">Cross</p>"
             "<p style=\"margin:0;height:30px\">Plain</p></body></html>");
    struct Case {
        SInt32 v;
        uint32_t modifiers;
        SInt16 cursor;
    } cases[] = {
        {10, 0, kCursorLink},
        {10, kCmdKeyMask, kCursorNewWindowLink},
        {40, 0, kCursorNewWindowLink},
        {70, 0, kCursorTitle},
        {100, 0, kCursorCrosshair},
        {130, 0, kCursorArrow},
        {10, kControlKeyMask, kCursorContextKey},
    };
    for (const Case& c : cases) {
        MoveTo(Point{c.v, 5}, c.modifiers);
        EXPECT_EQ(mDisplay->CursorShape(), c.cursor) << c.v;
    }
}

TEST(DocumentMouseCursor, ChoiceTable) {
    struct Case {
        CursorState state;
        SInt16 cursor;
    } cases[] = {
        {{}, kCursorArrow},
        {{.busy = true, .busyPhase = 2}, kCursorBusy + 2},
        {{.title = true}, kCursorTitle},
        {{.title = true, .longDesc = true}, kCursorLongDesc},
        {{.link = true}, kCursorLink},
        {{.link = true, .cached = true}, kCursorCachedLink},
        {{.link = true, .title = true}, kCursorTitledLink},
        {{.link = true, .cached = true, .title = true}, kCursorCachedTitledLink},
        {{.link = true, .newWindow = true}, kCursorNewWindowLink},
        {{.link = true, .cached = true, .newWindow = true}, kCursorCachedNewWindowLink},
        {{.link = true, .busy = true, .busyPhase = 1}, kCursorBusyLink + 1},
        {{.link = true, .cached = true, .busy = true, .busyPhase = 3}, kCursorBusyCachedLink + 3},
        {{.link = true, .cached = true, .modifiers = cmdKey}, kCursorCachedNewWindowLink},
        {{.link = true, .modifiers = cmdKey}, kCursorNewWindowLink},
        {{.link = true, .modifiers = controlKey}, kCursorContextKey},
        {{.css = kCursorLink}, kCursorLink},  // pointer without a link
        {{.css = kCursorProgress, .busyPhase = 1}, kCursorProgress + 1},
        {{.css = kCursorCrosshair, .link = true}, kCursorCrosshair},
    };
    for (const Case& c : cases) EXPECT_EQ(DocumentMouse::ChooseCursor(c.state), c.cursor) << c.cursor;

    EXPECT_EQ(DocumentMouse::CursorForCSS(kCSSValuePointer), kCursorLink);
    EXPECT_EQ(DocumentMouse::CursorForCSS(kCSSValueNwResize), 157);
    EXPECT_EQ(DocumentMouse::CursorForCSS(kCSSValueDefault), -1);
    EXPECT_EQ(DocumentMouse::CursorForCSS(kCSSValueHand), -1);
}

TEST(DocumentMouseStatus, TextsAndTheirLimit) {
    EXPECT_EQ(DocumentMouse::LinkStatusText(u"", "", false), "");
    EXPECT_EQ(DocumentMouse::LinkStatusText(u"", "http://a/", false), "Link: \"http://a/\"");
    EXPECT_EQ(DocumentMouse::LinkStatusText(u"T", "http://a/", false), "Link: \"T\" (http://a/)");
    EXPECT_EQ(DocumentMouse::LinkStatusText(u"T", "", false), "\"T\" ");
    EXPECT_EQ(DocumentMouse::LinkStatusText(u"", "", true), "Submit the form");
    EXPECT_EQ(DocumentMouse::LinkStatusText(u"", "http://a/", true), "Submit the form to (http://a/)");
    // Cut to 250 bytes, never inside a character.
    const std::string text = DocumentMouse::LinkStatusText(std::u16string(300, u'\u00e9'), "", false);
    EXPECT_LE(text.size(), 250u);
    EXPECT_FALSE(UTF8ToUTF16(text).empty());
    EXPECT_EQ(UTF16ToUTF8(UTF8ToUTF16(text)), text);
}

TEST_F(PageMouseTest, LinksInAScrolledPageAndInPositionedAndInlineBoxes) {
    std::string html =
        "<html><body style=\"margin:0\"><div style=\"height:1000px\">Top</div>"
        "<p style=\"margin:0\">Low <a href=\"target.html\">link</a> text</p>"
        "<div style=\"position:absolute;left:200px;top:20px;width:150px\">Before "
        "<a href=\"target.html?inline\">inline</a> after</div>"
        "<div style=\"height:1000px\"></div></body></html>";
    LoadPage("page.html", html);
    const std::string page = UrlOf("page.html");
    mArea->ScrollTo(0, 900);
    mWindow->UpdatePort();
    Click(Point{10, 40});  // document y 910: above the link
    EXPECT_EQ(CurrentURL(), page);
    Click(Point{108, 4});  // document y 1008: "Low", beside the link
    EXPECT_EQ(CurrentURL(), page);
    Click(Point{108, 40});  // document y 1008: on the link
    EXPECT_EQ(CurrentURL(), UrlOf("target.html"));

    LoadPage("page.html", html);
    // The inline link inside the positioned box: found by moving across the line.
    int found = 0;
    Point at = {};
    for (SInt32 h = 200; h < 350; h += 4) {
        MoveTo(Point{28, h});
        if (mArea->GetMouse().GetLinkURL().empty()) continue;
        if (found++ == 0) at = Point{28, h};
    }
    // "Before " is about 45 pixels wide, the link about 35.
    EXPECT_GT(at.h, 230);
    EXPECT_GT(found, 4);
    EXPECT_LT(found, 14);
    Click(at);
    EXPECT_EQ(CurrentURL(), UrlOf("target.html") + "?inline");
}

TEST_F(PageMouseTest, ScriptLinksAndSamePageHashesOpenNothing) {
    LoadPage("page.html",
             "<html><body style=\"margin:0\"><a href=\"javascript:alert(1)\" style=\"display:block;height:30px\">"
             "Run</a><a href=\"#\" style=\"display:block;height:30px\">Top</a></body></html>");
    const std::string page = UrlOf("page.html");
    MoveTo(Point{10, 10});
    EXPECT_EQ(mArea->GetStatus(), "Link: \"javascript:alert(1)\"");
    Click(Point{10, 10});
    EXPECT_EQ(CurrentURL(), page);
    EXPECT_EQ(mArea->GetStatus(), "This link runs a script.");
    Click(Point{40, 10});
    EXPECT_EQ(CurrentURL(), page);
}

TEST_F(PageMouseTest, TitleShowsAsAHelpTagAfterTheDelay) {
    LoadPage("page.html", BlockLinkPage("target.html", " title=\"Where it goes\""));
    UHelpTag::Hide();
    MoveTo(Point{10, 20});
    mApp->ProcessNextEvent();
    EXPECT_FALSE(UHelpTag::IsShowing());
    mDisplay->AdvanceTicks(120);
    for (int i = 0; i < 50; ++i) mApp->ProcessNextEvent();
    ASSERT_TRUE(UHelpTag::IsShowing());
    EXPECT_EQ(UHelpTag::Current().text, "Where it goes");
    MoveTo(Point{250, 300});
    EXPECT_FALSE(UHelpTag::IsShowing());
}

}  // namespace
