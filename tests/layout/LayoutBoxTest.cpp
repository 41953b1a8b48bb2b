// Layout boxes: the class a kind makes, the geometry a plain box lacks, invalidation up to
// the layout root, the waiting positioned boxes, cached offsets and very deep trees.

#include "tests/layout/LayoutTestSupport.h"

#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutCompact.h"
#include "document/layout/LayoutInline.h"

#include <gtest/gtest.h>

namespace {

// One expected row per box kind: the id GetLayoutID must return and the answers of four type
// predicates. Predicates that hold for a single kind have no column here; the test derives them
// from the id.
struct KindCase {
    LayoutBoxKind kind;
    int32_t id;
    bool block;
    bool table;
    bool cell;
    bool row;
};

// The ids run from 1 to 14 without 11, so a row's position does not give its id. Table parts
// answer IsBlock with true as well; the marker, plain and inline rows are the ones that do not.
constexpr KindCase kKinds[] = {
    {LayoutBoxKind::kBlock, 1, true, false, false, false},
    {LayoutBoxKind::kRunIn, 2, true, false, false, false},
    {LayoutBoxKind::kMarker, 3, false, false, false, false},  // not a block marker until told so
    {LayoutBoxKind::kCompact, 4, true, false, false, false},
    {LayoutBoxKind::kTableRowGroup, 5, true, false, false, false},
    {LayoutBoxKind::kPlain, 6, false, false, false, false},
    {LayoutBoxKind::kTableRow, 7, true, false, false, true},
    {LayoutBoxKind::kTable, 8, true, true, false, false},
    {LayoutBoxKind::kTableColumn, 9, true, false, false, false},
    {LayoutBoxKind::kTableCell, 10, true, false, true, false},
    {LayoutBoxKind::kInline, 12, false, false, false, false},
    {LayoutBoxKind::kTableCaption, 13, true, false, false, false},
    {LayoutBoxKind::kListItem, 14, true, false, false, false},
};

// Makes one element per row under the same root, so a new kind needs just a row in the table. The
// null check is an ASSERT because the checks after it call through the pointer; the trace prints
// the id of the row that failed.
TEST(LayoutObject, EachKindMakesItsClassWithItsLayoutID) {
    LayoutTree tree;
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.id);
        Node* node = tree.Add(tree.Root(), c.kind);
        LayoutObject* box = LayoutTree::Box(node);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetLayoutID(), c.id);
        EXPECT_EQ(box->IsBlock(), c.block);
        EXPECT_EQ(box->IsTable(), c.table);
        EXPECT_EQ(box->IsTableCell(), c.cell);
        EXPECT_EQ(box->IsTableRow(), c.row);
        // These four predicates are each expected for exactly one row, so comparing the id also
        // proves that the other kinds answer false.
        EXPECT_EQ(box->IsTableRowGroup(), c.id == 5);
        EXPECT_EQ(box->IsTableCaption(), c.id == 13);
        EXPECT_EQ(box->IsRunIn(), c.id == 2);
        EXPECT_EQ(box->IsCompact(), c.id == 4);
    }
}

// Setting a kind again reuses the box when the class stays the same, so pointers and geometry
// survive; a kind of another class brings a fresh box.
TEST(LayoutObject, KeepsABoxOfTheSameClassAndReplacesAnother) {
    LayoutTree tree;
    Node* node = tree.Add(tree.Root(), LayoutBoxKind::kBlock);
    LayoutObject* block = LayoutTree::Box(node);
    // A marker value: 120 must still be there if the box is kept, and gone if it is replaced.
    block->SetContentWidth(120);
    node->SetLayoutBoxKind(LayoutBoxKind::kBlock, true);  // block to inline-block keeps the box
    EXPECT_EQ(LayoutTree::Box(node), block);
    EXPECT_TRUE(block->IsInline());
    EXPECT_EQ(block->ContentWidth(), 120);
    node->SetLayoutBoxKind(LayoutBoxKind::kListItem, false);
    // The box is fetched anew from the node, because the pointer held in block belongs to the box
    // before the change. The width of 0 instead of 120 shows that geometry is not carried over.
    EXPECT_EQ(LayoutTree::Box(node)->GetLayoutID(), 14);
    EXPECT_EQ(LayoutTree::Box(node)->ContentWidth(), 0);
}

