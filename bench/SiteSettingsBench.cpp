// How fast the site settings answer: 10^6 page URLs asked for their script settings against
// 1,000 references in 10 configurations (literal hosts, wildcard hosts, paths and the
// recorded-cookie form), half of the URLs matching nothing, so that every reference is walked.
// No Debian tool answers per-site settings from an ordered list of wildcard patterns, so the
// figures are absolute: the time per URL is the counter to watch.

#include <benchmark/benchmark.h>

#include "foundation/settings/Preferences.h"
#include "prefs/GlobalFilterManager.h"

#include <string>
#include <vector>

namespace {

void BuildStore() {
    GlobalFilterManager::Finalize();
    for (int c = 0; c < 10; ++c) {
        Configuration* config =
            GlobalFilterManager::AddConfig(("set " + std::to_string(c)).c_str(), nullptr, nullptr, 256, 2, 0, 1);
        GlobalFilterManager::SetPrefsPanelEnabled(config, GlobalFilterManager::kScript, true);
        for (int r = 0; r < 100; ++r) {
            const int n = c * 100 + r;
            std::string pattern;
            switch (n % 4) {
                case 0: pattern = "http*://www.site" + std::to_string(n) + ".example"; break;
                case 1: pattern = "http://*.net" + std::to_string(n) + ".org/news"; break;
                case 2: pattern = "https://shop" + std::to_string(n) + ".example/cart/*"; break;
                default:
                    pattern = GlobalFilterManager::CookieHostPattern(("host" + std::to_string(n) + ".example").c_str());
            }
            GlobalFilterManager::AddURLRef(config, GlobalFilterManager::kScript, pattern.c_str(), true);
        }
    }
}

std::vector<std::string> MakeURLs(size_t count) {
    std::vector<std::string> urls;
    urls.reserve(count);
    UInt32 seed = 7;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1664525 + 1013904223;
        const int n = int((seed >> 8) % 1000);
        switch ((seed >> 4) % 8) {
            case 0: urls.push_back("http://www.site" + std::to_string(n) + ".example/index.html"); break;
            case 1: urls.push_back("http://a.net" + std::to_string(n) + ".org/news/today?x=1"); break;
            case 2: urls.push_back("https://shop" + std::to_string(n) + ".example/cart/item/42"); break;
            case 3: urls.push_back("https://www.host" + std::to_string(n) + ".example/login"); break;
            default: urls.push_back("https://unknown" + std::to_string(n) + ".example/some/long/path/page.html");
        }
    }
    return urls;
}

void BM_ScriptAnswers(benchmark::State& state) {
    BuildStore();
    const std::vector<std::string> urls = MakeURLs(size_t(state.range(0)));
    size_t noScripts = 0;
    for (auto _ : state) {
        for (const std::string& url : urls) {
            PrefsScript script;
            GlobalFilterManager::GetPreferences(url.c_str(), script);
            noScripts += script.mRunScripts == 0;
        }
    }
    benchmark::DoNotOptimize(noScripts);
    state.counters["urls"] = double(urls.size());
    state.counters["per_url"] = benchmark::Counter(
        double(urls.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    GlobalFilterManager::Finalize();
}

}  // namespace

BENCHMARK(BM_ScriptAnswers)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
