// The X server's bell, which the program's beep rings while its windows are on an X display.
// Xlib's types share names with the platform's: this file alone sees them.
#include <X11/Xlib.h>

#include <mutex>

namespace {

// A connection of the bell's own, opened at the first beep and kept to the end: a beep may
// come from any of the program's threads, and must never meet SDL's use of its connection.
std::mutex gBellLock;
::Display* gBellConnection = nullptr;

}  // namespace

void RingX11Bell() {
    const std::lock_guard<std::mutex> hold(gBellLock);
    if (gBellConnection == nullptr) gBellConnection = XOpenDisplay(nullptr);
    if (gBellConnection == nullptr) return;
    XBell(gBellConnection, 0);  // the user's own bell volume
    XFlush(gBellConnection);
}
