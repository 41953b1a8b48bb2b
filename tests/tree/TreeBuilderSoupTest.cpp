// Tag soup: seeded random markup of every element of the vocabulary, end tags, text, comments,
// CDATA and instructions, parsed as HTML, as XHTML served either way and as fragments. Whatever
// comes, the parse ends, the tree's links agree with each other, no element lies deeper than
// the cap allows, and the tree builder's insertion point is a node of the tree.

#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/DocumentParser.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "document/tree/parser/TreeBuilder.h"
#include "foundation/UnicodeText.h"
#include "tests/tree/TreeBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

// Strings together the given number of random constructs. Start and end tags are drawn
// independently, so an end tag need not match anything that is open. The generator comes in by
// reference and moves on, so successive calls give new markup while the same seed repeats the same
// series on every run.
std::string RandomMarkup(std::mt19937& random, int constructs) {
    static const char* const kAttributes[] = {"href=x",
                                              "name=n",
                                              "id=i",
                                              "style=\"display:block\"",
                                              "style=\"display:table-cell\"",
                                              "style=\"float:left\"",
                                              "style=\"position:absolute\"",
                                              "type=hidden",
                                              "colspan=3",
                                              "rowspan=99999",
                                              "bogus",
                                              "prompt=p",
                                              "data=x.swf",
                                              "accesskey"};
    static const char* const kTexts[] = {"x", " ", "\n", "text &amp; more", "&nbsp;", "a<b", "  \t "};
    // Yields 0 to n - 1, so n must not be zero. The remainder of the mt19937 output is the same
    // with every standard library, which std::uniform_int_distribution does not promise.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::string out;
    for (int i = 0; i < constructs; ++i) {
        // Twenty equal chances fix the mix: 0 to 8 give a start tag, 9 to 13 an end tag, 14 to 17
        // text, 18 a comment or CDATA section, and 19 an instruction or an unknown tag.
        const int what = pick(20);
        if (what < 9) {
            // Entry 0 of the table is left out: with 5 entries pick(4) gives 0 to 3, so the index
            // runs from 1 to 4.
            const char* name = ElementList::sHTMLElement[1 + pick(int(ElementList::sHTMLElementCount) - 1)].name;
            out += "<";
            out += name;
            // Adds no, one or two attributes. Each is a separate draw, so the same attribute can
            // turn up twice on one tag.
            for (int a = pick(3); a > 0; --a) out += std::string(" ") + kAttributes[pick(std::size(kAttributes))];
            out += pick(6) == 0 ? "/>" : ">";
        } else if (what < 14) {
            out += "</";
            out += ElementList::sHTMLElement[1 + pick(int(ElementList::sHTMLElementCount) - 1)].name;
            out += ">";
        } else if (what < 18) {
            out += kTexts[pick(std::size(kTexts))];
        } else if (what == 18) {
            out += pick(2) ? "<!--c-->" : "<![CDATA[d]]>";
        } else {
            out += pick(2) ? "<?pi x?>" : "<blah>";
        }
    }
    return out;
}

// Every child's parent is its parent and the sibling links run both ways; returns the depth of
// the deepest markup element (helpers and text not counted).
int CheckLinks(Node* root) {
    int deepest = 0;
    NodeIterator walk(root, nullptr);
    for (Node* n = root; n; n = walk.GetNext()) {
        // Null to begin with, since a first child has no previous sibling. After the loop it holds
        // the last child visited, or null for a childless node, and GetLastChild must agree with
        // it.
        Node* previous = nullptr;
        for (Node* child = n->GetFirstChild(); child; child = child->GetNextSibling()) {
            EXPECT_EQ(child->GetParent(), n);
            EXPECT_EQ(child->GetPrevSibling(), previous);
            previous = child;
        }
        EXPECT_EQ(n->GetLastChild(), previous);
        if (n->IsElement() && !n->IsHelperNode()) {
            int depth = 0;
            // Root has depth 0. Helpers on the way up count as levels although they are not
            // measured themselves: an element inside a helper inside the body of an html root has
            // depth 3. The null test ends the climb if a broken parent chain misses root.
            for (Node* p = n; p != root && p; p = p->GetParent()) ++depth;
            deepest = std::max(deepest, depth);
        }
    }
    return deepest;
}

bool InTree(Node* node, Node* root) {
    for (Node* n = node; n; n = n->GetParent())
        if (n == root) return true;
    return false;
}

}  // namespace

TEST(TreeBuilderSoup, AnyMarkupGivesASoundTree) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 240; ++round) {
        const std::string markup = RandomMarkup(random, 150);
        SCOPED_TRACE(markup);
        // Rounds cycle through four setups, 60 rounds each: 0 is HTML, 1 is XHTML served as HTML,
        // 2 is XHTML served as XHTML, and 3 is like 1 with the strict declaration in front of the
        // markup.
        const int kind = round % 4;
        TreePage page(kind == 0 ? kElementTypeHTML : kElementTypeXHTML);
        page.load.mDocument.mServedAsXHTML = kind == 2;
        // An exception would end the parse thread quietly with the tree cut short.
        std::string failure;
        // Plain pointer to a builder that the watch owns, so it must not be used once the page is
        // gone. It stays null if the maker is never called, which the assertion after the parse
        // catches.
        TreeBuilder* tree = nullptr;
        page.load.mParser->SetTreeConstructionMaker([&](DocumentParser& thread) {
            auto builder = std::make_unique<TreeBuilder>(thread);
            tree = builder.get();
            return std::make_unique<TreeConstructionWatch>(std::move(builder), failure);
        });
        page.Parse((kind == 3 ? std::string(kStrictDoctype) : std::string()) + markup);
        Node* root = page.load.mDocument.mRoot;
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(failure, "");
        EXPECT_LE(CheckLinks(root), TreeBuilder::kMaxDepth);
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(InTree(tree->GetCurrent(), root));
    }
}

TEST(TreeBuilderSoup, AnyMarkupGivesASoundFragment) {
    std::mt19937 random(7);
    for (int round = 0; round < 120; ++round) {
        const std::string markup = RandomMarkup(random, 100);
        SCOPED_TRACE(markup);
        FakeTreeServices services;
        FakeParserDocument document;
        UnicodeText text(false);
        text.SetInputEncoding("utf-8");
        text.StartConverting();
        // The whole input is in the buffer before the parser is made, so the single NewData call
        // has to carry the parse to its end.
        text.AddData(markup.data(), long(markup.size()));
        ElementList vocabulary(1);
        Node* fragment = nullptr;
        std::string failure;
        {
            // The parser lives only in this block, so the fragment has to outlive it to be checked
            // below. The last argument alternates between 0 and 1 from round to round.
            Parser parser(&document, &document, &text, &vocabulary, nullptr, 1, 0, nullptr, round % 2);
            parser.SetTreeConstructionMaker([&](DocumentParser& thread) {
                return std::make_unique<TreeConstructionWatch>(std::make_unique<TreeBuilder>(thread), failure);
            });
            parser.NewData();
            ASSERT_TRUE(parser.IsFinished());
            fragment = parser.GetThread()->GetDocumentFragment();
        }
        ASSERT_NE(fragment, nullptr);
        // The test owns the fragment from here on. Declared after the vocabulary, the document and
        // the services, this pointer deletes it before they are destroyed.
        std::unique_ptr<Node> owner(fragment);
        EXPECT_EQ(failure, "");
        CheckLinks(fragment);
    }
}
