// The document's per-kind node lists: a node is listed once, in the order of its first addition,
// and leaves every list when it is taken off or deleted, whatever else the page deletes.

#include "document/tree/Node.h"
#include "document/tree/NodeElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "tests/controller/DocumentTestSupport.h"

#include <vector>

namespace {

std::vector<Node*> Frames(const Document& page) {
    std::vector<Node*> listed;
    for (short n = 1; n <= page.CountFrames(); ++n) listed.push_back(page.GetFrameNode(n));
    return listed;
}

}  // namespace

using DocumentNodeListsTest = DocumentTest;

TEST_F(DocumentNodeListsTest, NodesAreListedOnceInOrderAndLeaveWhenRemovedOrDeleted) {
    Document page(&mView, nullptr);
    Node* root = NodeElement::CreateNode(&page, kTagDiv, nullptr, nullptr);
    Node* a = NodeElement::CreateNode(&page, kTagDiv, nullptr, nullptr);
    Node* b = NodeElement::CreateNode(&page, kTagDiv, nullptr, nullptr);
    Node* c = NodeElement::CreateNode(&page, kTagDiv, nullptr, nullptr);
    Node* unlisted = NodeElement::CreateNode(&page, kTagDiv, nullptr, nullptr);
    root->AddLastChild(a);
    root->AddLastChild(b);
    root->AddLastChild(unlisted);

    page.AddToNodeList(a, DocumentNodeList::kFrames);
    page.AddToNodeList(b, DocumentNodeList::kFrames);
    page.AddToNodeList(a, DocumentNodeList::kFrames);  // already there: stays where it was
    page.AddToNodeList(c, DocumentNodeList::kFrames);
    page.AddToNodeList(b, DocumentNodeList::kMaps);
    EXPECT_EQ(Frames(page), (std::vector<Node*>{a, b, c}));

    // Taken off and put back: it goes to the end.
    page.RemoveFromNodeList(a, DocumentNodeList::kFrames);
    page.RemoveFromNodeList(a, DocumentNodeList::kFrames);  // not there any more: nothing changes
    page.RemoveFromNodeList(unlisted, DocumentNodeList::kFrames);
    EXPECT_EQ(Frames(page), (std::vector<Node*>{b, c}));
    page.AddToNodeList(a, DocumentNodeList::kFrames);
    EXPECT_EQ(Frames(page), (std::vector<Node*>{b, c, a}));

    // A listed node without a parent, then a whole subtree of listed and unlisted nodes: every
    // deleted node leaves every list it was on.
    delete c;
    EXPECT_EQ(Frames(page), (std::vector<Node*>{b, a}));
    delete root;
    EXPECT_TRUE(Frames(page).empty());
}
