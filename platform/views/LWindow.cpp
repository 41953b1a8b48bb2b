/*
 * Ties a tree of panes to one display window and steers events to the right window and pane.
 * sWindows is the front-to-back order that hit testing, updating and IsFront read, while
 * AllWindows lists each window from construction to destruction for lookup by display window.
 * Drawing is deferred: marks collect in mUpdateRgn until UpdatePort takes them, erases that area,
 * draws the panes and presents the result. Select and LeaveWindowList keep activation in step with
 * the front of the list.
 */
#include "platform/views/LWindow.h"

#include <algorithm>

#include "platform/display/Display.h"
#include "platform/framework/LApplication.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/views/UCursor.h"
#include "platform/views/UHelpTag.h"

std::vector<LWindow*> LWindow::sWindows;

namespace {

// Every window object, shown or not, by display window.
std::vector<LWindow*>& AllWindows() {
    // Made on first use, so it is ready even for a window constructed during static
    // initialization.
    static std::vector<LWindow*> all;
    return all;
}

}  // namespace

// The frame starts at (0, 0), whatever the place on the screen, because a window's frame is in
// port coordinates. Without a super commander, the top commander takes that role.
LWindow::LWindow(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes, LCommander* inSuperCommander)
    : LView(PaneIDT_Unspecified, Rect{0, 0, inBounds.bottom - inBounds.top, inBounds.right - inBounds.left}),
      LCommander(inSuperCommander ? inSuperCommander : LCommander::GetTopCommander()),
      mAttributes(inAttributes),
      mTitle(inTitle) {
    // A new window stays out of sWindows until it is brought forward, which Show does through
    // Select.
    mVisible = false;
    mDisplayWindow = GetDisplay().CreateWindow(inBounds, inTitle);
    AllWindows().push_back(this);
    // Everything needs drawing once.
    mUpdateRgn.SetRect(mFrame);
}

LWindow::~LWindow() {
    // Panes go first (their destructors may still refresh through the window).
    while (!mSubPanes.empty()) delete mSubPanes.back();
    LeaveWindowList([this] {
        AllWindows().erase(std::remove(AllWindows().begin(), AllWindows().end(), this), AllWindows().end());
        // Has to come before DestroyWindow: the port is looked up through the display window, and
        // the current port must not be left pointing at one that is gone.
        if (GetPort() == GetWindowPort()) SetPort(nullptr);
        GetDisplay().DestroyWindow(mDisplayWindow);
    });
}

// Takes the window out of the list, runs inThen, then selects the next window if this one was in
// front. Hide uses inThen to deactivate itself before the next window activates, and the
// destructor uses it to destroy the display window first.
template <typename Then>
void LWindow::LeaveWindowList(Then inThen) {
    // Read before the erase, after which IsFront would be false.
    const bool wasFront = IsFront();
    sWindows.erase(std::remove(sWindows.begin(), sWindows.end(), this), sWindows.end());
    inThen();
    if (wasFront && !sWindows.empty()) sWindows.front()->Select();
}

GrafPort* LWindow::GetWindowPort() const { return GetDisplay().WindowPort(mDisplayWindow); }

void LWindow::SetDescriptor(const std::string& inTitle) {
    mTitle = inTitle;
    GetDisplay().SetWindowTitle(mDisplayWindow, inTitle);
}

Rect LWindow::GetGlobalBounds() const { return GetDisplay().WindowBounds(mDisplayWindow); }

void LWindow::DoSetBounds(const Rect& inBounds) {
    // The old bounds are needed for the size change, so they are read before the new ones are set.
    // Going from 300 to 340 wide gives dw 40. A plain move gives 0 for both and marks nothing for
    // drawing.
    const Rect old = GetGlobalBounds();
    const SInt32 dw = (inBounds.right - inBounds.left) - (old.right - old.left);
    const SInt32 dh = (inBounds.bottom - inBounds.top) - (old.bottom - old.top);
    GetDisplay().SetWindowBounds(mDisplayWindow, inBounds);
    if (dw || dh) {
        // No refresh is asked for, since the whole frame is marked just below.
        ResizeFrameBy(dw, dh, ERedraw::No);
        // The port was made anew: draw everything.
        mUpdateRgn.SetRect(mFrame);
    }
}

// For a window whose left side is at 100 on the screen, global 130 becomes port 30.
void LWindow::GlobalToPortPoint(Point& ioPoint) const {
    const Rect b = GetGlobalBounds();
    ioPoint.h -= b.left;
    ioPoint.v -= b.top;
}

