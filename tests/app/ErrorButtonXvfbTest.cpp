// The error button of a real window on an X server of its own (Xvfb), driven by xdotool: a
// page whose script fails turns the button left of the address field to the red error sign,
// and a click on it opens the page's error window, whose rows are drawn in the error colour.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/graphics/GrafPort.h"
#include "tests/support/XvfbBrowser.h"

namespace error_button_xvfb_test {

std::string TempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("tolm-errbutton-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// The error button sits at the left end of the location toolbar, below the menu bar (22) and
// the navigation toolbar: its 20-pixel icon lies within this box of the browser window.
constexpr int32_t kButtonLeft = 0, kButtonRight = 30, kButtonTop = 70, kButtonBottom = 106;

bool IsRed(uint32_t pixel) {
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 0x90 && g < 0x50 && b < 0x50;
}

long RedPixels(const GrafPort& image, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return CountPixels(image, left, top, right, bottom, IsRed);
}

TEST(ErrorButtonXvfb, AScriptErrorTurnsTheButtonRedAndItOpensTheErrorWindow) {
    const std::string page = TempFile("broken.html");
    std::ofstream(page) << "<html><head><title>Broken</title></head><body><p>text</p>"
                           "<script>notDefinedAnywhere();</script></body></html>";
    XvfbBrowser browser({page});
    ASSERT_TRUE(browser.Running()) << "Xvfb did not start or the program did not run";
    const std::string w = browser.WaitForTitle("Broken");
    ASSERT_NE(w, "") << "the page was not shown";
    // The icon is a red disc of some 200 pixels; the tick it replaces has none.
    auto red = [](int32_t left, int32_t top, int32_t right, int32_t bottom, long enough) {
        return [=](const GrafPort& shot) { return RedPixels(shot, left, top, right, bottom) > enough; };
    };
    EXPECT_NE(browser.WaitForShot(w, red(kButtonLeft, kButtonTop, kButtonRight, kButtonBottom, 60)), nullptr)
        << "the error button does not show the error sign";
    EXPECT_EQ(browser.Click(w, (kButtonLeft + kButtonRight) / 2, (kButtonTop + kButtonBottom) / 2), 0)
        << "xdotool (scripts/install-deps installs it) could not click";
    const std::string errors = browser.WaitForTitle("Page Errors");
    ASSERT_NE(errors, "") << "the click did not open the error window";
    // The page's row and, under it, the error's row in the error colour with its red sign.
    EXPECT_NE(browser.WaitForShot(errors, red(0, 30, 680, 360, 40)), nullptr) << "the window shows no error row";
    std::filesystem::remove(page);
}

}  // namespace error_button_xvfb_test
