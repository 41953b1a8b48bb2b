// The application's commands (effect, enabled, mark), the key table, and the menu bar of a
// browser window opened by mouse and by key, on the headless display.

#include <gtest/gtest.h>

#include <memory>

#include "app/shell/AppCommands.h"
#include "app/shell/AppMenus.h"
#include "app/shell/CPPStarterApp.h"
#include "browser/controls/AboutPanes.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/views/LMenuBarView.h"
#include "platform/views/UMenuTracking.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"

namespace {

// A window that keeps the messages it is sent, standing for a browser window (id 1200) or
// any other.
class MessageSpyWindow : public LWindow {
public:
    MessageSpyWindow(PaneIDT inID) : LWindow(Rect{100, 100, 300, 300}, "spy") {
        SetPaneID(inID);
        Show();
    }
    bool ObeyCommand(CommandT inCommand, void*) override {
        heard.push_back(inCommand);
        return true;
    }
    std::vector<CommandT> heard;
};

class AppCommandsTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();
        mLoading = std::make_unique<PageLoadingScope>();
        WindowManager::Clear();
        mAppObject = std::make_unique<CPPStarterApp>(*mEvents);
    }
    void TearDown() override {
        mAppObject.reset();
        mLoading.reset();
        HeadlessUITest::TearDown();
    }
    AppCommandStatus Status(CommandT inCommand) {
        AppCommandStatus status;
        Str255 name = {0};
        mAppObject->ProcessCommandStatus(inCommand, status.enabled, status.usesMark, status.mark, name);
        return status;
    }
    void RunLoop() {
        for (int i = 0; i < 1000 && mDisplay->PendingEvents() > 0; ++i) mAppObject->ProcessNextEvent();
    }
    // The middle of a menu title in the window's menu bar.
    Point TitleOf(BrowserWindow& inWindow, ResIDT inMenuID) {
        auto* bar = dynamic_cast<LMenuBarView*>(inWindow.FindPaneByID(150));
        EXPECT_NE(bar, nullptr);
        Rect title{};
        for (SInt16 h = 0; bar && h < 800; h += 2) {
            LMenu* menu = bar->MenuAt(Point{5, h}, &title);
            if (menu && menu->GetMenuID() == inMenuID) return Point{11, SInt16((title.left + title.right) / 2)};
        }
        ADD_FAILURE() << "no title for menu " << inMenuID;
        return Point{};
    }

    TemporaryProfile mProfile;
    std::unique_ptr<PageLoadingScope> mLoading;
    std::unique_ptr<CPPStarterApp> mAppObject;
};

