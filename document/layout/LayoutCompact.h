#pragma once

// LayoutCompact: the box of display compact, which may sit in the start margin of the block
// that follows it; the width it takes there is kept.

#include "document/layout/LayoutBlock.h"

class LayoutCompact : public LayoutBlock {
public:
    explicit LayoutCompact(Node* node) : LayoutBlock(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kCompact); }
    bool IsCompact() const override { return true; }
    int32_t GetCompactWidth() const override { return mCompactWidth; }
    void SetCompactWidth(int32_t width) override { mCompactWidth = width; }

private:
    int32_t mCompactWidth = 0;
};
