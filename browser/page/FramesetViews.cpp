/*
 * Turns the cells and gaps that FramesetGeometry computes into nested views, then keeps them
 * fitting while the user drags borders or the frames scroll. BuildFramesetViews runs per frameset
 * level, filling areas first because the borders refer to them by index, and calling itself for a
 * cell that holds another frameset. A dragged border asks both neighbours how far they can shrink,
 * then resizes them, and the change passes down through nested areas to the frame views, which
 * refit their scroll bars and reflow. A frame view answers its document's questions about itself
 * and hands page-wide ones to the page view. It tolerates having no document, before one is set
 * and after it dies.
 */
#include "browser/page/FramesetViews.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "browser/page/BrowserArea.h"
#include "browser/page/PageViewTools.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentMessages.h"
#include "document/controller/DocumentMouse.h"
#include "document/controller/FramesetGeometry.h"
#include "document/layout/NodePainter.h"
#include "document/layout/ScrollingArea.h"
#include "document/tree/Node.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/AppearanceThemes.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/views/LWindow.h"
#include "platform/views/UCursor.h"
#include "platform/views/UEventLoop.h"

namespace {

constexpr RGBColor kAreaLine{0x6666, 0x6666, 0x6666};
constexpr RGBColor kBorderLine{0xAAAA, 0xAAAA, 0xAAAA};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr short kBorderBrush = 52;

SInt32 Width(const Rect& r) { return r.right - r.left; }
SInt32 Height(const Rect& r) { return r.bottom - r.top; }

// Moves and resizes a pane to a rectangle in its superview's coordinates, drawing both places.
void PlacePane(LPane& pane, const Rect& frame) {
    const Rect& now = pane.GetFrameInSuper();
    // A rebuild that changes nothing must not redraw, so equal rectangles stop here.
    if (now == frame) return;
    // Moving comes before resizing and leaves the size alone, so the size comparison below holds
    // whether or not this reference follows the move.
    if (now.left != frame.left || now.top != frame.top)
        pane.MoveBy(frame.left - now.left, frame.top - now.top, ERedraw::Yes);
    if (Width(now) != Width(frame) || Height(now) != Height(frame))
        pane.ResizeFrameBy(Width(frame) - Width(now), Height(frame) - Height(now), ERedraw::Yes);
}

// The k-th (from 0) subview of a kind in subview order; null when there are fewer.
template <typename Kind>
Kind* NthSubview(LView& view, size_t k) {
    // Hidden subviews count too. That keeps positions stable between builds, lets ReuseOrMake
    // bring a hidden pane back, and lets HideFrom step past the ones it has just hidden.
    for (LPane* pane : view.GetSubPanes()) {
        if (auto* found = dynamic_cast<Kind*>(pane)) {
            // The count drops only on a match: with k = 1 the first match lowers it to 0 and the
            // second is returned.
            if (k-- == 0) return found;
        }
    }
    return nullptr;
}

// The k-th subview of a kind moved to a frame and shown, or a new one made there.
template <typename Kind, typename Make>
Kind* ReuseOrMake(LView& view, size_t k, const Rect& frame, const Make& make) {
    Kind* pane = NthSubview<Kind>(view, k);
    // The maker must create the pane in this view and at this frame itself, since a new pane is
    // returned without being placed.
    if (pane == nullptr) return make();
    PlacePane(*pane, frame);
    pane->Show();
    return pane;
}

// Hides the subviews of a kind from the k-th on: the last build had more cells or borders.
template <typename Kind>
void HideFrom(LView& view, size_t k) {
    while (Kind* extra = NthSubview<Kind>(view, k++)) extra->Hide();
}

}  // namespace

// ---- FramesetArea ------------------------------------------------------------------------------

FramesetArea::FramesetArea(const Rect& inFrame, LView* inSuperView) : LView(0, inFrame, inSuperView) {
    // No side is bound to the superview, so resizing the outer area leaves this one alone. Resize
    // and PlacePane set its geometry explicitly; a binding would apply the same change twice.
    SetFrameBinding(SBooleanRect{false, false, false, false});
}

