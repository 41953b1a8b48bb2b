// The real display (SDL2 on an X server of the test's own) tells where the mouse is when a
// button is pressed and released in a menu's window while the keyboard stays with the window
// it opened from: every motion it reports is a place the mouse was. (SDL gives the pointer to
// the keyboard's window at the press, and the motion it makes up at the release carried the
// place within the menu's window as if within the other: a submenu closed under the click.)
// The test runs itself again under Xvfb for the display part.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "tests/support/Deadline.h"
#include "tests/support/Xvfb.h"

namespace {

struct Seen {
    Point global;  // where the event says the mouse was, on the screen
    DisplayEventKind kind;
};

// Reads the display's events until one passes the test (the tests' deadline at most),
// keeping the mouse's ones; whether one passed.
bool ReadUntil(Display& inDisplay, std::vector<Seen>& ioSeen, const std::function<bool(const DisplayEvent&)>& inTest) {
    const auto limit = TestDeadlineFromNow();
    while (std::chrono::steady_clock::now() < limit) {
        DisplayEvent e;
        if (!inDisplay.NextEvent(e, 6)) continue;
        if (e.kind == DisplayEventKind::MouseMoved || e.kind == DisplayEventKind::MouseDown ||
            e.kind == DisplayEventKind::MouseUp) {
            const Rect bounds = inDisplay.WindowBounds(e.window);
            ioSeen.push_back(Seen{Point{e.where.v + bounds.top, e.where.h + bounds.left}, e.kind});
        }
        if (inTest(e)) return true;
    }
    return false;
}

int Xdotool(const std::vector<std::string>& inArgs) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), inArgs.begin(), inArgs.end());
    return RunProgram(argv, {});
}

}  // namespace

// The display half: only when the other half runs it, on an X server.
TEST(PopupPointer, ClickInAPopupReportsOnlyPlacesTheMouseWas) {
    if (!std::getenv("TOLM_POPUP_POINTER_TEST")) GTEST_SKIP() << "run by PopupPointer.UnderX…";
    Display& display = GetDisplay();
    ASSERT_STREQ(display.Name(), "sdl2");
    const uint32_t main = display.CreateWindow(Rect{40, 40, 380, 480}, "Main");
    ASSERT_NE(main, 0u);
    display.ShowWindow(main, true);
    std::vector<Seen> seen;
    ASSERT_TRUE(ReadUntil(display, seen, [&](const DisplayEvent& e) {
        return e.kind == DisplayEventKind::Activated && e.window == main;
    })) << "the window never had the keyboard";
    // The menu's window over the main one, from (200, 100) to (360, 260).
    const uint32_t popup = display.CreatePopupWindow(Rect{100, 200, 260, 360});
    ASSERT_NE(popup, 0u);
    display.ShowWindow(popup, true);
    ASSERT_TRUE(ReadUntil(display, seen, [&](const DisplayEvent& e) {
        return e.kind == DisplayEventKind::Activated && e.window == main;
    })) << "the keyboard did not come back to the main window";

    ASSERT_EQ(Xdotool({"mousemove", "250", "150"}), 0) << "xdotool (scripts/install-deps installs it) did not run";
    ASSERT_TRUE(ReadUntil(display, seen, [&](const DisplayEvent& e) {
        const Rect bounds = display.WindowBounds(e.window);
        return e.kind == DisplayEventKind::MouseMoved && e.where.h + bounds.left == 250 && e.where.v + bounds.top == 150;
    })) << "the move into the menu's window was not seen";
    // The press is read before the button comes up, as when a hand clicks.
    ASSERT_EQ(Xdotool({"mousedown", "1"}), 0);
    ASSERT_TRUE(ReadUntil(display, seen, [](const DisplayEvent& e) { return e.kind == DisplayEventKind::MouseDown; }));
    ASSERT_EQ(Xdotool({"mouseup", "1"}), 0);
    ASSERT_TRUE(ReadUntil(display, seen, [](const DisplayEvent& e) { return e.kind == DisplayEventKind::MouseUp; }));
    // Then a move a little further: what came between the release and it was made up on the way.
    ASSERT_EQ(Xdotool({"mousemove", "260", "160"}), 0);
    ASSERT_TRUE(ReadUntil(display, seen, [&](const DisplayEvent& e) {
        const Rect bounds = display.WindowBounds(e.window);
        return e.kind == DisplayEventKind::MouseMoved && e.where.h + bounds.left == 260 && e.where.v + bounds.top == 160;
    })) << "the last move was not seen";

    bool inPopup = false;
    for (const Seen& s : seen) {
        // Before the first move into the menu's window the mouse was where the server put it.
        inPopup = inPopup || (s.global.h == 250 && s.global.v == 150);
        if (!inPopup) continue;
        const bool visited = (s.global.h == 250 && s.global.v == 150) || (s.global.h == 260 && s.global.v == 160);
        EXPECT_TRUE(visited) << "an event of kind " << int(s.kind) << " put the mouse at " << s.global.h << ", "
                             << s.global.v;
    }
    display.DestroyWindow(popup);
    display.DestroyWindow(main);
}

TEST(PopupPointer, UnderXAClickInAPopupReportsOnlyPlacesTheMouseWas) {
    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    const int status =
        RunProgram({"/proc/self/exe", "--gtest_filter=PopupPointer.ClickInAPopupReportsOnlyPlacesTheMouseWas"},
                   // The X libraries keep some memory to the end on purpose.
                   {"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2", "TOLM_POPUP_POINTER_TEST=1",
                    "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(status, 0);
}
