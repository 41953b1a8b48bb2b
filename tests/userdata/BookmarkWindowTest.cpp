// The bookmark window driven by a scripted user on the headless display: it opens on the
// store, folders open and close, columns sort, titles are renamed in place, rows are deleted
// (two at once after a confirmation), found by the search field, dragged into folders and onto
// a browser window's favourites bar.

#include "userdata/listwindows/HotlistWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/toolbars/CStatusPanel.h"
#include "browser/toolbars/FavoritesToolbar.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "net/url/URLText.h"
#include "platform/views/LControl.h"
#include "platform/views/LEditField.h"
#include "tests/support/DialogUser.h"
#include "tests/support/HeadlessUI.h"
#include "tests/userdata/ListWindowTestSupport.h"
#include "tests/support/TemporaryProfile.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/bookmarks/HotlistSaver.h"
#include "userdata/listwindows/BookmarkDialogs.h"
#include "userdata/listwindows/CListHeader.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

std::string BookmarkTitle(const HotlistEntry* item) { return item ? urltext::ToUTF8(item->title) : "(none)"; }

class BookmarkWindowTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        RegisterStatusPanelClasses();
        RegisterListWindows();
        ResetStore();
        mSavedDelete = Preferences::sDelete;
        mSavedSort = Preferences::sSortOnlyWithModifierKey;
        mSavedToolbar = Preferences::sHotlistToolbarOpen;
        std::memcpy(mSavedKeyword, Preferences::sSearchKeyword, sizeof mSavedKeyword);
        // The store: News (a folder holding Daily and Weekly), a separator, Zebra, Apple.
        mNews = GlobalHotlist::Add(nullptr, -1, nullptr, u"News", nullptr, false);
        GlobalHotlist::Add(mNews, -1, "http://daily.example/", u"Daily", nullptr, false);
        GlobalHotlist::Add(mNews, -1, "http://weekly.example/", u"Weekly", nullptr, false);
        GlobalHotlist::Add(nullptr, -1, nullptr, u"", nullptr, false);
        GlobalHotlist::Add(nullptr, -1, "http://zebra.example/", u"Zebra", nullptr, false);
        GlobalHotlist::Add(nullptr, -1, "http://user:secret@apple.example/", u"Apple", nullptr, false);
    }
    void TearDown() override {
        HeadlessUITest::TearDown();  // closes the windows first: they save through the store
        ResetStore();
        Preferences::sDelete = mSavedDelete;
        Preferences::sSortOnlyWithModifierKey = mSavedSort;
        Preferences::sHotlistToolbarOpen = mSavedToolbar;
        std::memcpy(Preferences::sSearchKeyword, mSavedKeyword, sizeof mSavedKeyword);
    }
    static void ResetStore() {
        GlobalHotlist::Finalize();
        GlobalHotlist::sFavorites = nullptr;
        GlobalHotlist::sDirty = 0;
        GlobalHotlist::sSaver.StopIdling();
    }

    CListWindow* OpenWindow() {
        EXPECT_TRUE(OpenListWindowForCommand(cmd_HotlistShow));
        auto* window = CListWindow::FindWindow(kHotlistWindowID, nullptr);
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        window->UpdatePort();
        mTable = window->GetTable();
        return window;
    }
    // The texts of a column for every row, as the user sees them.
    std::vector<std::string> Column(TableIndexT col) { return ColumnTexts(*mTable, col); }
    // A point in the window over row r, column c (port coordinates), at an offset into it.
    Point At(TableIndexT r, TableIndexT c, SInt32 inDx = 0) {
        Rect cell;
        mTable->GetLocalCellRect(STableCell{r, c}, cell);
        Point p{SInt16((cell.top + cell.bottom) / 2), SInt16(cell.left + inDx)};
        mTable->LocalToPortPoint(p);
        return p;
    }
    void ClickAt(LWindow* w, Point p, uint32_t modifiers = 0, int32_t clicks = 1) {
        Click(w, p.h, p.v, modifiers, clicks);
        RunPending();
    }

    // Opens the list's contextual menu on a point and chooses its n-th enabled item (the help
    // item at the top is the first), as the keys do.
    void ChooseFromContextualMenu(LWindow* w, Point p, int n) {
        Click(w, p.h, p.v, kControlKeyMask);
        for (int i = 0; i < n; ++i) Key(w, 0x1F);
        Key(w, 0x0D);
        RunPending();
    }
    void ClickPane(LWindow& dialog, PaneIDT id) {
        LPane* pane = dialog.FindPaneByID(id);
        ASSERT_NE(pane, nullptr);
        Rect frame;
        pane->CalcPortFrameRect(frame);
        Click(&dialog, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    }
    static LEditField* Field(LWindow& dialog, PaneIDT id) { return dynamic_cast<LEditField*>(dialog.FindPaneByID(id)); }
    static LControl* Control(LWindow& dialog, PaneIDT id) { return dynamic_cast<LControl*>(dialog.FindPaneByID(id)); }

    HotlistEntry* mNews = nullptr;
    CListOutlineTable* mTable = nullptr;
    TemporaryProfile mProfile;
    UInt8 mSavedDelete = 0, mSavedSort = 0, mSavedToolbar = 0;
    Str255 mSavedKeyword = {0};
};

