// Layout of deeply nested markup: a nest of div elements (the parser keeps the first levels
// nested and the rest as a long run of empty sibling blocks that margins collapse through),
// a nest of CSS tables, each level a table with a span and the next table in its anonymous
// cell, and a nest of spans, each with a word, holding a long run of words in spans side by
// side in the innermost one. Each page is loaded once as the browser loads it (headless,
// from its bytes); the clock runs over laying the whole page out again. The figures at the
// end give how our time grows from the small page to the large one of each kind (8x is
// linear), how the span nest's time grows with its depth alone (1x: every text run reads its
// inherited style in constant time, 8x: it walks up to the root), and the ratio to the peer,
// WeasyPrint's layout (Debian package weasyprint) of the same markup, run by
// bench/layout-peer.py.
//
// Before the styles kept their inherited answers, laying out 5,000 spans 512 deep (tolm-dump
// --boxes, load ~40) took 2 minutes of CPU, nearly all in inherited reads walking to the
// root; since, 4.5 s, of which two thirds are the line-height walk of the text runs' extents.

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
#include <tuple>
#include <vector>

namespace {

enum class Kind { kDivs, kTables, kSpans };

// The words side by side in the innermost span of a span nest.
int gSpanSiblings = 20000;

std::string Markup(Kind kind, int levels) {
    std::string html;
    if (kind == Kind::kTables)
        html = "<html><head><style>div { display: table }</style></head><body>";
    else
        html = "<html><body>";
    if (kind == Kind::kSpans) {
        for (int i = 0; i < levels; ++i) html += "<span>a ";
        for (int i = 0; i < gSpanSiblings; ++i) html += "<span>b</span> ";
        return html + "</body></html>";
    }
    const std::string level = kind == Kind::kTables ? "<div><span>a</span>" : "<div>";
    for (int i = 0; i < levels; ++i) html += level;
    return html + "x</body></html>";
}

// One loaded page per kind and depth, kept for the runs.
HeadlessPage* Loaded(Kind kind, int levels, benchmark::State& state) {
    static std::map<std::tuple<Kind, int, int>, std::unique_ptr<HeadlessPage>> pages;
    auto& page = pages[{kind, levels, kind == Kind::kSpans ? gSpanSiblings : 0}];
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
                             (kind == Kind::kTables  ? "-tables"
                              : kind == Kind::kSpans ? "-spans"
                                                     : "-divs") +
                             ".html";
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
void BM_Spans64(benchmark::State& state) { Ours(state, Kind::kSpans, 64); }
void BM_Spans512(benchmark::State& state) { Ours(state, Kind::kSpans, 512); }
// The peer takes minutes over a deep span nest: it and we lay out 2,000 words 64 deep.
void Spans64Small(benchmark::State& state, bool peer) {
    gSpanSiblings = 2000;
    if (peer)
        Peer(state, Kind::kSpans, 64);
    else
        Ours(state, Kind::kSpans, 64);
    gSpanSiblings = 20000;
}
void BM_SmallSpans64(benchmark::State& state) { Spans64Small(state, false); }
void BM_PeerSmallSpans64(benchmark::State& state) { Spans64Small(state, true); }

}  // namespace

BENCHMARK(BM_Divs2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Divs16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerDivs2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Tables75)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tables600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tables150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerTables150)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Spans64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spans512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallSpans64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSmallSpans64)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("16,000 nested divs against 2,000", "BM_Divs16000", "BM_Divs2000",
                            "the time (8x is linear)");
        reporter.PrintRatio("600 nested CSS tables against 75", "BM_Tables600", "BM_Tables75",
                            "the time (8x is linear)");
        reporter.PrintRatio("2,000 nested divs against WeasyPrint", "BM_Divs2000", "BM_PeerDivs2000");
        reporter.PrintRatio("150 nested CSS tables against WeasyPrint", "BM_Tables150", "BM_PeerTables150");
        reporter.PrintRatio("20,000 spans 512 deep against 64 deep", "BM_Spans512", "BM_Spans64",
                            "the time (1x: the depth costs nothing)");
        reporter.PrintRatio("2,000 spans 64 deep against WeasyPrint", "BM_SmallSpans64", "BM_PeerSmallSpans64");
    });
}
