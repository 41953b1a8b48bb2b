#pragma once

// LayoutInline: the box of an inline element and of every text node. Inline content is laid
// out by the inline formatting context of its block (the text layout object), which the
// inline layout builds; until then an inline box that is asked to lay out refuses clearly.

#include "document/layout/LayoutObject.h"

class LayoutInline : public LayoutObject {
public:
    explicit LayoutInline(Node* node) : LayoutObject(node) {}
    ~LayoutInline() override;

    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kInline); }
    void SetInlineContainer(Node* container) override { mInlineContainer = container; }
    Node* GetInlineContainer() const { return mInlineContainer; }
    TextLayoutObject* GetTextLayout(short which) override;
    void Layout(bool childrenOnly) override;

private:
    Node* mInlineContainer = nullptr;  // the anonymous block gathering this content; not owned
};
