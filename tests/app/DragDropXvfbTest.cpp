// The page's context menu and drags between a page and another program, in a real window on
// an X server of its own (Xvfb), driven by xdotool: a right click on a link opens the link's
// menu and "Open Link in New Tab" opens it in a tab; "Save Image As…" from a picture's menu
// saves the picture's bytes through the file dialog. Another program (xdnd-peer, a small X
// client of the tests that speaks the drag-and-drop protocol) drops a file on the page, which
// opens it, and is refused a drop of data the page cannot open; text selected in the page and
// dragged into that program's window arrives there.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/graphics/GrafPort.h"
#include "tests/support/XvfbBrowser.h"

namespace drag_drop_xvfb_test {

std::string Peer() {
    const char* peer = std::getenv("TOLM_XDND_PEER");
    return peer != nullptr ? peer : "build/tests/xdnd-peer";
}

std::string ScratchPath(const std::string& inName) {
    return (std::filesystem::temp_directory_path() / ("tolm-dnd-" + std::to_string(getpid()) + "-" + inName)).string();
}

// A menu item's centre below a right click at (h, v): the menu opens just below the click,
// its items 20 pixels high after a 4-pixel margin, its separators 9.
int ItemCentre(int v, int itemsAbove, int separatorsAbove) {
    return v + 1 + 4 + 20 * itemsAbove + 9 * separatorsAbove + 10;
}

// A right click: the menu opens at the press and stays open after the release.
int RightClick(XvfbBrowser& browser, const std::string& w, int h, int v) {
    return browser.Run(
        {"xdotool", "mousemove", "--window", w, std::to_string(h), std::to_string(v), "sleep", "0.2", "click", "3"});
}

// Waits for the open menu to be drawn at the point (its light grey in place of the page's green).
bool WaitForMenu(XvfbBrowser& browser, const std::string& w, int h, int v) {
    return browser.WaitForShot(w, [&](const GrafPort& shot) {
        return h + 30 < shot.Width() && v + 30 < shot.Height() && !IsPageGreen(shot.GetPixel(h + 30, v + 30)) &&
               !IsPageGreen(shot.GetPixel(h + 20, v + 20));
    }) != nullptr;
}

// A page with a picture of red, green, blue and white quarters at 10, 10 from its corner, in a
// browser; Shown says whether it was drawn (with the page's corner in the window).
struct ImagePage {
    std::string png = FileBytes("images/quadrants.png");
    LoopbackPageServer server{std::map<std::string, std::string>{
        {"/image.html",
         "<html><head><title>Image Page</title></head><body style='margin:0; background:#00c000'>"
         "<img src='/q.png' width=200 height=100 style='display:block; margin:10px'></body></html>"},
        {"/q.png", png}}};
    std::unique_ptr<XvfbBrowser> browser;
    std::string window;
    int32_t left = 0, top = 0;

