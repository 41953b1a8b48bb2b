#pragma once

// The one timer base: an idle-time task that fires its action once, or again and again,
// after a number of ticks (1/60 s). Subclasses supply the action. The timer is polled from
// the event loop's idle passes, so it fires on the first idle pass after it is due.
//
// A timer is made armed but idle: its owner calls StartIdling to run it and StopIdling to
// cancel it. The due time is set when it is made (and at each repeat), so a timer that
// starts idling late fires on its first pass.

#include "platform/framework/LPeriodical.h"

class Timeout : public LPeriodical {
public:
    // inInterval: ticks from now to the first firing, and between firings when repeating.
    Timeout(UInt32 inInterval, bool inRepeat);
    ~Timeout() override;

    // When due (and OkToTimeout agrees): re-arms a repeating timer from now, or takes a
    // one-shot timer out of the idle queue, and only then runs the action, which may
    // therefore restart or delete its own timer.
    void SpendTime(const EventRecord& inMacEvent) override;

    virtual void TimeoutAction() = 0;
    // Answering false holds a due timer without disarming it.
    virtual bool OkToTimeout();

    // Sets the due time afresh, the interval from now, without changing whether it idles:
    // how an owner puts off a timer that has not fired yet.
    void Rearm();

    UInt32 GetInterval() const { return mInterval; }
    UInt32 GetDue() const { return mDue; }
    bool IsRepeating() const { return mRepeat; }

protected:
    UInt32 mInterval;
    UInt32 mDue;  // tick count after which the action fires
    bool mRepeat;
};
