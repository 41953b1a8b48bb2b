#pragma once

// The program, its menus and its windows, run inside the test on the headless display: a test
// drives it as a user would (commands, addresses, clicks) and waits for what it shows. Each
// test gets a fresh profile and the settings it began with back at its end.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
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
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
