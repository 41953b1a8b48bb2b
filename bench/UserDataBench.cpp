// How long the user's stores take to load and save: a bookmark file of 10,000 bookmarks in
// 100 folders (with dates, schedules and descriptions) and a history of 30,000 visits over two
// weeks. Peers doing the same job in the same run: xmllint reading (and writing back) the
// same bookmark HTML, and Python reading the same history records with struct.

#include <benchmark/benchmark.h>

#include "foundation/settings/Preferences.h"
#include "net/url/URLText.h"
#include "platform/files/Files.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/Clock.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/bookmarks/HotlistSaver.h"
#include "userdata/history/GlobalHistory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Times loading and saving of the bookmark and history stores, with outside programs reading the
// same bytes. BookmarkFile() and HistoryFile() each fill a store once, write it to a string and
// keep that for later benchmarks. Both run Profile() first, which points the process at a
// temporary profile and keychain before a store is used. The stores are static state shared by the
// benchmarks, so each one clears its store before reading into it.
const std::string& Profile() {
    static const std::string profile = [] {
        char pattern[] = "/tmp/tolm-bench-userdata-XXXXXX";
        std::string made = mkdtemp(pattern) ? pattern : "/tmp";
        setenv("TOLM_PROFILE", made.c_str(), 1);
        Keychain::SetFilePath(made + "/keychain");
        std::atexit([] {
            // The handler looks the path up again because atexit takes a plain function, which can
            // capture nothing. If mkdtemp failed the profile is /tmp itself, which must not be
            // deleted.
            if (const char* path = getenv("TOLM_PROFILE"); path && std::string(path) != "/tmp")
                std::filesystem::remove_all(path);
        });
        return made;
    }();
    return profile;
}

// The temporary stream is destroyed at the end of the statement, so the file is closed before a
// peer process is started on it.
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

const std::string& BookmarkFile() {
    static const std::string bytes = [] {
        Profile();
        Preferences::sHotlistCheck = 3;
        for (int f = 0; f < 100; ++f) {
            HotlistEntry* folder = GlobalHotlist::Add(nullptr, -1, nullptr,
                                                      urltext::FromUTF8("Folder " + std::to_string(f)), nullptr, false);
            for (int b = 0; b < 100; ++b) {
                // Numbers run through all folders, so no two addresses are equal: folder 3,
                // bookmark 7 gives 307.
                const std::string n = std::to_string(f * 100 + b);
                HotlistEntry* item =
                    GlobalHotlist::Add(folder, -1, ("https://site" + n + ".example/path/page?id=" + n).c_str(),
                                       urltext::FromUTF8("Page number " + n + " & more"), nullptr, false);
                // Within a folder each bookmark is added a day earlier and modified an hour
                // earlier than the one before it. Bookmark 99 was added 99 days ago and modified
                // 99 hours ago, so no modification precedes its adding.
                item->addDate = GetDateTime64() - 86400 * b;
                item->lastModified = GetDateTime64() - 3600 * b;
                item->flags = 0x34000007;
                // Every fifth bookmark has a description, 20 in a folder and 2,000 in all.
                if (b % 5 == 0) item->comment = u"A description of the page, long enough to be typical.";
            }
        }
        // The text has to be taken before Finalize(), the call the benchmarks also use to clear
        // the list ahead of a Read().
        std::string file = GlobalHotlist::Write(nullptr);
        GlobalHotlist::Finalize();
        GlobalHotlist::sSaver.StopIdling();
        return file;
    }();
    return bytes;
}

