#pragma once

// Nested event loops: mouse tracking (controls, menus, drags) and modal dialogs read the
// running application's event source (LApplication::GetApplication) directly, as the old
// toolbox's StillDown and ModalDialog did, so they work the same with a real display and
// with the headless display's scripted events.

#include <functional>

#include "platform/toolbox/Events.h"

class LWindow;

class UEventLoop {
public:
    // The next event for a nested loop, waiting at most inSleepTicks; windows with something
    // marked are drawn first. False (a null event with the mouse state of now) when none
    // came or no application runs.
    static bool NextEvent(EventRecord& outEvent, UInt32 inSleepTicks = 1);

    // Follows the mouse while its button is down, calling inMoved with each new position in
    // the window's port coordinates; answers the position at which the button was released.
    // Keys typed meanwhile are dropped.
    static Point TrackMouse(LWindow& inWindow, Point inStartPort, const std::function<void(Point)>& inMoved);

    // After a mouse-down at a global point: true when the mouse moves (3 pixels or more)
    // with the button down (or is released away from the press), false when it is released
    // where it was pressed. The release stays for the next reader.
    static bool WaitMouseMoved(Point inGlobal);

    // Leaves an event looked at for the next reader.
    static void PushBack(const EventRecord& inEvent);

    // One pass of a modal loop in front of inModal: the event goes to its window (keys to
    // the target), clicks into other windows only beep; then the periodicals get time.
    static void ModalPass(LWindow* inModal);
    // True while a modal loop's pass runs (its periodicals included): what would delete a
    // window or a page under the dialog's caller waits until it ends.
    static bool InModalLoop() { return sModalDepth > 0; }

private:
    static int sModalDepth;
};
