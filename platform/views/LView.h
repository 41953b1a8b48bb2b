#pragma once

// A view: a pane that holds subpanes and has an image that can be larger than its frame and
// scroll beneath it. Its local coordinates are image coordinates: the frame's top-left shows
// the image point given by the scroll position. Subpanes are drawn in order, so the last
// added is on top, and clicks go to the topmost one under the mouse.

#include <algorithm>
#include <vector>

#include "platform/views/LPane.h"

class LView : public LPane {
public:
    LView();
    LView(PaneIDT inID, const Rect& inFrame, LView* inSuperView = nullptr);
    ~LView() override;  // deletes the subpanes

    const std::vector<LPane*>& GetSubPanes() const { return mSubPanes; }
    void AddSubPane(LPane* inSub);      // takes ownership; on top of the others
    void RemoveSubPane(LPane* inSub);   // gives ownership back
    LPane* FindPaneByID(PaneIDT inID);  // this view or a pane inside it, depth first
    // The topmost visible subpane whose frame holds the port point; null when none.
    LPane* FindSubPaneHitBy(SInt32 inHorizPort, SInt32 inVertPort) const;
    // The deepest visible pane at the port point: a subpane's subpane and so on, or this.
    LPane* FindDeepSubPaneContaining(SInt32 inHorizPort, SInt32 inVertPort);

    // --- Image and scrolling ---
    void GetImageSize(SDimension32& outSize) const { outSize = mImageSize; }
    virtual void ResizeImageTo(SInt32 inWidth, SInt32 inHeight, ERedraw inRefresh);
    // The image point at the frame's top-left.
    void GetScrollPosition(SPoint32& outPosition) const { outPosition = mScrollPosition; }
    // Scrolls so that image point (left, top) shows at the frame's top-left. With a refresh,
    // the pixels still in view are moved and only the uncovered part is drawn again.
    virtual void ScrollImageTo(SInt32 inLeftLocation, SInt32 inTopLocation, ERedraw inRefresh);
    void ScrollImageBy(SInt32 inLeftDelta, SInt32 inTopDelta, ERedraw inRefresh);
    // The step of one line of scrolling (arrow keys, scroll arrows); 1 pixel by default.
    void GetScrollUnit(SPoint32& outUnit) const { outUnit = mScrollUnit; }
    void SetScrollUnit(const SPoint32& inUnit) {
        mScrollUnit = SPoint32{std::max<SInt32>(1, inUnit.h), std::max<SInt32>(1, inUnit.v)};
    }
    // Scrolls the least needed to show a local rectangle; false when already shown.
    bool ScrollToPanel(const Rect& inLocalRect, ERedraw inRefresh);

    void PortToLocalPoint(Point& ioPoint) const override;
    void LocalToPortPoint(Point& ioPoint) const override;

    void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) override;
    void Draw(RgnHandle inSuperDrawRgn) override;
    void Click(SMouseDownEvent& inMouseDown) override;
    void Activate() override;
    void Deactivate() override;

protected:
    // A subpane's frame changed or it scrolled: hook for scroll bars and the like.
    virtual void ScrollBits(SInt32 inLeftDelta, SInt32 inTopDelta);

    std::vector<LPane*> mSubPanes;  // owned, bottom first
    SDimension32 mImageSize;
    SPoint32 mScrollPosition;
    SPoint32 mScrollUnit{1, 1};
};
