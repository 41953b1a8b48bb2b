#include "foundation/Timeout.h"

#include "platform/toolbox/Clock.h"

Timeout::Timeout(UInt32 inInterval, bool inRepeat)
    : mInterval(inInterval), mDue(TickCount() + inInterval), mRepeat(inRepeat) {}

Timeout::~Timeout() = default;

void Timeout::SpendTime(const EventRecord&) {
    if (!OkToTimeout()) return;
    // Compared as a signed distance, so a due time just past the 32-bit wrap of the tick
    // count still fires on time instead of some 800 days later.
    if (SInt32(TickCount() - mDue) <= 0) return;
    if (mRepeat)
        Rearm();  // the period runs from this pass, not from the old due time
    else
        StopIdling();
    TimeoutAction();
}

bool Timeout::OkToTimeout() { return true; }

void Timeout::Rearm() { mDue = TickCount() + mInterval; }
