// Building the tree of a 10 MB page: the tokenizer, the tree builder's placement and closing
// rules and the nesting repairs together, as a page load runs them, with every element styled
// by the cascade over the built-in sheets and given its layout box. The page document is a
// small one of the benchmark's own that keeps the tree and drops the reports. Reports bytes
// per second.

#include "document/style/CascadeDocument.h"
#include "document/style/StyleSheetSet.h"
#include "document/tree/Node.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/ParserDocument.h"
#include "document/tree/parser/TreeBuilder.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LThread.h"

#include <benchmark/benchmark.h>

#include <memory>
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
        std::string out =
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
            "<html><head><title>Bench</title></head><body>\n";
        while (out.size() < kPageBytes) out += chunk;
        return out + "</body></html>\n";
    }();
    return page;
}

// The page document as the parser sees it: it owns the root and keeps no reports.
class BenchParserDocument final : public ParserDocument, public LListener {
public:
    BenchParserDocument() { SetDefaultCascadeDocument(&mSheets); }
    ~BenchParserDocument() override {
        SetDefaultCascadeDocument(nullptr);
        delete mRoot;
    }
    long GetDocumentID() const override { return 1; }
    TreeDocument* GetTreeDocument() override { return nullptr; }
    void AddError(long, unsigned char, short, short, short, short, short, const char*, long) override {}
    void SetDocumentNode(Node* root) override {
        delete mRoot;
        mRoot = root;
    }
    const char* GetURL() override { return "http://example.test/page.html"; }
    const PrefsCompatibility& GetCompatibilityPrefs() override { return Preferences::sCompatibility; }
    const PrefsDisplay& GetDisplayPrefs() override { return Preferences::sDisplay; }
    const PrefsScript& GetScriptPrefs() override { return Preferences::sScript; }
    void SetDoctypeKind(unsigned char) override {}
    void SetXHTMLDocument(bool) override {}
    bool IsXHTMLDocument() const override { return false; }
    void SetStrict(bool) override {}
    bool IsServedAsXHTML() const override { return false; }
    bool FragmentsTakeDeclarations() const override { return false; }
    void ListenToMessage(MessageT, void*) override {}

    Node* mRoot = nullptr;

private:
    StyleSheetSet mSheets;  // the built-in sheets, in quirks mode
};

void BuildTree(benchmark::State& state) {
    const std::string& page = Page();
    for (auto _ : state) {
        UnicodeText text(false);
        text.AddData(page.data(), long(page.size()));
        text.DataFinished();
        text.SetInputEncoding("utf-8");
        text.StartConverting();
        ElementList vocabulary(1);
        vocabulary.SetTagType(kElementTypeHTML, 1);
        BenchParserDocument document;
        {
            Parser parser(&document, &document, &text, &vocabulary, nullptr, 0, 0, nullptr, 0);
            parser.SetTreeConstructionMaker(
                [](DocumentParser& thread) { return std::make_unique<TreeBuilder>(thread); });
            parser.NewData();
            parser.DataFinished(0);
            while (!parser.IsFinished()) LThread::Yield();
        }
        if (!document.mRoot) {
            state.SkipWithError("the parse gave no tree");
            break;
        }
        benchmark::DoNotOptimize(document.mRoot);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
// The parse runs on its own thread: the time that counts is the wall clock's.
BENCHMARK(BuildTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
