// Inline layout of big blocks: a 1 MB paragraph of words and a 1 MB pre block of short lines,
// laid out in Ahem, and the paragraph laid out again at a new width. The peers fill lines of
// the same text with Debian's coreutils: fmt (the paragraph at 80 columns, like 800 pixels of
// 10-pixel Ahem) and expand (the pre block's tabs and lines).

#include "tests/layout/InlineTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <fstream>
#include <string>

namespace {

const size_t kSize = std::getenv("TOLM_INLINE_BENCH_KB") ? size_t(std::atoi(std::getenv("TOLM_INLINE_BENCH_KB"))) << 10 : size_t(1) << 20;

// Milliseconds per pass of each benchmark, for the ratios printed at the end.
std::map<std::string, double>& Timings() {
    static std::map<std::string, double> timings;
    return timings;
}

class Timed {
public:
    Timed(benchmark::State& state, const char* name) : mState(state), mName(name), mStart(Clock::now()) {}
    ~Timed() {
        if (mState.iterations() == 0) return;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - mStart).count();
        Timings()[mName] = ms / double(mState.iterations());
    }

private:
    using Clock = std::chrono::steady_clock;
    benchmark::State& mState;
    const char* mName;
    Clock::time_point mStart;
};

std::u16string Paragraph() {
    static const char16_t* words[] = {u"inline", u"formatting", u"context", u"of", u"a", u"block", u"breaks",
                                      u"lines", u"around", u"floats", u"and", u"aligns", u"them"};
    std::u16string text;
    for (size_t i = 0; text.size() < kSize; ++i) {
        text += words[(i * 7) % 13];
        text += u' ';
    }
    return text;
}

std::u16string PreText() {
    std::u16string text;
    for (size_t i = 0; text.size() < kSize; ++i) {
        text += u"line\tof pre-formatted text, number ";
        text += char16_t(u'0' + i % 10);
        text += u'\r';
    }
    return text;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out += c == u'\r' ? '\n' : char(c);
    return out;
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir ? dir : "/tmp") + "/tolm-inline-bench-" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void LayoutParagraph(benchmark::State& state) {
    InlineBlock block(800);
    block.Text(Paragraph());
    int32_t lines = 0;
    {
        Timed timed(state, "paragraph");
        for (auto _ : state) lines = block.Layout()->GetLineCount();
    }
    state.counters["lines"] = lines;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(LayoutParagraph)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same words, every fourth one in a span of its own: many runs in one block.
void LayoutParagraphOfSpans(benchmark::State& state) {
    InlineBlock block(800);
    const std::u16string text = Paragraph();
    size_t start = 0, words = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u' ' || ++words % 4) continue;
        block.Text(block.Span(block.Container()), text.substr(start, i + 1 - start));
        start = i + 1;
    }
    block.Text(text.substr(start));
    int32_t lines = 0;
    {
        Timed timed(state, "spans");
        for (auto _ : state) lines = block.Layout()->GetLineCount();
    }
    state.counters["lines"] = lines;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(LayoutParagraphOfSpans)->Unit(benchmark::kMillisecond)->UseRealTime();

void LayoutPre(benchmark::State& state) {
    InlineBlock block(800);
    block.Style(block.Block())->SetWhiteSpace(kCSSValuePre);
    block.Text(PreText());
    int32_t lines = 0;
    {
        Timed timed(state, "pre");
        for (auto _ : state) lines = block.Layout()->GetLineCount();
    }
    state.counters["lines"] = lines;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(LayoutPre)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each pass lays the paragraph out at the other of two widths.
void RelayoutAtNewWidth(benchmark::State& state) {
    InlineBlock block(800);
    block.Text(Paragraph());
    block.Layout();
    bool narrow = true;
    for (auto _ : state) {
        const int32_t width = narrow ? 600 : 800;
        LayoutTree::Place(block.Container(), 0, 0, width, 0);
        benchmark::DoNotOptimize(block.Layout()->GetLineCount());
        narrow = !narrow;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(RelayoutAtNewWidth)->Unit(benchmark::kMillisecond)->UseRealTime();

void PeerFmtParagraph(benchmark::State& state) {
    const std::string path = WriteTemp("paragraph.txt", Narrow(Paragraph()));
    const std::string command = "fmt -w 80 " + path + " > /dev/null";
    Timed timed(state, "fmt");
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("fmt could not be run");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(PeerFmtParagraph)->Unit(benchmark::kMillisecond)->UseRealTime();

void PeerExpandPre(benchmark::State& state) {
    const std::string path = WriteTemp("pre.txt", Narrow(PreText()));
    const std::string command = "expand " + path + " > /dev/null";
    Timed timed(state, "expand");
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("expand could not be run");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(PeerExpandPre)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](const char* ours, const char* peer) {
        const auto& t = Timings();
        if (t.count(ours) && t.count(peer) && t.at(peer) > 0)
            std::printf("%s / %s: %.2f (below 1: faster than the peer)\n", ours, peer, t.at(ours) / t.at(peer));
    };
    ratio("paragraph", "fmt");
    ratio("spans", "fmt");
    ratio("pre", "expand");
    return 0;
}
