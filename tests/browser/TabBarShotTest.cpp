// A browser window with four tabs, the last one still loading, and a link's address in its
// status line, drawn by the real display (SDL2 on an X server of the test's own) and read back
// from the screen against a golden image. The test runs itself again under Xvfb for the
// drawing part.

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "browser/controls/ControlClasses.h"
#include "browser/page/BrowserArea.h"
#include "browser/toolbars/TabToolbar.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "platform/views/DisplayEventSource.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/Deadline.h"

namespace {

constexpr const char* kShotName = "browser-four-tabs";

class TabBarShotDrawing : public RealDisplayDrawing {};
class TabBarShot : public ShotsUnderX {};

// The drawing half: only when the other half runs it, on an X server.
TEST_F(TabBarShotDrawing, DrawnByTheRealDisplay) {
    Preferences::sUseTabs = 1;
    // No address field: its text would hold the temporary folder's name.
    Preferences::sTBURL = 0;
    // A server that takes the connection and never answers: its page stays loading.
    LoopbackTCPServer silent(nullptr);

    const std::filesystem::path& pages = mShots;
    const char* titles[] = {"Front page", "News", "Weather"};
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 3; ++i) window->CreateTab(-1, true);
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path page = pages / ("page" + std::to_string(i) + ".html");
        std::ofstream(page) << "<html><head><title>" << titles[i] << "</title></head><body style=\"margin:20px;"
                            << "font-family:'DejaVu Sans'\"><h1>" << titles[i] << "</h1><p><a href=\"next.html\">"
                            << "A link</a></p></body></html>";
        window->GetTab(i + 1)->Open(CURL(("file://" + page.string()).c_str()));
    }
    const std::string slow = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/slow.html";
    window->GetTab(4)->Open(CURL(slow.c_str()));
    // The bar across the top, the pages below it.
    auto* bar = dynamic_cast<TabToolbar*>(window->FindPaneByID(TabToolbar::kPaneID));
    ASSERT_NE(bar, nullptr);
    bar->Show();
    LPane* content = window->FindPaneByID(BrowserWindow::kContentPane);
    const SInt32 below = bar->GetFrameInSuper().bottom - 1;
    content->MoveBy(0, below, ERedraw::No);
    content->ResizeFrameBy(0, -below, ERedraw::No);
    bar->UpdateButtonSizes();
    // Until the three pages are in (by the clock: a loaded machine takes its time).
    bool ready = false;
    for (const auto limit = TestDeadlineFromNow(); !ready && std::chrono::steady_clock::now() < limit;) {
        mApp->ProcessNextEvent();
        ready = bar->GetButton(4)->IsBusyShown() && bar->GetButton(1)->GetTitle() == u"Front page";
        for (int t = 1; t <= 3; ++t) {
            Document* document = window->GetTab(t)->GetDocument();
            // Loaded, laid out, and the button's ring stopped (it follows the tab a few ticks late).
            ready = ready && !window->GetTab(t)->IsBusy() && document && document->IsLoadComplete() &&
                    !document->IsLayoutPending() && !bar->GetButton(t)->IsBusyShown();
        }
    }
    ASSERT_TRUE(ready) << "the pages did not load";
    // The pointer over a link: its address in the status line.
    window->SetStatus("http://www.example.org/news/today.html");
    window->Refresh();
    window->UpdatePort();
    WriteWindowShot(window, ShotPath(kShotName));
    delete window;  // while its slow page's server still runs
}

TEST_F(TabBarShot, UnderXMatchesItsGolden) {
    Draw("TabBarShotDrawing.DrawnByTheRealDisplay");
    // The busy ring's phase depends on the moment of the shot: its few pixels are within the
    // comparison's allowance.
    ExpectMatchesGolden(kShotName);
}

}  // namespace
