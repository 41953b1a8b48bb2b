/*
 * Keeps a tree of owned panes and converts between port points and points of a scrolled image.
 * Drawing, activation and resizing reach the view itself first and then its subpanes, bottom to
 * top. Clicks go to the topmost subpane hit, and the view's own handling runs when there is none.
 * Scrolling shifts pixels already drawn and leaves the rest to the window's next update. The list
 * and each subpane's mSuperView must change together, which AddSubPane and RemoveSubPane do.
 */
#include "platform/views/LView.h"

#include <algorithm>

#include "platform/graphics/QuickDraw.h"
#include "platform/views/LWindow.h"
#include "platform/views/UPortScroll.h"

LView::LView() = default;

LView::LView(PaneIDT inID, const Rect& inFrame, LView* inSuperView) : LPane(inID, inFrame, inSuperView) {
    mImageSize = SDimension32{inFrame.right - inFrame.left, inFrame.bottom - inFrame.top};
}

LView::~LView() {
    // Each subpane takes itself out of the list as it goes.
    while (!mSubPanes.empty()) delete mSubPanes.back();
}

void LView::AddSubPane(LPane* inSub) {
    // A pane listed twice would be drawn twice and its second entry would dangle after deletion.
    // The pane is not taken out of an earlier superview here, so that has to happen first.
    if (!inSub || std::find(mSubPanes.begin(), mSubPanes.end(), inSub) != mSubPanes.end()) return;
    mSubPanes.push_back(inSub);
    inSub->mSuperView = this;
}

void LView::RemoveSubPane(LPane* inSub) {
    auto it = std::find(mSubPanes.begin(), mSubPanes.end(), inSub);
    // A pane that is not in this list keeps its mSuperView.
    if (it == mSubPanes.end()) return;
    // The window must not keep a pane that leaves it as the one under the mouse.
    if (LWindow* window = GetWindow()) window->ForgetPane(inSub);
    mSubPanes.erase(it);
    inSub->mSuperView = nullptr;
}

// When several panes share an ID, the first one met wins, going from the bottom subpane up and
// into each view before the next.
LPane* LView::FindPaneByID(PaneIDT inID) {
    if (mPaneID == inID) return this;
    for (LPane* sub : mSubPanes) {
        if (sub->GetPaneID() == inID) return sub;
        if (auto* view = dynamic_cast<LView*>(sub)) {
            if (LPane* found = view->FindPaneByID(inID)) return found;
        }
    }
    return nullptr;
}

LPane* LView::FindSubPaneHitBy(SInt32 inHorizPort, SInt32 inVertPort) const {
    for (auto it = mSubPanes.rbegin(); it != mSubPanes.rend(); ++it) {
        if ((*it)->IsVisible() && (*it)->PointIsInFrame(inHorizPort, inVertPort)) return *it;
    }
    return nullptr;
}

// The view's own frame is not tested: a point that hits no subpane returns this view, even when it
// lies outside.
LPane* LView::FindDeepSubPaneContaining(SInt32 inHorizPort, SInt32 inVertPort) {
    LPane* hit = FindSubPaneHitBy(inHorizPort, inVertPort);
    if (!hit) return this;
    if (auto* view = dynamic_cast<LView*>(hit)) return view->FindDeepSubPaneContaining(inHorizPort, inVertPort);
    return hit;
}

void LView::ResizeImageTo(SInt32 inWidth, SInt32 inHeight, ERedraw inRefresh) {
    mImageSize = SDimension32{inWidth, inHeight};
    RefreshIf(inRefresh);
}

void LView::ScrollImageTo(SInt32 inLeftLocation, SInt32 inTopLocation, ERedraw inRefresh) {
    const SInt32 dh = inLeftLocation - mScrollPosition.h, dv = inTopLocation - mScrollPosition.v;
    // The new position is not limited to the image size; callers choose the range.
    if (dh == 0 && dv == 0) return;
    // Stored before the pixels move, and also with ERedraw::No, when nothing on the screen changes
    // until something else redraws it.
    mScrollPosition = SPoint32{inLeftLocation, inTopLocation};
    if (inRefresh == ERedraw::Yes) {
        ScrollBits(dh, dv);
    }
}

void LView::ScrollImageBy(SInt32 inLeftDelta, SInt32 inTopDelta, ERedraw inRefresh) {
    ScrollImageTo(mScrollPosition.h + inLeftDelta, mScrollPosition.v + inTopDelta, inRefresh);
}

void LView::ScrollBits(SInt32 inLeftDelta, SInt32 inTopDelta) {
    LWindow* window = GetWindow();
    GrafPort* port = GetMacPort();
    if (!window || !port || !IsVisible()) return;
    ScrollPortArea(*window, *port, CalcRevealedRect(), inLeftDelta, inTopDelta);
}

