/*
 * Lays out, draws and tracks the scroll bars around a rectangle. An area without an owner node
 * belongs to a page and works through ScrollbarControl objects; one with an owner belongs to an
 * element, and its bars are drawn and hit-tested by the theme. Sizes and position enter through
 * SetScroller, and AdjustScrollers turns them into the shown flags and rectangles that clicks,
 * drawing and refreshing read. A user's scrolling goes out as a broadcast, and the position the
 * listeners leave in the message is the one stored.
 */
#include "document/layout/ScrollingArea.h"

#include "platform/display/Display.h"
#include "platform/framework/LThread.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "platform/views/ScrollbarControl.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// The right and bottom edges count as inside, unlike in QuickDraw's own PtInRect: a bar from 0 to
// 16 is still hit at 16.
bool InsideInclusive(const Point& p, const Rect& r) {
    return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom;
}

void OffsetBy(Rect& r, SInt32 dx, SInt32 dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// 0 .. maximum, and 0 when there is nothing to scroll.
SInt32 ClampPosition(int64_t position, SInt32 total, SInt32 visible) {
    // The subtraction is done in 64 bits so that extreme sizes cannot overflow. With a total of
    // 1000 and 300 visible the range is 0 to 700, so 900 becomes 700.
    const int64_t maximum = std::max<int64_t>(int64_t(total) - visible, 0);
    return SInt32(std::clamp<int64_t>(position, 0, maximum));
}

// Both directions share the same bits: "up" is the left arrow of a horizontal bar and "down" its
// right one.
ThemeTrackPressState ThemePress(UInt8 pressed) {
    ThemeTrackPressState state = 0;
    if (pressed & ScrollingArea::kPressedUp) state |= kThemeLeftOutsideArrowPressed;
    if (pressed & ScrollingArea::kPressedDown) state |= kThemeRightOutsideArrowPressed;
    if (pressed & ScrollingArea::kPressedThumb) state |= kThemeThumbPressed;
    return state;
}

// The record the theme draws and hit-tests a bar by.
ThemeTrackDrawInfo ScrollInfo(const Rect& bar, bool horizontal, SInt32 content, SInt32 visible, SInt32 position,
                              UInt8 pressed, bool active) {
    ThemeTrackDrawInfo info;
    info.bounds = bar;
    info.min = 0;
    info.max = std::max<SInt32>(content - visible, 0);
    // The stored position may lie outside the range, since AdjustScrollers keeps it as given; the
    // bar is drawn at the nearest end.
    info.value = std::clamp<SInt32>(position, 0, info.max);
    info.horizontal = horizontal;
    info.enableState = active ? kThemeTrackActive : kThemeTrackInactive;
    info.viewSize = std::max<SInt32>(visible, 1);
    info.pressState = ThemePress(pressed);
    return info;
}

}  // namespace

// The page kind: it takes no owner, and its bars are visible from the start. The visible size
// begins as the whole frame and shrinks only when AdjustScrollers finds that a bar shows.
ScrollingArea::ScrollingArea(LView* view, long left, long top, long width, long height, unsigned char keepCornerFree,
                             unsigned char overlapTop, unsigned char horizontalLeft, unsigned char verticalLonger,
                             unsigned char verticalRight)
    : mView(view),
      mFrameLeft(SInt32(left)),
      mFrameTop(SInt32(top)),
      mFrameWidth(SInt32(width)),
      mFrameHeight(SInt32(height)),
      mVisibleWidth(SInt32(width)),
      mVisibleHeight(SInt32(height)) {
    mOptions = UInt8((keepCornerFree ? kKeepCornerFree : 0) | (overlapTop ? kOverlapTop : 0) |
                     (horizontalLeft ? kHorizontalLeft : 0) | (verticalLonger ? kVerticalLonger : 0) |
                     (verticalRight ? kVerticalRight : 0));
    mState = kBarsVisible;
    // An area without a view counts as active.
    if (!view || view->IsActive()) mState |= kActive;
    // A view that is also a listener hears the area's broadcasts without being registered by the
    // caller.
    if (LListener* listener = dynamic_cast<LListener*>(view)) AddListener(listener);
}

