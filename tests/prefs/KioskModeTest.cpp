// Kiosk mode: which addresses a kiosk shows, the lists file, the log line, entering with a
// password kept only as its hash, the command filter, leaving with the right password only,
// pages refused in the browser window, and the return to the home page after the idle time
// (on the virtual clock).

#include "prefs/Kiosk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "browser/controls/ControlClasses.h"
#include "browser/page/BrowserArea.h"
#include "browser/toolbars/NavigationToolbar.h"
#include "browser/toolbars/WindowToolbars.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/DateTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "net/store/Cookie.h"
#include "net/store/GlobalCache.h"
#include "net/url/CURL.h"
#include "platform/views/LControl.h"
#include "platform/views/LEditField.h"
#include "prefs/window/KioskMode.h"
#include "prefs/window/PreferencesWindow.h"
#include "tests/support/DialogUser.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

// Outside any window: the site and form checks, the lists file and the log line.
class KioskChecks : public ::testing::Test {
protected:
    void SetUp() override { mSettings = Preferences::SaveToBytes(); }
    void TearDown() override {
        Kiosk::SetKioskMode(false);
        Kiosk::RemoveAll();
        Preferences::LoadFromBytes(mSettings);
    }
    TemporaryProfile mProfile;
    std::string mSettings;
};

TEST_F(KioskChecks, OnlyTheListedSitesAndNeverLocalFiles) {
    Kiosk::mSite.Add("http://library.example");
    Kiosk::mSite.Add("https://*.museum.example");
    Preferences::sKioskSite = 1;
    EXPECT_TRUE(Kiosk::ContainsSite("file:///etc/passwd")) << "outside kiosk mode everything is allowed";
    Kiosk::SetKioskMode(true);
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://library.example/", true},
        {"http://library.example/books?author=x", true},
        {"https://art.museum.example/rooms", true},
        {"http://library.example.evil.example/", false},
        {"http://library.example@evil.example/", false},
        {"http://other.example/", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Kiosk::ContainsSite(c.url), c.allowed) << c.url;
    // The whole URL is matched: its first 255 characters may name an allowed host in front of
    // a user name that runs past them. One too long to match at all is refused.
    EXPECT_FALSE(Kiosk::ContainsSite("http://library.example:" + std::string(250, 'A') + "@evil.example/steal"));
    EXPECT_TRUE(Kiosk::ContainsSite("http://library.example/" + std::string(1000, 'p')));
    EXPECT_FALSE(Kiosk::ContainsSite("http://library.example/" + std::string(100000, 'p')));
    // Without the site list every site is allowed, but still no local file.
    Preferences::sKioskSite = 0;
    EXPECT_TRUE(Kiosk::ContainsSite("http://other.example/"));
    EXPECT_FALSE(Kiosk::ContainsSite("file:///home/"));
    EXPECT_FALSE(Kiosk::ContainsSite("zeph:"));

    Kiosk::mForm.Add("password");
    Preferences::sKioskForm = 1;
    EXPECT_TRUE(Kiosk::ContainsForm(u"my PASSWORD is"));
    EXPECT_FALSE(Kiosk::ContainsForm(u"hello"));
    EXPECT_FALSE(Kiosk::ContainsForm(u""));
}

TEST_F(KioskChecks, TheListsFileKeepsWhatItCouldRead) {
    Kiosk::mSite.Add("http://library.example");
    Kiosk::mForm.Add("secret");
    ASSERT_EQ(Kiosk::Save(), noErr);
    const std::string bytes = Kiosk::SaveToBytes();
    Kiosk::RemoveAll();
    Kiosk::Load();
    ASSERT_EQ(Kiosk::mSite.Count(), 1);
    EXPECT_STREQ(Kiosk::mSite.Get(1), "http://library.example");
    ASSERT_EQ(Kiosk::mForm.Count(), 1);
    // A damaged record ends reading; what came before stays.
    Kiosk::RemoveAll();
    Kiosk::LoadFromBytes(bytes.substr(0, bytes.size() - 2));
    EXPECT_EQ(Kiosk::mSite.Count(), 1);
    EXPECT_EQ(Kiosk::mForm.Count(), 0);
}

