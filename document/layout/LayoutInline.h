#pragma once

// LayoutInline: the box of an inline element and of every text node. Its content goes into the
// inline formatting context (the text layout object) of its inline container, the anonymous
// block that gathers the run of inline content it belongs to. The box keeps the edges the
// context is told about and that painting draws: borders and paddings on all four sides, and
// horizontal margins only (an inline box has no vertical margins, collapsed-margin maxima or
// scroll offsets: those answer 0 and their setters do nothing).
//
// An inline box without inline container is never laid out: it stays not layouted, draws
// nothing and measures 0.

#include "document/layout/LayoutObject.h"

class LayoutInline : public LayoutObject {
public:
    explicit LayoutInline(Node* node) : LayoutObject(node) {}
    ~LayoutInline() override;

    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kInline); }
    // Only an inline container is kept; any other node is stored as none.
    void SetInlineContainer(Node* container) override;
    Node* GetInlineContainer() const { return mInlineContainer; }
    // The container's context; none without container or when the container is the node.
    TextLayoutObject* GetTextLayout(short which) override;
    void Layout(bool childrenOnly) override;
    // A replaced element (an image in a line) is as wide as its used width and edges; other
    // inline boxes answer from their content.
    void GetMinMaxWidth(long* minimum, long* maximum, bool flag) override;

    int32_t GetTop() const override { return mTop; }
    int32_t GetLeft() const override { return mLeft; }
    int32_t ContentWidth() const override { return mContentWidth; }
    int32_t ContentHeight() const override { return mContentHeight; }
    int32_t GetMarginLeft() const override { return mMarginLeft; }
    int32_t GetMarginRight() const override { return mMarginRight; }
    int32_t GetBorderTop() const override { return mBorder[0]; }
    int32_t GetBorderLeft() const override { return mBorder[1]; }
    int32_t GetBorderBottom() const override { return mBorder[2]; }
    int32_t GetBorderRight() const override { return mBorder[3]; }
    int32_t GetPaddingTop() const override { return mPadding[0]; }
    int32_t GetPaddingLeft() const override { return mPadding[1]; }
    int32_t GetPaddingBottom() const override { return mPadding[2]; }
    int32_t GetPaddingRight() const override { return mPadding[3]; }
    void SetTop(int32_t v) override { mTop = v; }
    void SetLeft(int32_t v) override { mLeft = v; }
    void SetContentWidth(int32_t v) override { mContentWidth = v; }
    void SetContentHeight(int32_t v) override { mContentHeight = v; }
    void SetMarginLeft(int32_t v) override { mMarginLeft = v; }
    void SetMarginRight(int32_t v) override { mMarginRight = v; }
    void SetBorderTop(int32_t v) override { mBorder[0] = v; }
    void SetBorderLeft(int32_t v) override { mBorder[1] = v; }
    void SetBorderBottom(int32_t v) override { mBorder[2] = v; }
    void SetBorderRight(int32_t v) override { mBorder[3] = v; }
    void SetPaddingTop(int32_t v) override { mPadding[0] = v; }
    void SetPaddingLeft(int32_t v) override { mPadding[1] = v; }
    void SetPaddingBottom(int32_t v) override { mPadding[2] = v; }
    void SetPaddingRight(int32_t v) override { mPadding[3] = v; }

    // The nearest ancestor that is an inline container, not looking past a block; null when none.
    static Node* FindInlineContainer(Node* node);

private:
    Node* mInlineContainer = nullptr;  // not owned
    int32_t mBorder[4] = {};           // top, left, bottom, right
    int32_t mPadding[4] = {};
    int32_t mMarginLeft = 0;
    int32_t mMarginRight = 0;
    int32_t mContentWidth = 0;
    int32_t mContentHeight = 0;
    int32_t mLeft = 0;
    int32_t mTop = 0;
};
