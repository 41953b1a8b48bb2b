#pragma once

// LayoutObject: the layout box of one node, and the root of the box classes. The node tree is
// the render tree: a box has no links of its own and reaches its parent, siblings, children,
// document and computed style through its node. A plain LayoutObject is the box of a node no
// style pass has given another class (an element hidden from the start, comments); it keeps
// no geometry, so every size, edge and position reads 0 and every geometry setter is ignored.
// LayoutBlock adds the geometry.
//
// All geometry is in whole pixels relative to the document's top-left corner, in 32-bit
// signed values: edges, collapsed-margin maxima and positions included.
//
// Layout is a walk over the tree in which each box lays out itself and then its children.
// Markup decides how deep that goes, so the walk counts its depth and leaves the boxes below
// kMaxLayoutDepth unlaid (zero geometry) rather than run out of stack.

#include "document/layout/Forward.h"
#include "document/tree/NodeLayoutBox.h"

struct CSS2Unit;

#include <cstdint>
#include <memory>
#include <vector>

class LayoutObject : public NodeLayoutBox {
public:
    // The flag byte (NodeLayoutBox::mFlags).
    enum : uint8_t {
        kFloatMask = 0x0F,   // 0 none, 1 left, 2 right
        kFixedWidth = 0x10,  // the content width came out of layout as a definite value
        kFixedHeight = 0x20,
        kAbsWidthDefinition = 0x40,  // the computed width is a length that is not a percentage
        kLayouted = kLayoutedFlag,
    };
    enum : uint8_t { kFloatNone = 0, kFloatLeft = 1, kFloatRight = 2 };

    // Deeper boxes are left unlaid; the parser caps the tree at a depth well below this, only
    // script-built trees reach it.
    static constexpr int kMaxLayoutDepth = 1024;

    explicit LayoutObject(Node* node);
    ~LayoutObject() override;

    LayoutObject(const LayoutObject&) = delete;
    LayoutObject& operator=(const LayoutObject&) = delete;

    // The box of a new kind for a node; the maker layout installs for the tree, together with
    // its other answers to the tree (TreeLayout, document/layout/LayoutForTree.cpp).
    static NodeLayoutBox* Make(Node* node, LayoutBoxKind kind);
    static void InstallBoxMaker();
    // The layout box of a node when layout made it, else null.
    static LayoutObject* Of(Node* node);

    Node* GetNode() const { return mNode; }

