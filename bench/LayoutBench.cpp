// Block layout of long pages: sibling blocks with collapsing margins, rows of left floats that
// each look for room beside the floats before them, absolutely positioned boxes placed by
// their offsets against the initial containing block, and both in one page (each absolutely
// positioned box between two floats, so its static position is looked for past a float). Each page is built and styled once;
// the clock runs over its layout (the whole page invalidated, then laid out again). The peer is
// WeasyPrint's layout (Debian package weasyprint) of the same page as markup, run by
// bench/layout-peer.py. The figures at the end give the ratio to the peer and how our time
// grows from the small page to the large one of each kind.

#include "document/layout/LayoutObject.h"
#include "document/layout/LayoutPage.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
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

enum class Kind { kBlocks, kFloats, kAbsolutes, kMixed };

// Blocks of 10 pixels with 5-pixel margins, left floats of 20 by 10 (forty to a row), or
// absolutely positioned boxes of 20 by 10 laid out in the same rows by their offsets; mixed,
// each float followed by an absolutely positioned box (count of each).
Page MakePage(int count, Kind kind) {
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
    const auto addFloat = [&] {
        Node* div = element(kTagDiv, body);
        LayoutProperties* style = div->GetLayoutProperties();
        style->SetHeight(&ten);
        style->SetWidth(&twenty);
        style->SetFloat(kCSSValueLeft);
        made.html += "<div style=\"float:left;width:20px;height:10px\"></div>";
        div->RenderLayoutProperties(true);
    };
    const auto addAbsolute = [&](int i) {
        Node* div = element(kTagDiv, body);
        LayoutProperties* style = div->GetLayoutProperties();
        const CSS2Unit left{float(i % 40 * 20), kCSSUnitPixels};
        const CSS2Unit top{float(i / 40 * 10), kCSSUnitPixels};
        style->SetHeight(&ten);
        style->SetWidth(&twenty);
        style->SetPosition(kCSSValueAbsolute);
        style->SetLeft(&left);
        style->SetTop(&top);
        made.html += "<div style=\"position:absolute;left:" + std::to_string(i % 40 * 20) +
                     "px;top:" + std::to_string(i / 40 * 10) + "px;width:20px;height:10px\"></div>";
        div->RenderLayoutProperties(true);
    };
    for (int i = 0; i < count; ++i) {
        switch (kind) {
            case Kind::kFloats: addFloat(); break;
            case Kind::kAbsolutes: addAbsolute(i); break;
            case Kind::kMixed:
                addFloat();
                addAbsolute(i);
                break;
            case Kind::kBlocks: {
                Node* div = element(kTagDiv, body);
                LayoutProperties* style = div->GetLayoutProperties();
                style->SetHeight(&ten);
                style->SetMarginTop(&five);
                style->SetMarginBottom(&five, true);
                made.html += "<div style=\"height:10px;margin:5px 0\"></div>";
                div->RenderLayoutProperties(true);
                break;
            }
        }
    }
    made.html += "</body></html>";
    return made;
}

void Ours(benchmark::State& state, int count, Kind kind) {
    Page page = MakePage(count, kind);
    LayoutObject* root = LayoutObject::Of(page.page->GetRoot());
    for (auto _ : state) {
        root->SetLayoutedChilds(false, true);
        page.page->LayoutAll();
    }
    state.counters["height"] = double(LayoutObject::Of(page.page->GetRoot()->GetLastChild())->ContentHeight());
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

const char* Suffix(Kind kind) {
    switch (kind) {
        case Kind::kFloats: return "-floats";
        case Kind::kAbsolutes: return "-absolutes";
        case Kind::kMixed: return "-mixed";
        default: return "";
    }
}

void Peer(benchmark::State& state, int count, Kind kind) {
    const Page page = MakePage(count, kind);
    const std::string file = "/tmp/tolm-layout-bench-" + std::to_string(count) + Suffix(kind) + ".html";
    std::ofstream(file) << page.html;
    const std::string command = "/usr/bin/python3 " TOLM_BENCH_DIR "/layout-peer.py " + file;
    if (!TimeSelfTimingPeer(state, command, "the peer (bench/layout-peer.py, Debian package weasyprint) did not run"))
        return;
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_Blocks1000(benchmark::State& state) { Ours(state, 1000, Kind::kBlocks); }
void BM_Blocks10000(benchmark::State& state) { Ours(state, 10000, Kind::kBlocks); }
void BM_PeerBlocks10000(benchmark::State& state) { Peer(state, 10000, Kind::kBlocks); }
void BM_Floats200(benchmark::State& state) { Ours(state, 200, Kind::kFloats); }
void BM_Floats2000(benchmark::State& state) { Ours(state, 2000, Kind::kFloats); }
void BM_PeerFloats2000(benchmark::State& state) { Peer(state, 2000, Kind::kFloats); }
void BM_Absolutes200(benchmark::State& state) { Ours(state, 200, Kind::kAbsolutes); }
void BM_Absolutes2000(benchmark::State& state) { Ours(state, 2000, Kind::kAbsolutes); }
void BM_PeerAbsolutes2000(benchmark::State& state) { Peer(state, 2000, Kind::kAbsolutes); }
void BM_Mixed200(benchmark::State& state) { Ours(state, 200, Kind::kMixed); }
void BM_Mixed2000(benchmark::State& state) { Ours(state, 2000, Kind::kMixed); }
void BM_PeerMixed2000(benchmark::State& state) { Peer(state, 2000, Kind::kMixed); }

}  // namespace

BENCHMARK(BM_Blocks1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blocks10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerBlocks10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Floats200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floats2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerFloats2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Absolutes200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Absolutes2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerAbsolutes2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Mixed200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mixed2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerMixed2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("10,000 blocks against WeasyPrint", "BM_Blocks10000", "BM_PeerBlocks10000");
        reporter.PrintRatio("2,000 floats against WeasyPrint", "BM_Floats2000", "BM_PeerFloats2000");
        reporter.PrintRatio("2,000 absolutely positioned boxes against WeasyPrint", "BM_Absolutes2000",
                            "BM_PeerAbsolutes2000");
        reporter.PrintRatio("2,000 floats and 2,000 absolutely positioned boxes in one page against WeasyPrint",
                            "BM_Mixed2000", "BM_PeerMixed2000");
        reporter.PrintRatio("10,000 blocks against 1,000", "BM_Blocks10000", "BM_Blocks1000",
                            "the time (10x is linear)");
        reporter.PrintRatio("2,000 floats against 200", "BM_Floats2000", "BM_Floats200", "the time (10x is linear)");
        reporter.PrintRatio("2,000 absolutely positioned boxes against 200", "BM_Absolutes2000", "BM_Absolutes200",
                            "the time (10x is linear)");
        reporter.PrintRatio("2,000 floats and 2,000 absolutes against 200 and 200", "BM_Mixed2000", "BM_Mixed200",
                            "the time (10x is linear)");
    });
}
