#pragma once

// LayoutBlock: the box of a block-level element (and of an inline-block with the inline flag),
// and the base of the list-item, run-in, marker, compact and table boxes. It keeps the
// geometry the root class lacks: edges, collapsed-margin maxima, the initial horizontal
// margins, content size, outer position, scroll offsets and a cache of absolute offsets.
//
// Collapsed margins are four running maxima (top and bottom, positive and negative magnitude);
// a collapsed margin is its positive maximum minus its negative one.

#include "document/layout/LayoutObject.h"
#include "document/layout/TextLayoutObject.h"

#include <memory>

class LayoutBlock : public LayoutObject {
public:
    explicit LayoutBlock(Node* node) : LayoutObject(node) {}
    ~LayoutBlock() override;

    bool IsBlock() const override { return true; }
    bool IsInline() const override { return mInline; }
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kBlock); }
    LayoutBlock* AsBlock() override { return this; }
    void SetInlineFlag(bool isInline) override { mInline = isInline; }

    void Layout(bool childrenOnly) override;
    // Intrinsic widths (LayoutIntrinsic.cpp): an inline container walks its inline content,
    // other blocks add their edges around what their children report.
    void GetMinMaxWidth(long* minimum, long* maximum, bool flag) override;
    // flag: consult the children also when the box has a width of its own.
    void GetBlockMinMaxWidth(long* minimum, long* maximum, bool flag);
    void GetInlineMinMaxWidth(long* minimum, long* maximum);
    // An inline container's own formatting context (made on first demand, owned by the box);
    // for other blocks the context they take part in (an inline-block's), or null.
    TextLayoutObject* GetTextLayout(short which) override;
    void ForgetLines() override;

    int32_t GetTop() const override { return mTop; }
    int32_t GetLeft() const override { return mLeft; }
    int32_t ContentWidth() const override { return mContentWidth; }
    int32_t ContentHeight() const override { return mContentHeight; }
    int32_t GetMarginTop() const override { return mMargin.top; }
    int32_t GetMarginLeft() const override { return mMargin.left; }
    int32_t GetMarginBottom() const override { return mMargin.bottom; }
    int32_t GetMarginRight() const override { return mMargin.right; }
    int32_t GetMarginInitLeft() const override { return mMarginInitLeft; }
    int32_t GetMarginInitRight() const override { return mMarginInitRight; }
    int32_t GetBorderTop() const override { return mBorder.top; }
    int32_t GetBorderLeft() const override { return mBorder.left; }
    int32_t GetBorderBottom() const override { return mBorder.bottom; }
    int32_t GetBorderRight() const override { return mBorder.right; }
    int32_t GetPaddingTop() const override { return mPadding.top; }
    int32_t GetPaddingLeft() const override { return mPadding.left; }
    int32_t GetPaddingBottom() const override { return mPadding.bottom; }
    int32_t GetPaddingRight() const override { return mPadding.right; }
    int32_t GetMarginTopMaxPositive() const override { return mTopMaxPositive; }
    int32_t GetMarginTopMaxNegative() const override { return mTopMaxNegative; }
    int32_t GetMarginBottomMaxPositive() const override { return mBottomMaxPositive; }
    int32_t GetMarginBottomMaxNegative() const override { return mBottomMaxNegative; }
    int32_t GetVerticalScrollOffset() const override { return mScrollVertical; }
    int32_t GetHorizontalScrollOffset() const override { return mScrollHorizontal; }

    void SetTop(int32_t top) override { mTop = top; }
    void SetLeft(int32_t left) override { mLeft = left; }
    void SetContentWidth(int32_t width) override { mContentWidth = width; }
    void SetContentHeight(int32_t height) override { mContentHeight = height; }
    void SetMarginTop(int32_t m) override { mMargin.top = m; }
    void SetMarginLeft(int32_t m) override { mMargin.left = m; }
    void SetMarginBottom(int32_t m) override { mMargin.bottom = m; }
    void SetMarginRight(int32_t m) override { mMargin.right = m; }
    void SetBorderTop(int32_t b) override { mBorder.top = b; }
    void SetBorderLeft(int32_t b) override { mBorder.left = b; }
    void SetBorderBottom(int32_t b) override { mBorder.bottom = b; }
    void SetBorderRight(int32_t b) override { mBorder.right = b; }
    void SetPaddingTop(int32_t p) override { mPadding.top = p; }
    void SetPaddingLeft(int32_t p) override { mPadding.left = p; }
    void SetPaddingBottom(int32_t p) override { mPadding.bottom = p; }
    void SetPaddingRight(int32_t p) override { mPadding.right = p; }
    void SetMarginTopMaxPositive(int32_t m) override {
        if (m > mTopMaxPositive) mTopMaxPositive = m;
    }
    void SetMarginTopMaxNegative(int32_t m) override {
        if (m > mTopMaxNegative) mTopMaxNegative = m;
    }
    void SetMarginBottomMaxPositive(int32_t m) override {
        if (m > mBottomMaxPositive) mBottomMaxPositive = m;
    }
    void SetMarginBottomMaxNegative(int32_t m) override {
        if (m > mBottomMaxNegative) mBottomMaxNegative = m;
    }
    void SetVerticalScrollOffset(int32_t offset) override { mScrollVertical = offset; }
    void SetHorizontalScrollOffset(int32_t offset) override { mScrollHorizontal = offset; }
    void SetBaselineOffset(int32_t offset) override;
    void SetMarginInit(int32_t left, int32_t right) {
        mMarginInitLeft = left;
        mMarginInitRight = right;
    }

    // The four margins from the style against the containing block's width (all four), with
    // the HTML alignment of the parent, the root's page margins and the definite flags.
    void CalcMargins(int32_t cbWidth, int32_t cbHeight);

    // The four maxima back to 0, before a layout pass feeds them.
    void ResetMarginMaxima();
    // Feeds one margin into the top (or bottom) maxima by its sign.
    void FeedTopMargin(int32_t margin);
    void FeedBottomMargin(int32_t margin);
    int32_t GetCollapsedTopMargin() const { return mTopMaxPositive - mTopMaxNegative; }
    int32_t GetCollapsedBottomMargin() const { return mBottomMaxPositive - mBottomMaxNegative; }

    // Which margins are lengths rather than auto, as the margin computation found them.
    enum : uint8_t { kDefiniteTop = 1, kDefiniteBottom = 2, kDefiniteLeft = 4, kDefiniteRight = 8 };
    bool IsMarginDefinite(uint8_t side) const { return (mDefiniteMargins & side) != 0; }
    void SetMarginDefinite(uint8_t side, bool on) {
        mDefiniteMargins = on ? uint8_t(mDefiniteMargins | side) : uint8_t(mDefiniteMargins & ~side);
    }

    // ---- Block layout (LayoutBlockLayout.cpp; positioned boxes in LayoutBlockPositioned.cpp) ----
    // The working state of one layout pass of this box.
    struct Pass;
    // Width, horizontal margins and position of a normal block inside its containing block
    // (or the band beside floats): the border box starts below the previous in-flow sibling
    // by the collapsed margins, or at the containing block's content top.
    void CalcBlock(Pass& pass, int32_t cbLeft, int32_t cbRight, int32_t cbWidth);
    // The border-box top of a block placed in the flow, after clearance.
    int32_t BlockBorderTop(Pass& pass);
    // The nearest in-flow sibling before the box that its margins do not collapse through
    // (pass.previous) and the one after it they do (pass.empty); none for a float right after
    // a float, which starts at that float.
    void FindPreviousInFlow(Pass& pass);
    // Whether a compact box right before this block goes into the block's start margin: one
    // line of inline content that fits there, beside no marker.
    bool CompactFits(Node* compact);
    // Puts the compact box into the start margin of this placed block, on its first baseline.
    void PlaceCompact(Node* compact);
    // The first (last) line's baseline of the first (last) inline content below, in document
    // coordinates; false without lines.
    bool LineBaseline(bool first, int32_t& y);
    // Outside markers made before the first line or after the last are put on that line's
    // baseline; the height they then need below the content.
    int32_t AlignMarkers();
    // An inline-block or inline table laid out: added to the line being filled of the inline
    // formatting context it takes part in, which moves it to its place.
    void JoinInlineContext();
    // A float: placed like an inline block, then (with a definite width) at once beside the
    // floats before it.
    void CalcFloat(Pass& pass);
    // An inline-block: starts at the line being filled of its inline formatting context (or
    // below the previous sibling without one), as wide as the line allows until the children
    // pass narrows it; the line places it when it is added there.
    void CalcInlineBlock(Pass& pass);
    // The containing block of an absolutely or fixedly positioned box: the positioned
    // ancestor's content box, or the view for fixed boxes and boxes without such an ancestor.
    void PositionedContainingBlock(Pass& pass);
    // Width, left and top of an absolutely or fixedly positioned box from its offsets, its
    // static position and its size; true when it must wait for its containing block's height.
    bool CalcPositioned(Pass& pass);
    // Places a float against the floats before it; the final placement records it with the
    // document.
    void PositionFloat(Pass& pass, bool preliminary);
    // An absolutely or fixedly positioned box anchored by its right or bottom offset: moved
    // there once its size is known.
    void MoveAnchoredBox(const Pass& pass);
    // The band left free by the floats of the box's float context at height y, inside
    // (left, right); false when no float is beside y.
    bool GetFloatBorders(int32_t y, int32_t left, int32_t right, int32_t& newLeft, int32_t& newRight);
    // Overflow scroll bars: which the box needs, and the height a horizontal one takes.
    void InitScrollbars();
    // Whether the box owns the page's scroll bars (the page box).
    bool IsRootElement() const;
    // IsCollapsingBlock's answer for this box as its last layout left it; false when unknown.
    bool KnownCollapsing(int& answer) const {
        if (!IsLayouted() || mCollapsing < -1) return false;
        answer = mCollapsing;
        return true;
    }

    enum : uint8_t { kScrollbarHorizontal = 1, kScrollbarVertical = 2 };
    // A vertical bar's width; a horizontal bar adds its own height to a box of auto height,
    // and with both bars such a box is at least 40 pixels high.
    static constexpr int32_t kScrollbarSize = 16;
    static constexpr int32_t kHorizontalScrollbarHeight = 20;
    uint8_t GetScrollbars() const { return mScrollbars; }

    // The distance from the content top to the first (last) line's baseline of the first
    // (last) inline content down the in-flow children; without lines, the total height when
    // the box has an in-flow child, else 0.
    long GetTopToBaseline(bool first) override;
    // From that baseline down to the box's outer bottom; 0 without lines.
    int32_t GetBottomToBaseline(bool first) override;
    // Moves a box vertically so that its first (last) baseline meets the reference's; how far
    // it then reaches below this box's content goes into extra. Without a reference this box
    // grows to the box's height instead (false).
    bool AlignBoxToBaseline(Node* box, Node* reference, bool first, int32_t& extra);

    // Whether an absolutely or fixedly positioned box took its top (vertical) or left from its
    // static position: it then moves with the block it would have sat in.
    bool FollowsStaticPosition(bool vertical) const { return (mStaticPlace & (vertical ? 2 : 1)) != 0; }

    int32_t GetVerticalOffset(bool withRelative) override;
    int32_t GetHorizontalOffset(bool withRelative) override;
    // The cached offset when it is valid for the document's present position generation.
    bool KnownOffset(bool vertical, bool withRelative, int32_t& offset);

