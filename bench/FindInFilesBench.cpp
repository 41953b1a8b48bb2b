// Find in files over the HTML documentation the system keeps (/usr/share/doc/*/html, every
// file of those folders and their sub-folders): the find-in-files window's whole search for one
// word, any case, with the result page written (titles and excerpts of the hits), beside
// "grep -rli" over the same folders, which only lists the files that hold the word.
//
// Run: bench_FindInFilesBench [--benchmark_filter=…]; TOLM_FIND_BENCH_WORD sets the word.
// Last figures (11 folders, 329 files, 5.4 MB; "recursive"; machine load ~30): 41 ms against
// grep's 63 ms (its start included), 0.65x.

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "browser/controls/ControlClasses.h"
#include "browser/find/FindTargets.h"
#include "browser/find/SearchProgressWindow.h"
#include "document/controller/Find.h"
#include "foundation/FSSpecList.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/files/FSSpec.h"

namespace {

namespace fs = std::filesystem;

const std::string& Word() {
    static const std::string word = getenv("TOLM_FIND_BENCH_WORD") ? getenv("TOLM_FIND_BENCH_WORD") : "recursive";
    return word;
}

// The documentation folders, in name order.
const std::vector<std::string>& Folders() {
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& package : fs::directory_iterator("/usr/share/doc", error))
            if (fs::is_directory(package.path() / "html", error)) found.push_back((package.path() / "html").string());
        std::sort(found.begin(), found.end());
        return found;
    }();
    return folders;
}

const std::string& Profile() {
    static const std::string profile = [] {
        char pattern[] = "/tmp/tolm-bench-find-XXXXXX";
        std::string made = mkdtemp(pattern) ? pattern : "/tmp";
        setenv("TOLM_PROFILE", made.c_str(), 1);
        std::atexit([] {
            if (const char* path = getenv("TOLM_PROFILE"); path && std::string(path) != "/tmp")
                std::filesystem::remove_all(path);
        });
        return made;
    }();
    return profile;
}

void SetUp() {
    static bool done = [] {
        Profile();
        SetDisplay(std::make_unique<HeadlessDisplay>());
        RegisterInterfaceClasses();
        Preferences::sPaths.RemoveAll();
        for (const std::string& folder : Folders()) {
            const FSSpec spec(folder);
            Preferences::sPaths.Add(&spec);
        }
        Preferences::sSearchKeyword[0] = UInt8(Word().size());
        std::memcpy(Preferences::sSearchKeyword + 1, Word().data(), Word().size());
        Preferences::sSearchKeywordAND[0] = Preferences::sSearchKeywordNOT[0] = 0;
        Preferences::sSearchCase = 0;
        return true;
    }();
    (void)done;
}

void BM_FindInFiles(benchmark::State& state) {
    SetUp();
    if (Folders().empty()) {
        state.SkipWithError("no /usr/share/doc/*/html folders");
        return;
    }
    FSSpec results;
    if (!Find::GetSearchResultFile(0, results)) {
        state.SkipWithError("no result file");
        return;
    }
    for (auto _ : state) {
        SearchProgressWindow* window =
            FindTargets::NewSearchWindow(results, SearchProgressWindow::kSourceFolders, nullptr);
        if (!window) {
            state.SkipWithError("the window did not open");
            return;
        }
        window->StopIdling();
        while (!window->SearchPath()) {}
        benchmark::DoNotOptimize(window->HasHits());
        delete window;  // finishes the result page
    }
}
BENCHMARK(BM_FindInFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepRli(benchmark::State& state) {
    SetUp();
    std::string command = "grep -rli -e '" + Word() + "'";
    for (const std::string& folder : Folders()) command += " '" + folder + "'";
    command += " > /dev/null";
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            state.SkipWithError("grep did not run");
            return;
        }
    }
}
BENCHMARK(BM_GrepRli)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        std::printf("%zu documentation folders, word \"%s\"\n", Folders().size(), Word().c_str());
        reporter.PrintRatio("find in files / grep -rli", "BM_FindInFiles", "BM_GrepRli");
    });
}
