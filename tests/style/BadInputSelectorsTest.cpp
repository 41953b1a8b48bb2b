// Long selector chains against deep nests: each part tried against each node by every way of
// reaching it took time exponential in the chain's length. These run with a time limit.

#include "document/style/CSS2Selector.h"
#include "document/tree/NodeElement.h"
#include "document/tree/parser/ElementList.h"
#include "tests/style/StyleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace style_test;

namespace {

class BadInputSelectors : public ::testing::Test {
protected:
    // A nest of the tags, outermost first; answers the innermost.
    Node* Nest(const std::vector<const char*>& tags) {
        Node* parent = nullptr;
        for (const char* tag : tags) {
            Node* element = NodeElement::CreateNode(nullptr, ElementList::FindTag(tag, 0), nullptr, nullptr);
            if (parent)
                parent->AddLastChild(element);
            else
                mRoot.reset(element);
            parent = element;
        }
        return parent;
    }
    bool Matches(const std::string& selector, Node* node) {
        auto sheet = ParseSheet(selector + " { color: red }");
        if (!sheet->First()) return false;
        short pseudo = 0;
        return sheet->First()->GetSelector()->mFirst->mLast->Match(node, false, &mDocument, pseudo);
    }
    static std::string Chain(const char* part, int count, const char* joint = " ") {
        std::string chain = part;
        for (int i = 1; i < count; ++i) chain += joint + std::string(part);
        return chain;
    }

    FakeStyleDocument mDocument;
    std::unique_ptr<Node> mRoot;
};

}  // namespace

TEST_F(BadInputSelectors, DescendantChainsLongerThanTheNestFailAtOnce) {
    Node* innermost = Nest(std::vector<const char*>(30, "div"));
    EXPECT_TRUE(Matches(Chain("div", 30), innermost));
    // One part more than there are divs: every way of placing the parts fails.
    EXPECT_FALSE(Matches(Chain("div", 31), innermost));
    EXPECT_FALSE(Matches(Chain("div", 31), innermost->GetParent()));
    // The sibling relation leaves as many ways open.
    EXPECT_FALSE(Matches(Chain("div", 16) + " ~ " + Chain("div", 16), innermost));
}

TEST_F(BadInputSelectors, RemembersFailuresWithoutChangingWhatMatches) {
    // div > p > div > p ... with the chains' child joints checked on the way, among 40 levels.
    std::vector<const char*> tags;
    for (int i = 0; i < 40; ++i) tags.push_back(i % 2 ? "p" : "div");
    tags.push_back("span");
    Node* span = Nest(tags);
    EXPECT_TRUE(Matches(Chain("div > p", 20, " ") + " span", span));
    EXPECT_TRUE(Matches(Chain("div p", 20) + " > span", span));
    // Twenty-one pairs do not fit into twenty.
    EXPECT_FALSE(Matches(Chain("div > p", 21, " ") + " span", span));
    // A child joint that no parent fills: the p's parent is a div, never a p.
    EXPECT_FALSE(Matches(Chain("div", 15) + " p > p " + Chain("div", 5) + " span", span));
    EXPECT_TRUE(Matches(Chain("div", 15) + " div > p " + Chain("div", 4) + " span", span));
}