void FramesetArea::DrawSelf() {
    // The line runs along the area's outermost pixels. It shows only where the frame's view has
    // been inset by a pixel, which BuildFramesetViews does when it turns the border on.
    if (!mBordered) return;
    Rect frame;
    CalcLocalFrameRect(frame);
    RGBBackColor(&kWhite);
    RGBForeColor(&kAreaLine);
    PenNormal();
    FrameRect(&frame);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

void FramesetArea::GetWidth(bool movingStart, SInt32& minimum, SInt32& current) const {
    GetSize(true, movingStart, minimum, current);
}

void FramesetArea::GetHeight(bool movingStart, SInt32& minimum, SInt32& current) const {
    GetSize(false, movingStart, minimum, current);
}

void FramesetArea::GetSize(bool horizontal, bool movingStart, SInt32& minimum, SInt32& current) const {
    Rect own;
    CalcLocalFrameRect(own);
    current = horizontal ? Width(own) : Height(own);
    // With no nested area on the moving edge, the minimum stays 0, so a cell holding a single
    // frame can be closed completely.
    minimum = 0;
    // A nested cell on the moving edge can give up only its own slack.
    for (LPane* pane : mSubPanes) {
        auto* nested = dynamic_cast<FramesetArea*>(pane);
        // Hidden areas are leftovers of an earlier build, and their old frames must not limit the
        // drag.
        if (nested == nullptr || !nested->IsShownSelf()) continue;
        const Rect& cell = nested->GetFrameInSuper();
        const bool onEdge = horizontal ? (movingStart ? cell.left == own.left : cell.right == own.right)
                                       : (movingStart ? cell.top == own.top : cell.bottom == own.bottom);
        if (!onEdge) continue;
        SInt32 nestedMinimum = 0, nestedCurrent = 0;
        if (horizontal)
            nested->GetWidth(movingStart, nestedMinimum, nestedCurrent);
        else
            nested->GetHeight(movingStart, nestedMinimum, nestedCurrent);
        // The part outside the nested cell is fixed and the nested minimum is added to it. In an
        // area 300 wide, a nested cell 120 wide with a minimum of 40 gives 300 - 120 + 40 = 220.
        // The largest result wins when several cells touch the edge.
        minimum = std::max(minimum, current - nestedCurrent + nestedMinimum);
    }
}

// Only the size changes here, not the area's own position: for a moved left or top edge the caller
// must follow with MoveBy. Callers change one side at a time, as MoveBorder does.
void FramesetArea::Resize(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
    if (top == 0 && left == 0 && bottom == 0 && right == 0) return;
    // The old edges are taken before the frame changes, because the subviews below still lie
    // against them and are matched by exact equality.
    Rect own;
    CalcLocalFrameRect(own);
    if (right != 0 || bottom != 0)
        ResizeFrameBy(right, bottom, ERedraw::Yes);
    else
        ResizeFrameBy(left, top, ERedraw::Yes);
    // Moving the left edge right by 10 arrives as left = -10. The area narrows by 10, subviews
    // away from that edge go 10 to the left inside it, and the caller's MoveBy of +10 then puts
    // them back where they were on the screen.
    const bool shift = left != 0 || top != 0;
    // The loop works on a copy of the list, so moving and resizing panes cannot disturb the
    // iteration.
    for (LPane* pane : std::vector<LPane*>(mSubPanes)) {
        const Rect cell = pane->GetFrameInSuper();
        // A FrameView has no branch here: it is bound on all four sides and so follows the
        // ResizeFrameBy above.
        if (auto* nested = dynamic_cast<FramesetArea*>(pane)) {
            const bool onMovedEdge = (top != 0 && cell.top == own.top) || (left != 0 && cell.left == own.left) ||
                                     (bottom != 0 && cell.bottom == own.bottom) ||
                                     (right != 0 && cell.right == own.right);
            if (onMovedEdge) {
                nested->Resize(top, left, bottom, right);
                // It keeps its far edges on the screen once this area has moved by (left, top);
                // a nested area whose start edge moved with ours moves back to it.
                const SInt32 dx = (left != 0 && cell.left == own.left) ? 0 : left;
                const SInt32 dy = (top != 0 && cell.top == own.top) ? 0 : top;
                if (dx != 0 || dy != 0) nested->MoveBy(dx, dy, ERedraw::Yes);
            } else if (shift) {
                nested->MoveBy(left, top, ERedraw::Yes);
            }
        } else if (auto* border = dynamic_cast<FramesetBorder*>(pane)) {
            // A border across a moved edge stretches; one beside it keeps its place.
            const bool across = border->IsVertical()
                                    ? ((top != 0 && cell.top == own.top) || (bottom != 0 && cell.bottom == own.bottom))
                                    : ((left != 0 && cell.left == own.left) || (right != 0 && cell.right == own.right));
            if (across) {
                // The thickness of a border never changes here, only its length: height for a
                // vertical one, width for a horizontal one.
                const SInt32 grow = border->IsVertical() ? top + bottom : left + right;
                if (border->IsVertical())
                    border->ResizeFrameBy(0, grow, ERedraw::Yes);
                else
                    border->ResizeFrameBy(grow, 0, ERedraw::Yes);
            } else if (shift) {
                border->MoveBy(left, top, ERedraw::Yes);
            }
        }
    }
}

// ---- FramesetBorder ----------------------------------------------------------------------------

FramesetBorder::FramesetBorder(bool vertical, const Rect& inFrame, LView* inSuperView)
    : LView(0, inFrame, inSuperView), mVertical(vertical) {
    SetFrameBinding(SBooleanRect{false, false, false, false});
}

void FramesetBorder::Set(bool vertical, bool resizable, bool drawn, FramesetArea* before, FramesetArea* after) {
    // Rebuilding calls this for reused borders as well, so an unchanged border returns without a
    // redraw.
    if (vertical == mVertical && resizable == mResizable && drawn == mDrawn && before == mBefore && after == mAfter)
        return;
    mVertical = vertical;
    mResizable = resizable;
    mDrawn = drawn;
    mBefore = before;
    mAfter = after;
    LView::Refresh();
}

void FramesetBorder::DrawSelf() {
    Rect r;
    CalcLocalFrameRect(r);
    PenNormal();
    // White is the fallback when the theme brush cannot be set, so the gap is filled either way.
    if (!AppearanceThemes::SetThemePen(kBorderBrush)) RGBForeColor(&kWhite);
    PaintRect(&r);
    RGBForeColor(&kBorderLine);
    if (mDrawn) {
        if (mVertical) {
            MoveTo(r.left, r.top);
            // The right and bottom of a Rect lie just outside it, hence the - 1 to keep the lines
            // on its last pixels.
            LineTo(r.left, r.bottom - 1);
            MoveTo(r.right - 1, r.bottom - 1);
            LineTo(r.right - 1, r.top);
        } else {
            MoveTo(r.left, r.top);
            LineTo(r.right - 1, r.top);
            MoveTo(r.right - 1, r.bottom - 1);
            LineTo(r.left, r.bottom - 1);
        }
    }
    // The grip: three short lines 2 pixels apart across the middle.
    if (mResizable && !mVertical && Height(r) > 5 && Width(r) > 24) {
        const SInt32 h = (r.left + r.right) / 2, v = (r.top + r.bottom) / 2;
        for (SInt32 row : {v - 2, v, v + 2}) {
            // Lines that would touch the edge lines are left out. A border 9 high from top 0 gets
            // rows 2, 4 and 6; one 7 high has its middle at 3 and keeps only row 3, since 1 and 5
            // are too close to the edges.
            if (row <= r.top + 1 || row >= r.bottom - 2) continue;
            MoveTo(h - 5, row);
            LineTo(h + 5, row);
        }
    } else if (mResizable && mVertical && Height(r) > 24 && Width(r) > 5) {
        const SInt32 h = (r.left + r.right) / 2, v = (r.top + r.bottom) / 2;
        for (SInt32 column : {h - 2, h, h + 2}) {
            if (column <= r.left + 1 || column >= r.right - 2) continue;
            MoveTo(column, v - 5);
            LineTo(column, v + 5);
        }
    }
    // Black goes back in as the foreground colour so that later drawing in the port does not
    // inherit the border grey.
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

void FramesetBorder::AdjustMouseSelf(Point, const EventRecord&, RgnHandle) {
    // These are the conditions under which MoveBorder and ClickSelf act, so the resize cursor
    // appears only where a drag can start.
    if (mResizable && mBefore != nullptr && mAfter != nullptr)
        UCursor::Set(mVertical ? kResizeColumnsCursor : kResizeRowsCursor);
    else
        UCursor::SetArrow();
}

SInt32 FramesetBorder::MoveBorder(SInt32 d) {
    if (!mResizable || mBefore == nullptr || mAfter == nullptr || d == 0) return 0;
    SInt32 beforeMinimum = 0, beforeSize = 0, afterMinimum = 0, afterSize = 0;
    if (mVertical) {
        // The neighbour before gives way at its right or bottom edge, the one after at its left or
        // top edge, hence the opposite movingStart values.
        mBefore->GetWidth(false, beforeMinimum, beforeSize);
        mAfter->GetWidth(true, afterMinimum, afterSize);
    } else {
        mBefore->GetHeight(false, beforeMinimum, beforeSize);
        mAfter->GetHeight(true, afterMinimum, afterSize);
    }
    // A negative d shrinks the area before, a positive one the area after. With the area before at
    // 200 and its minimum at 150, d = -80 becomes -50.
    if (beforeSize + d < beforeMinimum) d = beforeMinimum - beforeSize;
    if (afterSize - d < afterMinimum) d = afterSize - afterMinimum;
    // The second limit may have pulled d back below what the first one allows. Then no position
    // suits both neighbours and the border stays.
    if (d == 0 || beforeSize + d < beforeMinimum) return 0;
    if (mVertical) {
        mBefore->Resize(0, 0, 0, d);
        // The area after loses d at its start edge while keeping its corner, so the MoveBy that
        // follows is what opens the room for the border. The total width of the two areas and the
        // border stays the same.
        mAfter->Resize(0, -d, 0, 0);
        mAfter->MoveBy(d, 0, ERedraw::Yes);
        MoveBy(d, 0, ERedraw::Yes);
    } else {
        mBefore->Resize(0, 0, d, 0);
        mAfter->Resize(-d, 0, 0, 0);
        mAfter->MoveBy(0, d, ERedraw::Yes);
        MoveBy(0, d, ERedraw::Yes);
    }
    return d;
}

void FramesetBorder::ClickSelf(const SMouseDownEvent& inMouseDown) {
    if (!mResizable || mBefore == nullptr || mAfter == nullptr) return;
    LWindow* window = GetWindow();
    if (window == nullptr) return;
    // The border moves with the mouse: each step is the distance since the last one.
    Point last = inMouseDown.wherePort;
    // The reference point advances only by what the border really moved. If the mouse goes 30 and
    // the border stops after 10, the remaining 20 is kept, so the border does not turn back until
    // the pointer has returned to it.
    UEventLoop::TrackMouse(*window, inMouseDown.wherePort, [&](Point now) {
        const SInt32 wanted = mVertical ? now.h - last.h : now.v - last.v;
        const SInt32 moved = MoveBorder(wanted);
        if (mVertical)
            last.h += moved;
        else
            last.v += moved;
        // Repainting inside the tracking loop shows the new layout during the drag.
        window->UpdatePort();
    });
}

// ---- FrameView ---------------------------------------------------------------------------------

FrameView::FrameView(BrowserArea& page, LView* inSuperView, const FrameRequest& request)
    : LView(0, Rect{0, 0, 0, 0}, inSuperView), LCommander(&page), mPage(page), mBordered(request.bordered) {
    // Unlike areas and borders, the view is bound on all sides: FramesetArea::Resize relies on
    // this to stretch it with its cell.
    SetFrameBinding(SBooleanRect{true, true, true, true});
    mScroller = std::make_unique<ScrollingArea>(this, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Hide();  // until it has a cell
}

FrameView::~FrameView() {
    mMouse.reset();
    mScroller.reset();
}

void FrameView::SetDocument(Document* document, Node* frame) {
    // The mouse handler holds a reference to the old document, so it goes before the pointer
    // changes. With a null document none is made, and the event methods test for that.
    mMouse.reset();
    mDocument = document;
    mFrame = frame;
    if (mDocument != nullptr) mMouse = std::make_unique<DocumentMouse>(*mDocument);
}

void FrameView::Place(const Rect& frame) {
    PlacePane(*this, frame);
    Show();
}

void FrameView::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (inMessage >= msg_ScrollVertical && inMessage <= msg_ScrollAskHorizontal) {
        auto* scroll = static_cast<ScrollMessage*>(ioParam);
        // Only scroll messages without an owner concern this frame's own bars. The others are
        // dropped here and do not reach the page view either.
        if (scroll != nullptr && scroll->owner == nullptr) ProcessScrollMessage(inMessage, scroll);
        return;
    }
    // The cast matters because the message carries a bare pointer to the broadcaster part, whose
    // address may differ from that of the whole Document.
    if (inMessage == msg_BroadcasterDied && mDocument != nullptr && ioParam == static_cast<LBroadcaster*>(mDocument)) {
        mMouse.reset();
        mDocument = nullptr;
        mFrame = nullptr;
        Hide();
        return;
    }
    // The page's status texts, refused pop-ups and feeds come from its frames as well.
    if (inMessage == msg_DocumentRemoved) {
        if (mMouse) mMouse->Forget();
        return;
    }
    if (inMessage == msg_DocumentStatus || inMessage == msg_DocumentDefaultStatus ||
        inMessage == msg_DocumentStatusText || inMessage == msg_DocumentFormFocus ||
        inMessage == msg_DocumentBlockedPopups || inMessage == msg_DocumentFeeds)
        mPage.ListenToMessage(inMessage, ioParam);
}

Zeph* FrameView::GetOpener() { return nullptr; }
// This is the page's main document, not the child document shown in this frame.
Document* FrameView::GetMainDocument() { return mPage.GetMainDocument(); }
short FrameView::GetFontSize() { return mPage.GetFontSize(); }
float FrameView::GetFontScalingFactor() { return mPage.GetFontScalingFactor(); }
bool FrameView::IsViewActive() { return mPage.IsViewActive(); }
int FrameView::CountWindowTabs() { return mPage.CountWindowTabs(); }
void FrameView::RemoveDelayedURL() { mPage.RemoveDelayedURL(); }

void FrameView::AddErrorDocument(long id, const char* url) { mPage.AddErrorDocument(id, url); }

void FrameView::AddError(long id, unsigned char kind, short line, short column, short tag, short attribute, short code,
                         const char* text, long textLength) {
    mPage.AddError(id, kind, line, column, tag, attribute, code, text, textLength);
}

void FrameView::RemoveErrorDocument(long id) { mPage.RemoveErrorDocument(id); }

void FrameView::UpdateErrorReport() { mPage.UpdateErrorReport(); }

void FrameView::SetScriptError(bool runtime, bool error, long column, long line, const std::string& message,
                               const std::string& source, long documentID) {
    mPage.SetScriptError(runtime, error, column, line, message, source, documentID);
}

void FrameView::GetViewSize(SInt32& width, SInt32& height) {
    const Rect content = GetContentRect();
    width = Width(content);
    height = Height(content);
    // Asking for the size has a side effect: the width handed out is remembered as the one the
    // layout used, and SetScrollbars compares against it later.
    mLaidOutWidth = width;
}

Rect FrameView::GetContentRect() const { return PageViewTools::ContentRect(*mScroller); }

void FrameView::GetScrollPosition(SInt32& outH, SInt32& outV) const {
    int32_t h = 0, v = 0;
    if (mDocument != nullptr) mDocument->GetScrollPosition(h, v);
    outH = h;
    outV = v;
}

void FrameView::SetScrollbars() {
    Rect frame;
    CalcLocalFrameRect(frame);
    SInt32 docW = 0, docH = 0;
    if (mDocument != nullptr) mDocument->GetDocumentSize(docW, docH);
    // As used below, 0 means no scrolling, 1 a vertical bar at all times, and 2 bars as needed,
    // which also serves when there is no document.
    const SInt32 scrolling = mDocument != nullptr ? mDocument->GetScrollingMode() : 2;
    SInt32 h = 0, v = 0;
    GetScrollPosition(h, v);
    mScroller->SetFrame(frame.left, frame.top, Width(frame), Height(frame));
    // A frame that never scrolls shows no bars and stays at its top-left.
    if (scrolling == 0) {
        mScroller->SetScroller(0, 0, 0, 0);
    } else {
        mScroller->SetVerticalAlways(scrolling == 1);
        mScroller->SetScroller(docW, docH, h, v);
        // In mode 2 the vertical bar is first tried without being forced, and fixed only if the
        // document needs it. The next call starts again, so a shorter document can lose its bar.
        if (scrolling == 2 && mScroller->HasVerticalBar()) mScroller->SetVerticalAlways(true);
    }
    const Rect content = GetContentRect();
    // A direction without a bar returns to 0; otherwise the position is held within the document.
    // At a height of 1000 with 400 visible, v = 700 becomes 600. The inner max keeps the upper
    // limit from going below 0, which std::clamp requires.
    const SInt32 newH =
        mScroller->HasHorizontalBar() ? std::clamp<SInt32>(h, 0, std::max<SInt32>(0, docW - Width(content))) : 0;
    const SInt32 newV =
        mScroller->HasVerticalBar() ? std::clamp<SInt32>(v, 0, std::max<SInt32>(0, docH - Height(content))) : 0;
    if ((newH != h || newV != v) && mDocument != nullptr) {
        mDocument->SetScrollPosition(newH, newV);
        mScroller->AdjustScrollers(newH, newV, false);
    }
    // A bar that appears or goes changes the text width: laid out at 300, a page beside a 15 pixel
    // bar has 285 left and must reflow. A value of -1 means no width has been asked for yet, so
    // there is no layout to redo.
    if (mDocument != nullptr && mLaidOutWidth >= 0 && mLaidOutWidth != Width(content)) {
        // The new width is stored before the reflow, so if that comes back here through Refresh,
        // the widths agree and no second reflow starts.
        mLaidOutWidth = Width(content);
        mDocument->Reflow(false, false);
    }
}

void FrameView::ScrollBoxIntoView(const Rect& inBox) {
    SInt32 h = 0, v = 0, to = 0;
    GetScrollPosition(h, v);
    // Only the vertical position is adjusted; the horizontal one is passed on unchanged.
    if (PageViewTools::ScrollToShow(inBox, Height(GetContentRect()), v, to)) ScrollTo(h, to);
}

void FrameView::ScrollTo(SInt32 h, SInt32 v) {
    if (mDocument == nullptr || mDocument->GetScrollingMode() == 0) return;
    SInt32 oldH = 0, oldV = 0;
    // When MovePage reports false, the view is not invalidated and the document gets no scroll
    // notice.
    if (!PageViewTools::MovePage(*mDocument, *mScroller, GetContentRect(), h, v, oldH, oldV)) return;
    InvalidateView(nullptr, false);
    mDocument->PageScrolled();
}

void FrameView::ProcessScrollMessage(MessageT message, ScrollMessage* data) {
    SInt32 h = 0, v = 0;
    GetScrollPosition(h, v);
    // Scrolling goes through ScrollTo, so a frame in mode 0 refuses bar messages just as it
    // refuses other requests.
    PageViewTools::AnswerScrollMessage(
        message, *data, h, v, [this](SInt32 x, SInt32 y) { ScrollTo(x, y); },
        [this](SInt32& x, SInt32& y) { GetScrollPosition(x, y); });
}

void FrameView::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    LView::ResizeFrameBy(inWidthDelta, inHeightDelta, inRefresh);
    // The bars are fitted after the base call because they are measured from the new frame.
    SetScrollbars();
    if (mDocument != nullptr && inWidthDelta != 0) mDocument->Reflow(false, false);
}

void FrameView::Refresh() {
    // The document's size may have changed, so bars and scroll position are brought up to date
    // before the redraw is requested.
    SetScrollbars();
    LView::Refresh();
}

void FrameView::InvalidateView(const Rect* viewRect, bool updateNow) {
    PageViewTools::InvalidateContent(*this, GetContentRect(), viewRect, updateNow);
}

void FrameView::DrawSelf() {
    GrafPort* port = GetMacPort();
    if (port == nullptr) return;
    const Region marked = Intersect(port->clipRgn, Region(GetContentRect()));
    if (!marked.IsEmpty()) {
        const Rect area = marked.Bounds();
        // The saved clip comes back at the end of this block. Inside it the page cannot paint over
        // the scroll bars; after it they are drawn with the original clip, even when no page
        // content needed drawing.
        StClipRgnState clip;
        port->clipRgn = Intersect(port->clipRgn, Region(area));
        RGBForeColor(&Preferences::sHTMLBGCol);
        PaintRect(&area);
        const RGBColor black{0, 0, 0};
        RGBForeColor(&black);
        if (Node* root = mDocument != nullptr ? mDocument->GetRootNode() : nullptr) {
            Rect update = area;
            NodePainter::Draw(root, update);
        }
        if (mDocument != nullptr) mDocument->DrawAnchorBar();
    }
    mScroller->DrawSelf();
}

void FrameView::ClickSelf(const SMouseDownEvent& inMouseDown) {
    // A click puts the keys into this frame.
    if (!IsTarget()) SwitchTarget(this);
    const Rect content = GetContentRect();
    if (mMouse == nullptr || !::PtInRect(inMouseDown.whereLocal, &content)) return;
    mMouse->Click(inMouseDown);
}

void FrameView::AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle) {
    Point local = inPortPt;
    PortToLocalPoint(local);
    const Rect content = GetContentRect();
    if (mMouse == nullptr || !::PtInRect(local, &content)) {
        // Over the scroll bars the pointer has left the page although it is still in the view, so
        // the document's mouse state is told.
        if (mMouse) mMouse->MouseLeave();
        UCursor::SetArrow();
        return;
    }
    mMouse->AdjustCursor(local, inEvent);
}

