// The tab bar of a browser window on the headless display: button geometry, the tab menu and
// what it removes, the busy ring's steps on the virtual clock, clicks on tabs and close boxes,
// and a link dropped on a tab.

#include "browser/toolbars/TabToolbar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browser/controls/ControlClasses.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/UTF.h"
#include "platform/views/UMenuTracking.h"
#include "tests/support/BrowserUI.h"

namespace {

class TabBarTest : public BrowserUITest {
protected:
    void SetUp() override {
        BrowserUITest::SetUp();
        Keep(Preferences::sUseTabs) = 1;
        Keep(Preferences::sContextDelay);
    }

    // A browser window with inTabs tabs, its bar shown across the top above the pages.
    BrowserWindow* WindowWithTabs(int inTabs) {
        BrowserWindow* window = OpenBrowserWindow();
        for (int i = 1; i < inTabs; ++i) window->CreateTab(-1, true);
        TabToolbar* bar = Bar(window);
        bar->Show();
        LPane* content = window->FindPaneByID(BrowserWindow::kContentPane);
        const SInt32 below = bar->GetFrameInSuper().bottom - 1;
        content->MoveBy(0, below, ERedraw::No);
        content->ResizeFrameBy(0, -below, ERedraw::No);
        window->Refresh();
        window->UpdatePort();
        return window;
    }
    static TabToolbar* Bar(BrowserWindow* w) { return dynamic_cast<TabToolbar*>(w->FindPaneByID(TabToolbar::kPaneID)); }
    // A port point inside a pane, inH and inV from its top-left.
    static Point PortPoint(LPane* inPane, SInt32 inH, SInt32 inV) {
        Rect frame;
        inPane->CalcPortFrameRect(frame);
        return Point{frame.top + inV, frame.left + inH};
    }
};

std::vector<CommandT> Commands(const LMenu& menu) {
    std::vector<CommandT> commands;
    for (SInt16 i = 1; i <= menu.CountItems(); ++i)
        commands.push_back(menu.GetItem(i)->IsSeparator() ? 0 : menu.GetItem(i)->command);
    return commands;
}

TEST(TabLayout, ButtonsShareTheBarBetweenThirtyAndThreeHundredFiftyPixels) {
    struct Case {
        SInt32 bar, count, width;
    };
    for (const Case c : {Case{496, 4, 120}, Case{1000, 2, 350}, Case{496, 40, 30}, Case{100, 1, 84}}) {
        SCOPED_TRACE(std::to_string(c.bar) + " / " + std::to_string(c.count));
        EXPECT_EQ(TabLayout::ButtonWidth(c.bar, c.count), c.width);
    }
    EXPECT_EQ(TabLayout::ButtonWidth(496, 0), 0);
}

TEST_F(TabBarTest, FourTabsInABar496WideGetButtons120WideAndFortyOverflow) {
    BrowserWindow* window = WindowWithTabs(4);
    TabToolbar* bar = Bar(window);
    ASSERT_NE(bar, nullptr);
    bar->ResizeFrameTo(496, 30, ERedraw::No);
    ASSERT_EQ(bar->CountButtons(), 4);
    const SInt32 lefts[] = {8, 128, 248, 368};
    for (int i = 1; i <= 4; ++i) {
        const Rect frame = bar->GetButton(i)->GetFrameInSuper();
        EXPECT_EQ(frame.left, lefts[i - 1]);
        EXPECT_EQ(frame.right - frame.left, 120);
        EXPECT_EQ(frame.top, 6);
        EXPECT_EQ(frame.bottom - frame.top, 20);
        const Rect close = bar->GetCloseBox(i)->GetFrameInSuper();
        EXPECT_EQ(close.left, lefts[i - 1] + 3);
        EXPECT_EQ(close.top, 8);
        EXPECT_TRUE(bar->GetButton(i)->IsVisible());
        EXPECT_EQ(bar->GetButton(i)->GetValue(), i == 1 ? 1 : 0);  // the first tab is current
    }
    // Forty tabs: 30 pixels each; a button whose middle lies beyond 496 hides with its box.
    for (int i = 4; i < 40; ++i) window->CreateTab(-1, true);
    ASSERT_EQ(bar->CountButtons(), 40);
    for (int i = 1; i <= 40; ++i) {
        SCOPED_TRACE(i);
        const bool shown = 8 + (i - 1) * 30 + 15 <= 496;
        EXPECT_EQ(bar->GetButton(i)->GetFrameInSuper().right - bar->GetButton(i)->GetFrameInSuper().left, 30);
        EXPECT_EQ(bar->GetButton(i)->IsVisible(), shown);
        EXPECT_EQ(bar->GetCloseBox(i)->IsVisible(), shown);
    }
    // Closing tabs rebuilds the bar with the window's order.
    window->DeleteTab(1);
    EXPECT_EQ(bar->CountButtons(), 39);
    EXPECT_EQ(bar->GetButton(1)->GetArea(), window->GetTab(1));
    EXPECT_EQ(bar->GetButton(1)->GetValue(), 1);
}

TEST(TabMenu, ItemsGoAsTheClickAndTheNumberOfTabsSay) {
    const std::vector<CommandT> all = {cmd_NewTab,
                                       0,
                                       cmd_CloseTabAt,
                                       cmd_KeepOnlyTab,
                                       cmd_TabIntoWindow,
                                       cmd_TabIntoWindowBehind,
                                       cmd_BookmarkTab,
                                       0,
                                       cmd_AllTabsIntoWindows,
                                       cmd_AllTabsIntoWindowsBehind,
                                       cmd_BookmarkAllTabs};
    std::vector<CommandT> singleTab = all;
    singleTab.erase(singleTab.begin() + 3);
    const std::vector<CommandT> bar = {cmd_NewTab, 0, cmd_AllTabsIntoWindows, cmd_AllTabsIntoWindowsBehind,
                                       cmd_BookmarkAllTabs};
    struct Case {
        const char* name;
        bool forButton;
        int count;
        std::vector<CommandT> commands;
    };
    const Case cases[] = {
        {"a tab of several", true, 3, all},
        {"the only tab: no keeping it alone", true, 1, singleTab},
        {"the bar itself: no commands for one tab", false, 3, bar},
        {"an empty bar: only a new tab", false, 0, {cmd_NewTab}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Commands(*TabToolbar::MakeTabMenu(c.forButton, c.count)), c.commands);
    }
    SInt32 param = -1;
    EXPECT_TRUE(TabToolbar::CommandParameter(cmd_KeepOnlyTab, 3, param));
    EXPECT_EQ(param, 3);
    EXPECT_TRUE(TabToolbar::CommandParameter(cmd_BookmarkAllTabs, 3, param));
    EXPECT_EQ(param, 0);
    EXPECT_FALSE(TabToolbar::CommandParameter(cmd_CloseTab, 3, param));
}

TEST(TabPress, TheMenuOpensOnlyForAPressHeldStillForTheDelay) {
    EXPECT_EQ(TabPressTracker::MenuDelay(8), 48u);
    EXPECT_EQ(TabPressTracker::MenuDelay(0), 6u);
    TabPressTracker still(Point{10, 10}, 1000, 48);
    EXPECT_EQ(still.Next(Point{11, 12}, 1047), TabPressTracker::Step::kContinue);  // 2 pixels: still
    EXPECT_EQ(still.Next(Point{11, 12}, 1048), TabPressTracker::Step::kOpenMenu);
    TabPressTracker moved(Point{10, 10}, 1000, 48);
    EXPECT_EQ(moved.Next(Point{10, 13}, 1010), TabPressTracker::Step::kContinue);  // 3 pixels away
    EXPECT_EQ(moved.Next(Point{10, 10}, 1100), TabPressTracker::Step::kContinue);  // back: stays given up
    EXPECT_TRUE(moved.MovedAway());
}

TEST_F(TabBarTest, ClickingATabSelectsItAndItsCloseBoxClosesIt) {
    BrowserWindow* window = WindowWithTabs(3);
    TabToolbar* bar = Bar(window);
    BrowserArea* third = window->GetTab(3);
    // A click in the middle of the third button.
    const Point middle = PortPoint(bar->GetButton(3), 60, 10);
    Click(window, middle.h, middle.v);
    RunPending();
    EXPECT_EQ(window->GetCurrentIndex(), 3);
    EXPECT_EQ(bar->GetButton(3)->GetValue(), 1);
    EXPECT_EQ(bar->GetButton(1)->GetValue(), 0);
    // The second tab's close box: the tab goes, the bar follows, the page of tab 3 stays current.
    const Point box = PortPoint(bar->GetCloseBox(2), 8, 8);
    Click(window, box.h, box.v);
    RunPending();
    EXPECT_EQ(window->CountTabs(), 2);
    EXPECT_EQ(window->GetCurrentTab(), third);
    ASSERT_EQ(bar->CountButtons(), 2);
    EXPECT_EQ(bar->GetButton(2)->GetArea(), third);
    EXPECT_EQ(bar->GetButton(2)->GetValue(), 1);
}

TEST_F(TabBarTest, ControlClickOpensTheTabMenuWhoseCommandReachesTheWindow) {
    BrowserWindow* window = WindowWithTabs(3);
    TabToolbar* bar = Bar(window);
    BrowserArea* first = window->GetTab(1);
    // Control-click on tab 2, then the keyboard: down past "Help", "New Tab" to "Close Tab".
    const Point where = PortPoint(bar->GetButton(2), 60, 10);
    mDisplay->PostEvent(DisplayEvent{DisplayEventKind::MouseDown, window->GetDisplayWindow(), where, kControlKeyMask});
    for (int i = 0; i < 3; ++i) Key(window, kKeyDownArrow);
    Key(window, kKeyReturn);
    mDisplay->PostEvent(DisplayEvent{DisplayEventKind::MouseUp, window->GetDisplayWindow(), where, kControlKeyMask});
    RunPending();
    EXPECT_EQ(window->CountTabs(), 2);
    EXPECT_EQ(window->GetCurrentTab(), first);  // the tab clicked went, not the current one
    EXPECT_EQ(bar->CountButtons(), 2);
}

TEST_F(TabBarTest, TheBusyRingStepsEveryTenTicksAndTheAreaIsAskedEvery200) {
    BrowserWindow* window = WindowWithTabs(2);
    TabButton* button = Bar(window)->GetButton(2);
    BrowserArea* area = window->GetTab(2);
    EventRecord e{};
    e.when = 1000;
    button->SpendTime(e);  // the first step looks at the area: idle
    EXPECT_FALSE(button->IsBusyShown());
    area->Open(CURL(TitledPage("slow", "Slow").c_str()));  // queued: the area is busy, and says nothing
    ASSERT_TRUE(area->IsBusy());
    SInt16 phase = button->GetBusyPhase();
    for (UInt32 t = 1005; t < 1200; t += 5) {
        e.when = t;
        button->SpendTime(e);
        if (t % 10 == 0) phase = SInt16((phase + 1) % 8);
        EXPECT_EQ(button->GetBusyPhase(), phase) << t;
        EXPECT_FALSE(button->IsBusyShown()) << t;
    }
    e.when = 1200;
    button->SpendTime(e);
    EXPECT_TRUE(button->IsBusyShown());
    EXPECT_EQ(button->GetBusyPhase(), 0);  // a change of state starts the ring over
    // The dots: the lit one darkest, the three behind it fading, the rest light.
    const int shades[8] = {10, 5, 5, 5, 5, 7, 8, 9};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(TabButton::BusyDotShade(k, 0, false), shades[k]) << k;
    EXPECT_EQ(TabButton::BusyDotShade(3, 3, true), 14);
    EXPECT_EQ(TabButton::BusyDot(2, 100, 50), (Point{50, 104}));
    // Loaded: the ring stops at the latest when the area is asked again, and the title
    // follows the page.
    ASSERT_TRUE(PumpUntil([&] { return !area->IsBusy(); }));
    mClock.AdvanceTicks(TabButton::kBusyCheckTicks + 1);
    ASSERT_TRUE(PumpUntil([&] { return !button->IsBusyShown(); }));
    EXPECT_EQ(UTF16ToUTF8(button->GetTitle()), "Slow");
}

TEST_F(TabBarTest, AnUntitledPageShowsItsAddressAsTheTabTitle) {
    BrowserWindow* window = WindowWithTabs(2);
    const std::filesystem::path path = mDir / "plain.txt";
    std::ofstream(path) << "no title here";
    const std::string url = "file://" + path.string();
    window->GetTab(2)->Open(CURL(url.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !window->GetTab(2)->IsBusy(); }));
    // The button sees the load end at its next look at the area.
    mClock.AdvanceTicks(TabButton::kBusyCheckTicks + 1);
    TabButton* button = Bar(window)->GetButton(2);
    EXPECT_TRUE(PumpUntil([&] { return !button->IsBusyShown(); }));
    EXPECT_EQ(UTF16ToUTF8(button->GetTitle()), window->GetTab(2)->GetDocument()->GetURL());
    EXPECT_NE(UTF16ToUTF8(button->GetTitle()).find("plain.txt"), std::string::npos);
}

