/*
 * Stateless helpers that a page view calls with its own document, scroll bars and content
 * rectangle. A wheel turn runs through ScrollWheel: the page's handler first, then the element
 * boxes from the innermost outwards, then the view's own bars. FindScrollerUnderMouse and
 * CanScroll answer along the same path without moving anything. MovePage limits a new position,
 * stores it in the document and sets the bars, and leaves the drawing to its caller.
 * AnswerScrollMessage turns a bar's messages into calls of the view's scroll callbacks.
 */
#include "browser/page/PageViewTools.h"

#include <algorithm>

#include "document/controller/AccessKeys.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentMouse.h"
#include "document/layout/ScrollingArea.h"
#include "document/layout/NodeHitTest.h"
#include "document/tree/NodeObject.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"

Rect PageViewTools::ContentRect(const ScrollingArea& bars) {
    long left = 0, top = 0, width = 0, height = 0;
    bars.GetContentRect(left, top, width, height);
    // Rect lists top, left, bottom, right, so an area at left 0, top 0, 400 wide and 300 high
    // becomes {0, 0, 300, 400}.
    return Rect{SInt32(top), SInt32(left), SInt32(top + height), SInt32(left + width)};
}

void PageViewTools::InvalidateContent(LView& view, const Rect& content, const Rect* viewRect, bool updateNow) {
    LWindow* window = view.GetWindow();
    if (window == nullptr || !view.IsVisible()) return;
    Rect area = content;
    if (viewRect != nullptr) {
        Rect wanted = *viewRect;
        // SectRect writes the overlap back into area. Without an overlap there is nothing to mark,
        // and the update is skipped too, even with updateNow.
        if (!SectRect(&wanted, &area, &area)) return;
    }
    Point topLeft{area.top, area.left};
    view.LocalToPortPoint(topLeft);
    // topLeft has been converted in place while area still holds local values, so the difference
    // is the offset from view to port. A left edge of 10 that converts to 60 shifts the rectangle
    // by 50 and keeps its size.
    OffsetRect(&area, topLeft.h - area.left, topLeft.v - area.top);
    window->InvalPortRect(area);
    if (updateNow) window->UpdatePort();
}

void PageViewTools::AnswerScrollMessage(MessageT message, ScrollMessage& data, SInt32 h, SInt32 v,
                                        const std::function<void(SInt32, SInt32)>& scrollTo,
                                        const std::function<void(SInt32&, SInt32&)>& position) {
    switch (message) {
        case msg_ScrollVertical:
            // scrollTo may settle on another position than the bar asked for, so position is
            // called afterwards to overwrite data.position with the real one. The other coordinate
            // is a by-value parameter, and what position writes there is dropped.
            scrollTo(h, data.position);
            position(h, data.position);
            break;
        case msg_ScrollHorizontal:
            scrollTo(data.position, v);
            position(data.position, v);
            break;
        case msg_ScrollAskVertical: data.position = v; break;
        case msg_ScrollAskHorizontal: data.position = h; break;
        default: break;
    }
}

bool PageViewTools::ScrollToShow(const Rect& inBox, SInt32 inHeight, SInt32 inV, SInt32& outV) {
    if (inBox.top >= 0 && inBox.bottom <= inHeight) return false;
    // With a 300-pixel view at 100, a box from 350 to 380 gives 100 + 380 - 300 + 4 = 184, which
    // puts its bottom at 296. A box starting at -20 gives 100 - 20 - 4 = 76, which puts its top at
    // 4.
    const SInt32 to =
        inBox.top < 0 || inBox.bottom - inBox.top > inHeight ? inV + inBox.top - 4 : inV + inBox.bottom - inHeight + 4;
    // Only the lower limit is applied, since the page height is not known here. The result can
    // equal inV, so true does not promise a different position.
    outV = std::max<SInt32>(to, 0);
    return true;
}

bool PageViewTools::MovePage(Document& document, ScrollingArea& bars, const Rect& content, SInt32& h, SInt32& v,
                             SInt32& oldH, SInt32& oldV) {
    SInt32 docW = 0, docH = 0;
    document.GetDocumentSize(docW, docH);
    // The lower limit is applied last so that a page smaller than the content rectangle ends at 0:
    // a 300-pixel page in 400 pixels gives min(h, -100), then 0.
    h = std::max<SInt32>(0, std::min<SInt32>(h, docW - (content.right - content.left)));
    v = std::max<SInt32>(0, std::min<SInt32>(v, docH - (content.bottom - content.top)));
    int32_t nowH = 0, nowV = 0;
    document.GetScrollPosition(nowH, nowV);
    oldH = nowH;
    oldV = nowV;
    // By now h, v, oldH and oldV are all filled in, so the caller can read them after a false
    // result as well.
    if (h == oldH && v == oldV) return false;
    // The document takes the position before its element controls are updated, so that they are
    // updated for the new position and not the old one.
    document.SetScrollPosition(h, v);
    bars.AdjustScrollers(h, v, false);
    document.UpdateElementControls();
    return true;
}