private:
    // The passes of Layout, in the order it runs them.
    // The containing block, width, height, borders, padding and margins from the style.
    void CalcOwnGeometry(Pass& pass);
    // Which margins join: with the siblings before, the containing block's, the first and
    // last child's.
    void ChooseMarginCollapsing(Pass& pass);
    // The bottom margins of the siblings before, fed into this box's top maxima.
    void TakePreviousSiblingMargins(Pass& pass);
    // Places the box by its kind (positioned, float, inline-block, block beside the floats);
    // true when a positioned box must wait for its containing block's height.
    bool PlaceBox(Pass& pass);
    // Lays out the children into the pass's first and last in-flow child; an inline
    // container's children fill the lines of its text layout.
    void LayoutChildren(Pass& pass, TextLayoutObject* text);
    // The first child whose top margin joins this box's and the last one not collapsed through.
    void FindMarginChildren(Pass& pass);
    // A box of auto width out of the flow takes the width its content needs, its children
    // laid out again at it.
    void ShrinkToFit(Pass& pass, TextLayoutObject* text);
    // The height of a box of auto height from its lines or its last child, within its bounds.
    void CalcAutoHeight(const Pass& pass, TextLayoutObject* text, int32_t contentTop);
    // A box that encloses its floats grows to their bottom.
    void EncloseFloats(Pass& pass, int32_t contentTop);
    // The children's margins handed up to this box's maxima; the box moves when its collapsed
    // top margin changed through them.
    void CollapseMarginsWithChildren(Pass& pass, int32_t topMarginBefore);
    // Closes the pass: the lines, the delayed boxes, the scroll bars, the replaced data.
    void FinishLayout(TextLayoutObject* text);

    struct Edges {
        int32_t top = 0;
        int32_t left = 0;
        int32_t bottom = 0;
        int32_t right = 0;
    };
    // Absolute offsets, kept for one position generation of the document and only for values
    // computed while the box was laid out (a box under layout recomputes every time).
    struct OffsetCache {
        int32_t generation = 0;
        int32_t value[4] = {0, 0, 0, 0};  // vertical and horizontal, with and without relative
        uint8_t valid = 0;                // one bit per value
    };
    int32_t CachedOffset(bool vertical, bool withRelative);
    static int Slot(bool vertical, bool withRelative) { return (vertical ? 0 : 2) + (withRelative ? 0 : 1); }
    int32_t CurrentGeneration() const;

    Edges mPadding;
    Edges mBorder;
    Edges mMargin;
    int32_t mTopMaxPositive = 0;
    int32_t mTopMaxNegative = 0;
    int32_t mBottomMaxPositive = 0;
    int32_t mBottomMaxNegative = 0;
    int32_t mMarginInitLeft = 0;
    int32_t mMarginInitRight = 0;
    int32_t mContentWidth = 0;
    int32_t mContentHeight = 0;
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mScrollVertical = 0;
    int32_t mScrollHorizontal = 0;
    OffsetCache mOffsets;
    uint8_t mDefiniteMargins = 0;
    uint8_t mScrollbars = 0;
    int8_t mCollapsing = -2;   // IsCollapsingBlock at the end of the last layout; -2 unknown
    bool mInline = false;      // an inline-block or inline-table
    uint8_t mStaticPlace = 0;  // FollowsStaticPosition: 1 the left, 2 the top
    std::unique_ptr<TextLayoutObject> mTextLayout;
};
