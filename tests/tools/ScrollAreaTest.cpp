// Elements that scroll their overflow, on pages loaded through the page document: their bars
// drawn over the padding box, their content drawn and hit where it has scrolled to, and
// scrolling by script kept inside the scroll range.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodeHitTest.h"
#include "document/layout/NodePainter.h"
#include "document/layout/NodeScroller.h"
#include "document/layout/ScrollingArea.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "foundation/UnicodeText.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "tests/support/DumpRun.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string ScrollFixtures() { return std::getenv("TOLM_SOURCE_DIR"); }

std::string IdOf(Node* node) {
    while (node && !node->IsElement()) node = node->GetParent();
    NodeAttr* id = node ? node->GetAttribute("id") : nullptr;
    if (!id || !id->GetSourceValue()) return node ? "<no id>" : "";
    char* narrow = UnicodeText::UnicodeToUTF8(id->GetSourceValue(), -1);
    std::string out = narrow ? narrow : "";
    std::free(narrow);
    return out;
}

class ScrollPage {
public:
    ScrollPage() : mPage(200, 100) {
        std::string failure;
        const std::string bytes = ReadAll(ScrollFixtures() + "/tests/fixtures/paint/scroll.html");
        EXPECT_TRUE(mPage.LoadBytes("file:///scroll.html", "text/html", "utf-8",
                                    std::vector<char>(bytes.begin(), bytes.end()), 30, failure))
            << failure;
    }
    Document& GetDocument() { return mPage.GetDocument(); }
    Node* Root() { return mPage.GetDocument().GetRootNode(); }
    Node* Find(const std::string& id) {
        NodeIterator walk(Root(), nullptr);
        for (Node* n = Root(); n; n = walk.GetNext())
            if (n->IsElement() && IdOf(n) == id) return n;
        return nullptr;
    }
    std::string At(long h, long v) { return IdOf(Root() ? NodeHitTest::GetNodeAt(Root(), h, v) : nullptr); }
    std::unique_ptr<GrafPort> Draw() {
        auto canvas = std::make_unique<GrafPort>(200, 100);
        StPortSaver saver;
        SetPort(canvas.get());
        Rect update{0, 0, 100, 200};
        if (Node* root = Root()) NodePainter::Draw(root, update);
        return canvas;
    }
    LayoutObject* Box(const std::string& id) { return LayoutObject::Of(Find(id)); }

private:
    HeadlessPage mPage;
};

std::string PixelDifference(const GrafPort& got, const GrafPort& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height()) return "size differs";
    for (int32_t v = 0; v < got.Height(); ++v)
        for (int32_t h = 0; h < got.Width(); ++h)
            if (got.GetPixel(h, v) != want.GetPixel(h, v)) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel %d,%d is %08x, not %08x", h, v, got.GetPixel(h, v),
                              want.GetPixel(h, v));
                return text;
            }
    return {};
}

}  // namespace

// The layout gives overflow: scroll both bars and overflow: auto the bars its content needs;
// overflow: hidden gets none. Scrolled, the content moves under a clip that keeps the bars
// clear (tests/fixtures/paint/scroll.png, looked at by hand; TOLM_WRITE_GOLDENS=1 writes it).
TEST(ScrollArea, DrawsScrolledContentUnderItsBars) {
    ScrollPage page;
    Node* scroller = page.Find("s");
    Node* automatic = page.Find("auto");
    ASSERT_TRUE(scroller && automatic && page.Find("hidden"));
    ASSERT_TRUE(scroller->GetScrollArea() && automatic->GetScrollArea());
    EXPECT_TRUE(scroller->GetScrollArea()->HasHorizontalBar());
    EXPECT_TRUE(scroller->GetScrollArea()->HasVerticalBar());
    EXPECT_FALSE(automatic->GetScrollArea()->HasHorizontalBar());
    EXPECT_TRUE(automatic->GetScrollArea()->HasVerticalBar());
    EXPECT_EQ(page.Find("hidden")->GetScrollArea(), nullptr);

    NodeScroller::ScrollTo(*scroller, 30, 40);
    NodeScroller::ScrollTo(*automatic, 0, 12);
    NodeScroller::ScrollTo(*page.Find("hidden"), 20, 10);
    std::unique_ptr<GrafPort> got = page.Draw();
    const std::string golden = ScrollFixtures() + "/tests/fixtures/paint/scroll.png";
    if (std::getenv("TOLM_WRITE_GOLDENS")) {
        ASSERT_EQ(got->WritePNG(golden), noErr);
    }
    std::unique_ptr<GrafPort> want = GrafPort::ReadPNG(golden);
    ASSERT_TRUE(want);
    EXPECT_EQ(PixelDifference(*got, *want), "");
}