    ImagePage() {
        server.SetType("/q.png", "image/png");
        browser = std::make_unique<XvfbBrowser>(std::vector<std::string>{server.URL("/image.html")});
    }
    bool Shown() {
        if (png.empty() || !browser->Running() || (window = browser->WaitForTitle("Image Page")).empty()) return false;
        return browser->WaitForShot(window, [&](const GrafPort& shot) {
            return FindPageOrigin(shot, left, top) && (shot.GetPixel(left + 20, top + 20) & 0xFFFFFF) == 0xFF0000;
        }) != nullptr;
    }
};

TEST(PageMenusXvfb, OpenLinkInNewTabFromTheLinksMenuOpensItInATab) {
    LoopbackPageServer server(
        {{"/menu.html",
          "<html><head><title>Menu Page</title></head><body style='margin:0; background:#00c000'>"
          "<p style='margin:0; font-size:30px'><a href='/next.html'>Next page</a></p></body></html>"},
         {"/next.html", "<html><head><title>Next</title></head><body>next</body></html>"}});
    XvfbBrowser browser({server.URL("/menu.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Menu Page");
    ASSERT_NE(w, "") << "the page was not shown";
    int32_t left = 0, top = 0;
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& shot) { return FindPageOrigin(shot, left, top); }), nullptr);
    // On the link's first letters.
    const int h = left + 15, v = top + 18;
    ASSERT_EQ(RightClick(browser, w, h, v), 0) << "xdotool could not click";
    ASSERT_TRUE(WaitForMenu(browser, w, h, v)) << "no menu opened";
    // Help, a separator, Back and Forward, a separator, then the link's items.
    ASSERT_EQ(browser.Click(w, h + 40, ItemCentre(v, 3, 2)), 0);
    EXPECT_NE(browser.WaitForTitle("Next"), "") << "the link did not open";
    EXPECT_TRUE(server.Requested("/next.html"));
    // In a tab of the same window: the tab bar came where the page's top was, and the page is
    // still in its first tab.
    EXPECT_EQ(browser.Windows().size(), 1u);
    ASSERT_EQ(browser.Click(w, left + 140, top + 14), 0);
    EXPECT_TRUE(XvfbBrowser::WaitFor([&] { return browser.Title(w) == "Menu Page"; })) << browser.Title(w);
}

TEST(PageMenusXvfb, SaveImageAsFromThePicturesMenuSavesItsBytes) {
    ImagePage page;
    ASSERT_TRUE(page.Shown());
    XvfbBrowser& browser = *page.browser;
    const std::string& w = page.window;
    const int h = page.left + 20, v = page.top + 20;
    ASSERT_EQ(RightClick(browser, w, h, v), 0) << "xdotool could not click";
    ASSERT_TRUE(WaitForMenu(browser, w, h, v)) << "no menu opened";
    // Help | Back, Forward | Open Page in New Tab, in New Window | Page, Image: a click on
    // Image opens its submenu, whose third item is Save Image As….
    ASSERT_EQ(browser.Click(w, h + 40, ItemCentre(v, 6, 3)), 0);
    ASSERT_EQ(browser.Keys(w, "Down Down Down Return"), 0);
    const std::string dialog = browser.WaitForTitle("Save");
    ASSERT_NE(dialog, "") << "Save Image As… did not ask where";
    const std::string saved = ScratchPath("saved.png");
    std::filesystem::remove(saved);
    ASSERT_EQ(browser.Keys(dialog, "ctrl+a"), 0);
    ASSERT_EQ(browser.Type(dialog, saved), 0);
    ASSERT_EQ(browser.Keys(dialog, "Return"), 0);
    EXPECT_TRUE(XvfbBrowser::WaitFor([&] { return FileBytes(saved) == page.png; }))
        << "the picture's bytes were not saved";
    std::filesystem::remove(saved);
}

TEST(DragDropXvfb, AFileDroppedByAnotherProgramOpensInTheTab) {
    LoopbackPageServer server(
        std::map<std::string, std::string>{{"/start.html",
                                            "<html><head><title>Start Page</title></head>"
                                            "<body style='margin:0; background:#00c000'>start</body></html>"}});
    const std::string file = ScratchPath("dropped.html");
    std::ofstream(file) << "<html><head><title>Dropped File</title></head><body>dropped</body></html>";
    XvfbBrowser browser({server.URL("/start.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Start Page");
    ASSERT_NE(w, "") << "the page was not shown";
    int32_t left = 0, top = 0, windowLeft = 0, windowTop = 0;
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& shot) { return FindPageOrigin(shot, left, top); }), nullptr);
    ASSERT_TRUE(browser.WindowPlace(w, windowLeft, windowTop));
    const std::string x = std::to_string(windowLeft + left + 200), y = std::to_string(windowTop + top + 150);
    // Data the page cannot open is refused, and the page stays.
    EXPECT_EQ(browser.Run({Peer(), "drop", x, y, "image/png", "not a page"}), 1);
    EXPECT_EQ(browser.Title(w), "Start Page");
    // A file, as file managers offer one.
    EXPECT_EQ(browser.Run({Peer(), "drop", x, y, "text/uri-list", "file://" + file + "\r\n"}), 0)
        << "the drop was not taken";
    EXPECT_NE(browser.WaitForTitle("Dropped File"), "") << "the dropped file did not open";
    EXPECT_EQ(browser.Windows().size(), 1u);
    std::filesystem::remove(file);
}

