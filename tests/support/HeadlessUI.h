#pragma once

// A fixture for interface tests: the headless display with a virtual clock, the event loop
// of an application that hands mouse events to windows, and helpers that script the user.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/OnlineTools.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/framework/LApplication.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LWindow.h"
#include "platform/views/URegistrar.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/KioskHost.h"

class HeadlessUIApp : public LApplication {
public:
    explicit HeadlessUIApp(EventSource& source) : LApplication(source) {}
    std::vector<CommandT> obeyed;
    CommandT disabledCommand = 3;

    bool ObeyCommand(CommandT inCommand, void*) override {
        obeyed.push_back(inCommand);
        return true;
    }
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool&, UInt16&, Str255) override {
        outEnabled = inCommand != disabledCommand;
    }

protected:
    void DispatchOtherEvent(const EventRecord& e) override { LWindow::DispatchEvent(e); }
    void UseIdleTime(const EventRecord& e) override {
        LWindow::DispatchEvent(e);
        LApplication::UseIdleTime(e);
    }
};

class HeadlessUITest : public ::testing::Test {
public:
    void SetUp() override {
        PinTestFonts();
        auto display = std::make_unique<HeadlessDisplay>();
        display->AttachClock(&mClock);
        mDisplay = display.get();
        SetDisplay(std::move(display));
        mEvents = std::make_unique<DisplayEventSource>();
        mApp = std::make_unique<HeadlessUIApp>(*mEvents);
    }
    void TearDown() override {
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        mApp.reset();
        mEvents.reset();
        SetDisplay(nullptr);
        for (auto restore = mKept.rbegin(); restore != mKept.rend(); ++restore) (*restore)();
        mKept.clear();
    }

    // Keeps a setting as it is now and puts it back when the test ends, after its windows are
    // gone, so that the test may change it freely; the setting itself is returned.
    template <class T>
    T& Keep(T& setting) {
        static_assert(std::is_trivially_copyable_v<T>);
        auto saved = std::make_shared<std::array<unsigned char, sizeof(T)>>();
        std::memcpy(saved->data(), &setting, sizeof(T));
        mKept.push_back([&setting, saved] { std::memcpy(&setting, saved->data(), sizeof(T)); });
        return setting;
    }
    // A list of texts (the search engines, their keywords), kept as a copy of its own.
    template <class List>
    requires requires(List& list) { list.Set(&list); }
    List& Keep(List& setting) {
        auto saved = std::make_shared<List>();
        saved->Set(&setting);
        mKept.push_back([&setting, saved] { setting.Set(saved.get()); });
        return setting;
    }
    // A text setting (the home page) that reads the test's text until the test ends, when its
    // own pointer comes back: the fixture holds the text, so no window sees it freed first.
    char*& KeepText(char*& setting, std::string text) {
        auto held = std::make_shared<std::string>(std::move(text));
        char* saved = setting;
        mKept.push_back([&setting, saved, held] { setting = saved; });
        setting = held->data();
        return setting;
    }

    // Runs the loop until every scripted event was taken (a typed text becomes one key event
    // per character, taken one per pass, so some passes follow).
    void RunPending() {
        for (int i = 0; i < 1000 && mDisplay->PendingEvents() > 0; ++i) mApp->ProcessNextEvent();
        for (int i = 0; i < 100; ++i) mApp->ProcessNextEvent();
    }

    // A window described by JSON: class, bounds [100, 100, 500, 400] and the given panes.
    LWindow* MakeWindow(const std::string& panes, const char* cls = "wind", const std::string& extra = "") {
        const std::string text = std::string("{\"class\": \"") + cls +
                                 "\", \"bounds\": [100, 100, 500, 400], \"title\": \"T\"" + extra + ", \"panes\": [" +
                                 panes + "]}";
        auto* window = static_cast<LWindow*>(UReanimator::CreateFromText(text, nullptr, mApp.get()));
        window->Show();
        window->Select();
        window->UpdatePort();
        return window;
    }

    void Click(LWindow* w, SInt32 h, SInt32 v, uint32_t modifiers = 0, int32_t clicks = 1) {
        mDisplay->PostClick(w->GetDisplayWindow(), Point{v, h}, modifiers, clicks);
    }
    // Button down at one point, moved to and released at another.
    void Drag(LWindow* w, Point from, Point to, uint32_t modifiers = 0) {
        auto event = [&](DisplayEventKind kind, Point where) {
            DisplayEvent e;
            e.kind = kind;
            e.window = w->GetDisplayWindow();
            e.where = where;
            e.modifiers = modifiers;
            return e;
        };
        for (const DisplayEvent& e : {event(DisplayEventKind::MouseDown, from), event(DisplayEventKind::MouseMoved, to),
                                      event(DisplayEventKind::MouseUp, to)})
            mDisplay->PostEvent(e);
    }
    // The wheel turned over a point (window coordinates): positive steps scroll down or right.
    void Wheel(LWindow* w, Point where, int32_t down, int32_t right = 0) {
        DisplayEvent e;
        e.kind = DisplayEventKind::MouseWheel;
        e.window = w->GetDisplayWindow();
        e.where = where;
        e.width = right;
        e.height = down;
        mDisplay->PostEvent(e);
    }
    void Type(LWindow* w, const std::string& utf8) { mDisplay->PostText(w->GetDisplayWindow(), utf8); }
    void Key(LWindow* w, int32_t key, uint32_t modifiers = 0) {
        mDisplay->PostKey(w->GetDisplayWindow(), key, modifiers);
    }

    VirtualClock mClock;
    StPlatformClock mClockScope{mClock};
    HeadlessDisplay* mDisplay = nullptr;
    std::unique_ptr<DisplayEventSource> mEvents;
    std::unique_ptr<HeadlessUIApp> mApp;

private:
    std::vector<std::function<void()>> mKept;
};

// Quits an application's loop at its first idle pass, doing something first.
class QuitAtOnce : public LPeriodical {
public:
    QuitAtOnce(LApplication& inApp, std::function<void()> inFirst) : mApp(inApp), mFirst(std::move(inFirst)) {
        StartRepeating();
    }
    void SpendTime(const EventRecord&) override {
        StopRepeating();
        if (mFirst) mFirst();
        mApp.DoQuit();
    }

private:
    LApplication& mApp;
    std::function<void()> mFirst;
};
