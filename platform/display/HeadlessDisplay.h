#pragma once

// The headless display: windows are offscreen ports, time is a virtual clock that moves
// only when told (or when the event loop waits), and events are scripted by the caller.
// Nobody sits at it: TOLM_ANSWER_DIALOGS=TICKS has a modal dialog answered with its default
// button once it has been up that long (unset: dialogs wait for scripted events).

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/display/Display.h"

class VirtualClock;

class HeadlessDisplay final : public Display {
public:
    // One 1024 x 768 screen with a 22-pixel menu bar unless screens are given.
    HeadlessDisplay();
    explicit HeadlessDisplay(std::vector<ScreenInfo> screens);
    ~HeadlessDisplay() override;

    const char* Name() const override { return "headless"; }
    std::vector<ScreenInfo> Screens() const override { return mScreens; }

    uint32_t CreateWindow(const Rect& bounds, const std::string& title) override;
    void DestroyWindow(uint32_t window) override;
    GrafPort* WindowPort(uint32_t window) override;
    void ShowWindow(uint32_t window, bool visible) override;
    void SetWindowBounds(uint32_t window, const Rect& bounds) override;
    Rect WindowBounds(uint32_t window) const override;
    void SetWindowTitle(uint32_t window, const std::string& title) override;
    void SelectWindow(uint32_t window) override;
    void Present(uint32_t window, const Region& changed) override;

    // Takes the next scripted event. With none queued, the virtual clock moves on by
    // `waitTicks` (the time a real display would have waited) and false is returned.
    bool NextEvent(DisplayEvent& event, uint32_t waitTicks) override;
    // Ends a real-time wait early (another thread has work for the loop).
    void Wake() override;

    Point MouseLocation() const override { return mMouse; }
    bool MouseButtonDown() const override { return mButtonDown; }
    void SetCursorShape(int16_t cursorID) override { mCursor = cursorID; }
    bool ReadScreenPixels(uint32_t window, GrafPort& out) override;
    int32_t DialogAnswerTicks() const override { return mAnswerTicks; }
    void SetDialogAnswerTicks(int32_t ticks) { mAnswerTicks = ticks; }

    // Scripting.
    void PostEvent(DisplayEvent event);
    // An event that is taken only once the clock reaches dueTick: the events behind it wait
    // too, and until then the display reports no event (so a button pressed before it stays
    // held while the clock moves on).
    void PostEventAt(DisplayEvent event, uint32_t dueTick);
    // A click (down and up) at a point in the window's content.
    void PostClick(uint32_t window, Point where, uint32_t modifiers = 0, int32_t clicks = 1);
    void PostKey(uint32_t window, int32_t key, uint32_t modifiers = 0);
    void PostText(uint32_t window, const std::string& utf8);
    // The input method composing: the text so far and the caret in it (in characters).
    void PostComposition(uint32_t window, const std::string& utf8, int32_t caret);
    size_t PendingEvents() const { return mEvents.size(); }

    // The virtual clock, in ticks. When a platform clock is attached (tests install a
    // VirtualClock as the platform's), waits move it too, so TickCount follows.
    uint32_t Ticks() const { return mTicks; }
    void AdvanceTicks(uint32_t ticks);
    void AttachClock(VirtualClock* clock) { mClock = clock; }
    // The program's own headless run (no test drives the clock): a wait also takes its time
    // on the system clock, as a real display's would, so an idle run sleeps instead of
    // turning its loop as fast as it can.
    void SetWaitsInRealTime(bool inRealTime) { mRealTime = inRealTime; }

    // Inspection.
    int16_t CursorShape() const { return mCursor; }
    bool IsVisible(uint32_t window) const;
    std::string Title(uint32_t window) const;
    // Front to back: the ids of visible windows.
    std::vector<uint32_t> WindowOrder() const;
    // How many times the window was presented since it was created.
    int32_t PresentCount(uint32_t window) const;

private:
    struct Window;
    Window* Find(uint32_t window) const;

    std::vector<ScreenInfo> mScreens;
    std::map<uint32_t, std::unique_ptr<Window>> mWindows;
    std::vector<uint32_t> mOrder;  // front first
    std::deque<DisplayEvent> mEvents;
    std::deque<uint32_t> mDueTicks;  // beside mEvents: the tick each may be taken at (0: at once)
    uint32_t mNextID = 1;
    uint32_t mTicks = 0;
    VirtualClock* mClock = nullptr;  // not owned
    bool mRealTime = false;
    std::mutex mWakeLock;  // Wake comes from other threads
    std::condition_variable mWakeSignal;
    bool mWoken = false;
    Point mMouse{};
    bool mButtonDown = false;
    int16_t mCursor = 0;
    int32_t mAnswerTicks = -1;
};
