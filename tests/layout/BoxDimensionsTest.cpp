// Box dimensions: edges, margins with HTML alignment, relative offsets, used sizes with their
// bounds and percentage heights, and replaced elements with their intrinsic ratio.

#include "tests/layout/LayoutTestSupport.h"

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"

#include <gtest/gtest.h>

namespace {

// Checks the sizing steps of a layout box in isolation. All tests but the last build a LayoutTree,
// put style values on a node, call one Calc method with the containing block's sizes and compare
// the integers left in the box or in the output arguments. A null style value stands for auto or
// not set, and -1 in a SizeBounds for a size left open. Percent supplies the values whose result
// depends on the base size passed in. The last test instead lays out a whole page in a font of
// known metrics and searches the printed boxes.
CSS2Unit Percent(float value) { return CSS2Unit{value, kCSSUnitPercent}; }

// A replaced element with a given intrinsic size (an image as layout sees it).
class ReplacedElement : public NodeElement {
public:
    // The tag is an image's even when formControl is true, so the two kinds of element differ only
    // in what IsFormElement answers.
    ReplacedElement(TreeDocument* document, long width, long height, bool formControl)
        : NodeElement(document, kTagImg), mWidth(width), mHeight(height), mFormControl(formControl) {}
    bool IsReplaced() override { return true; }
    bool IsFormElement() override { return mFormControl; }
    // The third argument is ignored: the same intrinsic size comes back whatever the caller
    // passes. Zero is a legal size here and drives the division cases below.
    void GetIntrinsicDimensions(long& width, long& height, bool) override {
        width = mWidth;
        height = mHeight;
    }

private:
    long mWidth;
    long mHeight;
    bool mFormControl;
};

TEST(BoxDimensions, BordersCountOnlyWhenDrawnAndPaddingsReferToTheWidth) {
    LayoutTree tree;
    Node* node = tree.Add(tree.Root());
    LayoutProperties* style = node->GetLayoutProperties();
    const CSS2Unit five = Px(5);
    const CSS2Unit tenth = Percent(10);
    style->SetBorderWidthTop(&five);
    style->SetBorderStyleTop(kCSSValueSolid);
    style->SetBorderWidthLeft(&five);
    // A hidden border has a width of 5 but is not drawn, so it must count 0 just like the right
    // border, which has no style at all.
    style->SetBorderStyleLeft(kCSSValueHidden);
    style->SetBorderWidthRight(&five);  // style none: no border
    style->SetPaddingTop(&tenth);
    style->SetPaddingLeft(&tenth);
    LayoutObject* box = LayoutTree::Box(node);
    // 300 is the containing block's width. Ten percent of it gives 30 for the left padding and for
    // the top one as well, since vertical paddings refer to the width too.
    box->CalcBorderPadding(300);
    EXPECT_EQ(box->GetBorderTop(), 5);
    EXPECT_EQ(box->GetBorderLeft(), 0);
    EXPECT_EQ(box->GetBorderRight(), 0);
    EXPECT_EQ(box->GetBorderBottom(), 0) << "a 3-pixel default width, but no style";
    EXPECT_EQ(box->GetPaddingTop(), 30);
    EXPECT_EQ(box->GetPaddingLeft(), 30);
    // The top border is 5 at this point, yet the sum is 0: with true, only the left and right
    // sides are added, and both of those borders count 0.
    EXPECT_EQ(box->GetMBP(true), 0 + 0 + 0 + 0) << "percentages count 0 in GetMBP";
}

TEST(BoxDimensions, HorizontalMarginsSetOnlyThoseThatAreNotAuto) {
    LayoutTree tree;
    Node* node = tree.Add(tree.Root());
    LayoutObject* box = LayoutTree::Box(node);
    // Margins of 7 and 8 are put in first, so that a margin left alone can be told from one
    // computed as 0.
    box->SetMarginLeft(7);
    box->SetMarginRight(8);
    LayoutProperties* style = node->GetLayoutProperties();
    style->SetMarginLeft(nullptr);
    style->SetMarginRight(nullptr);
    box->CalcHMargin(500);
    EXPECT_EQ(box->GetMarginLeft(), 7) << "both auto: the old margins stay";
    const CSS2Unit ten = Px(10);
    style->SetMarginRight(&ten);
    // Once one side has a value, the auto side is no longer left alone: the left margin goes from
    // 7 to 0 while the right one takes its 10.
    box->CalcHMargin(500);
    EXPECT_EQ(box->GetMarginLeft(), 0);
    EXPECT_EQ(box->GetMarginRight(), 10);
}

TEST(BoxDimensions, CentredChildBlocksTakeAutoMarginsUnlessTheySetTheirOwn) {
    LayoutTree tree;
    Node* center = tree.Add(tree.Root());
    center->GetLayoutProperties()->SetTextAlign(kCSSValueTolmCenter);
    // A margin of 0 still counts as a margin of the child's own; only a null one leaves the side
    // auto.
    const CSS2Unit zero = Px(0);
    const CSS2Unit width = Px(200);
    const struct {
        bool marginLeft;
        bool width;
        bool compatibility;
        bool centred;
    } cases[] = {
        {false, false, false, true},
        {true, true, false, true},
        {true, true, true, false},
        {true, false, false, false},
    };
    // The rows amount to this: a child is centred when it has no left margin of its own, or when
    // it has one together with a width and compatibility is off. The children pile up under the
    // same centre element, and the compatibility switch belongs to the shared document, so it is
    // set again for each row before CalcMargins runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.marginLeft << c.width << c.compatibility);
        tree.mDocument.mAlignCompatibility = c.compatibility;
        Node* child = tree.Add(center);
        if (c.marginLeft) child->GetLayoutProperties()->SetMarginLeft(&zero);
        if (c.width) child->GetLayoutProperties()->SetWidth(&width);
        LayoutBlock* box = LayoutTree::Block(child);
        box->CalcMargins(600, 0);
        EXPECT_EQ(!box->IsMarginDefinite(LayoutBlock::kDefiniteLeft), c.centred);
        // Only the left margin is ever set, but the right side must follow it: in the last two
        // rows it has to be definite as well, or the child would still be pushed sideways.
        EXPECT_EQ(!box->IsMarginDefinite(LayoutBlock::kDefiniteRight), c.centred);
    }
}

