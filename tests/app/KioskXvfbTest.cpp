// Kiosk mode in the running program on an X server of its own: the kiosk set up in the
// profile as an administrator leaves it, then used as a visitor uses it. A kiosk saves no
// download, hides the pointer when told to, and refuses a form whose text holds a listed
// text. The same page in an ordinary window saves the download and shows the pointer, so
// each refusal is the kiosk's.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "foundation/settings/Preferences.h"
#include "platform/files/FSSpec.h"
#include "platform/graphics/GrafPort.h"
#include "prefs/Kiosk.h"
#include "tests/support/XvfbBrowser.h"

namespace kiosk_xvfb_test {

// The page: a yellow ground, a form whose text holds a listed text, one whose text does not,
// and a link to a file no page can show. Places are from the page's top left corner.
const char* const kStartPage =
    "<html><head><title>Kiosk Start</title></head><body style='margin:0;background:#ff0'>"
    "<form action='/s' style='position:absolute;left:20px;top:40px;margin:0'><input name=q value='my SECRET plan'><br>"
    "<input type=submit value=Send style='width:300px;height:120px'></form>"
    "<form action='/t' style='position:absolute;left:420px;top:40px;margin:0'><input name=q value='hello'><br>"
    "<input type=submit value=Send style='width:300px;height:120px'></form>"
    "<a href='/file.zip' style='position:absolute;left:20px;top:220px;width:700px;height:120px;display:block;"
    "background:#0f0'>Download</a></body></html>";
constexpr int32_t kBlockedFormH = 170, kAllowedFormH = 570, kFormsV = 130;
constexpr int32_t kLinkH = 370, kLinkV = 280;
const char* const kZipBytes = "PK\x03\x04 an archive the page cannot show";

std::map<std::string, std::string> KioskPages() {
    return {{"/", kStartPage},
            {"/file.zip", kZipBytes},
            {"/t", "<html><head><title>Sent</title></head><body>sent</body></html>"},
            {"/s", "<html><head><title>Sent</title></head><body>sent</body></html>"}};
}

bool IsPageGround(uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xFFFF00; }

// The page's top left corner in the window: where the yellow ground begins.
bool FindPage(const GrafPort& shot, int32_t& outH, int32_t& outV) {
    for (int32_t v = 0; v < shot.Height(); ++v)
        for (int32_t h = 0; h + 40 < shot.Width(); ++h)
            if (CountPixels(shot, h, v, h + 40, v + 1, IsPageGround) == 40) {
                outH = h;
                outV = v;
                return true;
            }
    return false;
}

// The settings and lists files an administrator leaves in the profile (the program under
// test keeps its own settings as they were).
void SaveProfile(const std::string& inProfile, const std::function<void()>& inSettings) {
    const std::string kept = Preferences::SaveToBytes();
    const std::string downloads = inProfile + "/Downloads";
    std::filesystem::create_directories(downloads);
    Preferences::sDownloadPath = FSSpec(downloads);
    Preferences::sDownloadPostProcess = 0;
    inSettings();
    EXPECT_EQ(Preferences::Save(), noErr);
    EXPECT_EQ(Kiosk::Save(), noErr);
    Kiosk::RemoveAll();
    (void)Preferences::SetKioskPassword(nullptr);
    Preferences::LoadFromBytes(kept);
}

// Files the program saved in its download folder.
int SavedDownloads(const XvfbBrowser& inBrowser) {
    int count = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(inBrowser.Profile().GetPath() + "/Downloads", ignored))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// Pixels of the pointer's picture that show, with the pointer over the window; -1 when the
// server cannot tell.
int PointerPixels(XvfbBrowser& inBrowser, const std::string& inWindow) {
    (void)inBrowser.Output("xdotool mousemove --window " + inWindow + " 400 300");
    const char* source = std::getenv("TOLM_SOURCE_DIR");
    const std::string out =
        inBrowser.Output("python3 " + std::string(source ? source : ".") + "/tests/support/cursor-opacity.py");
    return out.empty() ? -1 : std::atoi(out.c_str());
}

// The program's only window, once it shows the page; its page corner.
std::string WaitForPage(XvfbBrowser& inBrowser, int32_t& outH, int32_t& outV) {
    const std::string w = inBrowser.WaitForFirstWindow();
    if (w.empty()) return "";
    if (!inBrowser.WaitForShot(w, [&](const GrafPort& shot) { return FindPage(shot, outH, outV); })) return "";
    return w;
}

TEST(KioskXvfb, AnOrdinaryWindowSavesTheDownloadAndShowsThePointer) {
    LoopbackPageServer server(KioskPages());
    server.SetType("/file.zip", "application/zip");
    XvfbBrowser browser({server.URL("/")}, [](const std::string& profile) { SaveProfile(profile, [] {}); });
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    int32_t h = 0, v = 0;
    const std::string w = WaitForPage(browser, h, v);
    ASSERT_NE(w, "") << "the page was not shown";
    EXPECT_GT(PointerPixels(browser, w), 0);
    ASSERT_EQ(browser.Click(w, h + kLinkH, v + kLinkV), 0);
    EXPECT_TRUE(XvfbBrowser::WaitFor([&] { return SavedDownloads(browser) > 0; })) << "the file was not saved";
}

TEST(KioskXvfb, AKioskSavesNoDownloadHidesThePointerAndRefusesAListedForm) {
    LoopbackPageServer server(KioskPages());
    server.SetType("/file.zip", "application/zip");
    const std::string start = server.URL("/");
    XvfbBrowser browser({}, [&](const std::string& profile) {
        SaveProfile(profile, [&] {
            Preferences::sKioskMode = 1;
            ASSERT_EQ(Preferences::SetKioskPassword("keeper"), noErr);
            Preferences::sKioskHideMouse = 1;
            Preferences::sKioskRoot = 1;
            Preferences::sKioskRootURL = strdup(start.c_str());
            Preferences::sKioskSite = 1;
            Kiosk::mSite.Add(server.URL("").c_str());
            Preferences::sKioskForm = 1;
            Kiosk::mForm.Add("secret");
        });
    });
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    int32_t h = 0, v = 0;
    const std::string w = WaitForPage(browser, h, v);
    ASSERT_NE(w, "") << "the kiosk did not show its root page";
    EXPECT_TRUE(XvfbBrowser::WaitFor([&] { return PointerPixels(browser, w) == 0; }))
        << "the pointer shows: " << PointerPixels(browser, w) << " pixels";

    // The form with the listed text in its field: the alert, and nothing sent.
    ASSERT_EQ(browser.Click(w, h + kBlockedFormH, v + kFormsV), 0);
    const std::string alert = browser.WaitForTitle("Tolm");
    ASSERT_NE(alert, "") << "no alert came";
    ASSERT_EQ(browser.Keys(alert, "Return"), 0);
    EXPECT_TRUE(XvfbBrowser::WaitFor([&] { return browser.WindowTitled("Tolm").empty(); }));
    EXPECT_FALSE(server.Requested("/s")) << "the form was sent";

    // The file is fetched (the page cannot tell before) but not saved.
    ASSERT_EQ(browser.Click(w, h + kLinkH, v + kLinkV), 0);
    ASSERT_TRUE(XvfbBrowser::WaitFor([&] { return server.Requested("/file.zip"); })) << "the link was not followed";

    // The other form is sent. The server answers one request at a time, so the file had come
    // whole before the form's request; once the form's answer shows, the file has been handled.
    ASSERT_EQ(browser.Click(w, h + kAllowedFormH, v + kFormsV), 0);
    EXPECT_TRUE(XvfbBrowser::WaitFor([&] { return server.Requested("/t?q=hello"); }))
        << "the allowed form was not sent";
    EXPECT_NE(browser.WaitForTitle("Sent"), "");
    EXPECT_EQ(SavedDownloads(browser), 0) << "the kiosk saved the file";
    EXPECT_EQ(browser.Windows().size(), 1u) << "another window opened (the downloads?)";
}

}  // namespace kiosk_xvfb_test