// Setters may be called on a plain box through the common base, but the values are dropped: the
// getters answer 0 whatever was set before.
TEST(LayoutObject, APlainBoxHasNoGeometry) {
    LayoutTree tree;
    Node* node = tree.Add(tree.Root(), LayoutBoxKind::kPlain);
    LayoutObject* box = LayoutTree::Box(node);
    box->SetContentWidth(50);
    box->SetMarginLeft(10);
    box->SetBorderTop(3);
    box->SetTop(40);
    box->SetMarginTopMaxPositive(20);
    EXPECT_EQ(box->GetTotalWidth(), 0);
    EXPECT_EQ(box->GetTotalHeight(), 0);
    EXPECT_EQ(box->GetTopToBaseline(true), 0);
    EXPECT_EQ(box->GetTop(), 0);
    EXPECT_EQ(box->GetContentTop(), 0);
    EXPECT_EQ(box->GetMarginTopMaxPositive(), 0);
    EXPECT_TRUE(box->IsInline());
    EXPECT_FALSE(box->IsBlock());
}

TEST(LayoutBlock, EdgesSumUpAndMaximaKeepTheLargestMagnitude) {
    LayoutTree tree;
    Node* node = tree.Add(tree.Root());
    LayoutBlock* box = LayoutTree::Block(node);
    // Left 5, top 7, content 100 by 40, vertical margins 10 and 20. The horizontal edges below are
    // all different, so an edge left out or counted twice changes the sum.
    LayoutTree::Place(node, 5, 7, 100, 40, 10, 20);
    box->SetMarginLeft(1);
    box->SetMarginRight(2);
    box->SetBorderLeft(3);
    box->SetBorderRight(4);
    box->SetPaddingLeft(5);
    box->SetPaddingRight(6);
    box->SetBorderTop(1);
    box->SetPaddingTop(2);
    // Content 100 plus the edges 1 + 2 + 3 + 4 + 5 + 6 = 121; the right side is then left 5 + 121
    // = 126.
    EXPECT_EQ(box->GetTotalWidth(), 121);
    EXPECT_EQ(box->GetRight(), 126);
    EXPECT_EQ(box->GetContentLeft(), 5 + 1 + 3 + 5);
    EXPECT_EQ(box->GetContentTop(), 7 + 10 + 1 + 2);
    EXPECT_EQ(box->GetBottom(), 7 + 10 + 1 + 2 + 40 + 20);
    EXPECT_EQ(box->GetLeftRightMarginBorderPadding(), 21);

    // Margin collapsing feeds the maxima; the collapsed margin is positive minus negative.
    const struct {
        // The two margins are fed in this order. For -10 and 30 the largest positive is 30 and the
        // largest negative magnitude 10, giving 20; for -10 and -30 it is 0 - 30 = -30. The 40000
        // does not fit a signed 16-bit value, so the maxima need a wider type.
        int32_t first;
        int32_t second;
        int32_t collapsed;
    } margins[] = {{20, 30, 30}, {-10, 30, 20}, {-10, -30, -30}, {0, 0, 0}, {40000, -1, 39999}};
    for (const auto& m : margins) {
        SCOPED_TRACE(m.collapsed);
        // The same box serves all the cases and the maxima only grow while margins are fed.
        // Without the reset the 30 of the first case would still stand in the third, which would
        // give 30 - 30 = 0 instead of -30.
        box->ResetMarginMaxima();
        box->FeedTopMargin(m.first);
        box->FeedTopMargin(m.second);
        EXPECT_EQ(box->GetCollapsedTopMargin(), m.collapsed);
    }
}