TEST_F(KioskChecks, ALogLineOfTheDefaultFormat) {
    const std::string format(reinterpret_cast<const char*>(Preferences::sKioskLogFormat + 1),
                             Preferences::sKioskLogFormat[0]);
    DateFields session{2026, 3, 4, 5, 6, 7};
    DateFields now{2026, 3, 4, 5, 16, 27};
    const SInt64 start = DateFieldsToSeconds(session);
    EXPECT_EQ(Kiosk::LogLine(format, "http://library.example/", true, DateFieldsToSeconds(now), start),
              std::to_string(start / 2) + "\t2026/03/04 05:06:07\t2026/03/04 05:16:27\thttp://library.example/\tOK");
    EXPECT_EQ(Kiosk::LogLine("\\\\x\\url\\flag", "u", false, 0, 0), "\\xuforbidden");
}

// In the program's windows.
class KioskModeTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        RegisterBrowserWindowClasses();
        RegisterListWindows();
        RegisterPreferencesWindowClasses();
        mLoading = std::make_unique<PageLoadingScope>();
        WindowManager::Clear();
        mSettings = Preferences::SaveToBytes();
        KioskMode::Install();
        InstallBrowserWindowServices(true);
    }
    void TearDown() override {
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        InstallBrowserWindowServices(false);
        KioskMode::Uninstall();
        Kiosk::SetKioskMode(false);
        Kiosk::RemoveAll();
        (void)Preferences::SetKioskPassword(nullptr);
        Preferences::LoadFromBytes(mSettings);
        mLoading.reset();
        HeadlessUITest::TearDown();
    }
    bool PumpUntil(const std::function<bool()>& inDone) {
        for (int i = 0; i < 3000 && !inDone(); ++i) mApp->ProcessNextEvent();
        return inDone();
    }
    // Whether the window shows the page of this file name.
    static bool Shows(BrowserWindow* inWindow, const std::string& inName) {
        const std::string url = PageOf(inWindow);
        return url.size() >= inName.size() && url.compare(url.size() - inName.size(), inName.size(), inName) == 0;
    }
    static std::string PageOf(BrowserWindow* inWindow) {
        BrowserArea* area = inWindow ? inWindow->GetCurrentTab() : nullptr;
        Document* document = area ? area->GetDocument() : nullptr;
        const char* url = document ? document->GetDocumentURL().GetURL() : nullptr;
        return url ? url : "";
    }
    bool Enabled(CommandT inCommand) {
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name = {0};
        LCommander* target = LCommander::GetTarget() ? LCommander::GetTarget() : mApp.get();
        target->ProcessCommandStatus(inCommand, enabled, usesMark, mark, name);
        return enabled;
    }
    // Types a password into both fields of the enter dialog and presses OK.
    std::unique_ptr<DialogUser> AnswerEnter(const std::string& inPassword) {
        return std::make_unique<DialogUser>(
            180, std::vector<DialogUser::Step>{
                     [inPassword](LWindow& w) {
                         WindowTools::SetText(&w, 3, inPassword);
                         WindowTools::SetText(&w, 4, inPassword + "x");
                     },
                     [](LWindow& w) { EXPECT_FALSE(w.FindPaneByID(1)->IsEnabled()) << "two different passwords"; },
                     [inPassword](LWindow& w) { WindowTools::SetText(&w, 4, inPassword); },
                     [](LWindow& w) {
                         EXPECT_TRUE(w.FindPaneByID(1)->IsEnabled());
                         Press(w, 1);
                     }});
    }
    static void Press(LWindow& inDialog, PaneIDT inButton) {
        auto* button = dynamic_cast<LControl*>(inDialog.FindPaneByID(inButton));
        ASSERT_NE(button, nullptr) << inButton;
        button->SimulateHotSpotClick(1);
    }
    // A key of the on-screen keyboard, by its label.
    static void PressKey(LWindow& inDialog, const std::string& inLabel) {
        std::function<LControl*(LView&)> find = [&](LView& inView) -> LControl* {
            for (LPane* pane : inView.GetSubPanes()) {
                if (auto* control = dynamic_cast<LControl*>(pane); control && control->GetDescriptor() == inLabel)
                    return control;
                if (auto* view = dynamic_cast<LView*>(pane))
                    if (LControl* found = find(*view)) return found;
            }
            return nullptr;
        };
        LControl* key = find(inDialog);
        ASSERT_NE(key, nullptr) << inLabel;
        key->SimulateHotSpotClick(1);
    }
    void ClickPane(LWindow* inWindow, LPane* inPane) {
        Rect frame;
        inPane->CalcPortFrameRect(frame);
        Click(inWindow, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        RunPending();
    }

    TemporaryProfile mProfile;
    std::unique_ptr<PageLoadingScope> mLoading;
    std::string mSettings;
};

