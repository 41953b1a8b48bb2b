/*
 * Plays back a queue one item per call: a wait takes the front item and either hands out its event
 * or runs its step, while an empty queue counts as idle time.
 */
#include "platform/framework/ScriptedEventSource.h"

#include "platform/toolbox/Clock.h"

ScriptedEventSource::ScriptedEventSource(VirtualClock* inClock) : mClock(inClock) {}

ScriptedEventSource::~ScriptedEventSource() = default;

void ScriptedEventSource::PostEvent(const EventRecord& inEvent) { mQueue.push_back(Item{inEvent, nullptr}); }

void ScriptedEventSource::PostStep(std::function<void()> inStep) {
    mQueue.push_back(Item{EventRecord{}, std::move(inStep)});
}

bool ScriptedEventSource::WaitNextEvent(UInt32 inSleepTicks, EventRecord& outEvent) {
    outEvent = EventRecord{};
    outEvent.when = TickCount();
    if (mQueue.empty()) {
        mIdleSleeps.push_back(inSleepTicks);
        if (mClock != nullptr) mClock->AdvanceTicks(inSleepTicks);
        outEvent.when = TickCount();
        return false;
    }
    // Taken off the queue before the step runs, so a step can post further items without
    // disturbing this one.
    Item item = std::move(mQueue.front());
    mQueue.pop_front();
    if (item.step) {
        item.step();
        return false;
    }
    outEvent = item.event;
    if (outEvent.when == 0) outEvent.when = TickCount();
    return true;
}
