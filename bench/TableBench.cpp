// Table layout of a large table: 20,000 rows of 10 cells holding a short text each, laid out
// in a body 800 pixels wide, then relaid with the body at 600 (columns measured and
// distributed again, every cell's lines broken anew). The page is built and styled once; the
// clock runs over layout only. The peer is w3m (Debian package w3m) dumping the same table as
// text, timed by a small Python wrapper around the process: its figure includes parsing, so
// the ratio flatters us. Most of our time goes to the cells' text layouts (one inline
// formatting context per cell), not to the table's own passes.

#include "document/layout/LayoutObject.h"
#include "document/layout/LayoutPage.h"
#include "document/layout/LayoutTable.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeInlineContainer.h"
#include "document/tree/NodeText.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 20000;
constexpr int kColumns = 10;

struct Page {
    std::unique_ptr<LayoutPage> page;
    Node* body = nullptr;
    Node* table = nullptr;
    std::string html;  // the same table for the peer
};

Page MakePage() {
    Page made;
    made.page = std::make_unique<LayoutPage>(1000, 600);
    LayoutPage* page = made.page.get();
    const CSS2Unit zero{0, kCSSUnitPixels};
    const CSS2Unit two{2, kCSSUnitPixels};
    const auto element = [&](int16_t tag, Node* parent, int16_t display) {
        NodeElement* node = NodeElement::CreateNode(page, tag, nullptr, nullptr);
        if (parent) parent->AddLastChild(node);
        node->GetLayoutProperties()->SetDisplay(display);
        return node;
    };
    Node* html = element(kTagHtml, nullptr, kCSSValueBlock);
    page->SetRoot(html);
    html->RenderLayoutProperties(true);
    made.body = element(kTagBody, html, kCSSValueBlock);
    made.body->GetLayoutProperties()->SetMarginTop(&zero);
    made.body->GetLayoutProperties()->SetMarginBottom(&zero, true);
    made.body->RenderLayoutProperties(true);
    made.table = element(kTagTable, made.body, kCSSValueTable);
    made.table->GetLayoutProperties()->SetBorderSpacing(&two, &two);
    made.table->RenderLayoutProperties(true);
    Node* group = element(kTagTbody, made.table, kCSSValueTableRowGroup);
    group->RenderLayoutProperties(true);
    made.html = "<html><body style=\"margin:0\"><table cellspacing=2 cellpadding=0>";
    for (int r = 0; r < kRows; ++r) {
        Node* row = element(kTagTr, group, kCSSValueTableRow);
        row->RenderLayoutProperties(true);
        made.html += "<tr>";
        for (int c = 0; c < kColumns; ++c) {
            Node* cell = element(kTagTd, row, kCSSValueTableCell);
            cell->RenderLayoutProperties(true);
            const std::string text = "cell " + std::to_string(r) + "." + std::to_string(c);
            // As the tree builder makes it: the text inside an anonymous inline container.
            auto* container = new NodeInlineContainer(page);
            cell->AddLastChild(container);
            container->GetLayoutProperties()->SetDisplay(kCSSValueBlock);
            container->RenderLayoutProperties(true);
            auto* node = new NodeText(page, text.c_str());
            container->AddLastChild(node);
            node->RenderLayoutProperties(true);
            made.html += "<td>" + text;
        }
    }
    made.html += "</table></body></html>";
    return made;
}

Page& SharedPage() {
    static Page page = MakePage();
    return page;
}

void Ours(benchmark::State& state, bool relayout) {
    Page& page = SharedPage();
    LayoutObject* root = LayoutObject::Of(page.page->GetRoot());
    const CSS2Unit wide{800, kCSSUnitPixels};
    const CSS2Unit narrow{600, kCSSUnitPixels};
    LayoutProperties* body = page.body->GetLayoutProperties();
    bool narrowNext = true;
    for (auto _ : state) {
        // A relayout changes the width every time: columns and lines are worked out anew.
        if (relayout)
            body->SetWidth(narrowNext ? &narrow : &wide);
        else
            body->SetWidth(&wide);
        narrowNext = !narrowNext;
        root->SetLayoutedChilds(false, true);
        page.page->LayoutAll();
    }
    auto* table = static_cast<LayoutTable*>(LayoutObject::Of(page.table));
    state.counters["width"] = double(table->ContentWidth());
    state.counters["height"] = double(table->ContentHeight());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kColumns);
}

void Peer(benchmark::State& state) {
    const std::string file = "/tmp/tolm-table-bench.html";
    std::ofstream(file) << SharedPage().html;
    const std::string command =
        "/usr/bin/python3 -c 'import subprocess, sys, time; start = time.perf_counter(); "
        "subprocess.run([\"w3m\", \"-dump\", \"-cols\", \"100\", sys.argv[1]], stdout=subprocess.DEVNULL, check=True); "
        "print(time.perf_counter() - start)' " +
        file;
    if (!TimeSelfTimingPeer(state, command, "the peer (w3m -dump, Debian package w3m) did not run")) return;
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kColumns);
}

void BM_Table20000x10(benchmark::State& state) { Ours(state, false); }
void BM_Table20000x10Relayout(benchmark::State& state) { Ours(state, true); }
void BM_PeerTable20000x10(benchmark::State& state) { Peer(state); }

}  // namespace

BENCHMARK(BM_Table20000x10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Table20000x10Relayout)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PeerTable20000x10)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("20,000 by 10 table laid out, against w3m", "BM_Table20000x10", "BM_PeerTable20000x10");
    reporter.PrintRatio("20,000 by 10 table relaid at a new width, against w3m", "BM_Table20000x10Relayout",
                        "BM_PeerTable20000x10");
    benchmark::Shutdown();
    return 0;
}
