#pragma once

// What the program-as-a-user tests share: a web server on loopback that the test starts, the
// user who answers the program's dialogs, and one run of the program from start to quit on the
// test's profile.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/shell/AppCommands.h"
#include "app/shell/CPPStarterApp.h"
#include "app/shell/IEWebArchiveImporter.h"
#include "browser/page/BrowserArea.h"
#include "browser/search/LocationField.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "document/tree/Node.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/framework/LCommander.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "net/load/Prefetch.h"
#include "net/store/Cookie.h"
#include "net/store/GlobalCache.h"
#include "net/url/CURL.h"
#include "platform/framework/LPeriodical.h"
#include "platform/graphics/GrafPort.h"
#include "platform/text/UTF.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LWindow.h"
#include "prefs/GlobalFilterManager.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/TemporaryProfile.h"
#include "userdata/forms/FormDataList.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/CookieWindow.h"
#include "userdata/listwindows/FilesWindow.h"
#include "userdata/listwindows/FilterWindow.h"
#include "userdata/listwindows/ListWindows.h"
#include "tests/support/Deadline.h"

namespace {

inline std::string Title(Document* inPage) {
    std::string title;
    if (inPage)
        for (char16_t c : inPage->GetTitle()) title.push_back(char(c));
    return title;
}

inline Document* FrontPage() {
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    BrowserArea* area = window ? window->GetCurrentTab() : nullptr;
    return area ? area->GetDocument() : nullptr;
}

inline bool Loaded(Document* inPage, const std::string& inTitle) {
    return inPage && Title(inPage) == inTitle && inPage->IsLoadComplete() && !inPage->IsLayoutPending();
}

// The user at the program: answers each dialog as it comes to the front, and quits once the
// front page is as wanted (after 60 seconds without that, a failure).
class User : public LPeriodical {
public:
    User(LApplication& inApp, std::function<void(LWindow&)> inAnswer, std::function<bool()> inDone)
        : mApp(inApp), mAnswer(std::move(inAnswer)), mDone(std::move(inDone)) {
        StartRepeating();
    }
    std::vector<PaneIDT> dialogs;
    void SpendTime(const EventRecord&) override {
        // Real time for the server and the download threads; the display's clock is virtual.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LWindow* front = LWindow::GetFrontWindow();
        if (dynamic_cast<LDialogBox*>(front) != nullptr) {
            if (front->GetDisplayWindow() != mLastDialog) {
                mLastDialog = front->GetDisplayWindow();
                dialogs.push_back(front->GetPaneID());
                mAnswer(*front);
            }
            return;
        }
        if (mDone() && ++mDonePasses > 20) {
            StopRepeating();
            mApp.DoQuit();
        } else if (std::chrono::steady_clock::now() - mStart > TestDeadline()) {
            ADD_FAILURE() << "the page did not come as expected; front page: " << Title(FrontPage());
            StopRepeating();
            mApp.DoQuit();
        }
    }

private:
    LApplication& mApp;
    std::function<void(LWindow&)> mAnswer;
    std::function<bool()> mDone;
    uint32_t mLastDialog = 0;
    int mDonePasses = 0;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

class AppWiringTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();  // each run makes the program's own application object
        mSavedCookies = Preferences::sCookies;
        mSavedAuthSave = Preferences::sInternetAuthSave;
    }
    void TearDown() override {
        Preferences::sCookies = mSavedCookies;
        Preferences::sInternetAuthSave = mSavedAuthSave;
        HeadlessUITest::TearDown();
    }

    // One run of the program on the test's profile, from start to quit: it opens the URL, the
    // user answers its dialogs, and it quits once inDone holds. Answers the dialogs seen.
    std::vector<PaneIDT> RunProgram(const std::string& inURL, std::function<void(LWindow&)> inAnswer,
                                    std::function<bool()> inDone, std::function<void()> inBeforeQuit = nullptr) {
        PageLoadingScope loading;
        CPPStarterApp app(*mEvents);
        app.SetStartWindowOpener([inURL](CPPStarterApp&) { BrowserWindow::Open(CURL(inURL.c_str()), false); });
        std::vector<PaneIDT> dialogs;
        {
            User user(app, std::move(inAnswer), [&] {
                if (!inDone()) return false;
                if (inBeforeQuit) {
                    inBeforeQuit();
                    inBeforeQuit = nullptr;
                }
                return true;
            });
            app.Run();
            dialogs = user.dialogs;
        }
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        return dialogs;
    }

    void ClickPane(LWindow& w, PaneIDT id) {
        LPane* pane = w.FindPaneByID(id);
        ASSERT_NE(pane, nullptr) << id;
        Rect frame{};
        pane->CalcPortFrameRect(frame);
        mDisplay->PostClick(w.GetDisplayWindow(),
                            Point{(frame.top + frame.bottom) / 2, (frame.left + frame.right) / 2});
    }

    TemporaryProfile mProfile;
    PrefsCookie mSavedCookies;
    UInt8 mSavedAuthSave = 0;
};

// Counts the pixels of the front window of one colour.
inline long CountColour(uint32_t inRGB) {
    LWindow* window = BrowserWindow::GetTopBrowser();
    GrafPort* port = window ? window->GetWindowPort() : nullptr;
    if (!port) return -1;
    long red = 0;
    for (int32_t v = 0; v < port->Height(); ++v)
        for (int32_t h = 0; h < port->Width(); ++h)
            if ((port->GetPixel(h, v) & 0xFFFFFF) == inRGB) ++red;
    return red;
}

// Pure red: the visited colour of the page, and the picture of the image test.
inline long CountRed() { return CountColour(0xFF0000); }

}  // namespace
