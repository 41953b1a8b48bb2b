// The network stores at work: 10,000 cache entries written, looked up and evicted, and
// 10,000 Set-Cookie values stored and matched against 10,000 URLs. Peers doing the same job
// in the same run: a Python script keeping the same data files with an index rewritten
// atomically, and Python's http.cookiejar. The cookie store keeps at most 300 cookies (the
// least recently used go), so its lookups walk 300 cookies where cookiejar holds 10,000.

#include "foundation/settings/Preferences.h"
#include "net/store/Cookie.h"
#include "net/store/GlobalCache.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The two Python scripts below spell this count out as the literal 10000, so changing it here
// alone would have the two sides do different amounts of work.
constexpr int kCount = 10000;

// The directory is made on the first call and its path kept in a static, so each benchmark and the
// final cleanup in main get the same one.
std::string Scratch() {
    static const std::string path = [] {
        char pattern[] = "/tmp/tolm-bench-netstores-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return path;
}

// Wall-clock seconds of the last pass of each benchmark, read by main once they have run. Zero
// means that the benchmark was left out, for instance by a filter.
double sCacheSeconds = 0, sCachePeerSeconds = 0, sCookieSeconds = 0, sCookiePeerSeconds = 0;

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Cache10000WrittenLookedUpEvicted(benchmark::State& state) {
    const std::string body(2000, 'x');
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::filesystem::remove_all(Scratch() + "/cache");
        Preferences::sCacheKeepFree = 0;
        Preferences::sCacheSize = 1 << 30;
        GlobalCache::Initialize();
        GlobalCache::SetPath(FSSpec(Scratch() + "/cache"), true, true);
        for (int i = 0; i < kCount; ++i) {
            const std::string url =
                "http://host" + std::to_string(i % 97) + ".example/page" + std::to_string(i) + ".html";
            unsigned char needsData = false;
            void* entry = GlobalCache::OpenFile(url.c_str(), nullptr, true, needsData, false, true);
            // The handle from OpenFile is carried through the body, the status and the close, so
            // each entry is finished before the next is opened.
            GlobalCache::SetFileData(entry, 0, body.data(), long(body.size()));
            GlobalCache::SetStatus(entry, kCacheEntryComplete);
            GlobalCache::CloseFile(entry, false);
        }
        GlobalCache::Save();
        long found = 0;
        for (int i = 0; i < kCount; ++i) {
            // Must build the same text as the writing loop, or the lookups would ask for URLs that
            // were not stored.
            const std::string url =
                "http://host" + std::to_string(i % 97) + ".example/page" + std::to_string(i) + ".html";
            found += GlobalCache::Find(url.c_str(), nullptr) != nullptr;
        }
        // Shrinking to zero comes after the lookups, which need the entries still present. Both
        // this and the close fall inside the measured time.
        GlobalCache::SetSize(0);
        GlobalCache::Close(true);
        benchmark::DoNotOptimize(found);
        sCacheSeconds = Since(start);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Cache10000WrittenLookedUpEvicted)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CachePeerPython(benchmark::State& state) {
    const std::string script = Scratch() + "/cache_peer.py";
    // The script is written before the timed loop. Entry i goes to a lettered folder under a
    // hexadecimal name: i = 0 to b/00000001.html, i = 25 to a/0000001A.html. Its URLs follow the
    // same pattern as the C++ loops. The text must not contain a closing parenthesis directly
    // followed by a double quote, which would end the raw string.
    std::ofstream(script) << R"(import os, pickle, sys
root = sys.argv[1]
index = {}
body = b"x" * 2000
for d in "abcdefghijklmnopqrstuvwxyz":
    os.makedirs(os.path.join(root, d), exist_ok=True)
for i in range(10000):
    url = "http://host%d.example/page%d.html" % (i % 97, i)
    name = os.path.join(root, "abcdefghijklmnopqrstuvwxyz"[(i + 1) % 26], "%08X.html" % (i + 1))
    with open(name, "wb") as f:
        f.write(body)
    index[url] = name
with open(os.path.join(root, "index.tmp"), "wb") as f:
    pickle.dump(index, f)
    f.flush()
    os.fsync(f.fileno())
os.replace(os.path.join(root, "index.tmp"), os.path.join(root, "index"))
found = sum(1 for i in range(10000) if ("http://host%d.example/page%d.html" % (i % 97, i)) in index)
for url, name in list(index.items()):
    os.remove(name)
    del index[url]
)";
    for (auto _ : state) {
        // Cleared before the clock starts; the script creates the folders again itself.
        std::filesystem::remove_all(Scratch() + "/peer");
        const auto start = std::chrono::steady_clock::now();
        // The time covers the whole process, so starting the shell and the interpreter counts
        // towards the peer.
        const std::string command = "/usr/bin/python3 " + script + " " + Scratch() + "/peer";
        if (std::system(command.c_str()) != 0) state.SkipWithError("python3 failed");
        sCachePeerSeconds = Since(start);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_CachePeerPython)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string CookieURL(int i) {
    return "http://www" + std::to_string(i % 50) + ".site" + std::to_string(i % 500) + ".example/p" +
           std::to_string(i % 7) + "/page" + std::to_string(i);
}

void BM_Cookies10000SetAndMatched(benchmark::State& state) {
    char buffer[8192];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Cookie::RemoveAll();
        for (int i = 0; i < kCount; ++i) {
            CURL url(CookieURL(i).c_str());
            // Names are unique, so no cookie replaces another. Every third one names the parent
            // domain and the others leave the domain out: i = 3 gives "c3=v3; path=/p3;
            // domain=site3.example", i = 4 gives "c4=v4; path=/p4".
            const std::string header = "c" + std::to_string(i) + "=v" + std::to_string(i) + "; path=/p" +
                                       std::to_string(i % 7) +
                                       (i % 3 ? "" : "; domain=site" + std::to_string(i % 500) + ".example");
            Cookie::Add(&url, header.c_str(), nullptr);
        }
        long sent = 0;
        for (int i = 0; i < kCount; ++i) {
            // Asks in another order than the cookies were set: i = 2 asks for CookieURL(17). Since
            // i * 7 + 3 always leaves 3 when divided by 7, each of these URLs lies under /p3, and
            // the 500 sites come up 20 times each.
            CURL url(CookieURL(i * 7 + 3).c_str());
            sent += Cookie::Get(&url, buffer, sizeof buffer, false);
        }
        benchmark::DoNotOptimize(sent);
        sCookieSeconds = Since(start);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Cookies10000SetAndMatched)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CookiesPeerCookieJar(benchmark::State& state) {
    const std::string script = Scratch() + "/cookie_peer.py";
    // Repeats the header and URL patterns of CookieURL and the loops above, so a change to either
    // has to be made in both places. Class R stands in for a response: extract_cookies reads the
    // headers through info().
    std::ofstream(script) << R"(import email.message, urllib.request
from http.cookiejar import CookieJar
def url(i):
    return "http://www%d.site%d.example/p%d/page%d" % (i % 50, i % 500, i % 7, i)
class R:
    def __init__(self, h):
        self.m = email.message.Message(); self.m["Set-Cookie"] = h
    def info(self):
        return self.m
jar = CookieJar()
for i in range(10000):
    h = "c%d=v%d; path=/p%d" % (i, i, i % 7) + ("" if i % 3 else "; domain=site%d.example" % (i % 500))
    jar.extract_cookies(R(h), urllib.request.Request(url(i)))
sent = 0
for i in range(10000):
    r = urllib.request.Request(url(i * 7 + 3)); jar.add_cookie_header(r); sent += r.has_header("Cookie")
)";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(("/usr/bin/python3 " + script).c_str()) != 0) state.SkipWithError("python3 failed");
        sCookiePeerSeconds = Since(start);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_CookiesPeerCookieJar)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both sides must have run, which also keeps the division away from zero. A ratio above 1
    // means the peer took longer: 0.5 s against 2 s prints 4.00.
    if (sCacheSeconds > 0 && sCachePeerSeconds > 0)
        std::printf("cache: %.3f s, peer %.3f s, peer / Tolm = %.2f\n", sCacheSeconds, sCachePeerSeconds,
                    sCachePeerSeconds / sCacheSeconds);
    if (sCookieSeconds > 0 && sCookiePeerSeconds > 0)
        std::printf("cookies: %.3f s, peer %.3f s, peer / Tolm = %.2f\n", sCookieSeconds, sCookiePeerSeconds,
                    sCookiePeerSeconds / sCookieSeconds);
    // If no benchmark asked for the directory, this call creates it and removes it at once.
    std::filesystem::remove_all(Scratch());
    return 0;
}
