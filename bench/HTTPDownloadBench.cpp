// Downloads 1 GB from nginx on loopback over HTTP and HTTPS with the browser's HTTP connection,
// beside curl -o /dev/null fetching the same URLs, and prints each pair's ratio (above 1: the
// browser is faster) from the medians of five downloads each. The server's certificate is
// trusted as a root the user added. Needs nginx, curl and openssl (scripts/install-deps). Last
// runs (load ~15): HTTP 0.22-0.28 s against curl's 0.19-0.22 s (median ratio 0.86), HTTPS
// 1.14-1.16 s against 1.13-1.24 s (1.01).

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "bench/BenchFiles.h"
#include "net/http/CHTTPConnection.h"
#include "platform/framework/LException.h"
#include "platform/framework/LListener.h"
#include "platform/net/LTLSSession.h"

// POSIX leaves this declaration to the program; it lets nginx inherit the environment.
extern char** environ;

namespace {

constexpr long long kSize = 1LL << 30;

// Builds its parts in the order they depend on each other: folders, file, certificate, ports,
// configuration, process. The configuration names both ports and the certificate's files, so it
// comes after them.
struct Server {
    std::string root;
    UInt16 http = 0;
    UInt16 https = 0;
    pid_t pid = 0;

    Server() {
        char folder[] = "/tmp/tolm-httpbench-XXXXXX";
        root = mkdtemp(folder);
        std::filesystem::create_directories(root + "/html");
        // Holds nginx's temporary files, so that it writes inside this folder and not in the
        // system's places.
        std::filesystem::create_directories(root + "/tmp");
        MakeCachedFile(root + "/html/1g.bin", kSize);
        // A self-signed certificate on a P-256 key. -nodes leaves the key unencrypted, so nginx
        // can read it without asking for a passphrase. The name localhost is the one Tolm passes
        // to UseTLS.
        std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=localhost "
                     "-keyout " +
                     root + "/key.pem -out " + root + "/cert.pem 2>/dev/null")
                        .c_str());
        // The client trusts the server's own certificate as a root the user added.
        {
            std::ifstream in(root + "/cert.pem");
            // The extra parentheses around the first iterator keep this from being parsed as a
            // function declaration.
            const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LTLSSession::AddCertificate(pem.data(), long(pem.size()));
        }
        http = FreeLoopbackPort();
        https = FreeLoopbackPort();
        // With the daemon and the master process off, nginx stays in the one process that was
        // spawned, so pid is the server itself and a single SIGTERM and waitpid end it. The stream
        // is a temporary, closed at the end of this statement, so the file is complete before
        // nginx reads it.
        std::ofstream(root + "/nginx.conf")
            << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << root << "/nginx.pid;\nerror_log "
            << root << "/error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n  sendfile on;\n"
            << "  client_body_temp_path " << root << "/tmp/b;\n  proxy_temp_path " << root << "/tmp/p;\n"
            << "  fastcgi_temp_path " << root << "/tmp/f;\n  uwsgi_temp_path " << root << "/tmp/u;\n  scgi_temp_path "
            << root << "/tmp/s;\n  default_type application/octet-stream;\n"
            << "  server { listen 127.0.0.1:" << http << "; root " << root << "/html; }\n"
            << "  server { listen 127.0.0.1:" << https << " ssl; root " << root << "/html; ssl_certificate " << root
            << "/cert.pem; ssl_certificate_key " << root << "/key.pem; }\n}\n";
        // Named strings, because argv keeps pointers into them until the spawn.
        const std::string conf = root + "/nginx.conf";
        const std::string log = root + "/error.log";
        const char* argv[] = {"nginx", "-p", root.c_str(), "-e", log.c_str(), "-c", conf.c_str(), nullptr};
        // posix_spawn returns its error instead of setting errno. On failure pid is put back to 0,
        // so the destructor signals nothing.
        if (posix_spawn(&pid, "/usr/sbin/nginx", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
        // Gives nginx time to read its configuration and open both ports before the first request.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Waits for nginx to end before its folder is removed.
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(root);
    }
};

// The benchmarks are plain functions that take no server, so they reach it through this pointer,
// which main sets before running them.
Server* sServer = nullptr;
// Each download's seconds, by who fetched it over which scheme ("tolm http", "curl https"…).
std::map<std::string, std::vector<double>> sSeconds;

// Takes a copy, so sorting leaves the recorded order alone. Five times give the third smallest;
// four would give the mean of the second and third. No times give 0, which main reads as not run.
double Median(std::vector<double> seconds) {
    if (seconds.empty()) return 0;
    std::sort(seconds.begin(), seconds.end());
    const size_t middle = seconds.size() / 2;
    return seconds.size() % 2 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
}

// Takes the body out of the reply at every read, as the browser's request does.
class Drain : public LListener {
public:
    explicit Drain(LHTTPResponse& inResponse) : mResponse(inResponse) {}
    void ListenToMessage(MessageT inMessage, void*) override {
        if (inMessage != msg_HTTPReceiving) return;
        LDynamicBuffer& body = mResponse.GetReturnMessage().GetInternalMessageBody();
        std::string spilled;
        // The size is added before the reset, so each byte is counted once and the body does not
        // pile up to 1 GB.
        bytes += body.ViewBytes(spilled).size();
        body.ResetBuffer();
    }
    long long bytes = 0;

private:
    LHTTPResponse& mResponse;
};

void Tolm(benchmark::State& state, bool inTLS) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LHTTPMessage message;
        message.SetArbitraryField("Host", "localhost");
        LHTTPResponse response;
        Drain drain(response);
        // Declared last, so it is gone before the response and the listener it uses.
        CHTTPConnection connection;
        connection.AddListener(&drain);
        if (inTLS) connection.UseTLS("localhost");
        // A failed request leaves the benchmark here, before its time is recorded, so it cannot
        // pull the median down.
        try {
            connection.RequestResource("127.0.0.1", "/1g.bin", message, response, kHTTPGet,
                                       inTLS ? sServer->https : sServer->http, true);
        } catch (const LException& e) {
            state.SkipWithError(("the request failed: " + std::to_string(e.GetErrorCode())).c_str());
            return;
        }
        if (drain.bytes != kSize) state.SkipWithError(("got " + std::to_string(drain.bytes) + " bytes").c_str());
        sSeconds[inTLS ? "tolm https" : "tolm http"].push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

void Curl(benchmark::State& state, bool inTLS) {
    const std::string url = inTLS ? "https://127.0.0.1:" + std::to_string(sServer->https) + "/1g.bin"
                                  : "http://127.0.0.1:" + std::to_string(sServer->http) + "/1g.bin";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // -k turns off curl's certificate check, since the root was added only to this process and
        // the URL names an address that the certificate does not carry.
        if (std::system(("curl -s -k -o /dev/null " + url).c_str()) != 0) state.SkipWithError("curl failed");
        sSeconds[inTLS ? "curl https" : "curl http"].push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

// Each iteration adds one time to sSeconds, which gives Median its five values. The two clients
// run one after the other for each scheme.
BENCHMARK_CAPTURE(Tolm, http, false)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Curl, http, false)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Tolm, https, true)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Curl, https, true)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Server server;
    sServer = &server;
    benchmark::RunSpecifiedBenchmarks();
    for (const char* scheme : {"http", "https"}) {
        const double tolm = Median(sSeconds[std::string("tolm ") + scheme]);
        const double curl = Median(sSeconds[std::string("curl ") + scheme]);
        // Both must be above 0: a filter may have left one side out, and the ratio divides by
        // Tolm's time.
        if (tolm > 0 && curl > 0)
            std::printf("1 GB over %s (medians): Tolm %.2f s, curl %.2f s, ratio curl/Tolm %.2f\n", scheme, tolm, curl,
                        curl / tolm);
    }
    // The aim set for plain HTTP: a download within 1.2 times curl's time.
    const double tolm = Median(sSeconds["tolm http"]);
    // This ratio is the inverse of the one printed above: 0.22 s against curl's 0.20 s prints 0.91
    // there and 1.10x here, which meets the aim.
    const double curl = Median(sSeconds["curl http"]);
    if (tolm > 0 && curl > 0) {
        std::printf("aim, plain HTTP within 1.2x curl's time: %.2fx (%s)\n", tolm / curl,
                    tolm <= 1.2 * curl ? "met" : "not met");
    }
    // Cleared while the server still exists; its destructor stops nginx and removes the folder on
    // return.
    sServer = nullptr;
    return 0;
}
