// A program's event sent to one of its windows that has just closed (SDL's wake from another
// thread can race a closing window) is passed over, not answered by Xlib's default of ending the
// program. Xlib's names clash with the platform's: this file sees Xlib alone, and
// DisplayWakeTest.cpp opens the program's display for it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/toolbox/DebugOutput.h"

// After the test library: Xlib's macros (None, Bool) would break its headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

// DisplayWakeTest.cpp: the program's real display, as the browser opens it.
bool OpenTheProgramsRealDisplay();

TEST(DisplayWake, AnEventSentToAClosedWindowEndsNothing) {
    if (!std::getenv("TOLM_WAKE_TEST"))
        GTEST_SKIP() << "run by DisplayWake.UnderXAnEventSentToAClosedWindowEndsNothing";
    ASSERT_TRUE(OpenTheProgramsRealDisplay());
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const ::Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(x, gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 32;
    XSendEvent(x, gone, False, NoEventMask, &event);
    // The server's BadWindow arrives here.
    XSync(x, False);
    XCloseDisplay(x);
}

// The program's beep on its real display rings the X server's bell, which the keyboard
// extension tells every client that asked.
TEST(DisplayBell, ABeepRingsTheDisplaysBell) {
    if (!std::getenv("TOLM_WAKE_TEST")) GTEST_SKIP() << "run by DisplayBell.UnderXABeepRingsTheDisplaysBell";
    ASSERT_TRUE(OpenTheProgramsRealDisplay());
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    int opcode = 0, xkbEvent = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    ASSERT_TRUE(XkbQueryExtension(x, &opcode, &xkbEvent, &error, &major, &minor));
    XkbSelectEvents(x, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(x, False);
    SysBeep(1);
    bool rang = false;
    for (int wait = 0; wait < 1000 && !rang; ++wait) {  // ten seconds at most
        while (!rang && XPending(x) > 0) {
            XEvent event{};
            XNextEvent(x, &event);
            rang = event.type == xkbEvent && reinterpret_cast<XkbEvent*>(&event)->any.xkb_type == XkbBellNotify;
        }
        if (!rang) usleep(10000);
    }
    EXPECT_TRUE(rang) << "the beep did not ring the X bell";
    XCloseDisplay(x);
}

// Asks the top-level window titled inTitle to close, as a window manager's close button does,
// over a connection of its own (DisplayWakeTest.cpp). False when no such window is on the screen.
bool AskX11WindowToClose(const char* inTitle) {
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return false;
    ::Window root = DefaultRootWindow(x), parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (XQueryTree(x, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(x, children[i], &name) && name != nullptr) {
                if (std::strcmp(name, inTitle) == 0) found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
    }
    if (found != 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = found;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, found, False, NoEventMask, &event);
        XSync(x, False);
    }
    XCloseDisplay(x);
    return found != 0;
}