// The element kind: its only options are the two that force a bar. With barsVisible off the
// thickness is 0, so the bars take no room, paint nothing and take no clicks, while the area still
// holds the position.
ScrollingArea::ScrollingArea(LView* view, Node* owner, long left, long top, long width, long height,
                             unsigned char horizontalAlways, unsigned char verticalAlways, unsigned char barsVisible)
    : mOwner(owner),
      mView(view),
      mFrameLeft(SInt32(left)),
      mFrameTop(SInt32(top)),
      mFrameWidth(SInt32(width)),
      mFrameHeight(SInt32(height)),
      mVisibleWidth(SInt32(width)),
      mVisibleHeight(SInt32(height)) {
    mOptions = UInt8((horizontalAlways ? kHorizontalAlways : 0) | (verticalAlways ? kVerticalAlways : 0));
    mState = UInt8(barsVisible ? kBarsVisible : 0);
    if (!view || view->IsActive()) mState |= kActive;
    if (LListener* listener = dynamic_cast<LListener*>(view)) AddListener(listener);
}

ScrollingArea::~ScrollingArea() {
    delete mHorizontalControl;
    delete mVerticalControl;
}

// Deciding whether a bar is needed uses one thickness for both kinds of area; placing the bars
// uses the element's own. Invisible bars measure 0 either way.
SInt32 ScrollingArea::Thickness(bool forGeometry) const {
    if (!(mState & kBarsVisible)) return 0;
    return forGeometry && mOwner ? kElementBarThickness : kBarThickness;
}

void ScrollingArea::SetScroller(long contentWidth, long contentHeight, long horizontal, long vertical) {
    mContentWidth = SInt32(contentWidth);
    mContentHeight = SInt32(contentHeight);
    AdjustScrollers(horizontal, vertical, false);
}

void ScrollingArea::SetScroller(long horizontal, long vertical) {
    // An element's position changes neither which bars show nor where they lie, so it is only
    // stored and redrawn. A page area goes the long way because its controls must be given the new
    // value.
    if (mOwner) {
        mHorizontal = SInt32(horizontal);
        mVertical = SInt32(vertical);
        RefreshAll(LThread::InMainThread());
    } else {
        AdjustScrollers(horizontal, vertical, true);
    }
}