TEST(BoxDimensions, RelativeOffsetsFollowTheDirection) {
    LayoutTree tree;
    Node* node = tree.Add(tree.Root());
    LayoutObject* box = LayoutTree::Box(node);
    box->SetPositionKind(LayoutObject::kPositionRelative);
    const CSS2Unit left = Px(10);
    const CSS2Unit right = Px(20);
    const CSS2Unit top = Percent(50);
    node->GetLayoutProperties()->SetLeft(&left);
    node->GetLayoutProperties()->SetRight(&right);
    node->GetLayoutProperties()->SetTop(&top);
    // Left and right are both set, so one must give way. Left to right, left wins and the offset
    // is 10. The containing height is passed as 0, which leaves 50% of the top with nothing to
    // refer to.
    box->CalcRelativePosition(400, 0);
    EXPECT_EQ(box->GetHorizontalRelativeOffset(), 10);
    EXPECT_EQ(box->GetVerticalRelativeOffset(), 0) << "a percentage of a height that is not fixed";
    // With the flag cleared, right wins over left, and 20 pixels from the right edge is a move of
    // -20. The height of 100 now turns the 50% top into 50.
    node->SetFlag(Node::kFlagLeftToRight, false);
    box->CalcRelativePosition(400, 100);
    EXPECT_EQ(box->GetHorizontalRelativeOffset(), -20);
    EXPECT_EQ(box->GetVerticalRelativeOffset(), 50);
}

