/*
 * Draws push buttons, check boxes and radio buttons with the theme and picks the new value when a
 * click gives a result. Each Create builds its control with an empty title and no message, then
 * applies the control data and the pane data to it. The look is worked out from the active,
 * enabled and pressed state at every draw. Check boxes and radio buttons work with 0 and 1, and a
 * radio button finds its group by walking its superview's subpanes.
 */
#include "platform/views/LStdControl.h"

#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/views/LView.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

namespace {

// Inactive wins over pressed: a disabled button, or one in an inactive window, draws inactive even
// while it is held down.
ThemeDrawState StateOf(const LControl& inControl) {
    if (!inControl.IsActive() || !inControl.IsEnabled()) return kThemeStateInactive;
    return inControl.IsPressed() ? kThemeStatePressed : kThemeStateActive;
}

TextStyle LabelStyle(const LControl& inControl) {
    const bool live = inControl.IsActive() && inControl.IsEnabled();
    return UTextDrawing::ThemeStyle(kThemeSystemFont,
                                    live ? RGBColor{0x1010, 0x1010, 0x1010} : RGBColor{0x9999, 0x9999, 0x9999});
}

// A check box or radio button: the mark at the left, the title after it.
void DrawMarkedButton(LControl& inControl, ThemeButtonKind inKind) {
    Rect frame;
    if (!inControl.CalcLocalFrameRect(frame)) return;
    ThemeButtonDrawInfo info;
    info.state = StateOf(inControl);
    // Any nonzero value draws as on.
    info.value = inControl.GetValue() ? kThemeButtonOn : kThemeButtonOff;
    Rect mark = frame;
    // The mark takes 16 pixels and the title starts at 20, which leaves a gap of 4: in a frame
    // from 0 to 100 the title gets 20 to 100.
    mark.right = mark.left + 16;
    DrawThemeButton(&mark, inKind, &info, nullptr, nullptr, nullptr, 0);
    Rect text = frame;
    text.left += 20;
    UTextDrawing::DrawWithJustification(UTF8ToUTF16(inControl.GetDescriptor()), text, teFlushLeft,
                                        LabelStyle(inControl));
}

}  // namespace

LPushButton::LPushButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage,
                         const std::string& inTitle)
    : LControl(inID, inFrame, inSuperView, inMessage) {
    mTitle = inTitle;
}

LPane* LPushButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* button = new LPushButton(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                   msg_Nothing, std::string());
    button->ApplyControlData(inData);
    button->mDefault = inData.GetBool("default", false);
    URegistrar::ApplyPaneData(*button, inData);
    return button;
}

void LPushButton::SetDefaultButton(bool inDefault) {
    // Setting the same state again costs no redraw.
    if (mDefault == inDefault) return;
    mDefault = inDefault;
    Refresh();
}

void LPushButton::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    ThemeButtonDrawInfo info;
    info.state = StateOf(*this);
    info.adornment = mDefault ? kThemeAdornmentDefault : kThemeAdornmentNone;
    DrawThemeButton(&frame, kThemePushButton, &info, nullptr, nullptr, nullptr, 0);
    UTextDrawing::DrawWithJustification(UTF8ToUTF16(mTitle), frame, teCenter, LabelStyle(*this));
}

// Any nonzero starting value is stored as 1, to fit the range 0 to 1.
LCheckBox::LCheckBox(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage,
                     const std::string& inTitle, SInt32 inValue)
    : LControl(inID, inFrame, inSuperView, inMessage, inValue ? 1 : 0, 0, 1) {
    mTitle = inTitle;
}

LPane* LCheckBox::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* box = new LCheckBox(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                              msg_Nothing, std::string());
    box->ApplyControlData(inData);
    // Set after ApplyControlData, so a range given in the data does not last.
    box->SetMinValue(0);
    box->SetMaxValue(1);
    URegistrar::ApplyPaneData(*box, inData);
    return box;
}

void LCheckBox::DrawSelf() { DrawMarkedButton(*this, kThemeCheckBox); }

void LCheckBox::HotSpotResult(SInt16) { SetValue(mValue ? 0 : 1); }

LRadioButton::LRadioButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage,
                           const std::string& inTitle, SInt32 inGroup)
    : LControl(inID, inFrame, inSuperView, inMessage, 0, 0, 1), mGroup(inGroup) {
    mTitle = inTitle;
}

LPane* LRadioButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* radio = new LRadioButton(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                   msg_Nothing, std::string(), inData.GetInt("group", 0));
    radio->ApplyControlData(inData);
    radio->SetMinValue(0);
    radio->SetMaxValue(1);
    radio->SetClickTurnsOff(inData.GetBool("clickTurnsOff", false));
    URegistrar::ApplyPaneData(*radio, inData);
    return radio;
}

// Switching on sets this button first, then the others of its group to 0. Those inner calls pass
// 0, so they stop at the turningOn test and the recursion goes one level deep. With A on and B
// clicked: B goes from 0 to 1, A is set to 0, then B broadcasts.
void LRadioButton::SetValue(SInt32 inValue) {
    // Needs the old mValue, so it is worked out before the base class call.
    const bool turningOn = inValue != 0 && mValue == 0;
    LControl::SetValue(inValue);
    if (!turningOn) return;
    if (LView* super = GetSuperView()) {
        for (LPane* pane : super->GetSubPanes()) {
            auto* other = dynamic_cast<LRadioButton*>(pane);
            if (other && other != this && other->mGroup == mGroup && other->GetValue() != 0) other->SetValue(0);
        }
    }
    // Sent last, so listeners find the rest of the group already off. A button without a superview
    // has no group to clear but still broadcasts.
    BroadcastMessage(msg_ControlClicked, this);
}

void LRadioButton::DrawSelf() { DrawMarkedButton(*this, kThemeRadioButton); }

// Without mClickTurnsOff, a click on a button that is on sets 1 again; SetValue sees no change to
// on and leaves the group alone.
void LRadioButton::HotSpotResult(SInt16) {
    // A click switches a radio button off only where its group may have none chosen.
    SetValue(mClickTurnsOff && mValue != 0 ? 0 : 1);
}
