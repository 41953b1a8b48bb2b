/*
 * Small controls, a caption, a group box and a background attachment are built from view data,
 * tracked and drawn here. The Create functions supply a default for values the data leaves out,
 * then have URegistrar apply the data common to panes. For the controls, TrackHotSpot follows the
 * mouse and HotSpotResult makes the change once a click is complete; the popup and the colour
 * control then broadcast it themselves. Where AppearanceThemes reports no theme support, the
 * colour control, the attachment and the group box draw with plain colours instead.
 */
#include "browser/controls/SmallControls.h"

#include <algorithm>
#include <memory>

#include "foundation/AppearanceThemes.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LWindow.h"
#include "platform/views/UColorPicker.h"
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

// Lowers the minimum so that 0, meaning no item, is a legal value while the menu is open. With
// item 3 set and nothing chosen, the value goes 3, 0, 3. After a choice it is left to
// HotSpotResult, which takes it from mChosen.
bool CStdPopup::TrackHotSpot(SInt16 inHotSpot, Point inLocalPt) {
    mSavedValue = mValue;
    SetMinValue(0);
    mValue = 0;  // no item marked while the menu is open; nothing is broadcast for it
    const bool chosen = LStdPopupMenu::TrackHotSpot(inHotSpot, inLocalPt);
    // Restored before the minimum returns to 1, so a cancelled menu never leaves 0 below the
    // allowed range.
    if (!chosen) mValue = mSavedValue;
    SetMinValue(1);
    if (!chosen) Refresh();
    return chosen;
}

// Stores the value directly and broadcasts without comparing it, so choosing the item that was
// already set also sends the message.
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
    // Must be the same choice as in DrawSelf, because the text is shortened to fit in this font: a
    // frame 16 pixels high uses the small font, one of 17 the larger.
    const ThemeFontID font = frame.bottom - frame.top <= 16 ? kThemeSmallSystemFont : kThemeSystemFont;
    return UTextDrawing::TruncateMiddle(UTF8ToUTF16(mText), frame.right - frame.left - 4,
                                        UTextDrawing::ThemeStyle(font));
}

void CTruncCaption::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const bool live = IsActive() && IsEnabled();
    // The group frame goes first, so the text lies on top of it.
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

void CDisclosureButton::HotSpotResult(SInt16) { SetValue(mValue ? 0 : 1); }

void CDisclosureButton::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    // The two triangles cover different pixels, so without erasing the old one would show behind
    // the new one after a click.
    EraseRect(&frame);
    const bool live = IsActive() && IsEnabled();
    const RGBColor colour = !live ? RGBColor{0x9999, 0x9999, 0x9999}
                                  : (mPressed ? RGBColor{0x1010, 0x1010, 0x1010} : RGBColor{0x5555, 0x5555, 0x5555});
    RGBForeColor(&colour);
    PenNormal();
    const SInt32 cx = (frame.left + frame.right) / 2, cy = (frame.top + frame.bottom) / 2;
    // A third of the shorter side, but at least 3, so a tiny frame still shows a triangle. In a 12
    // by 12 frame at the origin the centre is 6, 6 and r is 4; the downward triangle then has its
    // corners, as v and h, at 4, 2 and 4, 10 and 9, 6.
    const SInt32 r = std::max<SInt32>(3, std::min(frame.right - frame.left, frame.bottom - frame.top) / 3);
    if (mValue) {
        const Point down[] = {{cy - r / 2, cx - r}, {cy - r / 2, cx + r}, {cy + r / 2 + 1, cx}};
        PaintPoly(down);
    } else {
        const Point right[] = {{cy - r, cx - r / 2}, {cy + r, cx - r / 2}, {cy, cx + r / 2 + 1}};
        PaintPoly(right);
    }
}

// --- CColorControl ---

namespace {

constexpr ThemeSoundKind kSoundPress = FOUR_CHAR_CODE("bevp");
constexpr ThemeSoundKind kSoundEnter = FOUR_CHAR_CODE("beve");
constexpr ThemeSoundKind kSoundExit = FOUR_CHAR_CODE("bevx");
constexpr ThemeSoundKind kSoundRelease = FOUR_CHAR_CODE("bevr");
constexpr SInt16 kColorPickerPrompt = 1;

}  // namespace

CColorControl::CColorControl(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inMessage,
                             const RGBColor& inColor)
    : LControl(inID, inFrame, inSuperView, inMessage), mColor(inColor) {}

LPane* CColorControl::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* control =
        new CColorControl(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                          inData.GetInt("message", msg_Nothing), inData.GetColor("color", RGBColor{0, 0, 0}));
    URegistrar::ApplyPaneData(*control, inData);
    return control;
}

// Only redraws. The message is broadcast by HotSpotResult, so a colour set by the program is not
// reported as a user's choice.
void CColorControl::SetColor(const RGBColor& inColor) {
    mColor = inColor;
    Refresh();
}

