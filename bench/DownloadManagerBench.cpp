// Downloads a 1 GB file from nginx on loopback over HTTP through the download manager (the
// scheduler, a download thread, the HTTP fetch, the item's relay and its partial file, renamed
// when complete) beside curl -o writing the same URL to a file, checks that both files equal
// the server's, and prints the ratio (above 1: the download manager is slower; the goal is at
// most 1.2). A second run stops the download half-way and starts it again: it goes on with a
// range request that the server answers 206, and the file must still equal the server's.
// Needs nginx and curl (scripts/install-deps).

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
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/RatioReporter.h"
#include "foundation/settings/Preferences.h"
#include "net/dlm/DLItem.h"
#include "net/http/HTTPFetch.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/load/LoadServices.h"
#include "net/load/RequestHelper.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"

extern char** environ;

namespace {

constexpr long long kDLBenchSize = 1LL << 30;

// Files compare by content in 1 MB blocks.
bool SameFiles(const std::string& inA, const std::string& inB) {
    std::ifstream a(inA, std::ios::binary), b(inB, std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    while (a && b) {
        a.read(x.data(), std::streamsize(x.size()));
        b.read(y.data(), std::streamsize(y.size()));
        if (a.gcount() != b.gcount() || !std::equal(x.begin(), x.begin() + a.gcount(), y.begin())) return false;
    }
    return !a && !b;
}

struct DLBenchServer {
    std::string root;
    UInt16 port = 0;
    pid_t pid = 0;

    DLBenchServer() {
        char folder[] = "/tmp/tolm-dlbench-XXXXXX";
        root = mkdtemp(folder);
        std::filesystem::create_directories(root + "/html");
        std::filesystem::create_directories(root + "/tmp");
        std::filesystem::create_directories(root + "/out");
        // 1 GB of a random megabyte repeated: real bytes to compare, made quickly.
        {
            std::mt19937 random(11);
            std::vector<char> block(1 << 20);
            for (char& c : block) c = char(random());
            std::ofstream file(root + "/html/1g.bin", std::ios::binary);
            for (long long at = 0; at < kDLBenchSize; at += static_cast<long long>(block.size()))
                file.write(block.data(), std::streamsize(block.size()));
        }
        port = FreeLoopbackPort();
        std::ofstream(root + "/nginx.conf")
            << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << root << "/nginx.pid;\nerror_log "
            << root
            << "/error.log;\nevents { worker_connections 64; }\nhttp {\n  log_format brief '$request_uri $status';\n"
            << "  access_log " << root << "/access.log brief;\n  sendfile on;\n"
            << "  client_body_temp_path " << root << "/tmp/b;\n  proxy_temp_path " << root << "/tmp/p;\n"
            << "  fastcgi_temp_path " << root << "/tmp/f;\n  uwsgi_temp_path " << root << "/tmp/u;\n  scgi_temp_path "
            << root << "/tmp/s;\n  default_type application/octet-stream;\n"
            << "  server { listen 127.0.0.1:" << port << "; root " << root << "/html; }\n}\n";
        const std::string conf = root + "/nginx.conf";
        const std::string log = root + "/error.log";
        const char* argv[] = {"nginx", "-p", root.c_str(), "-e", log.c_str(), "-c", conf.c_str(), nullptr};
        if (posix_spawn(&pid, "/usr/sbin/nginx", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~DLBenchServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(root);
    }
    std::string URL() const { return "http://127.0.0.1:" + std::to_string(port) + "/1g.bin"; }
};

DLBenchServer* sDLServer = nullptr;

// Whether the server answered a request for the file with part of it (206).
bool ServedPartially() {
    std::ifstream log(sDLServer->root + "/access.log");
    for (std::string line; std::getline(log, line);)
        if (line == "/1g.bin 206") return true;
    return false;
}

class DLBenchServices : public LoadServices {
public:
    bool GetFromHTTP(Download& ioDownload) override { return FetchHTTP(ioDownload); }
};

// Turns the event loop until the item is no longer running, or until the condition holds.
void PumpItem(DLItem* inItem, const std::function<bool()>& inStop = {}) {
    EventRecord event{};
    while (inItem->statusCode == kDLStatusRunning && !(inStop && inStop())) {
        LPeriodical::DevoteTimeToRepeaters(event);
        LPeriodical::DevoteTimeToIdlers(event);
        LThread::Yield();
    }
}

// Each client starts with the disk idle: the bytes the last one left unwritten (or the server's
// file) would otherwise be written out while the next one runs and slow it, whichever it is.
void StartClean() { sync(); }

// The whole file in one transfer, or (inStopAtHalf) stopped when half of it is there and
// started again, going on with a range request from where the partial file ends.
void DownloadManager(benchmark::State& state, bool inStopAtHalf) {
    DLBenchServices services;
    SetLoadServices(&services);
    GlobalDownloadManager::Initialize();
    RequestHelper helper;
    helper.StartIdling();
    const std::string folder = sDLServer->root + "/out";
    Preferences::sDownloadPath = FSSpec(folder);
    Preferences::sDownloadPostProcess = 0;
    StartClean();
    for (auto _ : state) {
        std::filesystem::remove(folder + "/1g.bin");
        GlobalDownloadManager::Add(sDLServer->URL().c_str(), nullptr, false, true);
        DLItem* item = GlobalDownloadManager::GetItem(GlobalDownloadManager::Count());
        if (inStopAtHalf) {
            PumpItem(item, [item] { return GlobalDownloadManager::GetPercentage(item) >= 50; });
            const SInt16 percent = GlobalDownloadManager::GetPercentage(item);
            GlobalDownloadManager::Stop(static_cast<void*>(item));
            state.counters["stopped at %"] = percent;
            GlobalDownloadManager::Start(GlobalDownloadManager::GetIndex(item), false);
        }
        PumpItem(item);
        if (item->statusCode != kDLStatusDone)
            state.SkipWithError(("the download ended with: " + item->statusText).c_str());
        else if (inStopAtHalf && !ServedPartially())
            state.SkipWithError("the stopped download did not go on with a range request (no 206)");
        GlobalDownloadManager::RemoveAll();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDLBenchSize);
    if (!SameFiles(folder + "/1g.bin", sDLServer->root + "/html/1g.bin"))
        state.SkipWithError("the downloaded file differs from the server's");
    GlobalDownloadManager::Finalize();
    SetLoadServices(nullptr);
}

void Curl(benchmark::State& state) {
    const std::string file = sDLServer->root + "/out/curl.bin";
    StartClean();
    for (auto _ : state)
        if (std::system(("curl -s -o " + file + " " + sDLServer->URL()).c_str()) != 0)
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kDLBenchSize);
    if (!SameFiles(file, sDLServer->root + "/html/1g.bin"))
        state.SkipWithError("curl's file differs from the server's");
    std::filesystem::remove(file);
}

BENCHMARK_CAPTURE(DownloadManager, whole, false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DownloadManager, resumed, true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Curl)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    DLBenchServer server;
    sDLServer = &server;
    // The download list is saved a minute after a change: into this run's own folder.
    setenv("TOLM_PROFILE", (server.root + "/profile").c_str(), 1);
    const int result = RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("1 GB into a file over loopback HTTP, download manager to curl -o", "DownloadManager/whole",
                            "Curl");
    });
    sDLServer = nullptr;
    return result;
}
