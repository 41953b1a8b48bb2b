// Parsing and resolving URLs: one iteration parses 1,000 page addresses and resolves 1,000
// links against them, 1,000 times over, so 10^6 of each.

#include "net/url/CURL.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Measures URL parsing alone and together with the resolving of relative links. Addresses() and
// Links() prepare equally long lists before the timing starts, and the entries are paired by
// index. Each address has a port, path, query and fragment: for i = 18 the host is
// www1.example.com, the page is page18.html and the id is 126.
std::vector<std::string> Addresses() {
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
        out.push_back("http://www" + std::to_string(i % 17) + ".example.com:8080/dir" + std::to_string(i) +
                      "/sub/page" + std::to_string(i) + ".html?id=" + std::to_string(i * 7) + "&x=a%20b#part");
    }
    return out;
}

std::vector<std::string> Links() {
    const char* forms[] = {"../img/pic.png",
                           "/root/file.css",
                           "?q=1",
                           "#top",
                           "other.html",
                           "//cdn.example.net/lib.js",
                           "https://secure.example.org/a/./b/../c",
                           "./x/y/z"};
    std::vector<std::string> out;
    // The eight forms repeat in turn, 125 times each in 1,000 links; link 9 is "/root/file.css"
    // again.
    for (int i = 0; i < 1000; ++i) out.push_back(forms[i % std::size(forms)]);
    return out;
}

void BM_ParseAndResolveAMillionURLs(benchmark::State& state) {
    const std::vector<std::string> addresses = Addresses();
    const std::vector<std::string> links = Links();
    for (auto _ : state) {
        size_t total = 0;
        for (int round = 0; round < 1000; ++round) {
            for (size_t i = 0; i < addresses.size(); ++i) {
                CURL base(addresses[i].c_str());
                // The base is passed as its text, not as the parsed object, so the string from
                // GetURL() must stay valid during the call.
                CURL link(base.GetURL(), links[i].c_str());
                total += std::char_traits<char>::length(link.GetURL());
            }
        }
        benchmark::DoNotOptimize(total);
    }
    // One item is a pair, one address parsed and one link resolved.
    state.SetItemsProcessed(state.iterations() * 1000 * 1000);
}
BENCHMARK(BM_ParseAndResolveAMillionURLs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ParseOnly(benchmark::State& state) {
    const std::vector<std::string> addresses = Addresses();
    size_t i = 0;
    for (auto _ : state) {
        // The index runs on across iterations and wraps at the end of the list, so one iteration
        // is a single parse and a look at its host.
        CURL url(addresses[i++ % addresses.size()].c_str());
        benchmark::DoNotOptimize(url.GetHost());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseOnly);

}  // namespace

BENCHMARK_MAIN();
