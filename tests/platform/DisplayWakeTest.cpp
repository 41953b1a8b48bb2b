// The real display's wait for events (SDL2 on an X server of the test's own) ends when another
// thread gives the main thread work, instead of running to the end of the sleep time. The test
// runs itself again under Xvfb for the display part.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/Display.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/framework/StUnlockBaton.h"
#include "platform/views/DisplayEventSource.h"
#include "tests/support/Xvfb.h"

// X11ErrorsTest.cpp: a window manager's close request, sent over a connection of its own.
bool AskX11WindowToClose(const char* inTitle);

namespace {

// Ten seconds: the longest wait the display takes. A wait woken at once ends long before.
constexpr UInt32 kLongWait = 600;
constexpr auto kWellBeforeTheEnd = std::chrono::seconds(8);

class IdleWork : public LPeriodical {
public:
    void SpendTime(const EventRecord&) override { StopIdling(); }
};

// A cooperative thread that gives the main thread work while the main thread waits.
class WorkGiver : public LThread {
public:
    explicit WorkGiver(IdleWork& inWork) : mWork(inWork) {}

protected:
    void* Run() override {
        mWork.StartIdling();
        return nullptr;
    }

private:
    IdleWork& mWork;
};

// A cooperative thread that asks for the window to close: it runs once the main thread waits
// (the wait lets go of the baton), so the request reaches a wait under way.
class CloseAsker : public LThread {
public:
    explicit CloseAsker(const char* inTitle) : mTitle(inTitle) {}
    static inline bool sFound = false;  // the window was on the screen

protected:
    void* Run() override {
        bool found;
        {
            StUnlockBaton unlocked;
            found = AskX11WindowToClose(mTitle);
        }
        sFound = found;
        return nullptr;
    }

private:
    const char* mTitle;
};

double SecondsSince(std::chrono::steady_clock::time_point inStart) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inStart).count();
}

}  // namespace

// The display half: only when the other half runs it, on an X server.
TEST(DisplayWake, WaitOfTheRealDisplayEndsWhenWoken) {
    if (!std::getenv("TOLM_WAKE_TEST")) GTEST_SKIP() << "run by DisplayWake.UnderXTheWaitEndsWhenWorkComes";
    Display& display = GetDisplay();
    ASSERT_STREQ(display.Name(), "sdl2");
    DisplayEventSource events;
    EventRecord event;
    // Drain what the display has to say at start.
    for (int i = 0; i < 20 && events.WaitNextEvent(0, event); ++i) {}

    // A wake that comes before the wait ends the next wait; it is spent by it.
    display.Wake();
    display.Wake();
    auto start = std::chrono::steady_clock::now();
    DisplayEvent shown;
    EXPECT_FALSE(display.NextEvent(shown, kLongWait));
    EXPECT_LT(SecondsSince(start), std::chrono::duration<double>(kWellBeforeTheEnd).count());
    EXPECT_FALSE(display.NextEvent(shown, 1));

    // Another cooperative thread that starts a periodical while the main thread waits.
    IdleWork work;
    (new WorkGiver(work))->Resume();
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(events.WaitNextEvent(kLongWait, event));
    EXPECT_LT(SecondsSince(start), std::chrono::duration<double>(kWellBeforeTheEnd).count())
        << "the wait ran to its end: the work was not seen until then";
    EXPECT_TRUE(work.IsIdling());
    while (LThread::CountThreads() > 0) LThread::Yield();
    work.StopIdling();
}

// With a window on the screen the wait watches SDL's X connection itself: a wake from another
// thread ends it without a trip through the server, and the server's events still end it.
TEST(DisplayWake, WaitWithAWindowEndsWhenWokenOrWhenTheServerSendsAnEvent) {
    if (!std::getenv("TOLM_WAKE_TEST")) GTEST_SKIP() << "run by DisplayWake.UnderXTheWaitEndsWhenWorkComes";
    Display& display = GetDisplay();
    ASSERT_STREQ(display.Name(), "sdl2");
    const char* const title = "wake test window";
    const uint32_t window = display.CreateWindow(Rect{0, 0, 100, 200}, title);
    ASSERT_NE(window, 0u);
    display.ShowWindow(window, true);
    DisplayEventSource events;
    EventRecord event;
    for (int i = 0; i < 20 && events.WaitNextEvent(0, event); ++i) {}

    display.Wake();
    auto start = std::chrono::steady_clock::now();
    DisplayEvent shown;
    (void)display.NextEvent(shown, kLongWait);
    EXPECT_LT(SecondsSince(start), std::chrono::duration<double>(kWellBeforeTheEnd).count());

    IdleWork work;
    (new WorkGiver(work))->Resume();
    start = std::chrono::steady_clock::now();
    (void)events.WaitNextEvent(kLongWait, event);
    EXPECT_LT(SecondsSince(start), std::chrono::duration<double>(kWellBeforeTheEnd).count())
        << "the wait ran to its end: the work was not seen until then";
    EXPECT_TRUE(work.IsIdling());
    while (LThread::CountThreads() > 0) LThread::Yield();
    work.StopIdling();

    // Another client's event comes over the socket while the wait is under way.
    (new CloseAsker(title))->Resume();
    start = std::chrono::steady_clock::now();
    bool closeAsked = false;
    while (!closeAsked && SecondsSince(start) < std::chrono::duration<double>(kWellBeforeTheEnd).count()) {
        bool got;
        {
            StUnlockBaton unlocked;
            got = display.NextEvent(shown, kLongWait);
        }
        closeAsked = got && shown.kind == DisplayEventKind::CloseAsked && shown.window == window;
    }
    while (LThread::CountThreads() > 0) LThread::Yield();
    EXPECT_TRUE(CloseAsker::sFound) << "the window was not on the screen";
    EXPECT_TRUE(closeAsked);
    EXPECT_LT(SecondsSince(start), std::chrono::duration<double>(kWellBeforeTheEnd).count())
        << "the server's event was not seen until the wait ran to its end";
    display.DestroyWindow(window);
}

bool OpenTheProgramsRealDisplay() { return std::strcmp(GetDisplay().Name(), "sdl2") == 0; }

TEST(DisplayWake, UnderXAnEventSentToAClosedWindowEndsNothing) {
    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    const int status =
        RunProgram({"/proc/self/exe", "--gtest_filter=DisplayWake.AnEventSentToAClosedWindowEndsNothing"},
                   {"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2", "TOLM_WAKE_TEST=1", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(status, 0) << "an event sent to a closed window ended the program";
}

TEST(DisplayWake, UnderXTheWaitEndsWhenWorkComes) {
    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    const int status =
        RunProgram({"/proc/self/exe", "--gtest_filter=DisplayWake.WaitOfTheRealDisplayEndsWhenWoken:DisplayWake."
                                      "WaitWithAWindowEndsWhenWokenOrWhenTheServerSendsAnEvent"},
                   // The X libraries keep some memory to the end on purpose.
                   {"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2", "TOLM_WAKE_TEST=1", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(status, 0);
}

TEST(DisplayBell, UnderXABeepRingsTheDisplaysBell) {
    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    const int status =
        RunProgram({"/proc/self/exe", "--gtest_filter=DisplayBell.ABeepRingsTheDisplaysBell"},
                   {"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2", "TOLM_WAKE_TEST=1", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(status, 0);
}