// The other program's window that keeps the first text dropped on it, right of the browser's
// (Xvfb has no window manager: windows stay where they are put); killed at the end.
class PeerField {
public:
    explicit PeerField(XvfbBrowser& inBrowser) : mBrowser(inBrowser), mFile(ScratchPath("received.txt")) {
        std::filesystem::remove(mFile);
        mStarted = inBrowser.Run({Peer(), "field", "880", "100", "120", "100", mFile}, &mPid) == 0;
    }
    ~PeerField() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
        std::filesystem::remove(mFile);
    }
    bool Shown() {
        return mStarted &&
               XvfbBrowser::WaitFor([&] { return !mBrowser.Output("xdotool search --name '^Peer Field$'").empty(); });
    }
    // A drag from a point of the browser's window, at a hand's pace, released over the field.
    int DragFrom(const std::string& inWindow, int inH, int inV) {
        const std::string move = " mousemove --window " + inWindow + " ";
        return mBrowser.Run({"sh", "-c",
                             "xdotool" + move + std::to_string(inH) + " " + std::to_string(inV) +
                                 " sleep 0.3 mousedown 1 sleep 0.2" + move + std::to_string(inH + 120) + " " +
                                 std::to_string(inV + 3) + " sleep 0.2" + move + "600 " + std::to_string(inV) +
                                 " sleep 0.2 mousemove 900 150 sleep 0.3 mousemove 940 150 sleep 0.5 mouseup 1"});
    }
    // What arrived, once something did ("" when nothing came in a minute).
    std::string Received() {
        std::string text;
        XvfbBrowser::WaitFor([&] { return !(text = FileBytes(mFile)).empty(); });
        return text;
    }

private:
    XvfbBrowser& mBrowser;
    std::string mFile;
    pid_t mPid = 0;
    bool mStarted = false;
};

TEST(DragDropXvfb, TextDroppedOnATextFieldGoesIntoIt) {
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/field.html",
         "<html><head><title>Field Page</title></head><body style='margin:0; background:#00c000'>"
         "<form action='/sent.html'><input name=q style='margin:20px; width:300px'></form></body></html>"},
        {"/sent.html", "<html><head><title>Sent</title></head><body>sent</body></html>"}});
    XvfbBrowser browser({server.URL("/field.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Field Page");
    ASSERT_NE(w, "") << "the page was not shown";
    // The field: the first row down from the page's top, 150 pixels in, that is not green.
    int32_t left = 0, top = 0, field = 0, windowLeft = 0, windowTop = 0;
    ASSERT_TRUE(XvfbBrowser::WaitFor([&] {
        const std::unique_ptr<GrafPort> shot = browser.Shot(w);
        if (!shot || !FindPageOrigin(*shot, left, top)) return false;
        for (field = top; field < std::min(shot->Height(), top + 100); ++field)
            if (!IsPageGreen(shot->GetPixel(left + 150, field))) return true;
        return false;
    })) << "the field did not show";
    ASSERT_TRUE(browser.WindowPlace(w, windowLeft, windowTop));
    // Into the field; the field then takes the keys, and Return sends its form.
    EXPECT_EQ(browser.Run({Peer(), "drop", std::to_string(windowLeft + left + 150),
                           std::to_string(windowTop + field + 8), "text/plain;charset=utf-8", "dropped words"}),
              0)
        << "the drop was not taken";
    ASSERT_EQ(browser.Keys(w, "Return"), 0);
    EXPECT_NE(browser.WaitForTitle("Sent"), "") << "the form was not sent";
    EXPECT_TRUE(server.Requested("/sent.html?q=dropped+words"));
}

TEST(DragDropXvfb, TextDraggedFromThePageArrivesInAnotherProgramsWindow) {
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/text.html",
         "<html><head><title>Text Page</title></head><body style='margin:0; background:#00c000'>"
         "<p style='margin:0; font-size:40px'>Dragged words</p></body></html>"}});
    XvfbBrowser browser({server.URL("/text.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Text Page");
    ASSERT_NE(w, "") << "the page was not shown";
    int32_t left = 0, top = 0;
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& shot) { return FindPageOrigin(shot, left, top); }), nullptr);
    PeerField peer(browser);
    ASSERT_TRUE(peer.Shown()) << "the other program's window did not show";
    // The words selected by a drag across them, then pressed on and dragged out.
    const int v = top + 25;
    ASSERT_EQ(browser.Drag(w, left + 1, v, left + 600, v), 0);
    ASSERT_EQ(peer.DragFrom(w, left + 80, v), 0);
    EXPECT_EQ(peer.Received(), "Dragged words");
}

