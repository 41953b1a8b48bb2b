// Frameset pages in the page view on the headless display: each frame's page loads into a view
// of its own in its cell and is drawn there; borders are dragged with the mouse (unless a
// neighbour is noresize); a link with a target loads in the frame of that name.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "browser/page/BrowserArea.h"
#include "browser/page/FramesetViews.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "document/layout/ScrollingArea.h"
#include "document/tree/NodeFrame.h"
#include "document/tree/NodeObject.h"
#include "platform/graphics/GrafPort.h"
#include "tests/support/BrowserUI.h"

namespace frameset_view_test {

constexpr SInt32 kWidth = 400, kHeight = 300;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kYellow = 0xFFFFFF00u;

std::string Page(const std::string& colour, const std::string& body = "") {
    return "<html><body style=\"margin:0;background:" + colour + "\">" + body + "</body></html>";
}

class FramesetViewTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        OpenArea(kWidth, kHeight);
        Write("left.html", Page("#f00",
                                "<a href=\"third.html\" target=\"right\" style=\"display:block;height:40px;"
                                "background:#ff0\">Third</a>"));
        Write("right.html", Page("#0f0"));
        Write("third.html", Page("#00f"));
    }

    // Opens a frameset page and waits until it and every frame have loaded and been laid out.
    void Load(const std::string& frameset) {
        mArea->Open(CURL(Write("frameset.html", frameset).c_str()));
        Document& page = *mArea->GetDocument();
        ASSERT_TRUE(WaitUntil([&] {
            if (page.GetFrameNode() == nullptr || !page.IsLoadComplete()) return false;
            for (short n = 1; n <= page.CountFrames(); ++n) {
                Document* frame = page.GetFrame(n);
                if (frame != nullptr && (!frame->IsLoadComplete() || frame->IsLayoutPending())) return false;
            }
            return true;
        }));
        mWindow->UpdatePort();
    }

    FrameView* View(short n) const { return mArea->GetFrameView(mArea->GetDocument()->GetFrameNode(n)); }
    // A frame's view in the window's coordinates.
    Rect PortFrame(short n) const {
        Rect r{};
        if (FrameView* view = View(n)) view->CalcPortFrameRect(r);
        return r;
    }
    uint32_t Pixel(SInt32 h, SInt32 v) const { return mWindow->GetWindowPort()->GetPixel(h, v); }
    std::string URLOf(short n) const {
        Document* frame = mArea->GetDocument()->GetFrame(n);
        const char* url = frame != nullptr ? frame->GetDocumentURL().GetURL() : nullptr;
        return url != nullptr ? url : "";
    }
};

const char* const kTwoColumns =
    "<html><frameset cols=\"100,*\"><frame name=\"left\" src=\"left.html\" marginwidth=\"0\" marginheight=\"0\">"
    "<frame name=\"right\" src=\"right.html\" marginwidth=\"0\" marginheight=\"0\"></frameset></html>";

TEST_F(FramesetViewTest, EachFrameLoadsAndDrawsInItsCell) {
    Load(kTwoColumns);
    ASSERT_EQ(mArea->GetDocument()->CountFrames(), 2);
    EXPECT_NE(URLOf(1).find("left.html"), std::string::npos);
    EXPECT_NE(URLOf(2).find("right.html"), std::string::npos);
    // 100 pixels, a border of 4, the rest; each bordered frame 1 pixel inside its cell, except at
    // the window's top and bottom edges.
    EXPECT_EQ(PortFrame(1), (Rect{0, 1, kHeight, 99}));
    EXPECT_EQ(PortFrame(2), (Rect{0, 105, kHeight, kWidth - 1}));
    // Each frame's page is laid out in its own width.
    SInt32 width = 0, height = 0;
    View(2)->GetViewSize(width, height);
    EXPECT_EQ(width, kWidth - 1 - 105);
    EXPECT_EQ(Pixel(50, 10), kYellow);  // the link at the top of the left frame
    EXPECT_EQ(Pixel(50, 200), kRed);
    EXPECT_EQ(Pixel(250, 200), kGreen);
    EXPECT_EQ(Pixel(0, 200), 0xFF666666u);  // the left cell's frame line
}

