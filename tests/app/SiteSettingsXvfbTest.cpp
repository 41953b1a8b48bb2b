// Site settings in the running program on an X server of its own, driven as a user drives
// them with xdotool: View > Site Settings opened from the menu, a site's pattern chosen in the
// window's lists and its images, pop-ups and cookies changed by clicks, then the site loaded
// again; a configuration exported with the window's Export button and imported into a fresh
// profile with its Import button, after hostile archives that are each refused with an alert.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/StoreFiles.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/FSSpec.h"
#include "platform/graphics/GrafPort.h"
#include "prefs/GlobalFilterManager.h"
#include "tests/prefs/SiteAnswers.h"
#include "tests/support/XvfbBrowser.h"

namespace site_settings_xvfb_test {

namespace fs = std::filesystem;
using GFM = GlobalFilterManager;

// The settings and site settings the program finds in its profile (the test's own stay as
// they were): expert mode, so the window shows panels, patterns and their pages.
void SaveProfile(const std::function<void()>& inSiteSettings) {
    const std::string kept = Preferences::SaveToBytes();
    Preferences::sFilterManager = 1;
    Preferences::sFilterExpertMode = 1;
    EXPECT_EQ(Preferences::Save(), noErr);
    Preferences::LoadFromBytes(kept);
    GFM::Finalize();
    if (!inSiteSettings) return;
    inSiteSettings();
    GFM::sModified = true;
    EXPECT_EQ(GFM::Close(), noErr);
    GFM::Finalize();
}

// The program's site-settings store file, in the profile TOLM_PROFILE names.
fs::path StoreFile() {
    FSSpec file;
    (void)GetPrefsFile(&file, kSiteSettingsItem, false);
    return file.GetPath();
}

// Where a menu's item is below its title, from the menu's resource: the rows above it are 20
// pixels high, its separators 9, below a 4-pixel border. The menu opens below the menu bar,
// in a window of its own.
int32_t MenuItemCenter(const std::string& inMenuFile, const std::string& inItem) {
    const char* source = std::getenv("TOLM_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/resources/menus/" + inMenuFile);
    int32_t above = 0, at = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"text\":") == std::string::npos) continue;
        if (at < 0 && line.find("\"" + inItem) != std::string::npos) at = above;  // the text's start
        above += line.find("\"text\": \"-\"") != std::string::npos ? 9 : 20;
    }
    return at < 0 ? -1 : 22 + 4 + at + 10;
}

// The left edge of an open menu on a row: its grey frame beside its light ground.
int32_t MenuLeft(const GrafPort& inShot, int32_t inV) {
    for (int32_t h = 0; h + 1 < inShot.Width(); ++h)
        if (inShot.GetPixel(h, inV) == 0xFF999999u && inShot.GetPixel(h + 1, inV) == 0xFFFAFAFAu) return h;
    return -1;
}

// Opens View > Site Settings in the browser window with Alt-V and a click on the item; the
// site-settings window, "" when none came. The menu is looked for on the screen.
std::string OpenSiteSettings(XvfbBrowser& ioBrowser, const std::string& inWindow) {
    int x = 0, y = 0;
    if (!ioBrowser.WindowPlace(inWindow, x, y)) return "";
    if (ioBrowser.Keys(inWindow, "alt+v") != 0) return "";
    const int32_t item = MenuItemCenter("133.json", "Site Settings");
    int32_t left = -1;
    const auto shot = ioBrowser.WaitForShot("root", [&](const GrafPort& s) {
        return item >= 0 && (left = MenuLeft(s, y + item)) >= 0;
    });
    if (!shot || left < 0) {
        ADD_FAILURE() << "Alt-V did not open the View menu";
        return "";
    }
    if (ioBrowser.Click(inWindow, left - x + 40, item) != 0) return "";
    return ioBrowser.WaitForTitle("Site Settings");
}

// Places in the site-settings window (its lists' rows are 18 pixels high, below each list's
// top at 26; a panel's page begins at 450).
constexpr int32_t kRowHeight = 18, kListTop = 26, kPageLeft = 450;
constexpr int32_t kConfigsH = 80, kPanelsH = 225, kPatternsH = 370;

int32_t RowCenter(int inRow) { return kListTop + (inRow - 1) * kRowHeight + kRowHeight / 2; }

// A check box of a panel's page, by its frame's top left on the page.
void ClickCheckBox(XvfbBrowser& ioBrowser, const std::string& inWindow, int32_t inLeft, int32_t inTop) {
    EXPECT_EQ(ioBrowser.Click(inWindow, kPageLeft + inLeft + 8, inTop + 9), 0);
}

