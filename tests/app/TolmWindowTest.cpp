// The program opens a real window through SDL2 on an X server of its own (Xvfb): without a
// page the start window, with one a browser window showing it in its tab.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

#include "platform/graphics/GrafPort.h"
#include "tests/app/PageInWindow.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Xvfb.h"
#include "tests/support/Deadline.h"

namespace {

std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

std::string Temp(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("tolm-" + std::to_string(getpid()) + "-" + name)).string();
}

// A page much taller than the window: rows of 20 pixels in three colours, with their numbers.
// Its font is named, so that the program's default fonts (the settings') and the tool's agree.
std::string WriteLongPage() {
    std::string page = "<html><head><title>Long</title></head><body style=\"margin:0;font-family:'DejaVu Sans'\">";
    const char* colours[] = {"#fdd", "#dfd", "#ddf"};
    for (int i = 0; i < 200; ++i) {
        page += "<p style=\"margin:0;height:20px;background:" + std::string(colours[i % 3]) + "\">Line " +
                std::to_string(i) + "</p>";
    }
    page += "</body></html>";
    const std::string path = Temp("long.html");
    std::ofstream(path) << page;
    return path;
}

// The browser window (800 by 622) holds its tab's page view below the menu bar (22 pixels) and
// the toolbars and above the status line, where a window built from the same views puts it; the
// page's content is that less the 16-pixel scroll bar.
constexpr int32_t kMenuBar = 22;
constexpr int32_t kWindowWidth = 800, kWindowHeight = 600 + kMenuBar;
constexpr int32_t kContentWidth = 800 - 16;
int32_t TabLeft() { return MeasurePageInWindow().left; }
int32_t TabTop() { return MeasurePageInWindow().top; }
int32_t ContentHeight() { return kWindowHeight - MeasurePageInWindow().belowPage - TabTop(); }

// How many pixels differ between a window picture, from the tab's corner, and a rendering of
// the page's content.
long CountDifferences(const GrafPort& window, const GrafPort& rendered) {
    long differ = 0;
    for (int32_t v = 0; v < std::min(ContentHeight(), rendered.Height()); ++v) {
        for (int32_t h = 0; h < std::min(kContentWidth, rendered.Width()); ++h)
            differ += window.GetPixel(TabLeft() + h, TabTop() + v) != rendered.GetPixel(h, v);
    }
    return differ;
}

// The page as tolm-render draws it in the page view's content area, scrolled down by y.
std::unique_ptr<GrafPort> Rendered(const std::string& page, long y) {
    const std::string out = Temp("rendered.png");
    const std::string render = Env("TOLM_BINARY_DIR", "build") + "/tools/tolm-render";
    if (RunProgram({render, "--width", std::to_string(kContentWidth), "--height", std::to_string(ContentHeight()),
                    "--scroll", std::to_string(y), page, out},
                   {"TOLM_DISPLAY=headless"}) != 0)
        return nullptr;
    auto image = GrafPort::ReadPNG(out);
    std::filesystem::remove(out);
    return image;
}

// Runs tolm on an X server of its own with the extra arguments and answers what its window
// showed at the end (null, with a failure, when it did not run or wrote no screenshot).
std::unique_ptr<GrafPort> ShotUnderX(const TemporaryProfile& profile, const char* ticks,
                                     const std::vector<std::string>& args) {
    Xvfb x;
    EXPECT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    if (x.Display().empty()) return nullptr;
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    const std::string shot =
        (std::filesystem::temp_directory_path() / ("tolm-shot-" + std::to_string(getpid()) + ".png")).string();
    std::vector<std::string> argv = {tolm, "--screenshot", shot, "--quit-after", ticks};
    argv.insert(argv.end(), args.begin(), args.end());
    const int status = RunProgram(argv,
                                  // The X and font libraries keep some memory to the end on purpose;
                                  // leak checks of this program run in the headless tests.
                                  {"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2", "ASAN_OPTIONS=detect_leaks=0",
                                   "TOLM_PROFILE=" + profile.GetPath()});
    EXPECT_EQ(status, 0);
    auto image = GrafPort::ReadPNG(shot);
    std::filesystem::remove(shot);
    EXPECT_NE(image, nullptr);
    return status == 0 ? std::move(image) : nullptr;
}

}  // namespace

