// The site-settings and page-files windows drawn by the real display (SDL2 on an X server of
// the test's own) and read back from the screen against golden images. On the way the
// site-settings window changes a pattern's image switch, which the store then answers for
// that site. The test runs itself again under Xvfb for the drawing part.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/dialogs/SiteSettingsDialogs.h"
#include "browser/toolbars/CStatusPanel.h"
#include "browser/window/WindowTools.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "prefs/GlobalFilterManager.h"
#include "tests/browser/BrowserTestSupport.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/FilesWindow.h"
#include "userdata/listwindows/FilterWindow.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

using GFM = GlobalFilterManager;

class SiteSettingsShotDrawing : public RealDisplayDrawing {
protected:
    void SetUp() override {
        RealDisplayDrawing::SetUp();
        if (IsSkipped()) return;
        RegisterStatusPanelClasses();
        RegisterListWindows();
    }
    void Shoot(LWindow* inWindow, const std::string& inName) {
        ASSERT_NE(inWindow, nullptr);
        for (int i = 0; i < 30; ++i) mApp->ProcessNextEvent();
        inWindow->Refresh();
        inWindow->UpdatePort();
        GrafPort* port = inWindow->GetWindowPort();
        GrafPort shot(port->Width(), port->Height());
        ASSERT_TRUE(GetDisplay().ReadScreenPixels(inWindow->GetDisplayWindow(), shot));
        ASSERT_EQ(shot.WritePNG(ShotPath(inName)), noErr);
    }
};

class SiteSettingsShot : public ShotsUnderX {};

TEST_F(SiteSettingsShotDrawing, DrawnByTheRealDisplay) {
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
    files->Add("Images", {PageFileRow{"http://www.example.org/logo.png", "image/png", "", "912 Bytes", "200", "120*40"},
                          PageFileRow{"http://www.example.org/gone.gif", "text/html", "", "", "404", ""}},
               false);
    Shoot(files, "list-page-files");
}

TEST_F(SiteSettingsShot, UnderXMatchesTheirGoldens) {
    Draw("SiteSettingsShotDrawing.DrawnByTheRealDisplay");
    ExpectMatchesGolden("site-settings-embed");
    ExpectMatchesGolden("list-page-files");
}

}  // namespace