TEST_F(KioskModeTest, EnteringKeepsOnlyThePasswordsHashAndLeavingNeedsThePassword) {
    auto enter = AnswerEnter("open sesame");
    ASSERT_TRUE(KioskMode::EnterKiosk(std::string(), true));
    EXPECT_TRUE(enter->Answered());
    EXPECT_TRUE(Kiosk::IsKioskMode());
    EXPECT_TRUE(GetOnlineToolsHost().IsKioskMode());
    ASSERT_NE(Preferences::sKioskPasswd, nullptr);
    EXPECT_EQ(std::string(Preferences::sKioskPasswd).find("open sesame"), std::string::npos);
    EXPECT_EQ(Preferences::SaveToBytes().find("open sesame"), std::string::npos);
    EXPECT_TRUE(Preferences::CheckKioskPassword("open sesame"));

    // The settings, files and the rest are out of reach; going back keeps its own status.
    EXPECT_FALSE(Enabled(2002));
    EXPECT_FALSE(Enabled(1006));  // import a file
    EXPECT_FALSE(Enabled(9));     // print
    EXPECT_FALSE(Enabled(10));    // quit
    EXPECT_TRUE(Enabled(5014));

    // A wrong password shows the alert and keeps the kiosk.
    DialogUser wrongAlert(182, [](LWindow& w) { Press(w, 1); });
    EXPECT_FALSE(KioskMode::LeaveKiosk("sesame", false));
    EXPECT_TRUE(wrongAlert.Answered());
    EXPECT_TRUE(Kiosk::IsKioskMode());
    // The right one, typed into the leave dialog.
    DialogUser leave(181, [](LWindow& w) {
        WindowTools::SetText(&w, 3, "open sesame");
        Press(w, 1);
    });
    EXPECT_TRUE(KioskMode::LeaveKiosk(std::string(), true));
    EXPECT_FALSE(Kiosk::IsKioskMode());
    EXPECT_EQ(Preferences::sKioskMode, 0);
    EXPECT_TRUE(Enabled(2002));
}