TEST(Tolm, StartsWithABrowserWindowAndItsMenuBarUnderX) {
    TemporaryProfile profile;  // the program loads and saves its stores there
    // Five seconds: a loaded two-core machine under the sanitizers needs more than one.
    auto image = ShotUnderX(profile, "300", {});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), kWindowWidth);
    EXPECT_EQ(image->Height(), kWindowHeight);
    // The menu bar's titles are text in more than a couple of colours; the blank start page
    // below is one colour.
    std::set<uint32_t> bar, page;
    for (int32_t v = 0; v < kMenuBar; ++v)
        for (int32_t h = 0; h < 300; ++h) bar.insert(image->GetPixel(h, v));
    for (int32_t v = TabTop() + 10; v < TabTop() + 300; ++v)
        for (int32_t h = TabLeft() + 10; h < 400; ++h) page.insert(image->GetPixel(h, v));
    EXPECT_GT(bar.size(), 3u);
    EXPECT_EQ(page.size(), 1u);
}

TEST(Tolm, OpensAPageInABrowserWindowUnderX) {
    TemporaryProfile profile;
    const std::filesystem::path page = std::filesystem::path(profile.GetPath()) / "page.html";
    std::ofstream(page) << "<html><head><title>A tab</title></head>"
                           "<body style=\"margin:0;background:#2a7f4f\"><p style=\"height:400px\"></p></body></html>";
    auto image = ShotUnderX(profile, "600", {page.string()});  // ten seconds, as above
    ASSERT_NE(image, nullptr);
    // The browser window: the page fills its tab below the menu bar and above the status line.
    EXPECT_EQ(image->Width(), kWindowWidth);
    EXPECT_EQ(image->Height(), kWindowHeight);
    EXPECT_EQ(image->GetPixel(400, 300), 0xFF2A7F4Fu);
    EXPECT_EQ(image->GetPixel(10, TabTop() + 10), 0xFF2A7F4Fu);
    EXPECT_NE(image->GetPixel(10, 10), 0xFF2A7F4Fu);                  // the menu bar is not the page
    EXPECT_NE(image->GetPixel(10, kMenuBar + 10), 0xFF2A7F4Fu);       // nor are the toolbars
    EXPECT_NE(image->GetPixel(400, kWindowHeight - 5), 0xFF2A7F4Fu);  // nor is the status line
    // The window's place is remembered for the next start.
    std::string positions;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(profile.GetPath()))
        if (entry.path().filename() == "window-positions") positions = entry.path().string();
    ASSERT_FALSE(positions.empty());
    std::ifstream in(positions, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("WPBr"), std::string::npos);
}

// The libraries of features a start does not use (the desktop's bus services, TIFF pictures,
// the public suffix list) come when the feature is first used, not with the program: its
// window shows without them.
TEST(Tolm, ShowsItsWindowWithoutTheLibrariesOfFeaturesNotYetUsed) {
    TemporaryProfile profile;
    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    const std::filesystem::path page = std::filesystem::path(profile.GetPath()) / "plain.html";
    std::ofstream(page) << "<html><head><title>Plain</title></head><body>Text</body></html>";
    const std::vector<std::string> env{"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2", "ASAN_OPTIONS=detect_leaks=0",
                                       "TOLM_PROFILE=" + profile.GetPath()};
    pid_t program = 0;
    ASSERT_EQ(RunProgram({Env("TOLM_BINARY_DIR", "build") + "/app/tolm", page.string()}, env, &program), 0);
    bool shown = false;
    for (const auto limit = TestDeadlineFromNow(); !shown && std::chrono::steady_clock::now() < limit;
         std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        shown =
            RunProgram({"sh", "-c", "[ -n \"$(xdotool search --onlyvisible --name '^Plain$' | head -1)\" ]"}, env) == 0;
    std::ifstream in("/proc/" + std::to_string(program) + "/maps");
    const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    ASSERT_TRUE(shown) << "the window did not show";
    ASSERT_NE(maps.find("/libSDL2"), std::string::npos) << "the program's libraries could not be read";
    for (const char* library :
         {"/libgio-2.0.so", "/libsecret-1.so", "/libtiff.so", "/libpsl.so", "/libtolm-desktop.so"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " was loaded before the window showed";
}

// --quit-after quits on time whatever still loads: a server that sends its header block and
// then nothing, and one that never stops sending, keep neither the program nor its screenshot.
TEST(Tolm, QuitsOnTimeWhilePagesStillLoad) {
    auto readRequest = [](int client) {
        char buffer[4096];
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            request.append(buffer, size_t(got));
        }
        return true;
    };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
    struct Case {
        const char* name;
        std::function<void(int)> serve;
    };
    const Case cases[] = {
        {"stalled after the header block",
         [&](int client) {
             if (!readRequest(client)) return;
             send(client, head.data(), head.size(), MSG_NOSIGNAL);
             pollfd gone{client, POLLIN, 0};
             poll(&gone, 1, 120000);  // until the program lets go
         }},
        {"endless body",
         [&](int client) {
             if (!readRequest(client)) return;
             std::string body = head;
             const std::string line = "<p>more and more</p>\n";
             for (const auto limit = TestDeadlineFromNow(); std::chrono::steady_clock::now() < limit; body = line)
                 if (send(client, body.data(), body.size(), MSG_NOSIGNAL) < 0) return;
         }},
    };
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryProfile profile;
        LoopbackTCPServer server(c.serve);
        const std::string shot = Temp("loading-shot.png");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunProgram({tolm, "--screenshot", shot, "--quit-after", "300",
                              "http://127.0.0.1:" + std::to_string(server.Port()) + "/"},
                             {"TOLM_DISPLAY=headless", "TOLM_PROFILE=" + profile.GetPath()}),
                  0);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        EXPECT_TRUE(server.Accepted());
        // Five seconds asked (time for a start under the sanitizers on a busy machine to reach the
        // server); the page wait was a minute and more.
        EXPECT_LT(seconds.count(), 30);
        EXPECT_TRUE(std::filesystem::exists(shot));
        std::filesystem::remove(shot);
    }
}

