#pragma once

// LayoutListItem: the box of display list-item; its marker is a child node made by the list
// item layout.

#include "document/layout/LayoutBlock.h"

class LayoutListItem : public LayoutBlock {
public:
    explicit LayoutListItem(Node* node) : LayoutBlock(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kListItem); }
};