// The outer two pixels do not react to clicks: a 20 by 20 frame gives 2 to 18 each way. Without a
// frame the rectangle is empty and contains no point, so FindHotSpot returns 0.
Rect CColorControl::HotSpotRect() const {
    Rect frame{};
    if (!CalcLocalFrameRect(frame)) return Rect{};
    InsetRect(&frame, 2, 2);
    return frame;
}

// The control has a single hot spot, number 1; 0 means the point lies outside it.
SInt16 CColorControl::FindHotSpot(Point inLocalPt) const {
    const Rect hot = HotSpotRect();
    return PtInRect(inLocalPt, &hot) ? 1 : 0;
}

bool CColorControl::PointInHotSpot(Point inLocalPt, SInt16 inHotSpot) const {
    return inHotSpot == 1 && FindHotSpot(inLocalPt) == 1;
}

bool CColorControl::TrackHotSpot(SInt16 inHotSpot, Point inLocalPt) {
    AppearanceThemes::PlayThemeSound(kSoundPress);
    const bool inside = LControl::TrackHotSpot(inHotSpot, inLocalPt);
    // The release sound is heard only when the button is let go inside; leaving the control has
    // already played the exit sound in HotSpotAction.
    if (inside) AppearanceThemes::PlayThemeSound(kSoundRelease);
    return inside;
}

void CColorControl::HotSpotAction(SInt16, bool inCurrInside, bool inPrevInside) {
    // Acts only when the mouse crosses the edge, so holding it still neither repeats the sound nor
    // redraws.
    if (inCurrInside == inPrevInside) return;
    AppearanceThemes::PlayThemeSound(inCurrInside ? kSoundEnter : kSoundExit);
    // Set before the drawing checks, so the pressed state is right even if nothing can be drawn.
    mPressed = inCurrInside;
    LWindow* window = GetWindow();
    if (!window || !FocusDraw()) return;
    Rect frame{};
    CalcLocalFrameRect(frame);
    // These insets land on the ring that DrawSelf paints white, at 2 pixels with themes and at 1
    // inside the black frame without. The ring turns black while pressed and white again when the
    // mouse leaves, and the colour inside is untouched.
    const SInt32 inset = AppearanceThemes::sThemesSupported ? 2 : 1;
    InsetRect(&frame, inset, inset);
    const RGBColor edge = inCurrInside ? RGBColor{0, 0, 0} : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    PenNormal();
    RGBForeColor(&edge);
    FrameRect(&frame);
    window->UpdatePort();  // shown while the loop follows the mouse
}

void CColorControl::HotSpotResult(SInt16) {
    // The pressed look ends before the colour picker opens, whether or not a colour is then
    // chosen.
    mPressed = false;
    Refresh();
    Str255 prompt;
    GetIndString(prompt, kInterfaceStrings, kColorPickerPrompt);
    // The picker writes to a copy, so cancelling leaves mColor as it was and sends no message.
    RGBColor chosen = mColor;
    if (!UColorPicker::GetColor(Point{0, 0}, std::string(PStringView(prompt)), mColor, chosen)) return;
    SetColor(chosen);
    BroadcastValueMessage();
}

// Works from the outside in, each step shrinking the same rectangle. For a 20 by 20 frame with
// themes, the white ring has its outer edge at 2 and the colour fills 3 to 17; without themes,
// black is at 0, white at 1 and the colour fills 2 to 18.
void CColorControl::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    PenNormal();
    if (AppearanceThemes::sThemesSupported) {
        InsetRect(&frame, 2, 2);
        AppearanceThemes::DrawThemeEditTextFrame(frame,
                                                 IsActive() && IsEnabled() ? kThemeStateActive : kThemeStateInactive);
    } else {
        const RGBColor black{0, 0, 0};
        RGBForeColor(&black);
        FrameRect(&frame);
        InsetRect(&frame, 1, 1);
    }
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&white);
    FrameRect(&frame);
    InsetRect(&frame, 1, 1);
    RGBForeColor(&mColor);
    PaintRect(&frame);
}

// --- CColorEraseAttachment ---

