// Load to first paint of real pages: the chapters of the Debian Reference (Debian package
// debian-reference-en, installed by scripts/install-deps), each opened by its file: URL in an
// 800 by 600 page as the browser opens it (the page's linked sheet read through the scheduler,
// the page decoded, parsed with its elements styled, laid out from the heartbeat) and its first
// screen drawn. Each chapter's layouts and drawing are also set against the rest of its load
// (the tree's own build), printed chapter by chapter at the end. The phases are then timed
// apart on the same pages, each by the code the load runs for it: decoding the bytes, styling
// every element again, laying the whole page out again and drawing the first screen; what the
// whole leaves over them is parsing with the document's own work around it, printed at the
// end. The largest chapter is also laid out again at a new width and torn down, each timed
// alone. The peer is libxml2's HTML parser (xmllint --html, Debian package libxml2-utils)
// parsing the same pages, timed by itself. Last come the aims set for these pages, each beside
// this run's figure: the first paint of all 15 chapters against a fixed figure of before, each
// chapter's layout and drawing against its tree's own build, and the relayout and teardown of the
// largest chapter against their limits.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodePainter.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "foundation/UnicodeText.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr const char* kFolder = "/usr/share/debian-reference";

struct RealPage {
    std::string path;
    std::string bytes;
    std::unique_ptr<HeadlessPage> loaded;  // kept for the phases
};

// The English chapters, in name order; empty when the package is missing.
std::vector<RealPage>& Pages() {
    static std::vector<RealPage> pages = [] {
        std::vector<RealPage> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(kFolder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".en.html") == 0) {
                std::ifstream in(entry.path(), std::ios::binary);
                found.push_back({entry.path().string(),
                                 std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                                 nullptr});
            }
        }
        std::sort(found.begin(), found.end(), [](const RealPage& a, const RealPage& b) { return a.path < b.path; });
        return found;
    }();
    return pages;
}

bool HavePages(benchmark::State& state) {
    if (!Pages().empty()) return true;
    state.SkipWithError("no pages in /usr/share/debian-reference: install debian-reference-en (scripts/install-deps)");
    return false;
}

// The page's first screen, drawn into the canvas.
void DrawFirstScreen(HeadlessPage& page, GrafPort& canvas) {
    StPortSaver saver;
    SetPort(&canvas);
    Rect update{0, 0, kHeight, kWidth};
    if (Node* root = page.GetDocument().GetRootNode()) NodePainter::Draw(root, update);
}

bool LoadAndDraw(HeadlessPage& page, const RealPage& real, GrafPort& canvas, benchmark::State& state) {
    std::string failure;
    if (!page.Load(("file://" + real.path).c_str(), 60, failure)) {
        state.SkipWithError((real.path + ": " + failure).c_str());
        return false;
    }
    DrawFirstScreen(page, canvas);
    return true;
}

// Every page loaded once and kept, for the phases.
bool LoadAll(benchmark::State& state) {
    if (!HavePages(state)) return false;
    GrafPort canvas(kWidth, kHeight);
    for (RealPage& real : Pages()) {
        if (real.loaded) continue;
        real.loaded = std::make_unique<HeadlessPage>(kWidth, kHeight);
        if (!LoadAndDraw(*real.loaded, real, canvas, state)) return false;
    }
    return true;
}

