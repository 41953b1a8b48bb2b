/*
 * Places a rectangular pane inside a chain of superviews and gives it drawing, clicks and its
 * visible, enabled and active states. The frame is kept in the superview's local coordinates, and
 * port positions are worked out afresh through the superview at each call. Refreshing only reports
 * the revealed part of the pane to the window at the top of the chain. Drawing first focuses the
 * port on the pane, then runs the attachments, then DrawSelf; clicks take the same route through
 * attachments to ClickSelf.
 */
#include "platform/views/LPane.h"

#include "platform/graphics/QuickDraw.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "platform/views/UCursor.h"

LPane::LPane() = default;

LPane::LPane(PaneIDT inID, const Rect& inFrame, LView* inSuperView) : mPaneID(inID), mFrame(inFrame) {
    if (inSuperView) PutInside(inSuperView);
}

LPane::~LPane() {
    if (mSuperView) mSuperView->RemoveSubPane(this);
}

// The first Refresh covers the old place and must come before the pane leaves its superview; the
// second covers the new one. Under an active view mActive is set directly, so ActivateSelf does
// not run here.
void LPane::PutInside(LView* inView, bool) {
    if (mSuperView == inView) return;
    Refresh();
    if (mSuperView) mSuperView->RemoveSubPane(this);
    if (inView) inView->AddSubPane(this);  // sets mSuperView
    if (mSuperView && mSuperView->IsActive()) mActive = true;
    Refresh();
}

LWindow* LPane::GetWindow() const {
    const LPane* p = this;
    while (p->mSuperView) p = p->mSuperView;
    // Null when the topmost pane is not a window, as in a view tree that is not yet attached to
    // one.
    return dynamic_cast<LWindow*>(const_cast<LPane*>(p));
}

GrafPort* LPane::GetMacPort() const {
    LWindow* w = GetWindow();
    return w ? w->GetWindowPort() : nullptr;
}

void LPane::GetFrameSize(SDimension32& outSize) const {
    outSize.width = mFrame.right - mFrame.left;
    outSize.height = mFrame.bottom - mFrame.top;
}

void LPane::GetFrameLocation(SPoint32& outLocation) const {
    Rect r;
    CalcPortFrameRect(r);
    outLocation = SPoint32{r.left, r.top};
}

bool LPane::CalcPortFrameRect(Rect& outRect) const {
    Point tl{mFrame.top, mFrame.left};
    if (mSuperView) mSuperView->LocalToPortPoint(tl);
    // Only the top-left corner is converted; the size is carried over. A frame 50 wide and 20 high
    // whose corner maps to h 220, v 110 gives left 220, top 110, right 270, bottom 130. The
    // rectangle is filled in even when the result is false for an empty frame.
    outRect = Rect{tl.v, tl.h, tl.v + (mFrame.bottom - mFrame.top), tl.h + (mFrame.right - mFrame.left)};
    return !EmptyRect(&outRect);
}

bool LPane::CalcLocalFrameRect(Rect& outRect) const {
    Rect port;
    CalcPortFrameRect(port);
    Point tl{port.top, port.left}, br{port.bottom, port.right};
    PortToLocalPoint(tl);
    PortToLocalPoint(br);
    outRect = Rect{tl.v, tl.h, br.v, br.h};
    return !EmptyRect(&outRect);
}

Rect LPane::CalcRevealedRect() const {
    Rect r;
    CalcPortFrameRect(r);
    if (mSuperView) {
        const Rect above = mSuperView->CalcRevealedRect();
        // Clipped by each superview in turn, so a pane scrolled out of any of them ends up empty.
        SectRect(&r, &above, &r);
    }
    return r;
}

void LPane::RefreshIf(ERedraw inRefresh) {
    if (inRefresh == ERedraw::Yes) Refresh();
}

// Refreshed before and after: the first covers the area given up when shrinking, the second the
// area gained when growing.
void LPane::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    RefreshIf(inRefresh);
    mFrame.right += inWidthDelta;
    mFrame.bottom += inHeightDelta;
    RefreshIf(inRefresh);
}

void LPane::ResizeFrameTo(SInt32 inWidth, SInt32 inHeight, ERedraw inRefresh) {
    SDimension32 size;
    GetFrameSize(size);
    ResizeFrameBy(inWidth - size.width, inHeight - size.height, inRefresh);
}

void LPane::MoveBy(SInt32 inHorizDelta, SInt32 inVertDelta, ERedraw inRefresh) {
    RefreshIf(inRefresh);
    OffsetRect(&mFrame, inHorizDelta, inVertDelta);
    RefreshIf(inRefresh);
}

void LPane::PlaceInSuperImageAt(SInt32 inHoriz, SInt32 inVert, ERedraw inRefresh) {
    MoveBy(inHoriz - mFrame.left, inVert - mFrame.top, inRefresh);
}

