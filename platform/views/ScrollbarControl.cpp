/*
 * Draws a scroll bar through the theme and turns a held mouse button into changes of its value.
 * TrackInfo builds one description of the bar from its current state; drawing, hit testing and
 * thumb dragging all work from it, so what is seen and what is hit agree. TrackHotSpot runs its
 * own event loop through ScrollTracking::StillDown until the button is released, stepping by
 * HotSpotAction for arrows and pages or computing the value from the drag for the thumb. The
 * pressed part is kept in mPressedPart for the length of the tracking, so that drawing can show
 * it.
 */
#include "platform/views/ScrollbarControl.h"

#include "platform/framework/LApplication.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"

#include <algorithm>

namespace ScrollTracking {

// Reads events in passes of at most one tick, and other events than the release are dropped. With
// ticks 0 the first pass that finds the button down returns true. When that pass took some other
// event, local is left alone, so callers must set it beforehand.
bool StillDown(const LPane& pane, UInt32 ticks, Point& local) {
    LWindow* window = pane.GetWindow();
    if (!window || !LApplication::GetApplication()) return false;
    const UInt32 start = TickCount();
    // A source that never reports the release would hold the button for ever; ten minutes
    // of nothing counts as a release.
    for (int passes = 0; passes < 36000; ++passes) {
        EventRecord e;
        const bool got = UEventLoop::NextEvent(e, 1);
        Point where = e.where;
        window->GlobalToPortPoint(where);
        pane.PortToLocalPoint(where);
        if (got && e.what == mouseUp) {
            local = where;
            return false;
        }
        // A null event carries the present mouse state: a button already up here means the release
        // itself was not delivered, and local keeps its last position.
        if (!got) {
            if ((e.modifiers & btnState) == 0) return false;
            local = where;
        }
        // The unsigned difference stays right when the tick counter wraps round to 0.
        if (TickCount() - start >= ticks) return true;
    }
    return false;
}

}  // namespace ScrollTracking

ScrollbarControl::ScrollbarControl(PaneIDT id, const Rect& frame, LView* superView, MessageT valueMessage, SInt32 value,
                                   SInt32 minimum, SInt32 maximum, SInt32 refCon)
    : LControl(id, frame, superView, valueMessage, value, minimum, maximum) {
    SetUserCon(refCon);
}

void ScrollbarControl::SetViewSize(SInt32 viewSize) {
    if (viewSize == mViewSize) return;
    mViewSize = viewSize;
    Refresh();
}

// A square frame counts as vertical.
bool ScrollbarControl::IsHorizontal() const { return mFrame.right - mFrame.left > mFrame.bottom - mFrame.top; }

ThemeTrackDrawInfo ScrollbarControl::TrackInfo() const {
    ThemeTrackDrawInfo info;
    CalcLocalFrameRect(info.bounds);
    info.min = mMinValue;
    info.max = mMaxValue;
    info.value = mValue;
    // The view size starts at 0, so the theme is given at least 1.
    info.viewSize = std::max<SInt32>(mViewSize, 1);
    info.horizontal = IsHorizontal();
    info.enableState = IsActive() && IsEnabled() ? kThemeTrackActive : kThemeTrackInactive;
    if (mPressedPart == kControlUpButtonPart) info.pressState = kThemeLeftOutsideArrowPressed;
    if (mPressedPart == kControlDownButtonPart) info.pressState = kThemeRightOutsideArrowPressed;
    if (mPressedPart == kControlIndicatorPart) info.pressState = kThemeThumbPressed;
    return info;
}

void ScrollbarControl::DrawSelf() {
    const ThemeTrackDrawInfo info = TrackInfo();
    DrawThemeTrack(&info);
}

SInt16 ScrollbarControl::FindPart(Point local) const {
    const ThemeTrackDrawInfo info = TrackInfo();
    return HitTestThemeTrack(&info, local);
}

bool ScrollbarControl::PointInHotSpot(Point local, SInt16 part) const {
    return part != kControlNoPart && FindPart(local) == part;
}

void ScrollbarControl::HotSpotAction(SInt16 part, bool currInside, bool) {
    if (!currInside) return;
    // The longer side is the length of the bar: 200 pixels give a page of 168, while 40 would
    // leave 8 and are raised to 16.
    const SInt32 length = std::max(mFrame.right - mFrame.left, mFrame.bottom - mFrame.top);
    const SInt32 page = std::max<SInt32>(length - 32, 16);
    SInt32 delta = 0;
    switch (part) {
        case kControlUpButtonPart: delta = -32; break;
        case kControlDownButtonPart: delta = 32; break;
        case kControlPageUpPart: delta = -page; break;
        case kControlPageDownPart: delta = page; break;
        default: return;
    }
    // The sum is made in 64 bits, since a value near the end of the SInt32 range plus a page could
    // overflow before the clamp. The minimum must not exceed the maximum.
    SetValue(SInt32(std::clamp<int64_t>(int64_t(mValue) + delta, mMinValue, mMaxValue)));
}

bool ScrollbarControl::TrackHotSpot(SInt16 part, Point local) {
    if (part == kControlNoPart) return false;
    mPressedPart = part;
    DrawNow();
    // The track is described once, at the press, and each drag distance is measured from there.
    // Rounding therefore doesn't add up, and moving the mouse back to the press point gives back
    // the starting value.
    if (part == kControlIndicatorPart) {
        // Live thumb tracking: the value follows the mouse from where the press began.
        const ThemeTrackDrawInfo start = TrackInfo();
        Point mouse = local;
        while (ScrollTracking::StillDown(*this, 0, mouse)) {
            const SInt32 delta = start.horizontal ? mouse.h - local.h : mouse.v - local.v;
            const SInt32 value = GetThemeTrackValueAfterDrag(&start, delta);
            if (value != mValue) {
                SetValue(value);
                DrawNow();
            }
        }
        // StillDown also reports the position of the release, which the loop body has not handled.
        const SInt32 delta = start.horizontal ? mouse.h - local.h : mouse.v - local.v;
        SetValue(GetThemeTrackValueAfterDrag(&start, delta));
    } else {
        // Arrows and pages step at once, again after a moment, then for as long as the
        // button is held while the mouse stays on the part.
        Point mouse = local;
        HotSpotAction(part, true, true);
        DrawNow();
        UInt32 wait = ScrollTracking::kFirstRepeatDelay;
        // A release within the first 10 ticks ends the loop after a single step; later rounds wait
        // 0 ticks and step once per pass. PointInHotSpot tests against the current value, so
        // paging pauses once the thumb arrives under the mouse. Leaving the part only pauses the
        // steps, and coming back resumes them.
        while (ScrollTracking::StillDown(*this, wait, mouse)) {
            wait = 0;
            HotSpotAction(part, PointInHotSpot(mouse, part), true);
            DrawNow();
        }
    }
    // Cleared before the last drawing, or the part would stay shown as pressed.
    mPressedPart = 0;
    DrawNow();
    return true;
}
