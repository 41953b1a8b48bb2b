#pragma once

// LayoutRunIn: the box of display run-in. It lays out as a block; running into the following
// block is the inline layout's.

#include "document/layout/LayoutBlock.h"

class LayoutRunIn : public LayoutBlock {
public:
    explicit LayoutRunIn(Node* node) : LayoutBlock(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kRunIn); }
    bool IsRunIn() const override { return true; }
};
