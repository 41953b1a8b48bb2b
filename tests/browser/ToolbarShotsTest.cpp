// The navigation toolbar of a browser window in each display mode and in configure mode,
// drawn by the real display
// (SDL2 on an X server of the test's own) and read back from the screen, against golden
// images. The test runs itself again under Xvfb for the drawing part.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "browser/controls/ControlClasses.h"
#include "browser/toolbars/WindowToolbars.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/GrafPort.h"
#include "platform/views/DisplayEventSource.h"
#include "tests/support/BrowserUI.h"

namespace {

struct ToolbarShot {
    const char* name;
    UInt8 toolBar;
    UInt8 largeIcons;
};

// The five display modes of the built-in icon set's cycle, drawn with the default set 3's
// large icons and set 0's small ones.
const ToolbarShot kToolbarShots[] = {
    {"toolbar-icons-text-large", 0, 1},
    {"toolbar-icons-text-small", 0, 0},
    {"toolbar-icons-large", 2, 1},
    {"toolbar-icons-small", 2, 0},
    {"toolbar-text", 1, 1},
};
// The part of the window the pictures keep: the toolbars and the top of the page.
constexpr SInt32 kShotWidth = 640, kShotHeight = 64;
// Configure mode: the bars and the configure panel under them.
constexpr const char* kConfigureShot = "toolbar-configure";
constexpr SInt32 kConfigureWidth = 800, kConfigureHeight = 380;

// Writes the top-left part of a window, as the screen shows it, into a PNG file.
void WriteWindowPart(BrowserWindow* inWindow, SInt32 inWidth, SInt32 inHeight, const std::string& inPath) {
    inWindow->UpdatePort();
    WriteWindowShot(inWindow, inPath, inWidth, inHeight);
}

class ToolbarShotsDrawing : public RealDisplayDrawing {};
class ToolbarShots : public ShotsUnderX {};

// The drawing half: only when the other half runs it, on an X server.
TEST_F(ToolbarShotsDrawing, DrawnByTheRealDisplay) {
    Preferences::sIconSet = 3;
    Preferences::sTBURL = 1;
    Preferences::sTBFavorites = 0;
    // A row of every kind the default row has but the busy mark (which moves).
    const UInt8 row[] = {8, 128, 129, 132, 136, 141, 130, 135, 137};
    std::memcpy(&Preferences::sBrowserNavigationIcons, row, sizeof row);
    for (const ToolbarShot& shot : kToolbarShots) {
        Preferences::sToolBar = shot.toolBar;
        Preferences::sLargeIcons = shot.largeIcons;
        BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < 20; ++i) mApp->ProcessNextEvent();
        WriteWindowPart(window, kShotWidth, kShotHeight, ShotPath(shot.name));
        delete window;
    }
    // Configure mode with icons and labels.
    Preferences::sToolBar = 0;
    Preferences::sLargeIcons = 1;
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 20; ++i) mApp->ProcessNextEvent();
    window->ObeyCommand(cmd_ConfigureToolbar);
    for (int i = 0; i < 20; ++i) mApp->ProcessNextEvent();
    WriteWindowPart(window, kConfigureWidth, kConfigureHeight, ShotPath(kConfigureShot));
    window->GetToolbars()->FinishConfigureToolbar();
    delete window;
}

TEST_F(ToolbarShots, UnderXMatchTheirGoldens) {
    Draw("ToolbarShotsDrawing.DrawnByTheRealDisplay");
    for (const ToolbarShot& shot : kToolbarShots) ExpectMatchesGolden(shot.name);
    ExpectMatchesGolden(kConfigureShot);
}

}  // namespace
