#pragma once

// ScrollbarControl: a standard scroll bar control (the page area's bars): drawn by the theme
// with a thumb sized by the view size, tracked live: the arrows step by 32 pixels and the
// track by a page (the bar's length less 32, at least 16) for as long as the button is held,
// and the thumb follows the mouse. Every change of value broadcasts the value message (1 for
// a horizontal, 2 for a vertical bar) with a pointer to the new value.
//
// ScrollTracking is the mouse-following both kinds of bars share: the page area's controls
// and the element areas that draw and track their bars themselves.

#include "platform/graphics/Theme.h"
#include "platform/views/LControl.h"

class LPane;

namespace ScrollTracking {
// Follows the button for up to `ticks` ticks (one look at the mouse for 0): false as soon as
// it is released, else true; `local` gets the mouse in the pane's local coordinates. False
// at once without a running application or a window to track in.
bool StillDown(const LPane& pane, UInt32 ticks, Point& local);
// Ticks before a held arrow or page part repeats.
inline constexpr UInt32 kFirstRepeatDelay = 10;
}  // namespace ScrollTracking

class ScrollbarControl : public LControl {
public:
    ScrollbarControl(PaneIDT id, const Rect& frame, LView* superView, MessageT valueMessage, SInt32 value,
                     SInt32 minimum, SInt32 maximum, SInt32 refCon);

    // The visible part, in value units: sizes the thumb in proportion.
    void SetViewSize(SInt32 viewSize);
    SInt32 GetViewSize() const { return mViewSize; }
    bool IsHorizontal() const;
    // The part under a local point: 20/21 arrows, 22/23 page up/down, 129 thumb, 0 none.
    SInt16 FindPart(Point local) const;
    // What holding a part does once: arrows by 32, pages by a page.
    void HotSpotAction(SInt16 part, bool currInside, bool prevInside) override;

protected:
    void DrawSelf() override;
    SInt16 FindHotSpot(Point local) const override { return FindPart(local); }
    bool PointInHotSpot(Point local, SInt16 part) const override;
    bool TrackHotSpot(SInt16 part, Point local) override;
    void HotSpotResult(SInt16) override {}  // every step already sent its value

private:
    ThemeTrackDrawInfo TrackInfo() const;

    SInt32 mViewSize = 0;
    SInt16 mPressedPart = 0;
};
