// The Bookmarks and History menus filled from the stores, a submenu followed with the keys,
// and the add-bookmark dialog answered by a scripted user.

#include "userdata/listwindows/StoreMenus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "browser/controls/ControlClasses.h"
#include "browser/toolbars/CStatusPanel.h"
#include "foundation/settings/Preferences.h"
#include "net/url/URLText.h"
#include "platform/framework/LPeriodical.h"
#include "platform/text/UTF.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/UMenuTracking.h"
#include "tests/support/DialogUser.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/TimeZone.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/bookmarks/HotlistSaver.h"
#include "userdata/history/GlobalHistory.h"
#include "userdata/listwindows/BookmarkDialogs.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

// A null entry becomes "(none)", so a lookup that finds nothing shows up as a failed comparison
// and not as a null dereference.
std::string EntryTitle(const HotlistEntry* item) { return item ? urltext::ToUTF8(item->title) : "(none)"; }

// The bookmark and history stores are static and outlive a test, so the fixture resets them both
// before and after each one. Every test gets its own menu bar holding menus 131 (history) and 132
// (bookmarks), which must be installed before SetupHistoryMenu or SetupBookmarkMenu is called.
class StoreMenusTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        RegisterStatusPanelClasses();
        RegisterListWindows();
        ResetStores();
        mBar = std::make_unique<LMenuBar>();
        mBar->InstallMenu(std::make_unique<LMenu>(131));
        mBar->InstallMenu(std::make_unique<LMenu>(132));
    }
    // The bar is let go here and not left to the fixture's destructor, so no menus filled from the
    // stores remain when the stores are emptied. mProfile is a member and still exists while this
    // runs.
    void TearDown() override {
        HeadlessUITest::TearDown();
        mBar.reset();
        ResetStores();
    }
    // The flags are set after Finalize and RemoveAll, so whatever those calls do to them does not
    // carry over into the next test. sMenuChanged goes back to 1 because the next bar starts with
    // unfilled menus, and the saver stops idling so that its timer does not run on into another
    // test.
    static void ResetStores() {
        GlobalHotlist::Finalize();
        GlobalHotlist::sFavorites = nullptr;
        GlobalHotlist::sDirty = 0;
        GlobalHotlist::sMenuChanged = 1;
        GlobalHotlist::sSaver.StopIdling();
        GlobalHistory::RemoveAll();
        GlobalHistory::sToday = 0;
        GlobalHistory::sModified = false;
        GlobalHistory::sTimeLastSaved = GetDateTime64();
    }
    LMenu& Bookmarks() { return *mBar->FetchMenu(132); }
    // The items after the menu's own ones (commands above 9999), as "text" or "text>" for a submenu.
    std::vector<std::string> TreeItems(LMenu& menu, SInt16 from = 1) {
        std::vector<std::string> items;
        for (SInt16 i = from; i <= menu.CountItems(); ++i) {
            const SMenuItem* item = menu.GetItem(i);
            // Only the Bookmarks menu is filtered, recognized by its address: commands up to and
            // including 10000 are dropped, and 10001 is the first one kept. Any other menu is
            // listed whole, separators included.
            if (&menu == &Bookmarks() && item->command <= 10000) continue;
            items.push_back(item->text + (item->submenuID ? ">" : ""));
        }
        return items;
    }

    TemporaryProfile mProfile;
    // History is grouped by day, so a fixed zone keeps the day boundaries independent of the
    // machine's own setting.
    StTimeZone mZone{"UTC"};
    std::unique_ptr<LMenuBar> mBar;
};

