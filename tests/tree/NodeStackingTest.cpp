// Stacking contexts: the z-ordered, positioned and float lists, their order, where each node
// registers, and removal through ancestors and fallbacks.

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeElement.h"
#include "tests/fakes/FakeLayoutObject.h"
#include "tests/fakes/FakeTreeDocument.h"
#include "tests/fakes/FakeTreeServices.h"

#include <gtest/gtest.h>

namespace {

// Checks which element lists a node for stacking and in what order, for three separate lists:
// nodes with a level, positioned boxes without one, and floats. Each test starts from an html
// element with a body and hangs boxes below it with Add. Some tests then call the list methods on
// the body directly, which fixes the order of registration; others call InitStackContext and let
// the node find its holder. Position and float kind must be in the fake box before that call,
// since they decide where the node goes.
class NodeStacking : public ::testing::Test {
protected:
    NodeStacking() {
        mHtml = NodeElement::CreateNode(&mDocument, kTagHtml, nullptr, nullptr);
        mBody = Add(mHtml, kTagBody);
        // Runs after the body is in place, because the second argument extends the work to the
        // children.
        mHtml->InitStackContext(false, true);
    }
    // The html element owns what is still linked below it. It is deleted in the destructor body,
    // while the document and services members still exist.
    ~NodeStacking() override { delete mHtml; }

    // Zero for position or floatKind leaves the box in normal flow. The parent owns the returned
    // element; a test that removes it has to delete it or put it back.
    NodeElement* Add(Node* parent, int16_t tag = kTagDiv, int position = 0, int floatKind = 0) {
        NodeElement* e = NodeElement::CreateNode(&mDocument, tag, nullptr, nullptr);
        FakeLayoutObject* box = FakeLayoutObject::Of(e);
        box->mPosition = uint8_t(position);
        box->mFlags = uint8_t(floatKind);
        parent->AddLastChild(e);
        return e;
    }

