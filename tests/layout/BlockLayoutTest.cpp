// Boxes from the computed display, and block layout on trees too deep for markup.

#include "tests/layout/LayoutTestSupport.h"

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "foundation/settings/Preferences.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The style values a test wants to set. Tests fill it by position, as in {kCSSValueInline,
// kCSSValueStatic, kCSSValueNone, true}, so a new field belongs at the end.
struct Styled {
    int16_t display;
    int16_t position = kCSSValueStatic;
    int16_t floating = kCSSValueNone;
    bool sized = false;  // width and height set
};

// Gives the node the style and runs its style pass as the cascade does.
void Restyle(Node* node, const Styled& styled) {
    LayoutProperties* style = node->GetLayoutProperties();
    style->SetDisplay(styled.display);
    style->SetPosition(styled.position);
    style->SetFloat(styled.floating);
    const CSS2Unit ten = Px(10);
    // Every value is written on each call, null included, so that a second Restyle of a node does
    // not keep the size given by the first.
    style->SetWidth(styled.sized ? &ten : nullptr);
    style->SetHeight(styled.sized ? &ten : nullptr);
    // Has to follow the setters, because the box is chosen from the values they have stored.
    node->RenderLayoutProperties(true);
}

class BoxKinds : public ::testing::Test {
protected:
    // Runs before each test body, so the maker is in place before the first Restyle needs a box.
    void SetUp() override { LayoutObject::InstallBoxMaker(); }
    // A table with a row group and a row, every part styled as what it is.
    void MakeTable() {
        // Built from the top down, each parent styled before its child is added, because the box
        // of a table part depends on what its ancestors already are.
        table = tree.Add(tree.Root(), LayoutBoxKind::kPlain, kTagTable);
        Restyle(table, {kCSSValueTable});
        group = tree.Add(table, LayoutBoxKind::kPlain, kTagTbody);
        Restyle(group, {kCSSValueTableRowGroup});
        row = tree.Add(group, LayoutBoxKind::kPlain, kTagTr);
        // The row asks for relative positioning on purpose: TablePartsNeedTheirTable checks that
        // its box stays static.
        Restyle(row, {kCSSValueTableRow, kCSSValueRelative});
    }
    LayoutTree tree;
    // These three stay null until a test calls MakeTable.
    Node* table = nullptr;
    Node* group = nullptr;
    Node* row = nullptr;
};

TEST_F(BoxKinds, FloatsAndAbsoluteBoxesAreBlocksAndAbsoluteBoxesNeverFloat) {
    Node* item = tree.Add(tree.Root(), LayoutBoxKind::kPlain, kTagLi);
    // Floating overrides the list item display, so the box is a plain block. Without the float a
    // list item gets another kind, as ARestyleOfTheSameClassKeepsTheBoxAndItsState shows.
    Restyle(item, {kCSSValueListItem, kCSSValueStatic, kCSSValueLeft});
    EXPECT_EQ(LayoutTree::Box(item)->GetLayoutID(), int32_t(LayoutBoxKind::kBlock));
    EXPECT_EQ(LayoutTree::Box(item)->GetFloatKind(), LayoutObject::kFloatLeft);
    EXPECT_TRUE(item->HasFlag(Node::kFlagHasFloats));

    Node* span = tree.Add(tree.Root(), LayoutBoxKind::kPlain, kTagSpan);
    // Asks for inline, absolute and floating at once. The absolute position wins twice: it makes
    // the box a block and cancels the float.
    Restyle(span, {kCSSValueInline, kCSSValueAbsolute, kCSSValueLeft});
    EXPECT_EQ(LayoutTree::Box(span)->GetLayoutID(), int32_t(LayoutBoxKind::kBlock));
    EXPECT_FALSE(LayoutTree::Box(span)->IsInline());
    EXPECT_EQ(LayoutTree::Box(span)->GetFloatKind(), LayoutObject::kFloatNone);
    EXPECT_EQ(LayoutTree::Box(span)->GetPositionKind(), LayoutObject::kPositionAbsolute);

    Node* body = tree.Add(tree.Root(), LayoutBoxKind::kPlain, kTagBody);
    Restyle(body, {kCSSValueInlineBlock});
    EXPECT_FALSE(LayoutTree::Box(body)->IsInline()) << "a body never stays an inline block";

    Node* gone = tree.Add(tree.Root(), LayoutBoxKind::kPlain);
    // With display none the checks look only at the node and do not ask for its box.
    Restyle(gone, {kCSSValueNone});
    EXPECT_TRUE(gone->IsHidden());
    EXPECT_EQ(gone->GetDisplayComputedType(), kCSSValueNone);
}