void LWindow::PortToGlobalPoint(Point& ioPoint) const {
    const Rect b = GetGlobalBounds();
    ioPoint.h += b.left;
    ioPoint.v += b.top;
}

void LWindow::Show() {
    if (mVisible) return;
    // Set before Select, which returns at once for a hidden window.
    mVisible = true;
    GetDisplay().ShowWindow(mDisplayWindow, true);
    mUpdateRgn.SetRect(mFrame);
    Select();
}

void LWindow::Hide() {
    if (!mVisible) return;
    mVisible = false;
    GetDisplay().ShowWindow(mDisplayWindow, false);
    LeaveWindowList([this] { Deactivate(); });
}

void LWindow::PutInFront() {
    sWindows.erase(std::remove(sWindows.begin(), sWindows.end(), this), sWindows.end());
    sWindows.insert(sWindows.begin(), this);
}

void LWindow::Select() {
    if (!mVisible) return;
    // Read before PutInFront makes this window the front one. The old front is deactivated before
    // this one activates; a window already in front is activated again without being deactivated.
    LWindow* oldFront = GetFrontWindow();
    PutInFront();
    GetDisplay().SelectWindow(mDisplayWindow);
    if (oldFront && oldFront != this) oldFront->Deactivate();
    Activate();
    RestoreTarget();
}

bool LWindow::IsFront() const { return !sWindows.empty() && sWindows.front() == this; }

void LWindow::ActivateSelf() { Refresh(); }

void LWindow::DeactivateSelf() { Refresh(); }

// A hidden window refuses to become the target.
bool LWindow::AllowBeTarget(LCommander*) { return mVisible; }

// Marks are cut to the frame, and a rectangle wholly outside adds nothing.
void LWindow::InvalPortRect(const Rect& inRect) {
    Rect r;
    if (SectRect(&inRect, &mFrame, &r)) mUpdateRgn = Union(mUpdateRgn, Region(r));
}

void LWindow::InvalPortRgn(const Region& inRegion) {
    mUpdateRgn = Union(mUpdateRgn, Intersect(inRegion, Region(mFrame)));
}

void LWindow::ValidPortRect(const Rect& inRect) { mUpdateRgn = Difference(mUpdateRgn, Region(inRect)); }

void LWindow::UpdatePort() {
    if (mUpdateRgn.IsEmpty() || !mVisible) return;
    // Taken before any drawing, so that marks made by panes while they draw collect for the next
    // update and are not lost.
    Region drawRgn = std::move(mUpdateRgn);
    // A moved-from region has no state to rely on, so it is emptied explicitly.
    mUpdateRgn.SetEmpty();
    StPortSaver saver;
    GrafPort* port = GetWindowPort();
    // The window's own background, then the panes.
    SetPort(port);
    // drawRgn is in port coordinates, so the origin must be (0, 0) for both the clip and the
    // erase.
    port->SetOrigin(0, 0);
    port->clipRgn = drawRgn;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    EraseRgn(&drawRgn);
    Draw(&drawRgn);
    // Panes set their own origin and clip as they draw. Both are reset here, with a very wide
    // clip, so the help tag is not cut by the last pane's.
    port->SetOrigin(0, 0);
    port->clipRgn.SetRect(Rect{-(1 << 29), -(1 << 29), 1 << 29, 1 << 29});
    UHelpTag::DrawOver(*this, drawRgn);
    GetDisplay().Present(mDisplayWindow, drawRgn);
}

void LWindow::AttemptClose() {
    if (AllowClose()) DoClose();
}

// The window must have been made with new, and callers may not touch it after this returns.
void LWindow::DoClose() { delete this; }

void LWindow::HandleClick(const EventRecord& inEvent) {
    // A click on a window behind brings it forward and is then still passed on to its panes.
    if (!IsFront()) {
        Select();
    }
    SMouseDownEvent down;
    down.macEvent = inEvent;
    down.wherePort = inEvent.where;
    GlobalToPortPoint(down.wherePort);
    Click(down);
}

// Climbs from the pane under the mouse, so it also forgets that pane when the one leaving is a
// view around it. No MouseLeave is sent.
void LWindow::ForgetPane(const LPane* inPane) {
    for (const LPane* p = mPaneUnderMouse; p; p = p->GetSuperView()) {
        if (p == inPane) {
            mPaneUnderMouse = nullptr;
            return;
        }
    }
}