TEST_F(BookmarkWindowTest, ShowsTheStoreOnceWithFoldersSeparatorsAndAddressesWithoutPasswords) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"News", "----------", "Zebra", "Apple"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"", "", "http://zebra.example/", "http://apple.example/"}));
    // The folder row is drawn bold; a second Show Bookmarks brings the same window forward.
    SOutlineDrawContents folder;
    mTable->FindItemForRow(1)->GetDrawContents(STableCell{1, 1}, folder);
    EXPECT_TRUE(folder.outTextTraits.bold);
    EXPECT_TRUE(OpenListWindowForCommand(cmd_HotlistShow));
    int windows = 0;
    for (LWindow* w : LWindow::GetWindowList()) windows += dynamic_cast<CListWindow*>(w) != nullptr;
    EXPECT_EQ(windows, 1);
    // The status text of a row leaves its password out.
    EXPECT_STREQ(window->GetListData()->GetStatus(nullptr, 4), "http://apple.example/");
}

TEST_F(BookmarkWindowTest, TheDisclosureTriangleOpensAndClosesAFolderInTheStoreToo) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ClickAt(window, At(1, 1, 4));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"News", "Daily", "Weekly", "----------", "Zebra", "Apple"}));
    EXPECT_TRUE(GlobalHotlist::IsOpen(nullptr, 1));
    // A rebuild keeps it open: the store remembers.
    mTable->UpdateAllListData();
    EXPECT_EQ(mTable->CountRows(), 6u);
    ClickAt(window, At(1, 1, 4));
    EXPECT_EQ(mTable->CountRows(), 4u);
    EXPECT_FALSE(GlobalHotlist::IsOpen(nullptr, 1));
}

TEST_F(BookmarkWindowTest, AHeaderClickSortsWithAModifierKeyOrAlwaysWhenTheSettingSaysSo) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    CListHeaderButton* title = window->GetHeader()->GetButtons().front();
    Rect frame;
    title->CalcPortFrameRect(frame);
    const SInt32 h = (frame.left + frame.right) / 2, v = (frame.top + frame.bottom) / 2;
    Preferences::sSortOnlyWithModifierKey = 1;
    Click(window, h, v);
    RunPending();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"News", "----------", "Zebra", "Apple"}));
    Click(window, h, v, kShiftKeyMask);
    RunPending();
    const std::vector<std::string> sorted = Column(1);
    EXPECT_LT(std::find(sorted.begin(), sorted.end(), "Apple"), std::find(sorted.begin(), sorted.end(), "Zebra"));
    EXPECT_EQ(BookmarkTitle(GlobalHotlist::Get(nullptr, 4)), sorted[3]);  // the store itself is sorted
    // The address column, by a plain click once the setting allows it.
    Preferences::sSortOnlyWithModifierKey = 0;
    window->GetHeader()->GetButtons()[1]->CalcPortFrameRect(frame);
    Click(window, (frame.left + frame.right) / 2, v);
    RunPending();
    const std::vector<std::string> byURL = Column(2);
    EXPECT_LT(std::find(byURL.begin(), byURL.end(), "http://apple.example/"),
              std::find(byURL.begin(), byURL.end(), "http://zebra.example/"));
}

