#include "document/layout/LayoutInline.h"

#include "document/tree/Node.h"

LayoutInline::~LayoutInline() = default;

TextLayoutObject* LayoutInline::GetTextLayout(short which) {
    if (mInlineContainer) return mInlineContainer->GetTextLayout(which);
    return LayoutObject::GetTextLayout(which);
}

void LayoutInline::Layout(bool) {
    if (IsLayouted() || mNode->IsHidden()) return;
    throw LayoutNotBuilt("inline layout is not built yet: the page holds inline content");
}
