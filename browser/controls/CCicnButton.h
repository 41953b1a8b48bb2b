#pragma once

// Colour-icon buttons of the browser window:
// - CCicnButton ("Tcic"): a button drawn as one of two colour icons (normal, and pushed while
//   the mouse holds it down); a click released on it broadcasts its value message. Bit 0 of
//   the user constant makes it act on the mouse-down without tracking, bit 1 shows the hand
//   cursor over it.
// - COnlineButton ("OnOf"): the online switch of the status bar; its icon says whether the
//   program is offline and a click switches (command 1003 to the application), except in a
//   kiosk that is kept offline.
// View data: "message", "icons": [normal, pushed] (colour icon numbers).

#include "platform/views/LControl.h"

class LCommander;
class ViewData;

class CCicnButton : public LControl {
public:
    CCicnButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage, SInt16 inNormal,
                SInt16 inPushed);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SetCicns(SInt16 inNormal, SInt16 inPushed);
    SInt16 GetNormalIcon() const { return mNormalID; }
    SInt16 GetPushedIcon() const { return mPushedID; }

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    // Bit 1 of the user constant: the hand cursor over the button.
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;
    void HotSpotAction(SInt16 inHotSpot, bool inCurrInside, bool inPrevInside) override;
    void DrawSelf() override;

    SInt16 mNormalID;
    SInt16 mPushedID;
};

class COnlineButton : public CCicnButton {
public:
    COnlineButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The icons for the online state and the icon set.
    void RefreshIcon();

protected:
    void HotSpotResult(SInt16 inHotSpot) override;
    // The arrow, whatever the user constant says.
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override {
        LPane::AdjustMouseSelf(inPortPt, inEvent, outMouseRgn);
    }
};

// Registers "Tcic" and "OnOf".
void RegisterIconButtonClasses();
