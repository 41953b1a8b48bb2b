/*
 * Keeps a value within a range and turns clicks into value messages for listeners. ClickSelf finds
 * the hot spot under the press, TrackHotSpot follows the mouse and reports crossings to
 * HotSpotAction, and a release inside leads to HotSpotResult. The shared state is mPressed, which
 * HotSpotAction flips and redraws at once; SimulateHotSpotClick takes the same steps without a
 * mouse.
 */
#include "platform/views/LControl.h"

#include <algorithm>

#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"

LControl::LControl(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inValueMessage, SInt32 inValue,
                   SInt32 inMin, SInt32 inMax)
    : LPane(inID, inFrame, inSuperView),
      mValue(inValue),
      mMinValue(inMin),
      mMaxValue(std::max(inMin, inMax)),
      mValueMessage(inValueMessage) {}

LControl::~LControl() = default;

void LControl::SetValue(SInt32 inValue) {
    // Clamping precedes the comparison: in a range of 0 to 10 with the value at 10, setting 15
    // changes nothing and sends no message.
    inValue = std::clamp(inValue, mMinValue, mMaxValue);
    if (inValue == mValue) return;
    mValue = inValue;
    Refresh();
    BroadcastValueMessage();
}

// A raised minimum pushes the maximum and the value up, without redrawing or broadcasting. From 0
// to 10 with value 3, a minimum of 12 makes all three 12.
void LControl::SetMinValue(SInt32 inMin) {
    mMinValue = inMin;
    if (mMaxValue < inMin) mMaxValue = inMin;
    if (mValue < inMin) mValue = inMin;
}

void LControl::SetMaxValue(SInt32 inMax) {
    mMaxValue = inMax;
    if (mMinValue > inMax) mMinValue = inMax;
    if (mValue > inMax) mValue = inMax;
}

void LControl::SetDescriptor(const std::string& inTitle) {
    mTitle = inTitle;
    Refresh();
}

void LControl::DrawNow() {
    Refresh();
    if (LWindow* window = GetWindow()) window->UpdatePort();
}

void LControl::ApplyControlData(const ViewData& inData) {
    mTitle = inData.GetString("title");
    mValueMessage = inData.GetInt("message", mValueMessage);
    mMinValue = inData.GetInt("min", mMinValue);
    // The maximum is settled before the value because std::clamp needs ordered bounds: min 5, max
    // 3 and value 9 end as 5, 5 and 5.
    mMaxValue = std::max(mMinValue, inData.GetInt("max", mMaxValue));
    mValue = std::clamp(inData.GetInt("value", mValue), mMinValue, mMaxValue);
}

SInt16 LControl::FindHotSpot(Point inLocalPt) const { return PointInHotSpot(inLocalPt, 1) ? 1 : 0; }

bool LControl::PointInHotSpot(Point inLocalPt, SInt16) const {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return false;
    return inLocalPt.h >= frame.left && inLocalPt.h < frame.right && inLocalPt.v >= frame.top &&
           inLocalPt.v < frame.bottom;
}

void LControl::ClickSelf(const SMouseDownEvent& inMouseDown) {
    const SInt16 hotSpot = FindHotSpot(inMouseDown.whereLocal);
    if (hotSpot > 0 && TrackHotSpot(hotSpot, inMouseDown.whereLocal)) HotSpotResult(hotSpot);
}

bool LControl::TrackHotSpot(SInt16 inHotSpot, Point inLocalPt) {
    LWindow* window = GetWindow();
    bool inside = PointInHotSpot(inLocalPt, inHotSpot);
    HotSpotAction(inHotSpot, inside, false);
    if (!window) {
        HotSpotAction(inHotSpot, false, inside);
        return inside;
    }
    Point startPort = inLocalPt;
    LocalToPortPoint(startPort);
    const Point release = UEventLoop::TrackMouse(*window, startPort, [&](Point inPortPt) {
        Point local = inPortPt;
        PortToLocalPoint(local);
        const bool now = PointInHotSpot(local, inHotSpot);
        if (now != inside) HotSpotAction(inHotSpot, now, inside);
        inside = now;
    });
    Point local = release;
    PortToLocalPoint(local);
    // The release point is tested afresh, so the answer does not depend on the last position the
    // tracking callback saw.
    inside = PointInHotSpot(local, inHotSpot);
    HotSpotAction(inHotSpot, false, mPressed);
    return inside;
}

void LControl::HotSpotAction(SInt16, bool inCurrInside, bool) {
    if (mPressed == inCurrInside) return;
    mPressed = inCurrInside;
    DrawNow();
}

void LControl::HotSpotResult(SInt16) { BroadcastValueMessage(); }

void LControl::SimulateHotSpotClick(SInt16 inHotSpot) {
    HotSpotAction(inHotSpot, true, false);
    HotSpotAction(inHotSpot, false, true);
    HotSpotResult(inHotSpot);
}

void LControl::BroadcastValueMessage() {
    if (mValueMessage != msg_Nothing) {
        SInt32 value = mValue;
        BroadcastMessage(mValueMessage, &value);
    }
}
