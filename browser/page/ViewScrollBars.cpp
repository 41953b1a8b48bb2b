/*
 * Adjust settles which bars are shown and where they lie; drawing, hit testing and clicks all read
 * that stored geometry, so it has to run first and again whenever the frame or content size
 * changes. MakeTrack packs one bar's geometry, position and pressed state into the form the theme
 * calls take, for both Draw and Click. Click runs its own tracking until the button is released,
 * hands each new position to the owner's callback and stores the one that comes back. A position
 * the owner changes by other means has to be passed in through SetPosition.
 */
#include "browser/page/ViewScrollBars.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"

// One bar, ready for the theme calls. position and pressed point into the ViewScrollBars object,
// so writing through them changes its members and a Track must not outlive it. The rest, info
// included, is a snapshot that does not follow later moves.
struct ViewScrollBars::Track {
    ThemeTrackDrawInfo info;
    SInt32* position;
    SInt32 total;
    SInt32 visible;
    UInt8* pressed;
};

void ViewScrollBars::Adjust(const Rect& frame, SInt32 contentWidth, SInt32 contentHeight, bool keepVertical) {
    const SInt32 s = kThickness;
    const SInt32 frameW = frame.right - frame.left, frameH = frame.bottom - frame.top;
    mFrame = frame;
    mContentW = contentWidth;
    mContentH = contentHeight;
    const bool hadVertical = mShowV;
    // Content exactly as wide as the frame needs no bar.
    mShowH = contentWidth > frameW;
    mShowV = contentHeight > frameH || contentHeight < 0 || (keepVertical && hadVertical);
    // One bar takes room from the other direction, which may then need its bar too.
    if (mShowH && !mShowV) mShowV = contentHeight > frameH - s;
    // This test lets content be one pixel wider than the room beside the vertical bar: in a
    // 400-pixel frame 385 still fits and 386 brings the bar. One pass is enough, since each of the
    // two checks can only add the second bar to a first one.
    if (mShowV && !mShowH) mShowH = contentWidth > frameW - s + 1;
    // A frame smaller than the bar's thickness would give a negative size, so it is held at 0.
    mVisibleW = std::max<SInt32>(0, frameW - (mShowV ? s : 0));
    mVisibleH = std::max<SInt32>(0, frameH - (mShowH ? s : 0));
    // Two bars share the line where they meet the corner box.
    const SInt32 c = (mShowH && mShowV) ? s - 1 : 0;
    // For a 400 by 300 frame at the origin with both bars, the horizontal bar is {284, 0, 300,
    // 385} and the corner starts at 384. A hidden bar gets an empty rectangle.
    mHBar = mShowH ? Rect{frame.bottom - s, frame.left, frame.bottom, frame.right - c} : Rect{};
    mVBar = mShowV ? Rect{frame.top, frame.right - s, frame.bottom - c, frame.right} : Rect{};
    mCorner = (mShowH && mShowV) ? Rect{frame.bottom - s, frame.right - s, frame.bottom, frame.right} : Rect{};
}

Rect ViewScrollBars::GetContentRect() const {
    return Rect{mFrame.top, mFrame.left, mFrame.top + mVisibleH, mFrame.left + mVisibleW};
}

bool ViewScrollBars::Hit(Point local) const {
    auto in = [&](const Rect& r) {
        // The right and bottom edges count here, while PtInRect would leave them out.
        return r.right > r.left && local.h >= r.left && local.h <= r.right && local.v >= r.top && local.v <= r.bottom;
    };
    return (mShowH && in(mHBar)) || (mShowV && in(mVBar));
}

ViewScrollBars::Track ViewScrollBars::MakeTrack(bool vertical) const {
    // The const is cast away because Draw, a const method, needs a Track too. Draw only reads
    // through the pointers; the writes come from Click, which is not const.
    auto* self = const_cast<ViewScrollBars*>(this);
    Track t;
    t.total = vertical ? mContentH : mContentW;
    t.visible = vertical ? mVisibleH : mVisibleW;
    t.position = vertical ? &self->mV : &self->mH;
    t.pressed = vertical ? &self->mPressedV : &self->mPressedH;
    t.info.bounds = vertical ? mVBar : mHBar;
    t.info.min = 0;
    // An unknown content height is negative and would give a negative maximum, so it becomes 0 and
    // the clamp below keeps a valid range.
    t.info.max = std::max<SInt32>(t.total - t.visible, 0);
    // The stored position can lie past the end after the content has shrunk. Only the value shown
    // is limited; the member stays as it is.
    t.info.value = std::clamp(*t.position, SInt32(0), t.info.max);
    t.info.viewSize = std::max<SInt32>(t.visible, 1);
    t.info.horizontal = !vertical;
    t.info.pressState = *t.pressed;
    return t;
}

void ViewScrollBars::Draw(bool active) const {
    if (mShowH || mShowV) {
        for (bool vertical : {false, true}) {
            if (!(vertical ? mShowV : mShowH)) continue;
            // A bar for content whose height is not known yet stays empty.
            if (vertical && mContentH < 0) continue;
            Track t = MakeTrack(vertical);
            t.info.enableState = active ? kThemeTrackActive : kThemeTrackInactive;
            DrawThemeTrack(&t.info);
        }
    }
    if (mCorner.right > mCorner.left) {
        const RGBColor fill{0xEEEE, 0xEEEE, 0xEEEE}, line{0xAAAA, 0xAAAA, 0xAAAA};
        RGBForeColor(&fill);
        PaintRect(&mCorner);
        RGBForeColor(&line);
        FrameRect(&mCorner);
        // The port keeps its foreground colour, so black is set again for whatever is drawn next.
        const RGBColor black{0, 0, 0};
        RGBForeColor(&black);
    }
}

