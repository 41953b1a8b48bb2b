/*
 * Owns the process's one display and picks it on the first GetDisplay call, so the environment
 * variables count only until then.
 */
#include "platform/display/Display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display/HeadlessDisplay.h"

// Made by SDL2Display.cpp; null when SDL cannot open a display.
std::unique_ptr<Display> MakeSDL2Display();

namespace {

std::unique_ptr<Display>& TheDisplay() {
    static std::unique_ptr<Display> display;
    return display;
}

bool WantsHeadless() {
    const char* choice = std::getenv("TOLM_DISPLAY");
    if (choice && std::strcmp(choice, "headless") == 0) {
        return true;
    }
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as missing.
    return (!x || !*x) && (!wayland || !*wayland);
}

}  // namespace

Display::~Display() = default;

Display& GetDisplay() {
    auto& display = TheDisplay();
    if (!display) {
        if (!WantsHeadless()) {
            display = MakeSDL2Display();
            if (!display) {
                std::fprintf(stderr, "tolm: cannot open the display; running headless\n");
            }
        }
        if (!display) {
            display = std::make_unique<HeadlessDisplay>();
        }
    }
    return *display;
}

// The old display is destroyed here, so references from earlier GetDisplay calls end with it.
// Passing null makes the next GetDisplay choose afresh.
void SetDisplay(std::unique_ptr<Display> display) { TheDisplay() = std::move(display); }
