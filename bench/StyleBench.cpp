// Computing the style of a page: every element through the cascade (matching, ordering and
// applying declarations) and a few computed values read back, as a page's first styling does.
// Two pages: 5,000 elements with a 500-rule page sheet, and 100,000 elements with the
// built-in sheets only. The peer is WeasyPrint's cascade (Debian package weasyprint) on the
// same page and sheet, run by bench/style-peer.py; tree building is outside both clocks.

#include "document/tree/computed/LayoutProperties.h"
#include "document/style/StyleApplication.h"
#include "document/style/StyleSheetSet.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

// body > sections of div.section#sN > h2, p.cK with a span, a link and an em, ul > 3 li.cK.
// The same structure is made as nodes for us and written as markup for the peer.
struct Page {
    // Holds the html element, from which the rest of the tree hangs.
    std::unique_ptr<NodeElement> root;
    std::string html;
    // Counts the calls of Add, and so also tells MakePage when to stop.
    long elements = 0;
};

// Makes the node and writes its start tag in one step, which keeps the two forms of the page
// alike. tag and tagName must name the same element, and the caller must Close it once its
// children are added. An empty cls or id leaves the attribute out of both forms.
NodeElement* Add(Page& page, Node* parent, int16_t tag, const char* tagName, std::string cls = {},
                 std::string id = {}) {
    NodeElement* e = NodeElement::CreateNode(nullptr, tag, nullptr, nullptr);
    // Sets the attribute on the node only; each caller below adds the same text to the markup
    // itself.
    auto attribute = [&](int16_t which, const std::string& value) {
        auto* a = new NodeAttr(nullptr, which);
        a->SetSourceValue(value.c_str());
        e->AddAttribute(a, false);
    };
    page.html += std::string("<") + tagName;
    if (!cls.empty()) {
        attribute(kAttrClass, cls);
        page.html += " class=\"" + cls + "\"";
    }
    if (!id.empty()) {
        attribute(kAttrId, id);
        page.html += " id=\"" + id + "\"";
    }
    // An a element is a link only when it has an href, so both forms get one.
    if (tag == kTagA) {
        attribute(kAttrHref, "x.html");
        page.html += " href=\"x.html\"";
    }
    page.html += ">";
    // Only the html element comes without a parent; MakePage hands that one to page.root.
    if (parent) parent->AddLastChild(e);
    ++page.elements;
    return e;
}

// Touches the markup only, since a node's place is settled by its parent in Add.
void Close(Page& page, const char* tagName) { page.html += std::string("</") + tagName + ">"; }

// Adds whole sections until the count is reached, so it may run over. html and body make 2 and
// each section 10, so asking for 5,000 gives 500 sections and 5,002 elements, and asking for
// 100,000 gives 100,002.
Page MakePage(long elements) {
    Page page;
    page.html = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";
    NodeElement* html = Add(page, nullptr, kTagHtml, "html");
    page.root.reset(html);
    NodeElement* body = Add(page, html, kTagBody, "body");
    for (long n = 0; page.elements < elements; ++n) {
        const std::string c = "c" + std::to_string(n % 100);
        // Ids run from s0 to s499: each occurs once in the smaller page and 20 times in the
        // larger.
        NodeElement* div = Add(page, body, kTagDiv, "div", "section", "s" + std::to_string(n % 500));
        Add(page, div, kTagH2, "h2");
        Close(page, "h2");
        NodeElement* p = Add(page, div, kTagP, "p", c);
        Add(page, p, kTagSpan, "span");
        Close(page, "span");
        Add(page, p, kTagA, "a");
        Close(page, "a");
        Add(page, p, kTagEm, "em");
        Close(page, "em");
        Close(page, "p");
        NodeElement* ul = Add(page, div, kTagUl, "ul");
        for (int i = 0; i < 3; ++i) {
            // Neighbouring items get successive classes, wrapping at 100: section 99 has c99, c0
            // and c1.
            Add(page, ul, kTagLi, "li", "c" + std::to_string((n + i) % 100));
            Close(page, "li");
        }
        Close(page, "ul");
        Close(page, "div");
    }
    Close(page, "body");
    Close(page, "html");
    return page;
}