LAttachment* CColorEraseAttachment::Create(const ViewData& inData, LPane&) {
    return new CColorEraseAttachment(inData.GetColor("fore", RGBColor{0, 0, 0}),
                                     inData.GetColor("back", RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
}

// The foreground colour only selects which theme brush is used: pure white takes the placard
// background, anything else a darkened dialog background. Without themes the background colour
// from the view data is used unchanged.
RGBColor CColorEraseAttachment::EraseColor() const {
    if (!AppearanceThemes::sThemesSupported) return mBackColor;
    RGBColor colour{};
    const bool white = mForeColor.red == 0xFFFF && mForeColor.green == 0xFFFF && mForeColor.blue == 0xFFFF;
    if (white) {
        AppearanceThemes::GetThemeBrushAsColor(kThemeBrushPlacardBackground, colour);
        return colour;
    }
    AppearanceThemes::GetThemeBrushAsColor(kThemeBrushDialogBackgroundActive, colour);
    // Each part is reduced to five sixths, rounding down at the division: 0xDDDD becomes 0xB8E2.
    for (UInt16* part : {&colour.red, &colour.green, &colour.blue}) *part = UInt16(*part / 6 * 5);
    return colour;
}

void CColorEraseAttachment::ExecuteSelf(MessageT inMessage, void* ioParam) {
    if (!AppearanceThemes::sThemesSupported) {
        LColorEraseAttachment::ExecuteSelf(inMessage, ioParam);
        return;
    }
    // With themes, the message parameter is taken as the rectangle to paint, and a null one paints
    // nothing.
    const auto* frame = static_cast<const Rect*>(ioParam);
    if (!frame) return;
    ThemeDrawingState saved = nullptr;
    // The background and colour set below would carry over into later drawing, so the state is
    // saved here and put back at the end; passing true there also disposes of the saved state.
    AppearanceThemes::GetThemeDrawingState(&saved);
    AppearanceThemes::ApplyThemeBackground(kThemeBackgroundPlacard, *frame, kThemeStateActive);
    const RGBColor colour = EraseColor();
    PenNormal();
    RGBForeColor(&colour);
    PaintRect(frame);
    if (saved) AppearanceThemes::SetThemeDrawingState(saved, true);
}

// --- CGroupBox ---

CGroupBox::CGroupBox(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inTitle,
                     const RGBColor& inHighlight, const RGBColor& inBorder)
    : LGroupBox(inID, inFrame, inSuperView, inTitle), mHighlight(inHighlight), mBorder(inBorder) {}

LPane* CGroupBox::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* box = new CGroupBox(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                              inData.GetString("title"), inData.GetColor("highlight", RGBColor{0xFFFF, 0xFFFF, 0xFFFF}),
                              inData.GetColor("border", RGBColor{0x8888, 0x8888, 0x8888}));
    URegistrar::ApplyPaneData(*box, inData);
    return box;
}

// The title's colour and the border's look both depend on the enabled state, so either change
// redraws the whole box.
void CGroupBox::EnableSelf() { RedrawNow(); }

void CGroupBox::DisableSelf() { RedrawNow(); }

void CGroupBox::RedrawNow() {
    if (!IsVisible()) return;
    Refresh();
    // Draws the change now instead of waiting for the next update.
    if (LWindow* window = GetWindow()) window->UpdatePort();
}

void CGroupBox::DrawSelf() {
    const Rect box = CalcTextBoxRect();
    // The title has to come before the clip is cut, since nothing can be drawn in its box
    // afterwards. With an empty box there is no title, and the clip stays whole so the border has
    // no gap.
    if (!EmptyRect(&box)) {
        DrawTitle(box);
    }
    // The border passes behind the title, not through it (the clip is in local coordinates).
    StClipRgnState savedClip;
    // Only this drawing is affected: savedClip puts the old clip back when the method ends.
    if (GrafPort* port = GetMacPort(); port && !EmptyRect(&box)) port->clipRgn = Difference(port->clipRgn, Region(box));
    DrawBorder(CalcBorderRect());
}

void CGroupBox::DrawTitle(const Rect& inTextBox) {
    Rect moved = inTextBox;
    OffsetRect(&moved, 5, 0);
    // The title greys only when the box is disabled, while the border also changes when it is
    // inactive.
    const RGBColor colour = IsEnabled() ? RGBColor{0, 0, 0} : RGBColor{0x8888, 0x8888, 0x8888};
    UTextDrawing::DrawWithJustification(UTF8ToUTF16(mTitle), moved, teFlushLeft,
                                        UTextDrawing::ThemeStyle(kThemeSmallSystemFont, colour));
}

void CGroupBox::DrawBorder(const Rect& inBorder) {
    const bool live = IsActive() && IsEnabled();
    PenNormal();
    // A box at most one pixel high or wide is a dividing line, not a frame. A nonzero user
    // constant makes such a line use the box's own border colour even with themes.
    const bool line = inBorder.bottom - inBorder.top <= 1 || inBorder.right - inBorder.left <= 1;
    if (line) {
        if (GetUserCon() != 0 || !AppearanceThemes::sThemesSupported) {
            RGBForeColor(&mBorder);
            FrameRect(&inBorder);
        } else {
            DrawThemeSeparator(&inBorder, live ? kThemeStateActive : kThemeStateInactive);
        }
        return;
    }
    // True means the theme has drawn the group, so the hand-drawn border below is only the
    // fallback.
    if (AppearanceThemes::DrawThemePrimaryGroup(inBorder, live ? kThemeStateActive : kThemeStateInactive)) return;
    // Etched: the border colour, and the highlight one pixel lower and further right.
    Rect edge = inBorder;
    // One pixel is taken off so that the shifted second frame still fits: for a border from 0 to
    // 20 the first frame covers 0 to 19 and the second 1 to 20. The highlight is drawn second and
    // covers the border colour where they cross.
    edge.right -= 1;
    edge.bottom -= 1;
    RGBForeColor(&mBorder);
    FrameRect(&edge);
    OffsetRect(&edge, 1, 1);
    RGBForeColor(&mHighlight);
    FrameRect(&edge);
}
