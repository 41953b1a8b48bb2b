// Downloads 1 GB from an FTP server on loopback (pyftpdlib) with the browser's FTP connection,
// in passive and in active mode, beside curl fetching the same URL the same ways, and prints
// each pair's ratio (above 1: the browser is faster). Needs python3-pyftpdlib and curl
// (scripts/install-deps). Last run (load about 50 on cores 2-7): passive 1.23 s against curl
// 2.85 s (2.31), active 2.06 s against 2.86 s (1.39).

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "net/ftp/LFTPConnection.h"
#include "platform/framework/LListener.h"
#include "platform/net/LDynamicBuffer.h"

namespace {

// 1,073,741,824 bytes: the size of the served file and also the count the drained download must
// reach, so both have to use this one constant.
constexpr long long kSize = 1LL << 30;

// Owns the temporary folder and the Python child for as long as it lives. The port stays 0 when
// the pipe fails or the script prints no number, and main takes that 0 to mean the server did not
// start.
struct Server {
    std::string root;
    UInt16 port = 0;
    pid_t pid = 0;

    Server() {
        char folder[] = "/tmp/tolm-ftpbench-XXXXXX";
        root = mkdtemp(folder);
        MakeCachedFile(root + "/1g.bin", kSize);
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        // In the child, standard output becomes the pipe, so what the script prints reaches the
        // parent. _exit is reached only when execl fails; unlike exit, it does not run the exit
        // handlers and stdio flushing inherited from the parent.
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const std::string script = std::string(TOLM_SOURCE_DIR) + "/tests/net/oracles/ftp_server.py";
            execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent must drop its own copy of the write end. Otherwise a child that died early
        // would leave the read below waiting forever instead of seeing the end of the pipe.
        close(out[1]);
        std::string line;
        // Blocks until the script has printed its first line, so no fixed wait is needed: "40211"
        // and a newline give port 40211, and an empty line gives 0.
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        port = UInt16(std::atoi(line.c_str()));
    }
    ~Server() {
        // The guard matters: kill with pid 0 signals the whole process group, and with -1, left by
        // a failed fork, every process it may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(root);
    }
};

Server* sServer = nullptr;
std::map<std::string, double> sSeconds;

// Takes the data out of the buffer at every read, as the browser's request does.
class Drain : public LListener {
public:
    explicit Drain(LDynamicBuffer& inBuffer) : mBuffer(inBuffer) {}
    void ListenToMessage(MessageT inMessage, void*) override {
        if (inMessage != msg_FTPReceiving) return;
        // Count first, then empty: bytes left in the buffer would be counted again at the next
        // message.
        bytes += mBuffer.GetBytes().size();
        mBuffer.ResetBuffer();
    }
    long long bytes = 0;

private:
    LDynamicBuffer& mBuffer;
};

void Tolm(benchmark::State& state, bool inPassive) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LDynamicBuffer buffer(1 << 20);
        Drain drain(buffer);
        // Declared after the buffer and the drain, so it is destroyed before the two objects it
        // has been given.
        LFTPConnection connection;
        connection.AddListener(&drain);
        connection.Connect("127.0.0.1", "anonymous", "bench@tolm.invalid", "", sServer->port);
        // 'I' is FTP's image type, which sends the bytes unchanged; the exact size check below
        // relies on that.
        connection.GetFile("1g.bin", buffer, inPassive, 'I', 0);
        connection.Disconnect();
        if (drain.bytes != kSize) state.SkipWithError(("got " + std::to_string(drain.bytes) + " bytes").c_str());
        sSeconds[inPassive ? "tolm passive" : "tolm active"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

void Curl(benchmark::State& state, bool inPassive) {
    const std::string url = "ftp://127.0.0.1:" + std::to_string(sServer->port) + "/1g.bin";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // curl uses passive mode unless -P is given. The time includes starting the shell and
        // curl.
        if (std::system(("curl -s -o /dev/null " + std::string(inPassive ? "" : "-P 127.0.0.1 ") + url).c_str()) != 0)
            state.SkipWithError("curl failed");
        sSeconds[inPassive ? "curl passive" : "curl active"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

// Real time is used because curl and the server work in other processes, whose CPU time this
// process's clock would miss.
BENCHMARK_CAPTURE(Tolm, passive, true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Curl, passive, true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Tolm, active, false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Curl, active, false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Server server;
    sServer = &server;
    if (server.port == 0) {
        std::fprintf(stderr, "The FTP server did not start (python3-pyftpdlib).\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    for (const char* mode : {"passive", "active"}) {
        // A benchmark left out by a filter has no entry; operator[] then yields 0 and the pair is
        // not printed.
        const double tolm = sSeconds[std::string("tolm ") + mode];
        const double curl = sSeconds[std::string("curl ") + mode];
        if (tolm > 0 && curl > 0)
            std::printf("1 GB over FTP, %s: Tolm %.2f s, curl %.2f s, ratio curl/Tolm %.2f\n", mode, tolm, curl,
                        curl / tolm);
    }
    sServer = nullptr;
    return 0;
}
