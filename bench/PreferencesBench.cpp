// How long the settings store takes to read and write a full settings file: every key, with
// lists of the sizes a long-used profile reaches. The goal is a load under 10 ms.

#include <benchmark/benchmark.h>

#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/FSSpec.h"
#include "platform/services/Keychain.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A profile of its own, filled once: 200 form strings, 20 search engines, 30 credentials,
// 50 keywords, 40 plug-ins, 150 root certificates.
const std::string& FullFile() {
    // Built on the first call and kept, so both benchmarks work from the same bytes and the
    // filling stays outside their timed loops.
    static const std::string bytes = [] {
        char pattern[] = "/tmp/tolm-bench-prefs-XXXXXX";
        // mkdtemp writes the made name into pattern and gives null on failure, when /tmp itself
        // serves. The exit handler therefore spares /tmp. The name is static so that the
        // captureless handler can reach it, and as the handler is registered after it is built, it
        // runs before the name is destroyed.
        static const std::string profile = mkdtemp(pattern) ? pattern : "/tmp";
        std::atexit([] {
            if (profile != "/tmp") std::filesystem::remove_all(profile);
        });
        setenv("TOLM_PROFILE", profile.c_str(), 1);
        Keychain::SetFilePath(profile + "/keychain");
        Preferences::Initialize();
        for (int i = 0; i < 200; ++i) {
            Preferences::sFormStrings.Add(("form value " + std::to_string(i)).c_str());
            Preferences::sFormGeneralStrings.Add(("general " + std::to_string(i)).c_str());
        }
        // Emptied first, so that the list holds only the engines added here: three strings each,
        // 60 for the 20 engines.
        Preferences::sInternetSearch.RemoveAll();
        for (int i = 0; i < 20; ++i) {
            Preferences::sInternetSearch.Add(("Engine " + std::to_string(i)).c_str());
            Preferences::sInternetSearch.Add(("https://search" + std::to_string(i) + ".example/?q=").c_str());
            Preferences::sInternetSearch.Add("");
        }
        // Three strings to a credential as well: host with port, user and password parted by
        // newlines, then the realm, 90 strings in all.
        for (int i = 0; i < 30; ++i) {
            Preferences::sInternetAuth.Add(("host" + std::to_string(i) + ".example:8080").c_str());
            Preferences::sInternetAuth.Add(("user\npassword" + std::to_string(i) + "\n").c_str());
            Preferences::sInternetAuth.Add("Realm");
        }
        for (int i = 0; i < 50; ++i) Preferences::sSearchEngineKeywords.Add(("keyword " + std::to_string(i)).c_str());
        for (int i = 0; i < 40; ++i) Preferences::sPlugins.Add(("Plugin" + std::to_string(i) + ".so1101").c_str());
        Preferences::sBuiltInRootCertTrust.assign(150, 1);
        // The folder is made before the FSSpec names it; the loop adds this one folder ten times.
        std::filesystem::create_directories(profile + "/sheets");
        FSSpec sheets(profile + "/sheets");
        for (int i = 0; i < 10; ++i) Preferences::sCSSPaths.Add(&sheets);
        return Preferences::SaveToBytes();
    }();
    return bytes;
}

void BM_LoadFullSettingsFile(benchmark::State& state) {
    const std::string& bytes = FullFile();
    for (auto _ : state) {
        // Inside the timed loop, so each figure is one Finalize plus one load.
        Preferences::Finalize();
        Preferences::LoadFromBytes(bytes);
        benchmark::DoNotOptimize(Preferences::sInternetAuth.Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LoadFullSettingsFile)->Unit(benchmark::kMillisecond);

void BM_SaveFullSettingsFile(benchmark::State& state) {
    // The store is loaded before the loop, so only SaveToBytes is timed.
    Preferences::Finalize();
    Preferences::LoadFromBytes(FullFile());
    for (auto _ : state) benchmark::DoNotOptimize(Preferences::SaveToBytes());
}
BENCHMARK(BM_SaveFullSettingsFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