// What is hit follows the content where it scrolled to; the bars answer for their element.
TEST(ScrollArea, HitsScrolledContentAndBars) {
    ScrollPage page;
    Node* scroller = page.Find("s");
    ASSERT_TRUE(scroller && scroller->GetScrollArea());
    // Padding box: 9..107 across, 9..87 down; content from 13, 13. "tall" starts 40 lower.
    EXPECT_EQ(page.At(20, 20), "wide");
    EXPECT_EQ(page.At(20, 60), "tall");
    NodeScroller::ScrollTo(*scroller, 0, 40);
    EXPECT_EQ(page.At(20, 20), "tall");  // scrolled up under the point
    EXPECT_EQ(page.At(80, 20), "s");     // beside the narrow child: the scroller's own box
    const Rect vertical = scroller->GetScrollArea()->GetVerticalBarRect();
    EXPECT_EQ(page.At(vertical.left + 2, vertical.top + 20), "s");  // its bar
    const Rect horizontal = scroller->GetScrollArea()->GetHorizontalBarRect();
    EXPECT_EQ(page.At(horizontal.left + 5, horizontal.top + 2), "s");
    // Content hidden by the scroller's clip is not hit from outside it.
    EXPECT_EQ(page.At(150, 100), "html");  // not the hidden box's second child below it
}

TEST(ScrollArea, ScriptScrollingStaysInRange) {
    ScrollPage page;
    Node* scroller = page.Find("s");
    LayoutObject* box = page.Box("s");
    ASSERT_TRUE(scroller && box && scroller->GetScrollArea());
    long left = 0, top = 0, width = 0, height = 0;
    scroller->GetScrollArea()->GetContentRect(left, top, width, height);
    // Content 160 + 8 wide and 40 + 96 + 8 high in a 98 by 78 padding box less its bars.
    struct Case {
        long x, y, wantX, wantY;
    } cases[] = {
        {10, 20, 10, 20},
        {100000, 100000, 168 - width, 144 - height},
        {-5, -1, 0, 0},
        {LONG_MAX, LONG_MIN, 168 - width, 0},
    };
    for (const Case& c : cases) {
        NodeScroller::ScrollTo(*scroller, c.x, c.y);
        EXPECT_EQ(box->GetHorizontalScrollOffset(), c.wantX) << c.x;
        EXPECT_EQ(box->GetVerticalScrollOffset(), c.wantY) << c.y;
        EXPECT_EQ(scroller->GetScrollArea()->GetHorizontalPosition(), c.wantX);
        EXPECT_EQ(scroller->GetScrollArea()->GetVerticalPosition(), c.wantY);
    }
    // The same position again changes nothing (no scroll is counted).
    const int32_t generation = page.GetDocument().GetPositionGeneration();
    NodeScroller::ScrollTo(*scroller, box->GetHorizontalScrollOffset(), box->GetVerticalScrollOffset());
    EXPECT_EQ(page.GetDocument().GetPositionGeneration(), generation);

    // An element that hides its overflow gets an area without bars, and no clamping.
    Node* hidden = page.Find("hidden");
    NodeScroller::ScrollTo(*hidden, 500, 7);
    ASSERT_NE(hidden->GetScrollArea(), nullptr);
    EXPECT_FALSE(hidden->GetScrollArea()->AreBarsVisible());
    EXPECT_EQ(page.Box("hidden")->GetHorizontalScrollOffset(), 500);
    EXPECT_GT(page.GetDocument().GetPositionGeneration(), generation);
    // A new layout keeps that area and its position; the scroller keeps its bars.
    page.GetDocument().Reflow(false, false);
    HeadlessPage::PumpUntil([&] { return !page.GetDocument().IsLayoutPending(); }, TestDeadline().count());
    ASSERT_NE(hidden->GetScrollArea(), nullptr);
    EXPECT_EQ(page.Box("hidden")->GetHorizontalScrollOffset(), 500);
    EXPECT_TRUE(scroller->GetScrollArea()->AreBarsVisible());
}

// The bars' messages reach the element through its document, which scrolls it and answers
// with the position it kept.
TEST(ScrollArea, WheelScrollsTheElementThroughItsDocument) {
    ScrollPage page;
    Node* automatic = page.Find("auto");
    ASSERT_TRUE(automatic && automatic->GetScrollArea());
    ScrollingArea* area = automatic->GetScrollArea();
    area->ScrollWheel(15, true);
    EXPECT_EQ(page.Box("auto")->GetVerticalScrollOffset(), 15);
    area->ScrollWheel(500, true);  // clamped by the element: 60 of content in 40
    EXPECT_EQ(page.Box("auto")->GetVerticalScrollOffset(), 20);
    EXPECT_EQ(area->GetVerticalPosition(), 20);
    area->ScrollWheel(30, false);  // no horizontal bar: nothing
    EXPECT_EQ(page.Box("auto")->GetHorizontalScrollOffset(), 0);
}
