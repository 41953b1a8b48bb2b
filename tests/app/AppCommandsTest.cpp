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
#include "browser/window/WindowCommands.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/views/LMenuBarView.h"
#include "platform/views/UMenuTracking.h"
#include "net/url/URLText.h"
#include "platform/views/LControl.h"
#include "platform/views/LEditField.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/UColorPicker.h"
#include "tests/fakes/RecordingHotlistCheckService.h"
#include "tests/support/DialogUser.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/TemporaryProfile.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/bookmarks/HotlistSaver.h"
#include "userdata/listwindows/BookmarkDialogs.h"
#include "browser/dialogs/SiteSettingsDialogs.h"
#include "foundation/ZipArchive.h"
#include "platform/services/FileChooser.h"
#include "prefs/GlobalFilterManager.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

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

class AppCommandsTest : public ProgramInProcessTest {
protected:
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
};

TEST_F(AppCommandsTest, SwitchesFlipTheirSettingAndShowItAsTheirMark) {
    struct Case {
        CommandT command;
        UInt8* flag;
    };
    const Case cases[] = {
        {1009, &Preferences::sPrefetch},
        {1020, &Preferences::sSaveAllWindows},
        {5001, &Preferences::sTBURL},
        {5004, &Preferences::sEmbed.mShowImages},
        {5005, &Preferences::sFilterManager},
        {5009, &Preferences::sCheckFile},
        {5012, &Preferences::sTBFavorites},
        {5013, &Preferences::sTBLINK},
        {5019, &Preferences::sScript.mRunScripts},
        {5024, &Preferences::sTBStatus},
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
    EXPECT_TRUE(Status(5009).enabled);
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

    // The presets tint at once; the colours beyond them are the user's, from the colour picker,
    // which starts from the tint in use: OK takes the typed part, Escape keeps the tint.
    struct Case {
        CommandT command;
        std::function<void(LWindow&)> user;
        RGBColor tint;
    };
    const RGBColor blue{0xB332, 0xCCCC, 0xE665};
    const RGBColor picked{200 * 257, 0xCCCC, 0xE665};
    const Case cases[] = {
        {9101, nullptr, RGBColor{0, 0, 0}},
        {9102, nullptr, blue},
        {9107,
         [](LWindow& picker) {
             dynamic_cast<LEditField*>(picker.FindPaneByID(UColorPicker::kRedFieldID))->SetDescriptor("200");
             dynamic_cast<LControl*>(picker.FindPaneByID(UColorPicker::kOKButtonID))->SimulateHotSpotClick(1);
         },
         picked},
        {9108, [this](LWindow& picker) { Key(&picker, 0x1B); }, picked},
        {9109, [this](LWindow& picker) { Key(&picker, 0x1B); }, picked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::unique_ptr<DialogUser> user;
        if (c.user) user = std::make_unique<DialogUser>(UColorPicker::kWindowID, c.user);
        mAppObject->ProcessCommand(c.command);
        if (user) {
            EXPECT_TRUE(user->Answered());
        }
        EXPECT_EQ(Preferences::sToolbarColor, c.command - 9101);
        EXPECT_EQ(Preferences::sEasterEggColor, c.tint);
        const AppCommandStatus status = Status(c.command);
        EXPECT_TRUE(status.enabled);
        EXPECT_EQ(status.usesMark, c.command != 9109);  // the last colour shows no mark
        if (c.command != 9109) {
            EXPECT_EQ(status.mark, kCheckMarkChar);
        }
    }
    Preferences::sToolbarColor = 0;
    Preferences::sEasterEggColor = RGBColor{0, 0, 0};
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
        {'W', cmdKey, 4},                 // close the window
        {'W', cmdKey | shiftKey, 1014},   // close the tab
        {'S', cmdKey | shiftKey, 1021},   // save the session
        {'H', cmdKey | shiftKey, 3000},   // home
        {'H', cmdKey, 3002},              // history
        {'K', cmdKey, cmd_Nothing},       // search lost its key to the table
        {'1', cmdKey | optionKey, 6008},  // next tab
        {'7', cmdKey | optionKey, 6009},  // previous tab
        {'Y', cmdKey | shiftKey, 5004},   // images
        {'D', cmdKey, 4009},              // bookmark with its dialog
        {'D', cmdKey | shiftKey, 4000},   // bookmark at once
        {'Q', cmdKey, 10},                // quit
        {'T', cmdKey, 1010},              // new tab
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
    topPage->AddScriptTimer(3, 66);  // 3 ticks in the top window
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
    // Tall enough for the View menu to open below its title.
    Rect bounds = window->GetGlobalBounds();
    bounds.bottom = SInt16(bounds.top + 760);
    window->DoSetBounds(bounds);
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

TEST_F(AppCommandsTest, LeftAndRightMoveAlongTheMenuBar) {
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    ASSERT_NE(window, nullptr);
    // F10 opens File; Right twice goes on to View, whose first item is the navigation toolbar.
    Preferences::sToolBar = 0;
    Key(window, kKeyF10);
    Key(window, kKeyRightArrow);
    Key(window, kKeyRightArrow);
    Key(window, kKeyDownArrow);
    Key(window, kKeyReturn);
    RunLoop();
    EXPECT_EQ(Preferences::sToolBar, 3);
    EXPECT_EQ(UMenuTracking::GetOpenMenu(), nullptr);
    Preferences::sToolBar = 0;
    // Left from File goes round to Help, whose first item opens the about box.
    Key(window, kKeyF10);
    Key(window, kKeyLeftArrow);
    Key(window, kKeyDownArrow);
    Key(window, kKeyReturn);
    RunLoop();
    bool about = false;
    for (LWindow* w : LWindow::GetWindowList()) about |= w->GetPaneID() == 130;
    EXPECT_TRUE(about);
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
        if (w->GetPaneID() == 130) about = w;
    ASSERT_NE(about, nullptr);
    auto* text = dynamic_cast<CAboutTextField*>(about->FindPaneByID(3));
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->GetTextHeight(), 200);  // the whole text resource, several lines
    // No note among the resources: the caption keeps its own text.
    auto* note = dynamic_cast<CAboutIconCaption*>(about->FindPaneByID(2));
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->GetDescriptor().find("HarfBuzz"), std::string::npos);
    // The version follows the caption's text; About again brings the same box forward.
    EXPECT_NE(note->GetDescriptor().find(" (Linux)"), std::string::npos) << note->GetDescriptor();
    window->Select();
    ASSERT_TRUE(mAppObject->ProcessCommand(1));
    int boxes = 0;
    for (LWindow* w : LWindow::GetWindowList()) boxes += w->GetPaneID() == 130;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(LWindow::GetFrontWindow(), about);
    EXPECT_EQ(note->GetDescriptor().find(" (Linux)"), note->GetDescriptor().rfind(" (Linux)"));
}

TEST_F(AppCommandsTest, FindAgainIsOfferedOnlyForTheFrontWindowAndTextSizeForAPage) {
    const UInt8 target = Preferences::sSearchTarget;
    Str255 words;
    std::memcpy(words, Preferences::sSearchKeyword, sizeof(Str255));
    PStrCopy(Preferences::sSearchKeyword, "word");
    EXPECT_TRUE(Status(2000).enabled);
    Preferences::sSearchTarget = 0;
    EXPECT_FALSE(Status(2001).enabled);  // no window to search
    EXPECT_FALSE(Status(9000).enabled);
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    ASSERT_NE(window, nullptr);
    window->Select();
    EXPECT_TRUE(Status(2001).enabled);
    EXPECT_TRUE(Status(9000).enabled);
    Preferences::sSearchTarget = 3;  // the web
    EXPECT_FALSE(Status(2001).enabled);
    Preferences::sSearchTarget = target;
    std::memcpy(Preferences::sSearchKeyword, words, sizeof(Str255));
}

// View > Load Images, Start Animations and Stop Animations act on the front window's page:
// Load Images while a picture is missing, Start while an animation is stopped, Stop while one
// runs; without a browser window all three are grey.
TEST_F(AppCommandsTest, TheViewMenuLoadsMissingPicturesAndStartsAndStopsAnimations) {
    for (CommandT command : {cmd_AppLoadImages, cmd_AppStartAnimations, cmd_AppStopAnimations})
        EXPECT_FALSE(Status(command).enabled) << command;
    const std::string folder = mProfile.GetPath();
    const std::string images = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/images/";
    std::filesystem::copy_file(images + "anim.gif", folder + "/anim.gif");
    std::ofstream(folder + "/pictures.html")
        << "<html><body><img src='anim.gif'><img src='late.png' width=4 height=4>"
           "<div style='width:20px; height:20px; background: url(late-bg.png)'></div></body></html>";
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    ASSERT_NE(window, nullptr);
    window->Select();
    ASSERT_TRUE(ShowInTab(window->GetCurrentTab(), "file://localhost" + folder + "/pictures.html"));
    ASSERT_TRUE(WaitFor([&] { return Status(cmd_AppStopAnimations).enabled; })) << "the animation does not run";
    EXPECT_FALSE(Status(cmd_AppStartAnimations).enabled);
    EXPECT_TRUE(Status(cmd_AppLoadImages).enabled);

    mAppObject->ProcessCommand(cmd_AppStopAnimations);
    EXPECT_TRUE(Status(cmd_AppStartAnimations).enabled);
    EXPECT_FALSE(Status(cmd_AppStopAnimations).enabled);
    mAppObject->ProcessCommand(cmd_AppStartAnimations);
    EXPECT_TRUE(Status(cmd_AppStopAnimations).enabled);
    EXPECT_FALSE(Status(cmd_AppStartAnimations).enabled);

    // The pictures are there now: loading the missing ones brings both, the element's and the
    // background.
    std::filesystem::copy_file(images + "quadrants.png", folder + "/late.png");
    std::filesystem::copy_file(images + "quadrants.png", folder + "/late-bg.png");
    mAppObject->ProcessCommand(cmd_AppLoadImages);
    EXPECT_TRUE(WaitFor([&] { return !Status(cmd_AppLoadImages).enabled; })) << "pictures still missing";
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
            if (LPane* pane = window->FindPaneByID(id); pane && pane->IsVisible())
                return dynamic_cast<LCommander*>(pane);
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

// The bookmark store emptied before and after a test, and HOME a folder of the test's own.
class AppBookmarkCommandsTest : public AppCommandsTest {
protected:
    void SetUp() override {
        AppCommandsTest::SetUp();
        ResetStore();
        if (const char* home = std::getenv("HOME")) mOldHome = home;
        mHome = mProfile.GetPath() + "/home";
        std::filesystem::create_directories(mHome);
        setenv("HOME", mHome.c_str(), 1);
        mSaved = {Preferences::sHotlistRemote, Preferences::sHotlistLocal, Preferences::sHotlistOpenWind,
                  Preferences::sHotlistSound, Preferences::sHotlistNotify};
        mSavedSound = Preferences::sHotlistSoundPopup;
        Preferences::sHotlistSoundPopup = nullptr;
    }
    void TearDown() override {
        setenv("HOME", mOldHome.c_str(), 1);
        Preferences::sHotlistRemote = mSaved[0];
        Preferences::sHotlistLocal = mSaved[1];
        Preferences::sHotlistOpenWind = mSaved[2];
        Preferences::sHotlistSound = mSaved[3];
        Preferences::sHotlistNotify = mSaved[4];
        std::free(Preferences::sHotlistSoundPopup);
        Preferences::sHotlistSoundPopup = mSavedSound;
        AppCommandsTest::TearDown();
        ResetStore();
    }
    static void ResetStore() {
        GlobalHotlist::Finalize();
        GlobalHotlist::sFavorites = nullptr;
        GlobalHotlist::sDirty = 0;
        GlobalHotlist::sSaver.StopIdling();
    }
    void Put(const std::string& inRelative, const std::string& inBytes) {
        const std::filesystem::path path = std::filesystem::path(mHome) / inRelative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << inBytes;
    }
    static std::vector<std::string> PopupTexts(LWindow& inDialog, PaneIDT inID) {
        std::vector<std::string> texts;
        auto* popup = dynamic_cast<LStdPopupMenu*>(inDialog.FindPaneByID(inID));
        if (!popup) return texts;
        for (SInt16 i = 1; i <= popup->GetMacMenu()->CountItems(); ++i)
            texts.push_back(popup->GetMacMenu()->GetItem(i)->text);
        return texts;
    }
    static LControl* Control(LWindow& inDialog, PaneIDT inID) {
        return dynamic_cast<LControl*>(inDialog.FindPaneByID(inID));
    }

    std::string mHome, mOldHome;
    std::array<UInt8, 5> mSaved{};
    char* mSavedSound = nullptr;
};

// The tab menu's Bookmark Tab bookmarks the tab it was opened on, through the bookmark dialog;
// Bookmark All Tabs (from the tab menu, or the Bookmarks menu once a window has two tabs)
// makes a tab group of the window's tabs through it.
TEST_F(AppBookmarkCommandsTest, BookmarkTabAndBookmarkAllTabsGoThroughTheBookmarkDialog) {
    std::string urls[2];
    for (int i = 0; i < 2; ++i) {
        const std::string path = mProfile.GetPath() + "/tab" + std::to_string(i + 1) + ".html";
        std::ofstream(path) << "<html><head><title>Tab " << i + 1 << "</title></head><body>tab</body></html>";
        urls[i] = "file://" + path;
    }
    auto shows = [](BrowserArea* tab, const char16_t* title) {
        Document* page = tab != nullptr ? tab->GetDocument() : nullptr;
        return page != nullptr && page->IsLoadComplete() && page->GetTitle() == title;
    };
    BrowserWindow* window = BrowserWindow::Open(CURL(urls[0].c_str()), true);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return shows(window->GetTab(1), u"Tab 1"); }));
    EXPECT_FALSE(Status(cmd_AppBookmarkAllTabs).enabled) << "one tab is no group";
    BrowserArea* second = window->CreateTab(-1, false, true);
    ASSERT_NE(second, nullptr);
    second->Open(CURL(urls[1].c_str()));
    ASSERT_TRUE(WaitFor([&] { return shows(second, u"Tab 2"); }));
    // The addresses as the pages hold them (with the local host named).
    for (int i = 0; i < 2; ++i) urls[i] = window->GetTab(i + 1)->GetDocument()->GetURL();
    auto windowStatus = [&](CommandT command) {
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name = {0};
        window->FindCommandStatus(command, enabled, usesMark, mark, name);
        return enabled;
    };
    EXPECT_TRUE(windowStatus(cmd_BookmarkTab));
    EXPECT_TRUE(windowStatus(cmd_BookmarkAllTabs));
    EXPECT_TRUE(Status(cmd_AppBookmarkAllTabs).enabled);
    auto add = [this](LWindow& dialog) { Click(&dialog, 400, 350); };
    {
        // The first tab, from its tab's menu while the second is in front.
        DialogUser user(kAddBookmarkDialogID, add);
        SInt32 first = 1;
        window->ObeyCommand(cmd_BookmarkTab, &first);
        EXPECT_TRUE(user.Answered());
    }
    ASSERT_EQ(GlobalHotlist::Count(nullptr), 1);
    EXPECT_EQ(GlobalHotlist::Get(nullptr, 1)->url, urls[0]);
    {
        DialogUser user(kAddBookmarkDialogID, add);
        mAppObject->ProcessCommand(cmd_AppBookmarkAllTabs, nullptr);
        EXPECT_TRUE(user.Answered());
    }
    ASSERT_EQ(GlobalHotlist::Count(nullptr), 2);
    HotlistEntry* group = GlobalHotlist::Get(nullptr, 2);
    EXPECT_TRUE(GlobalHotlist::IsTabGroup(group));
    ASSERT_EQ(GlobalHotlist::Count(group), 2);
    EXPECT_EQ(GlobalHotlist::Get(group, 1)->url, urls[0]);
    EXPECT_EQ(GlobalHotlist::Get(group, 2)->url, urls[1]);
}