// Runs the program to its end: its exit code, or -2 (with a failure) when it had to be killed
// at the tests' deadline.
int RunToItsEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    pid_t program = 0;
    if (RunProgram(argv, env, &program) != 0 || program <= 0) return -1;
    int status = 0;
    for (const auto limit = TestDeadlineFromNow(); waitpid(program, &status, WNOHANG) == 0;) {
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "the program did not end by itself";
            kill(program, SIGKILL);
            waitpid(program, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Nothing holds a run past its quit time: a modal alert, the network error alert and a script
// that never returns (with the slow-script question after it) all end with the run.
TEST(Tolm, QuitsOnTimeWhileADialogOrAScriptHoldsIt) {
    struct Case {
        const char* name;
        std::string page;  // the page's HTML, or a URL
    };
    const Case cases[] = {
        {"an alert on load", "<p>x<script>alert('hi')</script>"},
        {"alerts that come back at once", "<script>for (;;) alert('again')</script>"},
        {"a script that never returns", "<p>start</p><script>while (true) {}</script><p>end</p>"},
        {"a server that refuses", "http://127.0.0.1:1/"},
    };
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryProfile profile;
        std::string page = c.page;
        if (page.rfind("http:", 0) != 0) {
            page = Temp("held.html");
            std::ofstream(page) << c.page;
        }
        const std::string shot = Temp("held-shot.png");
        EXPECT_EQ(RunToItsEnd({tolm, "--screenshot", shot, "--quit-after", "120", page},
                              {"TOLM_DISPLAY=headless", "TOLM_PROFILE=" + profile.GetPath()}),
                  0);
        EXPECT_TRUE(std::filesystem::exists(shot));
        std::filesystem::remove(shot);
        if (page != c.page) std::filesystem::remove(page);
    }
}

// TOLM_ANSWER_DIALOGS has the headless display answer a dialog with its default button: the
// page's question is answered OK and the page goes on, long before the quit time.
// A headless run with nothing to do sleeps between its loop's turns as a windowed one does:
// it turned the loop as fast as it could, a whole core for as long as it ran.
TEST(Tolm, AnIdleHeadlessRunSleeps) {
    TemporaryProfile profile;
    const std::string page = Temp("idle.html");
    std::ofstream(page) << "<p>Nothing moves here.</p>";
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    pid_t program = 0;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunProgram({tolm, "--quit-after", "600", page},
                         {"TOLM_DISPLAY=headless", "TOLM_PROFILE=" + profile.GetPath()}, &program),
              0);
    int status = 0;
    rusage used{};
    for (const auto limit = TestDeadlineFromNow(); wait4(program, &status, WNOHANG, &used) == 0;) {
        if (std::chrono::steady_clock::now() > limit) {
            kill(program, SIGKILL);
            waitpid(program, &status, 0);
            FAIL() << "the program did not end by itself";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::filesystem::remove(page);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                       double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Ten seconds of an idle page; the start and the page's load take a small part of them.
    EXPECT_LT(cpu, wall / 2) << cpu << " s of processor time in " << wall << " s";
}

TEST(Tolm, HeadlessRunsAnswerDialogsWithTheirDefaultButtonWhenAsked) {
    TemporaryProfile profile;
    const std::string page = Temp("confirm.html");
    std::ofstream(page) << "<body style=\"margin:0\"><script>"
                           "document.body.style.background = confirm('Go on?') ? '#00ff00' : '#ff0000';"
                           "</script></body>";
    const std::string shot = Temp("confirm-shot.png");
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    ASSERT_EQ(RunToItsEnd({tolm, "--screenshot", shot, "--quit-after", "600", page},
                          {"TOLM_DISPLAY=headless", "TOLM_ANSWER_DIALOGS=30", "TOLM_PROFILE=" + profile.GetPath()}),
              0);
    std::filesystem::remove(page);
    auto image = GrafPort::ReadPNG(shot);
    std::filesystem::remove(shot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(TabLeft() + 20, TabTop() + 20) & 0xFFFFFF, 0x00FF00u);
}

// Generated pages that once kept the program from quitting or crashed it at quit: one whose
// load handler reloads a frame (its load events were drained in one pass for ever, so the
// program's loop never came round to the quit), one whose synchronous request's thread
// broadcast out of order with the main thread (the engine's broadcaster then pointed into a
// stack that was gone when it died at quit). Each quits on time, with a clean exit.
TEST(Tolm, HostileGeneratedPagesQuitOnTimeAndCleanly) {
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    const std::string fixtures = Env("TOLM_SOURCE_DIR", ".") + std::string("/tests/fixtures/bad-input/");
    for (const char* page : {"fuzz-7021/page.html", "fuzz-7274/page.html"}) {
        SCOPED_TRACE(page);
        TemporaryProfile profile;
        const std::string shot = Temp("hostile-shot.png");
        EXPECT_EQ(RunToItsEnd({tolm, "--screenshot", shot, "--quit-after", "300", fixtures + page},
                              {"TOLM_DISPLAY=headless", "TOLM_PROFILE=" + profile.GetPath()}),
                  0);
        std::filesystem::remove(shot);
    }
}

TEST(Tolm, RefusesUnknownArgumentsAndMissingPages) {
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    EXPECT_EQ(RunProgram({tolm, "--no-such-flag"}, {}), 2);
    EXPECT_EQ(RunProgram({tolm, "--quit-after", "soon"}, {}), 2);
    EXPECT_EQ(RunProgram({tolm, "/no/such/page.html"}, {"TOLM_DISPLAY=headless"}), 1);
}

// A display that does not answer ends the start with an error: SDL would otherwise fall back to
// a driver that draws nowhere, and the program would run on with windows nobody sees.
TEST(Tolm, RefusesADisplayThatDoesNotAnswer) {
    TemporaryProfile profile;
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    // No X server takes so high a number (Xvfb -displayfd counts up from 0); the time limit
    // ends a run that went on unseen.
    EXPECT_EQ(
        RunProgram({tolm, "--quit-after", "600"}, {"DISPLAY=:65533", "TOLM_DISPLAY=sdl2", "ASAN_OPTIONS=detect_leaks=0",
                                                   "TOLM_PROFILE=" + profile.GetPath()}),
        1);
}

TEST(Tolm, ShowsThePageGivenToItAsTheHeadlessRenderingDoes) {
    TemporaryProfile profile;
    const std::string page = WriteLongPage();
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    const std::string shot = Temp("page-shot.png");
    ASSERT_EQ(RunProgram({tolm, "--screenshot", shot, "--quit-after", "600", page},
                         {"TOLM_DISPLAY=headless", "TOLM_PROFILE=" + profile.GetPath()}),
              0);
    auto image = GrafPort::ReadPNG(shot);
    std::filesystem::remove(shot);
    auto expected = Rendered(page, 0);
    std::filesystem::remove(page);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(expected, nullptr);
    // The content beside the vertical scroll bar, which the page needs.
    EXPECT_EQ(image->Width(), kWindowWidth);
    EXPECT_EQ(CountDifferences(*image, *expected), 0);
    EXPECT_NE(image->GetPixel(TabLeft() + kContentWidth + 8, 240), 0xFFFFDDDDu);
}

TEST(Tolm, WheelScrollsThePageInARealWindow) {
    TemporaryProfile profile;
    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    const std::string page = WriteLongPage();
    auto top = Rendered(page, 0);
    auto scrolled = Rendered(page, 3 * 48);  // three notches of 48 pixels
    ASSERT_NE(top, nullptr);
    ASSERT_NE(scrolled, nullptr);
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    const std::string shot = Temp("wheel-shot.png");
    const std::vector<std::string> env{"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2", "ASAN_OPTIONS=detect_leaks=0",
                                       "TOLM_PROFILE=" + profile.GetPath()};
    pid_t program = 0;
    ASSERT_EQ(RunProgram({tolm, page}, env, &program), 0);
    // The window (titled as the page once it is parsed) as the X server shows it, until it
    // shows the expected picture or 60 seconds passed; answers the last count of differences.
    // (import with no window named would wait for the user to pick one: never run it so.)
    const std::string window = "w=$(xdotool search --name '^Long$' | head -1); [ -n \"$w\" ] && ";
    auto waitFor = [&](const GrafPort& expected) {
        long differ = -1;
        const auto limit = TestDeadlineFromNow();
        while (differ != 0 && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (RunProgram({"sh", "-c", window + "timeout 10 import -window \"$w\" png:" + shot + " 2>/dev/null"},
                           env) != 0)
                continue;
            if (auto image = GrafPort::ReadPNG(shot);
                image && image->Width() == kWindowWidth && image->Height() == kWindowHeight)
                differ = CountDifferences(*image, expected);
        }
        return differ;
    };
    EXPECT_EQ(waitFor(*top), 0) << "the page was not shown at its top";
    const int wheeled = RunProgram(
        {"sh", "-c", window + "xdotool mousemove --window \"$w\" 200 200 click --repeat 3 --delay 50 5"}, env);
    EXPECT_EQ(wheeled, 0) << "xdotool (scripts/install-deps installs it) could not turn the wheel";
    EXPECT_EQ(waitFor(*scrolled), 0) << "the page was not shown scrolled down by 144 pixels";
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    std::filesystem::remove(shot);
    std::filesystem::remove(page);
}

TEST(Tolm, ClickOnALinkFollowsItInARealWindow) {
    TemporaryProfile profile;
    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    // The link covers the top of the page, so that a click well inside the tab hits it.
    const std::string target = Temp("arrived.html");
    std::ofstream(target) << "<html><head><title>Arrived</title></head><body>Here</body></html>";
    const std::string page = Temp("start.html");
    std::ofstream(page) << "<html><head><title>Start</title></head><body style=\"margin:0\"><a href=\"" +
                               std::filesystem::path(target).filename().string() +
                               "\" style=\"display:block;height:300px\">Go</a></body></html>";
    const std::string tolm = Env("TOLM_BINARY_DIR", "build") + "/app/tolm";
    const std::vector<std::string> env{"DISPLAY=" + x.Display(), "TOLM_DISPLAY=sdl2", "ASAN_OPTIONS=detect_leaks=0",
                                       "TOLM_PROFILE=" + profile.GetPath()};
    pid_t program = 0;
    ASSERT_EQ(RunProgram({tolm, page}, env, &program), 0);
    // Waits (at most 60 seconds) for a window with the title; answers whether one came.
    auto waitForWindow = [&](const std::string& title) {
        const auto limit = TestDeadlineFromNow();
        while (std::chrono::steady_clock::now() < limit) {
            if (RunProgram({"sh", "-c", "[ -n \"$(xdotool search --name '^" + title + "$' | head -1)\" ]"}, env) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    };
    EXPECT_TRUE(waitForWindow("Start")) << "the page was not shown";
    const int clicked = RunProgram(
        {"sh", "-c",
         "w=$(xdotool search --name '^Start$' | head -1); [ -n \"$w\" ] && xdotool mousemove --window \"$w\" 200 " +
             std::to_string(TabTop() + 100) + " sleep 0.2 click 1"},
        env);
    EXPECT_EQ(clicked, 0) << "xdotool (scripts/install-deps installs it) could not click";
    EXPECT_TRUE(waitForWindow("Arrived")) << "the link was not followed";
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    std::filesystem::remove(page);
    std::filesystem::remove(target);
}
