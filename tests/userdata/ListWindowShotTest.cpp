// The bookmark, history, site-settings and page-files windows drawn by the real display (SDL2 on an X server of the
// test's own) and read back from the screen against golden images. The test runs itself again
// under Xvfb for the drawing part.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/toolbars/CStatusPanel.h"
#include "browser/window/WindowTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "prefs/GlobalFilterManager.h"
#include "tests/support/BrowserUI.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/bookmarks/HotlistSaver.h"
#include "userdata/history/GlobalHistory.h"
#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/CListHeader.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/FilesWindow.h"
#include "userdata/listwindows/FilterWindow.h"
#include "userdata/listwindows/HistoryWindow.h"
#include "userdata/listwindows/HotlistWindow.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

using GFM = GlobalFilterManager;

class ListWindowShotDrawing : public RealDisplayDrawing {
protected:
    void SetUp() override {
        RealDisplayDrawing::SetUp();
        if (IsSkipped()) return;
        RegisterStatusPanelClasses();
        RegisterListWindows();
    }
};

class ListWindowShot : public ShotsUnderX {};

TEST_F(ListWindowShotDrawing, DrawnByTheRealDisplay) {
    // The bookmarks: an open folder with a separator and two bookmarks, a closed folder, a tab
    // group, a local file and a page; the window's panel open and one row selected.
    GlobalHotlist::Finalize();
    GlobalHotlist::sSaver.StopIdling();
    Preferences::sHotlistToolbarOpen = 1;
    HotlistEntry* news = GlobalHotlist::Add(nullptr, -1, nullptr, u"News", nullptr, false);
    GlobalHotlist::Add(news, -1, "http://daily.example/today.html", u"The Daily", nullptr, false);
    GlobalHotlist::Add(news, -1, nullptr, u"", nullptr, false);
    GlobalHotlist::Add(news, -1, "https://weekly.example/", u"Weekly Review", nullptr, false);
    GlobalHotlist::Open(nullptr, 1);
    HotlistEntry* work = GlobalHotlist::Add(nullptr, -1, nullptr, u"Work", nullptr, false);
    GlobalHotlist::Add(work, -1, "http://intranet.example/", u"Intranet", nullptr, false);
    HotlistEntry* group = GlobalHotlist::Add(nullptr, -1, nullptr, u"Morning Tabs", nullptr, false);
    GlobalHotlist::SetTabGroup(group, true);
    GlobalHotlist::Add(group, -1, "http://mail.example/", u"Mail", nullptr, false);
    GlobalHotlist::Add(nullptr, -1, "file:///home/user/notes.html", u"My Notes", nullptr, false);
    GlobalHotlist::Add(nullptr, -1, "http://www.example.org/", u"Example Site", nullptr, false);
    ASSERT_TRUE(OpenListWindowForCommand(cmd_HotlistShow));
    CListWindow* bookmarks = CListWindow::FindWindow(kHotlistWindowID, nullptr);
    ASSERT_NE(bookmarks, nullptr);
    bookmarks->GetTable()->Select(news, 3);
    Shoot(bookmarks, "list-bookmarks");
    delete bookmarks;
    GlobalHotlist::Finalize();

    // The history: today (open, a visit without title) and yesterday (closed). Dates change
    // every day: the date column is hidden for the picture.
    GlobalHistory::RemoveAll();
    GlobalHistory::Initialize();
    GlobalHistory::sMaxCount = 100;
    const SInt64 now = GetDateTime64();
    GlobalHistory::Add("http://yesterday.example/", u"Yesterday's Page", now - 86400, false);
    GlobalHistory::Add("http://www.example.org/", u"Example Site", now - 120, false);
    GlobalHistory::Add("http://untitled.example/page", u"", now - 60, false);
    GlobalHistory::Add("https://news.example/", u"News of the Day", now - 30, false);
    GlobalHistory::Open(nullptr, 1);
    ASSERT_TRUE(OpenListWindowForCommand(3002));
    CListWindow* history = CListWindow::FindWindow(kHistoryWindowID, nullptr);
    ASSERT_NE(history, nullptr);
    history->GetListData()->SetColumnVisibilityByIndex(2, false);
    history->GetHeader()->UpdateButtonPositions();
    history->GetTable()->UpdateCellDimensions();
    history->GetTable()->Select(reinterpret_cast<void*>(uintptr_t(1)), 2);
    Shoot(history, "list-history");
    history->GetListData()->SetColumnVisibilityByIndex(2, true);
    delete history;
    GlobalHistory::RemoveAll();
}

