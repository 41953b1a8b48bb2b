#pragma once

// An event source that plays back what a test queued: events, and steps to run at a point
// of the loop (such as asking the application to quit). It never waits: a wait on an empty
// queue is recorded and, with a virtual clock, moves the clock by the ticks asked for.

#include <deque>
#include <functional>
#include <vector>

#include "platform/framework/EventSource.h"

class VirtualClock;

class ScriptedEventSource : public EventSource {
public:
    explicit ScriptedEventSource(VirtualClock* inClock = nullptr);
    ~ScriptedEventSource() override;

    // An event with when 0 is stamped with the tick count at which it is taken.
    void PostEvent(const EventRecord& inEvent);
    // Runs when reached; that pass of the loop gets a null event.
    void PostStep(std::function<void()> inStep);
    bool IsEmpty() const { return mQueue.empty(); }

    bool WaitNextEvent(UInt32 inSleepTicks, EventRecord& outEvent) override;

    // The sleep times of the waits that found the queue empty, in order.
    const std::vector<UInt32>& GetIdleSleeps() const { return mIdleSleeps; }

private:
    struct Item {
        EventRecord event;
        std::function<void()> step;  // set for steps
    };
    std::deque<Item> mQueue;
    std::vector<UInt32> mIdleSleeps;
    VirtualClock* mClock;  // not owned; may be null
};