void LPane::AdaptToSuperFrameSize(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    // A side bound to the superview moves with it; a pane bound on both sides stretches.
    SInt32 moveH = 0, moveV = 0, growH = 0, growV = 0;
    // With a width change of 30, a pane bound left and right grows by 30, one bound only on the
    // right moves by 30, and one not bound on the right stays as it is.
    if (mFrameBinding.right) {
        if (mFrameBinding.left)
            growH = inWidthDelta;
        else
            moveH = inWidthDelta;
    }
    if (mFrameBinding.bottom) {
        if (mFrameBinding.top)
            growV = inHeightDelta;
        else
            moveV = inHeightDelta;
    }
    if (growH || growV) ResizeFrameBy(growH, growV, inRefresh);
    if (moveH || moveV) MoveBy(moveH, moveV, inRefresh);
}

void LPane::PortToLocalPoint(Point& ioPoint) const {
    if (mSuperView) mSuperView->PortToLocalPoint(ioPoint);
}

void LPane::LocalToPortPoint(Point& ioPoint) const {
    if (mSuperView) mSuperView->LocalToPortPoint(ioPoint);
}

bool LPane::Contains(SInt32 inHorizPort, SInt32 inVertPort) const {
    Rect r;
    CalcPortFrameRect(r);
    return PtInRect(Point{inVertPort, inHorizPort}, &r);
}

bool LPane::PointIsInFrame(SInt32 inHorizPort, SInt32 inVertPort) const { return Contains(inHorizPort, inVertPort); }

void LPane::Show() {
    if (mVisible) return;
    mVisible = true;
    ShowSelf();
    Refresh();
}

void LPane::Hide() {
    if (!mVisible) return;
    // Must precede clearing mVisible, since Refresh ignores a hidden pane; Show sets the flag
    // first for the same reason.
    Refresh();
    mVisible = false;
    HideSelf();
}

bool LPane::IsVisible() const { return mVisible && (!mSuperView || mSuperView->IsVisible()); }

void LPane::Enable() {
    if (mEnabled) return;
    mEnabled = true;
    EnableSelf();
}

void LPane::Disable() {
    if (!mEnabled) return;
    mEnabled = false;
    DisableSelf();
}

bool LPane::IsEnabled() const { return mEnabled && (!mSuperView || mSuperView->IsEnabled()); }

void LPane::Activate() {
    if (mActive) return;
    mActive = true;
    ActivateSelf();
}

void LPane::Deactivate() {
    if (!mActive) return;
    mActive = false;
    DeactivateSelf();
}

void LPane::Refresh() {
    LWindow* w = GetWindow();
    if (!w || !IsVisible()) return;
    w->InvalPortRect(CalcRevealedRect());
}

bool LPane::FocusDraw() {
    GrafPort* port = GetMacPort();
    if (!port) return false;
    SetPort(port);
    // Local coordinates: port point (0, 0) is local point PortToLocal(0, 0).
    Point origin{0, 0};
    PortToLocalPoint(origin);
    // If port point (0, 0) is local v 40, the origin becomes 40 and a revealed top of 10 in the
    // port becomes 50 in the clip.
    port->SetOrigin(origin.h, origin.v);
    Rect revealed = CalcRevealedRect();
    OffsetRect(&revealed, origin.h, origin.v);
    port->clipRgn.SetRect(revealed);
    return true;
}

void LPane::Draw(RgnHandle inSuperDrawRgn) { DrawIfRevealed(inSuperDrawRgn); }

// A null region means no limit. The result tells whether the pane is revealed, not whether
// DrawSelf ran.
bool LPane::DrawIfRevealed(RgnHandle inSuperDrawRgn) {
    if (!IsVisible()) return false;
    const Rect revealed = CalcRevealedRect();
    if (EmptyRect(&revealed) || (inSuperDrawRgn && !inSuperDrawRgn->Intersects(revealed))) return false;
    // Revealed but without a port: nothing to draw into here, yet a view's subpanes still try.
    if (!FocusDraw()) return true;
    if (inSuperDrawRgn) {
        GrafPort* port = GetMacPort();
        // A copy is shifted to the origin FocusDraw has just set, leaving the caller's region
        // unchanged for other panes.
        Region clip = *inSuperDrawRgn;
        clip.Offset(port->PortRect().left, port->PortRect().top);
        port->clipRgn = Intersect(port->clipRgn, clip);
    }
    // Attachments (an erase behind the pane, say) run first and may draw in its place.
    Rect frame;
    if (CalcLocalFrameRect(frame) && !ExecuteAttachments(msg_DrawOrPrint, &frame)) return true;
    DrawSelf();
    return true;
}

void LPane::DrawSelf() {}

void LPane::Click(SMouseDownEvent& inMouseDown) {
    if (!IsEnabled()) return;
    // Set before the attachments run, so they and ClickSelf both find the local point filled in.
    inMouseDown.whereLocal = inMouseDown.wherePort;
    PortToLocalPoint(inMouseDown.whereLocal);
    if (ExecuteAttachments(msg_Click, &inMouseDown)) ClickSelf(inMouseDown);
}

void LPane::ClickSelf(const SMouseDownEvent&) {}

bool LPane::WheelMoved(Point, SInt32, SInt32) { return false; }

void LPane::AdjustMouseSelf(Point, const EventRecord&, RgnHandle) { UCursor::SetArrow(); }

void LPane::MouseEnter(Point, const EventRecord&) {}
void LPane::MouseLeave() {}
void LPane::MouseWithin(Point, const EventRecord&) {}