TEST_F(BoxKinds, TablePartsNeedTheirTable) {
    MakeTable();
    EXPECT_EQ(LayoutTree::Box(group)->GetLayoutID(), int32_t(LayoutBoxKind::kTableRowGroup));
    EXPECT_EQ(LayoutTree::Box(row)->GetLayoutID(), int32_t(LayoutBoxKind::kTableRow));
    EXPECT_EQ(LayoutTree::Box(row)->GetPositionKind(), LayoutObject::kPositionStatic) << "rows are never relative";
    // A cell in a row of a row group of a table is a cell whatever its style says, and never floats.
    Node* cell = tree.Add(row, LayoutBoxKind::kPlain, kTagTd);
    // The style says block and float left, yet the ancestors row, group and table decide, so both
    // wishes are ignored.
    Restyle(cell, {kCSSValueBlock, kCSSValueStatic, kCSSValueLeft});
    EXPECT_EQ(LayoutTree::Box(cell)->GetLayoutID(), int32_t(LayoutBoxKind::kTableCell));
    EXPECT_EQ(LayoutTree::Box(cell)->GetFloatKind(), LayoutObject::kFloatNone);

    // Outside a table the same parts are blocks.
    Node* div = tree.Add(tree.Root());
    // The same display values as in MakeTable, but under a div, so no table is found above them.
    Node* stray = tree.Add(div, LayoutBoxKind::kPlain, kTagTbody);
    Restyle(stray, {kCSSValueTableRowGroup});
    EXPECT_EQ(LayoutTree::Box(stray)->GetLayoutID(), int32_t(LayoutBoxKind::kBlock));
    Node* strayRow = tree.Add(div, LayoutBoxKind::kPlain, kTagTr);
    Restyle(strayRow, {kCSSValueTableRow});
    EXPECT_EQ(LayoutTree::Box(strayRow)->GetLayoutID(), int32_t(LayoutBoxKind::kBlock));
}

TEST_F(BoxKinds, QuirksModeAdjustmentsOnlyInQuirksMode) {
    for (const bool standards : {false, true}) {
        SCOPED_TRACE(standards ? "standards" : "quirks");
        // The level is set before the nodes are styled, since the style pass reads the mode. New
        // nodes are added in each round, so nothing styled in the other mode is reused.
        tree.mServices.mSheets.SetDoctypeLevel(standards ? 4 : 0);
        Node* div = tree.Add(tree.Root(), LayoutBoxKind::kPlain);
        // An inline element with a width and height: quirks mode gives it a block box so that the
        // size can apply, standards mode an inline box. Both still count as inline in their line.
        Restyle(div, {kCSSValueInline, kCSSValueStatic, kCSSValueNone, true});
        EXPECT_EQ(LayoutTree::Box(div)->GetLayoutID(),
                  int32_t(standards ? LayoutBoxKind::kInline : LayoutBoxKind::kBlock));
        EXPECT_TRUE(LayoutTree::Box(div)->IsInline());
        Node* table = tree.Add(tree.Root(), LayoutBoxKind::kPlain, kTagTable);
        // A table element styled as a block remains a table only in quirks mode. This local
        // variable hides the fixture's member of the same name.
        Restyle(table, {kCSSValueBlock});
        EXPECT_EQ(LayoutTree::Box(table)->IsTable(), !standards);
    }
}

TEST_F(BoxKinds, ARestyleOfTheSameClassKeepsTheBoxAndItsState) {
    Node* div = tree.Add(tree.Root(), LayoutBoxKind::kPlain);
    Restyle(div, {kCSSValueBlock});
    LayoutObject* box = LayoutTree::Box(div);
    // The 42 serves as a mark: if the next restyle made a new box instead of keeping this one, the
    // height would be lost.
    box->SetContentHeight(42);
    Restyle(div, {kCSSValueInlineBlock});
    EXPECT_EQ(LayoutTree::Box(div), box);
    EXPECT_TRUE(box->IsInline());
    EXPECT_EQ(box->ContentHeight(), 42);
    // A list item needs another kind of box, so the old pointer may no longer be valid; the box is
    // fetched anew from the node.
    Restyle(div, {kCSSValueListItem});
    EXPECT_NE(LayoutTree::Box(div)->GetLayoutID(), int32_t(LayoutBoxKind::kBlock));
}