TEST_F(AppCommandsTest, SwitchesFlipTheirSettingAndShowItAsTheirMark) {
    struct Case {
        CommandT command;
        UInt8* flag;
    };
    const Case cases[] = {
        {1009, &Preferences::sPrefetch},     {1020, &Preferences::sSaveAllWindows},
        {5001, &Preferences::sTBURL},        {5004, &Preferences::sEmbed.mShowImages},
        {5005, &Preferences::sFilterManager}, {5009, &Preferences::sCheckFile},
        {5012, &Preferences::sTBFavorites},  {5013, &Preferences::sTBLINK},
        {5019, &Preferences::sScript.mRunScripts}, {5024, &Preferences::sTBStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const UInt8 saved = *c.flag;  // later tests of this program keep the setting
        *c.flag = 0;
        EXPECT_EQ(Status(c.command).mark, 0);
        EXPECT_TRUE(Status(c.command).usesMark);
        EXPECT_TRUE(mAppObject->ProcessCommand(c.command));
        EXPECT_EQ(*c.flag, 1);
        EXPECT_EQ(Status(c.command).mark, kCheckMarkChar);
        mAppObject->ProcessCommand(c.command);
        EXPECT_EQ(*c.flag, 0);
        *c.flag = saved;
    }
    // Prefetching needs a disk cache.
    const SInt32 cacheSize = Preferences::sCacheSize;
    Preferences::sCacheSize = 0;
    EXPECT_FALSE(Status(1009).enabled);
    Preferences::sCacheSize = cacheSize;
    EXPECT_TRUE(Status(1009).enabled);
    // No page is watched for changes: the switch is shown, grey.
    EXPECT_FALSE(Status(5009).enabled);
}

TEST_F(AppCommandsTest, NavigationToolbarAndToolbarColours) {
    // Hiding adds 3 to the toolbar style and showing takes it off again.
    Preferences::sToolBar = 1;
    EXPECT_EQ(Status(5000).mark, kCheckMarkChar);
    mAppObject->ProcessCommand(5000);
    EXPECT_EQ(Preferences::sToolBar, 4);
    EXPECT_EQ(Status(5000).mark, 0);
    mAppObject->ProcessCommand(5000);
    EXPECT_EQ(Preferences::sToolBar, 1);

    for (CommandT command = 9101; command <= 9109; ++command) {
        SCOPED_TRACE(command);
        mAppObject->ProcessCommand(command);
        EXPECT_EQ(Preferences::sToolbarColor, command - 9101);
        const AppCommandStatus status = Status(command);
        EXPECT_TRUE(status.enabled);
        EXPECT_EQ(status.usesMark, command != 9109);  // the last colour shows no mark
        if (command != 9109) EXPECT_EQ(status.mark, kCheckMarkChar);
    }
    Preferences::sToolbarColor = 0;
    EXPECT_EQ(Status(9102).mark, 0);
}

TEST_F(AppCommandsTest, BroadcastsReachTheWindowsTheyAreFor) {
    auto* browser = new MessageSpyWindow(BrowserWindow::kWindowID);
    auto* other = new MessageSpyWindow(133);
    // Scripts switched on: browser windows are told; switched off: nobody.
    Preferences::sScript.mRunScripts = 0;
    mAppObject->ProcessCommand(5019);
    EXPECT_EQ(browser->heard, std::vector<CommandT>{9988});
    browser->heard.clear();
    mAppObject->ProcessCommand(5019);
    EXPECT_TRUE(browser->heard.empty());
    // A toolbar switch redraws the browser windows' toolbars; 9994 goes to every window.
    mAppObject->ProcessCommand(5012);
    mAppObject->ProcessCommand(9103);
    EXPECT_EQ(browser->heard, (std::vector<CommandT>{40001, 9994}));
    EXPECT_EQ(other->heard, std::vector<CommandT>{9994});
    delete browser;
    delete other;
    Preferences::sScript.mRunScripts = 1;
    Preferences::sToolbarColor = 0;
}

TEST_F(AppCommandsTest, NewTabWithoutABrowserWindowOpensOneEvenWithTabsOff) {
    Preferences::sUseTabs = 0;
    EXPECT_FALSE(Status(1010).enabled);
    EXPECT_TRUE(mAppObject->ProcessCommand(1010));
    EXPECT_NE(BrowserWindow::GetTopBrowser(), nullptr);
    Preferences::sUseTabs = 1;
    EXPECT_TRUE(Status(1010).enabled);
    // Commands posted by code do nothing without their parameter, and are still handled.
    EXPECT_TRUE(mAppObject->ProcessCommand(9997, nullptr));
    EXPECT_TRUE(mAppObject->ProcessCommand(9992, nullptr));
    // Home with no home page set: disabled, and nothing opens.
    EXPECT_EQ(Status(3000).enabled, Preferences::HomePage() != nullptr);
    // Numbers without a row go to the framework, which takes nothing.
    EXPECT_FALSE(mAppObject->ProcessCommand(4711));
    EXPECT_EQ(FindAppCommand(4711), nullptr);
}

TEST_F(AppCommandsTest, KeysReachTheirCommandsThroughTheMenuBar) {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        char key;
        EventModifiers modifiers;
        CommandT command;
    };
    const Case cases[] = {
        {'W', cmdKey, 4},                     // close the window
        {'W', cmdKey | shiftKey, 1014},       // close the tab
        {'S', cmdKey | shiftKey, 1021},       // save the session
        {'H', cmdKey | shiftKey, 3000},       // home
        {'H', cmdKey, 3002},                  // history
        {'K', cmdKey, cmd_Nothing},           // search lost its key to the table
        {'1', cmdKey | optionKey, 6008},      // next tab
        {'7', cmdKey | optionKey, 6009},      // previous tab
        {'Y', cmdKey | shiftKey, 5004},       // images
        {'D', cmdKey, 4009},                  // bookmark with its dialog
        {'D', cmdKey | shiftKey, 4000},       // bookmark at once
        {'Q', cmdKey, 10},                    // quit
        {'T', cmdKey, 1010},                  // new tab
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.modifiers);
        EventRecord event{};
        event.what = keyDown;
        event.message = uintptr_t(c.key);
        event.modifiers = c.modifiers;
        EXPECT_EQ(bar->FindKeyCommand(event), c.command);
    }
}

