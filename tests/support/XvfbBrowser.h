#pragma once

// The program in a real window on an X server of its own (Xvfb), driven as a user drives it:
// xdotool presses keys, types, clicks and drags, import takes pictures of the window, and the
// window's title is read as the window manager reads it (_NET_WM_NAME). Every wait gives up
// only after a minute: on a loaded machine under the sanitizers a start takes many seconds.
// LoopbackPageServer serves fixed pages over HTTP on 127.0.0.1, one connection after another,
// and keeps each request it read (with its body).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/GrafPort.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Xvfb.h"
#include "tests/support/Deadline.h"

class XvfbBrowser {
public:
    // Starts the program with the arguments (pages to open); Running() says whether it runs.
    // inPrepare, when given, first writes what the program finds in its profile (its folder
    // is TOLM_PROFILE meanwhile).
    explicit XvfbBrowser(const std::vector<std::string>& inArgs,
                         const std::function<void(const std::string&)>& inPrepare = {}) {
        if (mX.Display().empty()) return;
        if (inPrepare) inPrepare(mProfile.GetPath());
        mEnv = {"DISPLAY=" + mX.Display(), "TOLM_DISPLAY=sdl2", "ASAN_OPTIONS=detect_leaks=0",
                "TOLM_PROFILE=" + mProfile.GetPath()};
        const char* dir = std::getenv("TOLM_BINARY_DIR");
        std::vector<std::string> argv = {std::string(dir ? dir : "build") + "/app/tolm"};
        argv.insert(argv.end(), inArgs.begin(), inArgs.end());
        if (RunProgram(argv, mEnv, &mProgram) != 0) mProgram = 0;
    }
    ~XvfbBrowser() {
        if (mProgram > 0) {
            kill(mProgram, SIGTERM);
            waitpid(mProgram, nullptr, 0);
        }
        std::filesystem::remove(Scratch("shot.png"));
        std::filesystem::remove(Scratch("out.txt"));
    }
    XvfbBrowser(const XvfbBrowser&) = delete;
    XvfbBrowser& operator=(const XvfbBrowser&) = delete;

    bool Running() const { return mProgram > 0; }
    const TemporaryProfile& Profile() const { return mProfile; }

