// Layout of deeply nested markup: a nest of div elements (the parser keeps the first levels
// nested and the rest as a long run of empty sibling blocks that margins collapse through)
// and a nest of CSS tables, each level a table with a span and the next table in its
// anonymous cell. Each page is loaded once as the browser loads it (headless, from its
// bytes); the clock runs over laying the whole page out again. The figures at the end give
// how our time grows from the small page to the large one of each kind (8x is linear) and
// the ratio to the peer, WeasyPrint's layout (Debian package weasyprint) of the same markup,
// run by bench/layout-peer.py.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Kind { kDivs, kTables };

std::string Markup(Kind kind, int levels) {
    std::string html;
    if (kind == Kind::kTables) html = "<html><head><style>div { display: table }</style></head><body>";
    else html = "<html><body>";
    const std::string level = kind == Kind::kTables ? "<div><span>a</span>" : "<div>";
    for (int i = 0; i < levels; ++i) html += level;
    return html + "x</body></html>";
}

// One loaded page per kind and depth, kept for the runs.
HeadlessPage* Loaded(Kind kind, int levels, benchmark::State& state) {
    static std::map<std::pair<Kind, int>, std::unique_ptr<HeadlessPage>> pages;
    auto& page = pages[{kind, levels}];
    if (!page) {
        page = std::make_unique<HeadlessPage>(800, 600);
        const std::string html = Markup(kind, levels);
        std::string failure;
        if (!page->LoadBytes("file:///tmp/tolm-deep-nest-bench.html", "text/html", "utf-8",
                             std::vector<char>(html.begin(), html.end()), 600, failure)) {
            state.SkipWithError(failure.c_str());
            page.reset();
            return nullptr;
        }
    }
    return page.get();
}

void Ours(benchmark::State& state, Kind kind, int levels) {
    HeadlessPage* page = Loaded(kind, levels, state);
    if (!page) return;
    LayoutObject* root = LayoutObject::Of(page->GetDocument().GetRootNode());
    if (!root) {
        state.SkipWithError("the page has no layout box");
        return;
    }
    for (auto _ : state) {
        root->SetLayoutedChilds(false, true);
        root->Layout(false);
    }
    state.counters["height"] = double(root->ContentHeight());
}

void Peer(benchmark::State& state, Kind kind, int levels) {
    const std::string file = "/tmp/tolm-deep-nest-bench-" + std::to_string(levels) +
                             (kind == Kind::kTables ? "-tables" : "-divs") + ".html";
    std::ofstream(file) << Markup(kind, levels);
    const std::string command = "/usr/bin/python3 " TOLM_BENCH_DIR "/layout-peer.py " + file;
    TimeSelfTimingPeer(state, command, "the peer (bench/layout-peer.py, Debian package weasyprint) did not run");
}

void BM_Divs2000(benchmark::State& state) { Ours(state, Kind::kDivs, 2000); }
void BM_Divs16000(benchmark::State& state) { Ours(state, Kind::kDivs, 16000); }
void BM_PeerDivs2000(benchmark::State& state) { Peer(state, Kind::kDivs, 2000); }
void BM_Tables75(benchmark::State& state) { Ours(state, Kind::kTables, 75); }
void BM_Tables600(benchmark::State& state) { Ours(state, Kind::kTables, 600); }
void BM_Tables150(benchmark::State& state) { Ours(state, Kind::kTables, 150); }
void BM_PeerTables150(benchmark::State& state) { Peer(state, Kind::kTables, 150); }

}  // namespace

BENCHMARK(BM_Divs2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Divs16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerDivs2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Tables75)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tables600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tables150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerTables150)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("16,000 nested divs against 2,000", "BM_Divs16000", "BM_Divs2000",
                            "the time (8x is linear)");
        reporter.PrintRatio("600 nested CSS tables against 75", "BM_Tables600", "BM_Tables75",
                            "the time (8x is linear)");
        reporter.PrintRatio("2,000 nested divs against WeasyPrint", "BM_Divs2000", "BM_PeerDivs2000");
        reporter.PrintRatio("150 nested CSS tables against WeasyPrint", "BM_Tables150", "BM_PeerTables150");
    });
}
