// Flow walkers, node text and white-space trimming.

#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "tests/fakes/FakeLayoutObject.h"
#include "tests/fakes/FakeTreeDocument.h"
#include "tests/fakes/FakeTreeServices.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A node that nesting repair would insert: it continues the content of another element.
class TestNestingCorrection : public NodeElement {
public:
    // The continued element is kept as a plain pointer and is not owned here, so the caller keeps
    // it alive for as long as it can be asked for.
    TestNestingCorrection(TreeDocument* document, Node* continued) : NodeElement(document, 0), mContinued(continued) {
        SetFlag(kFlagHelperNode, true);
    }
    bool IsNestingContainer() override { return true; }
    // The walk for selectors asks this to get from the correction back to the element it
    // continues.
    Node* GetRealParent() override { return mContinued; }

private:
    Node* mContinued;
};

// An inline container as generated-content code makes it.
class TestInlineContainer : public NodeElement {
public:
    explicit TestInlineContainer(TreeDocument* document) : NodeElement(document, 0) { SetFlag(kFlagHelperNode, true); }
    bool IsInlineContainer() override { return true; }
};

// Gives each test a fresh fake document and short ways to make nodes. The helpers return raw
// pointers, so a node has to go into a tree or a unique_ptr at once. Trees held in a test body are
// destroyed before the fixture's members, so the document outlives its nodes.
class NodeFlow : public ::testing::Test {
protected:
    FakeTreeServices services;
    FakeTreeDocument document;

    NodeElement* Element(int16_t tag) { return NodeElement::CreateNode(&document, tag, nullptr, nullptr); }
    NodeText* Text(const char* text) { return new NodeText(&document, text); }
    static FakeLayoutObject* Box(Node* n) { return FakeLayoutObject::Of(n); }
    // Both values are set together to make the box block-level. The white-space removal below
    // depends on it: a span that skips this call keeps its blank text.
    static void MakeBlock(Node* n) {
        Box(n)->mBlock = true;
        Box(n)->mInline = false;
    }
};

}  // namespace

TEST_F(NodeFlow, WalksSiblingsThatTakePartInTheFlow) {
    std::unique_ptr<Node> body(Element(kTagBody));
    Node* first = Element(kTagP);
    Node* hidden = Element(kTagDiv);
    hidden->SetHidden(true);
    Node* positioned = Element(kTagDiv);
    Box(positioned)->mPosition = 2;
    Node* floating = Element(kTagDiv);
    Box(floating)->mFlags = 1;  // float left
    Node* marker = Element(0);
    marker->SetFlag(Node::kFlagOutsideListMarker, true);
    Node* last = Element(kTagP);
    // A braced list in a range-for needs one element type, hence the cast of the text node to
    // Node. The blank text, the hidden and the positioned div and the marker all stand between
    // first and floating, so one step has to pass over four nodes.
    for (Node* n : {first, static_cast<Node*>(Text(" \r ")), hidden, positioned, marker, floating, last})
        body->AddLastChild(n);

    // The two walkers differ only at the float: this one stops there, while the next one passes it
    // too and reaches last. The backward pair mirrors this.
    EXPECT_EQ(first->GetNextNonPosElementNode(true), floating);
    EXPECT_EQ(first->GetNextNonPosOrFloatElementNode(true), last);
    EXPECT_EQ(last->GetPrevNonPosElementNode(true), floating);
    EXPECT_EQ(last->GetPrevNonPosOrFloatElementNode(true), first);
    EXPECT_EQ(last->GetNextNonPosElementNode(true), nullptr);
    EXPECT_EQ(body->GetLastChildNonPosOrFloatElementNode(), last);
    EXPECT_EQ(body->GetFirstChildNonPosElementNode(), first);

    // A first child that is white-space text is answered as it is.
    std::unique_ptr<Node> div(Element(kTagDiv));
    Node* space = Text("  ");
    div->AddLastChild(space);
    div->AddLastChild(Element(kTagP));
    // The sibling walk above passes over blank text, but the search for a first child does not, so
    // a caller must be ready to get a text node here.
    EXPECT_EQ(div->GetFirstChildNonPosElementNode(), space);

    // With the inline flag an inline container of white space only counts as hidden.
    std::unique_ptr<Node> block(Element(kTagDiv));
    Node* before = Element(kTagP);
    Node* container = new TestInlineContainer(&document);
    container->AddLastChild(Text(" "));
    Node* after = Element(kTagP);
    block->AddLastChild(before);
    block->AddLastChild(container);
    block->AddLastChild(after);
    EXPECT_EQ(before->GetNextNonPosElementNode(true), after);
    // The container carries no hidden mark of its own; only the flag decides whether its blank
    // content makes the walk pass it.
    EXPECT_EQ(before->GetNextNonPosElementNode(false), container);
    EXPECT_EQ(before->GetParentNodeElement(), block.get());
    // The plain element walk takes no account of blank content and answers the container.
    EXPECT_EQ(after->GetPrevNodeElement(), container);
}