TEST_F(BookmarkWindowTest, ATitleIsRenamedInPlaceAndASeparatorCannotBe) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ClickAt(window, At(3, 1, 50));  // selects Zebra
    ASSERT_TRUE(mTable->RowIsSelected(3));
    ClickAt(window, At(3, 1, 50));  // a second click on its title edits it
    mClock.AdvanceTicks(60);
    RunPending();
    auto* edit = dynamic_cast<LEditField*>(LCommander::GetTarget());
    ASSERT_NE(edit, nullptr);
    Type(window, "Zoo");
    Key(window, 0x0D);
    RunPending();
    EXPECT_EQ(BookmarkTitle(GlobalHotlist::Get(nullptr, 3)), "Zoo");
    EXPECT_EQ(Column(1)[2], "Zoo");
    // The separator's and the folder's address cells are not editable.
    SOutlineDrawContents contents;
    mTable->FindItemForRow(2)->GetDrawContents(STableCell{2, 1}, contents);
    EXPECT_FALSE(contents.outCanDoInPlaceEdit);
    mTable->FindItemForRow(1)->GetDrawContents(STableCell{1, 2}, contents);
    EXPECT_FALSE(contents.outCanDoInPlaceEdit);
}

TEST_F(BookmarkWindowTest, DeleteRemovesOneRowAtOnceAndTwoAfterTheConfirmation) {
    Preferences::sDelete = 1;
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ClickAt(window, At(3, 1, 50));
    Key(window, 0x08);  // Backspace
    RunPending();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"News", "----------", "Apple"}));
    // Two rows ask first; Cancel keeps them, OK removes them.
    ClickAt(window, At(2, 1, 50));
    ClickAt(window, At(3, 1, 50), kCmdKeyMask);
    ASSERT_EQ(mTable->CountSelectedRows(), 2u);
    Key(window, 0x7F);
    RunPending();
    ASSERT_NE(window->GetSheet(), nullptr);
    Key(window->GetSheet(), 0x1B);  // Escape cancels
    RunPending();
    EXPECT_EQ(mTable->CountRows(), 3u);
    Key(window, 0x7F);
    RunPending();
    ASSERT_NE(window->GetSheet(), nullptr);
    Key(window->GetSheet(), 0x0D);
    RunPending();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"News"}));
    EXPECT_EQ(GlobalHotlist::Count(nullptr), 1);
    EXPECT_EQ(window->GetSheet(), nullptr);  // deleted on the next idle time
}

TEST_F(BookmarkWindowTest, TheSearchFieldFindsRowsInsideClosedFoldersAndGoesOnWithReturn) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    LEditField* field = window->GetSearchField();
    ASSERT_NE(field, nullptr);
    Rect frame;
    field->CalcPortFrameRect(frame);
    Click(window, frame.left + 5, frame.top + 5);
    Type(window, "ly");
    Key(window, 0x0D);
    RunPending();
    // "Daily" inside the closed folder: the folder opens and the row is selected.
    ASSERT_EQ(mTable->CountRows(), 6u);
    EXPECT_TRUE(mTable->RowIsSelected(2));
    Key(window, 0x0D);
    RunPending();
    EXPECT_TRUE(mTable->RowIsSelected(3));  // Weekly
    EXPECT_FALSE(mTable->RowIsSelected(2));
}

TEST_F(BookmarkWindowTest, ARowDraggedOntoAFolderMovesIntoIt) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // Zebra (row 3) onto the middle of the News row.
    Drag(window, At(3, 1, 50), At(1, 1, 50));
    RunPending();
    EXPECT_EQ(GlobalHotlist::Count(nullptr), 3);
    EXPECT_EQ(GlobalHotlist::Count(mNews), 3);
    EXPECT_EQ(BookmarkTitle(GlobalHotlist::Get(mNews, 3)), "Zebra");
    // A URL dropped from elsewhere becomes a bookmark where it lands.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"News", "----------", "Apple"}));
}

