// The tab preview's size and place, the busy indicator's steps on the virtual clock, and the
// key that closes every ordinary window.

#include "browser/toolbars/TabPreview.h"

#include <gtest/gtest.h>

#include "browser/controls/ControlClasses.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/toolbars/TabToolbar.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/DocumentSetup.h"
#include "tests/support/BrowserUI.h"

namespace {

TEST(TabPreviewGeometry, TheThumbnailKeepsThePagesProportionsWithin200) {
    struct Case {
        SInt32 w, h, thumbW, thumbH;
    };
    for (const Case c : {Case{1000, 500, 200, 100}, Case{300, 600, 100, 200}, Case{798, 548, 200, 137},
                         Case{100, 50, 200, 100}, Case{0, 50, 0, 0}}) {
        SInt32 w = -1, h = -1;
        TabPreview::ThumbnailSize(c.w, c.h, w, h);
        EXPECT_EQ(w, c.thumbW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.thumbH) << c.w << "x" << c.h;
    }
    // Under the tab's middle; flush with the window's right edge near it, never left of its left.
    EXPECT_EQ(TabPreview::PreviewLeft(300, 420, 0, 800), 260);
    EXPECT_EQ(TabPreview::PreviewLeft(680, 790, 0, 800), 600);
    EXPECT_EQ(TabPreview::PreviewLeft(8, 68, 0, 800), 0);
}

class TabPreviewTest : public BrowserUITest {};

TEST_F(TabPreviewTest, OnePreviewAtATimeUnderItsTabAndThePageGoesBackToItsPlace) {
    auto* window = BrowserWindow::OpenNewWindow(false);
    window->CreateTab(-1, true);
    window->CreateTab(-1, true);
    auto* bar = dynamic_cast<TabToolbar*>(window->FindPaneByID(TabToolbar::kPaneID));
    bar->Show();
    bar->ResizeFrameTo(496, 30, ERedraw::No);
    window->UpdatePort();
    BrowserArea* second = window->GetTab(2);
    TabPreview::ShowPreview(second, bar->GetButton(2));
    TabPreview* first = TabPreview::GetPreview();
    ASSERT_NE(first, nullptr);
    // A thumbnail 200 wide with the page view's proportions, under the tab's middle.
    SDimension32 size, page;
    first->GetFrameSize(size);
    second->GetFrameSize(page);
    EXPECT_EQ(size.width, 200);
    EXPECT_EQ(size.height, page.height * 200 / page.width);
    ASSERT_NE(first->GetThumbnail(), nullptr);
    Rect frame, tab;
    first->CalcPortFrameRect(frame);
    bar->GetButton(2)->CalcPortFrameRect(tab);
    EXPECT_EQ(frame.left, (tab.left + tab.right) / 2 - 100);
    EXPECT_EQ(frame.top, tab.bottom);
    // The tabs are as they were: the current one shown, the others hidden.
    EXPECT_TRUE(window->GetTab(1)->IsShownSelf());
    EXPECT_FALSE(second->IsShownSelf());
    EXPECT_FALSE(window->GetTab(3)->IsShownSelf());
    // Another tab's preview replaces it.
    TabPreview::ShowPreview(window->GetTab(3), bar->GetButton(3));
    ASSERT_NE(TabPreview::GetPreview(), nullptr);
    int previews = 0;
    for (LPane* pane : window->GetSubPanes()) previews += dynamic_cast<TabPreview*>(pane) != nullptr;
    EXPECT_EQ(previews, 1);
    TabPreview::HidePreview();
    EXPECT_EQ(TabPreview::GetPreview(), nullptr);
}

TEST_F(TabPreviewTest, TheBusyIndicatorStepsAtMostEverySixTicksThroughTwelvePhases) {
    LWindow* window = MakeWindow("");
    auto* busy = new BusyIndicator(5, Rect{0, 0, 16, 16}, window);
    EXPECT_TRUE(busy->IsRunning());
    EXPECT_TRUE(busy->IsIdling());
    EventRecord e{};
    e.when = 100;
    busy->SpendTime(e);
    EXPECT_EQ(busy->GetPhase(), 1);
    for (UInt32 t = 101; t <= 105; ++t) {
        e.when = t;
        busy->SpendTime(e);
    }
    EXPECT_EQ(busy->GetPhase(), 1);  // 5 ticks are not enough
    for (int step = 0; step < 11; ++step) {
        e.when += 6;
        busy->SpendTime(e);
    }
    EXPECT_EQ(busy->GetPhase(), 0);  // twelve steps: round again
    busy->Stop();
    EXPECT_FALSE(busy->IsIdling());
    EXPECT_EQ(busy->GetPhase(), 0);
    busy->Start();
    EXPECT_TRUE(busy->IsIdling());
}

TEST_F(TabPreviewTest, CommandOptionWClosesOrdinaryWindowsButNotModalOnesNorOnesWithASheet) {
    LWindow* plain = MakeWindow("");
    LWindow* parent = MakeWindow("");
    SheetWindow* sheet = SheetWindow::Create(BrowserWindow::kCloseSheet, parent, 0);
    ASSERT_NE(sheet, nullptr);
    sheet->Show();
    LWindow* modal = MakeWindow("", "wind", R"(, "attributes": "modal")");
    EventRecord key{};
    key.what = keyDown;
    key.message = 'w';
    key.modifiers = cmdKey;
    EXPECT_FALSE(CloseAllWindowsAttachment::IsCloseAllKey(key));
    key.modifiers = cmdKey | optionKey;
    key.message = 0xB7;
    ASSERT_TRUE(CloseAllWindowsAttachment::IsCloseAllKey(key));
    CloseAllWindowsAttachment attachment;
    EXPECT_FALSE(attachment.Execute(msg_KeyPress, &key));  // used: the host is not run
    const auto& left = LWindow::GetWindowList();
    EXPECT_EQ(std::find(left.begin(), left.end(), plain), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), parent), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), modal), left.end());
    key.message = 'q';
    EXPECT_TRUE(attachment.Execute(msg_KeyPress, &key));  // any other key goes on to the host
}

}  // namespace
