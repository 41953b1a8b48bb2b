#pragma once

// The standard buttons drawn with the theme: push buttons (class id "push"), check boxes
// ("cbox") and radio buttons ("radi"). A push button broadcasts its value message when
// clicked; a check box toggles its value; a radio button switches itself on, and the other
// radio buttons of its group (the radio buttons in the same view with the same "group"
// number) off, broadcasting msg_ControlClicked as it comes on.

#include "platform/views/LControl.h"

class LCommander;

class LPushButton : public LControl {
public:
    LPushButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage, const std::string& inTitle);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The default button of a dialog wears a heavier frame.
    void SetDefaultButton(bool inDefault);
    bool IsDefaultButton() const { return mDefault; }

protected:
    void DrawSelf() override;

private:
    bool mDefault = false;
};

class LCheckBox : public LControl {
public:
    LCheckBox(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage, const std::string& inTitle,
              SInt32 inValue = 0);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void DrawSelf() override;
    void HotSpotResult(SInt16 inHotSpot) override;
};

class LRadioButton : public LControl {
public:
    LRadioButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage, const std::string& inTitle,
                 SInt32 inGroup = 0);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SetValue(SInt32 inValue) override;
    SInt32 GetGroup() const { return mGroup; }
    // A button that a click on it switches off again, leaving its group with none chosen.
    void SetClickTurnsOff(bool inOn) { mClickTurnsOff = inOn; }

protected:
    void DrawSelf() override;
    void HotSpotResult(SInt16 inHotSpot) override;

private:
    SInt32 mGroup;
    bool mClickTurnsOff = false;
};
