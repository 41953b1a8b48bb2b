// Loading a big page and dropping it again: 10,000 map elements (each one goes on one of the
// document's node lists when it is made) among 10,000 paragraphs of text, opened by its file:
// URL in an 800 by 600 page as the browser opens it (parsed, styled, laid out) and then torn
// down with its page. The teardown is also timed by itself: every node it deletes is taken off
// the document's books, which must not mean a walk of every listed node. The peer is libxml2's
// HTML parser (xmllint --html --timing, Debian package libxml2-utils), timed by itself parsing
// the same page and freeing its tree.

#include "document/controller/HeadlessPage.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kListed = 10000;
constexpr int kParagraphs = 10000;

const std::string& PagePath() {
    static const std::string path = [] {
        const std::string file = "/tmp/tolm-teardown-bench.html";
        std::ofstream out(file, std::ios::binary);
        out << "<html><head><title>teardown</title></head><body>\n";
        for (int i = 0; i < kParagraphs; ++i) {
            out << "<p>Paragraph " << i << " with <b>some</b> text.</p>\n";
            if (i < kListed) out << "<map name=\"m" << i << "\"></map>\n";
        }
        out << "</body></html>\n";
        return file;
    }();
    return path;
}

bool LoadPage(HeadlessPage& page, benchmark::State& state) {
    std::string failure;
    if (page.Load(("file://" + PagePath()).c_str(), 120, failure)) return true;
    state.SkipWithError(("the page did not load: " + failure).c_str());
    return false;
}

void BM_Ours_LoadAndTeardown(benchmark::State& state) {
    for (auto _ : state) {
        auto page = std::make_unique<HeadlessPage>(800, 600);
        if (!LoadPage(*page, state)) return;
        page.reset();
    }
}
BENCHMARK(BM_Ours_LoadAndTeardown)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The teardown alone: the page is loaded outside the clock.
void BM_Ours_Teardown(benchmark::State& state) {
    for (auto _ : state) {
        auto page = std::make_unique<HeadlessPage>(800, 600);
        if (!LoadPage(*page, state)) return;
        const auto start = std::chrono::steady_clock::now();
        page.reset();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_Ours_Teardown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// xmllint prints "Parsing took N ms" and "Freeing took N ms"; their sum is the iteration's time.
void BM_Peer_XmllintParseAndFree(benchmark::State& state) {
    const std::string command = "xmllint --html --noout --timing '" + PagePath() + "' 2>&1";
    for (auto _ : state) {
        FILE* peer = popen(command.c_str(), "r");
        double milliseconds = 0;
        int timed = 0;
        char line[4096];
        while (peer && std::fgets(line, sizeof line, peer)) {
            double taken = 0;
            if (std::sscanf(line, "Parsing took %lf ms", &taken) == 1 ||
                std::sscanf(line, "Freeing took %lf ms", &taken) == 1) {
                milliseconds += taken;
                ++timed;
            }
        }
        if (peer) pclose(peer);
        if (timed != 2) {
            state.SkipWithError(
                "the peer (xmllint --html, Debian package libxml2-utils) did not time its parse and free");
            return;
        }
        state.SetIterationTime(milliseconds / 1000.0);
    }
}
BENCHMARK(BM_Peer_XmllintParseAndFree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("load and teardown of a page of 10,000 listed elements", "BM_Ours_LoadAndTeardown",
                            "BM_Peer_XmllintParseAndFree", "xmllint --html's parse and free of the same page");
    });
}