void FrameView::MouseLeave() {
    if (mMouse) mMouse->MouseLeave();
}

bool FrameView::WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV) {
    // As the page view's wheel: a frame with nothing to do leaves it to the views around it.
    Point local = inPortPt;
    PortToLocalPoint(local);
    const Rect content = GetContentRect();
    bool taken = false;
    for (const bool vertical : {true, false}) {
        const SInt32 delta = vertical ? inDeltaV : inDeltaH;
        // The two directions are judged separately, so one may scroll here while the other is
        // ignored. The event counts as taken if either did.
        if (delta == 0 || !PageViewTools::CanScroll(mDocument, *mScroller, content, local, vertical)) continue;
        PageViewTools::ScrollWheel(mDocument, mMouse.get(), *mScroller, content, local, delta, vertical,
                                   [this](SInt32& h, SInt32& v) { GetScrollPosition(h, v); });
        taken = true;
    }
    return taken;
}

bool FrameView::HandleKeyPress(const EventRecord& inKeyEvent) {
    // As the page view: the frame's page hears a key it had itself, after the key's action.
    Document* page = IsTarget() ? mDocument : nullptr;
    bool handled = mDocument != nullptr && PageViewTools::HandlePageKey(*mDocument, inKeyEvent);
    // The page has the first chance at the key, then scrolling, and last the commander chain.
    if (!handled) {
        SInt32 h = 0, v = 0;
        GetScrollPosition(h, v);
        const bool scrolls = mScroller->HasHorizontalBar() || mScroller->HasVerticalBar();
        if (ScrollingArea::ScrollKeyTarget(inKeyEvent, GetContentRect(), scrolls, h, v)) {
            ScrollTo(h, v);
            handled = true;
        }
    }
    if (page != nullptr && page == mDocument) page->DispatchKeyDown(inKeyEvent);
    return handled || LCommander::HandleKeyPress(inKeyEvent);
}

