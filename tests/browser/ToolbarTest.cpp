// The browser window's bars on the headless display: the rules of which bars show and how
// high, the display modes, the location and search split, the navigation toolbar's row
// built from and stored to its setting, its buttons' messages and enabled states, and the
// row rearranged by dragging with the mouse (inside the row, out of it, in from the palette).

#include "browser/toolbars/WindowToolbars.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/search/INSearchList.h"
#include "browser/search/SearchField.h"
#include "browser/page/BrowserArea.h"
#include "browser/toolbars/NavigationToolbar.h"
#include "browser/toolbars/TabPreview.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowMessages.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/UTF.h"
#include "platform/views/LControl.h"
#include "platform/framework/LAttachment.h"
#include "platform/framework/LListener.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/TemporaryProfile.h"

namespace {

// --- The rules ---

TEST(ToolbarRules, BarsShowByTheSettingsAndTheConfigureMode) {
    ToolbarFlags noNavigation;
    noNavigation.showNavigationBar = false;  // sToolBar 3
    noNavigation.showFavoritesBar = false;
    ToolbarFlags hidden;
    hidden.showToolbars = false;
    hidden.showFavoritesBar = hidden.showLinksBar = true;
    ToolbarFlags all;
    all.showFavoritesBar = all.showLinksBar = all.showSingleTab = true;
    ToolbarFlags noTabs = all;
    noTabs.tabsAllowed = false;
    struct Case {
        const char* name;
        ToolbarFlags flags;
        bool configuring;
        int tabs;
        BarsShown shown;  // navigation, location, favourites, links, tabs, status
    } cases[] = {
        {"navigation toolbar off", noNavigation, false, 2, {false, true, false, false, true, true}},
        {"one tab: no tab bar", noNavigation, false, 1, {false, true, false, false, false, true}},
        {"toolbars hidden", hidden, false, 2, {false, false, false, false, true, true}},
        {"everything", all, false, 1, {true, true, true, true, true, true}},
        {"no tabs allowed", noTabs, false, 3, {true, true, true, true, false, true}},
        {"configuring", hidden, true, 2, {true, true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BarsToShow(c.flags, c.configuring, c.tabs), c.shown);
    }
}

TEST(ToolbarRules, TheStripIsAsHighAsTheDisplayModeNeeds) {
    struct Case {
        bool large, text, icons;
        SInt32 height;
    } cases[] = {{true, true, true, 53},  {false, true, true, 45},  {true, true, false, 21}, {false, true, false, 21},
                 {true, false, true, 39}, {false, false, true, 31}, {true, false, false, -1}};
    for (const Case& c : cases) {
        ToolbarFlags f;
        f.largeIcons = c.large;
        f.showText = c.text;
        f.showIcons = c.icons;
        EXPECT_EQ(NavigationStripHeight(f), c.height) << c.large << c.text << c.icons;
    }
}

TEST(ToolbarRules, TheToolbarButtonStepsThroughTheModesAndBack) {
    auto apply = [](ToolbarFlags& f, const ToolbarMode& m) {
        f.showText = m.toolBar != 2;
        f.showIcons = m.toolBar != 1;
        f.largeIcons = m.largeIcons;
    };
    // The built-in set: icons and text large, small, icons only large, small, text only.
    ToolbarFlags f;
    const std::vector<ToolbarMode> builtIn{{0, false}, {2, true}, {2, false}, {1, true}, {0, true}};
    for (const ToolbarMode& expected : builtIn) {
        const ToolbarMode next = NextToolbarMode(0, f);
        EXPECT_EQ(next, expected);
        apply(f, next);
    }
    EXPECT_TRUE(f.showText && f.showIcons && f.largeIcons);  // five steps: where it started
    // Another set: icons and text, icons only, text only; the icon size stays.
    const std::vector<UInt8> other{2, 1, 0};
    for (UInt8 expected : other) {
        const ToolbarMode next = NextToolbarMode(3, f);
        EXPECT_EQ(next.toolBar, expected);
        EXPECT_TRUE(next.largeIcons);
        apply(f, next);
    }
}

TEST(ToolbarRules, LocationAndSearchShareTheirWidthWithinTheirLeastWidths) {
    struct Case {
        SInt32 total;
        float share;
        SInt32 location, search;
        SInt32 locationAfter;
    } cases[] = {
        {500, 0.8f, 300, 192, 400},   // 400 of 500; the search area keeps 92
        {500, 0.1f, 300, 192, 80},    // never below 80
        {500, 0.95f, 300, 192, 422},  // the search area keeps 70
        {500, 0.8f, 400, 92, 400},    // already there
    };
    for (const Case& c : cases) {
        const SInt32 d = LocationWidthChange(c.total, c.share, c.location, c.search);
        EXPECT_EQ(c.location + d, c.locationAfter) << c.share;
        EXPECT_GE(c.search - d, 70);
    }
    // The divider: the location area stays wider than 80, the search area wider than 70.
    EXPECT_TRUE(DividerMoveAllowed(300, 192, 100));
    EXPECT_FALSE(DividerMoveAllowed(300, 192, 122));  // search would be 70
    EXPECT_TRUE(DividerMoveAllowed(300, 192, -219));
    EXPECT_FALSE(DividerMoveAllowed(300, 192, -220));  // location would be 80
}

TEST(ToolbarRules, NavigationButtonsFollowTheHistoryTheLoadAndTheTabs) {
    WindowCommandState s;
    s.tabCount = 1;
    NavigationEnabling e = NavigationButtonStates(s, false, false);
    EXPECT_FALSE(e.back);  // both ends of the history
    EXPECT_FALSE(e.forward);
    EXPECT_FALSE(e.stop);
    EXPECT_FALSE(e.home);
    EXPECT_FALSE(e.closeTab);  // one tab without a lone tab bar
    s.canGoBack = true;
    s.busy = true;
    s.showSingleTab = true;
    e = NavigationButtonStates(s, true, true);
    EXPECT_TRUE(e.back);
    EXPECT_FALSE(e.forward);  // at the newest page
    EXPECT_TRUE(e.stop);
    EXPECT_TRUE(e.home);
    EXPECT_TRUE(e.searchPage);
    EXPECT_TRUE(e.closeTab);
    s.canGoBack = false;
    s.canGoForward = true;
    e = NavigationButtonStates(s, true, true);
    EXPECT_FALSE(e.back);  // at the oldest page
    EXPECT_TRUE(e.forward);
}

// --- The window's bars ---

// Records what buttons broadcast.
struct ButtonRecorder : LListener {
    std::vector<std::pair<MessageT, SInt32>> heard;
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        if (inMessage == msg_NavBackTitles || inMessage == msg_NavForwardTitles) return;
        SInt32 value = -1;
        if (inMessage == 40020 || inMessage == 40021)
            value = ioParam ? *static_cast<SInt32*>(ioParam) : -1;
        else if (ioParam)
            value = *static_cast<UInt16*>(ioParam);
        heard.emplace_back(inMessage, value);
    }
};

class ToolbarTest : public BrowserUITest {
protected:
    void SetUp() override {
        BrowserUITest::SetUp();
        Keep(Preferences::sToolBar) = 0;
        Keep(Preferences::sLargeIcons) = 1;
        Keep(Preferences::sIconSet) = 3;
        Keep(Preferences::sTBURL) = 1;
        Keep(Preferences::sTBFavorites) = 0;
        Keep(Preferences::sTBLINK) = 0;
        Keep(Preferences::sTBStatus) = 1;
        Keep(Preferences::sShowSingleTab) = 0;
        Keep(Preferences::sUseTabs) = 1;
        Keep(Preferences::sURLSearchSize) = 0.8f;
        Keep(Preferences::sBrowserNavigationIcons);
        SetRow({128, 129, 132, 136, 141, 130, 135, 137, 141, 139, 131, 148, 145});
    }
    static void SetRow(const std::vector<UInt8>& bytes) {
        auto* list = reinterpret_cast<UInt8*>(&Preferences::sBrowserNavigationIcons);
        list[0] = UInt8(bytes.size());
        std::memcpy(list + 1, bytes.data(), bytes.size());
    }
    static std::vector<UInt8> StoredRow() {
        const auto* list = reinterpret_cast<const UInt8*>(&Preferences::sBrowserNavigationIcons);
        return std::vector<UInt8>(list + 1, list + 1 + list[0]);
    }
    static std::vector<PaneIDT> Row(NavigationToolbar* t) {
        std::vector<PaneIDT> ids;
        for (SInt16 i = 1; i <= t->CountButtons(); ++i) ids.push_back(t->GetButton(i)->GetPaneID());
        return ids;
    }
    static NavigationToolbar* Toolbar(BrowserWindow* w) { return w->GetToolbars()->GetNavigationToolbar(); }
    static Rect PortFrame(LPane* pane) {
        Rect r{};
        pane->CalcPortFrameRect(r);
        return r;
    }
    static Point Centre(LPane* pane) {
        const Rect r = PortFrame(pane);
        return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
    }
    static SInt32 Top(LWindow* w, PaneIDT id) {
        SPoint32 at;
        w->FindPaneByID(id)->GetFrameLocation(at);
        return at.v;
    }
    static SInt32 Height(LWindow* w, PaneIDT id) {
        SDimension32 size;
        w->FindPaneByID(id)->GetFrameSize(size);
        return size.height;
    }

public:
    // The test's application records the commands it is sent; those the program's own
    // application hands to every browser window are handed to the window here. Answers them.
    std::vector<CommandT> RelayToWindow(BrowserWindow* w) {
        std::vector<CommandT> relayed;
        for (CommandT command : mApp->obeyed)
            if (command == cmd_RefreshToolbarIcons || command == cmd_RefreshFavorites || command == cmd_ToolbarsChanged)
                relayed.push_back(command);
        mApp->obeyed.clear();
        for (CommandT command : relayed) w->ObeyCommand(command);
        return relayed;
    }

protected:
    TemporaryProfile mProfile;  // the toolbar button saves the settings
};

TEST_F(ToolbarTest, TheRowIsBuiltFromItsSettingWithoutTheLocationSlotsWhileTheLocationBarShows) {
    SetRow({128, 129, 142, 143, 144, 132, 141, 141});
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Row(t), (std::vector<PaneIDT>{820, 821, 824, 833, 833}));
    // The skipped entries stay in the setting until the row is next stored.
    EXPECT_EQ(StoredRow().size(), 8u);
    // Each button starts where the one before ends, 5 pixels on.
    SInt32 x = 0;
    for (SInt16 i = 1; i <= t->CountButtons(); ++i) {
        EXPECT_EQ(t->GetButton(i)->GetFrameInSuper().left, x) << i;
        x += t->GetSlotWidth(i) + 5;
    }
    // Two separators are two kinds: each its own message.
    EXPECT_NE(t->GetButton(4)->GetMessage(), t->GetButton(5)->GetMessage());
    t->RemoveButton(t->GetButton(2));
    EXPECT_EQ(StoredRow(), (std::vector<UInt8>{128, 132, 141, 141}));
    // Without the location toolbar the slots come in.
    Preferences::sTBURL = 0;
    SetRow({128, 143, 144});
    t->Initialize();
    EXPECT_EQ(Row(t), (std::vector<PaneIDT>{820, 835, 836}));
}

