#include "document/layout/LayoutInline.h"

#include "document/layout/TextLayoutObject.h"
#include "document/tree/Node.h"

LayoutInline::~LayoutInline() = default;

TextLayoutObject* LayoutInline::GetTextLayout(short which) {
    if (mInlineContainer) return mInlineContainer->GetTextLayout(which);
    return LayoutObject::GetTextLayout(which);
}

// Text and inline elements add themselves to their block's formatting context in document
// order; an element's children follow it. The edges of inline boxes (margins, borders and
// paddings as spacers) come with the inline box layout.
void LayoutInline::Layout(bool) {
    if (IsLayouted() || mNode->IsHidden()) return;
    TextLayoutObject* text = GetTextLayout(0);
    if (!text) throw LayoutNotBuilt("inline content outside a block's inline formatting context is not laid out");
    text->AddNode(mNode);
    if (mNode->IsElement()) {
        for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
            if (Node::IsHidden(child, true)) continue;
            if (LayoutObject* box = LayoutObject::Of(child)) box->Layout(false);
        }
    }
    SetFlag(kLayouted, true);
}
