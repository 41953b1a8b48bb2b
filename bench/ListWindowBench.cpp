// The list windows on large stores: the bookmark window opening on 100,000 bookmarks (one flat
// folder, so every one is a row), sorting them by title and searching for the last one; the
// history window opening on 100,000 visits over fourteen days (every day open) and searching;
// and the time to draw one scroll step (three lines) of each. The peer is buku, another
// bookmark tool, importing the same bookmark file into a fresh database and searching it.
//
// Run: bench_ListWindowBench (the buku runs take a while: they run once).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/RatioReporter.h"
#include "browser/controls/ControlClasses.h"
#include "browser/toolbars/CStatusPanel.h"
#include "foundation/settings/Preferences.h"
#include "net/url/URLText.h"
#include "platform/display/Display.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LCommander.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/URegistrar.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/bookmarks/HotlistSaver.h"
#include "userdata/history/GlobalHistory.h"
#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/HistoryWindow.h"
#include "userdata/listwindows/HotlistWindow.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

constexpr int kBookmarks = 100000;
constexpr int kVisits = 100000;

const std::string& Profile() {
    static const std::string profile = [] {
        char pattern[] = "/tmp/tolm-bench-lists-XXXXXX";
        std::string made = mkdtemp(pattern) ? pattern : "/tmp";
        setenv("TOLM_PROFILE", made.c_str(), 1);
        Keychain::SetFilePath(made + "/keychain");
        std::atexit([] {
            if (const char* path = getenv("TOLM_PROFILE"); path && std::string(path) != "/tmp")
                std::filesystem::remove_all(path);
        });
        return made;
    }();
    return profile;
}

void SetUpInterface() {
    static bool done = [] {
        Profile();
        SetDisplay(std::make_unique<HeadlessDisplay>());
        RegisterInterfaceClasses();
        RegisterStatusPanelClasses();
        RegisterListWindows();
        return true;
    }();
    (void)done;
}

// The bookmarks, and the same store as a bookmark file for the peer.
const std::string& BookmarkFile() {
    static const std::string path = [] {
        SetUpInterface();
        GlobalHotlist::Finalize();
        for (int b = 0; b < kBookmarks; ++b) {
            const std::string n = std::to_string((b * 7919) % kBookmarks);  // titles not in order
            GlobalHotlist::Add(nullptr, -1, ("https://site" + n + ".example/page?id=" + n).c_str(),
                               urltext::FromUTF8("Page number " + n), nullptr, false);
        }
        GlobalHotlist::sSaver.StopIdling();
        const std::string file = Profile() + "/bookmarks-100000.html";
        (void)GlobalHotlist::Save(FSSpec(file.c_str()), nullptr);
        return file;
    }();
    return path;
}

void FillHistory() {
    static bool done = [] {
        SetUpInterface();
        GlobalHistory::Initialize();
        GlobalHistory::sMaxCount = kVisits + 10;
        const SInt64 now = GetDateTime64();
        for (int v = 0; v < kVisits; ++v) {
            const std::string n = std::to_string(v);
            GlobalHistory::Add("https://visit" + n + ".example/", urltext::FromUTF8("Visited page " + n),
                               now - SInt64(kVisits - v) * 12, false);
        }
        GlobalHistory::sOpen.fill(true);
        GlobalHistory::sTimeLastSaved = GetDateTime64();
        return true;
    }();
    (void)done;
}

CListWindow* OpenList(SInt16 inID) { return dynamic_cast<CListWindow*>(UReanimator::CreateWindow(inID, nullptr)); }

void SetSearch(const char* inWords) {
    const size_t n = std::strlen(inWords);
    Preferences::sSearchKeyword[0] = UInt8(n);
    std::memcpy(Preferences::sSearchKeyword + 1, inWords, n);
}