    // ---- What the tree asks of every box ----
    void StartTag() override;
    void EndTag() override;
    // Stores the layouted bit; clearing it also clears every box above up to the layout
    // root and schedules a layout there (the whole page, or the nearest positioned box).
    void SetLayouted(bool layouted) override;
    long GetTopToBaseline(bool first) override;
    TextLayoutObject* GetTextLayout(short which) override;
    void SetInlineContainer(Node*) override {}
    bool IsBlock() const override { return false; }
    bool IsInline() const override { return true; }
    bool IsTable() const override { return false; }
    bool IsTableCell() const override { return false; }
    bool IsTableRow() const override { return false; }
    long GetContentWidth() const override { return ContentWidth(); }
    long GetContentHeight() const override { return ContentHeight(); }
    // Intrinsic widths: the root class passes the call on to the children (hidden: nothing).
    void GetMinMaxWidth(long* minimum, long* maximum, bool flag) override;
    long CountTextLines() const override { return -1; }
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kPlain); }
    LayoutObject* AsLayoutObject() override { return this; }
    // The box as a block (with block geometry), or null.
    virtual LayoutBlock* AsBlock() { return nullptr; }

    // ---- Kind ----
    virtual bool IsTableRowGroup() const { return false; }
    virtual bool IsTableCaption() const { return false; }
    virtual bool IsTableColumn() const { return false; }
    virtual bool IsRunIn() const { return false; }
    virtual bool IsCompact() const { return false; }
    virtual bool IsHelperNode() const { return false; }

    // ---- Layout ----
    // Lays out the box and its subtree unless it is laid out already; with childrenOnly the
    // box keeps its own geometry and only its children are laid out.
    virtual void Layout(bool childrenOnly);
    // Clears (or sets) the layouted bit of the whole subtree without scheduling anything, then
    // of the box itself with SetLayouted when alsoSelf is set.
    void SetLayoutedChilds(bool value, bool alsoSelf);
    // The box is laid out again at another width (a table cell, once its column is known):
    // the subtree loses its layouted bits, but only the box itself its intrinsic widths.
    // Those of the descendants do not depend on the width given, and measuring them again
    // at every level of nested tables would cost time cubic in the depth.
    void SetLayoutedChildsForNewWidth();

    // Absolutely positioned boxes whose placement waits for this box (their containing
    // block) to finish: false when the node was listed already.
    bool AddCalcPositionWhenParentFinished(Node* node);
    // Lays out the waiting boxes in the order they came, then forgets them.
    void CalcDelayedNodes();
    bool HasDelayedNodes() const { return mPending && !mPending->empty(); }

    // ---- Position and float kinds ----
    int GetPositionKind() const { return mPosition; }
    // A box that stops being positioned no longer ends the node's widths walks below it.
    void SetPositionKind(int kind);
    void SetFloatKind(int kind) { mFlags = uint8_t((mFlags & ~kFloatMask) | (kind & kFloatMask)); }
    bool IsFloating() const { return GetFloatKind() != kFloatNone; }
    bool IsPositioned() const { return mPosition == kPositionAbsolute || mPosition == kPositionFixed; }
    bool HasFixedWidth() const { return (mFlags & kFixedWidth) != 0; }
    bool HasFixedHeight() const { return (mFlags & kFixedHeight) != 0; }
    bool HasAbsWidthDefinition() const { return (mFlags & kAbsWidthDefinition) != 0; }
    void SetFlag(uint8_t flag, bool on) { mFlags = on ? uint8_t(mFlags | flag) : uint8_t(mFlags & ~flag); }

    int32_t GetVerticalRelativeOffset() const { return mRelativeVertical; }
    int32_t GetHorizontalRelativeOffset() const { return mRelativeHorizontal; }
    void SetRelativeOffsets(int32_t horizontal, int32_t vertical) {
        mRelativeHorizontal = horizontal;
        mRelativeVertical = vertical;
    }
    int32_t GetBaselineOffset() const { return mBaselineOffset; }
    virtual void SetBaselineOffset(int32_t offset) { mBaselineOffset = offset; }

    // ---- Geometry (all 0 in the root class; LayoutBlock stores it) ----
    virtual int32_t GetTop() const { return 0; }
    virtual int32_t GetLeft() const { return 0; }
    virtual int32_t ContentWidth() const { return 0; }
    virtual int32_t ContentHeight() const { return 0; }
    virtual int32_t GetMarginTop() const { return 0; }
    virtual int32_t GetMarginLeft() const { return 0; }
    virtual int32_t GetMarginBottom() const { return 0; }
    virtual int32_t GetMarginRight() const { return 0; }
    virtual int32_t GetMarginInitLeft() const { return GetMarginLeft(); }
    virtual int32_t GetMarginInitRight() const { return GetMarginRight(); }
    virtual int32_t GetBorderTop() const { return 0; }
    virtual int32_t GetBorderLeft() const { return 0; }
    virtual int32_t GetBorderBottom() const { return 0; }
    virtual int32_t GetBorderRight() const { return 0; }
    virtual int32_t GetPaddingTop() const { return 0; }
    virtual int32_t GetPaddingLeft() const { return 0; }
    virtual int32_t GetPaddingBottom() const { return 0; }
    virtual int32_t GetPaddingRight() const { return 0; }
    virtual int32_t GetMarginTopMaxPositive() const { return 0; }
    virtual int32_t GetMarginTopMaxNegative() const { return 0; }
    virtual int32_t GetMarginBottomMaxPositive() const { return 0; }
    virtual int32_t GetMarginBottomMaxNegative() const { return 0; }
    virtual int32_t GetVerticalScrollOffset() const { return 0; }
    virtual int32_t GetHorizontalScrollOffset() const { return 0; }
    virtual int32_t GetCompactWidth() const { return 0; }
    virtual int32_t GetMarkerOffset() const { return 0; }

    virtual void SetTop(int32_t) {}
    virtual void SetLeft(int32_t) {}
    virtual void SetContentWidth(int32_t) {}
    virtual void SetContentHeight(int32_t) {}
    virtual void SetMarginTop(int32_t) {}
    virtual void SetMarginLeft(int32_t) {}
    virtual void SetMarginBottom(int32_t) {}
    virtual void SetMarginRight(int32_t) {}
    virtual void SetBorderTop(int32_t) {}
    virtual void SetBorderLeft(int32_t) {}
    virtual void SetBorderBottom(int32_t) {}
    virtual void SetBorderRight(int32_t) {}
    virtual void SetPaddingTop(int32_t) {}
    virtual void SetPaddingLeft(int32_t) {}
    virtual void SetPaddingBottom(int32_t) {}
    virtual void SetPaddingRight(int32_t) {}
    // Running maxima: each keeps the larger of the stored and the given magnitude.
    virtual void SetMarginTopMaxPositive(int32_t) {}
    virtual void SetMarginTopMaxNegative(int32_t) {}
    virtual void SetMarginBottomMaxPositive(int32_t) {}
    virtual void SetMarginBottomMaxNegative(int32_t) {}
    virtual void SetVerticalScrollOffset(int32_t) {}
    virtual void SetHorizontalScrollOffset(int32_t) {}
    virtual void SetCompactWidth(int32_t) {}

    // Sums built from the edges above. Positions are of the margin box.
    int32_t GetTotalWidth() const;
    int32_t GetTotalHeight() const;
    int32_t GetBottom() const { return GetTop() + GetTotalHeight(); }
    int32_t GetRight() const { return GetLeft() + GetTotalWidth(); }
    int32_t GetContentTop() const { return GetTop() + GetMarginTop() + GetBorderTop() + GetPaddingTop(); }
    int32_t GetContentLeft() const { return GetLeft() + GetMarginLeft() + GetBorderLeft() + GetPaddingLeft(); }
    int32_t GetContentBottom() const { return GetContentTop() + ContentHeight(); }
    int32_t GetContentRight() const { return GetContentLeft() + ContentWidth(); }
    int32_t GetLeftRightMarginBorderPadding() const;
    int32_t GetTopBottomMarginBorderPadding() const;

    // The distance to add to the box's document position when it is drawn or hit-tested:
    // relative offsets (when asked) plus the offsets and scroll positions of the boxes it is
    // placed against, up to the page, whose scroll position is taken off.
    virtual int32_t GetVerticalOffset(bool withRelative);
    virtual int32_t GetHorizontalOffset(bool withRelative);

    // ---- Box dimensions from the computed style (LayoutDimensions.cpp) ----
    // The used width and height with their bounds; -1 stands for none.
    struct SizeBounds {
        int32_t width = -1;
        int32_t minWidth = -1;
        int32_t maxWidth = -1;
        int32_t height = -1;
        int32_t minHeight = -1;
        int32_t maxHeight = -1;
    };
    // A length in whole pixels against a reference size: a percentage of it, a plain number
    // times it, ems times the node's font size; truncated toward zero and kept inside 32 bits.
    int32_t GetPixels(const CSS2Unit* value, int32_t reference) const;
    // Horizontal borders (none and hidden count 0) and paddings, with the margins unless
    // noMargins; percentages against 0, auto margins 0.
    int32_t GetMBP(bool noMargins) const;
    // The four borders and paddings; paddings of all four sides against cbWidth.
    void CalcBorderPadding(int32_t cbWidth);
    // The horizontal margins that are not auto (both stay when both are auto).
    void CalcHMargin(int32_t cbWidth);
    // The relative offsets of a relatively positioned box; the caller passes cbHeight 0 when
    // the containing block's height is not fixed.
    void CalcRelativePosition(int32_t cbWidth, int32_t cbHeight);
    void CalcMinMaxWidthHeight(Node* containingBlock, int32_t cbWidth, int32_t cbHeight, SizeBounds& size,
                               bool ignoreStyle);
    // A replaced element's used size from its intrinsic size, the given lengths and bounds.
    // An intrinsic size of 0 never divides: the other dimension then follows unscaled.
    void CalcReplacedElementDimensions(const CSS2Unit* width, const CSS2Unit* height, const CSS2Unit* minWidth,
                                       const CSS2Unit* maxWidth, const CSS2Unit* minHeight, const CSS2Unit* maxHeight,
                                       int32_t cbWidth, int32_t cbHeight, int32_t& w, int32_t& h);

    // ---- Moves and flow questions of block layout ----
    // Moves the box and every box below it by (dx, dy), with the float records of the floats
    // among them; absolutely and fixedly positioned descendants stay where their own layout
    // put them. Walked without recursion.
    void MoveNodeBy(int32_t dx, int32_t dy);
    // Whether a node's margins collapse through it: 1 yes, 0 no, -1 yes but a clear value
    // keeps it from counting for clearance.
    static int IsCollapsingBlock(Node* node);
    // Whether a box lets floats overlap it (a block or table with visible overflow).
    static bool OverlapsFloats(Node* node);
    // The clear property: the border-box top from y down that is below the floats it clears.
    int32_t CalcClearance(int32_t y, Node* containingBlock, Node* previous);
    // The width and height the content of a laid-out box needs (scroll bars, shrink-to-fit).
    virtual int32_t GetMinContentWidth(bool noFloats, bool overflowToo);
    virtual int32_t GetMinContentHeight();
    // The height the children reach from the box's top, between its first and last element
    // children that are not absolutely or fixedly positioned (floats count), with 4 pixels of
    // slack; a child of fixed height with visible overflow counts what its own children reach.
    // For the scroll range of overflow areas.
    int32_t GetMinHeight();

    // ---- Baselines and lines (blocks answer from their inline content) ----
    virtual int32_t GetBottomToBaseline(bool first);
    virtual int32_t GetFirstLineHeight() { return 0; }
    virtual int32_t GetLastLineHeight() { return 0; }
    virtual void SetFirstLineHeight(int32_t) {}
    virtual void SetLastLineHeight(int32_t) {}

protected:
    // One step of the offset walk, uncached: the start value plus the reference box's offset.
    int32_t ComputeOffset(bool vertical, bool withRelative);

    Node* mNode;  // the owner; not owned, the node outlives its box

private:
    // Clears the layouted bits below the box and the given node flags of its descendants
    // (the box itself loses its layout mark and intrinsic widths).
    void ClearSubtreeLayout(uint32_t descendantFlags);
    // What GetMinHeight (border edges) and GetMinContentHeight (content edges) compute.
    int32_t MinChildrenHeight(bool inContentEdges);

    int32_t mRelativeVertical = 0;
    int32_t mRelativeHorizontal = 0;
    int32_t mBaselineOffset = 0;
    // Made on first use: most boxes never hold a waiting positioned box.
    std::unique_ptr<std::vector<Node*>> mPending;
};