TEST_F(ToolbarTest, BarsStackAndTheStatusBarTakesSixteenPixels) {
    BrowserWindow* w = OpenBrowserWindow();
    // Under the menu bar (22 high) the strip 3 pixels up (53 + 2 high), the location toolbar on
    // its last pixel, then the page down to the status bar of the 622-pixel window.
    constexpr SInt32 kMenu = 22;
    EXPECT_EQ(Top(w, 200), kMenu - 3);
    EXPECT_EQ(Height(w, 200), 55);
    EXPECT_EQ(Top(w, 300), kMenu + 51);
    EXPECT_EQ(Top(w, 700), kMenu + 81);
    EXPECT_EQ(Height(w, 700), 600 - 81 + 1 - 16 + 1);
    EXPECT_EQ(Top(w, 100), kMenu + 81 + 504);
    EXPECT_TRUE(w->FindPaneByID(100)->IsVisible());
    const SInt32 pageHeight = Height(w, 700);
    Preferences::sTBStatus = 0;
    w->ObeyCommand(cmd_ToolbarsChanged);
    EXPECT_FALSE(w->FindPaneByID(100)->IsVisible());
    EXPECT_EQ(Height(w, 700), pageHeight + 16 - 1);
    // The toolbar button hides the toolbars; the page moves up.
    SInt32 none = 0;
    w->ObeyCommand(cmd_ToggleToolbars, &none);
    EXPECT_FALSE(w->FindPaneByID(200)->IsVisible());
    EXPECT_FALSE(w->FindPaneByID(300)->IsVisible());
    EXPECT_EQ(Top(w, 700), kMenu - 1);
    // Two tabs bring the tab bar (when it has a height).
    w->ObeyCommand(cmd_NewTab);
    EXPECT_EQ(w->FindPaneByID(600)->IsShownSelf(), Height(w, 600) > 0);
}