TEST(BoxDimensions, WidthsHeightsAndTheirBounds) {
    LayoutTree tree;
    Node* parent = tree.Add(tree.Root());
    LayoutTree::Box(parent)->SetFlag(LayoutObject::kFixedHeight, true);
    const CSS2Unit w300 = Px(300), w100 = Px(100), w500 = Px(500), half = Percent(50);
    const struct {
        const CSS2Unit* width;
        const CSS2Unit* minWidth;
        const CSS2Unit* maxWidth;
        int32_t expected;
        int32_t expectedMin;
    } cases[] = {
        {&w300, nullptr, &w100, 100, -1},  // max caps
        {&w100, &w300, &w100, 300, -1},    // min wins over max
        {nullptr, &w300, &w100, 300, -1},  // no width and max below min: min
        {nullptr, &w100, &w500, -1, 100},  // bounds kept for later
        {&half, nullptr, nullptr, 200, -1},
    };
    // The containing block is 400 by 300, so a width of 50% gives 200. A minimum that has already
    // been applied to a width comes back as -1; with no width to apply it to, as in the fourth
    // row, the width stays -1 and the minimum of 100 is handed on.
    for (const auto& c : cases) {
        Node* node = tree.Add(parent);
        LayoutProperties* style = node->GetLayoutProperties();
        style->SetDisplay(kCSSValueBlock);
        style->SetWidth(c.width);
        style->SetMinWidth(c.minWidth);
        style->SetMaxWidth(c.maxWidth);
        LayoutObject::SizeBounds size;
        LayoutTree::Box(node)->CalcMinMaxWidthHeight(parent, 400, 300, size, false);
        EXPECT_EQ(size.width, c.expected);
        EXPECT_EQ(size.minWidth, c.expectedMin);
        // This looks at the width in the style, not at the result: the third row ends with a width
        // of 300 from its minimum and still has no absolute width, and neither has the 50% row.
        EXPECT_EQ(LayoutTree::Box(node)->HasAbsWidthDefinition(), c.width && c.width->unit == kCSSUnitPixels);
    }
}

TEST(BoxDimensions, PercentageHeightsNeedAKnownContainingBlockHeight) {
    LayoutTree tree;
    Node* body = tree.Add(tree.Root(), LayoutBoxKind::kBlock, kTagBody);
    Node* wrapper = tree.Add(body);
    const CSS2Unit half = Percent(50);
    Node* node = tree.Add(wrapper);
    node->GetLayoutProperties()->SetDisplay(kCSSValueBlock);
    node->GetLayoutProperties()->SetHeight(&half);
    LayoutObject::SizeBounds size;
    // The 300 passed in is not enough by itself. The wrapper must also carry the fixed height
    // flag, which the second call below has, and only then is half of it, 150, used.
    LayoutTree::Box(node)->CalcMinMaxWidthHeight(wrapper, 400, 300, size, false);
    EXPECT_EQ(size.height, -1) << "auto-height containing block: the percentage is dropped";
    LayoutTree::Box(wrapper)->SetFlag(LayoutObject::kFixedHeight, true);
    LayoutTree::Box(node)->CalcMinMaxWidthHeight(wrapper, 400, 300, size, false);
    EXPECT_EQ(size.height, 150);

    // A div directly in the root: half the view in standards mode, dropped in quirks mode.
    Node* top = tree.Add(tree.Root());
    top->GetLayoutProperties()->SetDisplay(kCSSValueBlock);
    top->GetLayoutProperties()->SetHeight(&half);
    tree.mDocument.mViewHeight = 600;
    // The height passed in is 0, so the 300 expected further down can only be half of the view's
    // 600. The size still holds 150 from the call before, so the -1 also shows that a dropped
    // percentage overwrites the old height.
    LayoutTree::Box(top)->CalcMinMaxWidthHeight(tree.Root(), 800, 0, size, false);
    EXPECT_EQ(size.height, -1);
    tree.mDocument.mStandards = true;
    LayoutTree::Box(top)->CalcMinMaxWidthHeight(tree.Root(), 800, 0, size, false);
    EXPECT_EQ(size.height, 300);
}

