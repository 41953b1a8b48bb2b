/*
 * Draws tabs and makes them act as a set in which the clicked one is on and its linked pane is
 * shown. A click turns the tab on through SetValue, which shows the pane, and then sends
 * msg_ControlClicked; TabRadioGroup answers by setting the other tabs to 0, which hides theirs.
 * CTabBackground finds the tabs beside it, joins them into its group and draws the area below
 * them. SetupTabControl has to run once the whole view exists, since tabs and linked panes are
 * looked up in the common superview.
 */
#include "browser/toolbars/CTabButton.h"

#include <algorithm>

#include "media/objects/GlobalImageCache.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

RGBColor GreyRamp(int inEntry) {
    // Entry 0 is white and 15 is black: entry 3 gives 0xFFFF - 0x3333 = 0xCCCC. The clamp keeps
    // other numbers from wrapping round.
    const UInt16 level = UInt16(0xFFFF - std::clamp(inEntry, 0, 15) * 0x1111);
    return RGBColor{level, level, level};
}

void DrawTabPane(const Rect& inRect, bool inActive) {
    if (inRect.bottom <= inRect.top || inRect.right <= inRect.left) return;
    const RGBColor fill = GreyRamp(inActive ? 2 : 1);
    RGBForeColor(&fill);
    PaintRect(&inRect);
    const RGBColor edge = GreyRamp(inActive ? 7 : 5);
    RGBForeColor(&edge);
    FrameRect(&inRect);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

// --- CTabButton ---

CTabButton::CTabButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, MessageT inValueMessage,
                       PaneIDT inLinkedPaneID, const std::u16string& inTitle)
    : LControl(inID, inFrame, inSuperView, inValueMessage, 0, 0, 1),
      mTabTitle(inTitle),
      mLinkedPaneID(inLinkedPaneID) {}

LPane* CTabButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* tab = new CTabButton(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                               MessageT(inData.GetInt("message", 0)), inData.GetInt("link", 0),
                               UTF8ToUTF16(inData.GetString("title")));
    URegistrar::ApplyPaneData(*tab, inData);
    // The linked pane is found once the whole view exists; the value is applied then.
    tab->mValue = inData.GetInt("value", 0) != 0 ? 1 : 0;
    return tab;
}

void CTabButton::SetTitle(const std::u16string& inTitle) {
    mTabTitle = inTitle;
    Refresh();
}

void CTabButton::SetTitle(const std::string& inUTF8) { SetTitle(UTF8ToUTF16(inUTF8)); }

void CTabButton::SetValue(SInt32 inValue) {
    LControl::SetValue(inValue);
    if (mLinkedPaneID != 0 && mSuperView) {
        // The linked pane is searched among the superview's panes. A link that leads back to the
        // tab itself is ignored, or turning the tab off would hide it.
        if (LPane* linked = mSuperView->FindPaneByID(mLinkedPaneID); linked && linked != this) {
            // Done on every call, even when the value stays the same; SetupTabControl depends on
            // this to bring the panes in line at the start.
            if (mValue == 0)
                linked->Hide();
            else
                linked->Show();
            mSuperView->Refresh();
        }
    }
    Refresh();
}

void CTabButton::HotSpotAction(SInt16, bool inCurrInside, bool inPrevInside) {
    // Acts only when the mouse crosses the edge of the tab, so holding it still causes no
    // redrawing.
    if (inCurrInside == inPrevInside) return;
    mPressed = inCurrInside;
    // The pressed look reaches past the frame: the super view draws the surroundings again.
    if (mSuperView) mSuperView->Refresh();
    DrawNow();
}

void CTabButton::HotSpotResult(SInt16) {
    // Has to be read before SetValue, which makes the value 1 in any case.
    const bool changed = mValue != 1;
    SetValue(1);
    // Sent after the tab is on, so its pane is already shown when the group turns the others off.
    BroadcastMessage(msg_ControlClicked, this);
    // SetValue told the listeners already when the value changed.
    if (!changed) BroadcastValueMessage();
}

Rect CTabButton::TitleRect(const Rect& inBody) const {
    Rect text = inBody;
    text.left += mInset;
    text.right -= mInset;
    // With an inset of 4 and an icon 16 wide, the text starts 22 pixels in and ends 4 before the
    // right edge.
    if (mIconWidth > 0) text.left += mIconWidth + 2;
    // A tab too narrow for inset and icon gets an empty rectangle instead of a negative width.
    if (text.right < text.left) text.right = text.left;
    return text;
}

std::u16string CTabButton::FittedTitle(const Rect& inBody) const {
    const Rect text = TitleRect(inBody);
    const TextStyle style =
        UTextDrawing::ThemeStyle(mTextTraits == kSmallTraits ? kThemeSmallSystemFont : kThemeSystemFont);
    // Cut with the same font choice as in DrawTitle; if the two differed, the title could be wider
    // than the space it was fitted to.
    return UTextDrawing::TruncateMiddle(mTabTitle, double(text.right - text.left), style);
}

