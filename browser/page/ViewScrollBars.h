#pragma once

// The page view's own scroll bars: which of the two are shown for a content size in a frame,
// where they lie, how they are drawn with the theme, and how a click on one moves the
// position (arrows by 32 pixels, the track by a page, the thumb dragged). It scrolls nothing
// itself: every new position goes to the owner's move callback, which scrolls and answers
// the position it really took.

#include <functional>

#include "platform/toolbox/Types.h"

class LWindow;

class ViewScrollBars {
public:
    static constexpr SInt32 kThickness = 16;
    static constexpr SInt32 kArrowStep = 32;

    // The frame in the owner's local coordinates and the size of what scrolls in it; a
    // negative content height forces the vertical bar (the height is not known yet).
    // With keepVertical the vertical bar stays once shown, so that the width the page was
    // laid out for does not flip back and forth.
    void Adjust(const Rect& frame, SInt32 contentWidth, SInt32 contentHeight, bool keepVertical);
    void SetPosition(SInt32 h, SInt32 v) {
        mH = h;
        mV = v;
    }

    bool HasHorizontal() const { return mShowH; }
    bool HasVertical() const { return mShowV; }
    // The frame less the bars: what the content is shown in.
    Rect GetContentRect() const;
    SInt32 GetVisibleWidth() const { return mVisibleW; }
    SInt32 GetVisibleHeight() const { return mVisibleH; }
    const Rect& GetHorizontalBar() const { return mHBar; }
    const Rect& GetVerticalBar() const { return mVBar; }
    // The box between the two bars (empty unless both are shown).
    const Rect& GetCorner() const { return mCorner; }
    // Whether a local point lies on a shown bar (its edges included).
    bool Hit(Point local) const;

    void Draw(bool active) const;

    // A mouse-down at a local point: false when it missed the bars. Tracks the mouse in the
    // window until the button is released; moveTo(vertical, position) scrolls and answers the
    // position taken.
    using MoveFn = std::function<SInt32(bool vertical, SInt32 position)>;
    using RedrawFn = std::function<void()>;
    bool Click(Point local, Point port, UInt16 modifiers, LWindow* window, const std::function<Point(Point)>& portToLocal,
               const MoveFn& moveTo, const RedrawFn& redraw);

    // How far a thumb drag of `pixels` moves the position: 0 when the content fits (no scale
    // exists) or the bar is too short for its thumb to travel.
    static SInt32 DragDistance(SInt32 barLength, SInt32 thumbLength, SInt32 total, SInt32 visible, SInt32 pixels);

private:
    struct Track;
    Track MakeTrack(bool vertical) const;

    Rect mFrame{};
    SInt32 mContentW = 0, mContentH = 0;
    SInt32 mVisibleW = 0, mVisibleH = 0;
    SInt32 mH = 0, mV = 0;
    bool mShowH = false, mShowV = false;
    UInt8 mPressedH = 0, mPressedV = 0;
    Rect mHBar{}, mVBar{}, mCorner{};
};