TEST(BoxDimensions, ReplacedElementsKeepTheirRatioAndNeverDivideByZero) {
    LayoutTree tree;
    const CSS2Unit w50 = Px(50), w200 = Px(200), h30 = Px(30);
    const struct {
        long intrinsicWidth;
        long intrinsicHeight;
        bool formControl;
        const CSS2Unit* width;
        const CSS2Unit* height;
        const CSS2Unit* maxWidth;
        int32_t w;
        int32_t h;
    } cases[] = {
        {200, 100, false, &w50, nullptr, nullptr, 50, 25},
        {200, 100, true, &w50, nullptr, nullptr, 50, 100},  // a control keeps its height
        {400, 300, false, nullptr, nullptr, &w200, 200, 150},
        {200, 0, false, &w50, nullptr, nullptr, 50, 0},  // no intrinsic height
        {0, 0, false, nullptr, &h30, nullptr, 0, 30},    // nothing intrinsic at all
        {0, 100, false, nullptr, nullptr, &w200, 0, 100},
    };
    // The missing side follows from the intrinsic ratio: a width of 50 on 200 by 100 gives 50 *
    // 100 / 200 = 25, and 400 by 300 capped at 200 gives 150. With an intrinsic width of 0 that
    // division is impossible, so the sides fall back to what is given or intrinsic: 0 by 30 and 0
    // by 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.intrinsicWidth << "x" << c.intrinsicHeight);
        auto* image = new ReplacedElement(&tree.mDocument, c.intrinsicWidth, c.intrinsicHeight, c.formControl);
        // The box is created before the element joins the tree, and it is this box that
        // LayoutTree::Box finds below.
        image->SetLayoutBoxKind(LayoutBoxKind::kInline, false);
        tree.Root()->AddLastChild(image);
        int32_t w = 0;
        int32_t h = 0;
        LayoutTree::Box(image)->CalcReplacedElementDimensions(c.width, c.height, nullptr, c.maxWidth, nullptr, nullptr,
                                                              600, 400, w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

}  // namespace

// The ex unit is the x-height of the element's own font (Ahem's is 4/5 of its size), taken
// for sizes, paddings, offsets, line heights and font sizes alike; in a font whose x-height
// is smaller it is smaller, and letter spacing in ex measures the font without asking itself.
TEST(BoxDimensions, ExIsTheXHeightOfTheElementsFont) {
    // Ahem at 20px has an ex of 16px, so the first block is 6 * 16 + 16 = 112 wide and 2 * 16 = 32
    // high.
    LoadedPage page(
        "<!DOCTYPE html><body style='margin:0'>"
        "<div style='font:20px/1 Ahem;width:6ex;height:2ex;padding-left:1ex;letter-spacing:1ex'>x</div>"
        "<div style='font:20px/1 Ahem'><div style='font-size:2.5ex;line-height:1ex;height:1ex;width:5ex'>x</div></div>"
        "<div style='font:20px/1 serif;width:6ex;height:1px'></div>"
        "</body>");
    ASSERT_TRUE(page.Loaded());
    const std::string boxes = page.Boxes();
    // 6ex wide and 2ex high after 1ex of padding; the x and 1ex of spacing after it.
    EXPECT_NE(boxes.find("block div 0,0 112x32"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("block #inline 16,0 96x20"), std::string::npos) << boxes;
    // The glyph is as wide as the font size, so 20 plus 16 of letter spacing makes 36.
    EXPECT_NE(boxes.find("line x=16 y=0 width=36 height=20"), std::string::npos) << boxes;
    // 2.5ex of the parent's 20px is a 40px font, whose ex is 32px: line height, height, 5ex.
    EXPECT_NE(boxes.find("block div 0,32 160x32"), std::string::npos) << boxes;
    // The line is 32 high although its glyph is 40 wide: line-height resolves against the
    // element's own 40px font, while font-size had to use its parent's.
    EXPECT_NE(boxes.find("line x=0 y=32 width=40 height=32"), std::string::npos) << boxes;
    // The two blocks above are 32 high each, which puts the serif one at y 64.
    const size_t serif = boxes.rfind("block div 0,64 ");
    ASSERT_NE(serif, std::string::npos) << boxes;
    // 15 is the length of the searched text, so the number starts right there, and stoi stops at
    // the x before the height.
    const int width = std::stoi(boxes.substr(serif + 15));
    // The serif x-height is tested by range: 6ex above 40 means an x-height of more than a third
    // of the 20px font, and 96 is what Ahem's ex of 16 would give.
    EXPECT_GT(width, 40) << boxes;
    EXPECT_LT(width, 96) << "a serif x is lower than Ahem's full box\n" << boxes;
}