TEST_F(FramesetViewTest, DraggingTheBorderMovesTheEdgeBetweenTheFrames) {
    Load(kTwoColumns);
    Drag(mWindow, Point{150, 102}, Point{150, 162});
    RunPending();
    EXPECT_EQ(PortFrame(1), (Rect{0, 1, kHeight, 159}));
    EXPECT_EQ(PortFrame(2), (Rect{0, 165, kHeight, kWidth - 1}));
    mWindow->UpdatePort();
    EXPECT_EQ(Pixel(150, 200), kRed);
    EXPECT_EQ(Pixel(170, 200), kGreen);
    // Far to the left: the left frame shrinks to nothing and no further.
    Drag(mWindow, Point{150, 162}, Point{150, -200});
    RunPending();
    EXPECT_EQ(PortFrame(2).left, 5);
    mWindow->UpdatePort();
    EXPECT_NE(Pixel(1, 200), kRed);
}

TEST_F(FramesetViewTest, NoresizeFrameFixesItsBorders) {
    Load(
        "<html><frameset cols=\"100,*\"><frame src=\"left.html\" noresize><frame "
        "src=\"right.html\"></frameset></html>");
    Drag(mWindow, Point{150, 102}, Point{150, 162});
    RunPending();
    EXPECT_EQ(PortFrame(1), (Rect{0, 1, kHeight, 99}));
    EXPECT_EQ(PortFrame(2), (Rect{0, 105, kHeight, kWidth - 1}));
}

TEST_F(FramesetViewTest, LinkWithATargetLoadsInTheNamedFrame) {
    Load(kTwoColumns);
    Click(mWindow, 50, 10);
    RunPending();
    ASSERT_TRUE(WaitUntil([&] { return URLOf(2).find("third.html") != std::string::npos && !mArea->IsBusy(); }));
    EXPECT_NE(URLOf(1).find("left.html"), std::string::npos);
    ASSERT_TRUE(WaitUntil([&] {
        mWindow->UpdatePort();
        return Pixel(250, 200) == kBlue;
    }));
    EXPECT_EQ(Pixel(50, 200), kRed);
}

TEST_F(FramesetViewTest, KeysGoToTheFrameClickedLast) {
    Write("left.html", Page("#f00",
                            "<a href=\"third.html\" target=\"right\" accesskey=\"t\">Third</a>"
                            "<p style=\"height:2000px\">Tall</p>"));
    Load(kTwoColumns);
    // The left frame's page is taller than its cell: it has a bar of its own, the right one none.
    EXPECT_TRUE(View(1)->GetScrollBars().HasVerticalBar());
    EXPECT_FALSE(View(2)->GetScrollBars().HasVerticalBar());
    Click(mWindow, 50, 250);
    RunPending();
    Key(mWindow, kKeyPageDown);
    RunPending();
    SInt32 h = 0, v = 0;
    View(1)->GetScrollPosition(h, v);
    EXPECT_EQ(v, kHeight - 16);
    // Control and the access key of the focused frame's link: the link is followed into its target.
    Key(mWindow, 't', kControlKeyMask);
    RunPending();
    EXPECT_TRUE(WaitUntil([&] { return URLOf(2).find("third.html") != std::string::npos; }));
}

TEST_F(FramesetViewTest, RowsNestedColumnsAndGridCells) {
    Write("a.html", Page("#f00"));
    Write("b.html", Page("#0f0"));
    Write("c.html", Page("#00f"));
    // Two rows without borders; the second holds two columns of its own.
    Load(
        "<html><frameset rows=\"25%,*\" frameborder=\"0\"><frame src=\"a.html\">"
        "<frameset cols=\"*,*\" frameborder=\"0\"><frame src=\"b.html\"><frame src=\"c.html\"></frameset>"
        "</frameset></html>");
    EXPECT_EQ(PortFrame(1), (Rect{0, 0, 75, kWidth}));
    // Frames of a nested frameset reach 1 pixel past the window's sides.
    EXPECT_EQ(PortFrame(2), (Rect{75, -1, kHeight, 200}));
    EXPECT_EQ(PortFrame(3), (Rect{75, 200, kHeight, kWidth + 1}));
    EXPECT_EQ(Pixel(100, 40), kRed);
    EXPECT_EQ(Pixel(100, 200), kGreen);
    EXPECT_EQ(Pixel(300, 200), kBlue);
}

