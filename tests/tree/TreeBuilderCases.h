#pragma once

// Tables of markup cases for the placement and end-tag tests: each case's markup follows a
// document type and a title, and the result is the body as DumpTree shows it without the
// inline containers (where the markup's own elements went) and the validity errors (kind 17)
// in order as "code tag; code tag".

#include "document/tree/Node.h"
#include "tests/tree/TreeBuilderTestSupport.h"

#include <functional>
#include <string>

constexpr const char* kTransitionalProlog =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\"><title>t</title>";
constexpr const char* kXHTMLProlog =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"><title>t</title>";

struct TreeBuilderResult {
    std::string body;    // the body's subtree, inline containers left out
    std::string errors;  // "31 b; 33 b"
    std::string html;    // the whole tree as DumpTree gives it
};

// inspect, when given, sees the document element before the parse is torn down.
inline TreeBuilderResult ParseWithTreeBuilder(const std::string& markup, const char* prolog = kTransitionalProlog,
                                              ElementType type = kElementTypeHTML,
                                              const std::function<void(Node* html)>& inspect = {}) {
    TreePage page(type);
    page.Parse(prolog + markup);

    TreeBuilderResult result;
    Node* html = page.load.mDocument.mRoot;
    result.html = page.Dump();
    for (Node* n = html ? html->GetFirstChild() : nullptr; n; n = n->GetNextSibling()) {
        if (n->GetTag() == kTagBody) result.body = WithoutInlineContainers(DumpTree(n, page.load.mVocabulary.get()));
    }
    for (const FakeParserDocument::Report& r : page.load.mDocument.mReportRecords) {
        if (r.kind != DocumentParser::kReportError) continue;
        if (!result.errors.empty()) result.errors += "; ";
        result.errors += std::to_string(r.code) + " ";
        result.errors +=
            r.tag > 0 && r.tag < kTagStaticEnd ? ElementList::sHTMLElement[r.tag].name : std::to_string(r.tag);
    }
    if (inspect) inspect(html);
    return result;
}

// One case of a table: markup (after the prolog), the body it gives and its reports.
struct Case {
    const char* markup;
    const char* body;
    const char* errors;
};

inline void Check(const Case* cases, size_t count, const char* prolog = kTransitionalProlog,
                  ElementType type = kElementTypeHTML) {
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.markup);
        const TreeBuilderResult result = ParseWithTreeBuilder(c.markup, prolog, type);
        EXPECT_EQ(result.body, c.body);
        EXPECT_EQ(result.errors, c.errors);
    }
}