// Shows the page of the first pattern of a panel (2 images, 3 scripts, 5 cookies) of the
// configuration chosen. The window takes each click before the next (one event queue), so a
// page is shown before a click on it comes.
void ChoosePanelPattern(XvfbBrowser& ioBrowser, const std::string& inWindow, int inPanel) {
    EXPECT_EQ(ioBrowser.Click(inWindow, kPanelsH, RowCenter(inPanel)), 0);
    EXPECT_EQ(ioBrowser.Click(inWindow, kPatternsH, RowCenter(1)), 0);
}

// Waits until the window is drawn: dark pixels (text, frames) in the box.
bool WaitForDrawing(XvfbBrowser& ioBrowser, const std::string& inWindow, int32_t inLeft, int32_t inTop, int32_t inRight,
                    int32_t inBottom) {
    return ioBrowser.WaitForShot(inWindow, [&](const GrafPort& shot) {
        return CountPixels(shot, inLeft, inTop, inRight, inBottom, [](uint32_t pixel) {
                   return ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60;
               }) > 10;
    }) != nullptr;
}

size_t CountRequests(LoopbackPageServer& inServer, const std::string& inPath) {
    size_t count = 0;
    for (const std::string& request : inServer.Requests()) count += request.rfind("GET " + inPath, 0) == 0 ? 1 : 0;
    return count;
}

TEST(SiteSettingsXvfb, ChangesMadeInTheWindowTakeEffectOnTheSitesNextLoad) {
    // Each page shows a picture, opens a pop-up when loaded and then names itself in its title.
    const std::string page =
        "<html><head><title>Site</title></head>"
        "<body onload=\"try { window.open('/pop.html') } catch (e) {} "
        "document.title = 'Done ' + location.pathname\">"
        "<img src='/pic.png' width=10 height=10></body></html>";
    LoopbackPageServer server({{"/first.html", page},
                               {"/next.html", page},
                               {"/pic.png", "not really a picture"},
                               {"/pop.html", "<html><head><title>Pop</title></head><body>pop</body></html>"}});
    server.SetType("/pic.png", "image/png");
    server.SetHeaders("/next.html", "Set-Cookie: asked=1; Path=/\r\n");
    // The user's configuration for the site, as the window's dialogs leave it: a pattern on the
    // images, scripts and cookies panels, whose settings let everything in.
    const std::string pattern = server.URL("/*");
    XvfbBrowser browser({server.URL("/first.html")}, [&](const std::string&) {
        SaveProfile([&] {
            Configuration* config = GFM::AddConfig("My sites", "", "", 256, 2, 0, 1);
            for (UInt16 panel : {GFM::kEmbed, GFM::kScript, GFM::kCookie})
                GFM::SetPrefsPanelEnabled(config, panel, true);
            PrefsEmbed embed;
            embed.mSiteSwitch = 1;
            embed.mShowImages = 1;
            EXPECT_TRUE(GFM::SetPrefs(GFM::AddURLRef(config, GFM::kEmbed, pattern.c_str(), true), embed));
            PrefsScript script;
            script.mRunScripts = 1;
            script.mOpenPopups = 1;
            EXPECT_TRUE(GFM::SetPrefs(GFM::AddURLRef(config, GFM::kScript, pattern.c_str(), true), script));
            PrefsCookie cookie;
            cookie.mAcceptMode = 4;
            EXPECT_TRUE(GFM::SetPrefs(GFM::AddURLRef(config, GFM::kCookie, pattern.c_str(), true), cookie));
        });
    });
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    // Before: the picture is asked for and the pop-up opens.
    const std::string w = browser.WaitForTitle("Done /first.html");
    ASSERT_NE(w, "") << "the site's page was not shown";
    const std::string pop = browser.WaitForTitle("Pop");
    ASSERT_NE(pop, "") << "the pop-up did not open before the change";
    // It goes, so that clicks meant for the window below reach it.
    ASSERT_EQ(browser.Keys(pop, "ctrl+w"), 0);
    ASSERT_TRUE(XvfbBrowser::WaitFor([&] { return browser.WindowTitled("Pop").empty(); })) << "the pop-up stayed";
    ASSERT_TRUE(XvfbBrowser::WaitFor([&] { return CountRequests(server, "/pic.png") == 1; }))
        << "the picture was not asked for before the change";

    const std::string settings = OpenSiteSettings(browser, w);
    ASSERT_NE(settings, "") << "View > Site Settings did not open the window";
    ASSERT_TRUE(WaitForDrawing(browser, settings, 8, kListTop, 152, kListTop + kRowHeight))
        << "no configuration is listed";
    ASSERT_EQ(browser.Click(settings, kConfigsH, RowCenter(1)), 0);
    // Images: the site's own switches, then no images (its box is enabled once the first is off).
    ChoosePanelPattern(browser, settings, 2);
    ClickCheckBox(browser, settings, 8, 8);   // "Show what the global settings show"
    ClickCheckBox(browser, settings, 8, 28);  // "Images"
    // Scripts: no pop-up windows.
    ChoosePanelPattern(browser, settings, 3);
    ClickCheckBox(browser, settings, 279, 114);  // "Open pop-up windows"
    // Cookies: the mode pop-up (now "Accept", its fifth item) dragged to "Ask", the third; the
    // menu opens with the current item over the button, moved down only to stay on the screen.
    ChoosePanelPattern(browser, settings, 5);
    int settingsLeft = 0, settingsTop = 0;
    ASSERT_TRUE(browser.WindowPlace(settings, settingsLeft, settingsTop));
    const int32_t button = 19, menuTop = std::max(-settingsTop, button - (4 + 4 * 20) - 10);
    ASSERT_EQ(browser.Drag(settings, kPageLeft + 120, button, kPageLeft + 120, menuTop + 4 + 2 * 20 + 10), 0);
    // Choosing another panel stores the page.
    EXPECT_EQ(browser.Click(settings, kPanelsH, RowCenter(1)), 0);

    // The site's next page: the cookie is asked about, no picture is asked for, no pop-up opens.
    ASSERT_EQ(browser.Keys(w, "ctrl+l"), 0);
    ASSERT_EQ(browser.Type(w, server.URL("/next.html")), 0);
    ASSERT_EQ(browser.Keys(w, "Return"), 0);
    const std::string question = browser.WaitForTitle("Tolm");
    ASSERT_NE(question, "") << "the cookie was not asked about";
    ASSERT_EQ(browser.Keys(question, "Return"), 0);
    ASSERT_NE(browser.WaitForTitle("Done /next.html"), "") << "the next page did not finish loading";
    EXPECT_EQ(CountRequests(server, "/next.html"), 1u);
    EXPECT_EQ(CountRequests(server, "/pic.png"), 1u) << "the picture was asked for where images are off";
    EXPECT_EQ(CountRequests(server, "/pop.html"), 1u) << "the pop-up opened where pop-ups are off";
}

