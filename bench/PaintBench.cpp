// Drawing a long page: 1,000 paragraphs with borders, backgrounds and text, laid out once in
// an 800-pixel view and drawn whole in 800 by 600 tiles, as a window scrolled through the page
// draws it. The peer is WeasyPrint (Debian package weasyprint) drawing the same laid-out page
// to PDF, run by bench/paint-peer.py; the figure at the end gives our time over the peer's.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodePainter.h"
#include "document/tree/Node.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

std::string LongPage(int paragraphs) {
    std::string html =
        "<html><head><style>"
        "body { margin: 8px; background: #f4f4ff }"
        "p { border: 2px solid #4060a0; background: #ffffe0; padding: 4px; margin: 6px 0 }"
        "p.dash { border-style: dashed; background: #e0ffe0 }"
        "em { background: #ffd0d0; text-decoration: underline }"
        "</style></head><body>";
    for (int i = 0; i < paragraphs; ++i)
        html += std::string("<p") + (i % 3 == 0 ? " class=dash" : "") + ">Paragraph " + std::to_string(i) +
                " has <em>some marked words</em> and enough plain text to fill a line or two of the page "
                "at its usual width, as a page of prose would.</p>";
    return html + "</body></html>";
}

struct LaidOutPage {
    std::unique_ptr<HeadlessPage> page;
    std::string file;
    Node* root = nullptr;
    int32_t height = 0;
};

// Loaded once, as the browser loads it, and kept for every run.
LaidOutPage& Page() {
    static LaidOutPage made = [] {
        LaidOutPage p;
        p.file = std::string(P_tmpdir) + "/tolm-paint-bench.html";
        std::ofstream(p.file) << LongPage(1000);
        p.page = std::make_unique<HeadlessPage>(kWidth, kHeight);
        std::string failure;
        if (!p.page->Load(("file://localhost" + p.file).c_str(), 120, failure)) {
            std::fprintf(stderr, "PaintBench: %s\n", failure.c_str());
            std::abort();
        }
        p.root = p.page->GetDocument().GetRootNode();
        // The page's height: the html box, or its body when that runs further.
        if (LayoutObject* box = LayoutObject::Of(p.root)) p.height = box->GetBottom();
        for (Node* n = p.root->GetFirstChild(); n; n = n->GetNextSibling())
            if (LayoutObject* box = LayoutObject::Of(n)) p.height = std::max(p.height, box->GetBottom());
        return p;
    }();
    return made;
}

void BM_Ours_DrawLongPageInTiles(benchmark::State& state) {
    LaidOutPage& p = Page();
    GrafPort window(kWidth, kHeight);
    StPortSaver saver;
    SetPort(&window);
    int tiles = 0;
    for (auto _ : state) {
        for (int32_t top = 0; top < p.height; top += kHeight) {
            SetOrigin(0, top);
            Rect update{top, 0, top + kHeight, kWidth};
            ClipRect(&update);
            NodePainter::Draw(p.root, update);
            ++tiles;
        }
    }
    SetOrigin(0, 0);
    state.counters["tiles"] = benchmark::Counter(double(tiles) / double(state.iterations()));
}
BENCHMARK(BM_Ours_DrawLongPageInTiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Peer_WeasyPrintDrawsLongPage(benchmark::State& state) {
    const std::string command =
        std::string("/usr/bin/python3 ") + TOLM_BENCH_DIR + "/paint-peer.py " + Page().file + " 2>/dev/null";
    TimeSelfTimingPeer(state, command, "the peer (weasyprint) did not run");
}
BENCHMARK(BM_Peer_WeasyPrintDrawsLongPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("drawing 1,000 paragraphs in 800x600 tiles", "BM_Ours_DrawLongPageInTiles",
                        "BM_Peer_WeasyPrintDrawsLongPage");
    benchmark::Shutdown();
    return 0;
}
