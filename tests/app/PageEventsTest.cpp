// A page's scripts answer the user in a real window on an X server of its own (Xvfb), driven
// by xdotool: a click runs an onclick that changes the page's text, the mouse moving over an
// element runs its onmouseover that swaps its class (and the page is drawn in the new style),
// and a form whose onsubmit returns false sends nothing to the server while another form of
// the same page is sent.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings/Preferences.h"
#include "platform/graphics/GrafPort.h"
#include "tests/app/PageInWindow.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/Xvfb.h"
#include "tests/support/XvfbBrowser.h"
#include "tests/support/Deadline.h"

namespace page_events_test {

// The tab's page view in the browser window (800 by 622, see the window tests): its content
// starts below the menu bar and the toolbars, and is 784 pixels wide, less its scroll bar.
constexpr int32_t kWindowHeight = 622, kContentWidth = 800 - 16;
int32_t TabTop() { return MeasurePageInWindow().top; }
int32_t ContentHeight() { return kWindowHeight - MeasurePageInWindow().belowPage - TabTop(); }

std::string BinaryDir() {
    const char* dir = std::getenv("TOLM_BINARY_DIR");
    return dir != nullptr ? dir : "build";
}

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("tolm-events-" + std::to_string(getpid()) + "-" + name)).string();
}

std::string WritePage(const std::string& name, const std::string& html) {
    const std::string path = TempPath(name);
    std::ofstream(path) << html;
    return path;
}

// A page titled Events whose body holds the markup, in the pinned font.
std::string Page(const std::string& style, const std::string& body) {
    return "<html><head><title>Events</title><style>" + style +
           "</style></head><body style=\"margin:0;font-family:'DejaVu Sans'\">" + body + "</body></html>";
}

std::unique_ptr<GrafPort> Render(const std::string& page) {
    const std::string out = TempPath("rendered.png");
    if (RunProgram({BinaryDir() + "/tools/tolm-render", "--width", std::to_string(kContentWidth), "--height",
                    std::to_string(ContentHeight()), page, out},
                   {"TOLM_DISPLAY=headless"}) != 0)
        return nullptr;
    auto image = GrafPort::ReadPNG(out);
    std::filesystem::remove(out);
    return image;
}

long Differences(const GrafPort& window, const GrafPort& rendered) {
    long differ = 0;
    for (int32_t v = 0; v < std::min(ContentHeight(), rendered.Height()); ++v) {
        for (int32_t h = 0; h < std::min(kContentWidth, rendered.Width()); ++h)
            differ += window.GetPixel(h, TabTop() + v) != rendered.GetPixel(h, v);
    }
    return differ;
}

// The program showing a page in its window on an X server of its own.
class ShownPage {
public:
    // beforeStart runs with the profile in place (it may save settings there).
    explicit ShownPage(const std::string& page, const std::function<void()>& beforeStart = {})
        : mBrowser({page}, [&beforeStart](const std::string&) {
              if (beforeStart) beforeStart();
          }) {}

    bool Running() const { return mBrowser.Running(); }

    // Waits (at most a minute) for the window titled Events (or the title the pattern gives;
    // the pages' titles all begin with Events); without one, says what there was instead.
    bool WaitForWindow(const std::string& title = "^Events$") {
        const std::regex pattern(title);
        if (XvfbBrowser::WaitFor([&] {
                for (const std::string& id : mBrowser.Windows())
                    if (std::regex_search(mBrowser.Title(id), pattern)) return true;
                return false;
            }))
            return true;
        mBrowser.ReportNoWindow("no window titled as " + title);
        return false;
    }

    // xdotool commands on the window (mousemove and click take window coordinates).
    int Do(const std::string& commands) {
        return mBrowser.Run(
            {"sh", "-c", "w=$(xdotool search --name '^Events' | head -1); [ -n \"$w\" ] && xdotool " + commands});
    }
    std::string PointAt(int32_t h, int32_t v) const {
        return "mousemove --window \"$w\" " + std::to_string(h) + " " + std::to_string(TabTop() + v);
    }

