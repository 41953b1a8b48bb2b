// The preferences window's overview and every panel drawn by the real display (SDL2 on an X
// server of the test's own) and read back from the screen against golden images. The test
// runs itself again under Xvfb for the drawing part.

#include <gtest/gtest.h>

#include <string>

#include "browser/toolbars/CStatusPanel.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "media/plugins/Plugins.h"
#include "net/store/WWWAuth.h"
#include "platform/views/LControl.h"
#include "platform/display/Display.h"
#include "platform/files/FSSpec.h"
#include "platform/graphics/GrafPort.h"
#include "prefs/window/PreferencesWindow.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/TemporaryProfile.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

std::string PanelShotName(PaneIDT inPanel) { return "prefs-" + std::to_string(inPanel); }

class PreferencesShotDrawing : public RealDisplayDrawing {
protected:
    void SetUp() override {
        RealDisplayDrawing::SetUp();
        if (IsSkipped()) return;
        RegisterStatusPanelClasses();
        RegisterListWindows();
        RegisterPreferencesWindowClasses();
        // Paths that do not depend on where the test runs.
        Preferences::sDownloadPath = FSSpec("/home/user/Downloads");
        Preferences::sCachePath = FSSpec("/home/user/.cache/tolm");
        Preferences::sProtocolFilePath = FSSpec("/home/user/.config/tolm/Traffic Log");
        Preferences::sEditorPath = FSSpec();
        Preferences::sActivePane = 0;
    }
    TemporaryProfile mProfile;  // the settings file written when a panel is left
};

class PreferencesShot : public ShotsUnderX {};

TEST_F(PreferencesShotDrawing, DrawnByTheRealDisplay) {
    // Stored credentials: host, realm, user and a mark for a kept password, never the password.
    Preferences::sUseKeychainManager = 0;
    ASSERT_TRUE(WWWAuthList::Add("intranet.example", "anne", "s3cret", "Staff", true, 8080, true, false, "http", ""));
    // The plug-in table: a plug-in with two types, one of them switched off.
    auto plugin = std::make_unique<PluginDescription>();
    plugin->name = "Test Plug-in";
    plugin->description = "Draws its stream";
    Plugins::CheckResources(*plugin, "application/x-tolm-test:ttst:Test data;application/x-other::Other data");
    plugin->enabled[1] = 0;
    Plugins::sPluginList.push_back(std::move(plugin));
    PreferencesWindow* window = PreferencesWindow::Open(0);
    ASSERT_NE(window, nullptr);
    Shoot(window, PanelShotName(600));
    for (SInt32 panel = 601; panel <= 623; ++panel) {
        window->ListenToMessage(PreferencesWindow::msg_ChoosePanel, &panel);
        ASSERT_EQ(window->GetCurrentPanel(), panel);
        Shoot(window, PanelShotName(PaneIDT(panel)));
    }
    SInt32 security = 603;
    window->ListenToMessage(PreferencesWindow::msg_ChoosePanel, &security);
    auto* passwords = dynamic_cast<LControl*>(window->FindPaneByID(701));
    ASSERT_NE(passwords, nullptr);
    passwords->SetValue(1);
    Shoot(window, PanelShotName(603) + "-passwords");
    delete window;
    Preferences::sInternetAuth.RemoveAll();
    Plugins::RemoveAll();
}

TEST_F(PreferencesShot, UnderXMatchesTheirGoldens) {
    Draw("PreferencesShotDrawing.DrawnByTheRealDisplay");
    for (PaneIDT panel = 600; panel <= 623; ++panel) ExpectMatchesGolden(PanelShotName(panel));
    ExpectMatchesGolden(PanelShotName(603) + "-passwords");
}

}  // namespace