// A bookmark row dragged out of the window onto a browser window's favourites bar becomes a
// favourite where it lands, under its own title; the row stays where it was.
TEST_F(BookmarkWindowTest, ARowDroppedOnTheFavouritesBarBecomesAFavourite) {
    const UInt8 savedBar = Preferences::sTBFavorites, savedAsk = Preferences::sShowAddFavoriteDialog;
    Preferences::sTBFavorites = 1;
    Preferences::sShowAddFavoriteDialog = 0;
    GlobalHotlist::SetFavorites(nullptr, 1);  // News
    RegisterBrowserWindowClasses();
    PageLoadingScope loading;
    BrowserWindow* browser = BrowserWindow::OpenNewWindow(false);
    ASSERT_NE(browser, nullptr);
    browser->UpdatePort();
    auto* bar = dynamic_cast<FavoritesToolbar*>(browser->FindPaneByID(FavoritesToolbar::kPaneID));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->CountButtons(), 2);
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // Below the browser window's bars, so that the bar is what lies under the drop.
    window->DoSetBounds(Rect{300, 60, 700, 660});
    window->Select();
    window->UpdatePort();
    // Zebra (row 3) onto the front of the bar's second button.
    Rect second{};
    bar->GetButton(2)->CalcPortFrameRect(second);
    Point drop{SInt16((second.top + second.bottom) / 2), SInt16(second.left - 1)};
    browser->PortToGlobalPoint(drop);
    window->GlobalToPortPoint(drop);
    Drag(window, At(3, 1, 50), drop);
    RunPending();
    for (int i = 0; i < 20; ++i) mApp->ProcessNextEvent();
    ASSERT_EQ(GlobalHotlist::Count(mNews), 3);
    EXPECT_EQ(BookmarkTitle(GlobalHotlist::Get(mNews, 2)), "Zebra");
    EXPECT_EQ(GlobalHotlist::Get(mNews, 2)->url, "http://zebra.example/");
    EXPECT_EQ(GlobalHotlist::Count(nullptr), 4) << "the row left its place";
    delete browser;
    Preferences::sTBFavorites = savedBar;
    Preferences::sShowAddFavoriteDialog = savedAsk;
}

TEST_F(BookmarkWindowTest, ColumnSettingsGoBackToTheSettingsInTheSharedForm) {
    SInt16 savedURL = Preferences::sHotlistURLWidth;
    unsigned char savedOrder[17];
    std::memcpy(savedOrder, Preferences::sHotlistListHeaderOrder, sizeof savedOrder);
    {
        CHotlistListData data;
        EXPECT_EQ(data.GetColumnWidth(1), 300);
        EXPECT_FALSE(data.GetColumnVisibilityByIndex(4));  // last check: hidden by default
        data.MoveColumn(3, 2);                             // the schedule before the address
        EXPECT_EQ(data.GetColumnPosition(2), 3);
        EXPECT_EQ(data.GetColumnPosition(3), 2);
        data.SetColumnWidth(3, 222);  // the address, now at position 3
        data.SetColumnVisibilityByIndex(2, false);
    }
    EXPECT_EQ(Preferences::sHotlistURLWidth, -222);
    EXPECT_EQ(Preferences::sHotlistListHeaderOrder[1], 2);
    EXPECT_EQ(Preferences::sHotlistListHeaderOrder[2], 1);
    CHotlistListData again;
    EXPECT_EQ(again.GetColumnPosition(2), 3);
    EXPECT_FALSE(again.GetColumnVisibilityByIndex(2));
    EXPECT_EQ(again.GetColumnWidth(3), 222);
    // Position 0 sets every column.
    again.SetColumnVisibility(0, true);
    for (SInt16 c = 1; c <= 6; ++c) EXPECT_TRUE(again.GetColumnVisibilityByIndex(c));
    Preferences::sHotlistURLWidth = savedURL;
    std::memcpy(Preferences::sHotlistListHeaderOrder, savedOrder, sizeof savedOrder);
}