// The scroll range of an overflow area: what the children reach below the box's top, from the
// first to the last element child that is not absolutely positioned, with 4 pixels of slack.
TEST(LayoutObject, MinHeightIsWhatTheChildrenReach) {
    LayoutTree tree;
    Node* box = tree.Add(tree.Root());
    LayoutTree::Place(box, 0, 100, 200, 10);
    EXPECT_EQ(LayoutTree::Box(box)->GetMinHeight(), 0) << "no children";

    Node* first = tree.Add(box);
    LayoutTree::Place(first, 0, 110, 200, 20);  // outer bottom 130
    Node* second = tree.Add(box);
    LayoutTree::Place(second, 0, 150, 200, 30, 0, 5);  // outer bottom 185
    Node* absolute = tree.Add(box);
    LayoutTree::Box(absolute)->SetPositionKind(LayoutObject::kPositionAbsolute);
    // It would reach 600, which is 500 below the box's top, so counting it by mistake could not go
    // unnoticed.
    LayoutTree::Place(absolute, 0, 100, 10, 500);
    // At least 185 - 110 + 4 from the first child's top, and each child's outer bottom below
    // the box's top: 185 - 100. The absolute box counts for nothing.
    EXPECT_EQ(LayoutTree::Box(box)->GetMinHeight(), 85);
    // With the first child's top at 103 the span between the children is 185 - 103 + 4 = 86, now
    // more than the 85 measured from the box's top. Before the move it was 79.
    LayoutTree::Place(first, 0, 103, 200, 20);
    EXPECT_EQ(LayoutTree::Box(box)->GetMinHeight(), 86) << "the slack wins";
    LayoutTree::Place(first, 0, 110, 200, 20);

    // A child of fixed height with visible overflow counts what its own children reach.
    LayoutTree::Box(second)->SetFlag(LayoutObject::kFixedHeight, true);
    Node* tall = tree.Add(second);
    LayoutTree::Place(tall, 0, 150, 200, 100);
    // The grandchild ends at 250 and starts at 150, level with its parent: 250 - 150 + 4 = 104
    // beats the plain 100.
    EXPECT_EQ(LayoutTree::Box(second)->GetMinHeight(), 104);
    // The second child's top lies 50 below the box's top, so its reach of 104 ends at 154, in
    // place of the 85 its own height of 30 gave.
    EXPECT_EQ(LayoutTree::Box(box)->GetMinHeight(), 104 + 50);

    // The children keep their geometry; hiding the box alone brings the answer to 0.
    box->SetHidden(true);
    EXPECT_EQ(LayoutTree::Box(box)->GetMinHeight(), 0);
}

// The laid-out flags are set by hand, since no layout runs here. Clearing starts at the leaf and
// must reach the root even past a box that is already clear.
TEST(LayoutObject, ClearingABoxClearsUpToTheRootAndSchedulesTheWholePage) {
    LayoutTree tree;
    Node* outer = tree.Add(tree.Root());
    Node* inner = tree.Add(outer);
    Node* leaf = tree.Add(inner, LayoutBoxKind::kPlain);
    for (Node* n : {tree.Root(), outer, inner, leaf}) LayoutTree::Box(n)->SetFlag(LayoutObject::kLayouted, true);
    // An ancestor already cleared does not stop the walk.
    LayoutTree::Box(outer)->SetFlag(LayoutObject::kLayouted, false);

    leaf->SetLayouted(false);
    for (Node* n : {tree.Root(), outer, inner, leaf}) EXPECT_FALSE(LayoutTree::Box(n)->IsLayouted());
    // One request for the whole walk, not one per ancestor; the null entry stands for the whole
    // page rather than a subtree.
    ASSERT_EQ(tree.mDocument.mScheduled.size(), 1u);
    EXPECT_EQ(tree.mDocument.mScheduled[0], nullptr);
}

