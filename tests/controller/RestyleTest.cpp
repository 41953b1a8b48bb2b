// Restyling after a state change, on real pages: a :hover rule that changes only colours or
// decorations repaints without layout (and the text is drawn in the new colour), one that
// changes geometry lays out from the nearest layout root, one that changes the display
// rebuilds the boxes; sibling selectors see the change; the reader's link underlining wins
// over the page's sheets; blinking text blinks while the page has any.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "document/controller/DelayedActions.h"
#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/controller/Restyle.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodePainter.h"
#include "document/values/CSS2Values.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/Deadline.h"

namespace {

constexpr SInt32 kWidth = 400, kHeight = 300;

class RestyleTest : public ::testing::Test {
protected:
    void SetUp() override { PinTestFonts(); }

    void Load(const std::string& style, const std::string& body) {
        const std::string markup = "<html><head><style>body{margin:0;font-size:16px} " + style +
                                   "</style></head><body>" + body + "</body></html>";
        // A new address each time: a page is never taken from the cache of an earlier one.
        static int sPages = 0;
        const std::string url = "http://example.org/restyle" + std::to_string(++sPages) + ".html";
        mPage = std::make_unique<HeadlessPage>(kWidth, kHeight);
        std::string failure;
        ASSERT_TRUE(mPage->LoadBytes(url.c_str(), "text/html", "utf-8", std::vector<char>(markup.begin(), markup.end()),
                                     60, failure))
            << failure;
        ASSERT_FALSE(Doc().IsLayoutPending());
    }
    Document& Doc() { return mPage->GetDocument(); }
    Node* ById(const char* id) {
        const std::u16string wanted = UTF8ToUTF16(id);
        Node* root = Doc().GetRootNode();
        NodeIterator walk(root, nullptr);
        for (Node* n = root; n; n = walk.GetNext()) {
            const UniChar* own = n->IsElement() ? n->GetIDAttribute() : nullptr;
            if (own && wanted == reinterpret_cast<const char16_t*>(own)) return n;
        }
        ADD_FAILURE() << "no element " << id;
        return nullptr;
    }
    // Pixels of the drawn page inside a rectangle whose red channel clearly leads (text
    // drawn in red, anti-aliased edges included) or whose blue does.
    int CountPixels(const Rect& area, bool red) {
        GrafPort canvas(kWidth, kHeight);
        StPortSaver saver;
        SetPort(&canvas);
        Rect update{0, 0, kHeight, kWidth};
        NodePainter::Draw(Doc().GetRootNode(), update);
        int count = 0;
        for (int32_t v = area.top; v < area.bottom; ++v) {
            for (int32_t h = area.left; h < area.right; ++h) {
                const uint32_t p = canvas.GetPixel(h, v);
                const int r = int(p >> 16 & 0xFF), b = int(p & 0xFF);
                if (red ? r > b + 100 : b > r + 100) ++count;
            }
        }
        return count;
    }
    static Rect BoxOf(Node* node) {
        const LayoutObject* box = LayoutObject::Of(node);
        return Rect{box->GetTop(), box->GetLeft(), box->GetBottom(), box->GetRight()};
    }

