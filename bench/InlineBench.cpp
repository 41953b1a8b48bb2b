// Inline layout of big blocks: a 1 MB paragraph of words and a 1 MB pre block of short lines,
// laid out in Ahem, and the paragraph laid out again at a new width. Each page is built and
// styled by hand (html, a body of 800 pixels and the text in its inline container, as the tree
// builder makes it); the clock runs over a new page's first layout, and over layouts of one page
// again. The peers fill lines of the same text with Debian's coreutils: fmt (the paragraph at
// 80 columns, like 800 pixels of 10-pixel Ahem) and expand (the pre block's tabs and lines).
// The paragraph's text is also shaped in a text layout of its own, wholly and then as it grows
// a word at a time, to show that what did not change is not shaped again.

#include "document/layout/LayoutObject.h"
#include "document/layout/LayoutPage.h"
#include "document/layout/TextLayoutObject.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeInlineContainer.h"
#include "document/tree/NodeText.h"
#include "platform/text/TextFonts.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextStyle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const size_t kSize = std::getenv("TOLM_INLINE_BENCH_KB") ? size_t(std::atoi(std::getenv("TOLM_INLINE_BENCH_KB"))) << 10
                                                         : size_t(1) << 20;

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
    static const char16_t* words[] = {u"inline", u"formatting", u"context", u"of",  u"a",      u"block", u"breaks",
                                      u"lines",  u"around",     u"floats",  u"and", u"aligns", u"them"};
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

// Ahem, with every glyph a square of the font size, from the test fonts the build pins
// (fonts.conf in the build folder); without them the fonts of the machine stand in.
void PinBoxFont() {
    static const bool pinned = [] {
        if (std::getenv("FONTCONFIG_FILE")) return true;
        const std::string conf = TOLM_BINARY_DIR "/fonts.conf";
        if (std::filesystem::exists(conf)) setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        return true;
    }();
    (void)pinned;
}

// A page of one block whose inline content the benchmark adds: html, then a body of the width
// given with the inline container in it.
class InlinePage {
public:
    explicit InlinePage(int32_t width) : mPage(std::make_unique<LayoutPage>(width, 600)) {
        PinBoxFont();
        Node* html = Element(kTagHtml, nullptr, kCSSValueBlock);
        mPage->SetRoot(html);
        html->RenderLayoutProperties(true);
        mBody = Element(kTagBody, html, kCSSValueBlock);
        const CSS2Unit zero{0, kCSSUnitPixels};
        const CSS2Unit wide{float(width), kCSSUnitPixels};
        Style(mBody)->SetMarginTop(&zero);
        Style(mBody)->SetMarginBottom(&zero, true);
        Style(mBody)->SetWidth(&wide);
        mContainer = new NodeInlineContainer(mPage.get());
        mBody->AddLastChild(mContainer);
        Style(mContainer)->SetDisplay(kCSSValueBlock);
    }

    static LayoutProperties* Style(Node* node) { return node->GetLayoutProperties(); }
    Node* Body() const { return mBody; }
    Node* Container() const { return mContainer; }

    // A span in the inline content, its text in it.
    Node* Span(Node* parent) { return Element(kTagSpan, parent, kCSSValueInline); }
    void Text(Node* parent, const std::u16string& text) {
        parent->AddLastChild(
            new NodeText(mPage.get(), reinterpret_cast<const UniChar*>(text.data()), long(text.size()), 0));
    }
    void Text(const std::u16string& text) { Text(mContainer, text); }

    // Styles what was added (once, before the first layout).
    void Finish() {
        mBody->RenderLayoutProperties(true);
        mContainer->RenderLayoutProperties(true);
        for (Node* child = mContainer->GetFirstChild(); child; child = child->GetNextSibling()) {
            child->RenderLayoutProperties(true);
            for (Node* text = child->GetFirstChild(); text; text = text->GetNextSibling())
                text->RenderLayoutProperties(true);
        }
    }