// An absolutely positioned ancestor ends the upward walk: it is cleared itself, its parent stays
// laid out, and the request names it as the node to lay out.
TEST(LayoutObject, ClearingInsideAnAbsoluteBoxSchedulesAPartialLayoutThere) {
    LayoutTree tree;
    Node* positioned = tree.Add(tree.Root());
    LayoutTree::Box(positioned)->SetPositionKind(LayoutObject::kPositionAbsolute);
    Node* inner = tree.Add(positioned);
    for (Node* n : {tree.Root(), positioned, inner}) LayoutTree::Box(n)->SetFlag(LayoutObject::kLayouted, true);

    inner->SetLayouted(false);
    EXPECT_FALSE(LayoutTree::Box(inner)->IsLayouted());
    EXPECT_FALSE(LayoutTree::Box(positioned)->IsLayouted());
    EXPECT_TRUE(LayoutTree::Box(tree.Root())->IsLayouted());
    ASSERT_EQ(tree.mDocument.mScheduled.size(), 1u);
    EXPECT_EQ(tree.mDocument.mScheduled[0], positioned);
}

// The registry holds nodes, so a float whose layout is cleared has to be taken out, whether it is
// cleared directly or as a descendant of a cleared subtree.
TEST(LayoutObject, AnInvalidatedFloatLeavesTheRegistry) {
    LayoutTree tree;
    Node* holder = tree.Add(tree.Root());
    Node* floating = tree.Add(holder);
    LayoutTree::Box(floating)->SetFloatKind(LayoutObject::kFloatLeft);
    Node* nested = tree.Add(holder);
    Node* nestedFloat = tree.Add(nested);
    LayoutTree::Box(nestedFloat)->SetFloatKind(LayoutObject::kFloatRight);
    FloatRegistry& floats = tree.mDocument.mFloats;
    floats.AddFloatNode(floating);
    floats.AddFloatNode(nestedFloat);
    ASSERT_EQ(floats.GetCount(), 2);

    floating->SetLayouted(false);
    EXPECT_EQ(floats.GetCount(), 1);
    // Clearing a subtree drops the floats inside it and schedules nothing.
    tree.mDocument.mScheduled.clear();
    // Called on the holder, this has to go down two levels to find the nested float; the other
    // float already left the registry above.
    LayoutTree::Box(holder)->SetLayoutedChilds(false, false);
    EXPECT_EQ(floats.GetCount(), 0);
    EXPECT_TRUE(tree.mDocument.mScheduled.empty());
}

// Adding returns true when the node is new to the list and false for a duplicate, which is not
// listed again. CalcDelayedNodes lays out the waiting nodes and leaves the list empty.
TEST(LayoutObject, WaitingPositionedBoxesAreListedOnceAndLaidOutInOrder) {
    LayoutTree tree;
    Node* block = tree.Add(tree.Root());
    Node* first = tree.Add(block, LayoutBoxKind::kPlain);
    Node* second = tree.Add(block, LayoutBoxKind::kPlain);
    LayoutObject* box = LayoutTree::Box(block);
    EXPECT_TRUE(box->AddCalcPositionWhenParentFinished(first));
    EXPECT_FALSE(box->AddCalcPositionWhenParentFinished(first));
    EXPECT_TRUE(box->AddCalcPositionWhenParentFinished(second));
    box->CalcDelayedNodes();
    EXPECT_TRUE(LayoutTree::Box(first)->IsLayouted());
    EXPECT_TRUE(LayoutTree::Box(second)->IsLayouted());
    EXPECT_FALSE(box->HasDelayedNodes());
}

TEST(LayoutObject, OffsetsAddReferenceBoxesAndTakeOffThePageScroll) {
    LayoutTree tree;
    Node* scroller = tree.Add(tree.Root());
    LayoutTree::Box(scroller)->SetVerticalScrollOffset(30);
    Node* relative = tree.Add(scroller);
    LayoutObject* box = LayoutTree::Box(relative);
    box->SetPositionKind(LayoutObject::kPositionRelative);
    box->SetRelativeOffsets(4, 10);
    tree.mDocument.mScrollV = 100;

    // Relative offset 10, the scroller's 30 pixels of scroll, the page's 100.
    EXPECT_EQ(box->GetVerticalOffset(true), 10 - 30 - 100);
    // With false, the box's own relative offset and the page's scroll are both left out, and the
    // scroller's 30 remains.
    EXPECT_EQ(box->GetVerticalOffset(false), -30);
    EXPECT_EQ(box->GetHorizontalOffset(true), 4);

    // A fixed box moves with nothing but its own relative offset.
    Node* fixed = tree.Add(scroller);
    LayoutTree::Box(fixed)->SetPositionKind(LayoutObject::kPositionFixed);
    LayoutTree::Box(fixed)->SetRelativeOffsets(0, 7);
    // Neither the scroller's 30 nor the page's 100 is taken off, although the box is a child of
    // the scroller.
    EXPECT_EQ(LayoutTree::Box(fixed)->GetVerticalOffset(true), 7);
}

