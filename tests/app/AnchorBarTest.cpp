// The anchor bar in the running program: a move to a fragment of the page shown (and a find
// hit, and a heading of the context menu) marks the place with a band that fades in and out
// over ten steps four ticks apart, when the setting asks for it; without the setting nothing is
// drawn. The band is read from the window's pixels on the headless display.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/PageContextMenu.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/controller/Find.h"
#include "document/tree/PictureStore.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/graphics/GrafPort.h"
#include "tests/support/ProgramInProcess.h"

namespace {

class AnchorBarTest : public ProgramInProcessTest {
protected:
    void SetUp() override {
        ProgramInProcessTest::SetUp();
        Keep(Preferences::sShowAnchors);
        Keep(Preferences::sSearchKeyword);
        Keep(Preferences::sSearchCase);
        Keep(Preferences::sSearchForward);
        Keep(Preferences::sSearchTarget);
        // A white page whose target lies two screens down, with room below it to be scrolled
        // to the view's top.
        const std::string page =
            "<html><head><title>Anchors</title></head><body style='margin:0; background:white'>"
            "<a id=top href='#target'>to the target</a><div style='height:2000px'></div>"
            "<h2 id=target style='margin:0'>The target heading</h2><p>Needle in the text.</p>"
            "<div style='height:2000px'></div></body></html>";
        mPath = mProfile.GetPath() + "/anchors.html";
        std::ofstream(mPath) << page;
        mURL = "file://localhost" + mPath;  // as the program writes a local address
        // The bar's picture is written and decoded before the user acts, so that the first
        // step already draws it.
        void* picture = Document::SetupAnchorBar();
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(WaitFor([&] { return !GetPictureStore().IsLoading(picture); }));
        ASSERT_FALSE(GetPictureStore().IsMissing(picture));

        mWindow = BrowserWindow::Open(CURL("about:blank"), true);
        ASSERT_NE(mWindow, nullptr);
        mWindow->Select();
        mTab = mWindow->GetCurrentTab();
        ASSERT_NE(mTab, nullptr);
        ASSERT_TRUE(WaitFor([&] { return mTab->GetDocument() && mTab->GetDocument()->IsLoadComplete(); }));
        // The page's timed layouts come as the clock moves on.
        mTab->Open(CURL(mURL.c_str()));
        ASSERT_TRUE(WaitFor([&] {
            Document* page = mTab->GetDocument();
            if (mTab->CountDelayedOpens() == 0 && page != nullptr && page->GetURL() != nullptr &&
                page->GetURL() == mURL && page->IsLoadComplete() && !page->IsLayoutPending())
                return true;
            mDisplay->AdvanceTicks(1);
            return false;
        }));
        mWindow->UpdatePort();  // shown, as the user sees it before acting
    }

    Document& Page() { return *mTab->GetDocument(); }

    // How blue the bluest row of the view is, as the window shows it now: the sum over the
    // row of blue less red. The page's white and its black text give 0 (its one blue link
    // lies above the places the tests scroll to).
    long Blueness() {
        mWindow->UpdatePort();
        Rect frame{};
        if (!mTab->CalcPortFrameRect(frame)) return -1;
        const GrafPort* port = mWindow->GetWindowPort();
        long most = 0;
        for (int32_t v = std::max(frame.top, 0); v < std::min(frame.bottom - 16, port->Height()); ++v) {
            long sum = 0;
            for (int32_t h = std::max(frame.left, 0); h < std::min(frame.right - 16, port->Width()); ++h) {
                const uint32_t pixel = port->GetPixel(h, v);
                sum += std::max(0, int(pixel & 0xFF) - int((pixel >> 16) & 0xFF));
            }
            most = std::max(most, sum);
        }
        return most;
    }

    // The bar's steps as they come, ticking the display's clock one tick at a time: the
    // bluest row at each step from 9 down to 1, then after the bar has gone.
    std::vector<long> WatchSteps() {
        std::vector<long> seen;
        for (SInt16 step = 9; step >= 0; --step) {
            if (!WaitFor([&] {
                    if (Page().GetAnchorBarStep() <= step) return true;
                    mDisplay->AdvanceTicks(1);
                    return false;
                }))
                break;
            EXPECT_EQ(Page().GetAnchorBarStep(), step);
            seen.push_back(Blueness());
        }
        return seen;
    }

    // The same within a rectangle of the window's port.
    long BluenessIn(const Rect& frame) {
        mWindow->UpdatePort();
        const GrafPort* port = mWindow->GetWindowPort();
        long most = 0;
        for (int32_t v = std::max(frame.top, 0); v < std::min(frame.bottom, port->Height()); ++v) {
            long sum = 0;
            for (int32_t h = std::max(frame.left, 0); h < std::min(frame.right, port->Width()); ++h) {
                const uint32_t pixel = port->GetPixel(h, v);
                sum += std::max(0, int(pixel & 0xFF) - int((pixel >> 16) & 0xFF));
            }
            most = std::max(most, sum);
        }
        return most;
    }