// Works in two steps: first which bars show, then the room left and the rectangles. The position
// is stored as given, without clamping, and the page kind's controls are brought into line at the
// end.
void ScrollingArea::AdjustScrollers(long horizontal, long vertical, unsigned char redraw) {
    // Which bars show: the decisions take 16 pixels a bar in every kind of area.
    const SInt32 s = Thickness(false);
    const SInt32 o1 = (mOptions & kOverlapTop) ? 1 : 0;
    const SInt32 o2 = (mOptions & kHorizontalLeft) ? 1 : 0;
    const SInt32 o3 = (mOptions & kVerticalRight) ? 1 : 0;
    const SInt32 o4 = (mOptions & kVerticalLonger) ? 1 : 0;
    // Each axis is first judged against the full frame. A negative content height also counts as
    // needing the vertical bar.
    bool showH = (mOptions & kHorizontalAlways) || mContentWidth > mFrameWidth;
    bool showV = (mOptions & kVerticalAlways) || mContentHeight > mFrameHeight || mContentHeight < 0;
    // A bar on one axis takes room from the other and may force the second bar. In a 200 by 100
    // frame with 16-pixel bars, content of 300 by 90 needs the horizontal bar; that leaves a
    // height of 84, so 90 no longer fits and the vertical bar shows too.
    if (showH && !showV)
        showV = mContentHeight > mFrameHeight - s;
    else if (showV && !showH)
        showH = mContentWidth > mFrameWidth - s + o3 + 1;
    // The horizontal bar's shown flag lives in mOptions, the vertical one's in mState; code that
    // clears or copies either byte must keep them.
    mOptions = UInt8(showH ? (mOptions | kHorizontalShown) : (mOptions & ~kHorizontalShown));
    mState = UInt8(showV ? (mState | kVerticalShown) : (mState & ~kVerticalShown));

    // The room left, and the rectangles, in the thickness the bars are drawn in.
    const SInt32 g = Thickness(true);
    // With kVerticalRight the bar is pushed one pixel beyond the frame and the content gains that
    // pixel: width 200 and thickness 16 leave 185 visible, with the bar from 185 to 201.
    mVisibleWidth = showV ? mFrameWidth - g + o3 : mFrameWidth;
    mVisibleHeight = showH ? mFrameHeight - g : mFrameHeight;
    mHorizontal = SInt32(horizontal);
    mVertical = SInt32(vertical);
    // Bars that meet are shortened by one pixel less than their thickness, so they overlap by a
    // pixel at the corner. Without the other options, a 200-wide frame with 16-pixel bars ends the
    // horizontal bar at 185 while the vertical one starts at 184.
    const SInt32 c = ((showH && showV) || (mOptions & kKeepCornerFree)) && g > 0 ? g - 1 : 0;
    mHorizontalBar.top = mFrameTop + mFrameHeight - g + o1;
    mHorizontalBar.left = mFrameLeft - o2;
    mHorizontalBar.bottom = mHorizontalBar.top + g;
    mHorizontalBar.right = mHorizontalBar.left + mFrameWidth - c + o2 + o3;
    mVerticalBar.top = mFrameTop - o1;
    mVerticalBar.left = mFrameLeft + mFrameWidth - g + o3;
    mVerticalBar.bottom = mVerticalBar.top + mFrameHeight - c + o1 + o4;
    mVerticalBar.right = mVerticalBar.left + g;
    // Only a page area fills the corner; an element's is left to the page beneath it.
    const bool corner = showH && showV && !(mOptions & kKeepCornerFree) && !mOwner;
    mState = UInt8(corner ? (mState | kCornerShown) : (mState & ~kCornerShown));
    mCorner.top = mFrameTop + mFrameHeight - g + o1;
    mCorner.left = mFrameLeft + mFrameWidth - g + o3;
    mCorner.bottom = mCorner.top + g;
    mCorner.right = mCorner.left + g;

    // An element area therefore never gets controls, and a null control is what sends Click and
    // DrawSelf down the theme path.
    if (!mOwner) UpdateControls();
    RefreshAll(redraw);
}

// Makes, updates or deletes the page area's controls so that they match what AdjustScrollers
// computed. Without a view there is nothing to put them in.
void ScrollingArea::UpdateControls() {
    if (!mView) return;
    // Setting a control's value makes it broadcast; the area itself set it, so it does not
    // hear that.
    StopListening();
    for (const bool horizontal : {true, false}) {
        // A reference to the member itself, so deleting and creating below update the area's own
        // pointer.
        ScrollbarControl*& control = horizontal ? mHorizontalControl : mVerticalControl;
        const bool shown = horizontal ? HasHorizontalBar() : HasVerticalBar();
        if (!shown || !AreBarsVisible()) {
            delete control;
            control = nullptr;
            continue;
        }
        const Rect& bar = horizontal ? mHorizontalBar : mVerticalBar;
        const SInt32 content = horizontal ? mContentWidth : mContentHeight;
        const SInt32 visible = horizontal ? mVisibleWidth : mVisibleHeight;
        const SInt32 position = horizontal ? mHorizontal : mVertical;
        const SInt32 maximum = std::max<SInt32>(content - visible, 0);
        if (!control) {
            // No vertical control is made until the content has a height; one that already exists
            // is still updated.
            if (!horizontal && mContentHeight <= 0) continue;
            control = new ScrollbarControl(0, bar, mView, horizontal ? 1 : 2, position, 0, maximum, 0);
            if (mView->IsActive()) control->Activate();
            control->AddListener(this);
        }
        control->SetMinValue(0);
        control->SetMaxValue(maximum);
        control->SetValue(position);
        control->SetViewSize(visible);
        const Rect& frame = control->GetFrameInSuper();
        // MoveBy takes a distance, hence the difference from the control's present frame. Neither
        // call redraws, because AdjustScrollers refreshes the bars afterwards.
        control->MoveBy(bar.left - frame.left, bar.top - frame.top, ERedraw::No);
        control->ResizeFrameTo(bar.right - bar.left, bar.bottom - bar.top, ERedraw::No);
    }
    StartListening();
}