TEST_F(AppBookmarkCommandsTest, ImportAsksWhichBrowserAndPutsItsBookmarksInANewFolder) {
    Put(".mozilla/firefox/a.default/bookmarks.html",
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://fox.example/\">Fox</A>\n</DL>\n");
    Put(".opera/bookmarks.adr", "Opera Hotlist version 2.0\n\n#URL\n\tNAME=Singer\n\tURL=http://opera.example/\n\n");
    EXPECT_TRUE(Status(cmd_AppImportBookmarks).enabled);
    GlobalHotlist::Add(nullptr, -1, "http://mine.example/", u"Mine", nullptr, false);
    // Cancelled: nothing is imported.
    std::vector<std::string> offered;
    DialogUser cancel(kBookmarkImportDialogID, [&](LWindow& dialog) {
        offered = PopupTexts(dialog, 3);
        Key(&dialog, 0x1B);
    });
    mAppObject->ProcessCommand(cmd_AppImportBookmarks);
    ASSERT_TRUE(cancel.Answered());
    EXPECT_EQ(offered, (std::vector<std::string>{"Firefox", "Opera"}));
    EXPECT_EQ(GlobalHotlist::Count(nullptr), 1);
    // The second source chosen: its bookmarks, not the first's, in a folder named after it.
    DialogUser choose(kBookmarkImportDialogID, [&](LWindow& dialog) {
        Control(dialog, 3)->SetValue(2);
        Control(dialog, 1)->SimulateHotSpotClick(1);
    });
    mAppObject->ProcessCommand(cmd_AppImportBookmarks);
    ASSERT_TRUE(choose.Answered());
    ASSERT_EQ(GlobalHotlist::Count(nullptr), 2);
    HotlistEntry* folder = GlobalHotlist::GetItem(nullptr, 2);
    EXPECT_EQ(urltext::ToUTF8(folder->title).rfind("Imported bookmarks (Opera", 0), 0u)
        << urltext::ToUTF8(folder->title);
    ASSERT_EQ(GlobalHotlist::Count(folder), 1);
    EXPECT_EQ(GlobalHotlist::GetItem(folder, 1)->url, "http://opera.example/");
    // The dialog's pop-up gives its names back: a second import offers the same two.
    offered.clear();
    DialogUser again(kBookmarkImportDialogID, [&](LWindow& dialog) {
        offered = PopupTexts(dialog, 3);
        Key(&dialog, 0x1B);
    });
    mAppObject->ProcessCommand(cmd_AppImportBookmarks);
    EXPECT_EQ(offered.size(), 2u);
}

TEST_F(AppBookmarkCommandsTest, CheckBookmarksStoresTheCheckerSettingsAndChecksOnlyAfterOK) {
    RecordingHotlistCheckService scheduler;
    EXPECT_FALSE(Status(cmd_AppCheckBookmarks).enabled);  // no bookmarks
    HotlistEntry* page = GlobalHotlist::Add(nullptr, -1, "http://checked.example/", u"Checked", nullptr, false);
    GlobalHotlist::SetCheck(page, true, false);
    GlobalHotlist::SetFlags(page, kHotlistCheckOnCommand, false);
    EXPECT_TRUE(Status(cmd_AppCheckBookmarks).enabled);
    EXPECT_FALSE(Status(cmd_AppStopBookmarkChecks).enabled);
    Preferences::sHotlistRemote = 1;
    Preferences::sHotlistLocal = 0;
    Preferences::sHotlistNotify = 2;
    // Cancel: the settings as they were, nothing checked.
    DialogUser cancel(kBookmarkCheckDialogID, [&](LWindow& dialog) {
        EXPECT_EQ(Control(dialog, 3)->GetValue(), 1);
        EXPECT_EQ(Control(dialog, 4)->GetValue(), 0);
        EXPECT_EQ(Control(dialog, 11)->GetValue(), 1);  // on an error
        Control(dialog, 4)->SetValue(1);
        Key(&dialog, 0x1B);
    });
    mAppObject->ProcessCommand(cmd_AppCheckBookmarks);
    ASSERT_TRUE(cancel.Answered());
    EXPECT_EQ(Preferences::sHotlistLocal, 0);
    EXPECT_TRUE(scheduler.requests.empty());
    // OK: the choices are kept (the sound by its name) and the subscribed bookmark is checked.
    std::vector<std::string> sounds;
    DialogUser ok(kBookmarkCheckDialogID, [&](LWindow& dialog) {
        sounds = PopupTexts(dialog, 8);
        Control(dialog, 4)->SetValue(1);
        Control(dialog, 6)->SetValue(1);
        Control(dialog, 10)->SetValue(1);  // when changed
        Control(dialog, 8)->SetValue(2);
        Control(dialog, 1)->SimulateHotSpotClick(1);
    });
    mAppObject->ProcessCommand(cmd_AppCheckBookmarks);
    ASSERT_TRUE(ok.Answered());
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(Preferences::sHotlistLocal, 1);
    EXPECT_EQ(Preferences::sHotlistOpenWind, 1);
    EXPECT_EQ(Preferences::sHotlistNotify, 1);
    ASSERT_NE(Preferences::sHotlistSoundPopup, nullptr);
    EXPECT_EQ(std::string(Preferences::sHotlistSoundPopup), sounds[1]);
    ASSERT_EQ(scheduler.requests.size(), 1u);
    EXPECT_EQ(scheduler.requests[0].url, "http://checked.example/");
    // While checks run they can be stopped.
    scheduler.checking = true;
    EXPECT_TRUE(Status(cmd_AppStopBookmarkChecks).enabled);
    mAppObject->ProcessCommand(cmd_AppStopBookmarkChecks);
    EXPECT_EQ(scheduler.stops, 1);
}

// The open dialog answered with the files a test names.
class OpenAnswer final : public FileChooser {
public:
    OpenAnswer() { SetFileChooser(this); }
    ~OpenAnswer() override { SetFileChooser(nullptr); }
    bool ChooseFilesToOpen(const OpenFileRequest&, std::vector<FSSpec>& outFiles) override {
        for (const std::string& path : files) outFiles.emplace_back(path);
        return !files.empty();
    }
    bool ChooseFileToSave(const SaveFileRequest&, SaveFileAnswer&) override { return false; }
    bool ChooseFolder(const std::string&, FSSpec&) override { return false; }
    std::vector<std::string> files;
};

TEST_F(AppBookmarkCommandsTest, ImportTakesASiteSettingsArchiveAfterItsDialogAndRefusesDamagedOnesWithAMessage) {
    using GFM = GlobalFilterManager;
    GFM::Finalize();
    const UInt8 savedManager = Preferences::sFilterManager;
    Preferences::sFilterManager = 1;
    // A configuration exported, then gone as in a fresh profile.
    Configuration* quiet = GFM::AddConfig("Quiet", "anne", nullptr, 0x0102, 2, 0, 1);
    GFM::SetPrefsPanelEnabled(quiet, GFM::kDisplay, true);
    URLRef* ref = GFM::AddURLRef(quiet, GFM::kDisplay, "http://quiet.example/*", true);
    PrefsDisplay colours;
    colours.mUsePageColors = 0;
    ASSERT_TRUE(GFM::SetPrefs(ref, colours));
    const char* const urls[] = {"http://quiet.example/a", "http://quiet.example/b/c", "http://loud.example/"};
    const auto answers = [&] {
        std::vector<int> out;
        for (const char* url : urls) {
            PrefsDisplay display;
            GFM::GetPreferences(url, display);
            out.push_back(display.mUsePageColors);
        }
        return out;
    };
    const std::vector<int> exported = answers();
    ASSERT_EQ(exported, (std::vector<int>{0, 0, 1}));
    const std::string archive = mProfile.GetPath() + "/quiet.zip";
    ASSERT_EQ(GFM::Export(1, FSSpec(archive)), noErr);
    GFM::Finalize();
    ASSERT_EQ(GFM::sFirst, nullptr);

    // Damaged: cut in half, and whole but with a configuration that never ends.
    std::ifstream in(archive, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = mProfile.GetPath() + "/cut.zip";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const auto names = ZipArchive::List(archive);
    ASSERT_TRUE(names && names->size() == 2);
    const std::string open = mProfile.GetPath() + "/open.zip";
    ASSERT_EQ(ZipArchive::Create(open, {{(*names)[0], "", 0}, {(*names)[1], std::string("CONF\0\x01\x01", 7), 0}}),
              noErr);
    OpenAnswer chooser;
    for (const std::string& damaged : {cut, open}) {
        SCOPED_TRACE(damaged);
        chooser.files = {damaged};
        std::string told;
        DialogUser refused(272, [&](LWindow& alert) {
            told = WindowTools::GetText(&alert, 3);
            Key(&alert, 0x0D);
        });
        mAppObject->ProcessCommand(cmd_AppImport);
        ASSERT_TRUE(refused.Answered());
        EXPECT_NE(told.find(FSSpec(damaged).GetName()), std::string::npos) << told;
        EXPECT_EQ(GFM::sFirst, nullptr);
        EXPECT_TRUE(LWindow::GetWindowList().empty());  // not opened as a page either
    }

    // The whole archive: shown first, imported on OK, answering as before.
    chooser.files = {archive};
    DialogUser confirm(kSiteSettingsImportDialogID, [&](LWindow& dialog) {
        EXPECT_EQ(WindowTools::GetText(&dialog, 10), "Quiet");
        EXPECT_EQ(WindowTools::GetText(&dialog, 11), "anne");
        EXPECT_EQ(WindowTools::GetText(&dialog, 13), "1");
        EXPECT_EQ(WindowTools::GetText(&dialog, 14), "2");
        Control(dialog, 1)->SimulateHotSpotClick(1);
    });
    mAppObject->ProcessCommand(cmd_AppImport);
    ASSERT_TRUE(confirm.Answered());
    EXPECT_EQ(answers(), exported);
    GFM::Finalize();
    Preferences::sFilterManager = savedManager;
}

}  // namespace
