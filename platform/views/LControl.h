#pragma once

// Controls: panes with a value that the user changes by clicking. A click is tracked while
// the button is down (the control shows itself pressed while the mouse is inside its hot
// spot); released inside, HotSpotResult runs, which by default broadcasts the value message
// with a pointer to the value. SetValue broadcasts it too when the value changes.

#include <string>

#include "platform/framework/LBroadcaster.h"
#include "platform/views/LPane.h"

class ViewData;

// Messages of controls and dialogs.
inline constexpr MessageT msg_Nothing = 0;
inline constexpr MessageT msg_OK = 900;
inline constexpr MessageT msg_Cancel = 901;
inline constexpr MessageT msg_ControlClicked = 203;  // ioParam: the control (a radio button switched on)

class LControl : public LPane, public LBroadcaster {
public:
    LControl(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inValueMessage = msg_Nothing,
             SInt32 inValue = 0, SInt32 inMin = 0, SInt32 inMax = 0);
    ~LControl() override;

    SInt32 GetValue() const { return mValue; }
    // Clamped to the range; broadcasts the value message when the value changes.
    virtual void SetValue(SInt32 inValue);
    SInt32 GetMinValue() const { return mMinValue; }
    SInt32 GetMaxValue() const { return mMaxValue; }
    virtual void SetMinValue(SInt32 inMin);
    virtual void SetMaxValue(SInt32 inMax);
    MessageT GetValueMessage() const { return mValueMessage; }
    void SetValueMessage(MessageT inMessage) { mValueMessage = inMessage; }

    // The title (UTF-8).
    const std::string& GetDescriptor() const { return mTitle; }
    virtual void SetDescriptor(const std::string& inTitle);

    // What a click on the hot spot does, without the mouse: pressed for a moment, then the result.
    virtual void SimulateHotSpotClick(SInt16 inHotSpot);
    bool IsPressed() const { return mPressed; }

    // Redraws the control at once (tracking shows its state while the loop waits).
    void DrawNow();

    // Reads "title", "message", "value", "min" and "max" of a view description.
    void ApplyControlData(const ViewData& inData);

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void EnableSelf() override { Refresh(); }
    void DisableSelf() override { Refresh(); }
    void ActivateSelf() override { Refresh(); }
    void DeactivateSelf() override { Refresh(); }

    // 0 outside every hot spot; the frame is hot spot 1 by default.
    virtual SInt16 FindHotSpot(Point inLocalPt) const;
    virtual bool PointInHotSpot(Point inLocalPt, SInt16 inHotSpot) const;
    // Follows the mouse; answers whether it was released inside the hot spot.
    virtual bool TrackHotSpot(SInt16 inHotSpot, Point inLocalPt);
    virtual void HotSpotAction(SInt16 inHotSpot, bool inCurrInside, bool inPrevInside);
    virtual void HotSpotResult(SInt16 inHotSpot);
    void BroadcastValueMessage();

    SInt32 mValue;
    SInt32 mMinValue;
    SInt32 mMaxValue;
    MessageT mValueMessage;
    std::string mTitle;
    bool mPressed = false;
};