// The site-settings window on an image pattern's page (changed on the way, which the store
// then answers for the site) and the page-files window with a refused file.
TEST_F(ListWindowShotDrawing, SiteSettingsAndPageFilesDrawnByTheRealDisplay) {
    // Two configurations, the second protected; the first has image settings for one site.
    GFM::Finalize();
    const UInt8 expert = Preferences::sFilterExpertMode;
    Preferences::sFilterExpertMode = 1;
    Configuration* mine = GFM::AddConfig("My Sites", "me", "", 0x0100, 2, 0, 1);
    GFM::AddConfig("Publisher Rules", "them", "http://rules.example/", 0x0203, 2, 2, 1);
    for (UInt16 panel = 1; panel <= 6; ++panel) GFM::SetPrefsPanelEnabled(mine, panel, panel != GFM::kNetwork);
    URLRef* photos = GFM::AddURLRef(mine, GFM::kEmbed, "http://photos.example/*", true);
    PrefsEmbed rules;
    GFM::GetPrefs(photos, rules);
    auto* banner = new PrefsEmbedURLRule;
    banner->mPattern = strdup("http://ads.example/*");
    auto* allowed = new PrefsEmbedURLRule;
    allowed->mPattern = strdup("http://photos.example/full/*");
    allowed->mAllow = 1;
    banner->mNext = allowed;
    rules.mURLRules = banner;
    rules.mSizeRules = new PrefsEmbedSizeRule{1, 0, 468, 60, 0, nullptr};
    ASSERT_TRUE(GFM::SetPrefs(photos, rules));
    GFM::AddURLRef(mine, GFM::kEmbed, "http://*.ads.example/*", false);
    ASSERT_TRUE(OpenListWindowForCommand(kShowSiteSettings));
    CFilterWindow* window = CFilterWindow::Find();
    ASSERT_NE(window, nullptr);
    window->GetTable(kFilterConfigTable)->Select(nullptr, 1);
    window->GetTable(kFilterPanelTable)->Select(nullptr, GFM::kEmbed);
    window->GetTable(kFilterURLTable)->Select(nullptr, 1);
    WindowTools::SetValue(window, 1201, 0);
    WindowTools::SetValue(window, 1200, 0);
    Shoot(window, "site-settings-embed");
    window->DoClose();
    PrefsEmbed embed;
    GFM::GetPreferences("http://photos.example/album", embed);
    EXPECT_EQ(embed.mShowImages, 0);
    GFM::FreePreferences(embed);
    GFM::Finalize();
    Preferences::sFilterExpertMode = expert;

    // The page-files window with two groups, a file the server refused among them.
    auto* files = dynamic_cast<CFilesWindow*>(CListWindow::Open(kFilesWindowID));
    ASSERT_NE(files, nullptr);
    files->Add("Pages", {PageFileRow{"http://www.example.org/", "text/html", "", "5120 Bytes", "200", ""}}, true);
    files->Add("Images",
               {PageFileRow{"http://www.example.org/logo.png", "image/png", "", "912 Bytes", "200", "120*40"},
                PageFileRow{"http://www.example.org/gone.gif", "text/html", "", "", "404", ""}},
               false);
    Shoot(files, "list-page-files");
}

TEST_F(ListWindowShot, UnderXMatchesTheirGoldens) {
    Draw("ListWindowShotDrawing.DrawnByTheRealDisplay");
    ExpectMatchesGolden("list-bookmarks");
    ExpectMatchesGolden("list-history");
}

TEST_F(ListWindowShot, SiteSettingsAndPageFilesUnderXMatchTheirGoldens) {
    Draw("ListWindowShotDrawing.SiteSettingsAndPageFilesDrawnByTheRealDisplay");
    ExpectMatchesGolden("site-settings-embed");
    ExpectMatchesGolden("list-page-files");
}

}  // namespace
