// Speed of the style-sheet parser on a 1 MB sheet: a realistic mix of selectors, shorthands,
// colours and media blocks, with some bad declarations that take the recovery paths.

#include "document/style/CSS2Parser.h"
#include "document/values/CSSIdentifiers.h"
#include "document/style/StyleDocument.h"
#include "document/tree/parser/ElementList.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Builds one large sheet in memory, then times parsing it from start to finish, with a new parser
// for every pass. The sheet and the stub document are made once, before the clock starts, so their
// cost stays out of the figure. The document and its element list are shared by all passes of a
// run.
constexpr size_t kSheetBytes = 1024 * 1024;

// A page in quirks mode with its own vocabulary; imports are dropped.
class BenchDocument : public StyleDocument {
public:
    // The list stays owned by the document, so the document must outlive the parsers that are
    // handed this pointer.
    ElementList* GetElementList() override { return &mList; }
    const char* GetBaseURL() override { return "http://example.test/"; }
    bool IsStandardsMode() override { return false; }
    bool UsesStrictStyleSheets() override { return false; }
    const char* GetLanguage() override { return nullptr; }
    void AddStyleSheet(long, const char**, const int16_t*, const char*, CSS2Parser*, bool) override {}

private:
    ElementList mList{true};
};

std::vector<UniChar> MakeSheet() {
    const char* rules[] = {
        "div.content > p.intro + p, ul#nav li a:hover { margin: 0 auto 1em; padding: 2px 4px; }\n",
        "body { font: 13px/1.4 \"DejaVu Sans\", Verdana, sans-serif; color: #333; background: #fff url(bg.png) "
        "repeat-x top left; }\n",
        "table.grid td[align=\"right\"], th { border: 1px solid rgb(200, 200, 200); text-align: right; }\n",
        "@media print { .nav, .sidebar { display: none !important } a:after { content: \" (\" attr(href) \")\" } }\n",
        ".box { border-top: 2px dotted hsl(120, 50%, 40%); list-style: square inside; width: 12.5em; }\n",
        "/* a comment between rules */ h1 { font-size: 2ex; letter-spacing: -0.5pt; bogus: 1; color: 123; }\n",
    };
    std::string text;
    text.reserve(kSheetBytes + 256);
    // Whole rules are appended until the limit is reached, so the sheet ends on a complete rule
    // and overshoots by less than one rule, which the 256 spare bytes above absorb without a
    // reallocation. The 6 must match the number of entries in rules.
    for (size_t i = 0; text.size() < kSheetBytes; ++i) text += rules[i % 6];
    // Each char widens to one UniChar, which is correct only while the rules stay plain ASCII.
    return std::vector<UniChar>(text.begin(), text.end());
}

void ParseOneMegabyteSheet(benchmark::State& state) {
    const std::vector<UniChar> sheet = MakeSheet();
    BenchDocument document;
    for (auto _ : state) {
        // Building and destroying the parser falls inside the timed loop, so both count towards
        // the result.
        CSS2Parser parser(&document, kCSSMediaAll, 0);
        parser.SetElementList(document.GetElementList());
        parser.SetStyleSheet(sheet.data(), long(sheet.size()), false, "http://example.test/site.css", 1, 0);
        benchmark::DoNotOptimize(parser.GetFirstRuleset());
    }
    // size() counts characters, not the memory they take as UniChar, so the rate reads as bytes of
    // ASCII source per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.size()));
}
BENCHMARK(ParseOneMegabyteSheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