TEST(DragDropXvfb, APictureDraggedOutGivesItsAddress) {
    ImagePage page;
    ASSERT_TRUE(page.Shown());
    XvfbBrowser& browser = *page.browser;
    const int32_t left = page.left, top = page.top;
    const std::string& w = page.window;
    PeerField peer(browser);
    ASSERT_TRUE(peer.Shown()) << "the other program's window did not show";
    ASSERT_EQ(peer.DragFrom(w, left + 20, top + 20), 0);
    EXPECT_EQ(peer.Received(), page.server.URL("/q.png"));
}

TEST(ViewSourceXvfb, CtrlUShowsThePagesSourceColouredAndItsTextDragsOut) {
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/latin.html",
         "<html><head><title>Caf\xe9 Page</title></head><body style='margin:0; background:#00c000'>"
         "caf\xe9 <!-- a comment that is long enough to be seen --></body></html>"}});
    server.SetType("/latin.html", "text/html; charset=iso-8859-1");
    XvfbBrowser browser({server.URL("/latin.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    // The title read in the page's charset.
    const std::string w = browser.WaitForTitle("Caf\xc3\xa9 Page");
    ASSERT_NE(w, "") << "the page was not shown";
    int32_t left = 0, top = 0;
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& shot) { return FindPageOrigin(shot, left, top); }), nullptr);
    ASSERT_EQ(browser.Click(w, left + 300, top + 200), 0);
    ASSERT_EQ(browser.Keys(w, "ctrl+u"), 0);
    const std::string source = browser.WaitForTitle("Source");
    ASSERT_NE(source, "") << "no source window opened";
    // Tags in the settings' dark blue, the comment in their dark red.
    auto tag = [](uint32_t p) { return (p & 0xFF) > 0x60 && ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40; };
    auto comment = [](uint32_t p) {
        return ((p >> 16) & 0xFF) > 0x60 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
    };
    EXPECT_NE(browser.WaitForShot(source,
                                  [&](const GrafPort& shot) {
                                      return CountPixels(shot, 0, 0, shot.Width(), 60, tag) > 20 &&
                                             CountPixels(shot, 0, 0, shot.Width(), 60, comment) > 20;
                                  }),
              nullptr)
        << "the source is not coloured";
    // All of it selected and dragged out of the window: the page's text, as read in its charset.
    PeerField peer(browser);
    ASSERT_TRUE(peer.Shown()) << "the other program's window did not show";
    ASSERT_EQ(browser.Keys(source, "ctrl+a"), 0);
    ASSERT_EQ(peer.DragFrom(source, 30, 6), 0);
    EXPECT_EQ(peer.Received(),
              "<html><head><title>Caf\xc3\xa9 Page</title></head><body style='margin:0; background:#00c000'>"
              "caf\xc3\xa9 <!-- a comment that is long enough to be seen --></body></html>");
}

}  // namespace drag_drop_xvfb_test