TEST_F(BoxKinds, BlinkingTextIsListedAndLeavesWhenRestyledWithoutBlink) {
    Node* div = tree.Add(tree.Root(), LayoutBoxKind::kPlain);
    div->GetLayoutProperties()->SetTextDecoration(kDecorationBlink);
    Restyle(div, {kCSSValueBlock});
    // Styled twice with blink still on: the single pass without blink further down must be enough
    // to take the node off the list.
    Restyle(div, {kCSSValueBlock});
    EXPECT_TRUE(tree.mDocument.InList(div, DocumentNodeList::kBlinking));
    div->GetLayoutProperties()->SetTextDecoration(0);
    div->GetLayoutProperties()->SetDisplay(kCSSValueBlock);
    div->RenderLayoutProperties(false);
    EXPECT_FALSE(tree.mDocument.InList(div, DocumentNodeList::kBlinking));
}

TEST(BlockLayout, TheFixedPageMarginsSettingKeepsTheDocumentsMarginsOnTheRoot) {
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed" : "from the style");
        LayoutTree tree;
        tree.mDocument.mMarginH = 5;
        tree.mDocument.mMarginV = 7;
        const CSS2Unit twenty = Px(20);
        LayoutProperties* style = tree.Root()->GetLayoutProperties();
        style->SetDisplay(kCSSValueBlock);
        style->SetMarginTop(&twenty);
        style->SetMarginLeft(&twenty);
        // The preference is a static, so it is put back right after the call and before the
        // checks, and other tests see the old value.
        const uint8_t saved = Preferences::sDefaultBorderFixed;
        Preferences::sDefaultBorderFixed = fixed;
        LayoutTree::Block(tree.Root())->CalcMargins(800, 600);
        Preferences::sDefaultBorderFixed = saved;
        // With the setting on, the document's 7 is used at the top and its 5 at the sides. With it
        // off, the style's 20 applies to the two margins that were set, and the right one stays 0.
        EXPECT_EQ(LayoutTree::Box(tree.Root())->GetMarginTop(), fixed ? 7 : 20);
        EXPECT_EQ(LayoutTree::Box(tree.Root())->GetMarginLeft(), fixed ? 5 : 20);
        EXPECT_EQ(LayoutTree::Box(tree.Root())->GetMarginRight(), fixed ? 5 : 0) << "the initial 0 of the style";
    }
}

// A script can nest blocks far deeper than the parser's cap: block layout stops at its depth
// cap, and the margin and height questions it asks of the unlaid rest stay linear.
TEST(BlockLayout, HundredThousandNestedBlocksLayOutToTheDepthCap) {
    LayoutTree tree;
    std::vector<Node*> chain;
    Node* parent = tree.Root();
    for (int i = 0; i < 100000; ++i) {
        parent = tree.Add(parent);
        // chain[i] lies i + 1 levels below the root. Counting the root as level 1,
        // chain[kMaxLayoutDepth - 2] is at level kMaxLayoutDepth, the deepest one expected to be
        // laid out.
        chain.push_back(parent);
    }
    tree.Root()->GetLayoutProperties()->SetDisplay(kCSSValueBlock);
    LayoutObject* root = LayoutTree::Box(tree.Root());
    root->Layout(false);
    EXPECT_TRUE(root->IsLayouted());
    EXPECT_EQ(root->ContentWidth(), 800) << "the view's width";
    EXPECT_EQ(root->ContentHeight(), 0) << "empty blocks all the way down";
    EXPECT_TRUE(LayoutTree::Box(chain[LayoutObject::kMaxLayoutDepth - 2])->IsLayouted());
    EXPECT_FALSE(LayoutTree::Box(chain.back())->IsLayouted());
    // No block in the chain has a width of its own, so the view's 800 is handed down unchanged
    // from level to level.
    EXPECT_EQ(LayoutTree::Box(chain[10])->ContentWidth(), 800);
    EXPECT_EQ(LayoutTree::Box(chain[10])->ContentHeight(), 0);
}

}  // namespace
