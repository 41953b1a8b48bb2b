// Xlib's own types (Display, Window) share names with the platform's: this file alone sees them.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

int (*gNextHandler)(Display*, XErrorEvent*) = nullptr;

// A wake pushed from another thread is sent by SDL to one of the program's windows over a
// connection of its own; when the main thread closes that window at the same moment, the wake
// arrives at a window that is gone. Xlib's default answer to that is to end the program.
int PassOverWakesToClosedWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return gNextHandler ? gNextHandler(display, error) : 0;
}

}  // namespace

void PassOverX11WakesToClosedWindows() {
    if (gNextHandler) return;
    gNextHandler = XSetErrorHandler(PassOverWakesToClosedWindows);
}
