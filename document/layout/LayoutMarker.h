#pragma once

// LayoutMarker: the box of display marker (a list item's outside marker). A block marker lays
// out as a block, any other as inline content; its offset from the principal box is kept.

#include "document/layout/LayoutBlock.h"

class LayoutMarker : public LayoutBlock {
public:
    explicit LayoutMarker(Node* node) : LayoutBlock(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kMarker); }
    bool IsBlock() const override { return mBlockMarker; }
    bool IsInline() const override { return !mBlockMarker; }
    int32_t GetMarkerOffset() const override { return mMarkerOffset; }
    void SetBlockMarker(bool block) { mBlockMarker = block; }
    void SetMarkerOffset(int32_t offset) { mMarkerOffset = offset; }

private:
    bool mBlockMarker = false;
    int32_t mMarkerOffset = 0;
};
