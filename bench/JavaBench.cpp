// The first Java call of a page, java.lang.Math.max(1, 2), timed from the script's request to
// its answer: the JDK loaded, the VM made, the class found and the method chosen and called. A
// VM starts once per process, so every iteration is a fresh process of this program (run with
// --probe) that loads a page with Java on and times the call. The peer is the JDK's own `java`
// running the same call in a fresh VM (a class compiled beforehand), timed from its start to
// its end. After the runs, the memory of a probe process with and without the Java call, and
// of the peer's process, are printed (peak resident sizes).

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "scripting/bridge/ScriptBridge.h"
#include "zeph/Zeph.h"
#include "zeph/ZephTypeObject.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kPeerFolder = "/tmp/tolm-java-bench";

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The probe: a page loaded as the browser loads it, then (with java) the first Java call.
// Prints the call's seconds and the process's peak resident kilobytes.
int Probe(bool java) {
    const std::string profile = "/tmp/tolm-java-bench-profile-" + std::to_string(getpid());
    std::filesystem::create_directories(profile);
    setenv("TOLM_PROFILE", profile.c_str(), 1);
    Preferences::sScript.mJavaAccess = java ? 1 : 0;
    ScriptBridge::Install(true);
    double seconds = 0;
    {
        HeadlessPage page(800, 600);
        std::string failure;
        const std::string html = "<html><body><p>Java</p></body></html>";
        if (!page.LoadBytes("http://bench.test/", "text/html", "utf-8", std::vector<char>(html.begin(), html.end()), 60,
                            failure)) {
            std::fprintf(stderr, "the page did not load: %s\n", failure.c_str());
            return 1;
        }
        Zeph* engine = page.GetDocument().GetEngine();
        const auto start = std::chrono::steady_clock::now();
        engine->Call(java ? "var answer = java.lang.Math.max(1, 2);" : "var answer = Math.max(1, 2);", 0, 0, nullptr);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ZephValue answer = engine->globalObject->Get("answer");
        if (!answer || !answer.isNumber() || answer.getNumber() != 2) {
            std::fprintf(stderr, "the call gave no 2\n");
            return 1;
        }
    }
    ScriptBridge::Install(false);
    std::printf("%.6f %ld\n", seconds, PeakKilobytes());
    std::filesystem::remove_all(profile);
    return 0;
}

bool PreparePeer() {
    std::filesystem::create_directories(kPeerFolder);
    std::ofstream(std::string(kPeerFolder) + "/MaxProbe.java")
        << "public class MaxProbe { public static void main(String[] a) { "
           "if (Math.max(1, 2) != 2) System.exit(1); } }\n";
    const std::string command = std::string("javac -d ") + kPeerFolder + " " + kPeerFolder + "/MaxProbe.java";
    return std::system(command.c_str()) == 0;
}

// The peer run, timed from outside: "seconds peak-kilobytes".
std::string PeerCommand() {
    return std::string(
               "python3 -c \"import resource,subprocess,sys,time; t=time.monotonic(); "
               "r=subprocess.run(['java','-XX:+UseSerialGC','-cp','") +
           kPeerFolder +
           "','MaxProbe']); d=time.monotonic()-t; "
           "print('%.6f %d' % (d, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)) "
           "if r.returncode == 0 else sys.exit(1)\"";
}

// The figures a command prints: seconds and peak kilobytes; false when it failed.
bool ReadFigures(const std::string& command, double& seconds, long& kilobytes) {
    FILE* run = popen(command.c_str(), "r");
    if (!run) return false;
    const int read = std::fscanf(run, "%lf %ld", &seconds, &kilobytes);
    return pclose(run) == 0 && read == 2;
}

void BM_FirstJavaCall(benchmark::State& state) {
    TimeSelfTimingPeer(state, SelfPath() + " --probe=java", "the probe did not run");
}
BENCHMARK(BM_FirstJavaCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PeerJavaCall(benchmark::State& state) {
    if (!PreparePeer()) {
        state.SkipWithError("javac is not there");
        return;
    }
    TimeSelfTimingPeer(state, PeerCommand(), "the peer did not run");
}
BENCHMARK(BM_PeerJavaCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]).rfind("--probe=", 0) == 0)
        return Probe(std::string(argv[1]) == "--probe=java");
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("first Java call", "BM_FirstJavaCall", "BM_PeerJavaCall",
                            "the time of `java` running the same call in a fresh VM");
        double seconds = 0;
        long plain = 0, java = 0, peer = 0;
        if (ReadFigures(SelfPath() + " --probe=plain", seconds, plain) &&
            ReadFigures(SelfPath() + " --probe=java", seconds, java) && PreparePeer() &&
            ReadFigures(PeerCommand(), seconds, peer)) {
            std::printf(
                "memory (peak resident): a page without Java %.1f MB, with the Java call %.1f MB "
                "(+%.1f MB); the peer's java process %.1f MB\n",
                plain / 1024.0, java / 1024.0, (java - plain) / 1024.0, peer / 1024.0);
            std::printf("memory with Java: %.3fx without\n", double(java) / double(plain));
        }
    });
}
