// Page scripts against DOM Core in a loaded page of 1,000 paragraphs with ids: 10,000
// createElement + appendChild calls, 10,000 getElementById calls, and the script's own loop
// cost (the same loop calling a script function instead), each run as one javascript: URL in
// the page; and 10,000 removeChild calls taking every element of a page of 10,000 map elements
// off it. The peer runs the same loops over the same page in jsdom under node
// (bench/dom-peer.js; jsdom is found through NODE_PATH, e.g. after `npm install jsdom` in a
// scratch folder: NODE_PATH=that/node_modules). The figures at the end give the time per call
// against the script loop's own and the ratio to the peer. Chains of appends, each into the
// element appended before, 1,000 and 8,000 deep, show whether an append's cost grows with depth.

#include "bench/RatioReporter.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/HeadlessPage.h"
#include "scripting/bridge/ScriptBridge.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCalls = 10000;

const char* const kCreate =
    "var b = document.body; for (var i = 0; i < 10000; i++) b.appendChild(document.createElement('div')); 1";
const char* const kLookup =
    "var found = 0; for (var i = 0; i < 10000; i++) if (document.getElementById('e' + (i % 1000))) found++; found";
const char* const kLoop =
    "var found = 0; var g = function (x) { return x; }; for (var i = 0; i < 10000; i++) if (g('e' + (i % 1000))) "
    "found++;"
    " found";

// Each element appended into the last: a chain 1,000 and 8,000 deep. An append costs the same
// at any depth when the deep chain takes 8x the shallow one's time (64x: each append walks to
// the top, as it once did twice).
const char* const kChain1000 =
    "var d = document.body; for (var i = 0; i < 1000; i++) d = d.appendChild(document.createElement('div')); 1";
const char* const kChain8000 =
    "var d = document.body; for (var i = 0; i < 8000; i++) d = d.appendChild(document.createElement('div')); 1";

const char* const kRemove = "var b = document.body, n = 0; while (b.lastChild) { b.removeChild(b.lastChild); n++; } n";

enum class Page { kParagraphs, kMaps };

// 1,000 paragraphs with ids, or 10,000 map elements (each on one of the document's node lists,
// and each kept by the document when a script takes it off the page).
std::unique_ptr<HeadlessPage> LoadPage(Page inPage) {
    std::string html = "<html><body>";
    if (inPage == Page::kParagraphs) {
        for (int i = 0; i < 1000; ++i)
            html += "<p id=\"e" + std::to_string(i) + "\">item " + std::to_string(i) + "</p>";
    } else {
        for (int i = 0; i < kCalls; ++i) html += "<map name=\"m" + std::to_string(i) + "\"></map>";
    }
    html += "</body></html>";
    auto page = std::make_unique<HeadlessPage>(800, 600);
    std::string failure;
    if (!page->LoadBytes("http://bench.test/page.html", "text/html", "utf-8",
                         std::vector<char>(html.begin(), html.end()), 60, failure))
        return nullptr;
    return page;
}

std::u16string Run(Document& document, const char* script) {
    std::u16string result;
    GetDocumentScripting().ResolveJavaScriptURL(document, (std::string("javascript:") + script).c_str(), result);
    return result;
}

void Ours(benchmark::State& state, const char* script, const char16_t* expected, Page inPage = Page::kParagraphs) {
    ScriptBridge::Install(true);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<HeadlessPage> page = LoadPage(inPage);
        state.ResumeTiming();
        if (!page) {
            state.SkipWithError("the page did not load");
            break;
        }
        const std::u16string result = Run(page->GetDocument(), script);
        state.PauseTiming();
        if (result != expected) state.SkipWithError("the script did not give its answer");
        page.reset();
        state.ResumeTiming();
    }
    ScriptBridge::Install(false);
}

void Peer(benchmark::State& state, const char* loop) {
    const std::string command = std::string("node " TOLM_BENCH_DIR "/dom-peer.js ") + loop;
    TimeSelfTimingPeer(state, command, "the peer (bench/dom-peer.js: node with jsdom on NODE_PATH) did not run");
}

}  // namespace

BENCHMARK_CAPTURE(Ours, create_append, kCreate, u"1")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Ours, lookup, kLookup, u"10000")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Ours, script_loop, kLoop, u"10000")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Ours, chain_1000, kChain1000, u"1")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Ours, chain_8000, kChain8000, u"1")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Ours, remove_listed, kRemove, u"10000", Page::kMaps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Peer, create_append, "create")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Peer, lookup, "lookup")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Peer, remove_listed, "remove")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Peer, script_loop, "loop")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        for (const char* what : {"create_append", "lookup", "remove_listed", "script_loop"}) {
            const double ours = reporter.TimeOf(std::string("Ours/") + what);
            if (ours > 0) std::printf("%s: %.2f us per call\n", what, ours * 1000.0 / kCalls);
        }
        reporter.PrintRatio("create_append against the script loop", "Ours/create_append", "Ours/script_loop",
                            "the loop's own time");
        reporter.PrintRatio("lookup against the script loop", "Ours/lookup", "Ours/script_loop", "the loop's own time");
        reporter.PrintRatio("chain 8,000 deep against 1,000 deep (8x: an append costs the same at any depth)",
                            "Ours/chain_8000", "Ours/chain_1000", "the shallow chain");
        reporter.PrintRatio("create_append", "Ours/create_append", "Peer/create_append");
        reporter.PrintRatio("lookup", "Ours/lookup", "Peer/lookup");
        reporter.PrintRatio("remove_listed", "Ours/remove_listed", "Peer/remove_listed");
        reporter.PrintRatio("script_loop", "Ours/script_loop", "Peer/script_loop");
    });
}