    // The whole page laid out again; answers the block's number of lines.
    int32_t Layout() {
        LayoutObject::Of(mPage->GetRoot())->SetLayoutedChilds(false, true);
        mPage->LayoutAll();
        TextLayoutObject* text = mContainer->GetTextLayout(0);
        return text ? text->GetLineCount() : 0;
    }

private:
    // An element in 10-pixel Ahem.
    Node* Element(int16_t tag, Node* parent, int16_t display) {
        NodeElement* node = NodeElement::CreateNode(mPage.get(), tag, nullptr, nullptr);
        if (parent) parent->AddLastChild(node);
        Style(node)->SetDisplay(display);
        FontFamilyList family;
        const std::u16string ahem = u"Ahem";
        family.names.push_back(CSSText(ahem.begin(), ahem.end()));
        Style(node)->SetFontFamily(&family);
        const CSS2Length size{0, 10, kCSSUnitPixels};
        Style(node)->SetFontSize(&size);
        return node;
    }

    std::unique_ptr<LayoutPage> mPage;
    Node* mBody = nullptr;
    Node* mContainer = nullptr;
};

void FillParagraph(InlinePage& page) {
    page.Text(Paragraph());
    page.Finish();
}

// The same words, every fourth one in a span of its own: many runs in one block.
void FillSpans(InlinePage& page) {
    const std::u16string text = Paragraph();
    size_t start = 0, words = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u' ' || ++words % 4) continue;
        page.Text(page.Span(page.Container()), text.substr(start, i + 1 - start));
        start = i + 1;
    }
    page.Text(text.substr(start));
    page.Finish();
}

