// The toolbar tint in a real window on an X server of its own (Xvfb), chosen as a user chooses
// it: View > Toolbar Colour > Blue with the keys, after which the toolbars' ground is the
// blue lightened halfway to white, and None takes the tint away again.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/graphics/GrafPort.h"
#include "tests/support/XvfbBrowser.h"

namespace toolbar_tint_xvfb_test {

// Blue (102 153 204) lightened halfway to white.
constexpr uint32_t kBlueTint = 0xB3CCE6;

bool NearTint(uint32_t pixel) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((pixel >> shift) & 0xFF) - int((kBlueTint >> shift) & 0xFF)) > 3) return false;
    return true;
}

// The bars below the menu bar (22 pixels) and above the page.
long TintedPixels(const GrafPort& shot) { return CountPixels(shot, 0, 23, shot.Width(), 90, NearTint); }

// Chooses an item of View > Toolbar Colour with the keys: the submenu is the View menu's
// seventh item (the six bar switches above it are enabled in a browser window).
int ChooseColour(XvfbBrowser& ioBrowser, const std::string& inWindow, int inItem) {
    if (const int status = ioBrowser.Keys(inWindow, "alt+v"); status != 0) return status;
    std::string keys;
    for (int i = 0; i < 7; ++i) keys += " Down";
    keys += " Right";
    for (int i = 0; i < inItem; ++i) keys += " Down";
    return ioBrowser.Keys(inWindow, keys + " Return");
}

TEST(ToolbarTintXvfb, ChoosingAColourTintsTheToolbarsAndNoneTakesItAway) {
    const std::string page =
        (std::filesystem::temp_directory_path() / ("tolm-tint-" + std::to_string(getpid()) + ".html")).string();
    std::ofstream(page) << "<html><head><title>Tint</title></head><body><p>text</p></body></html>";
    XvfbBrowser browser({page});
    ASSERT_TRUE(browser.Running()) << "Xvfb did not start or the program did not run";
    const std::string w = browser.WaitForTitle("Tint");
    ASSERT_NE(w, "") << "the page was not shown";
    const auto before = browser.Shot(w);
    ASSERT_NE(before, nullptr) << "import (scripts/install-deps installs it) took no picture";
    const long untinted = TintedPixels(*before);

    ASSERT_EQ(ChooseColour(browser, w, 2), 0) << "xdotool (scripts/install-deps installs it) could not type";
    // Most of the bars' ground: they are 800 pixels wide and some 30 high each. (The wait
    // answers its last picture also when none passed.)
    const auto tinted =
        browser.WaitForShot(w, [&](const GrafPort& shot) { return TintedPixels(shot) > untinted + 8000; });
    ASSERT_NE(tinted, nullptr);
    EXPECT_GT(TintedPixels(*tinted), untinted + 8000) << "the toolbars are not drawn in the blue tint";

    ASSERT_EQ(ChooseColour(browser, w, 1), 0);
    const auto plain = browser.WaitForShot(w, [&](const GrafPort& shot) { return TintedPixels(shot) <= untinted; });
    ASSERT_NE(plain, nullptr);
    EXPECT_LE(TintedPixels(*plain), untinted) << "None left the tint";
    std::filesystem::remove(page);
}

}  // namespace toolbar_tint_xvfb_test
