#pragma once

// LayoutMarker: the box of display marker: a list item's outside marker, or a ::before or
// ::after box of display marker. A marker generated inside a block stands outside its
// principal box as a block (a block marker), any other lays out as inline content. An
// outside marker is as wide as its content and stands its marker offset away from the
// principal box's border edge: before it for left-to-right text, after it otherwise (an
// ::after marker takes the opposite side), at the principal box's content top.

#include "document/layout/LayoutBlock.h"

class LayoutMarker : public LayoutBlock {
public:
    explicit LayoutMarker(Node* node);
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kMarker); }
    bool IsBlock() const override { return mBlockMarker; }
    bool IsInline() const override { return !mBlockMarker; }
    int32_t GetMarkerOffset() const override { return mMarkerOffset; }
    void SetBlockMarker(bool block) { mBlockMarker = block; }
    void SetMarkerOffset(int32_t offset) { mMarkerOffset = offset; }

    void StartTag() override;
    void Layout(bool childrenOnly) override;

private:
    // The box the marker belongs to: its parent, or the grandparent when the parent is an
    // anonymous box.
    Node* Principal() const;
    // Lays the children out at a content width from a left edge; the widest line comes back.
    int32_t LayoutContent(int32_t left, int32_t top, int32_t width);

    bool mBlockMarker = false;
    int32_t mMarkerOffset = 0;  // pixels
};
