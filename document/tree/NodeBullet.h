#pragma once

// NodeBullet: the anonymous replaced box (tag 0) that stands for a list bullet, of a list
// marker or of a counter in generated content: a square of its size in which a disc, circle
// or square is drawn. The size follows the font: four fifths of it.

#include "document/tree/NodeElement.h"

class NodeBullet : public NodeElement {
public:
    // kind: the list-style keyword disc, circle, square or none.
    NodeBullet(TreeDocument* document, int16_t kind);

    void Initialize(bool load, bool handlers) override;
    bool IsReplaced() override { return true; }
    void GetIntrinsicDimensions(long& width, long& height, bool flag) override;

    int16_t GetKind() const { return mKind; }
    int16_t GetSize() const { return mSize; }

    // The box's background and border, then the mark in the text colour (layout's painting).
    void DrawSelf(Rect& update) override;

private:
    int16_t mKind;
    int16_t mSize;
};
