/*
 * Plays the part of a screen without having one: windows are offscreen ports, and events come from
 * a queue that the Post methods fill. NextEvent drives everything, since time moves on when it
 * finds no event due and the pointer and button follow the events it hands out. mEvents and
 * mDueTicks are parallel queues and must grow and shrink together. mOrder lists the visible
 * windows, front first, and mWindows owns all of them by id.
 */
#include "platform/display/HeadlessDisplay.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/graphics/CairoPort.h"
#include "platform/graphics/GrafPort.h"
#include "platform/toolbox/Clock.h"

struct HeadlessDisplay::Window {
    Rect bounds;
    std::string title;
    bool visible = false;
    int32_t presents = 0;
    std::unique_ptr<GrafPort> port;
};

HeadlessDisplay::HeadlessDisplay() : HeadlessDisplay({ScreenInfo{Rect{0, 0, 768, 1024}, Rect{22, 0, 768, 1024}}}) {}

HeadlessDisplay::HeadlessDisplay(std::vector<ScreenInfo> screens) : mScreens(std::move(screens)) {
    if (const char* ticks = std::getenv("TOLM_ANSWER_DIALOGS"); ticks && *ticks) {
        char* end = nullptr;
        const long value = std::strtol(ticks, &end, 10);
        // The whole text must be a number in range: "120" is taken, "2s" leaves end at the "s" and
        // is reported.
        if (*end == 0 && value >= 0 && value <= INT32_MAX)
            mAnswerTicks = int32_t(value);
        else
            std::fprintf(stderr, "tolm: TOLM_ANSWER_DIALOGS=%s is no number of ticks; dialogs wait\n", ticks);
    }
}

// Defaulted here rather than in the class, because destroying the windows needs the complete
// Window type.
HeadlessDisplay::~HeadlessDisplay() = default;

HeadlessDisplay::Window* HeadlessDisplay::Find(uint32_t window) const {
    auto it = mWindows.find(window);
    return it == mWindows.end() ? nullptr : it->second.get();
}

uint32_t HeadlessDisplay::CreateWindow(const Rect& bounds, const std::string& title) {
    auto w = std::make_unique<Window>();
    w->bounds = bounds;
    w->title = title;
    // Made small and grown: a window larger than a port can be stops at the largest port.
    w->port = std::make_unique<GrafPort>(1, 1);
    w->port->Resize(bounds.right - bounds.left, bounds.bottom - bounds.top);
    const uint32_t id = mNextID++;
    // The new window is hidden and not yet in mOrder; ShowWindow puts it there.
    mWindows.emplace(id, std::move(w));
    return id;
}

// The port dies with the window, so pointers from WindowPort end here. Events already queued for
// the id stay and are still delivered.
void HeadlessDisplay::DestroyWindow(uint32_t window) {
    mMinimized.erase(window);
    mWindows.erase(window);
    mOrder.erase(std::remove(mOrder.begin(), mOrder.end(), window), mOrder.end());
}

GrafPort* HeadlessDisplay::WindowPort(uint32_t window) {
    Window* w = Find(window);
    return w ? w->port.get() : nullptr;
}

void HeadlessDisplay::ShowWindow(uint32_t window, bool visible) {
    Window* w = Find(window);
    // Leaving when nothing changes keeps a window that is shown twice from entering mOrder twice.
    if (!w || w->visible == visible) return;
    w->visible = visible;
    if (visible) {
        mOrder.insert(mOrder.begin(), window);
    } else {
        mOrder.erase(std::remove(mOrder.begin(), mOrder.end(), window), mOrder.end());
    }
}

// Changes bounds and port together so that their sizes stay in step. No Resized event is queued; a
// script that wants one posts it.
void HeadlessDisplay::SetWindowBounds(uint32_t window, const Rect& bounds) {
    Window* w = Find(window);
    if (!w) return;
    w->bounds = bounds;
    w->port->Resize(bounds.right - bounds.left, bounds.bottom - bounds.top);
}

Rect HeadlessDisplay::WindowBounds(uint32_t window) const {
    Window* w = Find(window);
    return w ? w->bounds : Rect{};
}

void HeadlessDisplay::SetWindowTitle(uint32_t window, const std::string& title) {
    if (Window* w = Find(window)) w->title = title;
}

void HeadlessDisplay::SelectWindow(uint32_t window) {
    Window* w = Find(window);
    // A hidden window is ignored, as putting it in front would add it to mOrder, which holds
    // visible ones only.
    if (!w || !w->visible) return;
    mMinimized.erase(window);
    mOrder.erase(std::remove(mOrder.begin(), mOrder.end(), window), mOrder.end());
    mOrder.insert(mOrder.begin(), window);
}

void HeadlessDisplay::Present(uint32_t window, const Region&) {
    if (Window* w = Find(window)) ++w->presents;
}