// 500 rules of the kinds pages use: classes, ids, descendant and child chains, tags.
std::string MakeSheet() {
    std::string css;
    for (int i = 0; i < 500; ++i) {
        // As 5 divides 100, a class number always falls to the same kind of rule: each kind has 20
        // numbers, each used five times. Rules for .c5 come from i = 5, 105, 205, 305 and 405, and
        // at equal specificity the last one's colour, #505, wins.
        const std::string n = std::to_string(i % 100);
        switch (i % 5) {
            case 0:
                // i stays below 500, so the number runs from 100 to 595 and its three digits
                // always form a valid short hex colour.
                css += ".c" + n + " { color: #" + std::to_string(100 + i % 800) + "; margin-left: " + n + "px }\n";
                break;
            case 1: css += "div.section p.c" + n + " span { font-weight: bold; padding: 1px 2px }\n"; break;
            case 2:
                // Uses i rather than n, so each of these rules names a section id of its own. The
                // size takes n as decimals: i = 102 gives 1.2em, i = 112 gives 1.12em.
                css += "#s" + std::to_string(i) + " h2 { font-size: 1." + n + "em; border-bottom: 1px solid #ccc }\n";
                break;
            case 3: css += "ul > li.c" + n + " { list-style-type: square; text-indent: " + n + "px }\n"; break;
            default: css += "div em, p a.c" + n + " { text-decoration: underline; background-color: #eee }\n"; break;
        }
    }
    return css;
}

// Styles the root before the first step of the walk, then each node the iterator gives. The values
// are read back through DoNotOptimize so that the compiler cannot drop the reads. Every node must
// have layout properties once the sheets are applied, as s is used unchecked.
void StyleAll(Node* root) {
    NodeIterator walk(root, nullptr);
    for (Node* n = root; n; n = walk.GetNext()) {
        ApplyElementStyleSheets(n, 0, 0);
        const LayoutProperties* s = n->GetLayoutProperties();
        benchmark::DoNotOptimize(s->GetColor());
        benchmark::DoNotOptimize(s->GetMarginLeft());
        benchmark::DoNotOptimize(n->GetFontSize());
    }
}

std::map<std::string, double> gSeconds;  // per page: ours, then the peer's

// Sheets and tree are made before the loop, so only StyleAll is timed. page is declared after
// sheets and so is destroyed before them.
void Ours(benchmark::State& state, long elements, bool pageSheet) {
    StyleSheetSet sheets;
    sheets.SetDoctypeLevel(4);
    if (pageSheet) sheets.AddPageStyleSheet(MakeSheet());
    SetDefaultCascadeDocument(&sheets);
    Page page = MakePage(elements);
    for (auto _ : state) StyleAll(page.root.get());
    // The default cascade document points at the local sheets, so it must be cleared before they
    // go out of scope.
    SetDefaultCascadeDocument(nullptr);
    // The real count, such as 5,002, not the number asked for.
    state.counters["elements"] = double(page.elements);
    state.SetItemsProcessed(int64_t(state.iterations()) * page.elements);
}

void Peer(benchmark::State& state, long elements, bool pageSheet) {
    Page page = MakePage(elements);
    std::string html = page.html;
    // The 6 is the length of <html>, which puts the head right behind the tag. This relies on
    // MakePage giving html no class or id. The head is not in our tree and not in the element
    // count.
    if (pageSheet) html.insert(html.find("<html>") + 6, "<head><style>" + MakeSheet() + "</style></head>");
    const std::string file = "/tmp/tolm-style-bench-" + std::to_string(elements) + ".html";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // peer reads it. The element count in its name keeps the two pages apart.
    std::ofstream(file) << html;
    const std::string command = "/usr/bin/python3 " TOLM_BENCH_DIR "/style-peer.py " + file;
    // On failure the error is already set on state, so there is no rate to report.
    if (!TimeSelfTimingPeer(state, command, "the peer (bench/style-peer.py, Debian package weasyprint) did not run"))
        return;
    state.SetItemsProcessed(int64_t(state.iterations()) * page.elements);
}

void BM_Style5000With500Rules(benchmark::State& state) { Ours(state, 5000, true); }
void BM_Peer5000With500Rules(benchmark::State& state) { Peer(state, 5000, true); }
void BM_Style100000BuiltIn(benchmark::State& state) { Ours(state, 100000, false); }
void BM_Peer100000BuiltIn(benchmark::State& state) { Peer(state, 100000, false); }

}  // namespace

BENCHMARK(BM_Style5000With500Rules)->Unit(benchmark::kMillisecond);
// Manual time takes the seconds the script prints, which leaves out starting Python; the fixed
// iteration count limits how often the slow command runs.
BENCHMARK(BM_Peer5000With500Rules)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Style100000BuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer100000BuiltIn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
    return RunAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
        // Names are matched as prefixes because the library appends settings such as the iteration
        // count to them. Both runs of a pair must keep the same unit, as the times are divided as
        // reported. A result of 0.5x means we took half the peer's time; nothing prints when
        // either run is missing.
        reporter.PrintRatio("5,000 elements, 500 rules, against WeasyPrint", "BM_Style5000With500Rules",
                            "BM_Peer5000With500Rules");
        reporter.PrintRatio("100,000 elements, built-in sheets, against WeasyPrint", "BM_Style100000BuiltIn",
                            "BM_Peer100000BuiltIn");
    });
}