SInt32 ViewScrollBars::DragDistance(SInt32 barLength, SInt32 thumbLength, SInt32 total, SInt32 visible,
                                    SInt32 pixels) {
    // Pixels of thumb travel per unit of position; the arrows take 30 pixels of the bar.
    const SInt32 travel = barLength - thumbLength - 30;
    // Either case would make the scale zero, negative or undefined, and the division below needs a
    // positive one.
    if (total <= visible || travel <= 0) return 0;
    // A bar of 230 with a thumb of 50 leaves 150 pixels of travel. With 850 in total and 250
    // visible the scale is 150 / 600 = 0.25, so a drag of 10 pixels moves the position by 40.
    const double scale = double(travel) / double(total - visible);
    return SInt32(std::trunc(double(pixels) / scale));
}

bool ViewScrollBars::Click(Point local, Point port, UInt16 modifiers, LWindow* window,
                           const std::function<Point(Point)>& portToLocal, const MoveFn& moveTo,
                           const RedrawFn& redraw) {
    bool vertical;
    auto in = [&](const Rect& r) {
        return local.h >= r.left && local.h <= r.right && local.v >= r.top && local.v <= r.bottom;
    };
    // Both bars include their edges and overlap slightly at the corner; a point on both goes to
    // the horizontal one.
    if (mShowH && in(mHBar)) vertical = false;
    else if (mShowV && in(mVBar)) vertical = true;
    else return false;
    Track t = MakeTrack(vertical);
    ControlPartCode part = HitTestThemeTrack(&t.info, local);
    if (part == kControlNoPart) return false;
    const bool jump = (modifiers & optionKey) != 0;
    // Option turns an arrow into a page step and a page click into a jump. A click on the thumb
    // itself keeps its part, but jump is set, so the thumb's middle goes to the mouse there too.
    if (jump) {
        if (part == kControlUpButtonPart) part = kControlPageUpPart;
        else if (part == kControlDownButtonPart) part = kControlPageDownPart;
        else if (part == kControlPageUpPart || part == kControlPageDownPart) part = kControlIndicatorPart;
    }
    const SInt32 visible = t.visible, maxPos = std::max<SInt32>(t.total - t.visible, 0);
    SInt32 step = 0;
    switch (part) {
        case kControlUpButtonPart:
            step = -kArrowStep;
            *t.pressed = kThemeLeftOutsideArrowPressed;
            break;
        case kControlDownButtonPart:
            step = kArrowStep;
            *t.pressed = kThemeRightOutsideArrowPressed;
            break;
        // A page step keeps 16 pixels of the old view in sight: 300 visible pixels move by 284.
        // Below 16 the subtraction would reverse the direction, so the whole visible length is
        // used.
        case kControlPageUpPart: step = visible < 16 ? -visible : 16 - visible; break;
        case kControlPageDownPart: step = visible < 16 ? visible : visible - 16; break;
        case kControlIndicatorPart: *t.pressed = kThemeThumbPressed; break;
        default: break;
    }
    // The owner may take another position than the one asked for. Its answer is stored before the
    // redraw, so the bar shows the true position and the next step starts from there.
    auto moveBy = [&](SInt32 target) {
        *t.position = moveTo(vertical, std::clamp(target, SInt32(0), maxPos));
        redraw();
    };
    if (step != 0) {
        // One step at once; held down, the steps repeat after 10 ticks and then on every pass.
        moveBy(*t.position + step);
        // Without a window there is no tracking and the click makes a single step.
        if (window != nullptr) {
            const UInt32 start = TickCount();
            for (;;) {
                EventRecord e;
                const bool got = UEventLoop::NextEvent(e, 1);
                if (got && e.what == mouseUp) break;
                if (!got && (e.modifiers & btnState) == 0) break;
                // Steps repeat only on passes that bring no event. The unsigned difference stays
                // right when the tick counter wraps around.
                if (!got && TickCount() - start >= 10) moveBy(*t.position + step);
            }
        }
    } else if (window != nullptr && maxPos > 0) {
        // The thumb (or, with Option, a jump to the mouse) follows the mouse.
        const Rect thumb = GetThemeTrackThumbBounds(&t.info);
        const SInt32 thumbLength = vertical ? thumb.bottom - thumb.top : thumb.right - thumb.left;
        const SInt32 barStart = vertical ? t.info.bounds.top : t.info.bounds.left;
        const SInt32 barLength =
            vertical ? t.info.bounds.bottom - t.info.bounds.top : t.info.bounds.right - t.info.bounds.left;
        // Each drag target is worked out from the position and mouse point at the start, not from
        // the last move, so rounding does not add up and returning the mouse returns the thumb.
        const SInt32 startPos = *t.position;
        const SInt32 startMouse = vertical ? local.v : local.h;
        auto follow = [&](Point where) {
            const SInt32 at = vertical ? where.v : where.h;
            SInt32 target;
            if (jump) {
                // From the top of the track: the thumb's middle goes to the mouse.
                target = DragDistance(barLength, thumbLength, t.total, visible,
                                      at - barStart - kThemeScrollBarWidth - thumbLength / 2);
            } else {
                target = startPos + DragDistance(barLength, thumbLength, t.total, visible, at - startMouse);
            }
            target = std::clamp(target, SInt32(0), maxPos);
            // Mouse moves too small to change the position cause no scrolling and no redraw.
            if (target != *t.position) moveBy(target);
        };
        // The jump happens before tracking starts, so a click without any mouse movement still
        // takes effect.
        if (jump) follow(local);
        UEventLoop::TrackMouse(*window, port, [&](Point moved) { follow(portToLocal(moved)); });
    }
    *t.pressed = 0;
    // Drawn once more after the pressed state is cleared, or the arrow or thumb would stay shown
    // as pressed.
    redraw();
    return true;
}