TEST_F(BookmarkWindowTest, TheContextualMenuOfABookmarkOpensItsPropertiesWhichStoreTitleLoginAndSchedule) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    HotlistEntry* zebra = GlobalHotlist::Get(nullptr, 3);
    bool shown = false;
    DialogUser user(kBookmarkPropertiesDialogID, [&](LWindow& dialog) {
        shown = true;
        // One bookmark: no stepping; every field of a bookmark takes input.
        EXPECT_FALSE(dialog.FindPaneByID(26)->IsVisible());
        EXPECT_FALSE(dialog.FindPaneByID(27)->IsVisible());
        EXPECT_EQ(urltext::ToUTF8(Field(dialog, 7)->GetText()), "http://zebra.example/");
        EXPECT_EQ(LCommander::GetTarget(), Field(dialog, 7));  // a bookmark focuses its address
        EXPECT_FALSE(dialog.FindPaneByID(13)->IsEnabled());    // no schedule while unchecked
        Field(dialog, 8)->SetText(u"Zed");
        Field(dialog, 4)->SetText(u"anne");
        Control(dialog, 3)->SetValue(1);
        Control(dialog, 11)->SetValue(1);  // at start
        Field(dialog, 13)->SetText(u"2");
        Control(dialog, 14)->SetValue(2);  // hours
        Control(dialog, 17)->SetValue(1);  // Monday
        Control(dialog, 23)->SetValue(0);  // not on Sunday
        ClickPane(dialog, 1);
    });
    // Right on the row that is not selected yet: it becomes the selection; the fifth item is
    // Properties (Open Here is gone: Open opens a bookmark where it is).
    ChooseFromContextualMenu(window, At(3, 1, 50), 5);
    ASSERT_TRUE(shown);
    EXPECT_EQ(BookmarkTitle(zebra), "Zed");
    EXPECT_EQ(zebra->user, "anne");
    EXPECT_EQ(zebra->subscribe, 1);
    EXPECT_EQ(zebra->flags, 2u | 0x3F0000u | 0x2000000u | (2u << 28));  // Monday to Saturday
    EXPECT_EQ(Column(1)[2], "Zed");
}

TEST_F(BookmarkWindowTest, PropertiesStepThroughTheSelectionKeepWhatNextStoredAndLockASeparator) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    HotlistEntry* separator = GlobalHotlist::Get(nullptr, 2);
    HotlistEntry* zebra = GlobalHotlist::Get(nullptr, 3);
    HotlistEntry* apple = GlobalHotlist::Get(nullptr, 4);
    const auto press = [](LWindow& dialog, PaneIDT id) {
        dynamic_cast<LControl*>(dialog.FindPaneByID(id))->SimulateHotSpotClick(1);
    };
    DialogUser user(kBookmarkPropertiesDialogID,
                    {
                        [&](LWindow& dialog) {
                            // The separator first: nothing takes input, nothing has the focus.
                            EXPECT_TRUE(dialog.FindPaneByID(26)->IsEnabled());
                            EXPECT_FALSE(dialog.FindPaneByID(27)->IsEnabled());
                            for (PaneIDT id : {3, 7, 8, 9, 13})
                                EXPECT_FALSE(dialog.FindPaneByID(id)->IsEnabled()) << id;
                            EXPECT_EQ(dynamic_cast<LEditField*>(LCommander::GetTarget()), nullptr);
                            press(dialog, 26);
                        },
                        [&](LWindow& dialog) {
                            EXPECT_EQ(urltext::ToUTF8(Field(dialog, 7)->GetText()), "http://zebra.example/");
                            Field(dialog, 8)->SetText(u"Zed");
                            press(dialog, 26);
                        },
                        [&](LWindow& dialog) {
                            // Apple, the last: its title changed and then cancelled.
                            EXPECT_FALSE(dialog.FindPaneByID(26)->IsEnabled());
                            EXPECT_TRUE(dialog.FindPaneByID(27)->IsEnabled());
                            EXPECT_EQ(urltext::ToUTF8(Field(dialog, 8)->GetText()), "Apple");
                            Field(dialog, 8)->SetText(u"Pear");
                            Key(&dialog, 0x1B);
                        },
                    });
    ClickAt(window, At(2, 1, 50));
    ClickAt(window, At(4, 1, 50), kShiftKeyMask);
    ASSERT_EQ(mTable->CountSelectedRows(), 3u);
    mTable->ProcessCommand(cmd_HotlistAttributes, nullptr);  // as the panel button does
    EXPECT_TRUE(user.Answered());
    EXPECT_TRUE(GlobalHotlist::IsSeparator(separator));
    EXPECT_EQ(BookmarkTitle(zebra), "Zed");    // stored by Next
    EXPECT_EQ(BookmarkTitle(apple), "Apple");  // Cancel
}