TEST_F(NodeFlow, PreviousSiblingForSelectorsSeesThroughNestingRepairs) {
    std::unique_ptr<Node> body(Element(kTagBody));
    Node* b = Element(kTagB);
    body->AddLastChild(b);
    Node* correction = new TestNestingCorrection(&document, b);
    body->AddLastChild(correction);
    Node* p = Element(kTagP);
    body->AddLastChild(p);
    // Going back from p, the correction comes first. Its real parent is b, so b is the answer and
    // the correction itself is never given out.
    EXPECT_EQ(p->GetPrevNonTextSibling(), b);

    // Text and comments are passed over; a helper without a real parent is looked into.
    std::unique_ptr<Node> div(Element(kTagDiv));
    Node* em = Element(kTagEm);
    div->AddLastChild(em);
    Node* helper = new TestInlineContainer(&document);
    Node* inside = Element(kTagI);
    helper->AddLastChild(inside);
    helper->AddLastChild(Text("t"));
    div->AddLastChild(helper);
    div->AddLastChild(Text("x"));
    Node* last = Element(kTagU);
    div->AddLastChild(last);
    // Going back from last, the text x is passed, the helper is entered from its end, its text t
    // is passed as well, and inside is found before em is reached.
    EXPECT_EQ(last->GetPrevNonTextSibling(), inside);
    EXPECT_EQ(em->GetPrevNonTextSibling(), nullptr);
}

TEST_F(NodeFlow, CollectsTextUpToALimit) {
    std::unique_ptr<Node> p(Element(kTagP));
    p->AddLastChild(Text("abc"));
    Node* b = Element(kTagB);
    b->AddLastChild(Text("defg"));
    p->AddLastChild(b);
    Node* hidden = Element(kTagSpan);
    hidden->SetHidden(true);
    hidden->AddLastChild(Text("HIDDEN"));
    p->AddLastChild(hidden);
    p->AddLastChild(new NodeComment(&document, U16("comment"), -1));
    p->AddLastChild(Text("h"));

    // The limit counts characters over the whole subtree: three come from abc, which leaves two of
    // defg.
    EXPECT_EQ(Take(p->GetText(5)), "abcde");
    // The hidden span and the comment add nothing, so the result is 3 + 4 + 1 = 8 characters, well
    // below the limit.
    EXPECT_EQ(Take(p->GetText(100)), "abcdefgh");
    // With no room for text the answer is null and not an empty string. A hidden start node gives
    // null in the same way, whatever its children hold.
    EXPECT_EQ(p->GetText(0), nullptr);
    p->SetHidden(true);
    EXPECT_EQ(p->GetText(100), nullptr);

    // An element without children gives the text of the node that continues it.
    std::unique_ptr<Node> empty(Element(kTagB));
    std::unique_ptr<Node> correction(new TestNestingCorrection(&document, empty.get()));
    correction->AddLastChild(Text("carried on"));
    // The pair is linked by hand in both directions. Neither node is in a tree, so each keeps its
    // own unique_ptr.
    empty->SetNestingCorrection(correction.get());
    correction->SetNestingCorrection(empty.get());
    EXPECT_EQ(Take(empty->GetText(100)), "carried on");
    // With neither children nor a continuing node there is no text, and the answer is null.
    EXPECT_EQ(std::unique_ptr<Node>(Element(kTagB))->GetText(10), nullptr);
}