// The origin is the frame's, but the size is what the shown bars leave free.
void ScrollingArea::GetContentRect(long& left, long& top, long& width, long& height) const {
    left = mFrameLeft;
    top = mFrameTop;
    width = mVisibleWidth;
    height = mVisibleHeight;
}

// The stored rectangles move with the frame, so nothing needs computing again. Controls redraw at
// once while moving, which is why the view is focused first.
void ScrollingArea::MoveBy(long dx, long dy) {
    if (dx == 0 && dy == 0) return;
    mFrameLeft += SInt32(dx);
    mFrameTop += SInt32(dy);
    OffsetBy(mCorner, SInt32(dx), SInt32(dy));
    OffsetBy(mHorizontalBar, SInt32(dx), SInt32(dy));
    OffsetBy(mVerticalBar, SInt32(dx), SInt32(dy));
    if (mView && (mHorizontalControl || mVerticalControl)) {
        mView->FocusDraw();
        for (ScrollbarControl* control : {mHorizontalControl, mVerticalControl})
            if (control) control->MoveBy(SInt32(dx), SInt32(dy), ERedraw::Yes);
    }
}

// Only records the frame. The bar rectangles and the visible size stay as they were until
// SetScroller is called with the content size.
void ScrollingArea::SetFrame(long left, long top, long width, long height) {
    mFrameLeft = SInt32(left);
    mFrameTop = SInt32(top);
    mFrameWidth = SInt32(width);
    mFrameHeight = SInt32(height);
}

// Changes the option only; the bar appears or goes at the next AdjustScrollers.
void ScrollingArea::SetVerticalAlways(bool always) {
    mOptions = UInt8(always ? (mOptions | kVerticalAlways) : (mOptions & ~kVerticalAlways));
}

// The corner square is not a hit. A true answer does not promise that Click takes the event,
// because the theme may find no part at that point.
bool ScrollingArea::Hit(const Point& where) const {
    if (!AreBarsVisible()) return false;
    return (HasHorizontalBar() && InsideInclusive(where, mHorizontalBar)) ||
           (HasVerticalBar() && InsideInclusive(where, mVerticalBar));
}

// Listeners receive the record by pointer and may change the position in it. Callers must store
// the returned value, not the one they sent.
SInt32 ScrollingArea::SendPosition(MessageT message, SInt32 position) {
    ScrollMessage data{mOwner, position};
    BroadcastMessage(message, &data);
    return data.position;
}

