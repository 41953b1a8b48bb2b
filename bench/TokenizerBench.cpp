// Tokenizing a 10 MB HTML page through the parse thread, beside xmllint's HTML parser on the
// same file. Both report bytes per second; xmllint parses and builds a tree, we only tokenize,
// so the comparison bounds the tokenizer's share of a page load.

#include "document/tree/parser/AttributeValues.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/TreeConstruction.h"
#include "foundation/UnicodeText.h"
#include "platform/framework/LThread.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Generates one HTML page in memory and times two readers of it. TokenizePage converts the text
// and hands it to a Parser whose tree construction is swapped for a counter, then yields until the
// parser reports that it has finished. XmllintHTMLNoout writes the same bytes to a temporary file
// and starts a process on it each round. The page is built on first use, before either timed loop,
// so each benchmark can run alone.
constexpr size_t kPageBytes = 10 * 1024 * 1024;

// Counts what it is handed, so nothing is optimised away; builds no nodes.
class CountingTree final : public TreeConstruction {
public:
    short AddTagNode(const UniChar* name, long length, const AttributeValues*, short count, unsigned char) override {
        // The total mixes units: a tag adds one plus its count, text adds its length, other
        // constructs add one. It serves as a sink for the work, not as a number of nodes.
        mConstructs += 1 + count;
        // The raw-text elements must be seen for the tokenizer to read them as such.
        if (length == 6 && name[0] == 's' && name[1] == 'c') return kTagScript;
        return kTagP;
    }
    void AddEndTagNode(const UniChar*, long) override { ++mConstructs; }
    void AddTextNode(UniChar* text, long length, unsigned char owned) override {
        mConstructs += length;
        // A buffer passed as owned has to be released here, since no node takes it over; otherwise
        // every round would leak its text.
        if (owned) UnicodeText::FreeUniCharString(text);
    }
    void AddCommentNode(const UniChar*, long) override { ++mConstructs; }
    void AddCDATANode(const UniChar*, long, long, long) override { ++mConstructs; }
    void AddProcessingInfo(const UniChar*, long) override { ++mConstructs; }
    long mConstructs = 0;
};

const std::string& Page() {
    static const std::string page = [] {
        // Mixes double-quoted, single-quoted, unquoted and valueless attributes, named and numeric
        // references and a CRLF. The script holds a bare < and a quoted end tag, which are plain
        // text only if the element is read as raw text.
        std::string chunk =
            "<div class=\"article\" id=item><h2>Heading &amp; more</h2>\n"
            "<p style='color: red' title=\"A &quot;quoted&quot; title\">Some text with <a href=\"/x?a=1&amp;b=2\">a "
            "link</a>, <b>bold</b>, <i>italic</i> &copy; &#8212; and a line\r\nbreak.</p>\n"
            "<!-- a comment --><img src=a.png alt width=10 height=20><br/>\n"
            "<table><tr><td>cell</td><td>cell &lt; two</td></tr></table>\n"
            "<script>var x = 1 < 2 && \"</p>\";</script></div>\n";
        std::string out = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><body>\n";
        while (out.size() < kPageBytes) out += chunk;
        // The page ends up a little larger than kPageBytes, by part of a chunk and the closing
        // tags, so the rates use page.size().
        return out + "</body></html>\n";
    }();
    return page;
}

void TokenizePage(benchmark::State& state) {
    const std::string& page = Page();
    for (auto _ : state) {
        UnicodeText text(false);
        text.SetInputEncoding("utf-8");
        text.StartConverting();
        text.AddData(page.data(), long(page.size()));
        text.DataFinished();
        ElementList vocabulary(1);
        CountingTree* tree = nullptr;
        Parser parser(nullptr, nullptr, &text, &vocabulary, nullptr, 0, 0, nullptr, 0);
        parser.SetTreeConstructionMaker([&](DocumentParser&) {
            auto made = std::make_unique<CountingTree>();
            // The parser gets ownership through the returned pointer; this plain copy is valid
            // only while the parser lives, so the count is read within the same iteration.
            tree = made.get();
            return made;
        });
        parser.NewData();
        parser.DataFinished(0);
        while (!parser.IsFinished()) LThread::Yield();
        benchmark::DoNotOptimize(tree->mConstructs);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(TokenizePage)->Unit(benchmark::kMillisecond)->UseRealTime();

void XmllintHTMLNoout(benchmark::State& state) {
    const std::string& page = Page();
    const std::string path = "/tmp/tolm-tokenizer-bench-" +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".html";
    {
        // The inner block closes the stream, so the whole page is flushed before xmllint opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << page;
    }
    const std::string command = "xmllint --html --noout " + path + " 2>/dev/null";
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        if (status == -1) state.SkipWithError("xmllint could not be started");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(XmllintHTMLNoout)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
