#pragma once

// Where the event loop gets its events: a display backend (headless, SDL) or, in tests, a
// scripted list. Backends implement this one call; everything above them is shared.

#include "platform/toolbox/Events.h"

class EventSource {
public:
    virtual ~EventSource();

    // Waits at most inSleepTicks (1/60 s) for the next event. Answers true with the event
    // in outEvent, or false with a null event (the time and the mouse and modifier state
    // of now) when none came. A backend that really waits does so inside an StUnlockBaton,
    // so cooperative threads run meanwhile.
    virtual bool WaitNextEvent(UInt32 inSleepTicks, EventRecord& outEvent) = 0;

    // Ends the wait under way (or the next one) early, with a null event. Called by another
    // thread while the main thread waits; a source that never really waits does nothing.
    virtual void Wake() {}

    // Another cooperative thread gave the main thread work (it started a periodical): the
    // source the main thread waits on, if it waits, is woken, so the work is done now rather
    // than when the sleep time has passed.
    static void WakeMainThread();

protected:
    // The source that waits with the baton given up, for as long as it waits; set and cleared
    // by the main thread while it holds the baton, read by the threads that run meanwhile.
    static EventSource* sWaiting;
};