void BM_Ours_LoadToFirstPaint(benchmark::State& state) {
    if (!HavePages(state)) return;
    HeadlessPage page(kWidth, kHeight);
    GrafPort canvas(kWidth, kHeight);
    size_t bytes = 0;
    long layouts = 0;
    for (auto _ : state) {
        for (const RealPage& real : Pages()) {
            if (!LoadAndDraw(page, real, canvas, state)) return;
            bytes += real.bytes.size();
            layouts += page.CountLayouts();
        }
    }
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["pages"] = double(Pages().size());
    // Layouts the loads ran, each of a whole page or of what had arrived of it.
    state.counters["layouts"] = double(layouts) / double(state.iterations());
}
BENCHMARK(BM_Ours_LoadToFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Each chapter loaded into a page of its own (the previous page's teardown stays outside the
// clock) and its first screen drawn. The load less the layouts it ran is the tree's own build:
// reading, decoding, parsing with the styling, and the document's work around them; the
// layouts with the drawing are set against it chapter by chapter, printed at the end.
struct ChapterTimes {
    double tree = 0;  // seconds, a load's mean
    double layoutAndDraw = 0;
};

std::vector<ChapterTimes>& Chapters() {
    static std::vector<ChapterTimes> times;
    return times;
}

void BM_Chapters_LayoutAndDrawToTree(benchmark::State& state) {
    if (!HavePages(state)) return;
    using Clock = std::chrono::steady_clock;
    const HeadlessPage keeper(kWidth, kHeight);  // keeps the program-wide setup between pages
    GrafPort canvas(kWidth, kHeight);
    std::vector<ChapterTimes> times(Pages().size());
    for (auto _ : state) {
        for (size_t i = 0; i < Pages().size(); ++i) {
            auto page = std::make_unique<HeadlessPage>(kWidth, kHeight);
            const auto start = Clock::now();
            std::string failure;
            if (!page->Load(("file://" + Pages()[i].path).c_str(), 60, failure)) {
                state.SkipWithError((Pages()[i].path + ": " + failure).c_str());
                return;
            }
            const auto loaded = Clock::now();
            DrawFirstScreen(*page, canvas);
            const auto drawn = Clock::now();
            const double layouts = page->GetDocument().GetLayoutSeconds();
            times[i].tree += std::chrono::duration<double>(loaded - start).count() - layouts;
            times[i].layoutAndDraw += layouts + std::chrono::duration<double>(drawn - loaded).count();
            state.PauseTiming();
            page.reset();
            state.ResumeTiming();
        }
    }
    double worst = 0;
    for (ChapterTimes& chapter : times) {
        chapter.tree /= double(state.iterations());
        chapter.layoutAndDraw /= double(state.iterations());
        if (chapter.tree > 0) worst = std::max(worst, chapter.layoutAndDraw / chapter.tree);
    }
    state.counters["worst"] = worst;  // the largest chapter ratio of layout and drawing to tree
    Chapters() = std::move(times);
}
BENCHMARK(BM_Chapters_LayoutAndDrawToTree)->Unit(benchmark::kMillisecond)->Iterations(3);

// The page's bytes into UTF-16 by the document's decoder (the chapters are UTF-8).
void BM_Phase_Decode(benchmark::State& state) {
    if (!HavePages(state)) return;
    long units = 0;
    for (auto _ : state) {
        for (const RealPage& real : Pages()) {
            UnicodeText decoder(false);
            decoder.SetInputEncoding("utf-8");
            decoder.StartConverting();
            decoder.AddData(real.bytes.data(), long(real.bytes.size()));
            decoder.DataFinished();
            units += decoder.mTextLength;
        }
    }
    benchmark::DoNotOptimize(units);
}
BENCHMARK(BM_Phase_Decode)->Unit(benchmark::kMillisecond);

// Every element styled by the page's sheets, parents first, as a restyle of the page does.
void BM_Phase_Style(benchmark::State& state) {
    if (!LoadAll(state)) return;
    long elements = 0;
    for (auto _ : state) {
        for (RealPage& real : Pages()) {
            Node* root = real.loaded->GetDocument().GetRootNode();
            NodeIterator walk(root, nullptr);
            for (Node* n = root; n != nullptr; n = walk.GetNext()) {
                if (!n->IsElement()) continue;
                n->ApplyStyleSheets(0, 0, false);
                ++elements;
            }
        }
    }
    state.counters["elements"] = double(elements) / double(state.iterations());
}
BENCHMARK(BM_Phase_Style)->Unit(benchmark::kMillisecond);

// The whole page laid out again in the 800-pixel view.
void BM_Phase_Layout(benchmark::State& state) {
    if (!LoadAll(state)) return;
    for (auto _ : state) {
        for (RealPage& real : Pages()) {
            if (LayoutObject* box = LayoutObject::Of(real.loaded->GetDocument().GetRootNode())) {
                box->SetLayoutedChilds(false, true);
                box->Layout(false);
            }
        }
    }
}
BENCHMARK(BM_Phase_Layout)->Unit(benchmark::kMillisecond);

void BM_Phase_Draw(benchmark::State& state) {
    if (!LoadAll(state)) return;
    GrafPort canvas(kWidth, kHeight);
    for (auto _ : state) {
        for (RealPage& real : Pages()) DrawFirstScreen(*real.loaded, canvas);
    }
}
BENCHMARK(BM_Phase_Draw)->Unit(benchmark::kMillisecond);

// The largest chapter, by its bytes.
RealPage* Largest() {
    RealPage* largest = nullptr;
    for (RealPage& real : Pages())
        if (largest == nullptr || real.bytes.size() > largest->bytes.size()) largest = &real;
    return largest;
}

// The largest chapter laid out again as its window is made wider and narrower by turns (800
// and 1,000 pixels), as the browser does on a resize.
void BM_Largest_RelayoutAtNewWidth(benchmark::State& state) {
    if (!HavePages(state)) return;
    HeadlessPage page(kWidth, kHeight);
    GrafPort canvas(kWidth, kHeight);
    if (!LoadAndDraw(page, *Largest(), canvas, state)) return;
    int32_t width = kWidth;
    for (auto _ : state) {
        width = width == kWidth ? 1000 : kWidth;
        if (!page.Resize(width, kHeight, 60)) {
            state.SkipWithError("the page was not laid out again in time");
            return;
        }
    }
    state.counters["layouts"] = double(page.CountLayouts());
}
BENCHMARK(BM_Largest_RelayoutAtNewWidth)->Unit(benchmark::kMillisecond);

// The largest chapter's page torn down as the browser drops it: the load is outside the clock.
void BM_Largest_Teardown(benchmark::State& state) {
    if (!HavePages(state)) return;
    GrafPort canvas(kWidth, kHeight);
    for (auto _ : state) {
        auto page = std::make_unique<HeadlessPage>(kWidth, kHeight);
        if (!LoadAndDraw(*page, *Largest(), canvas, state)) return;
        const auto start = std::chrono::steady_clock::now();
        page.reset();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_Largest_Teardown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// xmllint parses every page once per run and prints each page's parsing time in whole
// milliseconds; their sum is the run's time.
void BM_Peer_XmllintParse(benchmark::State& state) {
    if (!HavePages(state)) return;
    std::string command = "xmllint --html --noout --timing";
    for (const RealPage& real : Pages()) command += " '" + real.path + "'";
    command += " 2>&1";
    for (auto _ : state) {
        FILE* peer = popen(command.c_str(), "r");
        double milliseconds = 0;
        int timed = 0;
        char line[4096];
        while (peer && std::fgets(line, sizeof line, peer)) {
            double taken = 0;
            if (std::sscanf(line, "Parsing took %lf ms", &taken) == 1) {
                milliseconds += taken;
                ++timed;
            }
        }
        if (peer) pclose(peer);
        if (timed != int(Pages().size())) {
            state.SkipWithError("the peer (xmllint --html, Debian package libxml2-utils) did not time every page");
            return;
        }
        state.SetIterationTime(milliseconds / 1000.0);
    }
}
BENCHMARK(BM_Peer_XmllintParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        const double whole = reporter.TimeOf("BM_Ours_LoadToFirstPaint");
        const double phases = reporter.TimeOf("BM_Phase_Decode") + reporter.TimeOf("BM_Phase_Style") +
                              reporter.TimeOf("BM_Phase_Layout") + reporter.TimeOf("BM_Phase_Draw");
        if (whole > 0 && phases > 0)
            std::printf("parsing and the document's own work (the whole less the other phases): %.1f ms\n",
                        whole - phases);
        for (size_t i = 0; i < Chapters().size(); ++i) {
            const ChapterTimes& chapter = Chapters()[i];
            if (chapter.tree <= 0) continue;
            const std::string name = std::filesystem::path(Pages()[i].path).filename().string();
            std::printf("%s: layout and drawing %.1f ms, the tree's own build %.1f ms: %.2fx\n", name.c_str(),
                        chapter.layoutAndDraw * 1000, chapter.tree * 1000, chapter.layoutAndDraw / chapter.tree);
        }
        reporter.PrintRatio("load to first paint of the Debian Reference's chapters", "BM_Ours_LoadToFirstPaint",
                            "BM_Peer_XmllintParse", "xmllint --html's parse of the same pages");
        // The aims set for these pages, each beside the figure of this run. The 3,400 ms the 15
        // chapters once took to their first paint is a fixed figure, measured on this machine
        // before the loads were made faster; the others are limits.
        if (whole > 0)
            std::printf("aim, the 15 chapters' first paint at least 4x faster than 3,400 ms: %.2fx faster (%s)\n",
                        3400.0 / whole, 3400.0 / whole >= 4.0 ? "met" : "not met");
        double worst = 0;
        for (const ChapterTimes& chapter : Chapters())
            if (chapter.tree > 0) worst = std::max(worst, chapter.layoutAndDraw / chapter.tree);
        if (worst > 0)
            std::printf(
                "aim, every chapter's layout and drawing within 2x of its tree's own build: at most %.2fx (%s)\n",
                worst, worst <= 2.0 ? "met" : "not met");
        const auto limit = [&](const char* aim, const char* name, double limitMs) {
            const double ms = reporter.TimeOf(name);
            if (ms > 0)
                std::printf("aim, %s under %.0f ms: %.1f ms, %.2fx the limit (%s)\n", aim, limitMs, ms, ms / limitMs,
                            ms < limitMs ? "met" : "not met");
        };
        limit("the largest chapter laid out again at a new width", "BM_Largest_RelayoutAtNewWidth", 100);
        limit("the largest chapter's page torn down", "BM_Largest_Teardown", 50);
    });
}
