// The nodes ::before and ::after content makes in a page loaded as the browser loads it: an
// image item between two strings, and generated boxes that get no generated content of their
// own whatever the style sheet says.

#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "tests/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The page's generated nodes in document order, one a string: "text:T", "image:URL" (an
// object without tag and its data attribute) or "box".
std::vector<std::string> GeneratedNodes(Node* root) {
    std::vector<std::string> found;
    NodeIterator walk(root, nullptr);
    for (Node* n = root; n; n = walk.GetNext()) {
        const bool generated = n->HasFlag(Node::kFlagBeforeContentBox) || n->HasFlag(Node::kFlagAfterContentBox);
        if (!generated || !n->IsHelperNode()) continue;
        if (n->IsTextNode()) {
            auto* text = static_cast<NodeText*>(n);
            std::string ascii;
            for (long i = 0; i < text->GetLength(); ++i) ascii += char(text->GetText()[i]);
            found.push_back("text:" + ascii);
        } else if (NodeAttr* data = n->GetAttribute(int16_t(kAttrData)); data && n->GetTag() == 0) {
            std::string url;
            for (const UniChar* c = data->GetSourceValue(); c && *c; ++c) url += char(*c);
            found.push_back("image:" + url);
        } else {
            found.push_back("box");
        }
    }
    return found;
}

std::vector<std::string> LoadAndListGenerated(const std::string& markup) {
    LoadedPage page(markup, "file:///pages/generated.html");
    return GeneratedNodes(page.Root());
}

TEST(GeneratedContent, AnImageItemStandsBetweenTheTextsAroundItWithItsResolvedURL) {
    const std::vector<std::string> nodes = LoadAndListGenerated(
        "<style>p:before { content: \"a\" url(pic.png) \"b\" } p:after { content: url(x.png) }</style>"
        "<body><p>c</p>");
    const std::vector<std::string> expected{"box",    "text:a", "image:file://localhost/pages/pic.png",
                                            "text:b", "box",    "image:file://localhost/pages/x.png"};
    EXPECT_EQ(nodes, expected);
}

TEST(GeneratedContent, GeneratedBoxesGetNoGeneratedContentOfTheirOwn) {
    // Every element matches, the generated boxes included if anything asked them: still one
    // box before and one after each of html, body and p.
    const std::vector<std::string> nodes =
        LoadAndListGenerated("<style>*:before { content: \"[\" } *:after { content: \"]\" }</style><body><p>c</p>");
    int opening = 0;
    int closing = 0;
    for (const std::string& node : nodes) {
        opening += node == "text:[";
        closing += node == "text:]";
    }
    EXPECT_EQ(opening, 3);
    EXPECT_EQ(closing, 3);
}

// A generated table part gets the anonymous table boxes an element would, and its content an
// anonymous cell; the wrappers made for it alone are generated too. A generated cell beside a
// cell joins that cell's row, which stays the page's.
TEST(GeneratedContent, GeneratedTablePartsGetTheirAnonymousTables) {
    const struct {
        const char* markup;
        const char* boxes;  // the generated part of the dump, from the first generated box
    } cases[] = {
        {"<style>div:after { content: 'x'; display: table-row-group }</style><div>a</div>",
         "table #after 8,27 9x19\n"
         "        row-group #after 8,27 0x0\n"
         "          row #anonymous 8,27 0x0\n"
         "            cell #anonymous 8,27 9x19\n"},
        {"<style>div:after { content: 'x'; display: table-row }</style><div>a</div>",
         "table #after 8,27 9x19\n"
         "        row #after 8,27 0x0\n"
         "          cell #anonymous 8,27 9x19\n"},
        {"<style>div:before { content: 'x'; display: table-cell }</style><div>a</div>",
         "table #before 8,8 9x19\n"
         "        row #before 8,8 0x0\n"
         "          cell #before 8,8 9x19\n"},
        {"<style>div:after { content: 'x'; display: table-cell }</style>"
         "<div><span style='display: table-cell'>a</span></div>",
         "cell #after 18,8 9x19\n"},
    };
    for (const auto& c : cases) {
        LoadedPage page(c.markup);
        const std::string dump = page.Boxes();
        const size_t at = dump.find(c.boxes);
        EXPECT_NE(at, std::string::npos) << c.markup << "\n" << dump;
        // The generated text is drawn: it stands in a line.
        EXPECT_NE(dump.find("\"x\""), std::string::npos) << c.markup << "\n" << dump;
    }
    // The page's own anonymous row is not generated: the cell beside the generated one keeps it.
    LoadedPage joined(cases[3].markup);
    EXPECT_NE(joined.Boxes().find("row #anonymous"), std::string::npos);
}

}  // namespace