// Follows a press until the button is released, so it returns only after the whole drag or repeat.
// False means the point met no part of a bar and the caller may use the click otherwise.
bool ScrollingArea::Click(const Point& where, unsigned short modifiers) {
    if (!AreBarsVisible()) return false;
    bool horizontal;
    // The horizontal bar is asked first, so it takes the pixel both bars share at the corner.
    if (HasHorizontalBar() && InsideInclusive(where, mHorizontalBar))
        horizontal = true;
    else if (HasVerticalBar() && InsideInclusive(where, mVerticalBar))
        horizontal = false;
    else
        return false;

    // A page bar's control does its own tracking; the positions it reaches come back through
    // ListenToMessage.
    if (ScrollbarControl* control = horizontal ? mHorizontalControl : mVerticalControl) {
        SMouseDownEvent down;
        down.macEvent.what = mouseDown;
        down.macEvent.modifiers = modifiers;
        down.whereLocal = where;
        // Starts as the local point and is converted in place when there is a view.
        down.wherePort = where;
        if (mView) mView->LocalToPortPoint(down.wherePort);
        down.macEvent.where = down.wherePort;
        control->Click(down);
        return true;
    }

    const Rect bar = horizontal ? mHorizontalBar : mVerticalBar;
    const SInt32 total = horizontal ? mContentWidth : mContentHeight;
    const SInt32 visible = horizontal ? mVisibleWidth : mVisibleHeight;
    UInt8& pressed = horizontal ? mPressedHorizontal : mPressedVertical;
    // Reads the member afresh on every call, since each move stores whatever position the
    // listeners settled on.
    auto position = [&]() -> SInt32& { return horizontal ? mHorizontal : mVertical; };
    const MessageT message = horizontal ? msg_ScrollHorizontal : msg_ScrollVertical;

    const ThemeTrackDrawInfo info = ScrollInfo(bar, horizontal, total, visible, position(), pressed, IsActive());
    ControlPartCode part = HitTestThemeTrack(&info, where);
    if (part == kControlNoPart) return false;
    const bool option = (modifiers & optionKey) != 0;
    bool jump = false;
    // With the option key the arrows move by a page, and a click beside the thumb brings the thumb
    // to the mouse.
    if (option) {
        if (part == kControlUpButtonPart)
            part = kControlPageUpPart;
        else if (part == kControlDownButtonPart)
            part = kControlPageDownPart;
        else if (part == kControlPageUpPart || part == kControlPageDownPart)
            part = kControlIndicatorPart, jump = true;
    }

    SInt32 step = 0;
    switch (part) {
        case kControlUpButtonPart: step = -kArrowStep, pressed = kPressedUp; break;
        case kControlDownButtonPart: step = kArrowStep, pressed = kPressedDown; break;
        // A page keeps 16 pixels of the old view in sight: 300 visible pixels step by 284. A view
        // under 16 pixels steps by its full length.
        case kControlPageUpPart: step = visible < 16 ? -visible : 16 - visible; break;
        case kControlPageDownPart: step = visible < 16 ? visible : visible - 16; break;
        case kControlIndicatorPart: pressed = kPressedThumb; break;
        default: break;
    }

    // The wanted position is limited before it is sent; the listeners' answer is stored as it
    // comes, and the bars are redrawn at once so that they follow the mouse.
    auto moveTo = [&](int64_t wanted) {
        const SInt32 next = ClampPosition(wanted, total, visible);
        position() = SendPosition(message, next);
        RefreshAll(true);
    };

    if (step != 0) {
        // Stepping: at once, again after a moment, then for as long as the button is held.
        Point mouse = where;
        moveTo(int64_t(position()) + step);
        UInt32 wait = ScrollTracking::kFirstRepeatDelay;
        // Without a view the button cannot be followed, and the click makes a single step.
        while (mView && ScrollTracking::StillDown(*mView, wait, mouse)) {
            wait = 0;
            moveTo(int64_t(position()) + step);
        }
    } else if (total > visible && mView) {
        // Dragging: the thumb's travel maps onto the scroll range.
        const Rect thumb = GetThemeTrackThumbBounds(&info);
        const SInt32 barLength = horizontal ? bar.right - bar.left : bar.bottom - bar.top;
        const SInt32 thumbLength = horizontal ? thumb.right - thumb.left : thumb.bottom - thumb.top;
        // Limited to half the bar, so that the two arrows together never exceed its length.
        const SInt32 arrow = std::min(kThemeScrollBarWidth, barLength / 2);
        // Positions per pixel of the thumb's travel, kept as the fraction range / travel.
        const int64_t travel = int64_t(barLength) - thumbLength - 2 * arrow;
        // For a bar of 200, arrows of 15 and a thumb of 40 the travel is 130; with a range of 650
        // each pixel of mouse movement scrolls 5.
        const int64_t range = int64_t(total) - visible;
        // A bar too short for its thumb to travel scrolls nothing (and divides by nothing).
        if (travel > 0) {
            const SInt32 start = position();
            const SInt32 trackStart = (horizontal ? bar.left : bar.top) + arrow;
            auto along = [horizontal](const Point& p) { return horizontal ? p.h : p.v; };
            auto jumpTo = [&](const Point& p) {
                // Subtracting half the thumb centres it on the mouse. In a bar starting at 0 with
                // those numbers, a press at 100 gives 100 - 15 - 20 = 65, and 65 * 650 / 130
                // scrolls to 325.
                moveTo(int64_t(along(p) - trackStart - thumbLength / 2) * range / travel);
            };
            Point mouse = where;
            Point last = where;
            if (jump) jumpTo(mouse);
            while (ScrollTracking::StillDown(*mView, 0, mouse)) {
                // Movement across the bar changes nothing, so it sends no message.
                if (along(mouse) == along(last)) continue;
                last = mouse;
                // A plain drag is measured from the press point and the starting position, not
                // from the previous step, so rounding does not add up.
                if (jump)
                    jumpTo(mouse);
                else
                    moveTo(int64_t(start) + int64_t(along(mouse) - along(where)) * range / travel);
            }
        }
    }
    // Lets the pressed arrow or thumb go back to its normal look at the next update.
    pressed = kPressedNone;
    RefreshAll(false);
    return true;
}

