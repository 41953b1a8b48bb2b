#pragma once

// Tasks that get time from the event loop: idlers run when the loop is idle (between
// events), repeaters on every pass of the loop. Both run on the main thread. A periodical
// may start or stop itself or others, or be deleted, while the queues are being served.

#include "platform/toolbox/Events.h"

class LPeriodical {
public:
    LPeriodical();
    LPeriodical(const LPeriodical&);  // the copy starts out of both queues
    LPeriodical& operator=(const LPeriodical&) = delete;
    virtual ~LPeriodical();

    virtual void SpendTime(const EventRecord& inMacEvent) = 0;

    virtual void StartIdling();
    virtual void StopIdling();
    bool IsIdling() const;

    virtual void StartRepeating();
    virtual void StopRepeating();
    bool IsRepeating() const;

    // Gives each queued periodical one SpendTime, in the order they started. Ones that
    // start during a pass wait for the next one.
    static void DevoteTimeToIdlers(const EventRecord& inMacEvent);
    static void DevoteTimeToRepeaters(const EventRecord& inMacEvent);

    static SInt32 CountIdlers();
};