TEST_F(AppCommandsTest, CtrlWClosesTheTabOnlyWhereTheSettingAndTheFrontWindowSaySo) {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    ASSERT_NE(bar, nullptr);
    const UInt8 savedTabs = Preferences::sUseTabs, savedCmdW = Preferences::sCmdWClosesTab;
    auto commandOf = [&](EventModifiers inModifiers) {
        EventRecord event{};
        event.what = keyDown;
        event.message = uintptr_t('W');
        event.modifiers = inModifiers;
        return bar->FindKeyCommand(event);
    };
    struct Case {
        const char* why;
        UInt8 tabs, cmdWClosesTab;
        bool browserInFront;
        CommandT ctrlW, ctrlShiftW;
    };
    const Case cases[] = {
        {"all three", 1, 1, true, 1014, 4},
        {"tabs off", 0, 1, true, 4, 1014},
        {"setting off", 1, 0, true, 4, 1014},
        {"another window in front", 1, 1, false, 4, 1014},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Preferences::sUseTabs = c.tabs;
        Preferences::sCmdWClosesTab = c.cmdWClosesTab;
        BrowserWindow* browser = BrowserWindow::OpenNewWindow(false);
        ASSERT_NE(browser, nullptr);
        std::unique_ptr<MessageSpyWindow> other;
        if (!c.browserInFront) {
            other = std::make_unique<MessageSpyWindow>(3000);
            other->Select();
        } else {
            browser->Select();
        }
        RunLoop();
        Preferences::SetupCmdWShortcut(0);  // as the settings window does after a change
        EXPECT_EQ(commandOf(cmdKey), c.ctrlW);
        EXPECT_EQ(commandOf(cmdKey | shiftKey), c.ctrlShiftW);
        other.reset();
        browser->DoClose();
    }
    Preferences::sUseTabs = savedTabs;
    Preferences::sCmdWClosesTab = savedCmdW;
    Preferences::SetupCmdWShortcut(0);
}

// Script timers count as work: any timer makes the loop sleep one tick in front, a fast one
// (4 ticks or less) in the top browser window none at all.
TEST_F(AppCommandsTest, ScriptTimersOfTheWindowsKeepTheEventLoopAwake) {
    CPPStarterApp::sActive = true;
    BrowserWindow* back = BrowserWindow::OpenNewWindow(false);
    BrowserWindow* top = BrowserWindow::OpenNewWindow(false);
    ASSERT_TRUE(back && top);
    top->Select();
    RunLoop();
    ASSERT_EQ(BrowserWindow::GetTopBrowser(), top);
    // Both blank pages done: nothing else keeps the loop awake.
    for (int i = 0; i < 5000 && (top->IsBusy() || back->IsBusy() || Document::sDoLayout > 0); ++i) {
        EventRecord idle{};
        LPeriodical::DevoteTimeToRepeaters(idle);
        LPeriodical::DevoteTimeToIdlers(idle);
        LThread::Yield();
    }
    Document* backPage = back->GetCurrentTab()->GetDocument();
    Document* topPage = top->GetCurrentTab()->GetDocument();
    ASSERT_TRUE(backPage && topPage);
    auto sleep = [&] {
        mAppObject->SetupIdleTime();
        return mAppObject->GetSleepTime();
    };
    ASSERT_EQ(sleep(), 4u) << "busy before any timer";
    backPage->AddScriptTimer(1, 1000);
    EXPECT_EQ(sleep(), 1u);
    backPage->AddScriptTimer(2, 50);  // 3 ticks: fast, but not in the top window
    EXPECT_EQ(sleep(), 1u);
    topPage->AddScriptTimer(3, 66);   // 3 ticks in the top window
    EXPECT_EQ(sleep(), 0u);
    topPage->RemoveScriptTimer(3);
    backPage->RemoveScriptTimer(2);
    EXPECT_TRUE(backPage->HasScriptTimer());
    EXPECT_FALSE(backPage->HasFastScriptTimer());
    backPage->RemoveScriptTimer(1);
    EXPECT_EQ(sleep(), 4u);
    top->DoClose();
    back->DoClose();
}

