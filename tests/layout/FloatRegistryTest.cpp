// The float registry: records, clearance, enclosing, free bands, band edges and extents, on
// small trees whose float boxes are placed by hand.

#include "tests/layout/LayoutTestSupport.h"

#include "document/layout/FloatRegistry.h"
#include "document/tree/computed/LayoutProperties.h"

#include <gtest/gtest.h>

namespace {

class FloatRegistryTest : public ::testing::Test {
protected:
    FloatRegistryTest() {
        mBody = mTree.Add(mTree.Root(), LayoutBoxKind::kBlock, kTagBody);
        LayoutTree::Place(mBody, 0, 0, 600, 1000);
    }

    // A float of the side, its outer box at (left, top) with the content size, recorded.
    Node* Float(Node* parent, int kind, int32_t left, int32_t top, int32_t width, int32_t height,
                int32_t marginBottom = 0) {
        Node* node = mTree.Add(parent);
        LayoutTree::Box(node)->SetFloatKind(kind);
        LayoutTree::Place(node, left, top, width, height, 0, marginBottom);
        Registry().AddFloatNode(node);
        return node;
    }

    FloatRegistry& Registry() { return mTree.mDocument.mFloats; }

    LayoutTree mTree;
    Node* mBody;
};

TEST_F(FloatRegistryTest, RecordsEachFloatOnceAndFreesTheArrayWhenEmpty) {
    EXPECT_EQ(Registry().GetCapacity(), 0);
    Node* a = Float(mBody, LayoutObject::kFloatLeft, 0, 0, 100, 50);
    Registry().AddFloatNode(a);
    Registry().AddFloatNode(nullptr);
    EXPECT_EQ(Registry().GetCount(), 1);
    EXPECT_EQ(Registry().GetCapacity(), 4);
    EXPECT_EQ(Registry().GetRecord(0).baseNode, mBody) << "the body holds the floats of the page";
    for (int i = 0; i < 4; ++i) Float(mBody, LayoutObject::kFloatLeft, 0, 60 * (i + 1), 10, 10);
    EXPECT_EQ(Registry().GetCapacity(), 8);

    std::vector<Node*> all;
    for (int i = 0; i < Registry().GetCount(); ++i) all.push_back(Registry().GetRecord(i).floatNode);
    Registry().RemoveFloatNode(all[2]);
    EXPECT_EQ(Registry().GetRecord(2).floatNode, all[3]) << "the order is kept";
    for (Node* n : all) Registry().RemoveFloatNode(n);
    EXPECT_EQ(Registry().GetCapacity(), 0);
    Float(mBody, LayoutObject::kFloatRight, 0, 0, 10, 10);
    EXPECT_EQ(Registry().GetCapacity(), 4);
}

TEST_F(FloatRegistryTest, AFloatNeverSitsInTheMarginGapAboveIt) {
    Node* paragraph = mTree.Add(mBody);
    LayoutTree::Place(paragraph, 0, 0, 600, 40, 0, 20);
    Node* floating = Float(mBody, LayoutObject::kFloatLeft, 0, 60, 100, 30);
    EXPECT_EQ(Registry().GetRecord(0).top, 40);
    EXPECT_EQ(Registry().GetRecord(0).bottom, 90);

    // A moved float is measured again.
    LayoutTree::Box(floating)->SetTop(100);
    Registry().UpdateFloatNode(floating);
    EXPECT_EQ(Registry().GetRecord(0).top, 80);
    EXPECT_EQ(Registry().GetRecord(0).bottom, 130);
}

TEST_F(FloatRegistryTest, ClearanceGoesBelowTouchingFloatsOfTheAskedSide) {
    Float(mBody, LayoutObject::kFloatLeft, 0, 0, 100, 100);
    Float(mBody, LayoutObject::kFloatLeft, 0, 100, 100, 50);  // stacked below, touching
    Float(mBody, LayoutObject::kFloatRight, 500, 0, 100, 300);
    Node* cleared = mTree.Add(mBody);

    const struct {
        int32_t y;
        bool left;
        bool right;
        int32_t expected;
    } cases[] = {
        {20, true, false, 150},                            // y inside the upper float: below the lower one too
        {120, true, false, 150}, {150, true, false, 150},  // at the bottom: free already
        {20, false, true, 300},  {20, true, true, 300},   {20, false, false, 20}, {400, true, true, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(Registry().Clearance(c.y, mBody, c.left, c.right, cleared), c.expected);
    }
}

TEST_F(FloatRegistryTest, FloatsInsideTheClearedBoxOrAnotherContextDoNotPushItDown) {
    Node* cleared = mTree.Add(mBody);
    LayoutTree::Place(cleared, 0, 0, 600, 200);
    Float(cleared, LayoutObject::kFloatLeft, 0, 0, 100, 100);
    EXPECT_EQ(Registry().Clearance(10, mBody, true, true, cleared), 10);

    // A float inside an absolutely positioned box belongs to that box's context.
    Node* positioned = mTree.Add(mBody);
    LayoutTree::Box(positioned)->SetPositionKind(LayoutObject::kPositionAbsolute);
    Node* inner = Float(positioned, LayoutObject::kFloatLeft, 0, 0, 100, 400);
    EXPECT_EQ(Registry().GetRecord(1).baseNode, positioned);
    Node* sibling = mTree.Add(mBody);
    EXPECT_EQ(Registry().Clearance(10, mBody, true, false, sibling), 100)
        << "the float inside the first box counts for its sibling, the positioned box's does not";
    Node* insideSibling = mTree.Add(positioned);
    EXPECT_EQ(Registry().Clearance(10, positioned, true, false, insideSibling), 400);
    EXPECT_EQ(Registry().Clearance(10, positioned, true, false, inner), 10) << "a float does not clear itself";
}

TEST_F(FloatRegistryTest, ABoxWithOverflowNotVisibleHoldsItsFloats) {
    Node* clipping = mTree.Add(mBody);
    clipping->GetLayoutProperties()->SetOverflow(kCSSValueHidden);
    Float(clipping, LayoutObject::kFloatLeft, 0, 0, 100, 100);
    EXPECT_EQ(Registry().GetRecord(0).baseNode, clipping);
    clipping->GetLayoutProperties()->SetOverflow(kCSSValueVisible);
    Float(clipping, LayoutObject::kFloatLeft, 100, 0, 100, 100);
    EXPECT_EQ(Registry().GetRecord(1).baseNode, mBody);
}

TEST_F(FloatRegistryTest, EnclosingReachesTheFloatsOfTheBoxAndOfTheBoxesInside) {
    Node* holder = mTree.Add(mBody);
    Node* nested = mTree.Add(holder);
    Float(nested, LayoutObject::kFloatLeft, 0, 0, 100, 120);
    Float(mBody, LayoutObject::kFloatRight, 500, 300, 100, 100);  // starts below 150
    EXPECT_EQ(Registry().Clearance(50, holder, true, true), 120);
    EXPECT_EQ(Registry().Clearance(150, mBody, false, false), 150) << "y beside no float";
    EXPECT_EQ(Registry().Clearance(150, mBody, false, true), 400);
    EXPECT_EQ(Registry().Clearance(50, mBody, true, false), 400);
    Node* other = mTree.Add(mBody);
    EXPECT_EQ(Registry().Clearance(50, other, true, true), 50);
}

TEST_F(FloatRegistryTest, TheFirstFreeBandOfAWidth) {
    // Left float 0..200 wide down to 100, right float 400..600 down to 150.
    Float(mBody, LayoutObject::kFloatLeft, 0, 0, 200, 100);
    Float(mBody, LayoutObject::kFloatRight, 400, 0, 200, 150);
    const struct {
        int32_t y;
        int32_t width;
        int32_t height;
        int32_t expected;
    } cases[] = {
        {0, 200, 0, 0},    // 200 free between them
        {0, 201, 0, 100},  // wider: below the left float, which ends first
        {0, 450, 0, 150}, {120, 401, 0, 150},  {160, 600, 0, 160},
        {0, 600, 0, 150}, {100, 600, 50, 150},  // over a height: the right float still reaches into it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(Registry().Clearance(c.y, mBody, c.width, nullptr, c.height), c.expected);
    }
    // A float starting inside the height asked for narrows the band too.
    Float(mBody, LayoutObject::kFloatLeft, 0, 200, 300, 50);
    EXPECT_EQ(Registry().Clearance(160, mBody, 400, nullptr, 50), 250);
    EXPECT_EQ(Registry().Clearance(160, mBody, 400, nullptr, 0), 160);
}

TEST_F(FloatRegistryTest, AZeroHeightFloatNeverHoldsTheBandQueryInPlace) {
    Float(mBody, LayoutObject::kFloatLeft, 0, 50, 600, 0);
    EXPECT_EQ(Registry().Clearance(50, mBody, 100, nullptr, 20), 50);
}

TEST_F(FloatRegistryTest, BandEdgesAreNoFloatOnASideWithout) {
    Float(mBody, LayoutObject::kFloatLeft, 0, 0, 100, 100);
    Float(mBody, LayoutObject::kFloatLeft, 100, 0, 50, 60);
    Node* asker = mTree.Add(mBody);
    int32_t left = 0;
    int32_t right = 0;
    EXPECT_TRUE(Registry().GetFloatInfo(10, asker, left, right, asker, 0));
    EXPECT_EQ(left, 150);
    EXPECT_EQ(right, FloatRegistry::kNoFloat);
    EXPECT_TRUE(Registry().GetFloatInfo(80, asker, left, right, asker, 0));
    EXPECT_EQ(left, 100);
    EXPECT_FALSE(Registry().GetFloatInfo(200, asker, left, right, asker, 0));
    EXPECT_EQ(left, FloatRegistry::kNoFloat);
    EXPECT_TRUE(Registry().GetFloatInfo(90, asker, left, right, asker, 120)) << "over a height";
    EXPECT_FALSE(Registry().GetFloatInfo(10, asker, left, right, mTree.Root(), 0)) << "the root sees none";
}

TEST_F(FloatRegistryTest, ExtentOfAContextsFloats) {
    EXPECT_EQ(Registry().GetMaxWidthFloats(mBody, true, true), 0);
    // Two left floats side by side (100 and 50) and a right float of 200 in 600 pixels.
    Float(mBody, LayoutObject::kFloatLeft, 0, 0, 100, 10);
    Float(mBody, LayoutObject::kFloatLeft, 100, 0, 50, 10);
    Node* right = Float(mBody, LayoutObject::kFloatRight, 400, 0, 200, 10);
    EXPECT_EQ(Registry().GetMaxWidthFloats(mBody, true, true), 350);
    EXPECT_EQ(Registry().GetMaxWidthFloats(mBody, true, false), 150);
    // A right float starting left of where the left floats end: the larger span.
    LayoutTree::Box(right)->SetLeft(120);
    EXPECT_EQ(Registry().GetMaxWidthFloats(mBody, true, true), 200);
}

TEST_F(FloatRegistryTest, TableCellEnclosureReachesTheLowestFloatOfTheContext) {
    Node* cell = mTree.Add(mBody, LayoutBoxKind::kTableCell);
    Float(cell, LayoutObject::kFloatLeft, 0, 0, 10, 80, -20);  // pulled up by its margin
    Float(mBody, LayoutObject::kFloatLeft, 0, 0, 10, 500);
    Node* inCell = mTree.Add(cell);
    EXPECT_EQ(Registry().Clearance(10, inCell), 80);
}

TEST(NodeGeometry, ContainingBlocksByPositioningScheme) {
    LayoutTree tree;
    Node* body = tree.Add(tree.Root(), LayoutBoxKind::kBlock, kTagBody);
    Node* relative = tree.Add(body);
    LayoutTree::Box(relative)->SetPositionKind(LayoutObject::kPositionRelative);
    Node* span = tree.Add(relative, LayoutBoxKind::kInline, kTagSpan);
    Node* absolute = tree.Add(span);
    LayoutTree::Box(absolute)->SetPositionKind(LayoutObject::kPositionAbsolute);
    Node* fixed = tree.Add(span);
    LayoutTree::Box(fixed)->SetPositionKind(LayoutObject::kPositionFixed);
    Node* still = tree.Add(span);

    EXPECT_EQ(absolute->GetContainingBlock(nullptr), relative);
    EXPECT_EQ(fixed->GetContainingBlock(nullptr), tree.Root());
    EXPECT_EQ(still->GetContainingBlock(nullptr), relative) << "a static box skips the inline span";
    EXPECT_EQ(still->GetContainingBlock(span), span) << "the stop node ends the walk";
    EXPECT_EQ(tree.Root()->GetContainingBlock(nullptr), tree.Root());
}

}  // namespace

TEST_F(FloatRegistryTest, ManyFloatsAnswerAsFewDo) {
    // A column of 100 touching left floats 10 high, and beside it a right float every other
    // row: the queries pass over groups of floats far above the height asked about, so what
    // lies across those groups must still count (touching floats are one block).
    std::vector<Node*> lefts;
    for (int i = 0; i < 100; ++i) {
        lefts.push_back(Float(mBody, LayoutObject::kFloatLeft, 0, 10 * i, 100, 10));
        if (i % 2 == 0) Float(mBody, LayoutObject::kFloatRight, 500, 10 * i, 100, 5);
    }
    Node* cleared = mTree.Add(mBody);
    EXPECT_EQ(Registry().Clearance(5, mBody, true, false, cleared), 1000);
    EXPECT_EQ(Registry().Clearance(995, mBody, true, true, cleared), 1000);
    EXPECT_EQ(Registry().Clearance(982, mBody, false, true, cleared), 985);

    int32_t left = 0;
    int32_t right = 0;
    EXPECT_TRUE(Registry().GetFloatInfo(981, mBody, left, right, cleared, 0));
    EXPECT_EQ(left, 100);
    EXPECT_EQ(right, 500);
    EXPECT_TRUE(Registry().GetFloatInfo(986, mBody, left, right, cleared, 0));
    EXPECT_EQ(right, FloatRegistry::kNoFloat);
    // A band 450 wide is free where the right float of the row has ended.
    EXPECT_EQ(Registry().Clearance(900, mBody, 450, cleared, 0), 905);
    EXPECT_EQ(Registry().Clearance(900, mBody, 550, cleared, 0), 1000);
    EXPECT_EQ(Registry().Clearance(0, mBody), 1000);
    EXPECT_EQ(Registry().Clearance(0, mBody, true, false), 1000);

    // Removing most of them keeps the order of the rest and their answers.
    for (int i = 0; i < 90; ++i) Registry().RemoveFloatNode(lefts[size_t(i)]);
    EXPECT_EQ(Registry().GetCount(), 60);
    EXPECT_EQ(Registry().GetRecord(45).floatNode, lefts[90]) << "after the 45 right floats of the rows above";
    EXPECT_EQ(Registry().Clearance(5, mBody, true, false, cleared), 5);
    EXPECT_EQ(Registry().Clearance(905, mBody, true, false, cleared), 1000);
    Registry().AddFloatNode(lefts[0]);
    EXPECT_EQ(Registry().GetRecord(60).floatNode, lefts[0]) << "a float placed again goes last";
    EXPECT_EQ(Registry().Clearance(5, mBody, true, false, cleared), 10);
}
