/*
 * Runs an application's event loop on a scripted event source instead of real input. The
 * application subclass logs the calls it overrides, while small periodicals defined inside the
 * tests get time from the loop and call DoQuit, which is what lets Run return. Each periodical
 * therefore needs its app pointer set and must be started before Run is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/LApplication.h"
#include "platform/framework/LException.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/ScriptedEventSource.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"

namespace {

class TestApplication : public LApplication {
public:
    using LApplication::LApplication;

    bool HandleKeyPress(const EventRecord& inEvent) override {
        log.push_back("key " + std::string(1, char(inEvent.message & charCodeMask)));
        return true;
    }
    std::vector<std::string> log;

protected:
    void StartUp() override { log.push_back("start"); }
    void DispatchOtherEvent(const EventRecord& inEvent) override {
        log.push_back("event " + std::to_string(inEvent.what));
    }
};

std::vector<std::string>* sMessages = nullptr;

// The handler is a plain function with no context argument, so the test points sMessages at its
// own vector before installing it.
void CaptureMessage(const char* inText) { sMessages->push_back(inText); }

}  // namespace

TEST(LApplication, LoopDispatchesEventsGivesIdlersTimeAndSleepsAsTold) {
    VirtualClock clock(100);
    StPlatformClock use(clock);
    ScriptedEventSource events(&clock);
    TestApplication app(events);
    app.SetSleepTime(4);

    // Notes the tick of every idle pass and ends the program on the third.
    struct Idler : LPeriodical {
        TestApplication* app = nullptr;
        std::vector<UInt32> ticks;
        void SpendTime(const EventRecord&) override {
            ticks.push_back(TickCount());
            // Idle time comes at tick 100, then two waits of 30 ticks lead to 130 and 160, where
            // the third pass quits.
            if (ticks.size() == 3) app->DoQuit();
        }
    } idler;
    idler.app = &app;
    idler.StartIdling();

    EventRecord key;
    key.what = keyDown;
    key.message = 'q';
    EventRecord click;
    click.what = mouseDown;
    events.PostEvent(key);
    events.PostEvent(click);
    events.PostStep([&] { app.SetSleepTime(30); });
    app.Run();

    EXPECT_EQ(app.log, (std::vector<std::string>{"start", "key q", "event 1"}));
    EXPECT_EQ(app.GetState(), programState_Quitting);
    // Events are not idle passes; the step's pass is. After it the queue is empty, and each
    // wait asks for the 30 ticks the step set, which the scripted source adds to the clock.
    EXPECT_EQ(idler.ticks, (std::vector<UInt32>{100, 130, 160}));
    // The first sleep time of 4 does not appear, because the step replaced it before the queue ran
    // empty.
    EXPECT_EQ(events.GetIdleSleeps(), (std::vector<UInt32>{30, 30}));
}

TEST(LApplication, AnExceptionInAPassIsReportedAndTheLoopGoesOn) {
    ScriptedEventSource events;
    TestApplication app(events);
    struct Thrower : LPeriodical {
        TestApplication* app = nullptr;
        int calls = 0;
        void SpendTime(const EventRecord&) override {
            // The count goes up before the throw, so the second call passes quietly and the third
            // can quit.
            if (++calls == 1) ThrowOSErr(ioErr);
            if (calls == 3) app->DoQuit();
        }
    } thrower;
    thrower.app = &app;
    thrower.StartRepeating();

    std::vector<std::string> messages;
    sMessages = &messages;
    SetDebugMessageHandler(CaptureMessage);
    app.Run();
    // The handler writes to a vector local to this test, so it is taken out before that vector
    // goes away.
    SetDebugMessageHandler(nullptr);

    EXPECT_EQ(thrower.calls, 3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("-36"), std::string::npos);
}
