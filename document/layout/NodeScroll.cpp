// Overflow scroll areas of elements: made and removed with their layout, scrolled by scripts,
// the document and the bars, kept over the padding box as the box moves; and the base
// reaction of a node to a click that reaches it.

#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/ScrollingArea.h"
#include "document/tree/Node.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/views/LPane.h"

#include <algorithm>
#include <new>

namespace {

struct PaddingBox {
    long left = 0, top = 0, width = 0, height = 0;
};

PaddingBox PaddingBoxOf(LayoutObject* box) {
    PaddingBox p;
    p.left = long(box->GetLeft()) + box->GetMarginLeft() + box->GetBorderLeft() + box->GetHorizontalOffset(true);
    p.top = long(box->GetTop()) + box->GetMarginTop() + box->GetBorderTop() + box->GetVerticalOffset(true);
    p.width = long(box->ContentWidth()) + box->GetPaddingLeft() + box->GetPaddingRight();
    p.height = long(box->ContentHeight()) + box->GetPaddingTop() + box->GetPaddingBottom();
    return p;
}

// What the content reaches, padding included. The height counts the content's own extent
// only when asked (the area lets its vertical bar show).
void ScrolledExtent(LayoutObject* box, bool withContentHeight, long& width, long& height) {
    width = long(box->GetMinContentWidth(true, true)) + box->GetPaddingLeft() + box->GetPaddingRight();
    const long content = withContentHeight ? box->GetMinContentHeight() : 0;
    height = std::max<long>(content, 0) + box->GetPaddingTop() + box->GetPaddingBottom();
}

}  // namespace

void Node::CreateScroller(bool horizontalAlways, bool verticalAlways, bool barsVisible) {
    RemoveScroller();
    LayoutObject* box = LayoutObject::Of(this);
    if (!box) return;
    LayoutDocument* document = LayoutDocument::Of(this);
    const PaddingBox p = PaddingBoxOf(box);
    // Without memory for it the node simply has no area; scrolling then goes unclamped.
    mScrollArea = new (std::nothrow) ScrollingArea(document ? document->GetScrollView() : nullptr, this, p.left, p.top,
                                                   p.width, p.height, horizontalAlways, verticalAlways, barsVisible);
    if (!mScrollArea) return;
    if (document)
        if (LListener* listener = document->GetScrollListener()) mScrollArea->AddListener(listener);
    if (mDocument) mDocument->AddToNodeList(this, DocumentNodeList::kScrollAreas);
    long width = 0, height = 0;
    ScrolledExtent(box, verticalAlways, width, height);
    mScrollArea->SetScroller(width, height, box->GetHorizontalScrollOffset(), box->GetVerticalScrollOffset());
    if (!document || document->IsScrollViewActive())
        mScrollArea->Activate();
    else
        mScrollArea->Deactivate();
}

void Node::RemoveScroller() {
    if (!mScrollArea) return;
    if (mDocument) mDocument->RemoveFromNodeList(this, DocumentNodeList::kScrollAreas);
    delete mScrollArea;
    mScrollArea = nullptr;
}

void Node::ScrollTo(long x, long y) {
    LayoutObject* box = LayoutObject::Of(this);
    if (!box) return;
    if (x == box->GetHorizontalScrollOffset() && y == box->GetVerticalScrollOffset()) return;
    if (!mScrollArea) CreateScroller(true, true, false);
    if (mScrollArea && mScrollArea->AreBarsVisible()) {
        long width = 0, height = 0, left = 0, top = 0, visibleWidth = 0, visibleHeight = 0;
        ScrolledExtent(box, mScrollArea->IsVerticalAllowed(), width, height);
        mScrollArea->GetContentRect(left, top, visibleWidth, visibleHeight);
        x = std::clamp<long>(x, 0, std::max<long>(width - visibleWidth, 0));
        y = std::clamp<long>(y, 0, std::max<long>(height - visibleHeight, 0));
    }
    // Offsets are 32-bit: a script's wild value stops at the edge of the range.
    x = std::clamp<long>(x, INT32_MIN, INT32_MAX);
    y = std::clamp<long>(y, INT32_MIN, INT32_MAX);
    if (x == box->GetHorizontalScrollOffset() && y == box->GetVerticalScrollOffset()) return;
    box->SetHorizontalScrollOffset(int32_t(x));
    box->SetVerticalScrollOffset(int32_t(y));
    if (mScrollArea) mScrollArea->SetScroller(x, y);
    if (LayoutDocument* document = LayoutDocument::Of(this)) document->ElementScrolled(this);
    Refresh(true);
}

void Node::UpdateControl() {
    if (!mScrollArea) return;
    LayoutObject* box = LayoutObject::Of(this);
    if (!box) return;
    const PaddingBox p = PaddingBoxOf(box);
    long left = 0, top = 0, width = 0, height = 0;
    mScrollArea->GetContentRect(left, top, width, height);
    mScrollArea->MoveBy(p.left - left, p.top - top);
}

bool Node::ClickSelf(const SMouseDownEvent& event) {
    if (event.macEvent.modifiers & controlKey) return false;
    if (mScrollArea && mScrollArea->Click(event.whereLocal, event.macEvent.modifiers)) return true;
    if (IsLink()) return false;
    Node* parent = GetParent();
    if (!parent) return false;
    if (!IsElement() || IsHelperNode()) return parent->ClickSelf(event);
    // An element answers through the label around it, if any.
    for (Node* up = parent; up; up = up->GetParent()) {
        if (!up->IsElement() || !up->GetParent()) return false;
        if (up->GetTag() == kTagLabel) return up->ClickSelf(event);
        LayoutObject* box = LayoutObject::Of(up);
        if (up->IsPositioned() || (box && (box->IsTableCell() || box->IsFloating()))) return false;
    }
    return false;
}