TEST_F(ToolbarTest, DisplayModesLayTheButtonsOutAndTheStripFollows) {
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    struct Case {
        UInt8 toolBar, large;
        SInt32 strip, width, height;
        bool label, largeIcon;
    } cases[] = {
        {0, 1, 55, 56, 42, true, true},   {0, 0, 47, 56, 34, true, false}, {2, 1, 41, 34, 28, false, true},
        {2, 0, 33, 24, 20, false, false}, {1, 1, 23, 56, 14, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.toolBar) << " " << int(c.large));
        Preferences::sToolBar = c.toolBar;
        Preferences::sLargeIcons = c.large;
        w->ObeyCommand(cmd_ToolbarsChanged);
        EXPECT_EQ(Height(w, 200), c.strip);
        NavigationButton* back = t->FindButton(820);  // the row was built again
        ASSERT_NE(back, nullptr);
        SDimension32 size;
        back->GetFrameSize(size);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(back->GetText()->IsShownSelf(), c.label);
        EXPECT_EQ(back->GetIcon()->IsShownSelf(), c.largeIcon);
        // The next button follows at the new width.
        EXPECT_EQ(t->GetButton(2)->GetFrameInSuper().left, c.width + 5);
    }
    // An icon set moves every icon but one marked to keep its own.
    Preferences::sToolBar = 0;
    Preferences::sIconSet = 0;
    w->ObeyCommand(cmd_RefreshToolbarIcons);
    NavigationButton* back = t->FindButton(820);
    EXPECT_EQ(back->GetIcon()->GetEnabledID(), 300);
    Preferences::sIconSet = 3;
    w->ObeyCommand(cmd_RefreshToolbarIcons);
    EXPECT_EQ(back->GetIcon()->GetEnabledID(), 3300);
}

TEST_F(ToolbarTest, ButtonsSendTheirMessagesAndFollowTheWindowsState) {
    SetRow({128, 129, 130, 131, 132, 136, 139, 137});
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    // No history: back and forward stay greyed; not busy: stop too.
    for (PaneIDT id : {820, 821, 828}) EXPECT_FALSE(t->FindButton(id)->IsEnabled()) << id;
    EXPECT_TRUE(t->FindButton(824)->IsEnabled());
    EXPECT_EQ(t->FindButton(820)->GetIcon()->GetNormalID(), 3302);  // the disabled icon
    ButtonRecorder recorder;
    for (SInt16 i = 1; i <= t->CountButtons(); ++i) t->GetButton(i)->AddListener(&recorder);
    struct Case {
        PaneIDT id;
        MessageT message;
        SInt32 value;
        uint32_t modifiers;
    } cases[] = {{824, msg_Reload, shiftKey, kShiftKeyMask},
                 {829, msg_LargerText, 0, 0},
                 {831, msg_SmallerText, 0, 0},
                 {820, 0, 0, 0},  // disabled: nothing
                 {828, 0, 0, 0},
                 {823, msg_Print, 0, 0}};  // print, offered for the page in the tab
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        recorder.heard.clear();
        Click(w, Centre(t->FindButton(c.id)).h, Centre(t->FindButton(c.id)).v, c.modifiers);
        RunPending();
        if (c.message == 0) {
            EXPECT_TRUE(recorder.heard.empty());
        } else {
            ASSERT_EQ(recorder.heard.size(), 1u);
            EXPECT_EQ(recorder.heard[0].first, c.message);
            EXPECT_EQ(recorder.heard[0].second & shiftKey, c.value);
        }
    }
    // Pressed and released outside: nothing.
    recorder.heard.clear();
    Drag(w, Centre(t->FindButton(824)), Point{300, 400});
    RunPending();
    EXPECT_TRUE(recorder.heard.empty());
    // Print follows its command: withdrawn, the button greys and sends nothing.
    struct WithdrawPrinting : LAttachment {
        WithdrawPrinting() : LAttachment(msg_CommandStatus) {}
        void ExecuteSelf(MessageT, void* ioParam) override {
            auto* status = static_cast<SCommandStatus*>(ioParam);
            SetExecuteHost(status->command != cmd_PrintPage);
            if (status->command == cmd_PrintPage) *status->enabled = false;
        }
    };
    auto withdraw = std::make_unique<WithdrawPrinting>();
    static_cast<LCommander*>(w)->AddAttachment(withdraw.get(), nullptr, false);
    w->ObeyCommand(cmd_NewTab);  // the buttons follow the window again
    EXPECT_FALSE(t->FindButton(823)->IsEnabled());
    recorder.heard.clear();
    Click(w, Centre(t->FindButton(823)).h, Centre(t->FindButton(823)).v);
    RunPending();
    EXPECT_TRUE(recorder.heard.empty());
    withdraw.reset();  // leaves the window
    w->ObeyCommand(cmd_NewTab);
    EXPECT_TRUE(t->FindButton(823)->IsEnabled());
    for (SInt16 i = 1; i <= t->CountButtons(); ++i) t->GetButton(i)->RemoveListener(&recorder);
}

