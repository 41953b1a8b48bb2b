// A 100 MB stream from nginx on loopback into the test plug-in, embedded in a page the browser
// loads headless (the plug-in runs in its plug-in host, the data reaches it through shared memory),
// beside curl -o /dev/null fetching the same URL, and the ratio (above 1: the browser is
// faster). Needs nginx and curl (scripts/install-deps).

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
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
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/PluginFolder.h"
#include "document/controller/HeadlessPage.h"
#include "media/plugins/PluginDownload.h"
#include "media/plugins/PluginHandler.h"
#include "media/plugins/PluginObject.h"
#include "media/plugins/Plugins.h"

extern char** environ;

// Without the tests' build there is no test plug-in: the benchmark says so and skips.
#ifndef TOLM_TEST_PLUGIN_PATH
#define TOLM_TEST_PLUGIN_PATH ""
#define TOLM_PLUGIN_HOST_PATH ""
#endif

namespace {

constexpr long long kSize = 100LL << 20;

// nginx serving one 100 MB file of the test plug-in's type, and a profile with the plug-in.
struct Server {
    std::string root;
    UInt16 port = 0;
    pid_t pid = 0;

    Server() {
        char folder[] = "/tmp/tolm-pluginbench-XXXXXX";
        root = mkdtemp(folder);
        std::filesystem::create_directories(root + "/html");
        std::filesystem::create_directories(root + "/tmp");
        MakeCachedFile(root + "/html/100m.ttst", kSize);
        port = FreeLoopbackPort();
        std::ofstream(root + "/nginx.conf")
            << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << root << "/nginx.pid;\nerror_log "
            << root << "/error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n  sendfile on;\n"
            << "  client_body_temp_path " << root << "/tmp/b;\n  proxy_temp_path " << root << "/tmp/p;\n"
            << "  fastcgi_temp_path " << root << "/tmp/f;\n  uwsgi_temp_path " << root << "/tmp/u;\n  scgi_temp_path "
            << root << "/tmp/s;\n  default_type application/x-tolm-test;\n"
            << "  server { listen 127.0.0.1:" << port << "; root " << root << "/html; }\n}\n";
        std::ofstream(root + "/page.html") << "<html><body><embed src=\"http://127.0.0.1:" << port
                                           << "/100m.ttst\" type=\"application/x-tolm-test\" width=20 height=20>"
                                           << "</body></html>";
        const std::string conf = root + "/nginx.conf";
        const std::string log = root + "/error.log";
        const char* argv[] = {"nginx", "-p", root.c_str(), "-e", log.c_str(), "-c", conf.c_str(), nullptr};
        if (posix_spawn(&pid, "/usr/sbin/nginx", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::filesystem::create_directories(root + "/profile");
        setenv("TOLM_PROFILE", (root + "/profile").c_str(), 1);
        setenv("TOLM_PLUGIN_HOST", TOLM_PLUGIN_HOST_PATH, 1);
        if (*TOLM_TEST_PLUGIN_PATH) InstallTestPlugin(root + "/profile", TOLM_TEST_PLUGIN_PATH);
    }
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(root);
    }
};

Server* sServer = nullptr;
std::map<std::string, double> sSeconds;

void Tolm(benchmark::State& state) {
    Plugins::Init();
    if (Plugins::sPluginList.empty()) {
        state.SkipWithError("the test plug-in was not found");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        HeadlessPage page{200, 100};
        std::string failure;
        if (!page.Load(("file://" + sServer->root + "/page.html").c_str(), 60, failure)) {
            state.SkipWithError(("the page did not load: " + failure).c_str());
            break;
        }
        // The page is loaded once the plug-in runs and has asked for its stream.
        const auto requested = std::chrono::steady_clock::now();
        // The stream ends when the plug-in has had every byte.
        if (!HeadlessPage::PumpUntil([] { return PluginDownload::sDownloads.empty(); }, 120)) {
            state.SkipWithError("the stream did not end");
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        sSeconds["tolm"] = std::chrono::duration<double>(end - start).count();
        sSeconds["stream"] = std::chrono::duration<double>(end - requested).count();
        PluginObject* instance =
            PluginHandler::sModules.empty() ? nullptr : PluginHandler::sModules.front()->FindInstance(1);
        PluginProtocol::Value bytes;
        if (!instance || !instance->GetModule()->Invoke(instance, "bytes", {}, bytes) || bytes.real != double(kSize))
            state.SkipWithError(("the plug-in got " + std::to_string(bytes.real) + " bytes").c_str());
    }
    Plugins::RemoveAll();
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

void Curl(benchmark::State& state) {
    const std::string url = "http://127.0.0.1:" + std::to_string(sServer->port) + "/100m.ttst";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(("curl -s -o /dev/null " + url).c_str()) != 0) state.SkipWithError("curl failed");
        sSeconds["curl"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

BENCHMARK(Tolm)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Curl)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Server server;
    sServer = &server;
    benchmark::RunSpecifiedBenchmarks();
    const double tolm = sSeconds["tolm"], stream = sSeconds["stream"], curl = sSeconds["curl"];
    if (tolm > 0 && stream > 0 && curl > 0) {
        std::printf("100 MB into the plug-in: Tolm %.2f s, curl %.2f s, ratio curl/Tolm %.2f\n", tolm, curl,
                    curl / tolm);
        // The stream's own rate: from the running plug-in's request (the page loaded, its host
        // started) to its last byte, against curl's whole fetch.
        std::printf("the stream alone: Tolm %.2f s, ratio curl/Tolm %.2f\n", stream, curl / stream);
    }
    sServer = nullptr;
    return 0;
}