    // Pictures of the window until its page shows the expected picture or a minute passed;
    // the last count of differing pixels.
    long WaitForPicture(const GrafPort& expected) {
        long differ = -1;
        const std::string window = mBrowser.WaitForTitle("Events");
        if (window.empty()) return differ;
        mBrowser.WaitForShot(window, [&](const GrafPort& image) {
            if (image.Height() >= TabTop() + ContentHeight()) differ = Differences(image, expected);
            return differ == 0;
        });
        return differ;
    }

private:
    XvfbBrowser mBrowser;
};

TEST(PageEvents, AClickRunsAnOnclickThatChangesTheText) {
    // No focus ring: the clicked element takes the focus.
    const std::string style = "#d{height:300px;background:#ddf;outline:none}";
    const std::string page = WritePage(
        "click.html", Page(style, "<div id=d onclick=\"this.innerHTML = 'Clicked ' + event.type\">Click me</div>"));
    const std::string after = WritePage("click-after.html", Page(style, "<div id=d>Clicked click</div>"));
    auto before = Render(page);
    auto expected = Render(after);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(expected, nullptr);
    ShownPage shown(page);
    ASSERT_TRUE(shown.Running()) << "Xvfb did not start or the program did not run";
    ASSERT_TRUE(shown.WaitForWindow()) << "the page was not shown";
    EXPECT_EQ(shown.WaitForPicture(*before), 0) << "the page was not shown as it starts";
    EXPECT_EQ(shown.Do(shown.PointAt(200, 100) + " sleep 0.2 click 1"), 0)
        << "xdotool (scripts/install-deps installs it) could not click";
    EXPECT_EQ(shown.WaitForPicture(*expected), 0) << "the onclick did not change the text";
    std::filesystem::remove(page);
    std::filesystem::remove(after);
}

TEST(PageEvents, MovingOverAnElementSwapsItsClassAndThePageIsRestyled) {
    const std::string style =
        "div{outline:none}.cold{height:200px;background:#00f}.hot{height:250px;background:#f00;color:#fff}";
    const std::string page =
        WritePage("hover.html",
                  Page(style, "<div class=cold onmouseover=\"this.className = 'hot'\">Move over me</div><p>Below</p>"));
    const std::string after =
        WritePage("hover-after.html", Page(style, "<div class=hot>Move over me</div><p>Below</p>"));
    auto expected = Render(after);
    ASSERT_NE(expected, nullptr);
    ShownPage shown(page);
    ASSERT_TRUE(shown.Running()) << "Xvfb did not start or the program did not run";
    ASSERT_TRUE(shown.WaitForWindow()) << "the page was not shown";
    EXPECT_EQ(shown.Do(shown.PointAt(600, 400) + " sleep 0.5 " + shown.PointAt(200, 100)), 0)
        << "xdotool (scripts/install-deps installs it) could not move the mouse";
    EXPECT_EQ(shown.WaitForPicture(*expected), 0) << "the onmouseover did not swap the class";
    std::filesystem::remove(page);
    std::filesystem::remove(after);
}

TEST(PageEvents, AFormWhoseOnsubmitReturnsFalseSendsNothing) {
    // The server keeps the request line of the first request it gets.
    std::mutex lock;
    std::string requestLine;
    LoopbackTCPServer server([&](int client) {
        char buffer[4096];
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, size_t(got));
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            requestLine = request.substr(0, request.find("\r\n"));
        }
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<title>Sent</title>Sent";
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    const std::string action = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string button = "style=\"display:block;width:400px;height:100px\"";
    const std::string page = WritePage(
        "submit.html", Page("form{margin:0}", "<form action=\"" + action +
                                                  "/refused\" onsubmit=\"return false\"><input name=a value=1>"
                                                  "<input type=submit " +
                                                  button +
                                                  " value=Refused></form>"
                                                  "<form action=\"" +
                                                  action +
                                                  "/sent\"><input name=b value=2>"
                                                  "<input type=submit " +
                                                  button + " value=Sent></form>"));
    ShownPage shown(page);
    ASSERT_TRUE(shown.Running()) << "Xvfb did not start or the program did not run";
    ASSERT_TRUE(shown.WaitForWindow()) << "the page was not shown";
    // The refused form's button first; then, a while later, the other form's.
    EXPECT_EQ(shown.Do(shown.PointAt(200, 70) + " sleep 0.2 click 1 sleep 1.5"), 0) << "xdotool could not click";
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(requestLine, "") << "the refused form was sent";
    }
    EXPECT_EQ(shown.Do(shown.PointAt(200, 70 + 130) + " sleep 0.2 click 1"), 0) << "xdotool could not click";
    const auto limit = TestDeadlineFromNow();
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!requestLine.empty() || std::chrono::steady_clock::now() > limit) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(requestLine.substr(0, requestLine.find('?')), "GET /sent") << "the other form was not sent";
    std::filesystem::remove(page);
}

