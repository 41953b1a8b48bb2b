// Selector chains against a small real tree: the element classes of the document tree, with
// text between elements as a parser leaves it.

#include "document/style/CSS2Selector.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/ElementList.h"
#include "tests/style/StyleTestSupport.h"

#include <gtest/gtest.h>

using namespace style_test;

namespace {

int16_t Tag(const char* name) { return ElementList::FindTag(name, 0); }

// Builds the same tree anew for each test: html > body, and in body a div (h1, text, p1, p2), a ul
// (text, li1, li2), link and anchor. Flags set or nodes added by one test therefore never reach
// another.
class SelectorMatch : public ::testing::Test {
protected:
    SelectorMatch() {
        root.reset(Element("html"));
        body = Add(root.get(), Element("body"));
        // The capitals in "Nav" and "Main" let the tests tell a comparison that heeds case from
        // one that does not. This lang is the sole one in the tree, so p1 and p2 can take it from
        // here while li1 has none above it.
        div = Add(body, Element("div", {{"class", "Nav x"}, {"id", "Main"}, {"lang", "en-GB"}}));
        h1 = Add(div, Element("h1"));
        // Whitespace text stands between h1 and p1, and again ahead of li1, so "h1 + p" and
        // "li:first-child" hold only if matching passes over text nodes.
        div->AddLastChild(new NodeText(nullptr, "  \n"));
        p1 = Add(div, Element("p"));
        p2 = Add(div, Element("p", {{"class", "x"}}));
        ul = Add(body, Element("ul"));
        ul->AddLastChild(new NodeText(nullptr, "\n  "));
        li1 = Add(ul, Element("li"));
        li2 = Add(ul, Element("li"));
        link = Add(body, Element("a", {{"href", "next.html"}, {"rel", "next-page"}, {"title", "a b"}}));
        anchor = Add(body, Element("a", {{"class", "nav"}, {"rel", "nextpage"}, {"title", "ab"}}));
    }

    static Node* Element(const char* tag, std::vector<std::pair<const char*, const char*>> attributes = {}) {
        NodeElement* element = NodeElement::CreateNode(nullptr, Tag(tag), nullptr, nullptr);
        for (const auto& [name, value] : attributes) {
            auto* attribute = new NodeAttr(nullptr, ElementList::FindAttribute(name, 0));
            const std::vector<UniChar> text = U16(value);
            attribute->SetSourceValue(text.data(), -1, false);
            element->AddAttribute(attribute, false);
        }
        return element;
    }
    static Node* Add(Node* parent, Node* child) {
        parent->AddLastChild(child);
        return child;
    }

    // Whether the first chain of the selector text matches the node.
    bool Matches(const std::string& selector, Node* node, bool caseSensitive = false, short* flags = nullptr) {
        // The sheet lives just for this call. A selector that the parser drops answers false as
        // well, and then flags is left untouched.
        auto sheet = ParseSheet(selector + " { color: red }");
        if (!sheet->First()) return false;
        short pseudo = 0;
        // Matching starts at mLast, the rightmost part, which the node itself must fit; the parts
        // before it are sought among its ancestors and earlier siblings.
        const bool result = sheet->First()->GetSelector()->mFirst->mLast->Match(node, caseSensitive, &document, pseudo);
        if (flags) *flags = pseudo;
        return result;
    }

    // This document is the one given to Match, apart from the one each parsed sheet brings along.
    // Tests change its language and mode between calls.
    FakeStyleDocument document;
    std::unique_ptr<Node> root;
    Node *body, *div, *h1, *p1, *p2, *ul, *li1, *li2, *link, *anchor;
};

}  // namespace

TEST_F(SelectorMatch, MatchesTagsClassesAndIdsWithTheSheetsCase) {
    EXPECT_TRUE(Matches("p", p1));
    EXPECT_FALSE(Matches("p", h1));
    EXPECT_TRUE(Matches(".x", p2));
    // The class attribute "Nav x" is a list of words, and x is the second of them.
    EXPECT_TRUE(Matches("*.x", div));
    EXPECT_FALSE(Matches(".x", p1));
    EXPECT_TRUE(Matches(".X", p2));
    EXPECT_FALSE(Matches(".X", p2, true));
    EXPECT_TRUE(Matches("#main", div));
    EXPECT_FALSE(Matches("#main", div, true));
    EXPECT_TRUE(Matches("div.nav.x#Main", div, false));
    EXPECT_FALSE(Matches("div.nav.y", div));
    EXPECT_FALSE(Matches("*", root->GetParent()));  // no node
}