// Writes a ZIP file with Python's own writer: the script adds entries to z.
void WriteZip(const fs::path& inPath, const std::string& inScript) {
    const std::string command = "python3 -c 'import zipfile; z=zipfile.ZipFile(\"" + inPath.string() +
                                "\",\"w\",zipfile.ZIP_DEFLATED); " + inScript + "; z.close()'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Import… in the site-settings window, then the file typed into the open dialog.
void ImportThroughTheWindow(XvfbBrowser& ioBrowser, const std::string& inSettings, const fs::path& inArchive) {
    ASSERT_EQ(ioBrowser.Click(inSettings, 404, 463), 0);  // "Import…"
    const std::string dialog = ioBrowser.WaitForTitle("Import");
    ASSERT_NE(dialog, "") << "Import… did not ask for a file";
    ASSERT_EQ(ioBrowser.Type(dialog, inArchive.string()), 0);
    ASSERT_EQ(ioBrowser.Keys(dialog, "Return"), 0);
}

TEST(SiteSettingsXvfb, AnExportedConfigurationGivesTheSameAnswersInAFreshProfileAndHostileArchivesAreRefused) {
    const fs::path folder = fs::temp_directory_path() / ("tolm-sites-xvfb-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path archive = folder / "travel.zip";
    std::vector<std::string> exported;
    std::string stream;  // the configuration's bytes, for the hostile archives
    {
        XvfbBrowser browser({}, [&](const std::string&) {
            SaveProfile([&] {
                Configuration* config = GFM::AddConfig("Travel", "anne", nullptr, 256, 2, 0, 1);
                for (UInt16 panel = 1; panel <= 6; ++panel) GFM::SetPrefsPanelEnabled(config, panel, true);
                EXPECT_TRUE(AddTravelPatterns(config));
                exported = TravelAnswers();
                EXPECT_TRUE(GFM::Save(stream, config));
            });
        });
        ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
        const std::string w = browser.WaitForFirstWindow();
        ASSERT_NE(w, "") << "no window came";
        const std::string settings = OpenSiteSettings(browser, w);
        ASSERT_NE(settings, "") << "View > Site Settings did not open the window";
        ASSERT_TRUE(WaitForDrawing(browser, settings, 8, kListTop, 152, kListTop + kRowHeight))
            << "no configuration is listed";
        ASSERT_EQ(browser.Click(settings, kConfigsH, RowCenter(1)), 0);
        ASSERT_EQ(browser.Click(settings, 180, 463), 0);  // "Export…"
        const std::string save = browser.WaitForTitle("Save");
        ASSERT_NE(save, "") << "Export… did not ask where to save";
        ASSERT_EQ(browser.Keys(save, "ctrl+a"), 0);
        ASSERT_EQ(browser.Type(save, archive.string()), 0);
        ASSERT_EQ(browser.Keys(save, "Return"), 0);
        ASSERT_TRUE(XvfbBrowser::WaitFor([&] { return GFM::IsFilterFile(FSSpec(archive.string())); }))
            << "no archive was written";
    }
    // The table is not trivially the global answers.
    ASSERT_EQ(exported.size(), TravelURLs().size());
    EXPECT_NE(exported[0], exported[5]);
    EXPECT_NE(exported[2], exported[5]);

    // Hostile archives: not a ZIP file, entry names climbing out of the folder, an entry that
    // unpacks to 64 MB, and an entry of garbage.
    const fs::path streamFile = folder / "stream.bin";
    std::ofstream(streamFile, std::ios::binary) << stream;
    const std::string escaped = "tolm-escaped-" + std::to_string(getpid());
    const fs::path notZip = folder / "not.zip", climbing = folder / "climbing.zip", huge = folder / "huge.zip",
                   garbage = folder / "garbage.zip";
    std::ofstream(notZip, std::ios::binary) << "PK\x03\x04 but nothing else";
    WriteZip(climbing, "z.writestr(\"TolmFilter\",\"\"); z.write(\"" + streamFile.string() +
                           "\",\"../FilterManagerConfiguration\"); z.writestr(\"../" + escaped + "\",\"x\")");
    WriteZip(huge, "z.writestr(\"TolmFilter\",\"\"); z.writestr(\"FilterManagerConfiguration\",b\"\\0\"*(64<<20))");
    WriteZip(garbage, "z.writestr(\"TolmFilter\",\"\"); z.writestr(\"FilterManagerConfiguration\",b\"\\xff\"*4000)");

    XvfbBrowser fresh({}, [&](const std::string&) { SaveProfile({}); });
    ASSERT_TRUE(fresh.Running());
    const std::string w = fresh.WaitForFirstWindow();
    ASSERT_NE(w, "") << "no window came";
    const std::string settings = OpenSiteSettings(fresh, w);
    ASSERT_NE(settings, "") << "View > Site Settings did not open the window";
    ASSERT_TRUE(WaitForDrawing(fresh, settings, 368, 452, 440, 474)) << "the window was not drawn";
    for (const fs::path& hostile : {notZip, climbing, huge, garbage}) {
        SCOPED_TRACE(hostile.filename().string());
        ImportThroughTheWindow(fresh, settings, hostile);
        const std::string alert = fresh.WaitForTitle("Tolm");
        ASSERT_NE(alert, "") << "no alert said the archive was refused";
        ASSERT_EQ(fresh.Keys(alert, "Return"), 0);
        ASSERT_TRUE(XvfbBrowser::WaitFor([&] { return fresh.WindowTitled("Tolm").empty(); }));
        EXPECT_FALSE(fs::exists(StoreFile())) << "the site settings were changed";
        EXPECT_FALSE(fs::exists(folder.parent_path() / escaped));
    }
    ASSERT_EQ(fresh.WindowTitled("Import Site Settings"), "") << "a hostile archive was offered for import";

    // The exported archive: shown first, imported with its Import button (the default).
    ImportThroughTheWindow(fresh, settings, archive);
    const std::string confirm = fresh.WaitForTitle("Import Site Settings");
    ASSERT_NE(confirm, "") << "the archive was not shown before it came in";
    ASSERT_EQ(fresh.Keys(confirm, "Return"), 0);
    std::vector<std::string> imported;
    EXPECT_TRUE(XvfbBrowser::WaitFor([&] {
        GFM::Finalize();
        GFM::Open();
        imported = TravelAnswers();
        const bool one = GFM::CountConfigs() == 1;
        GFM::Finalize();
        return one && imported == exported;
    })) << "the imported configuration answers otherwise";
    EXPECT_EQ(imported, exported);
    fs::remove_all(folder);
}

}  // namespace site_settings_xvfb_test