TEST_F(FramesetViewTest, BordersOfAGridCannotBeDragged) {
    Load(
        "<html><frameset rows=\"*,*\" cols=\"*,*\"><frame src=\"left.html\"><frame src=\"right.html\">"
        "<frame src=\"right.html\"><frame src=\"left.html\"></frameset></html>");
    const Rect before = PortFrame(1);
    EXPECT_EQ(before.right, (kWidth - 4) / 2 - 1);
    Drag(mWindow, Point{50, (kWidth - 4) / 2 + 2}, Point{50, 300});
    RunPending();
    EXPECT_EQ(PortFrame(1), before);
}

TEST_F(FramesetViewTest, ResizingThePageViewLaysTheCellsOutAgain) {
    Load("<html><frameset cols=\"50%,*\"><frame src=\"left.html\"><frame src=\"right.html\"></frameset></html>");
    EXPECT_EQ(PortFrame(1).right, 198 - 1);
    mArea->ResizeFrameBy(-100, 0, ERedraw::Yes);
    // 296 less the 4 of the border: 148 each.
    EXPECT_EQ(PortFrame(1).right, 148 - 1);
    EXPECT_EQ(PortFrame(2).left, 152 + 1);
}

TEST_F(FramesetViewTest, APageWithoutFramesetHidesTheFramesOfThePageBefore) {
    Load(kTwoColumns);
    FrameView* right = View(2);
    ASSERT_NE(right, nullptr);
    mArea->Open(CURL(Write("plain.html", Page("#00f")).c_str()));
    ASSERT_TRUE(WaitUntil([&] {
        Document& page = *mArea->GetDocument();
        return page.GetFrameNode() == nullptr && page.IsLoadComplete() && !page.IsLayoutPending();
    }));
    mWindow->UpdatePort();
    EXPECT_EQ(mArea->GetDocument()->CountFrames(), 0);
    EXPECT_EQ(Pixel(50, 200), kBlue);
    EXPECT_EQ(Pixel(300, 200), kBlue);
}

TEST_F(FramesetViewTest, TheWheelOverAScrollingBoxOrAnIframeInAFrameMovesThatFirst) {
    Write("inner.html", Page("#0f0", "<div style=\"height:3000px\"></div>"));
    Write("left.html", Page("#f00",
                            "<div id=\"box\" style=\"overflow:auto;height:100px\"><div style=\"height:1000px\">"
                            "</div></div><iframe id=\"nested\" src=\"inner.html\" style=\"height:100px\">"
                            "</iframe><p style=\"height:2000px\">Tall</p>"));
    Load(
        "<html><frameset cols=\"200,*\"><frame name=\"left\" src=\"left.html\" marginwidth=\"0\" marginheight=\"0\">"
        "<frame name=\"right\" src=\"right.html\"></frameset></html>");
    Document& frame = *mArea->GetDocument()->GetFrame(1);
    auto byID = [&](const char16_t* id) { return frame.GetElementByIDOnly(reinterpret_cast<const UniChar*>(id)); };
    ASSERT_TRUE(WaitUntil([&] {
        auto* iframe = dynamic_cast<NodeObject*>(byID(u"nested"));
        auto* inner = iframe != nullptr ? static_cast<Document*>(iframe->GetHTMLDocument()) : nullptr;
        return inner != nullptr && inner->IsLoadComplete() && !inner->IsLayoutPending() &&
               iframe->GetNestedScrollArea() != nullptr;
    }));
    mWindow->UpdatePort();
    ScrollingArea* box = byID(u"box")->GetScrollArea();
    ScrollingArea* nested = dynamic_cast<NodeObject*>(byID(u"nested"))->GetNestedScrollArea();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(nested, nullptr);
    auto frameTop = [&] {
        SInt32 h = 0, v = 0;
        View(1)->GetScrollPosition(h, v);
        return v;
    };
    const Rect cell = PortFrame(1);
    // Over the box: the box moves, the frame stays.
    Wheel(mWindow, Point{cell.top + 50, cell.left + 50}, 1);
    RunPending();
    EXPECT_GT(box->GetVerticalPosition(), 0);
    EXPECT_EQ(frameTop(), 0);
    // Over the iframe: its page moves in its box.
    Wheel(mWindow, Point{cell.top + 150, cell.left + 50}, 1);
    RunPending();
    EXPECT_GT(nested->GetVerticalPosition(), 0);
    EXPECT_EQ(frameTop(), 0);
    // Over the rest of the page: the frame scrolls.
    Wheel(mWindow, Point{cell.top + 250, cell.left + 50}, 1);
    RunPending();
    EXPECT_GT(frameTop(), 0);
}

}  // namespace frameset_view_test
