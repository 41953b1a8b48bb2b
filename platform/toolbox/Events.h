#pragma once

// The event record that the event loop hands to commanders, periodicals and views, with
// the toolbox's event kinds and modifier bits. Display backends fill it through an
// EventSource (platform/framework/EventSource.h).

#include <cstdint>

#include "platform/toolbox/Types.h"

using EventKind = UInt16;
using EventModifiers = UInt16;

enum : EventKind {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    diskEvt = 7,
    activateEvt = 8,
    osEvt = 15,
    kHighLevelEvent = 23,
};

enum : EventModifiers {
    activeFlag = 0x0001,
    btnState = 0x0080,
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000,
};

// Key events: the character in the low byte of the message, the key code in the next.
inline constexpr uintptr_t charCodeMask = 0x000000FF;
inline constexpr uintptr_t keyCodeMask = 0x0000FF00;

struct EventRecord {
    EventKind what = nullEvent;
    // Pointer-sized: update and activate events carry the window here.
    uintptr_t message = 0;
    UInt32 when = 0;  // tick count at which the event happened
    Point where{};    // global coordinates of the mouse
    EventModifiers modifiers = 0;
};