TEST_F(StoreMenusTest, TheBookmarksMenuListsTheTreeWithFolderSubmenusAndRebuildsOnlyAfterAChange) {
    // A null parent means the top level, -1 appends, and a null address makes an entry that is not
    // a bookmark: a folder here, and the "-" separator for the untitled one below.
    HotlistEntry* folder = GlobalHotlist::Add(nullptr, -1, nullptr, u"Reading", nullptr, false);
    GlobalHotlist::Add(folder, -1, nullptr, u"", nullptr, false);
    GlobalHotlist::Add(folder, -1, "http://untitled.example/", u"", nullptr, false);
    HotlistEntry* inner = GlobalHotlist::Add(folder, -1, nullptr, u"Inner", nullptr, false);
    GlobalHotlist::Add(inner, -1, "http://deep.example/", u"Deep", nullptr, false);
    HotlistEntry* group = GlobalHotlist::Add(nullptr, -1, nullptr, u"Morning", nullptr, false);
    // The group holds a bookmark, yet it is expected as plain "Morning" without ">": a tab group
    // is a single item to choose, not a submenu to open.
    GlobalHotlist::SetTabGroup(group, true);
    GlobalHotlist::Add(group, -1, "http://one.example/", u"One", nullptr, false);
    GlobalHotlist::Add(nullptr, -1, "http://top.example/", u"Top", nullptr, false);
    SetupBookmarkMenu(*mBar);
    EXPECT_EQ(TreeItems(Bookmarks()), (std::vector<std::string>{"Reading>", "Morning", "Top"}));
    const SMenuItem* reading = Bookmarks().GetItem(Bookmarks().IndexFromCommand(folder->command));
    ASSERT_NE(reading, nullptr);
    // A submenu is tied to its item by number only; it is installed in the same bar and fetched
    // from there by the item's submenuID.
    LMenu* sub = mBar->FetchMenu(reading->submenuID);
    ASSERT_NE(sub, nullptr);
    // A bookmark without a title of its own shows what the store shows for it.
    const HotlistEntry* untitled = GlobalHotlist::Get(folder, 2);
    const std::string shown = untitled->title.empty() ? untitled->url : EntryTitle(untitled);
    EXPECT_EQ(TreeItems(*sub), (std::vector<std::string>{"-", shown, "Inner>"}));
    // Each item carries its bookmark's command.
    EXPECT_EQ(Bookmarks().IndexFromCommand(GlobalHotlist::Get(nullptr, 3)->command), Bookmarks().CountItems());
    // Nothing changed: no rebuild (a mark left on an item stays).
    Bookmarks().GetItem(Bookmarks().CountItems())->text = "marked";
    SetupBookmarkMenu(*mBar);
    EXPECT_EQ(Bookmarks().GetItem(Bookmarks().CountItems())->text, "marked");
    GlobalHotlist::SetTitle(GlobalHotlist::Get(nullptr, 3), u"Renamed");
    // The first call rebuilds because of the new title, the second finds nothing changed. After
    // both, each entry must be listed exactly once, under its current title.
    SetupBookmarkMenu(*mBar);
    SetupBookmarkMenu(*mBar);
    EXPECT_EQ(TreeItems(Bookmarks()), (std::vector<std::string>{"Reading>", "Morning", "Renamed"}));
    EXPECT_EQ(mBar->FetchMenu(reading->submenuID) != nullptr, true);
}

TEST_F(StoreMenusTest, TheHistoryMenuHasADaySubmenuPerDayNewestFirst) {
    const SInt64 now = GetDateTime64();
    // Three days are 259200 seconds, so this visit falls on an earlier day than the other two
    // whatever the time of day.
    GlobalHistory::Add("http://old.example/", u"Old", now - 3 * 86400, false);
    GlobalHistory::Add("http://a.example/", u"A", now - 100, false);
    // With no title, the page is expected under its address in the day's submenu.
    GlobalHistory::Add("http://b.example/", u"", now - 50, false);
    SetupHistoryMenu(*mBar);
    LMenu& history = *mBar->FetchMenu(131);
    // The day items follow command 3002 directly: today at show + 1, the day of the old visit at
    // show + 2. The days between them have no visits and get no item.
    const SInt16 show = history.IndexFromCommand(3002);
    ASSERT_GT(show, 0);
    ASSERT_GE(history.CountItems(), show + 2);
    const SMenuItem* today = history.GetItem(show + 1);
    EXPECT_EQ(today->text, GlobalHistory::GetGroupTitle(1));
    LMenu* pages = mBar->FetchMenu(today->submenuID);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(TreeItems(*pages), (std::vector<std::string>{"http://b.example/", "A"}));
    EXPECT_EQ(pages->GetItem(1)->command, kFirstHistoryCommand + 1);  // the newest has the highest number
    EXPECT_NE(history.GetItem(show + 2)->submenuID, 0);
    // A second rebuild after a visit does not add the days twice.
    GlobalHistory::Add("http://c.example/", u"C", 0, false);
    SetupHistoryMenu(*mBar);
    EXPECT_EQ(history.CountItems(), show + 2);
    // The submenu is looked up again through the item, since the rebuild may have replaced the one
    // fetched before. C was added with time 0, which has to count as the present for it to come
    // first.
    EXPECT_EQ(mBar->FetchMenu(history.GetItem(show + 1)->submenuID)->GetItem(1)->text, "C");
}

