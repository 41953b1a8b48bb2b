/*
 * Draws a button from one of two icon numbers and turns clicks into a result. LControl tracks the
 * mouse, HotSpotAction redraws as the pointer crosses the edge, and DrawSelf picks the icon from
 * mPressed. COnlineButton reuses all of this, but takes its icon numbers from the preferences and
 * sends a command in HotSpotResult. Its icon follows a changed preference only when RefreshIcon is
 * called.
 */
#include "browser/controls/CCicnButton.h"

#include "browser/toolbars/ToolbarButtons.h"
#include "foundation/AppearanceThemes.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LCommander.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/views/UCursor.h"
#include "platform/views/URegistrar.h"
#include "foundation/OnlineTools.h"

#include <vector>

namespace {

constexpr ThemeSoundKind kIconButtonPressSound = FOUR_CHAR_CODE("bevp");
constexpr CommandT kOnlineButtonCommand = 1003;
constexpr SInt16 kOnlineIcon = 238, kOfflineIcon = 239, kOnlinePushedIcon = 240;

}  // namespace

CCicnButton::CCicnButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage, SInt16 inNormal,
                         SInt16 inPushed)
    : LControl(inID, inFrame, inSuperView, inMessage), mNormalID(inNormal), mPushedID(inPushed) {}

LPane* CCicnButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    const std::vector<double> icons = inData.GetNumbers("icons");
    // Missing entries become 0. With only one icon given, the pushed number is 0 and DrawSelf
    // keeps the normal icon while the button is held.
    auto icon = [&](size_t i) { return i < icons.size() ? SInt16(icons[i]) : SInt16(0); };
    auto* button = new CCicnButton(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                   inData.GetInt("message", msg_Nothing), icon(0), icon(1));
    URegistrar::ApplyPaneData(*button, inData);
    return button;
}

void CCicnButton::SetCicns(SInt16 inNormal, SInt16 inPushed) {
    if (inNormal == mNormalID && inPushed == mPushedID) return;
    mNormalID = inNormal;
    mPushedID = inPushed;
    Refresh();
}

void CCicnButton::ClickSelf(const SMouseDownEvent& inMouseDown) {
    AppearanceThemes::PlayThemeSound(kIconButtonPressSound);
    // Bit 0 reports the result at once and skips LControl's tracking, so the user can't cancel by
    // dragging off the button. A subclass's HotSpotResult is reached this way as well.
    if (GetUserCon() & 1) {
        HotSpotResult(1);
        return;
    }
    LControl::ClickSelf(inMouseDown);
    Refresh();
}

void CCicnButton::AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) {
    if (GetUserCon() & 2)
        UCursor::Set(kHandCursor);
    else
        LControl::AdjustMouseSelf(inPortPt, inEvent, outMouseRgn);
}

void CCicnButton::HotSpotAction(SInt16, bool inCurrInside, bool inPrevInside) {
    // Tracking may report the same side repeatedly; only a change of side can change the picture.
    if (inCurrInside != inPrevInside) DrawNow();
}

void CCicnButton::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const SInt16 id = mPressed && mPushedID != 0 ? mPushedID : mNormalID;
    const GrafPort* icon = GetToolbarIcon(id);
    // For example, 2238 falls back to 238. If that is missing too, the button draws nothing.
    if (icon == nullptr) icon = GetToolbarIcon(SInt16(id % 1000));  // a set without its own: the built-in one
    if (icon == nullptr) return;
    // Centred at its own size.
    const SInt32 w = icon->Width(), h = icon->Height();
    // A 16-pixel icon in a 30-pixel frame starts 7 pixels in. One larger than the frame gets a
    // negative offset and sticks out on both sides.
    const SInt32 left = frame.left + (frame.right - frame.left - w) / 2;
    const SInt32 top = frame.top + (frame.bottom - frame.top - h) / 2;
    const Rect src{0, 0, SInt16(h), SInt16(w)};
    const Rect dst{SInt16(top), SInt16(left), SInt16(top + h), SInt16(left + w)};
    CopyBits(const_cast<GrafPort*>(icon), GetPort(), &src, &dst, srcAlphaOver, nullptr);
}

COnlineButton::COnlineButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView)
    : CCicnButton(inID, inFrame, inSuperView, msg_Nothing, 0, 0) {
    // The base class was given 0 for both icons, so the real numbers have to be set here before
    // the first drawing.
    RefreshIcon();
}

LPane* COnlineButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* button =
        new COnlineButton(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*button, inData);
    return button;
}

void COnlineButton::RefreshIcon() {
    const SInt16 set = Preferences::sIconSet;
    // The pushed icon is the same online and offline; only the normal one shows the state.
    SetCicns(IconInSet(Preferences::sOfflineMode ? kOfflineIcon : kOnlineIcon, set), IconInSet(kOnlinePushedIcon, set));
}

void COnlineButton::HotSpotResult(SInt16) {
    // A kiosk kept offline stays so.
    if (GetOnlineToolsHost().IsKioskMode() && Preferences::sKioskOffline) return;
    // The icon is left alone here, since the command may not change the mode. Without a top
    // commander the click does nothing.
    if (LCommander* top = LCommander::GetTopCommander()) top->ProcessCommand(kOnlineButtonCommand);
}

void RegisterIconButtonClasses() {
    URegistrar::RegisterClass("Tcic", &CCicnButton::Create);
    URegistrar::RegisterClass("OnOf", &COnlineButton::Create);
}