void ScrollPortArea(LWindow& window, GrafPort& port, const Rect& portArea, SInt32 leftDelta, SInt32 topDelta) {
    StPortSaver saver;
    SetPort(&port);
    const Rect portRect = port.PortRect();
    // With the origin at (0, 0), portArea can be used as it is, in port coordinates. The clip
    // keeps the shift inside that area; origin and clip are put back afterwards.
    port.SetOrigin(0, 0);
    const Region savedClip = port.clipRgn;
    port.clipRgn.SetRect(portArea);
    Region uncovered;
    Rect area = portArea;
    // Pixels move against the scroll, hence the minus signs. With topDelta 48 and an area from 0
    // to 200, rows 48 to 200 move to 0 to 152, and rows 152 to 200 are uncovered.
    ScrollRect(&area, -leftDelta, -topDelta, &uncovered);
    port.clipRgn = savedClip;
    port.SetOrigin(portRect.left, portRect.top);
    // Marks already waiting move with the pixels: where they were now shows moved, drawn pixels.
    Region pending = Intersect(window.GetUpdateRegion(), Region(portArea));
    window.ValidPortRect(portArea);
    if (!pending.IsEmpty()) {
        // With topDelta 48, a mark on rows 60 to 80 moves to rows 12 to 32. Whatever leaves
        // portArea is dropped.
        pending.Offset(-leftDelta, -topDelta);
        window.InvalPortRgn(Intersect(pending, Region(portArea)));
    }
    // Added after ValidPortRect, which would otherwise clear it again.
    window.InvalPortRgn(uncovered);
}

// The left and top tests come last, so a rectangle larger than the frame shows its left and top
// edges. For a frame 100 wide at position 0, a rectangle from 150 to 180 scrolls to 80; one from
// 150 to 300 first gives 200, then 150.
bool LView::ScrollToPanel(const Rect& inLocalRect, ERedraw inRefresh) {
    SDimension32 size;
    GetFrameSize(size);
    SInt32 left = mScrollPosition.h, top = mScrollPosition.v;
    if (inLocalRect.right > left + size.width) left = inLocalRect.right - size.width;
    if (inLocalRect.left < left) left = inLocalRect.left;
    if (inLocalRect.bottom > top + size.height) top = inLocalRect.bottom - size.height;
    if (inLocalRect.top < top) top = inLocalRect.top;
    if (left == mScrollPosition.h && top == mScrollPosition.v) return false;
    ScrollImageTo(left, top, inRefresh);
    return true;
}

// With the frame's left side at port 20 and a scroll position of 100, port 25 becomes local 105.
// LocalToPortPoint does the reverse.
void LView::PortToLocalPoint(Point& ioPoint) const {
    Rect frame;
    CalcPortFrameRect(frame);
    ioPoint.h += mScrollPosition.h - frame.left;
    ioPoint.v += mScrollPosition.v - frame.top;
}

void LView::LocalToPortPoint(Point& ioPoint) const {
    Rect frame;
    CalcPortFrameRect(frame);
    ioPoint.h += frame.left - mScrollPosition.h;
    ioPoint.v += frame.top - mScrollPosition.v;
}

void LView::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    LPane::ResizeFrameBy(inWidthDelta, inHeightDelta, inRefresh);
    // Copy: a subpane may take itself out while it adapts.
    const std::vector<LPane*> subs = mSubPanes;
    for (LPane* sub : subs) sub->AdaptToSuperFrameSize(inWidthDelta, inHeightDelta, inRefresh);
}

void LView::Draw(RgnHandle inSuperDrawRgn) {
    if (!DrawIfRevealed(inSuperDrawRgn)) return;
    const std::vector<LPane*> subs = mSubPanes;
    // The same region suits every level, because it is in port coordinates. A hidden view returned
    // above, so its subpanes are skipped too.
    for (LPane* sub : subs) sub->Draw(inSuperDrawRgn);
}

void LView::Click(SMouseDownEvent& inMouseDown) {
    if (LPane* sub = FindSubPaneHitBy(inMouseDown.wherePort.h, inMouseDown.wherePort.v)) {
        sub->Click(inMouseDown);
        return;
    }
    LPane::Click(inMouseDown);
}

void LView::Activate() {
    LPane::Activate();
    // The loop runs over a copy because a change to mSubPanes would invalidate its iterators. A
    // subpane must not be deleted meanwhile, since the copy would still point to it.
    const std::vector<LPane*> subs = mSubPanes;
    for (LPane* sub : subs) sub->Activate();
}

void LView::Deactivate() {
    LPane::Deactivate();
    const std::vector<LPane*> subs = mSubPanes;
    for (LPane* sub : subs) sub->Deactivate();
}
