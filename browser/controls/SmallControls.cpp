#include "browser/controls/SmallControls.h"

#include <algorithm>
#include <memory>

#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

LPane* CStdPopup::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* popup = new CStdPopup(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                inData.GetInt("message", msg_Nothing), MenuOf(inData), inData.GetInt("value", 1));
    popup->SetDescriptor(inData.GetString("title"));
    URegistrar::ApplyPaneData(*popup, inData);
    return popup;
}

bool CStdPopup::TrackHotSpot(SInt16 inHotSpot, Point inLocalPt) {
    mSavedValue = mValue;
    SetMinValue(0);
    mValue = 0;  // no item marked while the menu is open; nothing is broadcast for it
    const bool chosen = LStdPopupMenu::TrackHotSpot(inHotSpot, inLocalPt);
    if (!chosen) mValue = mSavedValue;
    SetMinValue(1);
    if (!chosen) Refresh();
    return chosen;
}

void CStdPopup::HotSpotResult(SInt16) {
    mValue = mChosen;
    Refresh();
    BroadcastValueMessage();
}

CTruncCaption::CTruncCaption(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText,
                             bool inFramed)
    : LCaption(inID, inFrame, inSuperView, inText), mFramed(inFramed) {}

LPane* CTruncCaption::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* caption = new CTruncCaption(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                      inSuperView, inData.GetString("text"), inData.GetBool("framed", false));
    URegistrar::ApplyPaneData(*caption, inData);
    return caption;
}

std::u16string CTruncCaption::ShownText() const {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return {};
    const ThemeFontID font = frame.bottom - frame.top <= 16 ? kThemeSmallSystemFont : kThemeSystemFont;
    return UTextDrawing::TruncateMiddle(UTF8ToUTF16(mText), frame.right - frame.left - 4,
                                        UTextDrawing::ThemeStyle(font));
}

void CTruncCaption::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const bool live = IsActive() && IsEnabled();
    if (mFramed) DrawThemeSecondaryGroup(&frame, live ? kThemeStateActive : kThemeStateInactive);
    Rect text = frame;
    text.left += 3;
    text.right -= 3;
    if (mFramed) text.top += 1;
    const ThemeFontID font = frame.bottom - frame.top <= 16 ? kThemeSmallSystemFont : kThemeSystemFont;
    const TextStyle style =
        UTextDrawing::ThemeStyle(font, live ? RGBColor{0x1010, 0x1010, 0x1010} : RGBColor{0x8888, 0x8888, 0x8888});
    UTextDrawing::DrawWithJustification(ShownText(), text, teFlushLeft, style);
}

CDisclosureButton::CDisclosureButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage,
                                     SInt32 inValue)
    : LControl(inID, inFrame, inSuperView, inMessage, inValue ? 1 : 0, 0, 1) {}

LPane* CDisclosureButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* button = new CDisclosureButton(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                         inSuperView, inData.GetInt("message", msg_Nothing), inData.GetInt("value", 0));
    URegistrar::ApplyPaneData(*button, inData);
    return button;
}

void CDisclosureButton::HotSpotResult(SInt16) {
    SetValue(mValue ? 0 : 1);
}

void CDisclosureButton::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    EraseRect(&frame);
    const bool live = IsActive() && IsEnabled();
    const RGBColor colour = !live ? RGBColor{0x9999, 0x9999, 0x9999}
                                  : (mPressed ? RGBColor{0x1010, 0x1010, 0x1010} : RGBColor{0x5555, 0x5555, 0x5555});
    RGBForeColor(&colour);
    PenNormal();
    const SInt32 cx = (frame.left + frame.right) / 2, cy = (frame.top + frame.bottom) / 2;
    const SInt32 r = std::max<SInt32>(3, std::min(frame.right - frame.left, frame.bottom - frame.top) / 3);
    if (mValue) {
        const Point down[] = {{cy - r / 2, cx - r}, {cy - r / 2, cx + r}, {cy + r / 2 + 1, cx}};
        PaintPoly(down);
    } else {
        const Point right[] = {{cy - r, cx - r / 2}, {cy + r, cx - r / 2}, {cy, cx + r / 2 + 1}};
        PaintPoly(right);
    }
}
