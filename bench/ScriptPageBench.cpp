// Pages whose scripts write them, against the same pages written without scripts: 1,000 inline
// scripts each writing one table row, and one script writing 10,000 rows in a loop, each
// loaded from its file: URL in an 800 by 600 page as the browser loads it (the engine and its
// window made, the scripts run on the parser's thread, the written text parsed where each script
// stood, styled, laid out). The peers are the pages their scripts write, as plain markup, so the
// ratios are what running the scripts and splicing their text costs on top of the load.

#include "document/controller/HeadlessPage.h"
#include "scripting/bridge/ScriptBridge.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kInlineScripts = 1000;
constexpr int kLoopRows = 10000;

std::string Row(int i) { return "<tr><td>" + std::to_string(i) + "</td><td>row " + std::to_string(i) + "</td></tr>"; }

std::string WritePage(const char* name, const std::string& body) {
    const std::string file = std::string("/tmp/tolm-script-bench-") + name + ".html";
    std::ofstream(file, std::ios::binary) << "<html><head><title>" << name << "</title></head><body><table>\n"
                                          << body << "</table></body></html>\n";
    return file;
}

const std::string& InlineScriptsPage() {
    static const std::string path = [] {
        std::string body;
        for (int i = 0; i < kInlineScripts; ++i) body += "<script>document.write('" + Row(i) + "')</script>\n";
        return WritePage("inline", body);
    }();
    return path;
}

const std::string& InlinePlainPage() {
    static const std::string path = [] {
        std::string body;
        for (int i = 0; i < kInlineScripts; ++i) body += Row(i) + "\n";
        return WritePage("inline-plain", body);
    }();
    return path;
}

const std::string& LoopScriptPage() {
    static const std::string path =
        WritePage("loop", "<script>for (var i = 0; i < " + std::to_string(kLoopRows) +
                              "; i++) document.write('<tr><td>' + i + '</td><td>row ' + i + '</td></tr>')</script>\n");
    return path;
}

const std::string& LoopPlainPage() {
    static const std::string path = [] {
        std::string body;
        for (int i = 0; i < kLoopRows; ++i) body += Row(i);
        return WritePage("loop-plain", body);
    }();
    return path;
}

void LoadPage(benchmark::State& state, const std::string& path) {
    ScriptBridge::Install(true);
    for (auto _ : state) {
        auto page = std::make_unique<HeadlessPage>(800, 600);
        std::string failure;
        if (!page->Load(("file://" + path).c_str(), 120, failure)) {
            state.SkipWithError(("the page did not load: " + failure).c_str());
            break;
        }
    }
    ScriptBridge::Install(false);
}

void BM_Ours_InlineScripts(benchmark::State& state) { LoadPage(state, InlineScriptsPage()); }
BENCHMARK(BM_Ours_InlineScripts)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Peer_InlinePlain(benchmark::State& state) { LoadPage(state, InlinePlainPage()); }
BENCHMARK(BM_Peer_InlinePlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Ours_LoopScript(benchmark::State& state) { LoadPage(state, LoopScriptPage()); }
BENCHMARK(BM_Ours_LoopScript)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Peer_LoopPlain(benchmark::State& state) { LoadPage(state, LoopPlainPage()); }
BENCHMARK(BM_Peer_LoopPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("1,000 inline scripts each writing a row", "BM_Ours_InlineScripts", "BM_Peer_InlinePlain",
                            "the same rows as plain markup");
        reporter.PrintRatio("one script writing 10,000 rows", "BM_Ours_LoopScript", "BM_Peer_LoopPlain",
                            "the same rows as plain markup");
    });
}