TEST_F(KioskModeTest, AnAllowedSiteLoadsAnotherIsRefusedAndIdleTimeReturnsHome) {
    const std::filesystem::path folder = std::filesystem::path(getenv("TOLM_PROFILE"));
    std::ofstream(folder / "home.html") << "<html><body>Home</body></html>";
    std::ofstream(folder / "shelf.html") << "<html><body>Shelf</body></html>";
    const std::string home = "file://" + (folder / "home.html").string();
    const std::string shelf = "file://" + (folder / "shelf.html").string();
    Kiosk::mSite.Add(("file://*" + folder.string() + "/*").c_str());  // any host: "localhost" or none
    Preferences::sKioskSite = 1;
    Preferences::sKioskHome = 1;
    Preferences::sKioskHomeURL = strdup(home.c_str());
    Preferences::sKioskIdle = 1;
    Preferences::sKioskIdleTime = 10;
    ASSERT_TRUE(KioskMode::EnterKiosk("pw", false));
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Shows(window, "/home.html"); }));

    (void)BrowserWindow::Open(CURL(shelf.c_str()), false);
    EXPECT_TRUE(PumpUntil([&] { return Shows(window, "/shelf.html"); }));
    DialogUser refusedAlert(179, [](LWindow& w) { Press(w, 1); });
    (void)BrowserWindow::Open(CURL("http://elsewhere.example/"), false);
    for (int i = 0; i < 200; ++i) mApp->ProcessNextEvent();
    EXPECT_TRUE(Shows(window, "/shelf.html")) << "a site off the list is refused: " << PageOf(window);

    // Ten idle minutes with the browser window in front: back home.
    window->Select();
    mClock.AdvanceTicks(9 * 60 * 60);
    for (int i = 0; i < 50; ++i) mApp->ProcessNextEvent();
    EXPECT_TRUE(Shows(window, "/shelf.html")) << PageOf(window);
    mClock.AdvanceTicks(61 * 60);
    EXPECT_TRUE(PumpUntil([&] { return Shows(window, "/home.html"); }));
}

// Going home between visitors with the wipe setting on leaves the next visitor nothing of the
// last one: one tab, whose back list holds nothing, no cookie the visitor's sites set, no page
// in the web cache, no typed form value, no history.
TEST_F(KioskModeTest, TheResetBetweenVisitorsLeavesNothingOfTheLastOne) {
    const std::filesystem::path folder = std::filesystem::path(getenv("TOLM_PROFILE"));
    std::ofstream(folder / "home.html") << "<html><body>Home</body></html>";
    std::ofstream(folder / "shelf.html") << "<html><body>Shelf</body></html>";
    const std::string home = "file://" + (folder / "home.html").string();
    const std::string shelf = "file://" + (folder / "shelf.html").string();
    Kiosk::mSite.Add(("file://*" + folder.string() + "/*").c_str());
    Preferences::sKioskSite = 1;
    Preferences::sKioskHome = 1;
    Preferences::sKioskRmHistoryCookies = 1;
    Preferences::sUseTabs = 1;
    Preferences::sKioskHomeURL = strdup(home.c_str());
    ASSERT_TRUE(KioskMode::EnterKiosk("pw", false));
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Shows(window, "/home.html"); }));

    // A visitor: a page after the home page, a second tab, a site's cookie (kept past the
    // session by its date), a page in the cache, a typed form value.
    (void)BrowserWindow::Open(CURL(shelf.c_str()), false);
    ASSERT_TRUE(PumpUntil([&] {
        return Shows(window, "/shelf.html") && window->GetCurrentTab()->GetDocument()->IsLoadComplete();
    }));
    ASSERT_GE(window->GetCurrentTab()->CountHistoryEntries(), 2);
    ASSERT_NE(window->CreateTab(-1, true), nullptr);
    ASSERT_EQ(window->CountTabs(), 2);
    CURL site("http://library.example/");
    Cookie::Add(&site, "visitor=1; Expires=Wed, 01 Jan 2031 00:00:00 GMT", nullptr);
    ASSERT_EQ(Cookie::Count(), 1u);
    Preferences::sFormStrings.Add("my card number");
    GlobalCache::Open();
    unsigned char needsData = 0;
    void* entry = GlobalCache::OpenFile("http://library.example/loans", nullptr, 1, needsData, 1, 1);
    ASSERT_NE(entry, nullptr) << "the web cache took no page";
    (void)GlobalCache::SetFileData(entry, 0, "loans", 5);
    GlobalCache::CloseFile(entry, 0);
    ASSERT_TRUE(GlobalCache::Contains("http://library.example/loans", nullptr));

    KioskMode::GoHome();
    ASSERT_TRUE(PumpUntil([&] { return Shows(window, "/home.html"); })) << PageOf(window);
    EXPECT_EQ(window->CountTabs(), 1);
    EXPECT_LE(window->GetCurrentTab()->CountHistoryEntries(), 1) << "the visitor's pages are in the back list";
    EXPECT_EQ(Cookie::Count(), 0u);
    EXPECT_EQ(Preferences::sFormStrings.Count(), 0);
    EXPECT_FALSE(GlobalCache::Contains("http://library.example/loans", nullptr));
    GlobalCache::Close(0);
}