// Changes h and v in place to where the key leads, and returns false, leaving them alone, for a
// key it does not handle. Nothing is clamped here; that is the caller's part.
bool ScrollingArea::ScrollKeyTarget(const EventRecord& inKeyEvent, const Rect& content, bool scrolls, SInt32& h,
                                    SInt32& v) {
    const int key = int(inKeyEvent.message & charCodeMask);
    const UInt16 mods = inKeyEvent.modifiers;
    const bool command = (mods & cmdKey) != 0, option = (mods & optionKey) != 0, shift = (mods & shiftKey) != 0;
    // A content height of 600 pages by 584. With `scrolls` off, paging and sideways steps become
    // 0, but Home, End and the plain up and down arrows still move.
    const SInt32 page = scrolls ? std::max<SInt32>(content.bottom - content.top - 16, 16) : 0;
    const SInt32 across = !scrolls ? 0 : option ? std::max<SInt32>(content.right - content.left - 16, 16) : 32;
    // The order of the tests matters: command is looked at before option, and both before the
    // plain arrows, so command with option and up goes to the top.
    if (key == kKeyHome || (command && key == kKeyUpArrow)) {
        h = 0;
        v = 0;
    } else if (key == kKeyEnd || (command && key == kKeyDownArrow)) {
        h = 0;
        // A target beyond any content, meaning the bottom; the caller has to limit it to the real
        // range.
        v = INT_MAX;
    } else if (key == kKeyPageUp || (option && key == kKeyUpArrow)) {
        v -= page;
    } else if (key == kKeyPageDown || (option && key == kKeyDownArrow)) {
        v += page;
    } else if (key == kKeyLeftArrow) {
        h -= across;
    } else if (key == kKeyRightArrow) {
        h += across;
    } else if (key == kKeyUpArrow) {
        v -= 32;
    } else if (key == kKeyDownArrow) {
        v += 32;
    } else if (key == ' ' && !command) {
        v += shift ? -page : page;
    } else {
        return false;
    }
    return true;
}

// Asks the listeners for the current position first, since the area's copy may lag behind; if none
// changes the record, that copy is used. The sum is then sent, and the answer stored.
void ScrollingArea::ScrollWheel(long distance, unsigned char vertical) {
    if (vertical) {
        if (!HasVerticalBar()) return;
        const SInt32 now = SendPosition(msg_ScrollAskVertical, mVertical);
        const SInt32 next = SendPosition(msg_ScrollVertical, SInt32(int64_t(now) + distance));
        SetScroller(mHorizontal, next);
    } else {
        if (!HasHorizontalBar()) return;
        const SInt32 now = SendPosition(msg_ScrollAskHorizontal, mHorizontal);
        const SInt32 next = SendPosition(msg_ScrollHorizontal, SInt32(int64_t(now) + distance));
        SetScroller(next, mVertical);
    }
}

