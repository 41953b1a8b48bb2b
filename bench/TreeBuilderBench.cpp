// Building the tree of a 10 MB page: the tokenizer, the tree builder's placement and closing
// rules and the nesting repairs together, as a page load runs them, with every element styled
// by the cascade over the built-in sheets; layout boxes are the tests' fakes. Reports bytes
// per second.

#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/TreeBuilder.h"
#include "tests/fakes/FakeParserDocument.h"
#include "tests/fakes/FakeTreeServices.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr size_t kPageBytes = 10 * 1024 * 1024;

// Mostly valid markup with the usual faults of real pages: omitted end tags, misnested inline
// elements, blocks inside inline elements, stray end tags and table content out of place.
const std::string& Page() {
    static const std::string page = [] {
        const std::string chunk =
            "<div class=\"article\"><h2>Heading &amp; more</h2>\n"
            "<p>Some text with <a href=\"/x?a=1&amp;b=2\">a link</a>, <b>bold <i>both</b> italic</i> and\n"
            "<span>a <div>block in an inline</div> element</span>.\n"
            "<p>Another paragraph<ul><li>one<li>two <em>three</em></ul>\n"
            "<table><tr><td>cell<td>cell &lt; two<tr>stray text<td><p>para</table></p></font>\n"
            "<dl><dt>term<dd>definition</dl><!-- a comment --><img src=a.png alt=\"\"><br></div>\n";
        std::string out = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
                          "<html><head><title>Bench</title></head><body>\n";
        while (out.size() < kPageBytes) out += chunk;
        return out + "</body></html>\n";
    }();
    return page;
}

void BuildTree(benchmark::State& state) {
    const std::string& page = Page();
    FakeTreeServices services;
    for (auto _ : state) {
        FakePageLoad load(kElementTypeHTML, "utf-8");
        load.mParser->SetTreeConstructionMaker(
            [](DocumentParser& thread) { return std::make_unique<TreeBuilder>(thread); });
        load.AddBytes(page);
        load.Finish();
        if (!load.mParser->IsFinished() || !load.mDocument.mRoot) {
            state.SkipWithError("the parse did not finish");
            break;
        }
        benchmark::DoNotOptimize(load.mDocument.mRoot);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
// The parse runs on its own thread: the time that counts is the wall clock's.
BENCHMARK(BuildTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
