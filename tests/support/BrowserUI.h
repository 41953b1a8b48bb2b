#pragma once

// Fixtures for the browser's interface tests. BrowserUITest: the headless display and event
// loop with the interface and browser window classes registered, pages loading through the
// real scheduler, no windows remembered from an earlier test, and a folder of its own for page
// files. PageAreaTest: a page area alone in a window of its own. RealDisplayDrawing: the half of
// a picture test that draws on the real display, run by ShotsUnderX (XvfbShots.h).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "browser/controls/ControlClasses.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "net/url/CURL.h"
#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "platform/text/UTF.h"
#include "platform/views/DisplayEventSource.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/XvfbShots.h"
#include "zeph/Zeph.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "tests/support/Deadline.h"

class BrowserUITest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        RegisterBrowserWindowClasses();
        mLoading = std::make_unique<PageLoadingScope>();
        WindowManager::Clear();
        mDir = std::filesystem::temp_directory_path() / ("tolm-browser-" + std::to_string(getpid()));
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override {
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        mLoading.reset();
        WindowManager::Clear();
        mServer.reset();
        std::filesystem::remove_all(mDir);
        HeadlessUITest::TearDown();
    }

    // A browser window opened as the program opens one, drawn once.
    BrowserWindow* OpenBrowserWindow() {
        BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
        EXPECT_NE(window, nullptr);
        if (window) window->UpdatePort();
        return window;
    }
    // The test's folder from here on is served over HTTP on loopback: its pages share one
    // origin (local files are each an origin of their own).
    void ServeOverHTTP() { mServer = std::make_unique<FolderServer>(mDir.string()); }
    // The address of a file of the test's folder.
    std::string AddressOf(const std::string& name) const {
        if (mServer) return "http://127.0.0.1:" + std::to_string(mServer->Port()) + "/" + name;
        return "file://" + (mDir / name).string();
    }
    // A page file in the test's folder with this title (as heading and text too); its URL.
    std::string TitledPage(const std::string& name, const std::string& title) {
        const std::filesystem::path path = mDir / (name + ".html");
        std::ofstream(path) << "<html><head><title>" << title << "</title></head><body><p>" << title
                            << "</p></body></html>";
        return AddressOf(name + ".html");
    }
    // Turns the loop until the condition holds (the page views load on their idle ticks).
    bool PumpUntil(const std::function<bool()>& done, int passes = 2000) {
        for (int i = 0; i < passes && !done(); ++i) mApp->ProcessNextEvent();
        return done();
    }
    // The title of a tab's page; empty without one.
    static std::string TitleOf(BrowserArea* tab) {
        return tab && tab->GetDocument() ? UTF16ToUTF8(tab->GetDocument()->GetTitle()) : std::string();
    }

    std::unique_ptr<PageLoadingScope> mLoading;
    std::unique_ptr<FolderServer> mServer;
    std::filesystem::path mDir;
};

// A page area alone in a window of its own (no browser window around it), the keyboard
// target, with the page files it opens written to the test's folder.
template <class AreaT = BrowserArea>
class PageAreaTest : public BrowserUITest {
protected:
    void TearDown() override {
        CloseArea();
        BrowserUITest::TearDown();
    }

    // The window at (100, 100) on the screen with an area of this size filling it.
    void OpenArea(SInt32 width, SInt32 height) {
        mWindow = new LWindow(Rect{100, 100, 100 + height, 100 + width}, "T");
        mArea = new AreaT(1, Rect{0, 0, height, width}, mWindow, mWindow);
        mWindow->Show();
        mWindow->Select();
        LCommander::SwitchTarget(mArea);
    }
    // Closes the window and its area; a test whose services the page uses closes it first.
    void CloseArea() {
        delete mWindow;
        mWindow = nullptr;
        mArea = nullptr;
    }

    // A page file in the test's folder; its URL.
    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = mDir / name;
        std::ofstream(path) << text;
        return this->AddressOf(name);
    }
    // A page file's URL as the document names it.
    std::string UrlOf(const std::string& name) const {
        CURL url(this->AddressOf(name).c_str());
        return url.GetURL();
    }
    // The address of the page shown; empty without one.
    std::string Address() const {
        const char* url = mArea->GetDocument()->GetDocumentURL().GetURL();
        return url != nullptr ? url : "";
    }
    using BrowserUITest::Click;
    // A click of a mouse button at a point of the window, and all it sets off.
    void Click(Point where, uint32_t modifiers = 0, int32_t button = 1) {
        DisplayEvent down;
        down.kind = DisplayEventKind::MouseDown;
        down.window = mWindow->GetDisplayWindow();
        down.where = where;
        down.modifiers = modifiers;
        down.button = button;
        DisplayEvent up = down;
        up.kind = DisplayEventKind::MouseUp;
        mDisplay->PostEvent(down);
        mDisplay->PostEvent(up);
        RunPending();
    }
    // The pointer moved to a point of the window. Takes the move and nothing after it (idle
    // passes would move the clock on and carry no modifier keys).
    void MoveTo(Point where, uint32_t modifiers = 0) {
        DisplayEvent moved;
        moved.kind = DisplayEventKind::MouseMoved;
        moved.window = mWindow->GetDisplayWindow();
        moved.where = where;
        moved.modifiers = modifiers;
        mDisplay->PostEvent(moved);
        while (mDisplay->PendingEvents() > 0) mApp->ProcessNextEvent();
    }
    // The page script's global of that name as text: "(no engine)" without scripts, "(none)"
    // when it has no text.
    std::string PageGlobal(const char* name) {
        Zeph* engine = mArea->GetDocument()->GetEngine();
        if (engine == nullptr) return "(no engine)";
        ZephValue value = engine->globalObject->Get(name);
        ZephTypeString* text = value ? value->ToString() : nullptr;
        return text ? std::string(text->getUnicode(), text->getUnicode() + text->getLength()) : "(none)";
    }
    // What the page's handlers wrote into its global `log`, emptied for the next step.
    std::string TakeLog() {
        std::string log = PageGlobal("log");
        if (Zeph* engine = mArea->GetDocument()->GetEngine()) engine->Call("log = '';", 0, 0, nullptr);
        return log;
    }
    // Turns the loop until the condition holds or the time is up, then draws the window.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = TestDeadline()) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) mApp->ProcessNextEvent();
        mWindow->UpdatePort();
        return done();
    }

    LWindow* mWindow = nullptr;
    AreaT* mArea = nullptr;
};

// The drawing half of a picture test with the interface and browser window classes
// registered and pages loading; ShotsUnderX (XvfbShots.h) runs it.
class RealDisplayDrawing : public RealDisplayTest {
protected:
    void SetUp() override {
        RealDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RegisterInterfaceClasses();
        RegisterBrowserWindowClasses();
        mLoading = std::make_unique<PageLoadingScope>();
        WindowManager::Clear();
    }
    void TearDown() override {
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        mLoading.reset();
        RealDisplayTest::TearDown();
    }

    std::unique_ptr<PageLoadingScope> mLoading;
};