    // What a shell command printed, run with the X server's environment.
    std::string Output(const std::string& inCommand) {
        const std::string out = Scratch("out.txt");
        if (RunProgram({"sh", "-c", inCommand + " > " + out + " 2>/dev/null"}, mEnv) != 0) return "";
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs another program on the X server (in the background when asked): its exit status.
    int Run(const std::vector<std::string>& inArgv, pid_t* inBackground = nullptr) {
        return RunProgram(inArgv, mEnv, inBackground);
    }
    // Where the window's top left is on the screen; false when that cannot be told.
    bool WindowPlace(const std::string& inWindow, int& outLeft, int& outTop) {
        const std::string shell = Output("xdotool getwindowgeometry --shell " + inWindow);
        const size_t x = shell.find("X="), y = shell.find("Y=");
        if (x == std::string::npos || y == std::string::npos) return false;
        outLeft = std::atoi(shell.c_str() + x + 2);
        outTop = std::atoi(shell.c_str() + y + 2);
        return true;
    }

    // The program's X windows, newest last.
    // The program's windows, also those made but not yet shown (with inShown: shown ones only).
    std::vector<std::string> Windows(bool inShown = false) {
        std::vector<std::string> ids;
        std::istringstream lines(
            Output(inShown ? "xdotool search --onlyvisible --class tolm" : "xdotool search --class tolm"));
        for (std::string id; std::getline(lines, id);)
            if (!id.empty()) ids.push_back(id);
        return ids;
    }
    std::string Title(const std::string& inWindow) {
        std::string title = Output("xdotool getwindowname " + inWindow);
        while (!title.empty() && title.back() == '\n') title.pop_back();
        return title;
    }
    // The window with that exact title ("" when none).
    std::string WindowTitled(const std::string& inTitle) {
        for (const std::string& id : Windows())
            if (Title(id) == inTitle) return id;
        return "";
    }

    // Waits until the test holds (the tests' deadline at most); answers whether it did.
    static bool WaitFor(const std::function<bool()>& inTest) {
        const auto limit = TestDeadlineFromNow();
        while (std::chrono::steady_clock::now() < limit) {
            if (inTest()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return inTest();
    }
    // The window of that title once it shows, "" when none came.
    // Without one, says on stderr what there was instead, for the failure it leads to.
    std::string WaitForTitle(const std::string& inTitle) {
        std::string window;
        if (WaitFor([&] { return !(window = WindowTitled(inTitle)).empty(); })) return window;
        ReportNoWindow("no window titled \"" + inTitle + "\"");
        return window;
    }

    // The program's first window once one shows, "" when none came.
    // The first window once it is shown: one made but not yet mapped takes no keyboard focus (an
    // X error that ends xdotool).
    std::string WaitForFirstWindow() {
        std::string window;
        if (WaitFor([&] {
                const auto windows = Windows(true);
                return !windows.empty() && !(window = windows[0]).empty();
            }))
            return window;
        ReportNoWindow("no window shown");
        return window;
    }

    // Keys (xdotool's names: "ctrl+t", "Escape", "Right") and typing go to the window, which
    // is given the keyboard first.
    int Keys(const std::string& inWindow, const std::string& inKeys) {
        return RunProgram({"sh", "-c", "xdotool windowfocus --sync " + inWindow + " key --delay 60 " + inKeys}, mEnv);
    }
    int Type(const std::string& inWindow, const std::string& inText) {
        return RunProgram({"xdotool", "windowfocus", "--sync", inWindow, "type", "--delay", "60", inText}, mEnv);
    }
    int Click(const std::string& inWindow, int inH, int inV, int inCount = 1) {
        return RunProgram(
            {"sh", "-c",
             "xdotool mousemove --window " + inWindow + " " + std::to_string(inH) + " " + std::to_string(inV) +
                 " sleep 0.2 click --repeat " + std::to_string(inCount) + " --delay 80 1"},
            mEnv);
    }
    // A drag at a hand's pace: the button goes down, the mouse moves in two steps a tenth of a
    // second apart and the button comes up.
    int Drag(const std::string& inWindow, int inH1, int inV1, int inH2, int inV2) {
        const std::string w = " --window " + inWindow + " ";
        return RunProgram({"sh", "-c",
                           "xdotool mousemove" + w + std::to_string(inH1) + " " + std::to_string(inV1) +
                               " sleep 0.2 mousedown 1 sleep 0.1 mousemove" + w + std::to_string((inH1 + inH2) / 2) +
                               " " + std::to_string(inV1 + 1) + " sleep 0.1 mousemove" + w + std::to_string(inH2) +
                               " " + std::to_string(inV2) + " sleep 0.1 mouseup 1"},
                          mEnv);
    }

    // A picture of the window; null when none could be taken.
    std::unique_ptr<GrafPort> Shot(const std::string& inWindow) {
        const std::string shot = Scratch("shot.png");
        std::filesystem::remove(shot);
        if (RunProgram({"sh", "-c", "timeout 10 import -window " + inWindow + " png:" + shot + " 2>/dev/null"}, mEnv) !=
            0)
            return nullptr;
        return GrafPort::ReadPNG(shot);
    }
    // Pictures of the window until one passes the test (a minute at most): that picture; null
    // when none passed, so that a caller's check of the answer fails with the test.
    std::unique_ptr<GrafPort> WaitForShot(const std::string& inWindow,
                                          const std::function<bool(const GrafPort&)>& inTest) {
        std::unique_ptr<GrafPort> shot;
        const bool passed = WaitFor([&] {
            shot = Shot(inWindow);
            return shot && inTest(*shot);
        });
        if (!passed) shot.reset();
        return shot;
    }

    // Says on stderr what windows there were and how the program stands: ended, or running and
    // then in which state and kernel wait its threads are (a start that hangs differs from one
    // that is only slow).
    void ReportNoWindow(const std::string& inWhat) {
        std::string seen;
        for (const std::string& id : Windows()) seen += " \"" + Title(id) + "\"";
        int status = 0;
        const bool ended = mProgram > 0 && waitpid(mProgram, &status, WNOHANG) == mProgram;
        std::string program = "runs";
        if (ended) {
            mProgram = 0;
            program = "ended with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
        } else if (mProgram > 0) {
            const std::string tasks = "/proc/" + std::to_string(mProgram) + "/task";
            std::error_code error;
            for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
                std::ifstream stat(task.path() / "stat"), wchan(task.path() / "wchan");
                std::string line, wait;
                std::getline(stat, line);
                std::getline(wchan, wait);
                // "pid (name) state ...": the name and state, and where the kernel holds it.
                const size_t close = line.rfind(')');
                const size_t open = line.find('(');
                if (close == std::string::npos || open == std::string::npos) continue;
                program += "; " + line.substr(open, close - open + 1) + " " + line.substr(close + 2, 1) +
                           (wait.empty() || wait == "0" ? "" : " in " + wait);
            }
        }
        fprintf(stderr, "%s; the program's windows:%s; the program %s\n", inWhat.c_str(),
                seen.empty() ? " none" : seen.c_str(), program.c_str());
    }

private:
    std::string Scratch(const std::string& inName) const {
        return (std::filesystem::temp_directory_path() /
                ("tolm-xvfb-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)) +
                 "-" + inName))
            .string();
    }

    TemporaryProfile mProfile;
    Xvfb mX;
    std::vector<std::string> mEnv;
    pid_t mProgram = 0;
};

// Pixels of a box of the picture that pass a test.
inline long CountPixels(const GrafPort& inImage, int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom,
                        const std::function<bool(uint32_t)>& inTest) {
    long count = 0;
    for (int32_t v = std::max(0, inTop); v < std::min(inBottom, inImage.Height()); ++v)
        for (int32_t h = std::max(0, inLeft); h < std::min(inRight, inImage.Width()); ++h)
            count += inTest(inImage.GetPixel(h, v));
    return count;
}

// The green the tests' pages are painted in (#00c000), so that the page view shows in pictures.
inline bool IsPageGreen(uint32_t pixel) { return (pixel & 0xFFFFFF) == 0x00C000; }

// The page view's top left in a picture of the window: the first row below the menu bar with
// the page's green in it, and the leftmost pixel of that green in the rows below (what the
// page shows at its top may cover the first rows' left end).
inline bool FindPageOrigin(const GrafPort& shot, int32_t& outLeft, int32_t& outTop) {
    outTop = -1;
    for (int32_t v = 22; v < shot.Height() && outTop < 0; ++v)
        for (int32_t h = 0; h < shot.Width(); ++h)
            if (IsPageGreen(shot.GetPixel(h, v))) {
                outTop = v;
                break;
            }
    if (outTop < 0) return false;
    outLeft = shot.Width();
    for (int32_t v = outTop; v < std::min<int32_t>(shot.Height(), outTop + 100); ++v)
        for (int32_t h = 0; h < outLeft; ++h)
            if (IsPageGreen(shot.GetPixel(h, v))) {
                outLeft = h;
                break;
            }
    return outLeft < shot.Width();
}

// A file's bytes ("" when it cannot be read); a relative path is one of the tests' fixtures.
inline std::string FileBytes(const std::string& inPath) {
    const char* source = std::getenv("TOLM_SOURCE_DIR");
    const std::string path =
        !inPath.empty() && inPath[0] == '/' ? inPath : std::string(source ? source : ".") + "/tests/fixtures/" + inPath;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Serves pages by path ("/a.html", a query after it ignored) as text/html, or as the type
// set for the path, on a free port of 127.0.0.1 until it goes; any other path is a 404.
// It remembers the paths asked for, queries included, and can add header lines to a path's
// answer (a cookie).
class LoopbackPageServer {
public:
    explicit LoopbackPageServer(std::map<std::string, std::string> inPages) : mPages(std::move(inPages)) {
        mListener = ListenOnLoopback(mPort);
        if (mListener < 0) return;
        mThread = std::thread([this] { Serve(); });
    }
    ~LoopbackPageServer() {
        mStop = true;
        if (mThread.joinable()) mThread.join();
        if (mListener >= 0) close(mListener);
    }
    LoopbackPageServer(const LoopbackPageServer&) = delete;
    LoopbackPageServer& operator=(const LoopbackPageServer&) = delete;

    std::string URL(const std::string& inPath) const { return "http://127.0.0.1:" + std::to_string(mPort) + inPath; }
    // The path is served as this type from now on.
    void SetType(const std::string& inPath, const std::string& inType) {
        std::lock_guard<std::mutex> hold(mLock);
        mTypes[inPath] = inType;
    }
    // The path's answer carries these header lines (each ending in CRLF) from now on.
    void SetHeaders(const std::string& inPath, const std::string& inHeaders) {
        std::lock_guard<std::mutex> hold(mLock);
        mHeaders[inPath] = inHeaders;
    }
    // The last request for the path, headers and all ("" while none came).
    std::string RequestFor(const std::string& inPath) {
        std::lock_guard<std::mutex> hold(mLock);
        // One path and one whole request are kept for each connection, in the same order.
        for (size_t i = mRequested.size(); i-- > 0;)
            if (mRequested[i] == inPath && i < mRequests.size()) return mRequests[i];
        return std::string();
    }
    // Whether a request came whose path (with its query) begins so.
    bool Requested(const std::string& inStart) {
        std::lock_guard<std::mutex> hold(mLock);
        return std::any_of(mRequested.begin(), mRequested.end(),
                           [&](const std::string& path) { return path.rfind(inStart, 0) == 0; });
    }
    // The requests served so far: head and body as they came.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> hold(mLock);
        return mRequests;
    }

private:
    void Serve() {
        while (!mStop) {
            pollfd waiting{mListener, POLLIN, 0};
            if (poll(&waiting, 1, 100) <= 0) continue;
            const int client = accept(mListener, nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd readable{client, POLLIN, 0};
                if (poll(&readable, 1, 5000) <= 0) break;
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, size_t(got));
            }
            // A body as long as the head says (a form's upload).
            const size_t headEnd = request.find("\r\n\r\n");
            size_t length = 0;
            for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"})
                if (const size_t at = request.find(name); headEnd != std::string::npos && at < headEnd)
                    length = std::strtoul(request.c_str() + at + std::strlen(name), nullptr, 10);
            while (headEnd != std::string::npos && request.size() < headEnd + 4 + length) {
                pollfd readable{client, POLLIN, 0};
                if (poll(&readable, 1, 5000) <= 0) break;
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, size_t(got));
            }
            {
                std::lock_guard<std::mutex> hold(mLock);
                mRequests.push_back(request);
            }
            const size_t space = request.find(' '), end = request.find(' ', space + 1);
            const std::string path = space != std::string::npos && end != std::string::npos
                                         ? request.substr(space + 1, end - space - 1)
                                         : std::string();
            const std::string file = path.substr(0, path.find('?'));
            std::string type = "text/html; charset=utf-8", headers;
            {
                std::lock_guard<std::mutex> hold(mLock);
                mRequested.push_back(path);
                if (const auto own = mTypes.find(file); own != mTypes.end()) type = own->second;
                if (const auto own = mHeaders.find(file); own != mHeaders.end()) headers = own->second;
            }
            const auto page = mPages.find(file);
            const std::string body = page != mPages.end() ? page->second : "<html><body>Not here</body></html>";
            const std::string reply = std::string(page != mPages.end() ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                      "\r\nContent-Type: " + type +
                                      "\r\nContent-Length: " + std::to_string(body.size()) +
                                      "\r\nConnection: close\r\n" + headers + "\r\n" + body;
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    std::map<std::string, std::string> mPages;
    std::map<std::string, std::string> mTypes;
    std::map<std::string, std::string> mHeaders;
    std::mutex mLock;
    std::vector<std::string> mRequested;  // paths with their queries
    std::vector<std::string> mRequests;   // whole requests
    int mListener = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};
