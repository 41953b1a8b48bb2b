#pragma once

// Panes are the rectangles windows are made of. A pane's frame is given in its superview's
// local coordinates; a view's local coordinates are those of its image, which scrolls
// under its frame (platform/views/LView.h). Port coordinates are the window's: (0, 0) is
// the top-left of its content. Global coordinates are the screen's.
//
// A pane is visible when it and every view above it are shown, active when its window is,
// and enabled when it and its superviews are.

#include <cstdint>

#include "platform/framework/LAttachable.h"
#include "platform/framework/LAttachment.h"
#include "platform/graphics/Region.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

class LView;
class LWindow;
class GrafPort;

using PaneIDT = SInt32;
inline constexpr PaneIDT PaneIDT_Undefined = -1;
inline constexpr PaneIDT PaneIDT_Unspecified = -2;

struct SDimension32 {
    SInt32 width = 0;
    SInt32 height = 0;
};

struct SPoint32 {
    SInt32 h = 0;
    SInt32 v = 0;
    friend bool operator==(const SPoint32&, const SPoint32&) = default;
};

// Which sides of a pane follow the same side of its superview when that is resized.
struct SBooleanRect {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
};

// A mouse-down as panes receive it.
struct SMouseDownEvent {
    EventRecord macEvent;
    Point wherePort{};   // window (port) coordinates
    Point whereLocal{};  // the receiving pane's local coordinates
    bool delaySelect = false;
};

enum class ERedraw : uint8_t { No, Yes };

// One notch of the mouse wheel scrolls three lines of 16 pixels at the normal speed (the
// settings change it: LApplication::GetWheelStepPixels).
inline constexpr SInt32 kWheelStepPixels = 48;

// Messages panes send their attachments before their own handling.
inline constexpr MessageT msg_Click = -808;        // ioParam: SMouseDownEvent*
inline constexpr MessageT msg_DrawOrPrint = -809;  // ioParam: const Rect* (the frame, local)

class LPane : public LAttachable {
public:
    LPane();
    // inFrame is in the superview's local coordinates.
    LPane(PaneIDT inID, const Rect& inFrame, LView* inSuperView = nullptr);
    ~LPane() override;

    PaneIDT GetPaneID() const { return mPaneID; }
    void SetPaneID(PaneIDT inID) { mPaneID = inID; }
    SInt32 GetUserCon() const { return mUserCon; }
    void SetUserCon(SInt32 inValue) { mUserCon = inValue; }

    LView* GetSuperView() const { return mSuperView; }
    // Moves the pane into another view (null takes it out); the view owns its subpanes.
    virtual void PutInside(LView* inView, bool inOrient = true);
    LWindow* GetWindow() const;
    GrafPort* GetMacPort() const;

    // --- Geometry ---
    void GetFrameSize(SDimension32& outSize) const;
    void GetFrameLocation(SPoint32& outLocation) const;  // in port coordinates
    // The frame in the superview's local coordinates.
    const Rect& GetFrameInSuper() const { return mFrame; }
    bool CalcPortFrameRect(Rect& outRect) const;  // false when it is empty
    bool CalcLocalFrameRect(Rect& outRect) const;
    // The part of the frame not hidden by the views above, in port coordinates.
    Rect CalcRevealedRect() const;
    virtual void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh);
    void ResizeFrameTo(SInt32 inWidth, SInt32 inHeight, ERedraw inRefresh);
    virtual void MoveBy(SInt32 inHorizDelta, SInt32 inVertDelta, ERedraw inRefresh);
    void PlaceInSuperImageAt(SInt32 inHoriz, SInt32 inVert, ERedraw inRefresh);
    void SetFrameBinding(const SBooleanRect& inBinding) { mFrameBinding = inBinding; }
    const SBooleanRect& GetFrameBinding() const { return mFrameBinding; }
    // The superview changed size: follow it on the bound sides.
    virtual void AdaptToSuperFrameSize(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh);

    // Conversions between this pane's local coordinates and port coordinates.
    virtual void PortToLocalPoint(Point& ioPoint) const;
    virtual void LocalToPortPoint(Point& ioPoint) const;
    // Whether a port point lies in the frame.
    bool Contains(SInt32 inHorizPort, SInt32 inVertPort) const;
    virtual bool PointIsInFrame(SInt32 inHorizPort, SInt32 inVertPort) const;

    // --- State ---
    virtual void Show();
    virtual void Hide();
    bool IsVisible() const;
    bool IsShownSelf() const { return mVisible; }
    virtual void Enable();
    virtual void Disable();
    bool IsEnabled() const;
    virtual void Activate();
    virtual void Deactivate();
    bool IsActive() const { return mActive; }

    // --- Drawing ---
    // Marks the pane's revealed frame for drawing at the window's next update.
    virtual void Refresh();
    // Draws now: the pane (and, for views, its subpanes) where it meets inSuperDrawRgn (port
    // coordinates; null means everywhere), with the port focused on the pane.
    virtual void Draw(RgnHandle inSuperDrawRgn);
    // Sets the port, origin (local coordinates) and clip (the revealed frame) for drawing.
    virtual bool FocusDraw();

    // Called once the pane and everything inside it were made from a view resource.
    virtual void FinishCreate() { FinishCreateSelf(); }

    // --- Mouse ---
    virtual void Click(SMouseDownEvent& inMouseDown);
    // The cursor over this pane; the default shows the arrow.
    virtual void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn);
    virtual void MouseEnter(Point inPortPt, const EventRecord& inEvent);
    virtual void MouseLeave();
    virtual void MouseWithin(Point inPortPt, const EventRecord& inEvent);
    // The mouse wheel turned over the pane by (h, v) pixels, positive to the right and down;
    // false passes it to the view above.
    virtual bool WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV);

protected:
    friend class LView;  // keeps mSuperView in step with its subpane list

    virtual void DrawSelf();
    virtual void FinishCreateSelf() {}
    // Draw's work for the pane itself; false when it is hidden or its revealed frame misses
    // inSuperDrawRgn, so a view can skip its subpanes as well.
    bool DrawIfRevealed(RgnHandle inSuperDrawRgn);
    virtual void ClickSelf(const SMouseDownEvent& inMouseDown);
    virtual void ShowSelf() {}
    virtual void HideSelf() {}
    virtual void ActivateSelf() {}
    virtual void DeactivateSelf() {}
    virtual void EnableSelf() {}
    virtual void DisableSelf() {}
    // The frame will move or change size: the old area needs drawing.
    void RefreshIf(ERedraw inRefresh);

    PaneIDT mPaneID = PaneIDT_Unspecified;
    Rect mFrame{};                // in the superview's local coordinates
    LView* mSuperView = nullptr;  // owns this pane when set
    SBooleanRect mFrameBinding;
    SInt32 mUserCon = 0;
    bool mVisible = true;
    bool mEnabled = true;
    bool mActive = false;
};
