// Typing 100,000 characters into a page text area, one key at a time, each key followed by
// drawing what the area shows (as a window would), and then selecting everything. Reports
// the time per key. The peer is Tk's text widget (python3-tk, under Xvfb when no display is
// set) doing the same: one insert and one redisplay per key, then a selection of all.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "browser/fields/MLTextEdit.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TXNObject.h"
#include "platform/views/LWindow.h"

namespace {

// TOLM_EDITOR_KEYS=N types fewer keys (for profiling); the peer always types 100,000.
const int kKeys = std::getenv("TOLM_EDITOR_KEYS") ? std::atoi(std::getenv("TOLM_EDITOR_KEYS")) : 100000;

// Words and spaces, with a line break now and then, from a fixed generator.
char16_t NextCharacter(uint32_t& ioSeed, int inIndex) {
    ioSeed = ioSeed * 1103515245u + 12345u;
    if (inIndex % 700 == 699) return u'\r';
    const uint32_t r = (ioSeed >> 16) % 7;
    return r == 0 ? u' ' : char16_t(u'a' + (ioSeed >> 8) % 26);
}

std::map<std::string, double>& Seconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

struct TextArea {
    TextArea() : port(420, 320) {
        SetDisplay(std::make_unique<HeadlessDisplay>());
        editor = std::make_unique<MLTextEdit>(nullptr, Rect{10, 10, 310, 410}, Rect{0, 0, 320, 420}, false, false, true,
                                              false, false, 0);
        editor->SetFocus(true);
        SetPort(&port);
    }
    ~TextArea() {
        SetPort(nullptr);
        editor.reset();
        SetDisplay(nullptr);
    }
    GrafPort port;
    std::unique_ptr<MLTextEdit> editor;
};

void BM_TypeIntoTextArea(benchmark::State& state) {
    for (auto _ : state) {
        TextArea area;
        uint32_t seed = 7;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kKeys; ++i) {
            const char16_t c = NextCharacter(seed, i);
            EventRecord key{keyDown, uintptr_t(c)};
            area.editor->ProcessKeyPress(key);
            area.editor->Draw(false);
        }
        const double typed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        area.editor->SelectionAll();
        area.editor->Draw(false);
        const double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - typed;
        Seconds()["ours"] = typed / kKeys * 100000;
        state.counters["us_per_key"] = typed / kKeys * 1e6;
        state.counters["select_all_ms"] = all * 1e3;
        state.counters["lines"] = area.editor->CountLines();
    }
}
BENCHMARK(BM_TypeIntoTextArea)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

const char* kPeerScript = R"(
import sys, time, tkinter
root = tkinter.Tk()
text = tkinter.Text(root, width=48, height=20, wrap='word')
text.pack()
root.update()
seed = 7
start = time.monotonic()
for i in range(100000):
    seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
    if i % 700 == 699:
        c = '\n'
    else:
        c = ' ' if (seed >> 16) % 7 == 0 else chr(ord('a') + (seed >> 8) % 26)
    text.insert('insert', c)
    text.see('insert')
    root.update_idletasks()
typed = time.monotonic() - start
text.tag_add('sel', '1.0', 'end')
root.update_idletasks()
print(typed, time.monotonic() - start - typed)
)";

void BM_PeerTkText(benchmark::State& state) {
    for (auto _ : state) {
        const std::string path = "/tmp/tolm-editor-peer-" + std::to_string(getpid()) + ".py";
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fputs(kPeerScript, f);
            std::fclose(f);
        }
        const char* display = std::getenv("DISPLAY");
        const std::string command =
            std::string(display && *display ? "" : "xvfb-run -a ") + "python3 " + path + " 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        double typed = 0, all = 0;
        const bool ok = p && std::fscanf(p, "%lf %lf", &typed, &all) == 2;
        if (p) pclose(p);
        std::remove(path.c_str());
        if (!ok) {
            state.SkipWithError("the peer (python3-tk under Xvfb) did not run");
            return;
        }
        Seconds()["peer"] = typed;
        state.counters["us_per_key"] = typed / 100000 * 1e6;  // the peer always types 100,000
        state.counters["select_all_ms"] = all * 1e3;
    }
}
BENCHMARK(BM_PeerTkText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Seconds().count("ours") && Seconds().count("peer") && Seconds()["peer"] > 0)
        std::printf("typing: %.2fx the peer's time per key (goal below 1)\n", Seconds()["ours"] / Seconds()["peer"]);
    return 0;
}
