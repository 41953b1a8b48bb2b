// The mouse moving over the links of a large real page: the chapter of the Debian Reference
// (Debian package debian-reference-en, installed by scripts/install-deps) with the most links,
// loaded in an 800 by 600 page as the browser loads it (926 links). The pointer moves from link
// to link, 1,000 times, back to the first after the last; each move takes :hover off one link
// and puts it on the next,
// whose a:link:hover rule changes colour and underline. Ours restyles by change class
// (Restyle::Hover, then the layout the change asked for, if any); the peer does the same job
// the way the program did before, restyling the nodes whose style depends on :hover and
// laying the whole page out after every move. Each prints its time per hover change and the
// share of that time spent laying out.
//
// Last figures (load about 18 on 8 cores): ours 29.5 us per hover change, no layout at all;
// the peer 55 ms per change, one layout of the whole page each, 99.7% of its time laying out;
// 0.0005x the peer's time.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/controller/Restyle.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/HTMLVocabulary.h"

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
constexpr size_t kMoves = 1000;

using Clock = std::chrono::steady_clock;

struct Page {
    std::unique_ptr<HeadlessPage> page;
    std::vector<Node*> links;
    std::string error;
};

size_t CountLinks(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t count = 0;
    for (size_t at = bytes.find("<a "); at != std::string::npos; at = bytes.find("<a ", at + 3)) ++count;
    return count;
}

// The chapter with the most links, loaded once for all runs.
Page& Chapter() {
    static Page loaded = [] {
        Page p;
        std::string best;
        size_t most = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(kFolder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() <= 8 || name.compare(name.size() - 8, 8, ".en.html") != 0) continue;
            const size_t links = CountLinks(entry.path().string());
            if (links > most) most = links, best = entry.path().string();
        }
        if (best.empty()) {
            p.error = "no pages in /usr/share/debian-reference: install debian-reference-en (scripts/install-deps)";
            return p;
        }
        p.page = std::make_unique<HeadlessPage>(kWidth, kHeight);
        if (!p.page->Load(("file://" + best).c_str(), 120, p.error)) return p;
        Node* root = p.page->GetDocument().GetRootNode();
        NodeIterator walk(root, nullptr);
        for (Node* n = root; n != nullptr; n = walk.GetNext()) {
            if (n->IsElement() && n->GetTag() == kTagA && n->IsLink()) p.links.push_back(n);
        }
        if (p.links.size() < 2) p.error = best + " has no links";
        return p;
    }();
    return loaded;
}

bool Ready(benchmark::State& state) {
    if (Chapter().error.empty()) return true;
    state.SkipWithError(Chapter().error.c_str());
    return false;
}

// What each run measured, for the summary at the end.
struct Figures {
    double perHover = 0;     // microseconds per hover change
    double layoutShare = 0;  // of the time, laying out
    double layoutsPerHover = 0;
};
Figures sOurs, sPeer;

// Moves the pointer over the links (and off the last one); `move` does one hover change and
// answers the time it spent laying out.
template <class Move>
void Run(benchmark::State& state, Figures& figures, size_t moves, Move move) {
    Document& document = Chapter().page->GetDocument();
    double total = 0, layout = 0;
    long layouts = 0, changes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Node* previous = nullptr;
        const std::vector<Node*>& links = Chapter().links;
        for (size_t i = 0; i <= moves; ++i) {
            Node* next = i < moves ? links[i % links.size()] : nullptr;
            layout += move(document, previous, next, layouts);
            previous = next;
            ++changes;
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    figures.perHover = total * 1e6 / double(changes);
    figures.layoutShare = total > 0 ? layout / total : 0;
    figures.layoutsPerHover = double(layouts) / double(changes);
    state.counters["us_per_hover"] = figures.perHover;
    state.counters["layout_share"] = figures.layoutShare;
    state.counters["layouts_per_hover"] = figures.layoutsPerHover;
}

double TimedLayout(Document& document, long& layouts) {
    if (!document.IsLayoutPending()) return 0;
    const auto start = Clock::now();
    document.DoLayout(0, false);
    ++layouts;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Ours_HoverByChangeClass(benchmark::State& state) {
    if (!Ready(state)) return;
    Run(state, sOurs, kMoves, [](Document& document, Node* from, Node* to, long& layouts) {
        Restyle::Hover(document, from, to);
        return TimedLayout(document, layouts);
    });
}
BENCHMARK(BM_Ours_HoverByChangeClass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole page laid out after each move is slow: the peer makes the first 100 moves, and
// the comparison is per hover change.
void BM_Peer_HoverWithFullLayout(benchmark::State& state) {
    if (!Ready(state)) return;
    Run(state, sPeer, 100, [](Document& document, Node* from, Node* to, long& layouts) {
        std::vector<Node*> changed;
        if (from != nullptr) changed = Restyle::ChangeState(from, Node::kFlagHoverCount, false, true);
        if (to != nullptr) {
            const std::vector<Node*> on = Restyle::ChangeState(to, Node::kFlagHoverCount, true, true);
            changed.insert(changed.end(), on.begin(), on.end());
        }
        bool any = false;
        for (Node* node : changed) {
            if (std::count(changed.begin(), changed.end(), node) != 1) continue;
            if (!node->IsElement() || !node->HasFlag(Node::kFlagStyleUsesHover)) continue;
            any = true;
            NodeIterator walk(node, nullptr);
            for (Node* n = node; n != nullptr; n = walk.GetNext()) {
                if (n->IsElement()) n->ApplyStyleSheets(0, 0, false);
            }
        }
        if (any) document.ScheduleLayout(true, nullptr);
        return TimedLayout(document, layouts);
    });
}
BENCHMARK(BM_Peer_HoverWithFullLayout)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter&) {
        for (const auto& [name, f] :
             {std::pair{"restyled by change class", sOurs}, std::pair{"the peer, the whole page laid out", sPeer}}) {
            if (f.perHover > 0)
                std::printf("%s: %.1f us per hover change, %.2f layouts per change, %.1f%% of the time laying out\n",
                            name, f.perHover, f.layoutsPerHover, f.layoutShare * 100);
        }
        if (sOurs.perHover > 0 && sPeer.perHover > 0)
            std::printf("time per hover change: %.4fx the peer's\n", sOurs.perHover / sPeer.perHover);
    });
}