TEST_F(NodeFlow, RemovesTrailingWhiteSpaceThatWouldMakeEmptyLines) {
    std::unique_ptr<Node> div(Element(kTagDiv));
    MakeBlock(div.get());
    Node* p = Element(kTagP);
    div->AddLastChild(p);
    div->AddLastChild(Text(" \r "));
    div->AddLastChild(new NodeComment(&document, U16(" c "), -1));
    auto* held = Text("  ");
    div->AddLastChild(held);
    document.mHasEngine = true;
    held->GetScriptReference();  // a script holds this one

    // The walk runs from the last child backwards: held is taken out, the comment is passed and
    // stays, the blank text before it goes too, and p ends the walk.
    div->RemoveEmptyTextNodes(false);
    EXPECT_EQ(p->GetNextSibling()->GetNodeType(), kNodeTypeComment);
    EXPECT_EQ(p->GetNextSibling()->GetNextSibling(), nullptr);
    EXPECT_TRUE(document.Holds(held)) << "a node a script holds goes to the document";
    // Reading held here is valid because the document took the node over when it left the tree,
    // and did not delete it.
    EXPECT_EQ(held->GetParent(), nullptr);

    // Text that is not white space ends the walk; an inline element too.
    std::unique_ptr<Node> kept(Element(kTagDiv));
    MakeBlock(kept.get());
    kept->AddLastChild(Text("word"));
    kept->AddLastChild(Text(" "));
    // The trailing blank goes first, then word stops the walk, so word becomes the last child with
    // its text unchanged.
    kept->RemoveEmptyTextNodes(false);
    EXPECT_EQ(Narrow(static_cast<NodeText*>(kept->GetLastChild())->GetText()), "word");

    // Not a block-level box: nothing happens.
    std::unique_ptr<Node> span(Element(kTagSpan));
    span->AddLastChild(Text(" "));
    // MakeBlock was not called for this box, and that alone keeps the blank text in place.
    span->RemoveEmptyTextNodes(false);
    EXPECT_NE(span->GetFirstChild(), nullptr);
}

TEST_F(NodeFlow, TrimsTheTextOfATableCellsOnlyInlineContainer) {
    std::unique_ptr<Node> cell(Element(kTagTd));
    Box(cell.get())->mTableCell = true;
    Node* container = new TestInlineContainer(&document);
    container->AddLastChild(Text(" "));
    auto* text = Text(" x ");
    container->AddLastChild(text);
    container->AddLastChild(Text("\r"));
    cell->AddLastChild(container);
    // The cell's only child is a container, so the work happens inside it: the blank nodes at both
    // ends are removed, and the node between them stays the same object while its text is cut from
    // three characters to x.
    cell->RemoveEmptyTextNodes(false);
    EXPECT_EQ(container->GetFirstChild(), text);
    EXPECT_EQ(text->GetNextSibling(), nullptr);
    EXPECT_EQ(Narrow(text->GetText()), "x");
    EXPECT_FALSE(container->IsHidden());

    // A container left with white space only is hidden and the walk goes on before it.
    std::unique_ptr<Node> row(Element(kTagTr));
    Box(row.get())->mTableRow = true;
    row->AddLastChild(Text(" "));
    Node* blank = new TestInlineContainer(&document);
    blank->AddLastChild(Text(" "));
    row->AddLastChild(blank);
    row->RemoveEmptyTextNodes(false);
    EXPECT_TRUE(blank->IsHidden());
    // The container is hidden but stays in the tree. It is now the first child because the blank
    // text before it was removed, which shows that the walk did not stop at the container.
    EXPECT_EQ(row->GetFirstChild(), blank);
}
