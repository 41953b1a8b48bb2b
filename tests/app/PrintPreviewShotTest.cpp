// The print preview drawn by the real display (SDL2 on an X server of the test's own) and
// driven by xdotool as a user drives it, read back from the screen against a golden for each
// state the user sees: the first page fitted into the view, the second after a click on Next,
// and that page at its real size after 100% was chosen in the zoom menu. The test runs
// itself again under Xvfb for the drawing part.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/print/CPrintPreviewDialog.h"
#include "app/print/Printer.h"
#include "browser/window/WindowTools.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "platform/print/PrintSession.h"
#include "platform/views/UMenuTracking.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/Xvfb.h"
#include "tests/support/Deadline.h"

namespace print_preview_shot {

// Three pages on A4 at no scaling (729 pixels of content each), each a coloured block that
// names itself in large letters, with a line of text under the name.
const char* const kPages =
    "<html><head><title>Preview</title></head><body style='margin:0;font-family:\"DejaVu Sans\"'>"
    "<div style='height:729px;background:#cfe3ff'><h1 style='margin:0;padding:20px;font-size:64px'>Alpha</h1>"
    "<p style='margin:0 20px'>The first page of three.</p></div>"
    "<div style='height:729px;background:#d6f5d0'><h1 style='margin:0;padding:20px;font-size:64px'>Bravo</h1>"
    "<p style='margin:0 20px'>The second page of three.</p></div>"
    "<div style='height:729px;background:#fff0b8'><h1 style='margin:0;padding:20px;font-size:64px'>Charlie</h1>"
    "<p style='margin:0 20px'>The third page of three.</p></div></body></html>";

// The panes of the preview window the user clicks, and its caption of the page shown.
constexpr PaneIDT kCaption = 4, kNext = 24, kZoom = 25;
constexpr SInt32 kZoomItem100 = 4;  // Whole page, 50%, 75%, 100%, ...

class PrintPreviewShotDrawing : public RealDisplayDrawing {
protected:
    void SetUp() override {
        RealDisplayDrawing::SetUp();
        mSaved = Printer::Settings();
        mScaling = Preferences::sPrintScaling;
    }
    void TearDown() override {
        Printer::Settings() = mSaved;
        Preferences::sPrintScaling = mScaling;
        RealDisplayDrawing::TearDown();
    }

    // The window as the screen shows it, into the picture of that name.
    void Shoot(LWindow* inWindow, const std::string& inName) {
        inWindow->UpdatePort();
        WriteWindowShot(inWindow, ShotPath(inName));
    }
    // Pointer actions of xdotool on the preview window, run beside the event loop (a menu
    // tracks the mouse in a loop of its own), which turns until the test holds (a minute at
    // most); answers whether it did.
    bool Act(const std::string& inActions, const std::function<bool()>& inDone) {
        pid_t xdotool = 0;
        const std::string script =
            "w=$(xdotool search --sync --name '^Print Preview$' | head -n 1) && xdotool " + inActions;
        if (RunProgram({"sh", "-c", script}, {}, &xdotool) != 0) return false;
        const auto limit = TestDeadlineFromNow();
        while (!inDone() && std::chrono::steady_clock::now() < limit) mApp->ProcessNextEvent();
        int status = 0;
        waitpid(xdotool, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "xdotool (scripts/install-deps installs it) failed";
        return inDone();
    }
    // The middle of a pane, in the window's coordinates, as xdotool's "h v".
    static std::string Middle(LWindow* inWindow, PaneIDT inID, SInt32 inDown = 0) {
        Rect frame{};
        if (LPane* pane = inWindow->FindPaneByID(inID)) pane->CalcPortFrameRect(frame);
        return std::to_string((frame.left + frame.right) / 2) + " " +
               std::to_string((frame.top + frame.bottom) / 2 + inDown);
    }

    PrintJobSettings mSaved;
    UInt8 mScaling = 1;
};

class PrintPreviewShot : public ShotsUnderX {};

// The drawing half: only when the other half runs it, on an X server.
TEST_F(PrintPreviewShotDrawing, DrawnByTheRealDisplay) {
    Preferences::SetDefaultFonts();
    Preferences::sPrintScaling = 1;
    Preferences::sPrintIgnoreColors = Preferences::sPrintIgnoreBGColors = Preferences::sPrintIgnoreBGImage = 0;
    Preferences::sPrintSmallFonts = 0;
    Printer::Settings().paper = "A4";
    Printer::Settings().landscape = false;
    const std::string file = (mShots / "pages.html").string();
    std::ofstream(file) << kPages;
    HeadlessPage page(800, 600);
    std::string error;
    ASSERT_TRUE(page.Load(("file://" + file).c_str(), 60, error)) << error;

    RegisterPrintPreviewClasses();
    CPrintPreviewDialog::sPrintPreviewDocument = &page.GetDocument();
    CPrintPreviewDialog* preview = CPrintPreviewDialog::Open(mApp.get());
    ASSERT_NE(preview, nullptr);
    for (int i = 0; i < 20; ++i) mApp->ProcessNextEvent();
    ASSERT_EQ(WindowTools::GetText(preview, kCaption), "1/3");
    Shoot(preview, "print-preview-page1");

    ASSERT_TRUE(Act("mousemove --window $w " + Middle(preview, kNext) + " sleep 0.2 click 1", [&] {
        return WindowTools::GetText(preview, kCaption) == "2/3";
    })) << "a click on Next did not show page 2";
    Shoot(preview, "print-preview-page2");

    // The zoom menu opens over its button with the item chosen (the whole page) under the
    // mouse; the button held down, the mouse goes down to 100% and lets go there.
    ASSERT_TRUE(Act("mousemove --window $w " + Middle(preview, kZoom) + " sleep 0.2 mousedown 1 sleep 0.3 " +
                        "mousemove --window $w " + Middle(preview, kZoom, (kZoomItem100 - 1) * kMenuItemHeight) +
                        " sleep 0.3 mouseup 1",
                    [&] { return WindowTools::GetValue(preview, kZoom) == kZoomItem100; }))
        << "100% was not chosen in the zoom menu";
    for (int i = 0; i < 20; ++i) mApp->ProcessNextEvent();
    EXPECT_EQ(WindowTools::GetText(preview, kCaption), "2/3");
    Shoot(preview, "print-preview-zoom-100");
    preview->ListenToMessage(msg_Cancel, nullptr);
    for (int i = 0; i < 20; ++i) mApp->ProcessNextEvent();
}

TEST_F(PrintPreviewShot, UnderXMatchesItsGoldens) {
    Draw("PrintPreviewShotDrawing.DrawnByTheRealDisplay");
    for (const char* name : {"print-preview-page1", "print-preview-page2", "print-preview-zoom-100"})
        ExpectMatchesGolden(name);
}

}  // namespace print_preview_shot