TEST_F(StoreMenusTest, TheKeysFollowASubmenuAndChooseInIt) {
    LWindow* window = MakeWindow("");
    auto sub = std::make_unique<LMenu>(-3000, "Sub");
    // The second argument is the position to insert after: 0 puts an item at the front, 1 puts it
    // behind the first.
    sub->InsertItem(SMenuItem{"Inner one", 12001}, 0);
    sub->InsertItem(SMenuItem{"Inner two", 12002}, 1);
    mBar->InstallSubMenu(std::move(sub));
    LMenu menu(500, "Test");
    SMenuItem folder{"Folder", 12000};
    folder.submenuID = -3000;
    menu.InsertItem(folder, 0);
    menu.InsertItem(SMenuItem{"Plain", 12003}, 1);
    // The keys are queued before TrackMenu is called, because it returns only once the tracking is
    // over. Entering the submenu selects nothing yet, so the first down reaches "Inner one" and
    // the second "Inner two".
    Key(window, 0x1F);  // down: Folder
    Key(window, 0x1D);  // right: into the submenu
    Key(window, 0x1F);
    Key(window, 0x1F);  // Inner two
    Key(window, 0x0D);
    const SInt32 result = UMenuTracking::TrackMenu(menu, *window, Point{10, 10}, 0, false);
    // The result packs the menu's ID in the high 16 bits and the item's position in the low ones:
    // -3000 and 2 make -196607998. It must stay signed for the shift to give the negative ID back.
    EXPECT_EQ(result >> 16, -3000);
    EXPECT_EQ(result & 0xFFFF, 2);
}

TEST_F(StoreMenusTest, TheAddDialogPutsTheBookmarkInTheChosenFolderWithItsComment) {
    HotlistEntry* folder = GlobalHotlist::Add(nullptr, -1, nullptr, u"Work", nullptr, false);
    // This bookmark is not a folder; it is here so that the single row expected in the dialog's
    // table proves that bookmarks are left out.
    GlobalHotlist::Add(nullptr, -1, "http://x.example/", u"X", nullptr, false);
    // 20 characters plus 300 make an address of 320.
    const std::string longURL = "http://long.example/" + std::string(300, 'a');
    // The scripted user must exist before AddBookmarkWithDialog is called, since that call returns
    // only after the dialog has been answered. A failing ASSERT in the lambda leaves the lambda
    // alone, not the test.
    DialogUser user(kAddBookmarkDialogID, [&](LWindow& dialog) {
        auto* table = dynamic_cast<CListOutlineTable*>(dialog.FindPaneByID(52));
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->CountRows(), 1u);  // the folders only
        table->SelectOnly(STableCell{1, 1});
        auto* comment = dynamic_cast<LEditField*>(dialog.FindPaneByID(9));
        comment->SetText(u"for later");
        auto* title = dynamic_cast<LEditField*>(dialog.FindPaneByID(8));
        title->SetText(u"Long page");
        // Buttons are hit by window coordinates, so a change to the dialog's layout means changing
        // these numbers too.
        Click(&dialog, 400, 350);  // Add
    });
    EXPECT_EQ(AddBookmarkWithDialog(longURL.c_str(), u"Ignored", nullptr, nullptr), msg_OK);
    ASSERT_EQ(GlobalHotlist::Count(folder), 1);
    const HotlistEntry* made = GlobalHotlist::Get(folder, 1);
    EXPECT_EQ(EntryTitle(made), "Long page");
    EXPECT_EQ(made->url, longURL);  // longer than the field: kept whole
    EXPECT_EQ(urltext::ToUTF8(made->comment), "for later");
}

