// The window session through real browser windows: saved at quit with the setting on,
// restored once at start, and from a file of the user's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/WindowSession.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"

namespace {

class AppSessionTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();
        mLoading = std::make_unique<PageLoadingScope>();
        WindowManager::Clear();
        Preferences::sUseTabs = 1;
        Preferences::sWindowStack = 0;
        Preferences::sConfirmCloseWin = 0;
        mAppObject = std::make_unique<CPPStarterApp>(*mEvents);
        CPPStarterApp::sSessionRestored = false;
    }
    void TearDown() override {
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        mAppObject.reset();
        mLoading.reset();
        Preferences::sSaveAllWindows = 0;
        HeadlessUITest::TearDown();
    }
    std::string SessionPageFile(const std::string& inName) {
        const std::filesystem::path path = std::filesystem::path(mProfile.GetPath()) / (inName + ".html");
        std::ofstream(path) << "<html><head><title>" << inName << "</title></head><body><p>" << inName
                            << "</p></body></html>";
        return "file://" + path.string();
    }
    bool Pump(const std::function<bool()>& inDone) {
        for (int i = 0; i < 3000 && !inDone(); ++i) mAppObject->ProcessNextEvent();
        return inDone();
    }
    static std::string TitleOfTab(BrowserWindow* inWindow, int inIndex) {
        BrowserArea* area = inWindow->GetTab(inIndex);
        if (!area || !area->GetDocument()) return "";
        std::string title;
        for (char16_t c : area->GetDocument()->GetTitle()) title.push_back(char(c));
        return title;
    }
    static std::vector<BrowserWindow*> Browsers() {
        std::vector<BrowserWindow*> out;
        for (LWindow* window : LWindow::GetWindowList())
            if (auto* browser = dynamic_cast<BrowserWindow*>(window)) out.push_back(browser);
        return out;
    }

    TemporaryProfile mProfile;
    std::unique_ptr<PageLoadingScope> mLoading;
    std::unique_ptr<CPPStarterApp> mAppObject;
};

TEST_F(AppSessionTest, WindowsAndTabsComeBackWhereTheyWere) {
    // A back window with one page, and a front one at a negative top with two tabs, the
    // first of them current.
    BrowserWindow* back = BrowserWindow::OpenNewWindow(false);
    back->Open(CURL(SessionPageFile("one").c_str()), "", nullptr, nullptr);
    BrowserWindow* front = BrowserWindow::OpenNewWindow(false);
    front->Open(CURL(SessionPageFile("two").c_str()), "", nullptr, nullptr);
    BrowserArea* third = front->CreateTab(-1, true);
    ASSERT_NE(third, nullptr);
    third->Open(CURL(SessionPageFile("three").c_str()));
    front->CreateTab(-1, true);  // still empty: not kept
    WindowTools::ResizeForScreen(front, 70, -40, 700, 500);
    ASSERT_TRUE(Pump([&] {
        return TitleOfTab(back, 1) == "one" && TitleOfTab(front, 1) == "two" && TitleOfTab(front, 2) == "three";
    }));
    SInt16 left, top, width, height;
    WindowTools::GetWindSize(front, left, top, width, height);

    Preferences::sSaveAllWindows = 1;
    ASSERT_TRUE(mAppObject->AttemptQuit(0));  // saves the session
    while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();

    ASSERT_TRUE(mAppObject->RestoreAllWindows(nullptr));
    EXPECT_FALSE(mAppObject->RestoreAllWindows(nullptr)) << "once a run";
    std::vector<BrowserWindow*> browsers = Browsers();  // front first
    ASSERT_EQ(browsers.size(), 2u);
    BrowserWindow* newFront = browsers[0];
    BrowserWindow* newBack = browsers[1];
    EXPECT_EQ(newFront->CountTabs(), 2);
    EXPECT_EQ(newBack->CountTabs(), 1);
    EXPECT_EQ(newFront->GetCurrentIndex(), 1);
    ASSERT_TRUE(Pump([&] {
        return TitleOfTab(newBack, 1) == "one" && TitleOfTab(newFront, 1) == "two" &&
               TitleOfTab(newFront, 2) == "three";
    }));
    SInt16 left2, top2, width2, height2;
    WindowTools::GetWindSize(newFront, left2, top2, width2, height2);
    EXPECT_EQ(std::vector<SInt16>({left2, top2, width2, height2}), std::vector<SInt16>({left, top, width, height}));
}

TEST_F(AppSessionTest, WithTheSettingOffQuitSavesAnEmptySessionAndStartRestoresNothing) {
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    window->Open(CURL(SessionPageFile("kept").c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return TitleOfTab(window, 1) == "kept"; }));
    Preferences::sSaveAllWindows = 0;
    ASSERT_TRUE(mAppObject->AttemptQuit(0));
    std::vector<SessionWindow> saved;
    ASSERT_EQ(LoadWindowSession(saved, nullptr), noErr);
    EXPECT_TRUE(saved.empty());
    delete window;
    EXPECT_FALSE(mAppObject->RestoreAllWindows(nullptr));
    EXPECT_TRUE(Browsers().empty());

    // A file of the user's is saved and opened whatever the setting: added to the windows
    // open, or replacing them.
    window = BrowserWindow::OpenNewWindow(false);
    window->Open(CURL(SessionPageFile("chosen").c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return TitleOfTab(window, 1) == "chosen"; }));
    const FSSpec file((std::filesystem::path(mProfile.GetPath()) / "Session").string());
    mAppObject->SaveAllWindows(&file);
    EXPECT_TRUE(mAppObject->RestoreAllWindows(&file));
    EXPECT_EQ(Browsers().size(), 2u);
    EXPECT_TRUE(mAppObject->RestoreAllWindows(&file, true));
    EXPECT_EQ(Browsers().size(), 1u);
}

}  // namespace
