#pragma once

// A watchdog for the main thread. The event loop re-arms it from its idle pass; when it is
// not re-armed within its time-out, the main thread is taken to be stuck: one line goes to
// standard error (and to the notice function, when one is set) naming how long it has not
// answered. It notices and reports; it does not stop the program, which may only be busy.
//
// Watchdog_Set(seconds) arms it anew with that time-out; 0 disarms it.

#include <chrono>
#include <functional>

#include "platform/toolbox/Types.h"

void Watchdog_Initialize();
void Watchdog_Set(UInt32 inSeconds);
// The same with a time-out of any length (tests).
void Watchdog_SetTimeout(std::chrono::milliseconds inTimeout);
// Called on the watchdog's own thread each time a time-out passes without a re-arm.
void Watchdog_SetNotice(std::function<void(std::chrono::milliseconds inSilent)> inNotice);
// The watchdog's time: a test's clock, or the steady clock again with nullptr. The thread waits
// in real time, so a test with its own clock leaves the thread off and looks with Watchdog_Check.
void Watchdog_SetClock(std::function<std::chrono::steady_clock::time_point()> inNow);
// One look at the time: reports when the time-out has passed without a re-arm (then again
// only after another time-out). The watchdog's thread makes it each time a time-out ends.
void Watchdog_Check();
// Stops the watchdog's thread (at exit; Watchdog_Initialize may start it again).
void Watchdog_Finalize();
