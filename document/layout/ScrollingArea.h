#pragma once

// ScrollingArea: the scroll state and scroll bars of one scrollable rectangle: the page area
// of a document view (no owner) or an element whose overflow scrolls (the owner node). It
// scrolls nothing itself: every change of position goes as a numbered message (65000-65003,
// data ScrollMessage) to its listeners, the view that holds it, which moves the content and
// may correct the position in the message; the area keeps the corrected value.
//
// Coordinates are the local coordinates of the view the area lives in (for an element area,
// those the page is drawn and hit-tested in). A page area shows real controls
// (ScrollbarControl) inside its view; an element area draws its bars with the theme into
// the current port as part of the page's painting and tracks clicks on them itself.

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

#include <cstdint>

class LView;
class Node;
class ScrollbarControl;

// The messages of an area and the data they carry.
inline constexpr MessageT msg_ScrollVertical = 65000;     // the vertical position changed
inline constexpr MessageT msg_ScrollHorizontal = 65001;   // the horizontal position changed
inline constexpr MessageT msg_ScrollAskVertical = 65002;  // before a wheel step: fill in the position
inline constexpr MessageT msg_ScrollAskHorizontal = 65003;
struct ScrollMessage {
    Node* owner = nullptr;  // the element that scrolls; null for a page area
    SInt32 position = 0;    // the new position; the listener may replace it
};

class ScrollingArea : public LBroadcaster, public LListener {
public:
    // Option bits and state bits.
    enum : UInt8 {
        kKeepCornerFree = 1u << 0,  // shown bars stop short of the corner; no corner box
        kOverlapTop = 1u << 1,      // bars overlap the frame line at the top
        kHorizontalLeft = 1u << 2,  // the horizontal bar starts one pixel further left
        kVerticalRight = 1u << 3,   // the vertical bar one further right, the horizontal one longer
        kVerticalLonger = 1u << 4,
        kHorizontalAlways = 1u << 5,
        kVerticalAlways = 1u << 6,
        kHorizontalShown = 1u << 7,
    };
    enum : UInt8 {
        kVerticalShown = 1u << 0,
        kCornerShown = 1u << 1,
        kActive = 1u << 2,
        kBarsVisible = 1u << 3,  // drawn, clickable and taking room
    };
    // The pressed parts drawn while a bar is tracked.
    enum : UInt8 { kPressedNone = 0, kPressedUp = 1, kPressedThumb = 8, kPressedDown = 64 };
    static constexpr SInt32 kBarThickness = 16;
    static constexpr SInt32 kElementBarThickness = 15;  // an element's bars are drawn 1 thinner
    static constexpr SInt32 kArrowStep = 32;

    // A document view's area over the frame, with option bits 0, 1, 2, 4 and 3 in that
    // order; its bars are visible and it is active as the view is.
    ScrollingArea(LView* view, long left, long top, long width, long height, unsigned char keepCornerFree,
                  unsigned char overlapTop, unsigned char horizontalLeft, unsigned char verticalLonger,
                  unsigned char verticalRight);
    // An element's area over its padding box: whether each bar is always shown, and whether
    // the bars are visible at all (an area made only so that a script can scroll has none).
    ScrollingArea(LView* view, Node* owner, long left, long top, long width, long height,
                  unsigned char horizontalAlways, unsigned char verticalAlways, unsigned char barsVisible);
    ~ScrollingArea() override;

    ScrollingArea(const ScrollingArea&) = delete;
    ScrollingArea& operator=(const ScrollingArea&) = delete;