// ---- Building ----------------------------------------------------------------------------------

void BuildFramesetViews(LView& view, const Rect& own, Node* frameset, const PrefsDisplay& display,
                        const Rect& pageFrame, long depth, const std::function<FrameView*(Node*)>& frameView) {
    FramesetGeometry geometry;
    // Cells and borders come back measured from a corner at 0, 0, so they are shifted by the
    // origin of own before use.
    geometry.Layout(frameset, Width(own), Height(own), display.mFrameBorders != 0);

    std::vector<FramesetArea*> areas;
    for (size_t k = 0; k < geometry.cells.size(); ++k) {
        const FramesetGeometry::Cell& cell = geometry.cells[k];
        Rect frame = cell.frame;
        OffsetRect(&frame, own.left, own.top);
        FramesetArea* area = ReuseOrMake<FramesetArea>(view, k, frame, [&] { return new FramesetArea(frame, &view); });
        area->SetFrameset(frameset);
        // A reused area may still carry the border of its last frame; it is set again below only
        // for a bordered one.
        area->SetBordered(false);
        // An area is stored even for a cell that stays empty, since the borders below look up
        // their neighbours by cell index.
        areas.push_back(area);
        if (cell.node == nullptr) continue;
        if (cell.node->GetTag() == kTagFrameset) {
            // The page view's rectangle, seen from inside the cell.
            Rect bounds, inner = pageFrame;
            area->CalcLocalFrameRect(bounds);
            // With a cell starting at 200 and its own coordinates at 0, a page edge at 0 becomes
            // -200 inside it. The edge comparisons further down therefore match only cells that
            // really touch the page's edge.
            OffsetRect(&inner, bounds.left - frame.left, bounds.top - frame.top);
            BuildFramesetViews(*area, bounds, cell.node, display, inner, depth + 1, frameView);
            continue;
        }
        FrameView* child = frameView(cell.node);
        if (child == nullptr) continue;
        // Areas are reused by position, so a frame may find itself in a different area from last
        // time and has to change superview.
        if (child->GetSuperView() != area) child->PutInside(area);
        // A bordered frame at the window's edge gives up its outer line there.
        Rect place = frame;
        if (child->IsBordered()) {
            // For a bordered frame this pixel cancels the inset below. A cell from 0 to 300 at the
            // top of a taller page goes to -1 and then back to 0, covering the area's line there,
            // while its bottom ends at 299 and leaves the line visible.
            if (place.top == pageFrame.top) --place.top;
            if (place.bottom == pageFrame.bottom) ++place.bottom;
        }
        // Inside nested framesets the left and right page edges get the same extra pixel, here for
        // unbordered frames too.
        if (depth >= 2) {
            if (place.left == pageFrame.left) --place.left;
            if (place.right == pageFrame.right) ++place.right;
        }
        OffsetRect(&place, -frame.left, -frame.top);
        if (child->IsBordered()) {
            InsetRect(&place, 1, 1);
            area->SetBordered(true);
        }
        Rect local;
        area->CalcLocalFrameRect(local);
        // The rectangle was made relative to the cell's corner above; adding the area's local
        // origin gives the superview coordinates Place expects.
        OffsetRect(&place, local.left, local.top);
        child->Place(place);
    }
    HideFrom<FramesetArea>(view, geometry.cells.size());

    for (size_t k = 0; k < geometry.borders.size(); ++k) {
        const FramesetGeometry::Border& gap = geometry.borders[k];
        Rect frame = gap.frame;
        OffsetRect(&frame, own.left, own.top);
        FramesetBorder* border =
            ReuseOrMake<FramesetBorder>(view, k, frame, [&] { return new FramesetBorder(gap.vertical, frame, &view); });
        // A negative index means no neighbour on that side. The border then gets null there and
        // cannot be dragged.
        border->Set(gap.vertical, gap.resizable, gap.drawn, gap.before >= 0 ? areas[size_t(gap.before)] : nullptr,
                    gap.after >= 0 ? areas[size_t(gap.after)] : nullptr);
    }
    HideFrom<FramesetBorder>(view, geometry.borders.size());
}