// The scroll position is written straight into the fake document, which tells no box about it, so
// a changed answer can come only from a fresh calculation.
TEST(LayoutBlock, CachedOffsetsLastOneGenerationAndOnlyForLaidOutBoxes) {
    LayoutTree tree;
    Node* node = tree.Add(tree.Root());
    LayoutObject* box = LayoutTree::Box(node);
    tree.mDocument.mScrollV = 5;
    EXPECT_EQ(box->GetVerticalOffset(true), -5);
    tree.mDocument.mScrollV = 6;
    EXPECT_EQ(box->GetVerticalOffset(true), -6) << "a box not laid out keeps no value";

    box->SetFlag(LayoutObject::kLayouted, true);
    // This call fills the cache while the scroll is still 6; it has to come before the scroll
    // changes, or there would be no old value to return.
    EXPECT_EQ(box->GetVerticalOffset(true), -6);
    tree.mDocument.mScrollV = 7;
    EXPECT_EQ(box->GetVerticalOffset(true), -6) << "same generation: the cached value";
    // A new generation makes the cached -6 stale, so the next call calculates again and sees the
    // scroll of 7.
    ++tree.mDocument.mGeneration;
    EXPECT_EQ(box->GetVerticalOffset(true), -7);
}

// A script can nest far deeper than the parser's cap; layout must neither overflow the stack
// nor fault. 100,000 levels of plain boxes: the walk stops at its own depth cap.
TEST(LayoutObject, VeryDeepTreesLayOutToTheDepthCapWithoutFault) {
    LayoutTree tree;
    Node* parent = tree.Root();
    std::vector<Node*> chain;
    for (int i = 0; i < 100000; ++i) {
        parent = tree.Add(parent, LayoutBoxKind::kPlain);
        chain.push_back(parent);
    }
    LayoutObject::Of(chain.front())->Layout(false);
    EXPECT_TRUE(LayoutTree::Box(chain.front())->IsLayouted());
    // Depth counts from the box Layout was called on, at index 0, so the last box laid out has
    // index kMaxLayoutDepth - 1 and the next one is the first left alone.
    EXPECT_TRUE(LayoutTree::Box(chain[LayoutObject::kMaxLayoutDepth - 1])->IsLayouted());
    EXPECT_FALSE(LayoutTree::Box(chain[LayoutObject::kMaxLayoutDepth])->IsLayouted());
    EXPECT_FALSE(LayoutTree::Box(chain.back())->IsLayouted());

    // Invalidation and offsets walk the whole chain in loops.
    chain.back()->SetLayouted(false);
    // The first box was laid out above, so finding it cleared proves that the walk from the
    // deepest box climbed the whole chain, through all the boxes the depth cap had left untouched.
    EXPECT_FALSE(LayoutTree::Box(chain.front())->IsLayouted());
    EXPECT_EQ(LayoutTree::Box(chain.back())->GetVerticalOffset(true), 0);
}

TEST(LayoutObject, AnInlineBoxOutsideAnInlineContainerIsNeverLaidOut) {
    LayoutTree tree;
    // It measures nothing either.
    Node* span = tree.Add(tree.Root(), LayoutBoxKind::kInline, kTagSpan);
    // The span's parent is the root block, not an inline container. The call has to return without
    // marking the box laid out and without giving it a width.
    LayoutTree::Box(span)->Layout(false);
    EXPECT_FALSE(LayoutTree::Box(span)->IsLayouted());
    EXPECT_EQ(LayoutTree::Box(span)->GetTotalWidth(), 0);
}

}  // namespace