// The kiosk's navigation bar keeps only buttons that stay inside the kiosk (the settings' row
// holds home, bookmarks and print too), lets none be dragged away, and its home button
// brings the kiosk's home page back.
TEST_F(KioskModeTest, TheToolbarKeepsOnlyButtonsThatStayInsideAndItsHomeButtonGoesHome) {
    const std::filesystem::path folder = std::filesystem::path(getenv("TOLM_PROFILE"));
    std::ofstream(folder / "home.html") << "<html><body>Home</body></html>";
    std::ofstream(folder / "shelf.html") << "<html><body>Shelf</body></html>";
    const std::string row(reinterpret_cast<const char*>(Preferences::sBrowserNavigationIcons + 1),
                          Preferences::sBrowserNavigationIcons[0]);
    for (const char id : {'\x82', '\x83', '\x87'})
        ASSERT_NE(row.find(id), std::string::npos) << "home, print, bookmarks";
    Kiosk::mSite.Add(("file://*" + folder.string() + "/*").c_str());  // local files only when listed
    Preferences::sKioskHome = 1;
    Preferences::sKioskUserFinished = 1;
    Preferences::sKioskHomeURL = strdup(("file://" + (folder / "home.html").string()).c_str());
    ASSERT_TRUE(KioskMode::EnterKiosk("pw", false));
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetToolbars(), nullptr);
    NavigationToolbar* bar = window->GetToolbars()->GetNavigationToolbar();
    ASSERT_NE(bar, nullptr);
    for (const PaneIDT kept : {820, 821, 824, 828, 888}) EXPECT_NE(bar->FindButton(kept), nullptr) << kept;
    for (const PaneIDT gone : {822, 823, 827}) EXPECT_EQ(bar->FindButton(gone), nullptr) << gone;
    EXPECT_FALSE(bar->AllowDrag(cmdKey));
    EXPECT_TRUE(PumpUntil([&] { return Shows(window, "/home.html"); }));

    (void)BrowserWindow::Open(CURL(("file://" + (folder / "shelf.html").string()).c_str()), false);
    ASSERT_TRUE(PumpUntil([&] { return Shows(window, "/shelf.html"); }));
    // The button's message, as its click sends it (clicks on the bar's buttons are the
    // toolbar's own tests).
    NavigationButton* home = bar->FindButton(888);
    UInt16 modifiers = 0;
    home->BroadcastMessage(home->GetMessage(), &modifiers);
    EXPECT_TRUE(PumpUntil([&] { return Shows(window, "/home.html"); })) << PageOf(window);
}

TEST_F(KioskModeTest, TheOnScreenKeyboardTypesIntoTheLocationField) {
    Preferences::sKioskMouseInput = 1;
    ASSERT_TRUE(KioskMode::EnterKiosk("pw", false));
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    ASSERT_NE(window, nullptr);
    window->UpdatePort();
    LPane* field = window->FindPaneByID(301);
    if (!field || !field->IsVisible()) field = window->FindPaneByID(203);
    ASSERT_NE(field, nullptr);
    ClickPane(window, field);  // the field takes the focus
    DialogUser keyboard(172, std::vector<DialogUser::Step>{
                                 [](LWindow& w) { PressKey(w, "Clear"); }, [](LWindow& w) { PressKey(w, "W"); },
                                 [](LWindow& w) { WindowTools::SetValue(&w, 2, 1); },  // Shift
                                 [](LWindow& w) { PressKey(w, "A"); }, [](LWindow& w) { Press(w, 3); }});
    ClickPane(window, field);  // a click into the focused field: the keyboard
    EXPECT_TRUE(keyboard.Answered());
    auto* edit = dynamic_cast<LEditField*>(field);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetDescriptor(), "wA");
}

}  // namespace
