// Tabs and history keys in the running program with a new profile's settings: Alt with the
// arrows and Backspace on the page go back and forward, a middle click on a link opens it in a
// new tab (as Preferences > Tabs lists it), and Ctrl+W closes the front tab of two, leaving the
// window open.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/display/Display.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/framework/LCommander.h"
#include "platform/views/LWindow.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/TemporaryProfile.h"

namespace tab_keys_test {

std::string Title(Document* inPage) {
    std::string title;
    if (inPage)
        for (char16_t c : inPage->GetTitle()) title.push_back(char(c));
    return title;
}

BrowserWindow* Front() { return BrowserWindow::GetTopBrowser(); }

Document* FrontPage() {
    BrowserArea* tab = Front() ? Front()->GetCurrentTab() : nullptr;
    return tab ? tab->GetDocument() : nullptr;
}

bool Shows(const std::string& inTitle) {
    Document* page = FrontPage();
    return page && Title(page) == inTitle && page->IsLoadComplete();
}

class TabKeysTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();
        mSaved = {Preferences::sUseTabs, Preferences::sCmdWClosesTab, Preferences::sTabsInsteadWindows,
                  Preferences::sOpenTabsInBG};
        // A new profile's tab settings; Ctrl+W's is left at its compiled default.
        Preferences::sUseTabs = 1;
        Preferences::sTabsInsteadWindows = 0;
        Preferences::sOpenTabsInBG = 0;
    }
    void TearDown() override {
        Preferences::sUseTabs = mSaved[0];
        Preferences::sCmdWClosesTab = mSaved[1];
        Preferences::sTabsInsteadWindows = mSaved[2];
        Preferences::sOpenTabsInBG = mSaved[3];
        HeadlessUITest::TearDown();
    }

    std::string Page(const std::string& inName, const std::string& inHTML) {
        const std::string path = mProfile.GetPath() + "/" + inName;
        std::ofstream(path) << inHTML;
        return "file://" + path;
    }

    // A key to the front window's page, which has the focus.
    std::function<bool()> KeyToPage(int32_t inKey, uint32_t inModifiers) {
        return [this, inKey, inModifiers] {
            if (BrowserArea* tab = Front()->GetCurrentTab()) LCommander::SwitchTarget(tab);
            mDisplay->PostKey(Front()->GetDisplayWindow(), inKey, inModifiers);
            return true;
        };
    }

    TemporaryProfile mProfile;
    std::array<UInt8, 4> mSaved{};
};

TEST_F(TabKeysTest, HistoryKeysMiddleClickAndCtrlWFollowTheTabSettings) {
    const std::string second = Page("second.html", "<title>Second</title><p>second</p>");
    const std::string first =
        Page("first.html",
             "<title>First</title><body style='margin:0'>"
             "<a href='second.html' style='display:block; height:60px; font-size:40px'>Second page</a></body>");
    int windowsAtMiddleClick = 0;
    RunProgramSteps(
        *mEvents, first,
        {
            [] { return Shows("First"); },
            [&] {
                Front()->GetCurrentTab()->Open(CURL(second.c_str()));
                return true;
            },
            [] { return Shows("Second"); },
            KeyToPage(kKeyLeftArrow, kOptionKeyMask),
            [] { return Shows("First"); },
            KeyToPage(kKeyRightArrow, kOptionKeyMask),
            [] { return Shows("Second"); },
            KeyToPage(kKeyBackspace, 0),
            [] { return Shows("First"); },
            KeyToPage(kKeyBackspace, kShiftKeyMask),
            [] { return Shows("Second"); },
            KeyToPage(kKeyBackspace, 0),
            [] { return Shows("First"); },
            // The middle button on the link: a new tab in this window, in front.
            [&] {
                Rect frame{};
                if (!Front()->GetCurrentTab()->CalcPortFrameRect(frame)) return false;
                windowsAtMiddleClick = int(LWindow::GetWindowList().size());
                DisplayEvent e;
                e.window = Front()->GetDisplayWindow();
                e.where = Point{SInt32(frame.top + 20), SInt32(frame.left + 20)};
                e.button = 2;
                e.clicks = 1;
                e.kind = DisplayEventKind::MouseDown;
                mDisplay->PostEvent(e);
                e.kind = DisplayEventKind::MouseUp;
                mDisplay->PostEvent(e);
                return true;
            },
            [] { return Front()->CountTabs() == 2 && Shows("Second"); },
            [&] {
                EXPECT_EQ(int(LWindow::GetWindowList().size()), windowsAtMiddleClick) << "a new window opened";
                mDisplay->PostKey(Front()->GetDisplayWindow(), 'w', kCmdKeyMask);
                return true;
            },
            // Ctrl+W took the front tab; the window and its first tab stay.
            [] { return Front() && Front()->CountTabs() == 1 && Shows("First"); },
        },
        TestDeadline(), [] { return "front page: " + Title(FrontPage()); });
}

}  // namespace tab_keys_test