TEST_F(StoreMenusTest, TheAddDialogWithoutAFolderAddsAtTheEndAndCancelAddsNothing) {
    GlobalHotlist::Add(nullptr, -1, nullptr, u"Work", nullptr, false);
    {
        // Each scripted user lives in a block of its own, so the first is gone before another is
        // set up for the same dialog.
        DialogUser user(kAddBookmarkDialogID, [&](LWindow& dialog) {
            Click(&dialog, 50, 350);
            Click(&dialog, 400, 350);
        });  // Top Level, Add
        EXPECT_EQ(AddBookmarkWithDialog("http://page.example/", u"Page", nullptr, nullptr), msg_OK);
    }
    EXPECT_EQ(EntryTitle(GlobalHotlist::Get(nullptr, 2)), "Page");
    {
        DialogUser user(kAddBookmarkDialogID, [&](LWindow& dialog) { Key(&dialog, 0x1B); });
        EXPECT_EQ(AddBookmarkWithDialog("http://other.example/", u"Other", nullptr, nullptr), msg_Cancel);
    }
    EXPECT_EQ(GlobalHotlist::Count(nullptr), 2);
    // No scripted user is left to answer at this point: an empty address has to be refused without
    // waiting for a dialog.
    EXPECT_EQ(AddBookmarkWithDialog("", u"No address", nullptr, nullptr), msg_Cancel);
}

// A group of tabs: the address is not asked for, the title starts as the group's default name,
// and Add makes a tab-group folder in the chosen folder holding a bookmark per tab, in order.
TEST_F(StoreMenusTest, TheTabGroupDialogMakesAGroupFolderOfTheTabs) {
    HotlistEntry* work = GlobalHotlist::Add(nullptr, -1, nullptr, u"Work", nullptr, false);
    bool urlOff = false;
    std::string shownTitle;
    DialogUser user(kAddBookmarkDialogID, [&](LWindow& dialog) {
        auto* url = dynamic_cast<LEditField*>(dialog.FindPaneByID(7));
        // What the dialog shows is copied out while it is open and checked after it has closed. A
        // missing address field leaves urlOff false and so fails the check as well.
        urlOff = url != nullptr && !url->IsEnabled();
        auto* title = dynamic_cast<LEditField*>(dialog.FindPaneByID(8));
        shownTitle = title != nullptr ? UTF16ToUTF8(title->GetText()) : "";
        dynamic_cast<CListOutlineTable*>(dialog.FindPaneByID(52))->SelectOnly(STableCell{1, 1});
        Click(&dialog, 400, 350);  // Add
    });
    std::vector<TabBookmark> tabs;
    tabs.push_back({"http://one.example/", u"One", nullptr});
    tabs.push_back({"http://two.example/", u"Two", nullptr});
    EXPECT_EQ(AddTabGroupWithDialog(std::move(tabs), nullptr), msg_OK);
    EXPECT_TRUE(urlOff);
    EXPECT_EQ(shownTitle, "Tab Group");
    ASSERT_EQ(GlobalHotlist::Count(work), 1);
    // Positions in the store count from 1, so this is the first entry in Work, and the second tab
    // below is at 2.
    HotlistEntry* group = GlobalHotlist::Get(work, 1);
    EXPECT_EQ(EntryTitle(group), "Tab Group");
    EXPECT_TRUE(GlobalHotlist::IsTabGroup(group));
    ASSERT_EQ(GlobalHotlist::Count(group), 2);
    EXPECT_EQ(GlobalHotlist::Get(group, 1)->url, "http://one.example/");
    EXPECT_EQ(EntryTitle(GlobalHotlist::Get(group, 2)), "Two");
    EXPECT_EQ(AddTabGroupWithDialog({}, nullptr), msg_Cancel);
}

}  // namespace