// A page's first layout, as a reader's first load makes it (and as fmt reads its file anew each
// time): a new page each pass, only its layout timed. The passes below lay the same page out
// again, reusing what the first layout made.
void FirstLayout(benchmark::State& state, const char* name, void (*fill)(InlinePage&)) {
    double total = 0;
    int32_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<InlinePage>(800);
        fill(*page);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        lines = page->Layout();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    if (state.iterations() > 0) Timings()[name] = total / double(state.iterations());
    state.counters["lines"] = lines;
}
void FirstLayoutParagraph(benchmark::State& state) { FirstLayout(state, "first paragraph", FillParagraph); }
BENCHMARK(FirstLayoutParagraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
void FirstLayoutOfSpans(benchmark::State& state) { FirstLayout(state, "first spans", FillSpans); }
BENCHMARK(FirstLayoutOfSpans)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One page laid out again and again.
void LayoutAgain(benchmark::State& state, const char* name, void (*fill)(InlinePage&)) {
    InlinePage page(800);
    fill(page);
    int32_t lines = 0;
    {
        Timed timed(state, name);
        for (auto _ : state) lines = page.Layout();
    }
    state.counters["lines"] = lines;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
void LayoutParagraph(benchmark::State& state) { LayoutAgain(state, "paragraph", FillParagraph); }
BENCHMARK(LayoutParagraph)->Unit(benchmark::kMillisecond)->UseRealTime();
void LayoutParagraphOfSpans(benchmark::State& state) { LayoutAgain(state, "spans", FillSpans); }
BENCHMARK(LayoutParagraphOfSpans)->Unit(benchmark::kMillisecond)->UseRealTime();

void LayoutPre(benchmark::State& state) {
    InlinePage page(800);
    InlinePage::Style(page.Body())->SetWhiteSpace(kCSSValuePre);
    InlinePage::Style(page.Container())->SetWhiteSpace(kCSSValuePre);
    page.Text(PreText());
    page.Finish();
    int32_t lines = 0;
    {
        Timed timed(state, "pre");
        for (auto _ : state) lines = page.Layout();
    }
    state.counters["lines"] = lines;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(LayoutPre)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each pass lays the paragraph out at the other of two widths.
void RelayoutAtNewWidth(benchmark::State& state) {
    InlinePage page(800);
    page.Text(Paragraph());
    page.Finish();
    page.Layout();
    const CSS2Unit wide{800, kCSSUnitPixels};
    const CSS2Unit narrow{600, kCSSUnitPixels};
    bool narrowNext = true;
    for (auto _ : state) {
        InlinePage::Style(page.Body())->SetWidth(narrowNext ? &narrow : &wide);
        benchmark::DoNotOptimize(page.Layout());
        narrowNext = !narrowNext;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(RelayoutAtNewWidth)->Unit(benchmark::kMillisecond)->UseRealTime();

// Shaping reuses what did not change. The paragraph's text alone in a layout of the text
// service (Ahem at 10 pixels) is shaped and broken into 800-pixel lines, wholly at each pass;
// then one such layout grows a word a pass, as a block's text grows while its page arrives, and
// only its last line is broken again. A word's pass against the whole paragraph's is printed at
// the end: near 1 if the text before the word were shaped again.
class ParagraphText {
public:
    explicit ParagraphText(size_t room) {
        PinBoxFont();
        const std::u16string paragraph = Paragraph();
        mText.reserve(paragraph.size() + room);  // the layout keeps a pointer into it
        mText.assign(paragraph.begin(), paragraph.end());
        if (FindFontFromName("Ahem", &mStyle.font) != noErr) mStyle.font = kTextInvalidFontID;
        mStyle.size = 10;
        mLayout.SetTextPointerLocation(mText.data(), 0, int32_t(mText.size()));
        mLayout.SetRunStyle(&mStyle, 0, -1);
    }
    // Breaks the lines from `start` to the end, as line filling does; answers the last line's start.
    int32_t BreakFrom(int32_t start) {
        for (;;) {
            int32_t next = 0;
            (void)mLayout.BreakLine(start, 800, true, &next);
            if (next >= mLayout.Length() || next <= start) return start;
            start = next;
        }
    }
    // False once the room is used up.
    bool Append(const std::u16string& word) {
        if (mText.size() + word.size() > mText.capacity()) return false;
        const int32_t at = int32_t(mText.size());
        mText.insert(mText.end(), word.begin(), word.end());
        mLayout.TextInserted(at, int32_t(word.size()));
        return true;
    }

private:
    std::vector<UniChar> mText;
    TextStyle mStyle;
    TextLayout mLayout;
};

void ShapeWholeParagraph(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto text = std::make_unique<ParagraphText>(0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(text->BreakFrom(0));
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        text.reset();
        state.ResumeTiming();
    }
    if (state.iterations() > 0) Timings()["whole paragraph shaped"] = total / double(state.iterations());
}
BENCHMARK(ShapeWholeParagraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

constexpr int kAppendedWords = 2000;

void AppendWordToParagraph(benchmark::State& state) {
    const std::u16string word = u"appended ";
    ParagraphText text(kAppendedWords * word.size());
    int32_t lastLine = text.BreakFrom(0);
    {
        Timed timed(state, "word appended");
        for (auto _ : state) {
            if (!text.Append(word)) {
                state.SkipWithError("no room left for the appended words");
                break;
            }
            lastLine = text.BreakFrom(lastLine);
        }
    }
    benchmark::DoNotOptimize(lastLine);
}
BENCHMARK(AppendWordToParagraph)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(kAppendedWords);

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
            std::printf("%s / %s: %.3g (below 1: faster than the peer)\n", ours, peer, t.at(ours) / t.at(peer));
    };
    ratio("first paragraph", "fmt");
    ratio("first spans", "fmt");
    ratio("paragraph", "fmt");
    ratio("spans", "fmt");
    ratio("pre", "expand");
    ratio("word appended", "whole paragraph shaped");
    // The aim set for the paragraph: a new page's first layout of it within 4 times fmt's time.
    const auto& t = Timings();
    if (t.count("first paragraph") && t.count("fmt") && t.at("fmt") > 0) {
        const double times = t.at("first paragraph") / t.at("fmt");
        std::printf("aim, the 1 MB paragraph's first layout within 4x fmt's time: %.2fx (%s)\n", times,
                    times <= 4 ? "met" : "not met");
    }
    return 0;
}