    FakeTreeServices mServices;
    FakeTreeDocument mDocument;
    NodeElement* mHtml;
    NodeElement* mBody;
};

TEST_F(NodeStacking, TheRootAndItsBodyAreStackingContextsAndTheRootLevelIsZero) {
    NodeElement* div = Add(mBody);
    div->InitStackContext(false, false);
    EXPECT_TRUE(mHtml->IsStackContext());
    EXPECT_TRUE(mBody->IsStackContext());
    EXPECT_FALSE(div->IsStackContext());
    ASSERT_NE(mHtml->GetStackLevel(), nullptr);
    EXPECT_EQ(*mHtml->GetStackLevel(), 0);
    // An element that is no stacking context has no level at all, which is different from the
    // root's level of zero.
    EXPECT_EQ(div->GetStackLevel(), nullptr);
}

TEST_F(NodeStacking, EqualLevelsKeepDocumentOrderWhateverTheOrderOfStyling) {
    NodeElement* first = Add(mBody, kTagDiv, 2);
    NodeElement* second = Add(mBody, kTagDiv, 2);
    NodeElement* zero = Add(mBody, kTagDiv, 2);
    NodeElement* inner = Add(zero);  // asks through a non-context element: its body lists it
    // Registered as second, zero, first, so that the expected order cannot come from the order of
    // the calls.
    mBody->AddStackContextNode(second, 1, false);
    mBody->AddStackContextNode(zero, 0, false);
    mBody->AddStackContextNode(first, 1, false);
    mBody->AddStackContextNode(first, 1, false);  // already listed
    inner->AddStackContextNode(inner, -1, false);
    // There were five calls, but the repeated one for first added nothing.
    ASSERT_EQ(mBody->GetStackContextNodeCount(), 4);
    // Starts at a value no entry has, so the check of -1 proves that the call wrote it.
    long level = 99;
    EXPECT_EQ(mBody->GetStackContextNode(0, &level), inner);
    EXPECT_EQ(level, -1);
    EXPECT_EQ(mBody->GetStackContextNode(1, nullptr), zero);
    EXPECT_EQ(mBody->GetStackContextNode(2, nullptr), first);
    EXPECT_EQ(mBody->GetStackContextNode(3, nullptr), second);
    // An index on either side of the list gives null, so callers may probe without checking the
    // count.
    EXPECT_EQ(mBody->GetStackContextNode(-1, nullptr), nullptr);
    EXPECT_EQ(mBody->GetStackContextNode(4, nullptr), nullptr);

    // With append the entry goes behind its level, duplicates and all.
    mBody->AddStackContextNode(first, 0, true);
    // The list now reads inner at -1, zero at 0, first at 0, first at 1, second at 1, which makes
    // five entries.
    EXPECT_EQ(mBody->GetStackContextNode(2, nullptr), first);
    EXPECT_EQ(mBody->GetStackContextNodeCount(), 5);
}

TEST_F(NodeStacking, PositionedBoxesWithoutLevelAndFloatsGoToTheirHolders) {
    NodeElement* a = Add(mBody, kTagDiv, 2);
    NodeElement* b = Add(mBody, kTagDiv, 1);
    // The later box is registered first, yet the list comes out in document order.
    mBody->AddStackContextPositioned(b, false);
    mBody->AddStackContextPositioned(a, false);
    ASSERT_EQ(mBody->GetStackContextPositionedCount(), 2);
    EXPECT_EQ(mBody->GetStackContextPositioned(0), a);
    EXPECT_EQ(mBody->GetStackContextPositioned(1), b);

    // A float inside a relatively positioned element is listed with that element.
    NodeElement* floated = Add(b, kTagDiv, 0, 1);
    floated->InitStackContext(false, false);
    EXPECT_EQ(b->GetStackContextFloatCount(), 1);
    EXPECT_EQ(mBody->GetStackContextFloatCount(), 0);
    NodeElement* pageFloat = Add(mBody, kTagDiv, 0, 2);
    pageFloat->InitStackContext(false, false);
    // This float has no positioned element between itself and the body, so the body lists it.
    EXPECT_EQ(mBody->GetStackContextFloat(0), pageFloat);
    EXPECT_TRUE(mBody->StackContextHasFloats());
}

// Floats met in parse order go to the end; ones styled later among them find their places; at
// any depth the list stays in document order.
TEST_F(NodeStacking, FloatsAreListedInDocumentOrderAtAnyDepth) {
    NodeElement* early = Add(mBody);
    NodeElement* deep = Add(Add(Add(mBody)), kTagDiv, 0, 1);
    NodeElement* shallow = Add(mBody, kTagDiv, 0, 2);
    NodeElement* nested = Add(Add(mBody), kTagDiv, 0, 1);
    // This is already document order, so each float belongs behind the ones before it.
    for (NodeElement* f : {deep, shallow, nested}) f->InitStackContext(false, false);
    NodeElement* first = Add(early, kTagDiv, 0, 2);
    // Its parent early precedes all the listed floats, so this late entry has to go to the very
    // front.
    first->InitStackContext(false, false);
    NodeElement* between = Add(mBody, kTagDiv, 0, 1);
    mBody->RemoveChild(between);
    // The removal leaves the element with the test for a moment, and this call gives it back to
    // the body. InitStackContext comes after the move, so the place is found from the final
    // position, between deep and shallow.
    mBody->AddChildBefore(between, shallow);
    between->InitStackContext(false, false);
    NodeElement* last = Add(mBody, kTagDiv, 0, 1);
    last->InitStackContext(false, false);

    // The order follows the tree from top to bottom and not the depth: deep lies three levels
    // below the body and still precedes shallow, a direct child.
    const NodeElement* expected[] = {first, deep, between, shallow, nested, last};
    ASSERT_EQ(mBody->GetStackContextFloatCount(), 6);
    for (long i = 0; i < 6; ++i) EXPECT_EQ(mBody->GetStackContextFloat(i), expected[i]) << i;
}

TEST_F(NodeStacking, AStyledParticipantRegistersByItsZIndex) {
    NodeElement* levelled = Add(mBody, kTagDiv, 2);
    const int32_t z = 3;
    levelled->GetLayoutProperties()->SetZIndex(&z);
    NodeElement* autoLevel = Add(mBody, kTagDiv, 1);
    // Called for its effect only: asking for the properties gives the element a style, with its
    // z-index left at auto.
    autoLevel->GetLayoutProperties();
    NodeElement* unstyled = Add(mBody, kTagDiv, 2);  // without a style: not a participant yet
    // Called on the body alone; the second argument makes it take in the children, which register
    // according to their style.
    mBody->InitStackContext(false, true);

    ASSERT_EQ(mBody->GetStackContextNodeCount(), 1);
    EXPECT_EQ(mBody->GetStackContextNode(0, nullptr), levelled);
    EXPECT_TRUE(levelled->IsStackContext());
    ASSERT_NE(levelled->GetStackLevel(), nullptr);
    EXPECT_EQ(*levelled->GetStackLevel(), 3);
    ASSERT_EQ(mBody->GetStackContextPositionedCount(), 1);
    EXPECT_EQ(mBody->GetStackContextPositioned(0), autoLevel);
    EXPECT_FALSE(autoLevel->IsStackContext()) << "z-index auto makes no stacking context";
    EXPECT_FALSE(unstyled->IsStackContext());
}

TEST_F(NodeStacking, RemovalWalksUpAndFallsBackForUnlinkedNodes) {
    NodeElement* holder = Add(mBody);
    NodeElement* floated = Add(holder, kTagDiv, 0, 1);
    floated->InitStackContext(false, false);
    ASSERT_EQ(mBody->GetStackContextFloatCount(), 1);

    // An unlisted node walks up to the root and changes nothing.
    NodeElement* other = Add(mBody);
    // Without a fallback the search ends at the root, and a node that is not found is no error.
    other->RemoveStackContextFloat(other, nullptr);
    EXPECT_EQ(mBody->GetStackContextFloatCount(), 1);

    // A subtree already unlinked reaches its former ancestors through the fallback.
    mBody->RemoveChild(holder);
    EXPECT_EQ(mBody->GetStackContextFloatCount(), 0) << "RemoveChild unregisters the subtree";
    // Puts the float back by hand, so that the body lists a node that is no longer below it.
    mBody->AddStackContextFloat(floated, true);
    // The holder has no parent now, so walking up cannot reach the body. The second argument names
    // where the search goes on.
    holder->RemoveStackContextFloat(floated, mBody);
    EXPECT_EQ(mBody->GetStackContextFloatCount(), 0);
    // Removed from the body, the holder belongs to the test; deleting it also frees the float
    // below it.
    delete holder;
}

TEST_F(NodeStacking, ADestroyedElementLeavesItsParentsLists) {
    NodeElement* positioned = Add(mBody, kTagDiv, 3);
    mBody->AddStackContextPositioned(positioned, false);
    mBody->AddStackContextNode(positioned, 5, false);
    mBody->RemoveChild(positioned);
    // Both counts are read before the delete, so it is the removal from the parent that empties
    // the lists.
    EXPECT_EQ(mBody->GetStackContextPositionedCount(), 0);
    EXPECT_EQ(mBody->GetStackContextNodeCount(), 0);
    delete positioned;
}

}  // namespace