void CTabButton::DrawTitle(const Rect& inBody, const RGBColor& inColor) const {
    const TextStyle style =
        UTextDrawing::ThemeStyle(mTextTraits == kSmallTraits ? kThemeSmallSystemFont : kThemeSystemFont, inColor);
    const Rect text = TitleRect(inBody);
    const std::u16string fitted = mTabTitle.empty() ? std::u16string() : FittedTitle(inBody);
    if (!fitted.empty()) UTextDrawing::DrawWithJustification(fitted, text, teCenter, style);
    if (!mIconImage || mIconWidth == 0) return;
    // The icon stands just before the centred title (at the left without one), centred in
    // a 16-pixel row.
    const SInt32 drawn = fitted.empty() ? 0 : SInt32(UTextDrawing::MeasureText(fitted, style));
    // With 80 pixels for the text and a title 50 wide, x is 15. The title itself starts 15 into
    // the text rectangle, which begins an icon width and 2 pixels further right, so the icon ends
    // 2 pixels before it.
    const SInt32 x = std::max<SInt32>((text.right - text.left - drawn) / 2, 0);
    Rect icon;
    icon.left = inBody.left + mInset + x;
    // An icon 12 high starts 2 + (16 - 12) / 2 = 4 pixels below the top; one of 16 or more starts
    // at 2.
    icon.top = inBody.top + 2 + (mIconHeight < 16 ? (16 - mIconHeight) / 2 : 0);
    icon.right = icon.left + mIconWidth;
    icon.bottom = icon.top + mIconHeight;
    GlobalImageCache::DrawIcon(mIconImage, mIconNode, icon);
}

void CTabButton::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const bool on = mValue != 0;
    const bool active = IsActive();
    // The body: the bottom raised by 3 (one more when off), one pixel in from each side.
    Rect body = frame;
    body.bottom -= on ? 3 : 4;
    body.left += 1;
    body.right -= 1;
    // The pressed shade shows only on a tab that is off; one that is on keeps its light fill
    // during a click.
    const RGBColor fill = GreyRamp(on ? 1 : (mPressed ? 5 : 3));
    RGBForeColor(&fill);
    PaintRect(&body);
    DrawTitle(body, GreyRamp(active ? 13 : 4));
    const RGBColor outline = GreyRamp(13);
    RGBForeColor(&outline);
    const SInt32 l = frame.left, t = frame.top, r = frame.right, b = frame.bottom;
    MoveTo(l, b - 4);
    LineTo(l + 2, on ? t + 1 : t + 3);
    MoveTo(l + 3, on ? t : t + 2);
    LineTo(on ? r - 4 : r - 3, on ? t : t + 2);
    if (on) {
        MoveTo(r - 3, t + 1);
        LineTo(r - 1, b - 4);
    } else {
        MoveTo(r - 2, t + 3);
        LineTo(r, b - 4);
    }
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

// --- TabRadioGroup ---

void TabRadioGroup::AddButton(CTabButton* inButton) {
    // A tab added twice would be listed twice, so null and repeated tabs are turned away.
    if (!inButton || std::find(mButtons.begin(), mButtons.end(), inButton) != mButtons.end()) return;
    mButtons.push_back(inButton);
    inButton->AddListener(this);
}

void TabRadioGroup::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (inMessage != msg_ControlClicked) return;
    // The sender arrives as an untyped pointer and may have been passed as a CTabButton or as its
    // LControl base, whose addresses can differ, so both forms are compared. Tabs already off are
    // left alone, which avoids needless redrawing.
    for (CTabButton* button : mButtons)
        if (static_cast<void*>(button) != ioParam && static_cast<void*>(static_cast<LControl*>(button)) != ioParam &&
            button->GetValue() != 0)
            button->SetValue(0);
}

// --- CTabBackground ---

CTabBackground::CTabBackground(PaneIDT inID, const Rect& inFrame, LView* inSuperView)
    : LView(inID, inFrame, inSuperView) {}

LPane* CTabBackground::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* view = new CTabBackground(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*view, inData);
    return view;
}

std::vector<CTabButton*> CTabBackground::CollectTabButtons() const {
    std::vector<CTabButton*> tabs;
    if (!mSuperView) return tabs;
    // Tabs are ordered by their left edge, not by their place in the view: edges at 80, 0 and 80
    // come out as 0, then the first 80, then the second.
    for (LPane* pane : mSuperView->GetSubPanes()) {
        auto* tab = dynamic_cast<CTabButton*>(pane);
        if (!tab) continue;
        // Before the first one further right: equal positions keep their order.
        const auto at = std::find_if(tabs.begin(), tabs.end(), [tab](const CTabButton* other) {
            return other->GetFrameInSuper().left > tab->GetFrameInSuper().left;
        });
        tabs.insert(at, tab);
    }
    return tabs;
}

void CTabBackground::SetupTabControl() {
    if (mSetUp) return;
    // A second run would set all the values again, so the flag makes later calls harmless.
    mSetUp = true;
    for (CTabButton* tab : CollectTabButtons()) {
        mGroup.AddButton(tab);
        // The linked panes start as the values say.
        tab->SetValue(tab->GetValue());
    }
}

void CTabBackground::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    EraseRect(&frame);
    Rect pane = frame;
    // The pane keeps 7 pixels free at the left, right and bottom but starts at the very top, so a
    // frame of 200 by 100 holds a pane of 186 by 93.
    pane.left += 7;
    pane.right -= 7;
    pane.bottom -= 7;
    DrawTabPane(pane, IsActive());
}

void RegisterTabControlClasses() {
    // These ids are how view data names the two classes, so register them before building a view
    // that uses them.
    URegistrar::RegisterClass("CTab", &CTabButton::Create);
    URegistrar::RegisterClass("CTbg", &CTabBackground::Create);
}