void LoadBookmarks10000(benchmark::State& state) {
    const std::string& file = BookmarkFile();
    for (auto _ : state) {
        // Clearing is part of the measured time, as the previous round's list has to go before the
        // file is read again.
        GlobalHotlist::Finalize();
        GlobalHotlist::Read(file, false, nullptr);
        benchmark::DoNotOptimize(GlobalHotlist::Count(nullptr));
    }
    GlobalHotlist::Finalize();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(LoadBookmarks10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void SaveBookmarks10000(benchmark::State& state) {
    const std::string& file = BookmarkFile();
    GlobalHotlist::Finalize();
    // Read once outside the loop, so only the saving is timed. Every round writes to the same
    // target.
    GlobalHotlist::Read(file, false, nullptr);
    const FSSpec target(Profile() + "/saved.html");
    for (auto _ : state)
        if (GlobalHotlist::Save(target, nullptr) != noErr)
            state.SkipWithError("the bookmark file could not be written");
    GlobalHotlist::Finalize();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(SaveBookmarks10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void XmllintReadBookmarks10000(benchmark::State& state) {
    const std::string path = Profile() + "/peer.html";
    WriteBytes(path, BookmarkFile());
    const std::string command = "xmllint --html --noout " + path + " 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) == -1) state.SkipWithError("xmllint could not be started");
}
BENCHMARK(XmllintReadBookmarks10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void XmllintReadAndWriteBookmarks10000(benchmark::State& state) {
    const std::string path = Profile() + "/peer.html";
    WriteBytes(path, BookmarkFile());
    // The result goes to a second file, so the input stays the same for every round.
    const std::string command = "xmllint --html --output " + Profile() + "/peer-out.html " + path + " 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) == -1) state.SkipWithError("xmllint could not be started");
}
// Wall-clock time is needed because the work happens in a child process, whose processor time is
// not counted in the benchmark's own thread.
BENCHMARK(XmllintReadAndWriteBookmarks10000)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& HistoryFile() {
    static const std::string bytes = [] {
        Profile();
        GlobalHistory::Initialize();
        GlobalHistory::sMaxCount = 30000;
        GlobalHistory::sTimeLastSaved = GetDateTime64();
        // Taken once, so the spacing of the visits does not depend on how long the filling takes.
        const SInt64 now = GetDateTime64();
        for (int i = 0; i < 30000; ++i) {
            const std::string n = std::to_string(i);
            // Visits are added oldest first, 40 seconds apart: the first lies 1,200,000 seconds
            // back, nearly 14 days, and the last 40 seconds. Hosts repeat after 700 entries, but
            // the article number keeps every address distinct; entry 1500 is on site100.
            GlobalHistory::Add("https://www.site" + std::to_string(i % 700) + ".example/articles/" + n + "?ref=home",
                               urltext::FromUTF8("Article " + n + " \xE2\x80\x94 a page title of usual length"),
                               now - SInt64(30000 - i) * 40, false);
        }
        return GlobalHistory::Write();
    }();
    return bytes;
}

void LoadHistory30000(benchmark::State& state) {
    const std::string& file = HistoryFile();
    for (auto _ : state) {
        // Needed in the first round too, since HistoryFile() leaves its 30,000 visits in the
        // store.
        GlobalHistory::RemoveAll();
        GlobalHistory::sMaxCount = 30000;
        GlobalHistory::Read(file);
        benchmark::DoNotOptimize(GlobalHistory::Count(nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(LoadHistory30000)->Unit(benchmark::kMillisecond)->UseRealTime();

void SaveHistory30000(benchmark::State& state) {
    const std::string& file = HistoryFile();
    GlobalHistory::RemoveAll();
    GlobalHistory::sMaxCount = 30000;
    GlobalHistory::Read(file);
    for (auto _ : state) {
        // Set anew before each Save(), so that every round starts from a history marked as
        // changed, whatever the previous save left in the flag.
        GlobalHistory::sModified = true;
        if (GlobalHistory::Save() != noErr) state.SkipWithError("the history file could not be written");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(SaveHistory30000)->Unit(benchmark::kMillisecond)->UseRealTime();

void PythonReadHistory30000(benchmark::State& state) {
    const std::string path = Profile() + "/peer-history";
    WriteBytes(path, HistoryFile());
    const std::string script = Profile() + "/read-history.py";
    // The script walks the records: two big-endian 32-bit numbers, the second being the address
    // length, then the address, a 32-bit title length and the title. A 40-byte address with a
    // 50-byte title thus takes 102 bytes. Only the title is decoded. The interpreter's start
    // counts in the time.
    WriteBytes(script,
               "import struct,sys\n"
               "d=open(sys.argv[1],'rb').read();i=0;n=0\n"
               "while i+8<=len(d):\n"
               " t,l=struct.unpack_from('>II',d,i);i+=8;u=d[i:i+l];i+=l\n"
               " (k,)=struct.unpack_from('>I',d,i);i+=4;s=d[i:i+k].decode('utf-8','replace');i+=k;n+=1\n");
    const std::string command = "python3 " + script + " " + path;
    for (auto _ : state)
        if (std::system(command.c_str()) == -1) state.SkipWithError("python3 could not be started");
}
BENCHMARK(PythonReadHistory30000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