void LWindow::AdjustCursor(const EventRecord& inEvent) {
    Point portPt = inEvent.where;
    GlobalToPortPoint(portPt);
    LPane* pane = FindDeepSubPaneContaining(portPt.h, portPt.v);
    if (pane != mPaneUnderMouse) {
        // The old pane hears MouseLeave before the new one hears MouseEnter. While the mouse stays
        // on one pane, it gets MouseWithin instead.
        if (mPaneUnderMouse) mPaneUnderMouse->MouseLeave();
        mPaneUnderMouse = pane;
        if (pane) pane->MouseEnter(portPt, inEvent);
    } else if (pane) {
        pane->MouseWithin(portPt, inEvent);
    }
    if (pane) pane->AdjustMouseSelf(portPt, inEvent, nullptr);
}

// Finds hidden windows too, and gives null for a display window it does not know.
LWindow* LWindow::FetchWindowObject(UInt32 inDisplayWindow) {
    for (LWindow* w : AllWindows()) {
        if (w->mDisplayWindow == inDisplayWindow) return w;
    }
    return nullptr;
}

LWindow* LWindow::FindWindowAt(Point inGlobal) {
    // The list runs front to back, so the first window that holds the point is the topmost.
    for (LWindow* w : sWindows) {
        const Rect b = w->GetGlobalBounds();
        if (PtInRect(inGlobal, &b)) return w;
    }
    return nullptr;
}

LWindow* LWindow::GetFrontWindow() { return sWindows.empty() ? nullptr : sWindows.front(); }

void LWindow::UpdateAllWindows() {
    // A copy, because sWindows may be reordered while the windows draw.
    const std::vector<LWindow*> windows = sWindows;
    for (LWindow* w : windows) w->UpdatePort();
}

bool LWindow::DispatchEvent(const EventRecord& inEvent) {
    switch (inEvent.what) {
        case mouseDown:
            if (LWindow* w = FindWindowAt(inEvent.where)) {
                w->HandleClick(inEvent);
                return true;
            }
            return false;
        case nullEvent:
        case mouseUp:
            if (LWindow* w = FindWindowAt(inEvent.where))
                w->AdjustCursor(inEvent);
            else
                UCursor::SetArrow();
            // Both events adjust the cursor, but a nullEvent is reported as not handled, while a
            // mouseUp counts as handled even over no window.
            return inEvent.what == mouseUp;
        case updateEvt:
            if (LWindow* w = FetchWindowObject(UInt32(inEvent.message))) {
                w->UpdatePort();
                return true;
            }
            return false;
        default: return false;
    }
}

void LWindow::HandleDisplayEvent(const DisplayEvent& inEvent) {
    LWindow* w = FetchWindowObject(inEvent.window);
    switch (inEvent.kind) {
        case DisplayEventKind::Resized:
            if (w) {
                // The event brings a size, so the top-left is kept from the current bounds.
                Rect b = w->GetGlobalBounds();
                b.right = b.left + inEvent.width;
                b.bottom = b.top + inEvent.height;
                w->DoSetBounds(b);
            }
            break;
        case DisplayEventKind::CloseAsked:
            if (w) w->AttemptClose();
            break;
        case DisplayEventKind::Activated:
            // A window already in front is just activated, which leaves the order and the target
            // alone.
            if (w && !w->IsFront())
                w->Select();
            else if (w)
                w->Activate();
            break;
        case DisplayEventKind::Deactivated:
            // Another program's window came to the front: this one keeps its place, inactive.
            if (w) w->Deactivate();
            break;
        case DisplayEventKind::MouseWheel:
            // The pane under the mouse first, then the views that hold it.
            if (w) {
                // The loop ends at the first pane that takes the wheel, or after the window
                // itself, which has no superview.
                for (LPane* pane = w->FindDeepSubPaneContaining(inEvent.where.h, inEvent.where.v); pane != nullptr;
                     pane = pane->GetSuperView()) {
                    // Hidden and disabled panes are passed over. At 48 pixels a notch, a height of
                    // 2 arrives as 96.
                    if (pane->IsVisible() && pane->IsEnabled() &&
                        pane->WheelMoved(inEvent.where, inEvent.width * LApplication::GetWheelStepPixels(),
                                         inEvent.height * LApplication::GetWheelStepPixels()))
                        break;
                }
            }
            break;
        case DisplayEventKind::Quit:
            // Does nothing when the top commander is null or not an application.
            if (auto* app = dynamic_cast<LApplication*>(LCommander::GetTopCommander())) app->DoQuit(0);
            break;
        default: break;
    }
}