    // Content size (a negative height forces the vertical bar), then the bars adjusted to
    // the positions without an immediate redraw.
    void SetScroller(long contentWidth, long contentHeight, long horizontal, long vertical);
    // The positions: an element area is only redrawn, a page area adjusts its bars at once.
    void SetScroller(long horizontal, long vertical);
    // Which bars show, the visible size, the bar rectangles and (page areas) the controls.
    void AdjustScrollers(long horizontal, long vertical, unsigned char redraw);
    // Frame left and top, visible width and height.
    void GetContentRect(long& left, long& top, long& width, long& height) const;
    void MoveBy(long dx, long dy);
    // A new frame (the view was resized); the bars follow at the next adjustment.
    void SetFrame(long left, long top, long width, long height);
    // Whether the vertical bar shows whatever the content's height (option bit 6): a page
    // that once needed it keeps its room, so it is not laid out in two widths in turn.
    void SetVerticalAlways(bool always);
    // Whether a point lies on a shown bar (edges included).
    bool Hit(const Point& where) const;
    // A click on the bars; true when it was handled. modifiers: the event's.
    bool Click(const Point& where, unsigned short modifiers);
    // The scroll keys of a page: arrows by 32 pixels, Option-arrows and the page keys by the
    // visible height less 16, space and Shift-space a page down and up, Home and End (and
    // Command-Up and Command-Down) to the ends. Moves (h, v), the scroll position in document
    // pixels, as the key asks; false for a key that does not scroll. `scrolls`: whether the
    // view shows a scroll bar at all. The caller keeps the result within the page.
    static bool ScrollKeyTarget(const EventRecord& key, const Rect& content, bool scrolls, SInt32& h, SInt32& v);
    // A wheel step of `distance` pixels, only when the bar in that direction shows.
    void ScrollWheel(long distance, unsigned char vertical);
    // From the page area's controls: 1 horizontal, 2 vertical value (data: the new value).
    void ListenToMessage(MessageT message, void* data) override;

    // Draws the shown bars and the corner box: an element area into the current port, a page
    // area after focusing its view.
    void DrawSelf();
    // Invalidates the shown bars and corner box in the view; `now` draws at once (main
    // thread only).
    void Refresh(unsigned char now);
    void RefreshAll(unsigned char now);
    void Activate();
    void Deactivate();

    Node* GetOwner() const { return mOwner; }
    LView* GetView() const { return mView; }
    bool HasHorizontalBar() const { return mOptions & kHorizontalShown; }
    bool HasVerticalBar() const { return mState & kVerticalShown; }
    bool AreBarsVisible() const { return mState & kBarsVisible; }
    bool IsActive() const { return mState & kActive; }
    bool IsVerticalAllowed() const { return mOptions & kVerticalAlways; }
    SInt32 GetHorizontalPosition() const { return mHorizontal; }
    SInt32 GetVerticalPosition() const { return mVertical; }
    SInt32 GetContentWidth() const { return mContentWidth; }
    SInt32 GetContentHeight() const { return mContentHeight; }
    const Rect& GetHorizontalBarRect() const { return mHorizontalBar; }
    const Rect& GetVerticalBarRect() const { return mVerticalBar; }
    const Rect& GetCornerRect() const { return mCorner; }
    UInt8 GetPressedPart(bool horizontal) const { return horizontal ? mPressedHorizontal : mPressedVertical; }
    ScrollbarControl* GetControl(bool horizontal) const { return horizontal ? mHorizontalControl : mVerticalControl; }

private:
    // The bar thickness used for geometry: 0 without visible bars.
    SInt32 Thickness(bool forGeometry) const;
    // Sends a position message and answers the position the listeners left in it.
    SInt32 SendPosition(MessageT message, SInt32 position);
    void DrawScrollbar(bool horizontal, SInt32 content, SInt32 visible, SInt32 position, const Rect& bar,
                       UInt8 pressed);
    void UpdateControls();
    // Invalidates one rectangle of the view (local coordinates).
    void InvalidateInView(const Rect& rect);

    Node* mOwner = nullptr;
    LView* mView = nullptr;
    SInt32 mContentWidth = 0;
    SInt32 mContentHeight = 0;
    SInt32 mFrameLeft = 0;
    SInt32 mFrameTop = 0;
    SInt32 mFrameWidth = 0;
    SInt32 mFrameHeight = 0;
    SInt32 mVisibleWidth = 0;
    SInt32 mVisibleHeight = 0;
    SInt32 mHorizontal = 0;
    SInt32 mVertical = 0;
    UInt8 mPressedHorizontal = kPressedNone;
    UInt8 mPressedVertical = kPressedNone;
    Rect mCorner{};
    Rect mHorizontalBar{};
    Rect mVerticalBar{};
    ScrollbarControl* mHorizontalControl = nullptr;  // owned (inside the view)
    ScrollbarControl* mVerticalControl = nullptr;
    UInt8 mOptions = 0;
    UInt8 mState = 0;
};
