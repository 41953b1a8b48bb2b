#pragma once

// How long the event loop may sleep between events (ticks, 1/60 s): the program's whole power
// policy. Nothing is waited for while a layout is pending or a fast script timer runs in the
// front browser window; half a second passes between idle passes in the background.

#include "platform/toolbox/Types.h"

struct IdleState {
    bool front = true;    // the program is the front process
    bool urgent = false;  // a layout pending, or a fast script timer in the top browser window
    bool busy = false;    // threads ready, downloads, plug-ins, busy windows or script timers
};

inline UInt32 SleepTicksFor(const IdleState& inState) {
    if (inState.front) return inState.urgent ? 0 : inState.busy ? 1 : 4;
    return inState.urgent || inState.busy ? 4 : 30;
}