bool HeadlessDisplay::NextEvent(DisplayEvent& event, uint32_t waitTicks) {
    // Only the front event's due tick is looked at, so a later one waits behind it even if due
    // earlier. At tick 100 with the front due at 160, a wait of 30 moves the time to 130 and
    // answers false. An event that falls due through this wait is handed out by the next call.
    if (mEvents.empty() || mDueTicks.front() > mTicks) {
        const uint32_t ticks = mEvents.empty() ? waitTicks : std::min(waitTicks, mDueTicks.front() - mTicks);
        // Without real time the wait takes no time at all: the ticks are just added, which lets
        // scripted runs go at full speed.
        if (mRealTime && ticks > 0) {
            std::unique_lock lock(mWakeLock);
            // Sixty ticks make a second, so 30 ticks wait 500 ms. The product is taken in 64 bits
            // because ticks * 1000 can pass the 32-bit range. The test of mWoken ignores spurious
            // wake-ups and lets a Wake that came beforehand end this wait at once.
            mWakeSignal.wait_for(lock, std::chrono::milliseconds(uint64_t(ticks) * 1000 / 60), [this] { return mWoken; });
            mWoken = false;
        }
        AdvanceTicks(ticks);
        return false;
    }
    event = std::move(mEvents.front());
    mEvents.pop_front();
    mDueTicks.pop_front();
    // Stamped on delivery, so a time the poster put in is replaced.
    event.when = mTicks;
    // Keep the pointer and button state as a real display would report them.
    if (event.kind == DisplayEventKind::MouseDown || event.kind == DisplayEventKind::MouseUp ||
        event.kind == DisplayEventKind::MouseMoved) {
        if (Window* w = Find(event.window)) {
            // Window coordinates become global ones: in a window at top 50, left 100, a click at v
            // 10, h 20 puts the pointer at v 60, h 120. For an unknown window the pointer stays,
            // but the button state still changes.
            mMouse = Point{event.where.v + w->bounds.top, event.where.h + w->bounds.left};
        }
        if (event.kind == DisplayEventKind::MouseDown) mButtonDown = true;
        if (event.kind == DisplayEventKind::MouseUp) mButtonDown = false;
    }
    return true;
}

void HeadlessDisplay::Wake() {
    {
        // Set under the lock, so a wake cannot slip in between the waiter's test and its sleep and
        // be lost. The event queue is not covered by this lock; events are to be posted from the
        // thread that calls NextEvent.
        std::lock_guard lock(mWakeLock);
        mWoken = true;
    }
    mWakeSignal.notify_one();
}

void HeadlessDisplay::AdvanceTicks(uint32_t ticks) {
    mTicks += ticks;
    // An attached clock moves by the same ticks, so code that reads it sees the time that passed
    // in NextEvent.
    if (mClock) mClock->AdvanceTicks(ticks);
}

// Due tick 0 is never later than mTicks, so such an event goes out as soon as it reaches the
// front.
void HeadlessDisplay::PostEvent(DisplayEvent event) { PostEventAt(std::move(event), 0); }

void HeadlessDisplay::PostEventAt(DisplayEvent event, uint32_t dueTick) {
    mEvents.push_back(std::move(event));
    mDueTicks.push_back(dueTick);
}

void HeadlessDisplay::PostClick(uint32_t window, Point where, uint32_t modifiers, int32_t clicks) {
    DisplayEvent down;
    down.kind = DisplayEventKind::MouseDown;
    down.window = window;
    down.where = where;
    down.modifiers = modifiers;
    down.clicks = clicks;
    // Copied after all fields are set, so the release has the place, modifiers and click count of
    // the press.
    DisplayEvent up = down;
    up.kind = DisplayEventKind::MouseUp;
    PostEvent(down);
    PostEvent(up);
}

void HeadlessDisplay::PostKey(uint32_t window, int32_t key, uint32_t modifiers) {
    DisplayEvent e;
    e.kind = DisplayEventKind::KeyDown;
    e.window = window;
    e.key = key;
    e.modifiers = modifiers;
    PostEvent(e);
    // PostEvent takes its argument by value, so changing e now does not touch the queued key-down.
    e.kind = DisplayEventKind::KeyUp;
    PostEvent(e);
}

void HeadlessDisplay::PostText(uint32_t window, const std::string& utf8) {
    DisplayEvent e;
    e.kind = DisplayEventKind::TextInput;
    e.window = window;
    e.text = utf8;
    PostEvent(e);
}

void HeadlessDisplay::PostComposition(uint32_t window, const std::string& utf8, int32_t caret) {
    DisplayEvent e;
    e.kind = DisplayEventKind::TextEditing;
    e.window = window;
    e.text = utf8;
    e.key = caret;
    PostEvent(e);
}

bool HeadlessDisplay::IsVisible(uint32_t window) const {
    Window* w = Find(window);
    return w && w->visible;
}

std::string HeadlessDisplay::Title(uint32_t window) const {
    Window* w = Find(window);
    return w ? w->title : std::string();
}

std::vector<uint32_t> HeadlessDisplay::WindowOrder() const { return mOrder; }

int32_t HeadlessDisplay::PresentCount(uint32_t window) const {
    Window* w = Find(window);
    return w ? w->presents : 0;
}

bool HeadlessDisplay::ReadScreenPixels(uint32_t window, GrafPort& out) {
    Window* w = Find(window);
    if (!w) return false;
    cairo_t* cr = cairo_create(out.Surface().surface);
    // SOURCE replaces the pixels of out, alpha included; the default operator would blend the
    // window over what was there. The copy comes straight from the port, so it also shows drawing
    // that was never presented.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, w->port->Surface().surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return true;
}