bool PageViewTools::HandlePageKey(Document& document, const EventRecord& inKeyEvent) {
    // The character code is the low byte of an event's message; the mask drops the key code above
    // it.
    const UniChar code = UniChar(inKeyEvent.message & charCodeMask);
    const UInt16 mods = inKeyEvent.modifiers;
    if ((mods & cmdKey) && (mods & shiftKey) && (code == 'r' || code == 'R')) {
        document.Reload(false);
        return true;
    }
    return AccessKeys::IsAccessKeyEvent(mods) && document.HandleAccessKey(AccessKeys::KeyCharacter(code));
}

namespace {

bool HasBarThatWay(const ScrollingArea& area, bool vertical) {
    return vertical ? area.HasVerticalBar() : area.HasHorizontalBar();
}

// An element's own scroller that shows a bar that way: its overflow box's, or the bars of the
// nested page it shows in its box; null for another.
ScrollingArea* ElementScroller(Node* node, bool vertical) {
    // A nested page is looked for only when the node has no scroll area of its own. A node whose
    // own area shows no fitting bar therefore gives null, and the callers go on to its parent.
    ScrollingArea* area = node->GetScrollArea();
    if (auto* object = area == nullptr ? dynamic_cast<NodeObject*>(node) : nullptr)
        area = object->GetNestedScrollArea();
    return area != nullptr && area->AreBarsVisible() && HasBarThatWay(*area, vertical) ? area : nullptr;
}

}  // namespace

bool PageViewTools::ScrollElementByWheel(Document* document, const Rect& content, Point local, SInt32 delta,
                                         bool vertical) {
    Node* root = document ? document->GetRootNode() : nullptr;
    // A point outside the content rectangle, such as one on the view's own bars, must not reach an
    // element that the page lays out beneath them.
    if (root == nullptr || !::PtInRect(local, &content)) return false;
    for (Node* node = NodeHitTest::GetNodeAt(root, local.h, local.v); node != nullptr; node = node->GetParent()) {
        ScrollingArea* area = ElementScroller(node, vertical);
        if (area == nullptr) continue;
        // Comparing the position before and after tells whether the box really moved, and only the
        // turned direction counts.
        const SInt32 before = vertical ? area->GetVerticalPosition() : area->GetHorizontalPosition();
        area->ScrollWheel(delta, vertical);
        // At its end the box passes the wheel on to what holds it.
        if ((vertical ? area->GetVerticalPosition() : area->GetHorizontalPosition()) != before) return true;
    }
    return false;
}

ScrollingArea* PageViewTools::FindScrollerUnderMouse(Document* document, ScrollingArea& own, const Rect& content,
                                                     Point local, bool vertical) {
    Node* root = document ? document->GetRootNode() : nullptr;
    if (root != nullptr && ::PtInRect(local, &content)) {
        // Unlike ScrollElementByWheel this stops at the first box with a fitting bar, even one at
        // its end, so the scroller found is not necessarily the one that will move.
        for (Node* node = NodeHitTest::GetNodeAt(root, local.h, local.v); node != nullptr; node = node->GetParent())
            if (ScrollingArea* area = ElementScroller(node, vertical)) return area;
    }
    return HasBarThatWay(own, vertical) ? &own : nullptr;
}

bool PageViewTools::CanScroll(Document* document, ScrollingArea& own, const Rect& content, Point local,
                              bool vertical) {
    if (FindScrollerUnderMouse(document, own, content, local, vertical) != nullptr) return true;
    // Only a vertical turn counts here because ScrollWheel calls the handler for vertical turns
    // alone.
    return vertical && document != nullptr && document->HasWindowEventHandler(kAttrOnmousewheel);
}

bool PageViewTools::ScrollWheel(Document* document, DocumentMouse* mouse, ScrollingArea& own, const Rect& content,
                                Point local, SInt32 delta, bool vertical,
                                const std::function<void(SInt32&, SInt32&)>& position) {
    if (delta == 0 || Document::sShowScriptAlert) return false;
    if (vertical && document != nullptr) {
        // The division drops the remainder toward zero: 40 pixels give 2, -40 give -2, and 10 give
        // 0, for which the handler is still called.
        document->CallWindowEventHandler(kAttrOnmousewheel, delta / 16);
        if (Document::sShowScriptAlert) return false;  // the handler put up a dialog
    }
    if (mouse != nullptr) mouse->HideTitleTip();
    if (ScrollElementByWheel(document, content, local, delta, vertical)) return true;
    if (!HasBarThatWay(own, vertical)) return false;
    SInt32 h = 0, v = 0, nowH = 0, nowV = 0;
    // The callback is read on both sides of the turn, because own may already be at its end and
    // then nothing has moved.
    position(h, v);
    own.ScrollWheel(delta, vertical);
    position(nowH, nowV);
    return nowH != h || nowV != v;
}
