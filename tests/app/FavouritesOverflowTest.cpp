// The favourites bar in the running program when the window is too narrow for its buttons: the
// ones that do not fit go into the bar's overflow menu, and a favourite chosen there opens as
// its button would, a folder leading to its bookmarks as a submenu, against pages served on
// loopback.

#include <gtest/gtest.h>

#include <string>

#include "browser/page/BrowserArea.h"
#include "browser/toolbars/FavoritesToolbar.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "platform/views/UMenuTracking.h"
#include "tests/support/EmptyBookmarks.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/XvfbBrowser.h"
#include "userdata/bookmarks/GlobalHotlist.h"

namespace favourites_overflow_test {

std::string Titled(const std::string& inTitle) {
    return "<html><head><title>" + inTitle + "</title></head><body><p>" + inTitle + "</p></body></html>";
}

class FavouritesOverflowTest : public ProgramInProcessTest {
protected:
    void SetUp() override {
        ProgramInProcessTest::SetUp();
        ResetBookmarks();
        Keep(Preferences::sTBFavorites) = 1;
    }
    void TearDown() override {
        ProgramInProcessTest::TearDown();
        ResetBookmarks();
    }
    static void ResetBookmarks() { EmptyBookmarkStore(); }
    static bool Shows(BrowserWindow* inWindow, const std::string& inURL, const std::string& inTitle) {
        BrowserArea* tab = inWindow->GetCurrentTab();
        Document* page = tab ? tab->GetDocument() : nullptr;
        return page && page->GetURL() && std::string(page->GetURL()) == inURL &&
               UTF16ToUTF8(page->GetTitle()) == inTitle && page->IsLoadComplete();
    }
    // The overflow menu opened by a press on its button, the item inItem (from 1) reached with
    // the keys (the press puts the first under the mouse), Right into its submenu and Down to
    // that menu's first item when inIntoSubmenu, and chosen with Return.
    void ChooseFromOverflow(BrowserWindow* inWindow, PrefsButtonOverflow* inOverflow, int inItem,
                            bool inIntoSubmenu) {
        Rect frame{};
        ASSERT_TRUE(inOverflow->CalcPortFrameRect(frame));
        const Point where{SInt16((frame.top + frame.bottom) / 2), SInt16((frame.left + frame.right) / 2)};
        mDisplay->PostEvent(DisplayEvent{DisplayEventKind::MouseDown, inWindow->GetDisplayWindow(), where, 0});
        for (int i = 1; i < inItem; ++i) Key(inWindow, kKeyDownArrow);
        if (inIntoSubmenu) {
            Key(inWindow, kKeyRightArrow);
            Key(inWindow, kKeyDownArrow);
        }
        Key(inWindow, kKeyReturn);
        mDisplay->PostEvent(DisplayEvent{DisplayEventKind::MouseUp, inWindow->GetDisplayWindow(), where, 0});
        ASSERT_TRUE(WaitFor([&] { return mDisplay->PendingEvents() == 0; }));
        EXPECT_EQ(UMenuTracking::GetOpenMenu(), nullptr);
    }
};

TEST_F(FavouritesOverflowTest, AFavouriteOrAFolderBookmarkChosenFromTheOverflowMenuOpens) {
    LoopbackPageServer server({
        {"/start.html", Titled("Start")},
        {"/six.html", Titled("Sixth Favourite")},
        {"/inner.html", Titled("Inside The Folder")},
    });
    HotlistEntry* folder = GlobalHotlist::Add(nullptr, -1, nullptr, u"Favourites", nullptr, false);
    GlobalHotlist::SetFavorites(nullptr, 1);
    for (int i = 1; i <= 5; ++i)
        GlobalHotlist::Add(folder, -1, server.URL("/page" + std::to_string(i) + ".html").c_str(),
                           UTF8ToUTF16("Favourite number " + std::to_string(i)), nullptr, false);
    GlobalHotlist::Add(folder, -1, server.URL("/six.html").c_str(), u"Sixth", nullptr, false);
    HotlistEntry* work = GlobalHotlist::Add(folder, -1, nullptr, u"Work", nullptr, false);
    GlobalHotlist::Add(work, -1, server.URL("/inner.html").c_str(), u"Inner", nullptr, false);

    BrowserWindow* window = BrowserWindow::Open(CURL(server.URL("/start.html").c_str()), true);
    ASSERT_NE(window, nullptr);
    window->Select();
    ASSERT_TRUE(WaitFor([&] { return Shows(window, server.URL("/start.html"), "Start"); }));
    // A window too narrow for seven favourites.
    Rect bounds = window->GetGlobalBounds();
    bounds.right = SInt16(bounds.left + 420);
    window->DoSetBounds(bounds);
    auto* bar = dynamic_cast<FavoritesToolbar*>(window->FindPaneByID(FavoritesToolbar::kPaneID));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->CountButtons(), 7);
    auto* overflow = dynamic_cast<PrefsButtonOverflow*>(bar->FindPaneByID(FavoritesToolbar::kOverflowButton));
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(overflow->IsVisible() && overflow->IsEnabled()) << "nothing went into the overflow menu";
    ASSERT_FALSE(bar->GetButton(7)->IsVisible());
    // The menu lists the hidden buttons in order: Sixth and Work are its last two.
    const size_t count = overflow->Count();
    ASSERT_GE(count, 2u);
    EXPECT_EQ(overflow->GetTitle(count - 2), "Sixth");
    EXPECT_EQ(overflow->GetTitle(count - 1), "Work");

    // The sixth favourite chosen: its page opens in the tab, as its button's click opens it.
    ChooseFromOverflow(window, overflow, int(count - 1), false);
    EXPECT_TRUE(WaitFor([&] { return Shows(window, server.URL("/six.html"), "Sixth Favourite"); }))
        << "the favourite chosen from the overflow menu did not open";
    EXPECT_EQ(window->CountTabs(), 1);

    // The folder leads to its bookmarks menu: its bookmark chosen there opens.
    ChooseFromOverflow(window, overflow, int(count), true);
    EXPECT_NE(overflow->GetItemSubmenuID(overflow->Count() - 1), 0) << "the folder has no submenu";
    EXPECT_TRUE(WaitFor([&] { return Shows(window, server.URL("/inner.html"), "Inside The Folder"); }))
        << "the folder's bookmark chosen from the overflow menu did not open";
    EXPECT_EQ(window->CountTabs(), 1);
}

}  // namespace favourites_overflow_test