void ScrollingArea::ListenToMessage(MessageT message, void* data) {
    // 1 and 2 are the numbers UpdateControls gives the horizontal and vertical control when it
    // creates them, and the data is the control's new value.
    if (!data || (message != 1 && message != 2)) return;
    const SInt32 value = *static_cast<SInt32*>(data);
    if (message == 1 && HasHorizontalBar()) {
        // SetScroller ends up setting the control's value again; UpdateControls has stopped
        // listening by then, so this does not loop.
        SetScroller(SendPosition(msg_ScrollHorizontal, value), mVertical);
    } else if (message == 2 && HasVerticalBar()) {
        SetScroller(mHorizontal, SendPosition(msg_ScrollVertical, value));
    }
}

void ScrollingArea::DrawScrollbar(bool horizontal, SInt32 content, SInt32 visible, SInt32 position, const Rect& bar,
                                  UInt8 pressed) {
    const ThemeTrackDrawInfo info = ScrollInfo(bar, horizontal, content, visible, position, pressed, IsActive());
    DrawThemeTrack(&info);
}

void ScrollingArea::DrawSelf() {
    if (!AreBarsVisible()) return;
    // A page area draws in its view; an element's bars are part of the page being drawn.
    if (!mOwner && mView) mView->FocusDraw();
    PenNormal();
    if (mState & kCornerShown) {
        const RGBColor face{0xEEEE, 0xEEEE, 0xEEEE};
        const RGBColor frame{0xAAAA, 0xAAAA, 0xAAAA};
        RGBForeColor(&face);
        PaintRect(&mCorner);
        RGBForeColor(&frame);
        FrameRect(&mCorner);
    }
    if (HasHorizontalBar()) {
        if (mHorizontalControl)
            mHorizontalControl->Draw(nullptr);
        else
            DrawScrollbar(true, mContentWidth, mVisibleWidth, mHorizontal, mHorizontalBar, mPressedHorizontal);
    }
    if (HasVerticalBar()) {
        // A negative content height keeps the vertical bar's room in the layout, but the theme
        // does not paint the bar.
        if (mVerticalControl)
            mVerticalControl->Draw(nullptr);
        else if (mContentHeight >= 0)
            DrawScrollbar(false, mContentHeight, mVisibleHeight, mVertical, mVerticalBar, mPressedVertical);
    }
}

// Turns a rectangle of the view into port coordinates and marks only the part the view really
// reveals, so bars scrolled out of sight cause no repainting.
void ScrollingArea::InvalidateInView(const Rect& rect) {
    if (!mView) return;
    LWindow* window = mView->GetWindow();
    if (!window) return;
    // Point lists the vertical coordinate first.
    Point topLeft{rect.top, rect.left};
    Point bottomRight{rect.bottom, rect.right};
    mView->LocalToPortPoint(topLeft);
    mView->LocalToPortPoint(bottomRight);
    Rect port{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    const Rect revealed = mView->CalcRevealedRect();
    Rect shown;
    if (SectRect(&port, &revealed, &shown)) window->InvalPortRect(shown);
}

// Marks the shown bars and corner for repainting; `now` also makes the window paint them before
// returning.
void ScrollingArea::Refresh(unsigned char now) {
    if (!AreBarsVisible()) return;
    if (HasHorizontalBar()) InvalidateInView(mHorizontalBar);
    if (HasVerticalBar()) InvalidateInView(mVerticalBar);
    if (mState & kCornerShown) InvalidateInView(mCorner);
    if (now && mView)
        if (LWindow* window = mView->GetWindow()) window->UpdatePort();
}

// Other threads may only mark the bars; painting at once is kept to the main thread.
void ScrollingArea::RefreshAll(unsigned char now) { Refresh(now && LThread::InMainThread()); }

// The flag chooses the theme's active or inactive look in ScrollInfo; the change appears at the
// next window update.
void ScrollingArea::Activate() {
    mState |= kActive;
    RefreshAll(false);
}

void ScrollingArea::Deactivate() {
    mState &= UInt8(~kActive);
    RefreshAll(false);
}