TEST_F(SelectorMatch, FollowsRelationsOverTextNodes) {
    EXPECT_TRUE(Matches("h1 + p", p1));
    // The element right before p2 is p1, so "+" fails, while "~" in the next check reaches back
    // past p1 to h1.
    EXPECT_FALSE(Matches("h1 + p", p2));
    EXPECT_TRUE(Matches("h1 ~ p", p2));
    EXPECT_FALSE(Matches("p ~ h1", h1));
    EXPECT_TRUE(Matches("div > p", p1));
    EXPECT_TRUE(Matches("html p", p1));
    EXPECT_FALSE(Matches("html > p", p1));
    // Read from the right: li2 follows li1, which lies within ul, which is a child of body.
    EXPECT_TRUE(Matches("body > ul li + li", li2));
    EXPECT_TRUE(Matches("li:first-child", li1));
    EXPECT_FALSE(Matches("li:first-child", li2));
    EXPECT_FALSE(Matches("li:last-child", li2));  // no matching rule of its own
}

TEST_F(SelectorMatch, TestsAttributesWithoutRegardToCase) {
    // "|=" takes the whole value or a beginning followed by a hyphen: "next-page" fits "next",
    // "nextpage" does not.
    EXPECT_TRUE(Matches("[rel|=next]", link));
    EXPECT_FALSE(Matches("[rel|=next]", anchor));
    // "~=" looks for a whole word: a is one in "a b" but not in "ab".
    EXPECT_TRUE(Matches("[title~=a]", link));
    EXPECT_FALSE(Matches("[title~=a]", anchor));
    EXPECT_TRUE(Matches("a[href]", link));
    EXPECT_FALSE(Matches("a[href]", anchor));
    EXPECT_TRUE(Matches("[href^=NEXT]", link));
    EXPECT_TRUE(Matches("[href$=\".HTML\"]", link));
    EXPECT_TRUE(Matches("[href*=xt.h]", link));
    EXPECT_TRUE(Matches("[rel=next-page]", link));
    EXPECT_FALSE(Matches("[rel=next]", link));
}

TEST_F(SelectorMatch, TakesTheLanguageFromTheNearestAncestorOrTheDocument) {
    // The nearest lang is the div's "en-GB", which "en" fits as a beginning up to the hyphen.
    EXPECT_TRUE(Matches(":lang(en)", p1));
    EXPECT_TRUE(Matches("p:lang(en-gb)", p2));
    EXPECT_FALSE(Matches(":lang(de)", p1));
    EXPECT_FALSE(Matches(":lang(en)", li1));  // neither the tree nor the document has one
    // With no lang on li1 or above it, the document's language decides.
    document.language = "en";
    EXPECT_TRUE(Matches(":lang(en)", li1));
}

TEST_F(SelectorMatch, MatchesStatesAndMarksWhatTheNodeDependsOn) {
    EXPECT_FALSE(Matches("a:hover", link));
    EXPECT_TRUE(link->HasFlag(Node::kFlagStyleUsesHover));  // marked although not hovered
    link->SetFlag(1, true);                                 // hover count 1
    anchor->SetFlag(1, true);
    div->SetFlag(1, true);
    EXPECT_TRUE(Matches("a:hover", link));
    EXPECT_FALSE(Matches("a:hover", anchor));  // quirks: a bare a:hover is for links only
    // The class makes this more than a bare a:hover, so the quirk leaves it alone.
    EXPECT_TRUE(Matches("a.nav:hover", anchor));
    EXPECT_TRUE(Matches("div:hover", div));
    // From here the quirk is off, and the anchor matches although it has no href.
    document.standardsMode = true;
    EXPECT_TRUE(Matches("a:hover", anchor));
    EXPECT_TRUE(Matches(":link", link));
    EXPECT_FALSE(Matches(":visited", link));
    // The visited flag is what turns the failing :visited test above into a match.
    link->SetFlag(Node::kFlagVisited, true);
    EXPECT_TRUE(Matches(":visited", link));
    EXPECT_FALSE(Matches(":focus", p1));
    EXPECT_TRUE(p1->HasFlag(Node::kFlagStyleUsesFocus));
}

TEST_F(SelectorMatch, ReportsPseudoElementsOfTheSubjectOnly) {
    short flags = 0;
    EXPECT_TRUE(Matches("p::first-line", p1, false, &flags));
    EXPECT_EQ(flags, 0x80);
    EXPECT_TRUE(Matches("div:first-letter p", p1, false, &flags));
    // The first-letter belongs to the div part, an ancestor of the subject, so the match holds but
    // reports no flag.
    EXPECT_EQ(flags, 0);
    // The ::before box of a paragraph matches p::before (through its parent), not p::after.
    Node* box = Add(p1, Element("span"));
    // The flag makes the span count as generated content; p::before is then tested with p against
    // its parent, p1.
    box->SetFlag(Node::kFlagBeforeContentBox, true);
    EXPECT_TRUE(Matches("p::before", box, false, &flags));
    EXPECT_EQ(flags, 0x20);
    EXPECT_FALSE(Matches("p::after", box));
    EXPECT_TRUE(Matches("*::before", box));
}