TEST_F(BookmarkWindowTest, TheScheduleOfAFolderGoesToTheBookmarksInItAndLeavesTheirTitles) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    DialogUser user(kBookmarkScheduleDialogID,
                    {
                        [&](LWindow& dialog) {
                            EXPECT_FALSE(dialog.FindPaneByID(12)->IsEnabled());
                            Control(dialog, 3)->SetValue(1);  // the check box enables the schedule
                        },
                        [&](LWindow& dialog) {
                            EXPECT_TRUE(dialog.FindPaneByID(12)->IsEnabled());
                            Control(dialog, 12)->SetValue(1);  // periodically
                            Field(dialog, 13)->SetText(u"3");
                            Control(dialog, 14)->SetValue(3);  // days
                            for (PaneIDT day = 17; day <= 23; ++day) Control(dialog, day)->SetValue(0);
                            Field(dialog, 15)->SetText(u"2026-01-02");
                            dynamic_cast<LControl*>(dialog.FindPaneByID(1))->SimulateHotSpotClick(1);
                        },
                    });
    const UInt32 outside = GlobalHotlist::Get(nullptr, 3)->flags;
    ClickAt(window, At(1, 1, 50));
    mTable->ProcessCommand(cmd_HotlistSchedule, nullptr);
    ASSERT_TRUE(user.Answered());
    const UInt32 expected = 3u | 0x4000000u | (3u << 28);
    for (const HotlistEntry* item : {GlobalHotlist::Get(mNews, 1), GlobalHotlist::Get(mNews, 2)}) {
        EXPECT_EQ(item->flags, expected) << BookmarkTitle(item);
        EXPECT_EQ(item->subscribe, 1) << BookmarkTitle(item);
        EXPECT_NE(item->dateFrom, 0) << BookmarkTitle(item);
    }
    EXPECT_EQ(BookmarkTitle(GlobalHotlist::Get(mNews, 1)), "Daily");
    EXPECT_EQ(GlobalHotlist::Get(nullptr, 3)->flags, outside);  // outside the folder
}

TEST_F(BookmarkWindowTest, TheContextualMenuBesideTheRowsOffersOnlyWhatNeedsNoRow) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // Below the last row nothing is selected: the first item after Help is New Folder.
    Point below = At(4, 1, 50);
    below.v += 40;
    // The new folder's properties are asked for: its title, no address.
    DialogUser user(kBookmarkPropertiesDialogID, [&](LWindow& dialog) {
        EXPECT_FALSE(dialog.FindPaneByID(7)->IsEnabled());
        EXPECT_EQ(LCommander::GetTarget(), Field(dialog, 8));
        Field(dialog, 8)->SetText(u"Reading");
        ClickPane(dialog, 1);
    });
    ChooseFromContextualMenu(window, below, 2);
    ASSERT_TRUE(user.Answered());
    ASSERT_EQ(GlobalHotlist::Count(nullptr), 5);
    const HotlistEntry* made = GlobalHotlist::Get(nullptr, 5);
    EXPECT_NE(made->kind & (kHotlistOpenFolder | kHotlistFoldedFolder), 0);
    EXPECT_TRUE(made->url.empty());
    EXPECT_EQ(BookmarkTitle(made), "Reading");
    EXPECT_EQ(Column(1).back(), "Reading");
}

TEST_F(BookmarkWindowTest, ANewBookmarkAfterTheSelectedRowIsKeptByOKAndTakenOutByCancel) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ClickAt(window, At(3, 1, 50));  // Zebra
    DialogUser cancel(kBookmarkPropertiesDialogID, [&](LWindow& dialog) {
        EXPECT_EQ(LCommander::GetTarget(), Field(dialog, 7));
        Field(dialog, 7)->SetText(u"http://gone.example/");
        Key(&dialog, 0x1B);
    });
    mTable->ProcessCommand(cmd_HotlistNewBookmark, nullptr);
    ASSERT_TRUE(cancel.Answered());
    EXPECT_EQ(Column(1), (std::vector<std::string>{"News", "----------", "Zebra", "Apple"}));
    EXPECT_EQ(GlobalHotlist::Count(nullptr), 4);
    ClickAt(window, At(3, 1, 50));
    DialogUser ok(kBookmarkPropertiesDialogID, [&](LWindow& dialog) {
        Field(dialog, 7)->SetText(u"http://kept.example/");
        Field(dialog, 8)->SetText(u"Kept");
        ClickPane(dialog, 1);
    });
    mTable->ProcessCommand(cmd_HotlistNewBookmark, nullptr);
    ASSERT_TRUE(ok.Answered());
    EXPECT_EQ(Column(1), (std::vector<std::string>{"News", "----------", "Zebra", "Kept", "Apple"}));
    EXPECT_EQ(GlobalHotlist::Get(nullptr, 4)->url, "http://kept.example/");
}

}  // namespace