    SInt32 ScrollV() {
        SInt32 h = 0, v = 0;
        mTab->GetScrollPosition(h, v);
        return v;
    }

    std::string mPath, mURL;
    BrowserWindow* mWindow = nullptr;
    BrowserArea* mTab = nullptr;
};

TEST_F(AnchorBarTest, AMoveToAFragmentFadesTheBandInAndOutAtTheTarget) {
    Preferences::sShowAnchors = 1;
    mTab->Open(CURL((mURL + "#target").c_str()));
    ASSERT_TRUE(WaitFor([&] { return ScrollV() > 1000 && Page().GetAnchorBarStep() > 0; }));
    const std::vector<long> seen = WatchSteps();
    ASSERT_EQ(seen.size(), 10u);
    // Steps 9 to 1 draw fade levels 30, 60, 90, 90, 75, 60, 45, 30, 15: in, then out.
    for (size_t i = 0; i < 9; ++i) EXPECT_GT(seen[i], 0) << "step " << 9 - i;
    EXPECT_LT(seen[0], seen[1]);  // 30 < 60
    EXPECT_LT(seen[1], seen[2]);  // 60 < 90
    EXPECT_GT(seen[4], seen[5]);  // 75 > 60
    EXPECT_GT(seen[7], seen[8]);  // 30 > 15
    // Gone after the last step: the view is drawn again without it, and no step is left.
    EXPECT_EQ(seen[9], 0);
    mDisplay->AdvanceTicks(20);
    ASSERT_TRUE(WaitFor([&] { return true; }));
    EXPECT_EQ(Page().GetAnchorBarStep(), 0);
}

TEST_F(AnchorBarTest, WithoutTheSettingAMoveDrawsNoBand) {
    Preferences::sShowAnchors = 0;
    mTab->Open(CURL((mURL + "#target").c_str()));
    ASSERT_TRUE(WaitFor([&] { return ScrollV() > 1000; }));
    for (int tick = 0; tick < 60; ++tick) {
        mDisplay->AdvanceTicks(1);
        ASSERT_TRUE(WaitFor([&] { return true; }));
        ASSERT_EQ(Page().GetAnchorBarStep(), 0);
        ASSERT_EQ(Blueness(), 0) << "tick " << tick;
    }
}

TEST_F(AnchorBarTest, AFindHitAndAHeadingOfTheContextMenuStartTheBandToo) {
    Preferences::sShowAnchors = 1;
    // Find again from the program's menu: the found line is marked where the page scrolled it
    // (a sixth of the view below the top, with 16 pixels more), the band centred on it.
    const std::string words = "needle";
    Preferences::sSearchKeyword[0] = static_cast<unsigned char>(words.size());
    std::memcpy(Preferences::sSearchKeyword + 1, words.data(), words.size());
    Preferences::sSearchCase = 0;
    Preferences::sSearchForward = 1;
    Preferences::sSearchTarget = kSearchFrontWindow;
    EXPECT_TRUE(mAppObject->ProcessCommand(2001));
    ASSERT_TRUE(WaitFor([&] { return Page().GetAnchorBarStep() > 0; }));
    EXPECT_GT(ScrollV(), 1000);
    const std::vector<long> found = WatchSteps();
    ASSERT_EQ(found.size(), 10u);
    // The found word stays selected (its highlight is blue too) once the bar has gone.
    EXPECT_GT(found[2], found[9]);
    EXPECT_GT(found[8], found[9]);
    EXPECT_EQ(Page().GetAnchorBarStep(), 0);

    // The heading chosen from the context menu's headings list (its fourth item, after the
    // top, the end and a separator) is scrolled to the top and marked.
    Document& page = Page();
    page.GetBrowser()->ScrollDocument(page, 0, 0);
    const PageContextMenu::Target target = PageContextMenu::Inspect(page, page.GetBodyNode(), Point{5, 5});
    ASSERT_GE(target.headings.size(), 4u);
    PageContextMenu::Obey(target, PageContextMenu::kHeadingsListMenu, 4, 0);
    EXPECT_GT(ScrollV(), 1000);
    ASSERT_GT(Page().GetAnchorBarStep(), 0);
    const std::vector<long> heading = WatchSteps();
    ASSERT_EQ(heading.size(), 10u);
    EXPECT_GT(heading[2], heading[9]);
    EXPECT_GT(heading[8], heading[9]);
}

TEST_F(AnchorBarTest, AFragmentMoveInAnIframeScrollsTheFrameAndShowsTheBandThere) {
    Preferences::sShowAnchors = 1;
    // The iframe's page has two targets far down; the page around it is short. Its link goes
    // to the second target in the frame.
    const std::string inner = mProfile.GetPath() + "/inner.html";
    std::ofstream(inner) << "<html><body style='margin:0; background:white'><p>top of the frame</p>"
                            "<div style='height:1500px'></div><h3 id=first style='margin:0'>First</h3>"
                            "<div style='height:1500px'></div><h3 id=second style='margin:0'>Second</h3>"
                            "<div style='height:1500px'></div></body></html>";
    const std::string outer = mProfile.GetPath() + "/outer.html";
    std::ofstream(outer) << "<html><head><title>Outer</title></head><body style='margin:0; background:white'>"
                            "<a href='inner.html#second' target=f style='color:black'>go</a><br>"
                            "<iframe name=f src='inner.html#first' frameborder=0 "
                            "style='width:300px; height:200px; border:none'></iframe></body></html>";
    const std::string outerURL = "file://localhost" + outer;
    mTab->Open(CURL(outerURL.c_str()));
    Document* frame = nullptr;
    const auto loaded = [&]() {
        Document* page = mTab->GetDocument();
        if (page == nullptr || page->GetChildDocuments().empty()) return false;
        frame = page->GetChildDocuments().front();
        return frame->IsLoadComplete();
    };
    const auto frameScroll = [&]() {
        int32_t h = 0, v = 0;
        if (frame != nullptr) frame->GetScrollPosition(h, v);
        return v;
    };
    // Loaded with a fragment, the frame scrolls to its first target and marks it; the page
    // around it stays where it is.
    ASSERT_TRUE(WaitFor([&] {
        if (loaded() && frame->GetAnchorBarStep() > 0) return true;
        mDisplay->AdvanceTicks(1);
        return false;
    })) << "frame at " << frameScroll();
    EXPECT_GT(frameScroll(), 1000);
    EXPECT_EQ(ScrollV(), 0);
    // The iframe's 300 by 200 pixels below the link's line (less its own scroll bar, whose
    // thumb is blue), and the page beside it.
    Rect area{};
    ASSERT_TRUE(mTab->CalcPortFrameRect(area));
    const Rect inFrame{area.top + 20, area.left, area.top + 260, area.left + 280};
    const Rect beside{area.top, area.left + 320, area.top + 260, area.right - 16};
    EXPECT_GT(BluenessIn(inFrame), 0);
    EXPECT_EQ(BluenessIn(beside), 0);

    // Let the first band go, then follow the page's link into the frame: the frame moves to
    // the second target, and the band shows inside the frame.
    ASSERT_TRUE(WaitFor([&] {
        if (frame->GetAnchorBarStep() == 0) return true;
        mDisplay->AdvanceTicks(1);
        return false;
    }));
    EXPECT_EQ(BluenessIn(inFrame), 0);
    const SInt32 atFirst = frameScroll();
    mDisplay->PostClick(mWindow->GetDisplayWindow(), Point{area.top + 8, area.left + 6});
    ASSERT_TRUE(WaitFor([&] {
        if (frameScroll() > atFirst + 1000 && frame->GetAnchorBarStep() > 0) return true;
        mDisplay->AdvanceTicks(1);
        return false;
    })) << "frame at " << frameScroll();
    EXPECT_EQ(ScrollV(), 0);
    EXPECT_GT(BluenessIn(inFrame), 0);
    EXPECT_EQ(BluenessIn(beside), 0);
}

TEST_F(AnchorBarTest, AFrameOfAFramesetMovesToItsFragmentAndShowsTheBandThere) {
    Preferences::sShowAnchors = 1;
    const std::string inner = mProfile.GetPath() + "/framed.html";
    std::ofstream(inner) << "<html><body style='margin:0; background:white'><p>top of the frame</p>"
                            "<div style='height:1500px'></div><h3 id=first style='margin:0'>First</h3>"
                            "<div style='height:1500px'></div></body></html>";
    const std::string frameset = mProfile.GetPath() + "/frameset.html";
    std::ofstream(frameset) << "<html><head><title>Frames</title></head><frameset cols='50%,50%' border=0>"
                               "<frame name=left src='framed.html#first'><frame name=right src='about:blank'>"
                               "</frameset></html>";
    mTab->Open(CURL(("file://localhost" + frameset).c_str()));
    Document* frame = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        Document* page = mTab->GetDocument();
        frame = page != nullptr && !page->GetChildDocuments().empty() ? page->GetChildDocuments().front() : nullptr;
        if (frame != nullptr && frame->IsLoadComplete() && frame->GetAnchorBarStep() > 0) return true;
        mDisplay->AdvanceTicks(1);
        return false;
    }));
    int32_t h = 0, v = 0;
    frame->GetScrollPosition(h, v);
    EXPECT_GT(v, 1000);
    // The band lies in the left frame only.
    Rect area{};
    ASSERT_TRUE(mTab->CalcPortFrameRect(area));
    const int32_t middle = (area.left + area.right) / 2;
    EXPECT_GT(BluenessIn(Rect{area.top, area.left, area.bottom, middle - 20}), 0);
    EXPECT_EQ(BluenessIn(Rect{area.top, middle + 4, area.bottom, area.right - 16}), 0);
}

}  // namespace
