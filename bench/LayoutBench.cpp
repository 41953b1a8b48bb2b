// Block layout of long pages: sibling blocks with collapsing margins, and rows of left floats
// that each look for room beside the floats before them. Each page is built and styled once;
// the clock runs over its layout (the whole page invalidated, then laid out again). The peer is
// WeasyPrint's layout (Debian package weasyprint) of the same page as markup, run by
// bench/layout-peer.py. The figures at the end give the ratio to the peer and how our time
// grows from the small page to the large one of each kind.

#include "document/layout/LayoutObject.h"
#include "document/layout/LayoutPage.h"
#include "document/style/CSSIdentifiers.h"
#include "document/style/LayoutProperties.h"
#include "document/tree/NodeElement.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

struct Page {
    std::unique_ptr<LayoutPage> page;
    std::string html;  // the same page for the peer
};

// Blocks of 10 pixels with 5-pixel margins, or left floats of 20 by 10: forty to a row.
Page MakePage(int count, bool floats) {
    Page made;
    made.page = std::make_unique<LayoutPage>(800, 600);
    LayoutPage* page = made.page.get();
    const CSS2Unit zero{0, kCSSUnitPixels};
    const CSS2Unit five{5, kCSSUnitPixels};
    const CSS2Unit ten{10, kCSSUnitPixels};
    const CSS2Unit twenty{20, kCSSUnitPixels};
    const auto element = [&](int16_t tag, Node* parent) {
        NodeElement* node = NodeElement::CreateNode(page, tag, nullptr, nullptr);
        if (parent) parent->AddLastChild(node);
        node->GetLayoutProperties()->SetDisplay(kCSSValueBlock);
        return node;
    };
    Node* html = element(kTagHtml, nullptr);
    page->SetRoot(html);
    html->RenderLayoutProperties(true);
    Node* body = element(kTagBody, html);
    body->GetLayoutProperties()->SetMarginTop(&zero);
    body->GetLayoutProperties()->SetMarginBottom(&zero, true);
    body->RenderLayoutProperties(true);
    made.html = "<html><body style=\"margin:0\">";
    for (int i = 0; i < count; ++i) {
        Node* div = element(kTagDiv, body);
        LayoutProperties* style = div->GetLayoutProperties();
        style->SetHeight(&ten);
        if (floats) {
            style->SetWidth(&twenty);
            style->SetFloat(kCSSValueLeft);
            made.html += "<div style=\"float:left;width:20px;height:10px\"></div>";
        } else {
            style->SetMarginTop(&five);
            style->SetMarginBottom(&five, true);
            made.html += "<div style=\"height:10px;margin:5px 0\"></div>";
        }
        div->RenderLayoutProperties(true);
    }
    made.html += "</body></html>";
    return made;
}

void Ours(benchmark::State& state, int count, bool floats) {
    Page page = MakePage(count, floats);
    LayoutObject* root = LayoutObject::Of(page.page->GetRoot());
    for (auto _ : state) {
        root->SetLayoutedChilds(false, true);
        page.page->LayoutAll();
    }
    state.counters["height"] = double(LayoutObject::Of(page.page->GetRoot()->GetLastChild())->ContentHeight());
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void Peer(benchmark::State& state, int count, bool floats) {
    const Page page = MakePage(count, floats);
    const std::string file = "/tmp/tolm-layout-bench-" + std::to_string(count) + (floats ? "-floats" : "") + ".html";
    std::ofstream(file) << page.html;
    const std::string command = "/usr/bin/python3 " TOLM_BENCH_DIR "/layout-peer.py " + file;
    if (!TimeSelfTimingPeer(state, command, "the peer (bench/layout-peer.py, Debian package weasyprint) did not run"))
        return;
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_Blocks1000(benchmark::State& state) { Ours(state, 1000, false); }
void BM_Blocks10000(benchmark::State& state) { Ours(state, 10000, false); }
void BM_PeerBlocks10000(benchmark::State& state) { Peer(state, 10000, false); }
void BM_Floats200(benchmark::State& state) { Ours(state, 200, true); }
void BM_Floats2000(benchmark::State& state) { Ours(state, 2000, true); }
void BM_PeerFloats2000(benchmark::State& state) { Peer(state, 2000, true); }

}  // namespace

BENCHMARK(BM_Blocks1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blocks10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerBlocks10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Floats200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floats2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerFloats2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("10,000 blocks against WeasyPrint", "BM_Blocks10000", "BM_PeerBlocks10000");
        reporter.PrintRatio("2,000 floats against WeasyPrint", "BM_Floats2000", "BM_PeerFloats2000");
        reporter.PrintRatio("10,000 blocks against 1,000", "BM_Blocks10000", "BM_Blocks1000",
                            "the time (10x is linear)");
        reporter.PrintRatio("2,000 floats against 200", "BM_Floats2000", "BM_Floats200", "the time (10x is linear)");
    });
}
