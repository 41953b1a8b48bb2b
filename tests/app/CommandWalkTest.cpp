// Every command a user can reach in a browser window, walked one at a time on a fresh window
// showing a page with its text selected: each item of the menu bar's menus and their submenus,
// each button of the navigation toolbar's palette, each item of the tab bar's menu and each
// item of the favourites bar's overflow menu (and of the folder submenus it leads to), the two
// menus opened and chosen from as the user does. An enabled item must change something the user can see (the
// windows, the front window, the focus, a setting, the page shown or its state, the status
// line, the state of another command, a question asked); a grey one is fine. A few items do
// nothing on purpose where they are; the table below says which and why.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/AppMenus.h"
#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/toolbars/FavoritesToolbar.h"
#include "browser/toolbars/NavigationToolbar.h"
#include "browser/toolbars/TabToolbar.h"
#include "browser/toolbars/WindowToolbars.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/services/FileChooser.h"
#include "platform/services/Scrap.h"
#include "platform/text/UTF.h"
#include "platform/views/LDialogBox.h"
#include "platform/display/Display.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/UMenuTracking.h"
#include "tests/support/EmptyBookmarks.h"
#include "tests/support/ProgramInProcess.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "tests/support/Deadline.h"

namespace command_walk_test {

constexpr PaneIDT kPalette = 810;  // the configure panel's buttons

// Items that may do nothing where the walk reaches them, with the reason.
const std::map<CommandT, const char*> kQuietOnPurpose = {
    {5029, "Fill In Forms fills only the fields saved data names; the walk's page has none"},
    {5030, "Save Forms keeps the page's forms in the form store, which the window does not show"},
    {9101, "Toolbar Colour > None takes away a tint, and the walk's fresh window has none"},
    {5015,
     "Read Page Aloud shows only while the speaker reads, and the walk's short page may be read (or the "
     "speaker find no sound device) before the walk looks; SpeechTest records what is spoken"},
};

// Commands the walk does not run, with the reason.
const std::map<CommandT, const char*> kNotRun = {
    {10, "Quit ends the program the walk runs in (AppCommandsTest quits)"},
};

// Answers every file dialog as cancelled and closes every modal dialog, counting both.
class UserWhoCancels : public FileChooser, public LPeriodical {
public:
    UserWhoCancels() {
        SetFileChooser(this);
        StartRepeating();
    }
    ~UserWhoCancels() override { SetFileChooser(nullptr); }
    bool ChooseFilesToOpen(const OpenFileRequest&, std::vector<FSSpec>&) override { return Asked(); }
    bool ChooseFileToSave(const SaveFileRequest&, SaveFileAnswer&) override { return Asked(); }
    bool ChooseFolder(const std::string&, FSSpec&) override { return Asked(); }
    void SpendTime(const EventRecord&) override {
        auto* dialog = dynamic_cast<LDialogBox*>(LWindow::GetFrontWindow());
        if (!dialog) return;
        if (dialog != mLastDialog) ++asked;
        mLastDialog = dialog;
        dialog->AttemptClose();
        // A dialog that closed is forgotten: the next one may be made at the same address and
        // is another question all the same.
        const std::vector<LWindow*>& windows = LWindow::GetWindowList();
        if (std::find(windows.begin(), windows.end(), dialog) == windows.end()) mLastDialog = nullptr;
    }
    int asked = 0;

private:
    bool Asked() {
        ++asked;
        return false;
    }
    LWindow* mLastDialog = nullptr;
};

class CommandWalkTest : public ProgramInProcessTest {
protected:
    void SetUp() override {
        ProgramInProcessTest::SetUp();
        // A page titled anew at each load (so that a reload shows), with text, a link and a
        // link for the links bar.
        mPage = mProfile.GetPath() + "/walk.html";
        std::ofstream(mPage)
            << "<html><head><title>Walk</title><link rel=\"next\" href=\"walk.html\">"
               "<script type=\"text/javascript\">document.title = 'Walk ' + Math.random();</script>"
               "</head><body><p>Some words of the page.</p><a href=\"walk.html\">again</a></body></html>";
        // Home and the search page are the walk's page too: no command reaches the network.
        const std::string url = "file://" + mPage;
        for (char** page : {&Preferences::sHomePage, &Preferences::sSearchPage}) {
            std::free(*page);
            *page = strdup(url.c_str());
        }
        std::ofstream(mProfile.GetPath() + "/other.html")
            << "<html><head><title>Other</title></head><body><p>Another page.</p></body></html>";
        mWalkSettings = Preferences::SaveToBytes();
    }
    void TearDown() override {
        CloseAll();
        ProgramInProcessTest::TearDown();
        ResetBookmarks();
    }
    static void ResetBookmarks() { EmptyBookmarkStore(); }
    static void CloseAll() {
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
    }
    // Events and idle time until the pages settle (loads, layouts, scripts, the events they
    // post) or, on a machine too loaded for that, a minute has passed.
    void Settle() {
        const auto limit = TestDeadlineFromNow();
        for (int i = 0; std::chrono::steady_clock::now() < limit; ++i) {
            for (int k = 0; k < 20 && mDisplay->PendingEvents() > 0; ++k) mAppObject->ProcessNextEvent();
            EventRecord idle{};
            LPeriodical::DevoteTimeToRepeaters(idle);
            LPeriodical::DevoteTimeToIdlers(idle);
            LThread::Yield();
            BrowserWindow* top = BrowserWindow::GetTopBrowser();
            const bool busy = (top && top->IsBusy()) || Document::sDoLayout > 0 || mDisplay->PendingEvents() > 0;
            if (!busy && i > 20) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Settles until what the user sees differs from inBefore, for a command whose effect comes
    // after the pages settled (a thread's or a timer's); a minute at most. What is seen last.
    std::string SeenAfter(const std::string& inBefore, const std::vector<CommandT>& inCommands, bool inMayStay) {
        Settle();
        std::string seen = Seen(inCommands);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(inMayStay ? 0 : 60);
        while (seen == inBefore && std::chrono::steady_clock::now() < limit) {
            Settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            seen = Seen(inCommands);
        }
        return seen;
    }
    // A fresh window showing the page, in front and loaded, with its text selected (so that
    // the commands on a selection are offered too).
    BrowserWindow* OpenWalkWindow() {
        CloseAll();
        Preferences::LoadFromBytes(mWalkSettings);
        ResetBookmarks();
        BrowserWindow* window = BrowserWindow::Open(CURL(("file://" + mPage).c_str()), true);
        if (!window) return nullptr;
        window->Select();
        Settle();
        // Part of the first line (the body's margin is 8 pixels, the paragraph's 16 more), so
        // that Select All still selects more; the clipboard empty, so that Copy shows.
        if (BrowserArea* tab = window->GetCurrentTab(); tab != nullptr && tab->GetDocument() != nullptr) {
            tab->GetDocument()->DefineSelection(10, 30, 40, 30);
            Settle();
        }
        ClearCurrentScrap();
        return window;
    }

    // What the user sees, as text to compare.
    std::string Seen(const std::vector<CommandT>& inCommands) {
        std::ostringstream seen;
        for (LWindow* window : LWindow::GetWindowList())
            seen << "window " << window << " " << window->GetPaneID() << " " << window->GetDescriptor() << " "
                 << window->IsVisible() << "\n";
        seen << "front " << LWindow::GetFrontWindow() << " target " << LCommander::GetTarget() << "\n";
        seen << "settings " << std::hash<std::string>{}(Preferences::SaveToBytes()) << "\n";
        seen << "bookmarks " << GlobalHotlist::Count(nullptr) << "\n";
        Size clipboard = 0;
        seen << "clipboard " << (GetScrapFlavorSize(kScrapFlavorTypeUnicode, &clipboard) == noErr ? clipboard : -1) << "\n";
        if (BrowserWindow* top = BrowserWindow::GetTopBrowser()) {
            seen << "tabs " << top->CountTabs() << " at " << top->GetCurrentIndex() << " status "
                 << top->GetStatusText() << "\n";
            if (BrowserArea* tab = top->GetCurrentTab()) {
                seen << "size " << tab->GetFontSize() << " scale " << tab->GetFontScalingFactor() << " encoding "
                     << tab->GetEncoding() << "\n";
                if (Document* page = tab->GetDocument())
                    seen << "page " << top->GetCurrentURL() << " " << UTF16ToUTF8(page->GetTitle()) << " selection "
                         << page->GetSelection().size() << "\n";
            }
            if (WindowToolbars* bars = top->GetToolbars()) seen << "configuring " << bars->IsConfiguring() << "\n";
        }
        for (CommandT command : inCommands) {
            bool enabled = false, usesMark = false;
            UInt16 mark = 0;
            Str255 name = {0};
            if (LCommander* target = LCommander::GetTarget())
                target->ProcessCommandStatus(command, enabled, usesMark, mark, name);
            seen << command << (enabled ? "+" : "-") << mark << " ";
        }
        seen << "\nasked " << mUser.asked << "\n";
        return seen.str();
    }

    // The commands of the menu bar's menus and of the submenus their items lead to.
    std::vector<CommandT> MenuCommands() {
        std::vector<CommandT> commands;
        LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
        if (!bar) return commands;
        RebuildMenusBeforeOpening(*bar);
        std::set<ResIDT> seenMenus;
        std::vector<ResIDT> menus;
        for (const MenuBarEntry& entry : MenuBarEntries()) menus.push_back(entry.menuID);
        for (size_t m = 0; m < menus.size(); ++m) {
            LMenu* menu = bar->FetchMenu(menus[m]);
            if (!menu || !seenMenus.insert(menus[m]).second) continue;
            for (SInt16 i = 1; i <= menu->CountItems(); ++i) {
                const SMenuItem* item = menu->GetItem(i);
                // An item leading to a submenu opens it: its submenu's items are walked.
                if (item->submenuID != 0)
                    menus.push_back(item->submenuID);
                else if (item->command > 0)
                    commands.push_back(item->command);
            }
        }
        return commands;
    }

    // A menu opened by a press at a point (window coordinates) with the keys, its item reached
    // with inDowns steps down (Right into a submenu and one down there with inIntoSubmenu) and
    // chosen with Return; the button comes up after.
    void ChooseFromMenu(BrowserWindow* inWindow, Point inPress, uint32_t inModifiers, int inDowns,
                        bool inIntoSubmenu) {
        const uint32_t display = inWindow->GetDisplayWindow();
        mDisplay->PostEvent(DisplayEvent{DisplayEventKind::MouseDown, display, inPress, inModifiers});
        for (int i = 0; i < inDowns; ++i) mDisplay->PostKey(display, kKeyDownArrow, 0);
        if (inIntoSubmenu) {
            mDisplay->PostKey(display, kKeyRightArrow, 0);
            mDisplay->PostKey(display, kKeyDownArrow, 0);
        }
        mDisplay->PostKey(display, kKeyReturn, 0);
        mDisplay->PostEvent(DisplayEvent{DisplayEventKind::MouseUp, display, inPress, inModifiers});
    }
    static Point Middle(LPane* inPane) {
        Rect frame{};
        inPane->CalcPortFrameRect(frame);
        return Point{SInt16((frame.top + frame.bottom) / 2), SInt16((frame.left + frame.right) / 2)};
    }
    // A walk window with a second tab (so that the tab bar shows and offers every item).
    BrowserWindow* OpenWalkWindowWithTwoTabs() {
        BrowserWindow* window = OpenWalkWindow();
        if (!window) return nullptr;
        if (BrowserArea* second = window->CreateTab(-1, true)) second->Open(CURL(("file://" + mPage).c_str()));
        Settle();
        window->SetCurrentTab(1);
        Settle();
        return window;
    }
    // A walk window whose favourites bar is too narrow for its favourites: bookmarks of other
    // local pages, a folder holding one and a tab group of two.
    BrowserWindow* OpenWalkWindowWithFavourites() {
        BrowserWindow* window = OpenWalkWindow();
        if (!window) return nullptr;
        HotlistEntry* folder = GlobalHotlist::Add(nullptr, -1, nullptr, u"Favourites", nullptr, false);
        GlobalHotlist::SetFavorites(nullptr, 1);
        const std::string other = "file://" + mProfile.GetPath() + "/other.html";
        for (int i = 1; i <= 6; ++i)
            GlobalHotlist::Add(folder, -1, (other + "?" + std::to_string(i)).c_str(),
                               UTF8ToUTF16("Other page " + std::to_string(i)), nullptr, false);
        HotlistEntry* inner = GlobalHotlist::Add(folder, -1, nullptr, u"Folder", nullptr, false);
        GlobalHotlist::Add(inner, -1, (other + "?folder").c_str(), u"In the folder", nullptr, false);
        HotlistEntry* group = GlobalHotlist::Add(folder, -1, nullptr, u"Group", nullptr, false);
        GlobalHotlist::SetTabGroup(group, true);
        GlobalHotlist::Add(group, -1, (other + "?a").c_str(), u"A", nullptr, false);
        GlobalHotlist::Add(group, -1, (other + "?b").c_str(), u"B", nullptr, false);
        Preferences::sTBFavorites = 1;
        window->ObeyCommand(cmd_ToolbarsChanged);
        window->ObeyCommand(cmd_RefreshFavorites);
        Rect bounds = window->GetGlobalBounds();
        bounds.right = SInt16(bounds.left + 420);
        window->DoSetBounds(bounds);
        Settle();
        return window;
    }

    UserWhoCancels mUser;
    std::string mWalkSettings, mPage;  // the settings each command begins with
};

TEST_F(CommandWalkTest, EveryEnabledMenuItemDoesSomething) {
    BrowserWindow* first = OpenWalkWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->GetCurrentTab()->GetDocument()->HasSelection()) << "the walk's page has no selection";
    const std::vector<CommandT> commands = MenuCommands();
    ASSERT_GT(commands.size(), 50u) << "the menu bar is not there";
    int enabledCount = 0;
    for (CommandT command : commands) {
        SCOPED_TRACE("command " + std::to_string(command));
        if (kNotRun.count(command)) continue;
        BrowserWindow* window = OpenWalkWindow();
        ASSERT_NE(window, nullptr);
        LCommander* target = LCommander::GetTarget();
        ASSERT_NE(target, nullptr);
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name = {0};
        target->ProcessCommandStatus(command, enabled, usesMark, mark, name);
        if (!enabled) continue;
        ++enabledCount;
        // Choosing the option already chosen of a group (a checked item) may change nothing.
        const bool mayStay = kQuietOnPurpose.count(command) || (usesMark && mark != 0);
        const std::string before = Seen(commands);
        target->ProcessCommand(command);
        // What shows at once counts too: reading aloud ends as soon as the speaker gives up
        // (at once where there is no sound device), possibly before the pages settle.
        const bool changedAtOnce = Seen(commands) != before;
        if (!changedAtOnce && SeenAfter(before, commands, mayStay) == before && !mayStay)
            ADD_FAILURE() << "command " << command << " is enabled and does nothing";
    }
    EXPECT_GT(enabledCount, 40);
}

TEST_F(CommandWalkTest, EveryEnabledPaletteButtonDoesSomething) {
    BrowserWindow* first = OpenWalkWindow();
    ASSERT_NE(first, nullptr);
    const std::vector<CommandT> commands = MenuCommands();
    // The palette's buttons the user sees, by pane id and message, from the configure panel:
    // the buttons that stand for a command (spaces and separators stand for none; the buttons
    // of the address group and the kiosk's own are not offered there).
    std::vector<std::pair<PaneIDT, MessageT>> palette;
    ASSERT_NE(first->GetToolbars(), nullptr);
    auto* panel = dynamic_cast<LView*>(first->FindPaneByID(kPalette));
    ASSERT_NE(panel, nullptr);
    for (LPane* pane : panel->GetSubPanes()) {
        auto* button = dynamic_cast<NavigationButton*>(pane);
        if (!button || !button->IsShownSelf() || button->GetMessage() == 0 ||
            dynamic_cast<NavigationSpaceButton*>(pane) || dynamic_cast<NavigationSepButton*>(pane) ||
            dynamic_cast<NavigationDefaultButtons*>(pane))
            continue;
        palette.emplace_back(button->GetPaneID(), MessageT(button->GetMessage()));
    }
    ASSERT_GT(palette.size(), 12u);
    for (const auto& [id, message] : palette) {
        SCOPED_TRACE("palette button " + std::to_string(id) + ", message " + std::to_string(message));
        BrowserWindow* window = OpenWalkWindow();
        ASSERT_NE(window, nullptr);
        // The button put into the toolbar, where the window enables it as it enables its own.
        NavigationToolbar* toolbar = window->GetToolbars()->GetNavigationToolbar();
        ASSERT_NE(toolbar, nullptr);
        if (!toolbar->FindButton(id)) {
            auto* template_ = dynamic_cast<PrefsButton*>(window->FindPaneByID(id));
            ASSERT_NE(template_, nullptr);
            toolbar->AddButton(template_, -1, false, true);
        }
        window->ObeyCommand(cmd_ToolbarsChanged);
        window->ListenToMessage(msg_AreaHistoryChanged, window->GetCurrentTab());  // the buttons' states again
        Settle();
        NavigationButton* button = toolbar->FindButton(id);
        ASSERT_NE(button, nullptr);
        if (!button->IsEnabled()) continue;
        const std::string before = Seen(commands);
        SInt32 value = message == 40020 || message == 40021 ? 1 : 0;  // steps back or forward, else no keys
        window->ListenToMessage(message, &value);
        if (SeenAfter(before, commands, false) == before) ADD_FAILURE() << "the button is enabled and does nothing";
    }
}

TEST_F(CommandWalkTest, EveryEnabledTabMenuItemDoesSomething) {
    BrowserWindow* first = OpenWalkWindowWithTwoTabs();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->CountTabs(), 2);
    const std::vector<CommandT> commands = MenuCommands();
    // The menu of a tab's button, its items as the window enables them.
    std::unique_ptr<LMenu> menu = TabToolbar::MakeTabMenu(true, 2);
    menu->UpdateCommandStatus();
    std::vector<std::pair<CommandT, int>> enabled;  // the command and its place among the enabled items
    for (SInt16 i = 1; i <= menu->CountItems(); ++i)
        if (menu->GetItem(i)->enabled && !menu->GetItem(i)->IsSeparator())
            enabled.emplace_back(menu->GetItem(i)->command, int(enabled.size()) + 1);
    ASSERT_GT(enabled.size(), 4u);
    for (const auto& [command, place] : enabled) {
        SCOPED_TRACE("tab menu command " + std::to_string(command));
        BrowserWindow* window = OpenWalkWindowWithTwoTabs();
        ASSERT_NE(window, nullptr);
        auto* bar = dynamic_cast<TabToolbar*>(window->FindPaneByID(TabToolbar::kPaneID));
        ASSERT_TRUE(bar && bar->IsVisible() && bar->CountButtons() == 2);
        const std::string before = Seen(commands);
        // Control and a press on the first tab opens its menu: past the help item first.
        ChooseFromMenu(window, Middle(bar->GetButton(1)), kControlKeyMask, place + 1, false);
        if (SeenAfter(before, commands, false) == before) ADD_FAILURE() << "the item is enabled and does nothing";
        EXPECT_EQ(UMenuTracking::GetOpenMenu(), nullptr);
    }
}

TEST_F(CommandWalkTest, EveryFavouritesOverflowItemDoesSomething) {
    BrowserWindow* first = OpenWalkWindowWithFavourites();
    ASSERT_NE(first, nullptr);
    const std::vector<CommandT> commands = MenuCommands();
    auto overflowOf = [](BrowserWindow* inWindow) {
        auto* bar = dynamic_cast<FavoritesToolbar*>(inWindow->FindPaneByID(FavoritesToolbar::kPaneID));
        return bar ? dynamic_cast<PrefsButtonOverflow*>(bar->FindPaneByID(FavoritesToolbar::kOverflowButton)) : nullptr;
    };
    PrefsButtonOverflow* overflow = overflowOf(first);
    ASSERT_TRUE(overflow && overflow->IsVisible() && overflow->IsEnabled()) << "the favourites do not overflow";
    const size_t items = overflow->Count();
    ASSERT_GE(items, 3u);  // at least the last page, the folder and the group
    for (size_t item = 1; item <= items; ++item) {
        for (bool intoSubmenu : {false, true}) {
            SCOPED_TRACE("overflow item " + std::to_string(item) + (intoSubmenu ? ", its submenu's first" : ""));
            BrowserWindow* window = OpenWalkWindowWithFavourites();
            ASSERT_NE(window, nullptr);
            overflow = overflowOf(window);
            ASSERT_NE(overflow, nullptr);
            ASSERT_EQ(overflow->Count(), items);
            // A folder's item leads to its submenu only; others have none.
            if (intoSubmenu != (overflow->GetTitle(item - 1) == "Folder")) continue;
            const std::string before = Seen(commands);
            ChooseFromMenu(window, Middle(overflow), 0, int(item) - 1, intoSubmenu);
            if (SeenAfter(before, commands, false) == before) ADD_FAILURE() << "the item is enabled and does nothing";
            EXPECT_EQ(UMenuTracking::GetOpenMenu(), nullptr);
        }
    }
}

}  // namespace command_walk_test