TEST_F(ToolbarTest, HomeOpensTheHomePageInTheTab) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("tolm-home-" + std::to_string(getpid()) + ".html");
    { std::ofstream(home) << "<title>Home</title>"; }
    KeepText(Preferences::sHomePage, "file://" + home.string());
    BrowserWindow* w = OpenBrowserWindow();
    NavigationButton* button = Toolbar(w)->FindButton(822);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsEnabled());
    Click(w, Centre(button).h, Centre(button).v);
    RunPending();
    auto opened = [&] { return w->GetCurrentURL().ends_with(home.string()); };
    for (int i = 0; i < 500 && !opened(); ++i) mApp->ProcessNextEvent();
    EXPECT_TRUE(opened()) << w->GetCurrentURL();
    std::filesystem::remove(home);
}

TEST_F(ToolbarTest, ACommandDragMovesAButtonAndADropOutsideRemovesIt) {
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    const std::vector<PaneIDT> before = Row(t);
    // Reload (third) dragged to just left of the back button: it goes first.
    NavigationButton* reload = t->FindButton(824);
    const Rect first = PortFrame(t->GetButton(1));
    Drag(w, Centre(reload), Point{SInt16((first.top + first.bottom) / 2), SInt16(first.left + 2)}, kCmdKeyMask);
    RunPending();
    std::vector<PaneIDT> moved = before;
    moved.erase(moved.begin() + 2);
    moved.insert(moved.begin(), 824);
    EXPECT_EQ(Row(t), moved);
    EXPECT_EQ(t->FindButton(824), reload);  // the same button, not a copy
    EXPECT_EQ(StoredRow()[0], 132);
    EXPECT_EQ(reload->GetFrameInSuper().left, 0);
    // Dropped back where it is: nothing changes.
    Drag(w, Centre(reload), Point{SInt16(Centre(reload).v), SInt16(Centre(reload).h + 3)}, kCmdKeyMask);
    RunPending();
    EXPECT_EQ(Row(t), moved);
    // Dropped on the page: removed, stored without it, with the puff of smoke's file made
    // in a folder of our own.
    Drag(w, Centre(reload), Point{300, 400}, kCmdKeyMask);
    RunPending();
    EXPECT_EQ(t->FindButton(824), nullptr);
    moved.erase(moved.begin());
    EXPECT_EQ(Row(t), moved);
    EXPECT_EQ(StoredRow().size(), before.size() - 1);
    const std::string poof = PrefsToolbar::GetPoofFile();
    ASSERT_FALSE(poof.empty());
    struct stat folder {};
    ASSERT_EQ(stat(std::filesystem::path(poof).parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, getuid());
    struct stat file {};
    ASSERT_EQ(lstat(poof.c_str(), &file), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    // Without Command and outside configure mode a drag is only a click that left.
    const std::vector<PaneIDT> now = Row(t);
    Drag(w, Centre(t->GetButton(2)), Point{300, 400});
    RunPending();
    EXPECT_EQ(Row(t), now);
}

TEST_F(ToolbarTest, PaletteDropsAddAKindOnceAndTheDefaultSetReplacesTheRow) {
    SetRow({128, 129});
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    // The palette shown in the window, as the configure mode does.
    auto* panel = dynamic_cast<LView*>(w->FindPaneByID(800));
    ASSERT_NE(panel, nullptr);
    panel->PlaceInSuperImageAt(0, 120, ERedraw::No);
    panel->Show();
    t->SetConfigureView(panel);
    LPane* home = panel->FindPaneByID(822);
    LPane* back = panel->FindPaneByID(820);
    const Rect forward = PortFrame(t->FindButton(821));
    // Home dropped onto the left half of forward: between back and forward.
    Drag(w, Centre(home), Point{SInt16((forward.top + forward.bottom) / 2), SInt16(forward.left + 3)});
    RunPending();
    EXPECT_EQ(Row(t), (std::vector<PaneIDT>{820, 822, 821}));
    EXPECT_EQ(StoredRow(), (std::vector<UInt8>{128, 130, 129}));
    // Back from the palette dropped after the last button: still one back, now last.
    const Rect last = PortFrame(t->GetButton(3));
    Drag(w, Centre(back), Point{SInt16((last.top + last.bottom) / 2), SInt16(last.right + 20)});
    RunPending();
    EXPECT_EQ(Row(t), (std::vector<PaneIDT>{822, 821, 820}));
    // Separators may stand several times.
    LPane* separator = panel->FindPaneByID(833);
    for (int i = 0; i < 2; ++i) {
        Drag(w, Centre(separator), Point{SInt16((last.top + last.bottom) / 2), SInt16(last.right + 60)});
        RunPending();
    }
    EXPECT_EQ(Row(t), (std::vector<PaneIDT>{822, 821, 820, 833, 833}));
    // The default set.
    Drag(w, Centre(panel->FindPaneByID(890)), Centre(t->GetButton(1)));
    RunPending();
    EXPECT_EQ(Row(t), (std::vector<PaneIDT>{820, 821, 824, 828, 833, 822, 827, 829, 840, 837}));
    for (SInt16 i = 1; i <= t->CountButtons(); ++i) EXPECT_TRUE(t->GetButton(i)->IsShownSelf()) << i;
    // The default-set item never lands in a row as a button.
    EXPECT_FALSE(t->AddButton(dynamic_cast<PrefsButton*>(panel->FindPaneByID(890)), -1, false, true));
}

TEST_F(ToolbarTest, ForeignDragDataIsRefused) {
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    t->SetConfigureView(w);
    NavigationButton* button = t->GetButton(1) ? dynamic_cast<NavigationButton*>(t->GetButton(1)) : nullptr;
    ASSERT_NE(button, nullptr);
    EventRecord down{};
    down.what = mouseDown;
    // Another program's data in the toolbar flavour: an address, or eight bytes of its own.
    LDragTask foreign(down);
    const PrefsButton* address = button;
    foreign.AddFlavor(1, kToolbarButtonFlavor, &address, sizeof address);
    EXPECT_FALSE(t->ItemIsAcceptable(&foreign, 1));
    LDragTask guess(down);
    const UInt64 token = 0x0123456789ABCDEFull;
    guess.AddFlavor(1, kToolbarButtonFlavor, &token, sizeof token);
    EXPECT_FALSE(t->ItemIsAcceptable(&guess, 1));
    Rect bounds{};
    t->ReceiveDragItem(&guess, 0, 1, bounds);  // a drop of it changes nothing
    EXPECT_EQ(t->FindButton(button->GetPaneID()), button);
    t->SetConfigureView(nullptr);
}

TEST_F(ToolbarTest, ARowTooWideHidesItsLastButtonsInTheOverflowMenu) {
    SetRow({128, 129, 132, 136, 141, 130, 135, 137});
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    auto* overflow = dynamic_cast<PrefsButtonOverflow*>(t->FindPaneByID(PrefsToolbar::kOverflowID));
    ASSERT_NE(overflow, nullptr);
    EXPECT_FALSE(overflow->IsEnabled());
    // Widths 56 x 4, 13, 56, 64, 56 with gaps of 5: with the gaps the slots end at 61, 122,
    // 183, 244, 262, 323, 392 and 453.
    SDimension32 size;
    t->GetFrameSize(size);
    t->ResizeFrameBy(450 - size.width, 0, ERedraw::No);
    // Larger does not fit; bookmarks ends at 392, more than 16 pixels short of 450.
    EXPECT_TRUE(overflow->IsEnabled());
    ASSERT_EQ(overflow->Count(), 1u);
    EXPECT_EQ(overflow->GetTitle(0), "Larger");
    EXPECT_FALSE(t->FindButton(829)->IsShownSelf());
    EXPECT_TRUE(t->FindButton(827)->IsShownSelf());
    // With less than 16 pixels left the button before goes too.
    t->ResizeFrameBy(400 - 450, 0, ERedraw::No);
    ASSERT_EQ(overflow->Count(), 2u);
    EXPECT_EQ(overflow->GetTitle(0), "Bookmarks");
    EXPECT_FALSE(t->FindButton(827)->IsShownSelf());
    // A separator without a label is hidden but not listed.
    t->ResizeFrameBy(250 - 400, 0, ERedraw::No);
    EXPECT_FALSE(t->GetButton(5)->IsShownSelf());
    ASSERT_EQ(overflow->Count(), 4u);
    EXPECT_EQ(overflow->GetTitle(0), "Stop");
    EXPECT_EQ(overflow->GetTitle(3), "Larger");
    // Choosing an item does what the button does: larger text.
    overflow->AddListener(w);
    const float scaling = w->GetCurrentTab()->GetFontScalingFactor();
    overflow->ChooseItem(4);
    EXPECT_GT(w->GetCurrentTab()->GetFontScalingFactor(), scaling);
    t->ResizeFrameBy(792 - 250, 0, ERedraw::No);
    EXPECT_FALSE(overflow->IsEnabled());
    EXPECT_EQ(overflow->Count(), 0u);
}

TEST_F(ToolbarTest, TheLocationSlotAndFlexibleSpacesShareTheSpareWidth) {
    Preferences::sTBURL = 0;
    SetRow({128, 143, 148});  // back, the location slot, a flexible space
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    SDimension32 size;
    t->GetFrameSize(size);
    ASSERT_EQ(size.width, 792);
    // The fixed widths fit: no room is kept for the overflow button. Spare: 792 - (56 + 3 x 5)
    // shared by two: 360 each; the location slot takes 5/4 of that, the space the rest.
    EXPECT_EQ(t->GetSlotWidth(2), 450);
    EXPECT_EQ(t->GetSlotWidth(3), 792 - 56 - 15 - 450);
    EXPECT_EQ(t->GetButton(3)->GetFrameInSuper().left, 56 + 5 + 450 + 5);
    // Narrow: the slot keeps 100, the space at least 8.
    t->ResizeFrameBy(200 - 792, 0, ERedraw::No);
    EXPECT_EQ(t->GetSlotWidth(2), 100);
    EXPECT_GE(t->GetSlotWidth(3), 8);
    // The split of the location toolbar: 80 % to the location area.
    LPane* location = w->FindPaneByID(320);
    LPane* search = w->FindPaneByID(322);
    const SInt32 total = search->GetFrameInSuper().right - location->GetFrameInSuper().left;
    EXPECT_EQ(location->GetFrameInSuper().right - location->GetFrameInSuper().left, SInt32(total * 0.8f));
    EXPECT_EQ(w->FindPaneByID(321)->GetFrameInSuper().left, location->GetFrameInSuper().right);
}

// --- Configure mode ---

TEST(ToolbarRules, TheConfigureFrameHoldsThePanelAndStaysOnTheScreen) {
    const SDimension32 panel{800, 270};
    const Rect screen{22, 0, 768, 1024};  // the usable part, under the menu bar
    struct Case {
        const char* name;
        Rect port, global, wanted;
    } cases[] = {
        {"big enough: unchanged", {0, 0, 622, 800}, {60, 60, 682, 860}, {0, 0, 622, 800}},
        {"narrow and low: grows right and down", {0, 0, 300, 500}, {100, 100, 400, 600}, {0, 0, 375, 800}},
        // 860 + 300 runs 136 past the right edge: moved back by that.
        {"grows past the right edge", {0, 0, 300, 500}, {100, 360, 400, 860}, {0, -136, 375, 664}},
        // Only 40 pixels to the left edge: moved by no more than that.
        {"past the bottom: moved up", {0, 0, 300, 800}, {700, 0, 1000, 800}, {-307, 0, 68, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConfigureFrame(c.port, c.global, panel, 105, screen), c.wanted);
    }
    // A screen narrower than the grown window: moved left only as far as its left edge (20
    // pixels of the 60 it runs over).
    EXPECT_EQ(ConfigureFrame({0, 0, 300, 500}, {100, 40, 400, 540}, panel, 105, Rect{22, 20, 768, 780}),
              (Rect{0, -20, 375, 780}));
}

TEST(ToolbarRules, TheZoomEasesInAndOutOverItsTicks) {
    EXPECT_EQ(ZoomDuration(90, 0, 0, 0), 18u);
    EXPECT_EQ(ZoomDuration(-20, 5, 100, 0), 100u / 9 + 8);
    EXPECT_EQ(ZoomDuration(0, 0, 0, 0), 8u);
    EXPECT_NEAR(ZoomEase(0, 18), 0.0, 1e-9);
    EXPECT_NEAR(ZoomEase(9, 18), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(ZoomEase(18, 18), 1.0);
    EXPECT_DOUBLE_EQ(ZoomEase(40, 18), 1.0);  // past the end: there
    EXPECT_LT(ZoomEase(3, 18), 3.0 / 18);     // slow at the start
}

TEST_F(ToolbarTest, ConfigureModeGrowsTheWindowForThePanelAndLeavesItWhereItWas) {
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    // A small window: the panel needs more room.
    Rect small = w->GetGlobalBounds();
    small.right = small.left + 500;
    small.bottom = small.top + 300;
    w->DoSetBounds(small);
    bool enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name{};
    w->ProcessCommandStatus(cmd_ConfigureToolbar, enabled, usesMark, mark, name);
    EXPECT_TRUE(enabled);

    w->ObeyCommand(cmd_ConfigureToolbar);
    EXPECT_EQ(BrowserWindow::sConfiguringToolbar, w);
    EXPECT_TRUE(w->GetToolbars()->IsConfiguring());
    const Rect grown = w->GetGlobalBounds();
    EXPECT_EQ(grown.left, small.left);
    EXPECT_EQ(grown.right - grown.left, 800);  // the panel's width
    // Under the menu bar (22), the strip (55 - 2) and the location toolbar (31 - 1): 105.
    EXPECT_EQ(grown.bottom - grown.top, 270 + 105);
    auto* panel = dynamic_cast<LView*>(w->FindPaneByID(800));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(panel->GetFrameInSuper().top, 105 - 2);
    EXPECT_EQ(panel->GetFrameInSuper().right - panel->GetFrameInSuper().left, 802);
    EXPECT_FALSE(w->FindPaneByID(700)->IsVisible());  // the page is put away
    EXPECT_FALSE(w->FindPaneByID(100)->IsVisible());
    EXPECT_EQ(t->GetConfigureView(), panel);
    // Every button alive, the busy mark turning; the commands that would disturb it are off.
    for (SInt16 i = 1; i <= t->CountButtons(); ++i) EXPECT_TRUE(t->GetButton(i)->IsEnabled()) << i;
    EXPECT_TRUE(dynamic_cast<NavigationBusyButton*>(t->FindButton(837))->IsBusy());
    for (CommandT command : {cmd_ConfigureToolbar, cmd_FocusLocation}) {
        w->ProcessCommandStatus(command, enabled, usesMark, mark, name);
        EXPECT_FALSE(enabled) << command;
    }
    // The panel shows the settings: icons and text, the blue set, large icons, the location
    // toolbar on (so the field slots are not offered).
    auto value = [&](PaneIDT id) { return dynamic_cast<LControl*>(w->FindPaneByID(id))->GetValue(); };
    EXPECT_EQ(value(802), 1);
    EXPECT_EQ(value(803), 4);
    EXPECT_EQ(value(804), 0);
    EXPECT_FALSE(w->FindPaneByID(804)->IsEnabled());  // only the built-in set has small icons
    EXPECT_EQ(value(806), 1);
    EXPECT_FALSE(w->FindPaneByID(807)->IsVisible());
    EXPECT_TRUE(w->FindPaneByID(851)->IsVisible());
    // A click on a button does not fire it; a drag from the palette needs no Command key.
    ButtonRecorder recorder;
    t->FindButton(824)->AddListener(&recorder);
    Click(w, Centre(t->FindButton(824)).h, Centre(t->FindButton(824)).v);
    RunPending();
    EXPECT_TRUE(recorder.heard.empty());
    t->FindButton(824)->RemoveListener(&recorder);
    const std::vector<PaneIDT> before = Row(t);
    Drag(w, Centre(panel->FindPaneByID(825)), Centre(t->GetButton(1)));
    RunPending();
    EXPECT_EQ(Row(t).size(), before.size() + 1);
    EXPECT_EQ(Row(t)[0], 825);
    // Resized meanwhile, the window keeps the panel filling it under the bars.
    Rect larger = w->GetGlobalBounds();
    larger.right += 60;
    larger.bottom += 40;
    w->DoSetBounds(larger);
    EXPECT_EQ(panel->GetFrameInSuper().right - panel->GetFrameInSuper().left, 800 + 60 + 2);
    EXPECT_EQ(panel->GetFrameInSuper().bottom, (grown.bottom - grown.top) + 40 + 1);  // to the bottom edge
    w->DoSetBounds(grown);
    // The toolbar button does nothing meanwhile.
    SInt32 none = 0;
    w->ObeyCommand(cmd_ToggleToolbars, &none);
    EXPECT_TRUE(w->FindPaneByID(200)->IsVisible());

    // Done: back to the old bounds exactly, the page shown, the buttons following the tab.
    LPane* done = w->FindPaneByID(805);
    Click(w, Centre(done).h, Centre(done).v);
    RunPending();
    EXPECT_EQ(BrowserWindow::sConfiguringToolbar, nullptr);
    EXPECT_EQ(w->GetGlobalBounds(), small);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_TRUE(w->FindPaneByID(700)->IsVisible());
    EXPECT_FALSE(t->FindButton(820)->IsEnabled());
    EXPECT_EQ(t->GetConfigureView(), nullptr);
    EXPECT_EQ(StoredRow()[0], 825 - 692);
    // Closing a window in configure mode ends the mode.
    w->ObeyCommand(cmd_ConfigureToolbar);
    EXPECT_EQ(BrowserWindow::sConfiguringToolbar, w);
    delete w;
    EXPECT_EQ(BrowserWindow::sConfiguringToolbar, nullptr);
}

TEST_F(ToolbarTest, ThePanelSetsTheDisplayModeIconSetAndLocationToolbar) {
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    w->ObeyCommand(cmd_ConfigureToolbar);
    // The panel asks the application to refresh every browser window (icons, favourites, bars,
    // in that order); the test's application records the commands, handed on here as the
    // program's relays them.
    auto control = [&](PaneIDT id) {
        auto* found = dynamic_cast<LControl*>(w->FindPaneByID(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    };
    struct RelayingControl {
        ToolbarTest& test;
        BrowserWindow* window;
        LControl* control;
        void SetValue(SInt32 inValue) {
            test.mApp->obeyed.clear();
            control->SetValue(inValue);
            const std::vector<CommandT> relayed = test.RelayToWindow(window);
            if (relayed.size() == 3) {
                EXPECT_EQ(relayed,
                          (std::vector<CommandT>{cmd_RefreshToolbarIcons, cmd_RefreshFavorites, cmd_ToolbarsChanged}));
            } else {
                EXPECT_EQ(relayed, (std::vector<CommandT>{cmd_ToolbarsChanged}));  // the location toolbar
            }
        }
        SInt32 GetValue() const { return control->GetValue(); }
        bool IsEnabled() const { return control->IsEnabled(); }
    };
    auto relaying = [&](PaneIDT id) { return RelayingControl{*this, w, control(id)}; };
    const Rect bounds = w->GetGlobalBounds();
    // The built-in set: small icons may be chosen.
    relaying(803).SetValue(1);
    EXPECT_EQ(Preferences::sIconSet, 0);
    EXPECT_TRUE(control(804)->IsEnabled());
    EXPECT_EQ(t->FindButton(820)->GetIcon()->GetEnabledID(), 300);
    // The palette's icons follow the set too.
    auto* paletteBack = dynamic_cast<NavigationButton*>(dynamic_cast<LView*>(w->FindPaneByID(800))->FindPaneByID(820));
    ASSERT_NE(paletteBack, nullptr);
    EXPECT_EQ(paletteBack->GetIcon()->GetEnabledID(), 300);
    relaying(804).SetValue(1);
    EXPECT_EQ(Preferences::sLargeIcons, 0);
    // Icons only, by the display mode pop-up.
    relaying(802).SetValue(2);
    EXPECT_EQ(Preferences::sToolBar, 2);
    EXPECT_EQ(Height(w, 200), 33);
    EXPECT_TRUE(w->GetToolbars()->IsConfiguring());
    // Another set forces large icons and switches the check box off.
    relaying(803).SetValue(4);
    EXPECT_EQ(Preferences::sIconSet, 3);
    EXPECT_EQ(Preferences::sLargeIcons, 1);
    EXPECT_EQ(control(804)->GetValue(), 0);
    EXPECT_FALSE(control(804)->IsEnabled());
    EXPECT_EQ(Height(w, 200), 41);
    EXPECT_EQ(paletteBack->GetIcon()->GetEnabledID(), 3300);
    // The location toolbar off: it hides, the field slots are offered in the palette.
    relaying(806).SetValue(0);
    EXPECT_EQ(Preferences::sTBURL, 0);
    EXPECT_FALSE(w->FindPaneByID(300)->IsVisible());
    EXPECT_TRUE(w->FindPaneByID(807)->IsVisible());
    EXPECT_TRUE(w->FindPaneByID(850)->IsVisible());
    EXPECT_FALSE(w->FindPaneByID(851)->IsVisible());
    // Relaying out for a change keeps the window's size (it only grows for the panel).
    const Rect now = w->GetGlobalBounds();
    EXPECT_EQ(now.right - now.left, bounds.right - bounds.left);
    w->ObeyCommand(cmd_ToolbarsChanged);
    EXPECT_EQ(w->GetGlobalBounds(), now);
    w->GetToolbars()->ListenToMessage(msg_ConfigureDone, nullptr);
    EXPECT_EQ(w->GetGlobalBounds(), bounds);
    // With the display mode missing from the panel, only the set and the size apply.
    w->ObeyCommand(cmd_ConfigureToolbar);
    delete w->FindPaneByID(802);  // a panel without the display-mode control
    Preferences::sToolBar = 1;
    relaying(803).SetValue(1);
    EXPECT_EQ(Preferences::sToolBar, 1);
    EXPECT_EQ(Preferences::sIconSet, 0);
    w->GetToolbars()->FinishConfigureToolbar();
}

// --- Menus ---

TEST_F(ToolbarTest, TheToolbarsContextualMenuSetsTheModeOrStartsConfiguring) {
    SetRow({128, 129, 132});
    BrowserWindow* w = OpenBrowserWindow();
    NavigationToolbar* t = Toolbar(w);
    // An empty part of the toolbar, right of its buttons.
    const Rect frame = PortFrame(t);
    const SInt16 h = SInt16(frame.right - 40), v = SInt16(frame.top + 10);
    ASSERT_EQ(t->FindSubPaneHitBy(h, v), nullptr);
    // Pressed with Control, the menu chosen from with the keys, then released.
    auto contextMenu = [&](int inDowns, int32_t inKey) {
        DisplayEvent mouse;
        mouse.window = w->GetDisplayWindow();
        mouse.where = Point{v, h};
        mouse.modifiers = kControlKeyMask;
        mouse.kind = DisplayEventKind::MouseDown;
        mDisplay->PostEvent(mouse);
        for (int i = 0; i < inDowns; ++i) Key(w, kKeyDownArrow);
        Key(w, inKey);
        mouse.kind = DisplayEventKind::MouseUp;
        mDisplay->PostEvent(mouse);
        RunPending();
        RelayToWindow(w);
    };
    // Help, a line, then Icons and Text, Icons Only, Text Only, a line, Customize.
    contextMenu(3, kKeyReturn);
    EXPECT_EQ(Preferences::sToolBar, 2);
    EXPECT_EQ(Height(w, 200), 41);
    contextMenu(4, kKeyEscape);  // nothing
    EXPECT_EQ(Preferences::sToolBar, 2);
    EXPECT_EQ(BrowserWindow::sConfiguringToolbar, nullptr);
    contextMenu(5, kKeyReturn);
    EXPECT_EQ(BrowserWindow::sConfiguringToolbar, w);
    w->GetToolbars()->FinishConfigureToolbar();
}

TEST(ToolbarRules, TheSearchEngineMenuListsRecentSearchesThenEngines) {
    const std::vector<std::string> engines{"[g]Gopher", "{u}Unicode", "Ab", "Plain"};
    std::vector<SearchMenuItem> items = SearchEngineMenuItems({u"old", u"middle", u"new"}, engines, 2);
    ASSERT_EQ(items.size(), 10u);  // heading, three searches, clear, line, four engines
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].text, " new");  // newest first
    EXPECT_EQ(items[3].text, " old");
    EXPECT_TRUE(items[4].enabled);
    EXPECT_EQ(items[5].text, "-");
    // Engine k + 4 (item 7) is the first; shortcuts go, a short name stays whole.
    EXPECT_EQ(items[6].text, "Gopher");
    EXPECT_EQ(items[7].text, "Unicode");
    EXPECT_EQ(items[8].text, "Ab");
    EXPECT_TRUE(items[7].checked);
    EXPECT_FALSE(items[6].checked);
    // Without recent searches the clear item is disabled, the line follows it.
    items = SearchEngineMenuItems({}, engines, 1);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_FALSE(items[1].enabled);
    EXPECT_EQ(items[2].text, "-");
    EXPECT_TRUE(items[3].checked);
}

TEST_F(ToolbarTest, TheSearchEngineMenuChoosesAnEngineARecentSearchOrClearsThem) {
    BrowserWindow* w = OpenBrowserWindow();
    auto* field = dynamic_cast<SearchField*>(w->FindPaneByID(302));
    if (!field) {
        // The search field in its area, as the location toolbar holds it.
        auto* area = dynamic_cast<LView*>(w->FindPaneByID(322));
        ASSERT_NE(area, nullptr);
        field = new SearchField(302, Rect{4, 4, 20, 120}, area, w);
        field->Show();
    }
    StringList savedEngines;
    UnicodeList savedKeywords;
    savedKeywords.Set(&Preferences::sSearchEngineKeywords);
    const UInt8 savedEngine = Preferences::sSearchEngine;
    INSearchList(savedEngines).Set(INSearchList());
    INSearchList engines;
    engines.RemoveAll();
    for (const char* name : {"[a]Alpha", "Beta", "Gamma"}) engines.Add({name, "http://127.0.0.1/?q=", ""});
    Preferences::sSearchEngine = 1;
    Preferences::sSearchEngineKeywords.RemoveAll();
    Preferences::sSearchEngineKeywords.Add("first");
    Preferences::sSearchEngineKeywords.Add("second");
    auto open = [&](int inDowns, bool inChoose) {
        for (int i = 0; i < inDowns; ++i) Key(w, kKeyDownArrow);
        Key(w, inChoose ? kKeyReturn : kKeyEscape);
        w->ListenToMessage(msg_SearchEngineMenu, nullptr);
        RunPending();
    };
    // Items: heading, " second", " first", clear, line, Alpha, Beta, Gamma.
    open(2, true);  // " first"
    EXPECT_EQ(UTF16ToUTF8(field->GetText()), "first");
    open(5, true);  // the second engine
    EXPECT_EQ(Preferences::sSearchEngine, 2);
    open(3, false);  // dismissed
    EXPECT_EQ(Preferences::sSearchEngineKeywords.Count(), 2u);
    open(3, true);  // clear
    EXPECT_EQ(Preferences::sSearchEngineKeywords.Count(), 0u);
    // Now the line follows the disabled clear item: the first Down lights Alpha.
    open(1, true);
    EXPECT_EQ(Preferences::sSearchEngine, 1);
    INSearchList().Set(INSearchList(savedEngines));
    Preferences::sSearchEngineKeywords.Set(&savedKeywords);
    Preferences::sSearchEngine = savedEngine;
}

}  // namespace

TEST_F(ToolbarTest, TheBusyIndicatorTurnsOnlyWhileBusy) {
    BrowserWindow* w = OpenBrowserWindow();
    auto* button = dynamic_cast<NavigationBusyButton*>(Toolbar(w)->FindButton(837));
    ASSERT_NE(button, nullptr);
    BusyIndicator* wheel = button->GetIndicator();
    ASSERT_NE(wheel, nullptr);
    button->SetBusy(true);  // as the window does while its page loads
    EXPECT_TRUE(wheel->IsRunning());
    // Idle time turns it, one step when more than 5 ticks passed.
    std::vector<SInt16> phases;
    for (UInt32 when = 100; when <= 130; when += 6) {
        EventRecord idle{};
        idle.when = when;
        wheel->SpendTime(idle);
        phases.push_back(wheel->GetPhase());
    }
    EXPECT_EQ(phases, (std::vector<SInt16>{1, 2, 3, 4, 5, 6}));
    button->SetBusy(false);
    EXPECT_FALSE(wheel->IsRunning());
}