void BM_BookmarkWindowOpen(benchmark::State& state) {
    BookmarkFile();
    for (auto _ : state) {
        CListWindow* window = OpenList(kHotlistWindowID);
        benchmark::DoNotOptimize(window->GetTable()->CountRows());
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BookmarkWindowOpen)->Unit(benchmark::kMillisecond);

void BM_BookmarkWindowSortByTitle(benchmark::State& state) {
    BookmarkFile();
    CListWindow* window = OpenList(kHotlistWindowID);
    for (auto _ : state) {
        state.PauseTiming();
        window->GetListData()->SortByIndex(nullptr, 1);  // by address first: the titles out of order
        state.ResumeTiming();
        SInt32 position = 1;  // the title column
        window->ListenToMessage(msg_ListSort, &position);
    }
    delete window;
}
BENCHMARK(BM_BookmarkWindowSortByTitle)->Unit(benchmark::kMillisecond);

void BM_BookmarkWindowSearch(benchmark::State& state) {
    BookmarkFile();
    CListWindow* window = OpenList(kHotlistWindowID);
    window->GetListData()->SortByIndex(nullptr, 1);
    // The page whose address sorts last: the search walks every bookmark before it.
    const std::string last = GlobalHotlist::Get(nullptr, -1)->url;
    for (auto _ : state) {
        SetSearch(last.c_str());
        benchmark::DoNotOptimize(window->Search(false));
    }
    delete window;
}
BENCHMARK(BM_BookmarkWindowSearch)->Unit(benchmark::kMillisecond);

void ScrollSteps(benchmark::State& state, SInt16 inID) {
    CListWindow* window = OpenList(inID);
    window->Show();
    window->UpdatePort();
    CListOutlineTable* table = window->GetTable();
    SInt32 step = 0;
    for (auto _ : state) {
        // Three lines down (one wheel notch), drawn; back to the top after 500 steps.
        if (++step % 500 == 0) table->ScrollImageTo(0, 0, ERedraw::No);
        table->WheelMoved(Point{}, 0, kWheelStepPixels);
        window->UpdatePort();
    }
    delete window;
}

void BM_BookmarkWindowScrollStep(benchmark::State& state) {
    BookmarkFile();
    ScrollSteps(state, kHotlistWindowID);
}
BENCHMARK(BM_BookmarkWindowScrollStep)->Unit(benchmark::kMicrosecond);

void BM_HistoryWindowOpen(benchmark::State& state) {
    FillHistory();
    for (auto _ : state) {
        CListWindow* window = OpenList(kHistoryWindowID);
        benchmark::DoNotOptimize(window->GetTable()->CountRows());
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryWindowOpen)->Unit(benchmark::kMillisecond);

void BM_HistoryWindowSearch(benchmark::State& state) {
    FillHistory();
    CListWindow* window = OpenList(kHistoryWindowID);
    for (auto _ : state) {
        SetSearch("visit0.example");  // the oldest visit: the search walks them all
        benchmark::DoNotOptimize(window->Search(false));
    }
    delete window;
}
BENCHMARK(BM_HistoryWindowSearch)->Unit(benchmark::kMillisecond);

void BM_HistoryWindowScrollStep(benchmark::State& state) {
    FillHistory();
    ScrollSteps(state, kHistoryWindowID);
}
BENCHMARK(BM_HistoryWindowScrollStep)->Unit(benchmark::kMicrosecond);

// buku, timing itself: the file into a fresh database, then a search for the same address.
std::string BukuCommand(const std::string& inWork) {
    const std::string home = Profile() + "/buku";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return "python3 -c \"import subprocess,time,os;e=dict(os.environ,HOME='" + home + "',XDG_DATA_HOME='" + home +
           "');" + inWork + "\"";
}

void BM_PeerBukuImport(benchmark::State& state) {
    const std::string file = BookmarkFile();
    const std::string work =
        "t=time.time();subprocess.run(['buku','--nostdin','--import','" + file +
        "'],input=b'n\\\\n'*8,env=e,stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL,check=True);"
        "print(time.time()-t)";
    TimeSelfTimingPeer(state, BukuCommand(work), "buku did not run");
}
BENCHMARK(BM_PeerBukuImport)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeerBukuSearch(benchmark::State& state) {
    const std::string file = BookmarkFile();
    const std::string work =
        "subprocess.run(['buku','--nostdin','--import','" + file +
        "'],input=b'n\\\\n'*8,env=e,stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL,check=True);"
        "t=time.time();subprocess.run(['buku','--nostdin','-s','site1.example','-j'],env=e,"
        "stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);print(time.time()-t)";
    TimeSelfTimingPeer(state, BukuCommand(work), "buku did not run");
}
BENCHMARK(BM_PeerBukuSearch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& r) {
        r.PrintRatio("bookmark window open / buku import", "BM_BookmarkWindowOpen", "BM_PeerBukuImport");
        r.PrintRatio("bookmark window search / buku search", "BM_BookmarkWindowSearch", "BM_PeerBukuSearch");
    });
}
