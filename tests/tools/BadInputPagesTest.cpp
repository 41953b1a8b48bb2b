// Hostile pages loaded as the browser loads them (headless, from files, their sheets with
// them): each once crashed, hung or overflowed. They run as a test of their own with a time
// limit, so that a regression fails instead of blocking the run.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/style/CSS2Parser.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/style/StyleSheet.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/PixelLimit.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/parser/TreeBuilder.h"
#include "scripting/bridge/ScriptBridge.h"
#include "tests/support/DumpRun.h"
#include "zeph/Zeph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string BadInputFixture(const std::string& name) {
    const char* source = std::getenv("TOLM_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/fixtures/bad-input/" + name;
}

// Loads a page; fails the test with the reason when it does not complete in time. The limit is
// only a hang guard: a 512-deep nest of inline boxes takes seconds to lay out, many times that
// under the sanitizers on a busy two-core machine.
void LoadPage(HeadlessPage& page, const std::string& path, int seconds = 60) {
    std::string failure;
    const std::string url = "file://" + path;
    ASSERT_TRUE(page.Load(url.c_str(), seconds, failure)) << path << ": " << failure;
}

std::string WriteScratch(const std::string& name, const std::string& text) {
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// The deepest element of the page (of the tag, when one is given) and its depth below the root.
Node* DeepestElement(Document& document, int& depth, int16_t tag = 0) {
    Node* deepest = nullptr;
    depth = -1;
    NodeIterator walk(document.GetRootNode(), nullptr);
    for (Node* n = document.GetRootNode(); n; n = walk.GetNext()) {
        if (!n->IsElement() || (tag != 0 && n->GetTag() != tag)) continue;
        int d = 0;
        for (Node* p = n->GetParent(); p; p = p->GetParent()) ++d;
        if (d > depth) {
            depth = d;
            deepest = n;
        }
    }
    return deepest;
}

bool Reported(const HeadlessPage& page, const std::string& what) {
    for (const std::string& report : page.GetReports())
        if (report.find(what) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(BadInputPages, ThirtyDescendantCombinatorsMatchThirtyNestedDivsAtOnce) {
    HeadlessPage page(800, 600);
    LoadPage(page, BadInputFixture("selector-descendant.html"));
    int depth = 0;
    Node* deepest = DeepestElement(page.GetDocument(), depth, kTagDiv);
    ASSERT_NE(deepest, nullptr);
    // The innermost div has 29 div ancestors: the rule applies to it (and to no div above).
    const CSS2Color* colour = deepest->GetLayoutProperties()->GetColor();
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->red, 0xFFFF);
    EXPECT_EQ(colour->green, 0);
    const CSS2Color* above = deepest->GetParent()->GetLayoutProperties()->GetColor();
    EXPECT_FALSE(above != nullptr && above->red == 0xFFFF && above->green == 0 && above->blue == 0);
}

TEST(BadInputPages, SheetsThatImportTheNextTwiceLoadEachSheetOnce) {
    HeadlessPage page(800, 600);
    LoadPage(page, BadInputFixture("import-fanout/page.html"));
    Document& document = page.GetDocument();
    // The style element's sheet and c0 to c15, each once.
    ASSERT_EQ(document.CountPageStyleSheets(), 17);
    std::vector<std::string> urls;
    for (long i = 1; i <= document.CountPageStyleSheets(); ++i) {
        const char* url = document.GetPageStyleSheet(i)->GetParser()->GetURL();
        urls.push_back(url ? url : "");
    }
    // The deepest import comes first, its importers after it.
    EXPECT_NE(urls.front().find("c15.css"), std::string::npos) << urls.front();
    EXPECT_NE(urls[15].find("c0.css"), std::string::npos) << urls[15];
}

TEST(BadInputPages, ImportsStopAtTheirLimit) {
    // A chain of distinct sheets, each importing the next, longer than a page may import.
    const long chain = long(Document::kMaxImportedSheets) + 40;
    for (long i = 0; i < chain; ++i)
        WriteScratch(
            "chain" + std::to_string(i) + ".css",
            "@import \"chain" + std::to_string(i + 1) + ".css\"; p { margin-left: " + std::to_string(i) + "px }");
    HeadlessPage page(800, 600);
    LoadPage(page, WriteScratch("chain.html", "<style>@import \"chain0.css\";</style><p>x"));
    EXPECT_EQ(page.GetDocument().CountPageStyleSheets(), long(Document::kMaxImportedSheets) + 1);
}

long CountDocuments(const Document& document) {
    long count = 1;
    for (const Document* child : document.GetChildDocuments()) count += CountDocuments(*child);
    return count;
}

// How deep the frames that show a page go (a frame refused for its depth shows the
// recursion page).
long FrameDepth(Document& document) {
    long depth = 0;
    for (Document* child : document.GetChildDocuments()) {
        const char* url = child->GetDocumentURL().GetURL();
        if (url == nullptr || std::string(url) != "about:recursion") depth = std::max(depth, 1 + FrameDepth(*child));
    }
    return depth;
}

// Pages that each show four iframes of the next page, nine levels deep, would ask for 4^9
// documents: the page holds no more than its limit of frame documents, and loads.
TEST(BadInputPages, IframesThatFanOutStopAtTheFrameLimit) {
    HeadlessPage page(800, 600);
    LoadPage(page, BadInputFixture("frame-fanout/p0.html"), 120);
    EXPECT_EQ(CountDocuments(page.GetDocument()) - 1, Document::kMaxFrameDocuments);
    EXPECT_LE(FrameDepth(page.GetDocument()), Document::kMaxFrameDepth);
}

// Iframes nested within each other, each a page of its own, stop at the depth limit.
TEST(BadInputPages, NestedIframesStopAtTheDepthLimit) {
    for (int i = 0; i < 20; ++i)
        WriteScratch("nest" + std::to_string(i) + ".html",
                     "<p>" + std::to_string(i) + "<iframe src=nest" + std::to_string(i + 1) + ".html></iframe>");
    HeadlessPage page(800, 600);
    LoadPage(page, WriteScratch("nest.html", "<iframe src=nest0.html></iframe>"), 120);
    EXPECT_EQ(FrameDepth(page.GetDocument()), Document::kMaxFrameDepth);
}

// Copies of an iframe load nothing while they stand outside the page; a copy put into the
// page loads its document there.
TEST(BadInputPages, ACopiedIframeLoadsOnlyInThePage) {
    struct ScriptsOn {
        ScriptsOn() { ScriptBridge::Install(true); }
        ~ScriptsOn() { ScriptBridge::Install(false); }
    } scripts;
    WriteScratch("inner.html", "<p>inner");
    HeadlessPage page(800, 600);
    LoadPage(page, WriteScratch("clones.html",
                                "<iframe id=f src=inner.html></iframe><script>var f = document.getElementById('f');"
                                " for (var i = 0; i < 400; i++) f.cloneNode(true);"
                                " var kept = f.cloneNode(true);</script>"));
    Document& document = page.GetDocument();
    EXPECT_EQ(document.GetChildDocuments().size(), 1u);
    ASSERT_NE(document.GetEngine(), nullptr);
    document.GetEngine()->Call("document.body.appendChild(kept)", 0, 0, nullptr);
    EXPECT_TRUE(HeadlessPage::PumpUntil(
        [&] {
            if (document.GetChildDocuments().size() != 2) return false;
            for (const Document* child : document.GetChildDocuments())
                if (!child->IsLoadComplete() || child->GetRootNode() == nullptr) return false;
            return true;
        },
        60));
}

// A script builds an 8,000-deep chain one append at a time; each append once walked to the
// top twice, and the page took seconds (bench/DOMBench.cpp measures the cost of a level).
TEST(BadInputPages, AScriptsDeepChainOfAppendsLoadsAndLaysOut) {
    struct ScriptsOn {
        ScriptsOn() { ScriptBridge::Install(true); }
        ~ScriptsOn() { ScriptBridge::Install(false); }
    } scripts;
    HeadlessPage page(800, 600);
    LoadPage(page, BadInputFixture("deep-append-8000.html"), 120);
    int depth = 0;
    Node* deepest = DeepestElement(page.GetDocument(), depth, kTagDiv);
    ASSERT_NE(deepest, nullptr);
    EXPECT_GE(depth, 8000);
    // Laid out down to the text at the bottom of the chain.
    Node* text = deepest->GetFirstChild();
    while (text != nullptr && !text->IsTextNode()) text = text->GetFirstChild();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(LayoutObject::Of(page.GetDocument().GetRootNode()), nullptr);
    EXPECT_GT(LayoutObject::Of(page.GetDocument().GetRootNode())->ContentHeight(), 0);
}

TEST(BadInputPages, DeepNestsAreCutAtTheTreeDepthLimitAndSaySo) {
    // Nests of blocks, of inline elements and of CSS tables, deeper than the tree keeps; the
    // 100,000-deep ones would run any recursive walk out of stack (parsing, style, layout,
    // teardown).
    struct Case {
        const char* name;
        std::string open;
        int levels;
    };
    const Case cases[] = {
        {"divs", "<div>", 100000},
        {"spans", "<span>", 100000},
        {"tables", "<div style='display:table'><span>a</span>", 2000},
    };
    for (const Case& c : cases) {
        std::string html = "<style>div { margin: 1px 0 }</style>";
        html.reserve(c.open.size() * size_t(c.levels) + 64);
        for (int i = 0; i < c.levels; ++i) html += c.open;
        html += "x";
        HeadlessPage page(800, 600);
        LoadPage(page, WriteScratch(std::string("deep-") + c.name + ".html", html), 300);
        int depth = 0;
        Node* deepest = DeepestElement(page.GetDocument(), depth);
        ASSERT_NE(deepest, nullptr) << c.name;
        EXPECT_LE(depth, TreeBuilder::kMaxDepth + 1) << c.name;
        EXPECT_GE(depth, TreeBuilder::kMaxDepth / 2) << c.name;
        EXPECT_TRUE(Reported(page, " 27 ")) << c.name << ": the cut is reported";
    }
}

TEST(BadInputPages, NestedCSSTablesLayOut) {
    HeadlessPage page(800, 600);
    LoadPage(page, BadInputFixture("nested-css-tables.html"));
    Node* body = page.GetDocument().GetBodyNode();
    ASSERT_NE(body, nullptr);
    const LayoutObject* box = LayoutObject::Of(body->GetFirstChild());
    ASSERT_NE(box, nullptr);
    EXPECT_GT(box->ContentHeight(), 0);
}

TEST(BadInputPages, HugeLengthsAreClampedWhereTheyEnter) {
    // Every box's geometry stays inside what layout can add up: no sum wrapped.
    const char* pages[] = {"ov-css-abspos.html", "ov-css-border.html",   "ov-css-width.html",
                           "ov-hr-size.html",    "ov-hr-width.html",     "ov-img-dims.html",
                           "ov-img-hspace.html", "ov-table-border.html", "ov-table-cellpadding.html",
                           "ov-table-width.html"};
    const long limit = 64 * kMaxPixels;
    for (const char* name : pages) {
        HeadlessPage page(800, 600);
        LoadPage(page, BadInputFixture(name));
        Document& document = page.GetDocument();
        int boxes = 0;
        NodeIterator walk(document.GetRootNode(), nullptr);
        for (Node* n = document.GetRootNode(); n; n = walk.GetNext()) {
            const LayoutObject* box = LayoutObject::Of(n);
            if (!box) continue;
            ++boxes;
            EXPECT_LE(std::labs(long(box->GetLeft())), limit) << name;
            EXPECT_LE(std::labs(long(box->GetTop())), limit) << name;
            EXPECT_GE(box->ContentWidth(), 0) << name;
            EXPECT_LE(long(box->ContentWidth()), limit) << name;
            EXPECT_GE(box->ContentHeight(), 0) << name;
        }
        EXPECT_GT(boxes, 2) << name;
        SInt32 width = 0, height = 0;
        document.GetDocumentSize(width, height);
        EXPECT_GE(width, 0) << name;
        EXPECT_GE(height, 0) << name;
    }
}