// A script in an endless loop is stopped by the user: Escape, and the Stop command's key, each
// end the loop already running (no run-time limit is set, so nothing else could), and the
// page's next click runs its handler.
TEST(PageEvents, AStopKeyEndsAScriptLoopAlreadyRunning) {
    const std::string page =
        WritePage("loop.html", Page("div{height:150px;outline:none}",
                                    "<div onclick=\"n = (window.n || 0) + 1; document.title = 'Events looping ' + n; "
                                    "while (true) {}\">Loop</div>"
                                    "<div onclick=\"document.title = 'Events answered ' + n\">Answer</div>"));
    ShownPage shown(page, [] {
        const UInt8 timeouts = Preferences::sJScriptUseTimeout;
        Preferences::sJScriptUseTimeout = 0;
        EXPECT_EQ(Preferences::Save(), noErr);
        Preferences::sJScriptUseTimeout = timeouts;
    });
    ASSERT_TRUE(shown.Running()) << "Xvfb did not start or the program did not run";
    ASSERT_TRUE(shown.WaitForWindow()) << "the page was not shown";
    const std::pair<std::string, std::string> gestures[] = {
        {"Escape", "windowfocus --sync \"$w\" key Escape"},
        {"Stop's key", "windowfocus --sync \"$w\" key ctrl+period"}};
    int n = 0;
    for (const auto& [name, gesture] : gestures) {
        SCOPED_TRACE(name);
        ++n;
        ASSERT_EQ(shown.Do(shown.PointAt(200, 70) + " sleep 0.2 click 1"), 0) << "xdotool could not click";
        ASSERT_TRUE(shown.WaitForWindow("^Events looping " + std::to_string(n) + "$")) << "the loop did not start";
        EXPECT_EQ(shown.Do(gesture), 0) << "xdotool could not stop";
        EXPECT_EQ(shown.Do(shown.PointAt(200, 220) + " sleep 0.2 click 1"), 0) << "xdotool could not click";
        ASSERT_TRUE(shown.WaitForWindow("^Events answered " + std::to_string(n) + "$"))
            << "the loop was not stopped: the page does not answer";
    }
    std::filesystem::remove(page);
}

// A right click on a link opens the page's context menu; its "Open Link in New Tab" opens the
// linked page in a new tab in front (the window takes its title).
TEST(PageEvents, TheContextMenuOfALinkOpensItInANewTab) {
    const std::string linked = WritePage("linked.html", "<html><head><title>Events linked</title></head><p>Linked</p>");
    const std::string page =
        WritePage("menu.html", Page("a{display:block;height:40px}", "<a href=\"file://" + linked + "\">Link</a>"));
    ShownPage shown(page);
    ASSERT_TRUE(shown.Running()) << "Xvfb did not start or the program did not run";
    ASSERT_TRUE(shown.WaitForWindow()) << "the page was not shown";
    // The menu opens just below the press: the help item, a separator, back, forward, a
    // separator, then the link's "Open Link in New Tab" (rows of 20 pixels, separators of 9,
    // 4 pixels of margin above the first).
    const int32_t press = TabTop() + 10;
    const int32_t newTabRow = press + 1 + 4 + 20 + 9 + 20 + 20 + 9 + 10;
    EXPECT_EQ(shown.Do(shown.PointAt(30, 10) + " sleep 0.2 click 3 sleep 1 mousemove --window \"$w\" 60 " +
                       std::to_string(newTabRow) + " sleep 0.3 click 1"),
              0)
        << "xdotool could not click";
    EXPECT_TRUE(shown.WaitForWindow("^Events linked$")) << "the link was not opened in a new tab in front";
    std::filesystem::remove(page);
    std::filesystem::remove(linked);
}

}  // namespace page_events_test
