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
};