    std::unique_ptr<HeadlessPage> mPage;
};

// The hovered link and what its :hover rule changes; what must follow.
TEST_F(RestyleTest, HoverIsRepaintedOrLaidOutAsItsChangeNeeds) {
    struct Case {
        const char* hover;
        bool layout;   // a layout is due afterwards
        bool rebuilt;  // the page's boxes are rebuilt
    } cases[] = {
        {"color:#f00", false, false},
        {"text-decoration:underline", false, false},
        {"background-color:#ff0", false, false},
        {"cursor:pointer", false, false},
        {"padding-left:30px", true, false},
        {"font-size:30px", true, false},
        {"line-height:40px", true, false},
        {"display:block", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hover);
        Load(std::string("a{color:#00f;text-decoration:none} a:hover{") + c.hover + "}",
             "<p id=p><a id=a href='x.html'>Link text</a> and more text after it</p>");
        Node* link = ById("a");
        const Restyle::Counts before = Restyle::sCounts;
        Restyle::Hover(Doc(), nullptr, link);
        EXPECT_EQ(Doc().IsLayoutPending(), c.layout);
        EXPECT_EQ(Restyle::sCounts.rebuilt > before.rebuilt, c.rebuilt);
        EXPECT_EQ(Restyle::sCounts.repainted > before.repainted, !c.layout && c.hover != std::string("cursor:pointer"));
        Doc().DoLayout(0, false);
        // Leaving puts everything back, the counter included.
        Restyle::Hover(Doc(), link, nullptr);
        EXPECT_FALSE(link->HasFlag(Node::kFlagHoverCount));
        Doc().DoLayout(0, false);
    }
}

TEST_F(RestyleTest, AColourChangeIsDrawnWithoutLayout) {
    Load("a{color:#00f;text-decoration:none} a:hover{color:#f00}",
         "<p id=p style='margin:0'><a id=a href='x.html'>Link text here</a></p>");
    const Rect area = BoxOf(ById("p"));
    ASSERT_GT(CountPixels(area, false), 20);
    EXPECT_EQ(CountPixels(area, true), 0);
    const long layouts = mPage->CountLayouts();
    Restyle::Hover(Doc(), nullptr, ById("a"));
    EXPECT_FALSE(Doc().IsLayoutPending());
    EXPECT_EQ(mPage->CountLayouts(), layouts);
    EXPECT_GT(CountPixels(area, true), 20);
    EXPECT_EQ(CountPixels(area, false), 0);
    Restyle::Hover(Doc(), ById("a"), nullptr);
    EXPECT_EQ(CountPixels(area, true), 0);
}

// Links of one style share their text's style: hovering one recolours that link only, on
// another line of the same block and in a block of its own.
TEST_F(RestyleTest, AColourChangeLeavesTheTextOfLikeStyledElementsAlone) {
    Load("a{color:#00f;text-decoration:none} a:hover{color:#f00} p{margin:0}",
         "<p><a id=a href='x.html'>First link</a><br><a id=b href='y.html'>Second link</a></p>"
         "<p><a id=c href='z.html'>Third link</a></p>");
    // The lines of the links (the second link's box starts on the line of the break).
    const Rect first = BoxOf(ById("a"));
    const Rect lines[] = {first, Rect{first.bottom, 0, BoxOf(ById("b")).bottom, kWidth}, BoxOf(ById("c"))};
    const char* ids[] = {"a", "b", "c"};
    for (int hovered : {0, 2}) {
        SCOPED_TRACE(ids[hovered]);
        Restyle::Hover(Doc(), nullptr, ById(ids[hovered]));
        EXPECT_FALSE(Doc().IsLayoutPending());
        for (int i = 0; i < 3; ++i) {
            EXPECT_GT(CountPixels(lines[i], i == hovered), 20) << ids[i];
            EXPECT_EQ(CountPixels(lines[i], i != hovered), 0) << ids[i];
        }
        Restyle::Hover(Doc(), ById(ids[hovered]), nullptr);
        EXPECT_EQ(CountPixels(lines[hovered], true), 0);
    }
}

// A geometry change inside an absolutely placed box lays out that box alone: a box outside it
// keeps even a position no layout would give it.
TEST_F(RestyleTest, AGeometryChangeIsLaidOutFromTheNearestLayoutRoot) {
    Load("a:hover{padding-left:40px}",
         "<p id=outside>Outside</p><div id=abs style='position:absolute;top:100px;left:0;width:300px'>"
         "<a id=a href='x.html'>Link</a> <span id=after>after</span></div>");
    Node* after = ById("after");
    const int32_t afterLeft = LayoutObject::Of(after)->GetLeft();
    LayoutObject::Of(ById("outside"))->SetTop(12345);
    Restyle::Hover(Doc(), nullptr, ById("a"));
    ASSERT_TRUE(Doc().IsLayoutPending());
    Doc().DoLayout(0, false);
    EXPECT_EQ(LayoutObject::Of(ById("outside"))->GetTop(), 12345);
    EXPECT_GE(LayoutObject::Of(after)->GetLeft(), afterLeft + 40);

    // Outside any positioned box the page is laid out.
    Load("a:hover{padding-left:40px}", "<p id=outside>Outside</p><p><a id=a href='x.html'>Link</a></p>");
    const int32_t top = LayoutObject::Of(ById("outside"))->GetTop();
    LayoutObject::Of(ById("outside"))->SetTop(12345);
    Restyle::Hover(Doc(), nullptr, ById("a"));
    Doc().DoLayout(0, false);
    EXPECT_EQ(LayoutObject::Of(ById("outside"))->GetTop(), top);
}

// The cells of a bordered table hold their border and padding values together: hovering one
// changes that cell alone, and leaving gives it back the values its neighbours kept.
TEST_F(RestyleTest, AHoveredTableCellLeavesItsNeighboursAsTheyWere) {
    Load("td:hover{padding:6px;border-left-width:4px}",
         "<table border=1 cellpadding=1><tr><td id=a>one<td id=b>two<td id=c>three</table>");
    auto style = [&](const char* id) { return ById(id)->GetLayoutProperties(); };
    // {padding-top, border-left-width} in pixels.
    auto widths = [&](const char* id) {
        return std::pair(style(id)->GetPaddingTop()->value, style(id)->GetBorderWidthLeft()->value);
    };
    ASSERT_NE(style("a")->GetBoxGroup(), nullptr);
    EXPECT_EQ(style("a")->GetBoxGroup(), style("c")->GetBoxGroup());
    EXPECT_EQ(style("a")->GetBorderGroup(), style("c")->GetBorderGroup());
    const Rect a = BoxOf(ById("a")), b = BoxOf(ById("b")), c = BoxOf(ById("c"));
    EXPECT_EQ(widths("b"), std::pair(1.0f, 1.0f));

    Restyle::Hover(Doc(), nullptr, ById("b"));
    Doc().DoLayout(0, false);
    EXPECT_EQ(widths("b"), std::pair(6.0f, 4.0f));
    EXPECT_EQ(widths("a"), std::pair(1.0f, 1.0f));
    EXPECT_EQ(widths("c"), std::pair(1.0f, 1.0f));
    EXPECT_GT(BoxOf(ById("b")).right - BoxOf(ById("b")).left, b.right - b.left);
    EXPECT_EQ(BoxOf(ById("a")).right - BoxOf(ById("a")).left, a.right - a.left);

    Restyle::Hover(Doc(), ById("b"), nullptr);
    Doc().DoLayout(0, false);
    EXPECT_EQ(widths("b"), std::pair(1.0f, 1.0f));
    for (auto [id, before] : {std::pair("a", a), std::pair("b", b), std::pair("c", c)}) {
        const Rect now = BoxOf(ById(id));
        EXPECT_EQ(std::tuple(now.top, now.left, now.bottom, now.right),
                  std::tuple(before.top, before.left, before.bottom, before.right))
            << id;
    }
}

TEST_F(RestyleTest, SiblingSelectorsAndDescendantsFollowTheHover) {
    Load("span{color:#00f} a:hover + span{color:#f00} div:hover em{color:#f00}",
         "<p><a id=a href='x.html'>Link</a><span id=s>next</span></p><div id=d><p><em id=e>deep</em></p></div>");
    auto colour = [&](const char* id) {
        const CSS2Color* c = ById(id)->GetLayoutProperties()->GetColor();
        return c ? (int(c->red >> 8) << 16) | (int(c->green >> 8) << 8) | int(c->blue >> 8) : -1;
    };
    EXPECT_EQ(colour("s"), 0x0000FF);
    Restyle::Hover(Doc(), nullptr, ById("a"));
    EXPECT_EQ(colour("s"), 0xFF0000);
    Restyle::Hover(Doc(), ById("a"), ById("d"));
    EXPECT_EQ(colour("s"), 0x0000FF);
    EXPECT_EQ(colour("e"), 0xFF0000);
    EXPECT_FALSE(Doc().IsLayoutPending());
}

TEST_F(RestyleTest, TheReaderChoosesWhetherLinksAreUnderlined) {
    const UInt8 saved = Preferences::sDisplay.mUnderlineLinks;
    struct Case {
        UInt8 mode;
        const char* sheet;
        bool underlined;
    } cases[] = {
        {0, "a{text-decoration:underline}", false},
        {1, "a{text-decoration:none}", true},
        {2, "a{text-decoration:none}", false},
        {2, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.sheet);
        Preferences::sDisplay.mUnderlineLinks = c.mode;
        Load(c.sheet, "<a id=a href='x.html'>Link</a><a id=n name=anchor>Anchor</a>");
        EXPECT_EQ((ById("a")->GetLayoutProperties()->GetTextDecoration() & kDecorationUnderline) != 0, c.underlined);
        // Only links: an anchor without href is not one.
        if (c.mode == 1) {
            EXPECT_EQ(ById("n")->GetLayoutProperties()->GetTextDecoration() & kDecorationUnderline, 0);
        }
    }
    Preferences::sDisplay.mUnderlineLinks = saved;
}

// The blink timer turns the phase every 50 ticks; hidden, the blinking text is not drawn (nor
// its underline), the rest is. A restyle that takes the blink away deletes the timer.
TEST_F(RestyleTest, BlinkingTextBlinksWhileThePageHasAny) {
    Load("p{margin:0;color:#00f} #b{text-decoration:blink underline} #b:hover{text-decoration:none}",
         "<p id=b>Blinking text</p><p id=s>Steady text</p>");
    ASSERT_NE(Doc().GetBlinkTimer(), nullptr);
    const Rect blinking = BoxOf(ById("b")), steady = BoxOf(ById("s"));
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return Doc().IsBlinkHidden(); }, TestDeadline().count()));
    EXPECT_EQ(CountPixels(blinking, false), 0);
    EXPECT_GT(CountPixels(steady, false), 20);
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return !Doc().IsBlinkHidden(); }, TestDeadline().count()));
    EXPECT_GT(CountPixels(blinking, false), 20);

    // Where the site settings keep text from blinking, the hidden phase hides nothing.
    const UInt8 saved = Preferences::sDisplay.mBlink;
    Preferences::sDisplay.mBlink = 0;
    Load("p{margin:0;color:#00f;text-decoration:blink}", "<p id=b>Blinking text</p>");
    Doc().Blink(true);
    EXPECT_FALSE(Doc().IsBlinkHidden());
    EXPECT_GT(CountPixels(BoxOf(ById("b")), false), 20);
    Preferences::sDisplay.mBlink = saved;

    Load("p{margin:0;color:#00f} #b{text-decoration:blink} #b:hover{text-decoration:none}",
         "<p id=b>Blinking text</p>");
    Doc().Blink(true);
    ASSERT_EQ(CountPixels(BoxOf(ById("b")), false), 0);
    Restyle::Hover(Doc(), nullptr, ById("b"));
    EXPECT_EQ(Doc().GetBlinkTimer(), nullptr);
    EXPECT_GT(CountPixels(BoxOf(ById("b")), false), 20);
}

}  // namespace
