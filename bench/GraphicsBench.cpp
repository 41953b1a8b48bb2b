// Drawing and text speed: measuring and breaking a 100 kB paragraph, and filling 1,000
// rectangles in a window-sized port.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TextFonts.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextStyle.h"

namespace {

// About 100 kB of UTF-16 text: words of varied length, from a fixed generator.
const std::u16string& Paragraph() {
    // Built on the first call and kept until the program ends, so the pointer each layout takes to
    // its characters stays valid.
    static const std::u16string text = [] {
        static const char* const words[] = {
            "the", "browser", "lays",   "out",        "inline",  "text", "in",     "lines", "measuring", "each",
            "run", "of",      "styled", "characters", "quickly", "and",  "breaks", "where", "Unicode",   "allows"};
        std::u16string t;
        uint32_t seed = 12345;
        // The length is tested only between words, so the text can run over by part of the last
        // word and its space, to 50,010 units at most.
        while (t.size() < 50000) {  // 50,000 UTF-16 units: 100 kB
            // Unsigned arithmetic wraps at 32 bits by definition, so each run gets the same text.
            // The first step gives 3554416254; shifted right by 16 that is 54236, and modulo 20 it
            // is 16: "breaks".
            seed = seed * 1103515245u + 12345u;
            const char* w = words[(seed >> 16) % 20];
            for (const char* p = w; *p; ++p) t.push_back(char16_t(*p));
            t.push_back(u' ');
        }
        return t;
    }();
    return text;
}

struct ParagraphLayout {
    ParagraphLayout() {
        TextFontID id = 0;
        // When the font is not found the style keeps its default one, and the figures then belong
        // to that font.
        if (FindFontFromName("DejaVu Sans", &id) == noErr) style.font = id;
        style.size = 13;
        const std::u16string& text = Paragraph();
        layout.SetTextPointerLocation(reinterpret_cast<const UniChar*>(text.data()), 0, int32_t(text.size()));
        layout.SetRunStyle(&style, 0, -1);
    }
    // Declared before the layout, which is handed its address, so it is destroyed after it.
    TextStyle style;
    TextLayout layout;
};

void BM_MeasureParagraph(benchmark::State& state) {
    ParagraphLayout p;
    for (auto _ : state) {
        p.layout.StylesChanged();  // shape the whole text again
        benchmark::DoNotOptimize(p.layout.MeasureWidth(0, -1));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Paragraph().size() * 2));
}
BENCHMARK(BM_MeasureParagraph)->Unit(benchmark::kMillisecond);

void BM_BreakParagraph(benchmark::State& state) {
    ParagraphLayout p;
    int64_t lines = 0;
    for (auto _ : state) {
        // Shaping is done again in each pass, so the time covers shaping as well as breaking.
        p.layout.StylesChanged();
        int32_t start = 0, brk = 0;
        lines = 0;
        while (start < p.layout.Length()) {
            (void)p.layout.BreakLine(start, 600, true, &brk);
            // A break that does not move forward would repeat this loop forever.
            if (brk <= start) break;
            start = brk;
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Paragraph().size() * 2));
}
BENCHMARK(BM_BreakParagraph)->Unit(benchmark::kMillisecond);

void BM_FillRectangles(benchmark::State& state) {
    GrafPort port(1024, 768);
    SetPort(&port);
    for (auto _ : state) {
        for (int32_t i = 0; i < 1000; ++i) {
            const RGBColor c{uint16_t(i * 65), uint16_t(65535 - i * 65), uint16_t(i * 31)};
            RGBForeColor(&c);
            // x is at most 899 and y at most 649, so the far corner reaches 1019 by 749 and each
            // rectangle lies wholly inside the 1024 by 768 port.
            const int32_t x = (i * 37) % 900, y = (i * 53) % 650;
            const Rect r{y, x, y + 100, x + 120};
            PaintRect(&r);
        }
    }
    // The port is a local, so it must stop being the current one before it is destroyed.
    SetPort(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_FillRectangles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