TEST_F(TabBarTest, ALinkDroppedOnABackgroundTabLoadsThereWithoutSelectingIt) {
    BrowserWindow* window = WindowWithTabs(2);
    TabButton* button = Bar(window)->GetButton(2);
    const std::string url = TitledPage("dropped", "Dropped");
    EventRecord down{};
    down.what = mouseDown;
    LDragTask drag(down);
    drag.AddFlavor(1, kFlavorTypeURL, url.data(), Size(url.size()));
    drag.AddFlavor(1, kFlavorTypeText, url.data(), Size(url.size()));
    ASSERT_TRUE(button->ItemIsAcceptable(&drag, 1));
    Rect bounds{};
    button->ReceiveDragItem(&drag, 0, 1, bounds);
    // The tab may show not busy before the drop's load has begun: wait for the page itself.
    ASSERT_TRUE(PumpUntil([&] {
        Document* document = window->GetTab(2)->GetDocument();
        return !window->GetTab(2)->IsBusy() && document && UTF16ToUTF8(document->GetTitle()) == "Dropped";
    })) << "the dropped link's page never finished loading in the tab";
    EXPECT_EQ(window->GetCurrentIndex(), 1);
    // Something that is no link is refused.
    LDragTask other(down);
    other.AddFlavor(1, FOUR_CHAR_CODE("PICT"), "x", 1);
    EXPECT_FALSE(button->ItemIsAcceptable(&other, 1));
}

}  // namespace