TEST_F(AppCommandsTest, MenusOpenByMouseAndByKeyInTheBrowserWindow) {
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    ASSERT_NE(window, nullptr);
    Preferences::sTBStatus = 1;
    // A click on View opens it; a click on its fifth item (Status Bar) chooses it.
    const Point view = TitleOf(*window, kViewMenu);
    Click(window, view.h, view.v);
    Click(window, view.h + 10, kMenuBarHeight + 4 + 4 * kMenuItemHeight + kMenuItemHeight / 2);
    RunLoop();
    EXPECT_EQ(Preferences::sTBStatus, 0);
    EXPECT_EQ(UMenuTracking::GetOpenMenu(), nullptr);

    // Alt-V opens View; the first Down lights its first item, Return chooses it.
    Preferences::sToolBar = 0;
    Key(window, 'v', kOptionKeyMask);
    Key(window, kKeyDownArrow);
    Key(window, kKeyReturn);
    RunLoop();
    EXPECT_EQ(Preferences::sToolBar, 3);

    // F10 opens the first menu, File; Escape closes it, choosing nothing, and Down with
    // Return chooses its first item, New Window.
    Key(window, kKeyF10);
    Key(window, kKeyEscape);
    RunLoop();
    EXPECT_EQ(LWindow::GetWindowList().size(), 1u);
    Key(window, kKeyF10);
    Key(window, kKeyDownArrow);
    Key(window, kKeyReturn);
    RunLoop();
    EXPECT_EQ(LWindow::GetWindowList().size(), 2u);
    EXPECT_EQ(UMenuTracking::GetOpenMenu(), nullptr);
    Preferences::sToolBar = 0;
    Preferences::sTBStatus = 1;
}

TEST_F(AppCommandsTest, HelpMenuOpensTheAboutBoxWithItsScrollingText) {
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    ASSERT_NE(window, nullptr);
    const Point help = TitleOf(*window, kHelpMenu);
    Click(window, help.h, help.v);
    Click(window, help.h + 10, kMenuBarHeight + 4 + kMenuItemHeight / 2);
    RunLoop();
    LWindow* about = nullptr;
    for (LWindow* w : LWindow::GetWindowList())
        if (w->GetPaneID() == 128) about = w;
    ASSERT_NE(about, nullptr);
    auto* text = dynamic_cast<CAboutTextField*>(about->FindPaneByID(3));
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->GetTextHeight(), 200);  // the whole text resource, several lines
    // No note among the resources: the caption keeps its own text.
    auto* note = dynamic_cast<CAboutIconCaption*>(about->FindPaneByID(2));
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->GetDescriptor().find("HarfBuzz"), std::string::npos);
}

