// 1,000 small XMLHttpRequests of a page's script, one after the other (each onload sends the
// next), to nginx on loopback, beside curl fetching the same 1,000 URLs one after the other in
// one process; prints the ratios (above 1: the page's requests take longer than curl's).
// "close" and "keepalive" turn the loop without ever waiting, with the connection setting's
// two values; "eventloop" turns it as the program does, with the stored default (keep-alive):
// the application's loop waits for the display's next event (an X server of the bench's own,
// Xvfb, with a window on it as the program has) for at most the tick the program sleeps while
// downloads run. Needs nginx, curl and Xvfb (scripts/install-deps).

#include "bench/BenchFiles.h"
#include "bench/RatioReporter.h"
#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/framework/LApplication.h"
#include "platform/views/DisplayEventSource.h"
#include "scripting/bridge/ScriptBridge.h"
#include "zeph/Zeph.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

constexpr int kRequests = 1000;

// nginx serving a small text file on a free port of 127.0.0.1.
struct SmallFileServer {
    std::string root;
    UInt16 port = 0;
    pid_t pid = 0;

    SmallFileServer() {
        char folder[] = "/tmp/tolm-xhrbench-XXXXXX";
        root = mkdtemp(folder);
        std::filesystem::create_directories(root + "/html");
        std::filesystem::create_directories(root + "/tmp");
        std::ofstream(root + "/html/small.txt") << "a small reply of a few dozen bytes, as scripts fetch\n";
        port = FreeLoopbackPort();
        std::ofstream(root + "/nginx.conf")
            << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << root << "/nginx.pid;\nerror_log "
            << root << "/error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n"
            << "  client_body_temp_path " << root << "/tmp/b;\n  proxy_temp_path " << root << "/tmp/p;\n"
            << "  fastcgi_temp_path " << root << "/tmp/f;\n  uwsgi_temp_path " << root << "/tmp/u;\n  scgi_temp_path "
            << root << "/tmp/s;\n  default_type text/plain;\n  keepalive_requests 100000;\n"
            << "  server { listen 127.0.0.1:" << port << "; root " << root << "/html; }\n}\n";
        const std::string conf = root + "/nginx.conf";
        const std::string log = root + "/error.log";
        const char* argv[] = {"nginx", "-p", root.c_str(), "-e", log.c_str(), "-c", conf.c_str(), nullptr};
        if (posix_spawn(&pid, "/usr/sbin/nginx", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~SmallFileServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(root);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

SmallFileServer* sServer = nullptr;

// An X server of the bench's own, started on first use; its display becomes DISPLAY.
struct XServer {
    pid_t pid = 0;
    bool started = false;

    bool Start() {
        if (started) return pid > 0;
        started = true;
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(fds[1]);
        // -noreset: the server would start over whenever its last client left, refusing
        // connections meanwhile.
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen",  "0",
                              "800x600x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number when it is ready.
        std::string number;
        char c;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("TOLM_DISPLAY");
        return true;
    }
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

XServer sX;

// The application's loop over the display, sleeping as the program does while downloads run.
class LoopApplication : public LApplication {
public:
    explicit LoopApplication(EventSource& source) : LApplication(source) { SetSleepTime(1); }
};

std::string Eval(HeadlessPage& page, const char* expression) {
    Zeph* engine = page.GetDocument().GetEngine();
    const char16_t* units = nullptr;
    const int32_t length = engine != nullptr ? engine->resolveJavaScriptURL(expression, &units, -1, 0, 0) : 0;
    std::string text;
    for (int32_t i = 0; i < length; ++i) text.push_back(char(units[i]));
    return text;
}

void PageRequests(benchmark::State& state, UInt8 connection, bool eventLoop) {
    std::unique_ptr<DisplayEventSource> source;
    std::unique_ptr<LoopApplication> application;
    if (eventLoop) {
        if (!sX.Start() || std::string(GetDisplay().Name()) == "headless") {
            state.SkipWithError("no X server (Xvfb) for the event loop");
            return;
        }
        source = std::make_unique<DisplayEventSource>();
        application = std::make_unique<LoopApplication>(*source);
    }
    // The program waits for events with its window on the screen: the display's wait for the
    // next event (or for another thread's wake) then sleeps until one comes. Without a window
    // it would look for events every millisecond instead.
    uint32_t window = 0;
    if (eventLoop) {
        window = GetDisplay().CreateWindow(Rect{0, 0, 300, 400}, "XHR benchmark");
        GetDisplay().ShowWindow(window, true);
    }
    const UInt8 setting = Preferences::sHTTPConnection;
    Preferences::sHTTPConnection = connection;
    ScriptBridge::Install(true);
    const std::string html = "<html><body><script>var done = 0, failed = 0, total = " + std::to_string(kRequests) +
                             ";\nfunction next() { var x = new XMLHttpRequest();\n"
                             "  x.onload = function () { if (x.responseText.length < 10) failed++; step(); };\n"
                             "  x.onerror = function () { failed++; step(); };\n"
                             "  x.open('GET', '/small.txt?' + done); x.send(); }\n"
                             "function step() { if (++done < total) next(); }\n"
                             "next();\n</script></body></html>";
    for (auto _ : state) {
        HeadlessPage page(400, 300);
        std::string error;
        if (!page.LoadBytes((sServer->Base() + "/page.html").c_str(), "text/html", "utf-8",
                            std::vector<char>(html.begin(), html.end()), 60, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // Asked every 10 ms, not at every turn of the loop: each question is a script run with
        // a collection after it, which would add its cost to every request's.
        auto asked = std::chrono::steady_clock::now();
        const auto isDone = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now - asked < std::chrono::milliseconds(10)) return false;
            asked = now;
            return Eval(page, "String(done == total)") == "true";
        };
        bool finished = false;
        if (application) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(600);
            while (!(finished = isDone()) && std::chrono::steady_clock::now() < limit) application->ProcessNextEvent();
        } else {
            finished = HeadlessPage::PumpUntil(isDone, 600);
        }
        if (!finished || Eval(page, "String(failed)") != "0") state.SkipWithError("the requests did not all load");
    }
    ScriptBridge::Install(false);
    Preferences::sHTTPConnection = setting;
    if (window != 0) GetDisplay().DestroyWindow(window);
}

void Curl(benchmark::State& state) {
    const std::string list = sServer->root + "/urls.txt";
    {
        std::ofstream out(list);
        for (int i = 0; i < kRequests; ++i)
            out << "url = \"" << sServer->Base() << "/small.txt?" << i << "\"\noutput = \"/dev/null\"\n";
    }
    for (auto _ : state) {
        if (std::system(("curl -s -K " + list).c_str()) != 0) state.SkipWithError("curl failed");
    }
}

BENCHMARK_CAPTURE(PageRequests, close, 2, false)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PageRequests, keepalive, 0, false)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PageRequests, eventloop, 0, true)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Curl)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    SmallFileServer server;
    sServer = &server;
    const int result = RunAndPrintRatios(argc, argv, [](RatioReporter& reporter) {
        reporter.PrintRatio("1,000 small requests of a page's script", "PageRequests/close", "Curl", "curl's time");
        reporter.PrintRatio("the same, kept connections", "PageRequests/keepalive", "Curl", "curl's time");
        reporter.PrintRatio("the same, the program's event loop", "PageRequests/eventloop", "Curl", "curl's time");
    });
    sServer = nullptr;
    return result;
}
