// The site icon in the running program on the headless display, against a web server on
// loopback: the page's icon (its link element's, else the site's /favicon.ico) shows before
// the location field and in the page's tab once it has come; a missing one, and a page that
// is no site's, show the default icon; the icon's download ends when its page goes.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/toolbars/FavIcon.h"
#include "browser/toolbars/NavigationToolbar.h"
#include "browser/toolbars/TabToolbar.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/graphics/GrafPort.h"
#include "platform/text/UTF.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/XvfbBrowser.h"
#include "tests/support/Deadline.h"

namespace {

constexpr uint32_t kRed = 0xFFE01010, kGreen = 0xFF10C010;

// A 16 x 16 PNG of one colour (ARGB).
std::string IconPNG(const TemporaryProfile& inProfile, uint32_t inColor, const std::string& inName) {
    std::vector<uint8_t> argb;
    for (int i = 0; i < 16 * 16; ++i)
        for (int shift : {24, 16, 8, 0}) argb.push_back(uint8_t(inColor >> shift));
    GrafPort port(16, 16);
    port.SetPixelsFromARGB(argb.data(), 16 * 4, 16, 16);
    const std::string path = inProfile.GetPath() + "/" + inName;
    EXPECT_EQ(port.WritePNG(path), noErr);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Near(uint32_t inPixel, uint32_t inColor) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((inPixel >> shift) & 0xFF) - int((inColor >> shift) & 0xFF)) > 24) return false;
    return true;
}

class SiteIconTest : public ProgramInProcessTest {
protected:
    static bool Loaded(BrowserArea* inTab, const std::string& inTitle) {
        Document* page = inTab ? inTab->GetDocument() : nullptr;
        return page && UTF16ToUTF8(page->GetTitle()) == inTitle && page->IsLoadComplete() && !page->IsLayoutPending();
    }
    // Pixels of a pane (port coordinates) as the window shows them now, near the colour.
    static int CountNear(BrowserWindow& inWindow, LPane& inPane, uint32_t inColor) {
        inWindow.UpdatePort();
        Rect frame{};
        if (!inPane.CalcPortFrameRect(frame)) return 0;
        const GrafPort* port = inWindow.GetWindowPort();
        int count = 0;
        for (int32_t v = std::max(frame.top, 0); v < std::min(frame.bottom, port->Height()); ++v)
            for (int32_t h = std::max(frame.left, 0); h < std::min(frame.right, port->Width()); ++h)
                count += Near(port->GetPixel(h, v), inColor);
        return count;
    }
    // The site icon the window shows: the location toolbar's when it shows, else the
    // navigation toolbar's.
    static LPane& SiteIcon(BrowserWindow& inWindow) {
        LPane* icon = inWindow.FindPaneByID(319);
        if (!icon || !icon->IsVisible()) icon = inWindow.FindPaneByID(NavigationURLButton::kFavIconID);
        EXPECT_NE(dynamic_cast<FavIcon*>(icon), nullptr);
        EXPECT_TRUE(icon && icon->IsVisible());
        return *icon;
    }
    static LPane& TabOf(BrowserWindow& inWindow, BrowserArea& inTab) {
        LPane* button = inWindow.FindPaneByID(inTab.GetPaneID() + TabButton::kPaneIDOffset);
        EXPECT_NE(button, nullptr);
        return *button;
    }
};

TEST_F(SiteIconTest, ShowsTheSitesOrTheNamedIconBeforeTheLocationFieldAndInTheTab) {
    LoopbackPageServer server({
        {"/red.html", "<html><head><title>Red</title></head><body><p>A site's own icon</p></body></html>"},
        {"/favicon.ico", IconPNG(mProfile, kRed, "red.png")},
        {"/green.html",
         "<html><head><title>Green</title><link rel='shortcut icon' href='icons/green.png'></head>"
         "<body><p>A named icon</p></body></html>"},
        {"/icons/green.png", IconPNG(mProfile, kGreen, "green.png")},
        {"/gone.html",
         "<html><head><title>Gone</title><link rel=icon href=/icons/none.png></head><body><p>No "
         "icon</p></body></html>"},
    });
    server.SetType("/favicon.ico", "image/x-icon");
    server.SetType("/icons/green.png", "image/png");
    const std::string local = mProfile.GetPath() + "/local.html";
    std::ofstream(local) << "<html><head><title>Local</title></head><body><p>A file</p></body></html>";

    BrowserWindow* window = BrowserWindow::Open(CURL(server.URL("/red.html").c_str()), true);
    ASSERT_NE(window, nullptr);
    window->Select();
    BrowserArea* first = window->GetCurrentTab();
    ASSERT_TRUE(WaitFor([&] { return Loaded(first, "Red") && first->GetFavIcon() != nullptr; }))
        << "the site's icon did not come";
    // The site's icon, asked for with the page as referrer.
    EXPECT_EQ(first->GetDocument()->GetFavIconURL(), server.URL("/favicon.ico"));
    EXPECT_NE(server.RequestFor("/favicon.ico").find("\r\nReferer: " + server.URL("/red.html") + "\r\n"),
              std::string::npos)
        << server.RequestFor("/favicon.ico");
    EXPECT_GT(CountNear(*window, SiteIcon(*window), kRed), 60);

    // A second tab whose page names its icon: that one shows, and the site's does not
    // replace it when the body starts.
    BrowserArea* second = window->CreateTab(-1, false);
    ASSERT_NE(second, nullptr);
    second->Open(CURL(server.URL("/green.html").c_str()));
    ASSERT_TRUE(WaitFor([&] { return Loaded(second, "Green") && second->GetFavIcon() != nullptr; }))
        << "the named icon did not come";
    EXPECT_EQ(second->GetDocument()->GetFavIconURL(), server.URL("/icons/green.png"));
    ASSERT_TRUE(WaitFor([&] { return CountNear(*window, SiteIcon(*window), kGreen) > 100; }));
    EXPECT_EQ(CountNear(*window, SiteIcon(*window), kRed), 0);
    // Each tab shows its own page's icon.
    EXPECT_GT(CountNear(*window, TabOf(*window, *first), kRed), 60);
    EXPECT_EQ(CountNear(*window, TabOf(*window, *first), kGreen), 0);
    EXPECT_GT(CountNear(*window, TabOf(*window, *second), kGreen), 100);

    // An icon that is not there: the default icon, and none in the tab.
    second->Open(CURL(server.URL("/gone.html").c_str()));
    ASSERT_TRUE(WaitFor([&] { return Loaded(second, "Gone") && server.Requested("/icons/none.png"); }));
    ASSERT_TRUE(WaitFor([&] { return CountNear(*window, SiteIcon(*window), kGreen) == 0; }));
    EXPECT_EQ(second->GetFavIcon(), nullptr);
    EXPECT_GT(CountNear(*window, SiteIcon(*window), 0xFF3C6EC8), 4) << "the default icon's blue";
    EXPECT_EQ(CountNear(*window, TabOf(*window, *second), kGreen), 0);

    // Back to the first tab: its icon is the window's again.
    window->SetCurrentTab(first);
    ASSERT_TRUE(WaitFor([&] { return CountNear(*window, SiteIcon(*window), kRed) > 60; }));

    // A local file is no site: no icon is asked for.
    first->Open(CURL(("file://" + local).c_str()));
    ASSERT_TRUE(WaitFor([&] { return Loaded(first, "Local"); }));
    EXPECT_EQ(first->GetDocument()->GetFavIconURL(), "");
    EXPECT_EQ(first->GetFavIcon(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return CountNear(*window, SiteIcon(*window), kRed) == 0; }));
    EXPECT_EQ(CountNear(*window, TabOf(*window, *first), kRed), 0);
}

