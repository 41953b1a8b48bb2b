// A 5 MB table page opened as the browser opens it: 24,000 rows of eight cells, each with a
// short text and some with a link, loaded by its file: URL in an 800 by 600 page (parsed with
// its elements styled, laid out from the heartbeat). The time is the reader's wait for the
// first rows: from the open until the first layout that fills the view has been drawn, while
// the rest of the page is still being parsed. Beside it: the whole load's time (load_s, the
// mean of the runs) and what the loaded page costs in memory: the growth of the process's
// resident size over the load, the page's nodes and layout boxes, that growth per node and
// per box, and what the process still holds once the page is closed (with the allocator's
// free memory given back to the system first, so only what is still allocated counts) beside
// the entries left in the shared pool of text layouts.
// The peer is libxml2's HTML parser (xmllint --html, Debian package libxml2-utils) building the
// same page's tree, timed by itself, with the peak resident size of its process. Last, the wait
// and the memory are set against fixed figures of two browsers on the same page.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodePainter.h"
#include "document/layout/TextLayoutObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 24000;
constexpr int kColumns = 8;
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

const std::string& PagePath() {
    static const std::string path = [] {
        const std::string file = "/tmp/tolm-big-table-bench.html";
        std::ofstream out(file, std::ios::binary);
        out << "<html><head><title>A big table</title></head><body><table border=1>\n";
        for (int r = 0; r < kRows; ++r) {
            out << "<tr>";
            for (int c = 0; c < kColumns; ++c) {
                if (c == 0)
                    out << "<td><a href=\"row" << r << ".html\">Row " << r << "</a>";
                else
                    out << "<td align=right>" << r * kColumns + c << " items";
            }
            out << "\n";
        }
        out << "</table></body></html>\n";
        return file;
    }();
    return path;
}

// The process's resident size in bytes.
double ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The first load's growth of the resident size, in MB, for the aims printed at the end.
double sGrownMB = 0;

void BM_Ours_FirstRows(benchmark::State& state) {
    GrafPort canvas(kWidth, kHeight);
    double grown = 0;
    double kept = 0;
    double loaded = 0;
    long nodes = 0, boxes = 0;
    for (auto _ : state) {
        const double before = ResidentBytes();
        const auto opened = std::chrono::steady_clock::now();
        auto page = std::make_unique<HeadlessPage>(kWidth, kHeight);
        Document& document = page->GetDocument();
        std::string failure;
        if (!page->Start(("file://" + PagePath()).c_str(), failure)) {
            state.SkipWithError(("the page did not open: " + failure).c_str());
            return;
        }
        // The first rows: a layout has reached below the view (or the whole page is in).
        HeadlessPage::PumpUntil(
            [&] {
                SInt32 width = 0, height = 0;
                document.GetDocumentSize(width, height);
                return height >= kHeight || document.IsLoadComplete();
            },
            300);
        {
            StPortSaver saver;
            SetPort(&canvas);
            Rect update{0, 0, kHeight, kWidth};
            if (Node* root = document.GetRootNode()) NodePainter::Draw(root, update);
        }
        state.PauseTiming();
        if (!page->Finish(300, failure)) {
            state.SkipWithError(("the page did not load: " + failure).c_str());
            return;
        }
        loaded += std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
        Node* root = document.GetRootNode();
        // The first load's growth: later ones reuse what the one before gave back.
        grown = std::max(grown, ResidentBytes() - before);
        nodes = boxes = 0;
        NodeIterator walk(root, nullptr);
        for (Node* n = root; n != nullptr; n = walk.GetNext()) {
            ++nodes;
            if (LayoutObject::Of(n) != nullptr) ++boxes;
        }
        page.reset();
        malloc_trim(0);
        kept = std::max(kept, ResidentBytes() - before);
        state.ResumeTiming();
    }
    state.counters["load_s"] = loaded / double(std::max<int64_t>(state.iterations(), 1));
    sGrownMB = grown / 1e6;
    state.counters["nodes"] = double(nodes);
    state.counters["boxes"] = double(boxes);
    state.counters["MB"] = grown / 1e6;
    state.counters["bytes_per_node"] = nodes > 0 ? grown / double(nodes) : 0;
    state.counters["bytes_per_box"] = boxes > 0 ? grown / double(boxes) : 0;
    state.counters["MB_after_close"] = kept / 1e6;
    state.counters["pool_entries_after_close"] = double(TextLayoutCache::Shared().GetCapacity());
}
BENCHMARK(BM_Ours_FirstRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// xmllint prints "Parsing took N ms"; GNU time (Debian package time) prints its peak resident
// size (a child's own accounting would count the benchmark it was forked from).
void BM_Peer_XmllintParse(benchmark::State& state) {
    const std::string command = "/usr/bin/time -f 'peak %M' xmllint --html --noout --timing '" + PagePath() + "' 2>&1";
    double peakKB = 0;
    for (auto _ : state) {
        FILE* peer = popen(command.c_str(), "r");
        double milliseconds = -1;
        char line[4096];
        while (peer && std::fgets(line, sizeof line, peer)) {
            double taken = 0;
            if (std::sscanf(line, "Parsing took %lf ms", &taken) == 1) milliseconds = taken;
            if (std::sscanf(line, "peak %lf", &taken) == 1) peakKB = std::max(peakKB, taken);
        }
        if (peer) pclose(peer);
        if (milliseconds < 0) {
            state.SkipWithError(
                "the peer (xmllint --html, Debian packages libxml2-utils and time) did not time its parse");
            return;
        }
        state.SetIterationTime(milliseconds / 1000.0);
    }
    state.counters["peak_MB"] = peakKB * 1024.0 / 1e6;
}
BENCHMARK(BM_Peer_XmllintParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("first rows of a 5 MB table page", "BM_Ours_FirstRows", "BM_Peer_XmllintParse",
                            "xmllint --html's parse of the same page");
        // The aim is to come ahead of two browsers on such a page in both the wait and the memory.
        // Their figures are fixed ones, measured on this machine when the aim was set; neither
        // runs here (bench/table-page-peer.py runs Dillo beside this benchmark).
        const double firstRows = reporter.TimeOf("BM_Ours_FirstRows") / 1000.0;
        struct Browser {
            const char* name;
            double seconds, megabytes;
        };
        for (const Browser& browser : {Browser{"NetSurf", 7.1, 632}, Browser{"Dillo", 1.5, 199}})
            if (firstRows > 0 && sGrownMB > 0)
                std::printf(
                    "aim, ahead of %s's fixed %.1f s and %.0f MB: first rows %.2fx its time, memory %.2fx "
                    "(%s)\n",
                    browser.name, browser.seconds, browser.megabytes, firstRows / browser.seconds,
                    sGrownMB / browser.megabytes,
                    firstRows < browser.seconds && sGrownMB < browser.megabytes ? "met" : "not met");
    });
}
