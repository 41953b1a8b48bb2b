#pragma once

// The program, its menus and its windows, run inside the test on the headless display: a test
// drives it as a user would (commands, addresses, clicks) and waits for what it shows. Each
// test gets a fresh profile and the settings it began with back at its end.
// RunProgramSteps: the program's own loop instead, with steps taken while it runs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "net/url/CURL.h"
#include "browser/window/WindowManager.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/views/LWindow.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Deadline.h"

class ProgramInProcessTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();
        mLoading = std::make_unique<PageLoadingScope>();
        WindowManager::Clear();
        mAppObject = std::make_unique<CPPStarterApp>(*mEvents);
        mSettings = Preferences::SaveToBytes();
    }
    void TearDown() override {
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        Preferences::LoadFromBytes(mSettings);
        mAppObject.reset();
        mLoading.reset();
        HeadlessUITest::TearDown();
    }

    // Events and idle time until the condition holds; a minute at most (the pages' loads and
    // threads run in real time, the display's clock is virtual).
    bool WaitFor(const std::function<bool()>& inDone) {
        const auto limit = TestDeadlineFromNow();
        while (!inDone() && std::chrono::steady_clock::now() < limit) {
            for (int k = 0; k < 20 && mDisplay->PendingEvents() > 0; ++k) mAppObject->ProcessNextEvent();
            EventRecord idle{};
            LPeriodical::DevoteTimeToRepeaters(idle);
            LPeriodical::DevoteTimeToIdlers(idle);
            LThread::Yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return inDone();
    }

    // Opens the address in the tab as the user does and waits until its page has loaded and
    // been laid out.
    ::testing::AssertionResult ShowInTab(BrowserArea* inTab, const std::string& inURL) {
        inTab->Open(CURL(inURL.c_str()));
        const bool shown = WaitFor([&] {
            Document* page = inTab->GetDocument();
            return inTab->CountDelayedOpens() == 0 && page && page->GetURL() && std::string(page->GetURL()) == inURL &&
                   page->IsLoadComplete() && !page->IsLayoutPending();
        });
        if (!shown) return ::testing::AssertionFailure() << inURL << " did not show";
        return ::testing::AssertionSuccess();
    }

    TemporaryProfile mProfile;
    std::unique_ptr<PageLoadingScope> mLoading;
    std::unique_ptr<CPPStarterApp> mAppObject;
    std::string mSettings;  // the settings as the test found them
};

// Runs the program's own loop (CPPStarterApp::Run) with a browser window opened on inURL at
// start, taking the steps in order, one per pass once the one before said it was done. The
// program quits after the last, or after inLimit with a failure naming the step that did not
// come and what inWhere tells of the program then. The windows go at the end.
inline void RunProgramSteps(DisplayEventSource& inEvents, const std::string& inURL,
                            std::vector<std::function<bool()>> inSteps, std::chrono::seconds inLimit = TestDeadline(),
                            std::function<std::string()> inWhere = {}) {
    class Steps : public LPeriodical {
    public:
        Steps(LApplication& inApp, std::vector<std::function<bool()>> inSteps, std::chrono::seconds inLimit,
              std::function<std::string()> inWhere)
            : mApp(inApp), mSteps(std::move(inSteps)), mLimit(inLimit), mWhere(std::move(inWhere)) {
            StartRepeating();
        }
        void SpendTime(const EventRecord&) override {
            if (mNext < mSteps.size() && mSteps[mNext]()) ++mNext;
            if (mNext == mSteps.size()) {
                StopRepeating();
                mApp.DoQuit();
            } else if (std::chrono::steady_clock::now() - mStart > mLimit) {
                ADD_FAILURE() << "step " << mNext + 1 << " did not come" << (mWhere ? "; " + mWhere() : "");
                StopRepeating();
                mApp.DoQuit();
            }
        }

    private:
        LApplication& mApp;
        std::vector<std::function<bool()>> mSteps;
        std::chrono::seconds mLimit;
        std::function<std::string()> mWhere;
        size_t mNext = 0;
        std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    };
    PageLoadingScope loading;
    CPPStarterApp app(inEvents);
    app.SetStartWindowOpener([inURL](CPPStarterApp&) { BrowserWindow::Open(CURL(inURL.c_str()), false); });
    {
        Steps steps(app, std::move(inSteps), inLimit, std::move(inWhere));
        app.Run();
    }
    while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
}