// Without the location toolbar the navigation toolbar's location slot has the icon.
TEST_F(SiteIconTest, TheNavigationToolbarsLocationSlotShowsItToo) {
    // Back, forward and the location slot (the stored row: a count, then pane id - 692 each).
    Preferences::sTBURL = 0;
    const unsigned char row[] = {3, 820 - 692, 821 - 692, 835 - 692};
    std::memcpy(&Preferences::sBrowserNavigationIcons, row, sizeof row);
    LoopbackPageServer server({
        {"/red.html", "<html><head><title>Red</title></head><body><p>A site's own icon</p></body></html>"},
        {"/favicon.ico", IconPNG(mProfile, kRed, "red.png")},
    });
    BrowserWindow* window = BrowserWindow::Open(CURL(server.URL("/red.html").c_str()), true);
    ASSERT_NE(window, nullptr);
    window->Select();
    auto* toolbar = dynamic_cast<LView*>(window->FindPaneByID(201));
    ASSERT_NE(toolbar, nullptr);
    LPane* slotIcon = toolbar->FindPaneByID(NavigationURLButton::kFavIconID);
    ASSERT_NE(slotIcon, nullptr);
    EXPECT_TRUE(slotIcon->IsVisible());
    LPane* areaIcon = window->FindPaneByID(319);
    EXPECT_FALSE(areaIcon && areaIcon->IsVisible());
    EXPECT_GT(CountNear(*window, *slotIcon, 0xFF3C6EC8), 4) << "the default icon's blue, before the page's";
    BrowserArea* tab = window->GetCurrentTab();
    ASSERT_TRUE(WaitFor([&] { return Loaded(tab, "Red") && tab->GetFavIcon() != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return CountNear(*window, *slotIcon, kRed) > 60; }));
}

// An icon whose server never answers: the page completes without it, and when the page goes
// its download ends (the server sees the connection closed).
TEST_F(SiteIconTest, TheIconsDownloadEndsWithItsPage) {
    std::atomic<bool> asked{false}, closed{false};
    LoopbackTCPServer silent([&](int inClient) {
        asked = true;
        char block[4096];
        const auto limit = TestDeadlineFromNow();
        while (std::chrono::steady_clock::now() < limit) {
            pollfd in{inClient, POLLIN, 0};
            if (poll(&in, 1, 100) <= 0) continue;
            if (recv(inClient, block, sizeof block, 0) <= 0) break;
        }
        closed = true;
    });
    const std::string icon = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/slow.ico";
    LoopbackPageServer server({
        {"/slow.html", "<html><head><title>Slow</title><link rel=icon href='" + icon +
                           "'></head><body><p>Waits for its icon</p></body></html>"},
        {"/next.html", "<html><head><title>Next</title></head><body><p>The next page</p></body></html>"},
    });
    BrowserWindow* window = BrowserWindow::Open(CURL(server.URL("/slow.html").c_str()), true);
    ASSERT_NE(window, nullptr);
    BrowserArea* tab = window->GetCurrentTab();
    ASSERT_TRUE(WaitFor([&] { return Loaded(tab, "Slow") && asked; })) << "the page waited for its icon";
    EXPECT_EQ(tab->GetFavIcon(), nullptr);
    EXPECT_FALSE(closed);

    tab->Open(CURL(server.URL("/next.html").c_str()));
    ASSERT_TRUE(WaitFor([&] { return Loaded(tab, "Next") && closed; })) << "the icon's download went on";
}

}  // namespace