TEST_F(AppCommandsTest, ArrangingNeedsABrowserWindowAndPlacesThemApart) {
    EXPECT_FALSE(Status(6000).enabled);
    EXPECT_FALSE(Status(6002).enabled);
    BrowserWindow* first = BrowserWindow::OpenNewWindow(false);
    BrowserWindow* second = BrowserWindow::OpenNewWindow(false);
    ASSERT_TRUE(first && second);
    for (CommandT command : {6000, 6002, 6003}) EXPECT_TRUE(Status(command).enabled) << command;
    // Opened over each other, side by side they share no column.
    mAppObject->ProcessCommand(6002);
    const Rect a = first->GetGlobalBounds(), b = second->GetGlobalBounds();
    EXPECT_TRUE(a.right <= b.left || b.right <= a.left) << a.left << "-" << a.right << " " << b.left << "-" << b.right;
    // Stacked, no row.
    mAppObject->ProcessCommand(6003);
    const Rect c = first->GetGlobalBounds(), d = second->GetGlobalBounds();
    EXPECT_TRUE(c.bottom <= d.top || d.bottom <= c.top) << c.top << "-" << c.bottom << " " << d.top << "-" << d.bottom;
}

TEST_F(AppCommandsTest, CtrlAltWClosesEveryBrowserWindow) {
    BrowserWindow* first = BrowserWindow::OpenNewWindow(false);
    BrowserWindow* second = BrowserWindow::OpenNewWindow(false);
    ASSERT_TRUE(first && second);
    Key(second, 'w', kCmdKeyMask | kOptionKeyMask);
    RunLoop();
    EXPECT_TRUE(LWindow::GetWindowList().empty());
}

TEST_F(AppCommandsTest, TabMovesTheFocusThroughTheFieldsAndThePage) {
    Preferences::sTBURL = 1;
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    ASSERT_NE(window, nullptr);
    window->Select();
    RunLoop();
    auto shownField = [&](PaneIDT inID, PaneIDT inOtherID) -> LCommander* {
        for (PaneIDT id : {inID, inOtherID})
            if (LPane* pane = window->FindPaneByID(id); pane && pane->IsVisible()) return dynamic_cast<LCommander*>(pane);
        return nullptr;
    };
    LCommander* location = shownField(BrowserWindow::kLocationField, BrowserWindow::kNavLocationField);
    LCommander* search = shownField(BrowserWindow::kSearchField, BrowserWindow::kNavSearchField);
    ASSERT_TRUE(location && search);
    ASSERT_EQ(window->GetFocusState(), 3);  // a new window's page
    struct Step {
        uint32_t modifiers;
        LCommander* target;
        SInt16 state;
    };
    const Step steps[] = {
        {0, location, 1},
        {0, search, 2},
        {0, window->GetCurrentTab(), 3},
        {kShiftKeyMask, location, 1},  // backwards goes the same way: forms would differ
    };
    for (const Step& step : steps) {
        Key(window, kKeyTab, step.modifiers);
        RunLoop();
        EXPECT_EQ(LCommander::GetTarget(), step.target) << step.state;
        EXPECT_EQ(window->GetFocusState(), step.state);
    }
    // With Ctrl the window leaves Tab alone.
    Key(window, kKeyTab, kCmdKeyMask);
    RunLoop();
    EXPECT_EQ(window->GetFocusState(), 1);
}

TEST_F(AppCommandsTest, TheWindowMenuListsTheWindowsAndBringsOneForward) {
    BrowserWindow* first = BrowserWindow::OpenNewWindow(false);
    BrowserWindow* second = BrowserWindow::OpenNewWindow(false);
    ASSERT_TRUE(first && second);
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    RebuildWindowMenu(*bar);
    LMenu* menu = bar->FetchMenu(kWindowMenu);
    const SInt16 firstWindowItem = menu->IndexFromCommand(30001);
    ASSERT_GT(firstWindowItem, 0);
    EXPECT_EQ(menu->GetItem(firstWindowItem)->mark, kCheckMarkChar);  // the front window
    EXPECT_EQ(menu->IndexFromCommand(30002), firstWindowItem + 1);
    EXPECT_EQ(menu->IndexFromCommand(30003), 0);
    mAppObject->ProcessCommand(30002);  // the second in the list: the first window
    EXPECT_EQ(LWindow::GetFrontWindow(), first);
    // Rebuilt, it does not grow.
    RebuildWindowMenu(*bar);
    EXPECT_EQ(menu->IndexFromCommand(30003), 0);
    EXPECT_EQ(menu->CountItems(), firstWindowItem + 1);
}

}  // namespace
