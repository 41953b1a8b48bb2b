// Overflow scroll areas of elements: made and removed with their layout, scrolled by scripts,
// the document and the bars, kept over the padding box as the box moves.

#include "document/layout/NodeScroller.h"

#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/ScrollingArea.h"
#include "document/tree/Node.h"
#include "document/tree/TreeDocument.h"
#include "platform/views/LPane.h"

#include <algorithm>
#include <new>

namespace {

struct PaddingBox {
    long left = 0, top = 0, width = 0, height = 0;
};

// The box runs from inside the border, so margin and border move its origin but never add to its
// size. With left 10, margin 5, border 2 and no offset it starts at 17; a content width of 100
// with paddings of 4 gives a width of 108.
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
    // Without the flag the height is the paddings alone, so tall content by itself does not call
    // up a vertical bar. A negative content height counts as 0 in the sum below.
    const long content = withContentHeight ? box->GetMinContentHeight() : 0;
    height = std::max<long>(content, 0) + box->GetPaddingTop() + box->GetPaddingBottom();
}

// Goes to the node together with the area it owns, as the function that frees it.
void DeleteScrollingArea(ScrollingArea* area) { delete area; }

}  // namespace

void NodeScroller::Create(Node& node, bool horizontalAlways, bool verticalAlways, bool barsVisible) {
    // The old area goes first, so a node without a layout box, or a failed allocation, is left
    // with none rather than with a stale one.
    node.SetScrollArea(nullptr, nullptr);
    LayoutObject* box = LayoutObject::Of(&node);
    if (!box) return;
    LayoutDocument* document = LayoutDocument::Of(&node);
    const PaddingBox p = PaddingBoxOf(box);
    // Without memory for it the node simply has no area; scrolling then goes unclamped.
    auto* area = new (std::nothrow) ScrollingArea(document ? document->GetScrollView() : nullptr, &node, p.left, p.top,
                                                  p.width, p.height, horizontalAlways, verticalAlways, barsVisible);
    if (!area) return;
    if (document)
        if (LListener* listener = document->GetScrollListener()) area->AddListener(listener);
    node.SetScrollArea(area, &DeleteScrollingArea);
    long width = 0, height = 0;
    ScrolledExtent(box, verticalAlways, width, height);
    // The offsets come from the layout box, so an area made anew takes up the scroll position the
    // element already had.
    area->SetScroller(width, height, box->GetHorizontalScrollOffset(), box->GetVerticalScrollOffset());
    // This replaces the active state the constructor read from the view; a node without a document
    // counts as active.
    if (!document || document->IsScrollViewActive())
        area->Activate();
    else
        area->Deactivate();
}

void NodeScroller::Remove(Node& node) { node.SetScrollArea(nullptr, nullptr); }

void NodeScroller::ScrollTo(Node& node, long x, long y) {
    LayoutObject* box = LayoutObject::Of(&node);
    if (!box) return;
    // Tested before an area is made, so scrolling to the present position creates nothing.
    if (x == box->GetHorizontalScrollOffset() && y == box->GetVerticalScrollOffset()) return;
    // Create may leave the node without an area, which is why the pointer is tested again at each
    // use below.
    if (!node.GetScrollArea()) Create(node, true, true, false);
    ScrollingArea* area = node.GetScrollArea();
    if (area && area->AreBarsVisible()) {
        long width = 0, height = 0, left = 0, top = 0, visibleWidth = 0, visibleHeight = 0;
        ScrolledExtent(box, area->IsVerticalAllowed(), width, height);
        area->GetContentRect(left, top, visibleWidth, visibleHeight);
        // Only an area with visible bars limits the position. With a content width of 500 and 200
        // visible, 400 becomes 300 and -20 becomes 0; content smaller than the room allows only 0.
        x = std::clamp<long>(x, 0, std::max<long>(width - visibleWidth, 0));
        y = std::clamp<long>(y, 0, std::max<long>(height - visibleHeight, 0));
    }
    // Offsets are 32-bit: a script's wild value stops at the edge of the range.
    x = std::clamp<long>(x, INT32_MIN, INT32_MAX);
    y = std::clamp<long>(y, INT32_MIN, INT32_MAX);
    // Clamping can lead back to the present position; then nobody is told and nothing is redrawn.
    if (x == box->GetHorizontalScrollOffset() && y == box->GetVerticalScrollOffset()) return;
    // The box and then the area take the new position before the document hears of it, so whatever
    // it reads from either is already current.
    box->SetHorizontalScrollOffset(int32_t(x));
    box->SetVerticalScrollOffset(int32_t(y));
    if (area) area->SetScroller(x, y);
    if (LayoutDocument* document = LayoutDocument::Of(&node)) document->ElementScrolled(&node);
    node.Refresh(true);
}

void NodeScroller::Place(Node& node) {
    ScrollingArea* area = node.GetScrollArea();
    LayoutObject* box = LayoutObject::Of(&node);
    if (!area || !box) return;
    const PaddingBox p = PaddingBoxOf(box);
    long left = 0, top = 0, width = 0, height = 0;
    area->GetContentRect(left, top, width, height);
    // Moving by the difference carries the bar rectangles along. The size stays as it was, so a
    // box that changed size needs Create.
    area->MoveBy(p.left - left, p.top - top);
}

bool NodeScroller::Click(Node& node, const SMouseDownEvent& event) {
    ScrollingArea* area = node.GetScrollArea();
    return area && area->Click(event.whereLocal, event.macEvent.modifiers);
}
