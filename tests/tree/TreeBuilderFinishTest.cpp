// Every element the markup opened is finished by the end of the parse, exactly once, however
// it was closed: by its end tag, by a start tag that ended it (li after li), by a climb that
// reported it, or by the end of the text.

#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "tests/tree/TreeBuilderTestSupport.h"

namespace {

// The body's markup elements the parser has not finished, as a list of tag ids.
std::vector<int16_t> UnfinishedInBody(Node* root) {
    std::vector<int16_t> unfinished;
    Node* body = nullptr;
    for (Node* n = root ? root->GetFirstChild() : nullptr; n; n = n->GetNextSibling()) {
        if (n->GetTag() == kTagBody) body = n;
    }
    if (!body) return {-1};
    NodeIterator walk(body, nullptr);
    for (Node* n = walk.GetNext(); n; n = walk.GetNext()) {
        if (n->IsElement() && !n->IsHelperNode() && !n->HasFlag(Node::kFlagParseFinished))
            unfinished.push_back(n->GetTag());
    }
    return unfinished;
}

TEST(TreeBuilderFinish, EveryElementEndsFinishedHoweverItWasClosed) {
    const char* const cases[] = {
        "<ul><li>one<li>two<li>three</ul><p>after",  // items ended by the next item
        "<dl><dt>term<dd>definition<dt>term</dl>",   // definition items likewise
        "<table><tr><td>a<td>b<tr><td>c</table>",    // cells and rows without end tags
        "<p>one<p>two<p>three",                      // paragraphs ended by paragraphs
        "<a href=x>one<a href=y>two</a></a>",        // an anchor beside the open one
        "<h1>title<h2>sub</h2>",                     // a heading closing a heading
        "<select><option>a<option>b</select>",       // options without end tags
        "<b><i>unclosed inline</b> text",            // an end tag passing open elements
        "<div><span>open at the end of the text",    // the end of the text
    };
    for (const char* markup : cases) {
        SCOPED_TRACE(markup);
        TreePage page;
        page.Parse(std::string(kPrologue) + markup);
        EXPECT_EQ(UnfinishedInBody(page.load.mDocument.mRoot), std::vector<int16_t>{});
    }
}

}  // namespace
