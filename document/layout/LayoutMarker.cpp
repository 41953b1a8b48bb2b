/*
 * Places a block marker beside its principal box in two passes over the same children: one at the
 * principal's content width to learn the widest line, one at the final left edge and width.
 * StartTag has to run first, since it settles whether the marker is a block marker and how large
 * its offset is. Other markers, and calls for the children only, go through ordinary block layout.
 */
#include "document/layout/LayoutMarker.h"

#include "document/layout/TextLayoutObject.h"
#include "document/values/CSSValue.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"

#include <algorithm>

namespace {

const CSS2Unit kDefaultOffset{0.7f, kCSSUnitEm};

}  // namespace

LayoutMarker::LayoutMarker(Node* node) : LayoutBlock(node) { mMarkerOffset = GetPixels(&kDefaultOffset, 0); }

void LayoutMarker::StartTag() {
    LayoutBlock::StartTag();
    Node* parent = mNode->GetParent();
    const bool generated = mNode->HasFlag(Node::kFlagBeforeContentBox) || mNode->HasFlag(Node::kFlagAfterContentBox);
    const LayoutObject* parentBox = parent ? Of(parent) : nullptr;
    // Only a ::before or ::after box whose direct parent is a block qualifies; the node flag
    // mirrors the answer.
    mBlockMarker = generated && parentBox && parentBox->IsBlock();
    mNode->SetFlag(Node::kFlagOutsideListMarker, mBlockMarker);
    if (const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny()) {
        const CSS2Unit* offset = style->GetMarkerOffset();
        mMarkerOffset = GetPixels(offset ? offset : &kDefaultOffset, 0);
        if (!style->IsSet(StyleBit::WhiteSpace)) mNode->GetLayoutProperties()->SetWhiteSpace(kCSSValueNowrap);
    }
}

Node* LayoutMarker::Principal() const {
    Node* parent = mNode->GetParent();
    if (parent && parent->IsHelperNode() && parent->GetParent()) parent = parent->GetParent();
    return parent;
}

int32_t LayoutMarker::LayoutContent(int32_t left, int32_t top, int32_t width) {
    // Clears the layouted bits of this box and its descendants so the second pass lays them out
    // again. The second argument stays false because true would also clear the ancestors and
    // schedule another layout.
    SetLayoutedChilds(false, false);
    SetLeft(left);
    SetTop(top);
    SetContentWidth(width);
    SetContentHeight(0);
    LayoutBlock::Layout(true);
    int32_t widest = 0;
    int32_t height = 0;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        LayoutObject* box = Of(child);
        if (!box || Node::IsHidden(child, true)) continue;
        // Inline content counts with the width of its text, other children with their total width,
        // margins included.
        if (TextLayoutObject* text = child->IsInlineContainer() ? box->GetTextLayout(0) : nullptr)
            widest = std::max(widest, text->GetWidth());
        else
            widest = std::max(widest, box->GetTotalWidth());
        height = std::max(height, box->GetBottom() - GetContentTop());
    }
    SetContentHeight(height);
    return widest;
}

void LayoutMarker::Layout(bool childrenOnly) {
    if (!mBlockMarker || childrenOnly) {
        LayoutBlock::Layout(childrenOnly);
        return;
    }
    if (IsLayouted() || mNode->IsHidden()) return;
    Node* principal = Principal();
    const LayoutObject* box = principal ? Of(principal) : nullptr;
    if (!box) return;
    SetMarginTop(0);
    SetMarginLeft(0);
    SetMarginBottom(0);
    SetMarginRight(0);
    CalcBorderPadding(box->ContentWidth());
    // Before the principal box for left-to-right text; a marker made for ::after on the other side.
    bool before = mNode->HasFlag(Node::kFlagLeftToRight);
    if (mNode->HasFlag(Node::kFlagAfterContentBox)) before = !before;
    const int32_t top = box->GetContentTop();
    const int32_t borderLeft = box->GetLeft() + box->GetMarginLeft();
    const int32_t borderRight = box->GetRight() - box->GetMarginRight();
    const int32_t edges = GetBorderLeft() + GetPaddingLeft() + GetBorderRight() + GetPaddingRight();
    // The content does not wrap (markers are nowrap unless their style says otherwise): the
    // marker is as wide as its widest line, measured at the principal box's width.
    const int32_t width = std::max(0, LayoutContent(borderLeft, top, std::max(0, box->ContentWidth())));
    // With a border edge at 100, offset 11, width 20 and edges 4, left is 65: the marker ends at
    // 89, 11 short of the principal box.
    const int32_t left = before ? borderLeft - mMarkerOffset - width - edges : borderRight + mMarkerOffset;
    LayoutContent(left, top, width);
}
