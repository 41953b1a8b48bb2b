/*
 * Draws, copies and tracks the parts of a customisable toolbar row and turns clicks on them into
 * broadcast messages. A PrefsButton finds its label and icon among its subpanes once those exist,
 * then drives both: pushed and enabled states go down from the button, while mouse enter, leave
 * and adjust go back up from the parts. A click either becomes a drag handed to PrefsToolbar or
 * broadcasts the button's pane id. The overflow chevron broadcasts the same message for a button
 * picked from its menu, so a listener can treat both alike. Icon pictures come from one shared
 * cache keyed by number.
 */
#include "browser/toolbars/ToolbarButtons.h"

#include <cstring>
#include <map>
#include <memory>

#include "browser/toolbars/PrefsToolbar.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/UMenuTracking.h"
#include "platform/views/URegistrar.h"

// --- Icons ---

const GrafPort* GetToolbarIcon(SInt16 inIconID) {
    // Decoded once; a number without a resource is remembered as missing. Another icon set
    // gives numbers other pictures (or pictures where there were none): decoded anew then.
    static std::map<SInt16, std::unique_ptr<GrafPort>> cache;
    // Set on the first call only; later calls compare the current generation with it to notice
    // that the resources have changed.
    static UInt32 cachedFrom = GetResourceGeneration();
    if (cachedFrom != GetResourceGeneration()) {
        // Frees the cached pictures, so a pointer obtained before this call must not be used after
        // it.
        cache.clear();
        cachedFrom = GetResourceGeneration();
    }
    auto it = cache.find(inIconID);
    if (it != cache.end()) return it->second.get();
    std::string_view bytes;
    std::unique_ptr<GrafPort> icon;
    // Number 0 means no icon and skips the resource lookup; its null entry is cached like the
    // others.
    if (inIconID != 0 && GetResourceBytes(kColorIconType, inIconID, bytes)) icon = GrafPort::ReadPNGBytes(bytes);
    return cache.emplace(inIconID, std::move(icon)).first->second.get();
}

PrefsButtonIcon::PrefsButtonIcon(PaneIDT inID, const Rect& inFrame, LView* inSuperView, SInt16 inNormal,
                                 SInt16 inPushed, SInt16 inDisabled)
    : LPane(inID, inFrame, inSuperView),
      mNormalID(inNormal),
      mPushedID(inPushed),
      mDisabledID(inDisabled),
      mEnabledID(inNormal) {}

LPane* PrefsButtonIcon::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    const std::vector<double> ids = inData.GetNumbers("icons");
    // A missing entry counts as 0, no icon: "icons": [1005] gives 1005, 0, 0, and such a button
    // draws nothing while pushed or disabled.
    auto id = [&](size_t i) { return i < ids.size() ? SInt16(ids[i]) : SInt16(0); };
    auto* icon = new PrefsButtonIcon(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                     id(0), id(1), id(2));
    URegistrar::ApplyPaneData(*icon, inData);
    return icon;
}

PrefsButtonIcon* PrefsButtonIcon::CopyInto(LView* inSuperView) const {
    auto* copy = new PrefsButtonIcon(mPaneID, mFrame, inSuperView, mNormalID, mPushedID, mDisabledID);
    copy->SetFrameBinding(mFrameBinding);
    copy->SetUserCon(mUserCon);
    if (!mVisible) copy->Hide();
    return copy;
}

// mNormalID is the number DrawSelf uses, so pushing swaps it with mPushedID and releasing swaps
// them back. The swap happens only when the value crosses between zero and non-zero: going from 1
// to 2 must not swap, or the icon would look released.
void PrefsButtonIcon::SetValue(SInt32 inValue) {
    if ((inValue != 0) != (mValue != 0)) {
        std::swap(mNormalID, mPushedID);
        Refresh();
    }
    mValue = inValue;
}

// Keeps the disabled number as it is.
void PrefsButtonIcon::SetCicns(SInt16 inNormal, SInt16 inPushed) { SetCicns(inNormal, inPushed, mDisabledID); }

// Replaces the numbers without changing the state on show. With enabled 10 and disabled 12, an
// icon showing 12 that is given 20, 21, 22 shows 22 and remembers 20 for EnableSelf. A pushed icon
// given the same numbers shows 21 and keeps 20 in mPushedID.
void PrefsButtonIcon::SetCicns(SInt16 inNormal, SInt16 inPushed, SInt16 inDisabled) {
    // An icon showing its disabled number keeps showing the (new) disabled one.
    const bool showsDisabled = mNormalID != mEnabledID && mValue == 0;
    mNormalID = showsDisabled ? inDisabled : inNormal;
    mEnabledID = inNormal;
    mPushedID = inPushed;
    mDisabledID = inDisabled;
    // The numbers were stored in released order above; a pushed icon needs them swapped, so that
    // the next SetValue(0) swaps them back correctly.
    if (mValue != 0) std::swap(mNormalID, mPushedID);
    Refresh();
}

namespace {

// The button an icon or label belongs to; null for one elsewhere.
PrefsButton* ButtonOf(const LPane& inPart) { return dynamic_cast<PrefsButton*>(inPart.GetSuperView()); }

}  // namespace

// An icon that does not sit directly in a PrefsButton ignores enter and leave here, whereas
// AdjustMouseSelf falls back to the base class.
void PrefsButtonIcon::MouseEnter(Point inPortPt, const EventRecord& inEvent) {
    if (PrefsButton* button = ButtonOf(*this)) button->MouseEnter(inPortPt, inEvent);
}

void PrefsButtonIcon::MouseLeave() {
    if (PrefsButton* button = ButtonOf(*this)) button->MouseLeave();
}

void PrefsButtonIcon::AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) {
    if (PrefsButton* button = ButtonOf(*this))
        button->AdjustMouseSelf(inPortPt, inEvent, outMouseRgn);
    else
        LPane::AdjustMouseSelf(inPortPt, inEvent, outMouseRgn);
}

void PrefsButtonText::MouseEnter(Point inPortPt, const EventRecord& inEvent) {
    if (PrefsButton* button = ButtonOf(*this)) button->MouseEnter(inPortPt, inEvent);
}

void PrefsButtonText::MouseLeave() {
    if (PrefsButton* button = ButtonOf(*this)) button->MouseLeave();
}

void PrefsButtonText::AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) {
    if (PrefsButton* button = ButtonOf(*this))
        button->AdjustMouseSelf(inPortPt, inEvent, outMouseRgn);
    else
        LCaption::AdjustMouseSelf(inPortPt, inEvent, outMouseRgn);
}

void PrefsButtonIcon::MoveToIconSet(SInt16 inIconSet) {
    // Without the test for 0, "no icon" would turn into a real number: 0 moved to set 3 would be
    // 3000. Other numbers keep their last three digits, so 2134 becomes 3134.
    auto moved = [&](SInt16 inID) { return inID != 0 ? IconInSet(inID, inIconSet) : SInt16(0); };
    // While pushed, the two numbers are swapped and the pushed one is in mNormalID. SetCicns
    // expects them in released order.
    const SInt16 pushed = mValue != 0 ? mNormalID : mPushedID;
    SetCicns(moved(mEnabledID), moved(pushed), moved(mDisabledID));
}

void PrefsButtonIcon::EnableSelf() {
    // Only a released icon changes its number here: while pushed, mNormalID holds the pushed
    // picture, and overwriting it would lose that number at the next swap. DisableSelf keeps to
    // the same rule.
    if (mValue == 0) mNormalID = mEnabledID;
    Refresh();
}

void PrefsButtonIcon::DisableSelf() {
    if (mValue == 0) mNormalID = mDisabledID;
    Refresh();
}

void PrefsButtonIcon::DrawSelf() {
    const GrafPort* icon = GetToolbarIcon(mNormalID);
    Rect frame;
    if (!icon || !CalcLocalFrameRect(frame)) return;
    // Centred in the frame at its own size.
    const SInt32 w = icon->Width(), h = icon->Height();
    // A 24 wide icon in a 32 wide frame starts 4 pixels in. One larger than the frame gets a
    // negative offset and sticks out on both sides.
    const SInt32 left = frame.left + (frame.right - frame.left - w) / 2;
    const SInt32 top = frame.top + (frame.bottom - frame.top - h) / 2;
    const Rect src{0, 0, SInt16(h), SInt16(w)};
    const Rect dst{SInt16(top), SInt16(left), SInt16(top + h), SInt16(left + w)};
    // The cast is there only because the source parameter is not const; the cached picture is
    // read, not changed.
    CopyBits(const_cast<GrafPort*>(icon), GetPort(), &src, &dst, srcAlphaOver, nullptr);
}

// --- Labels ---

PrefsButtonText::PrefsButtonText(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText)
    : LCaption(inID, inFrame, inSuperView, inText, teCenter, kThemeSmallSystemFont) {}

LPane* PrefsButtonText::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* text = new PrefsButtonText(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                     inData.GetString("text"));
    URegistrar::ApplyPaneData(*text, inData);
    return text;
}

PrefsButtonText* PrefsButtonText::CopyInto(LView* inSuperView) const {
    auto* copy = new PrefsButtonText(mPaneID, mFrame, inSuperView, mText);
    copy->SetFrameBinding(mFrameBinding);
    copy->SetUserCon(mUserCon);
    if (!mVisible) copy->Hide();
    return copy;
}

// Unlike the icon, the label has nothing to swap: DrawSelf reads the value itself, so storing it
// and asking for a redraw is enough.
void PrefsButtonText::SetValue(SInt32 inValue) {
    if (inValue != mValue) Refresh();
    mValue = inValue;
}

void PrefsButtonText::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const std::u16string text = UTF8ToUTF16(mText);
    const RGBColor active{0, 0, 0}, inactive{0x7FFF, 0x7FFF, 0x7FFF};
    // Pushed, the label gets a grey copy one pixel down, like a shadow. It must be drawn before
    // the label itself, which stays in place and covers it where they overlap.
    if (mValue != 0) {
        Rect lower = frame;
        OffsetRect(&lower, 0, 1);
        UTextDrawing::DrawWithJustification(text, lower, mJust, UTextDrawing::ThemeStyle(mFont, inactive));
    }
    UTextDrawing::DrawWithJustification(text, frame, mJust,
                                        UTextDrawing::ThemeStyle(mFont, IsEnabled() ? active : inactive));
}

// --- Buttons ---

PrefsButton::PrefsButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, UInt32 inFlags, SInt32 inMessage,
                         SInt16 inToolbarID)
    : LView(inID, inFrame, inSuperView), mMessage(inMessage), mFlags(inFlags), mToolbarID(inToolbarID) {}

LPane* PrefsButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* button =
        new PrefsButton(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                        UInt32(inData.GetInt("flags")), inData.GetInt("message"), SInt16(inData.GetInt("toolbar")));
    URegistrar::ApplyPaneData(*button, inData);
    return button;
}

// Looks up the label and icon among the direct subpanes, so they must already be in place. Should
// there be several of a kind, the last one wins. Either may stay null, and the other methods test
// for that.
void PrefsButton::FinishCreateSelf() {
    mText = nullptr;
    mIcon = nullptr;
    for (LPane* pane : mSubPanes) {
        if (auto* text = dynamic_cast<PrefsButtonText*>(pane)) mText = text;
        if (auto* icon = dynamic_cast<PrefsButtonIcon*>(pane)) mIcon = icon;
    }
}

// The parts are enabled along with the button because each picks its own look: the icon switches
// its number, the label its colour. DisableSelf mirrors this.
void PrefsButton::EnableSelf() {
    for (LPane* pane : mSubPanes) pane->Enable();
    Refresh();
}

void PrefsButton::DisableSelf() {
    for (LPane* pane : mSubPanes) pane->Disable();
    Refresh();
}

std::string PrefsButton::GetDescriptor() const { return mText ? mText->GetDescriptor() : std::string(); }

SInt32 PrefsButton::GetWidth() {
    SDimension32 size;
    GetFrameSize(size);
    return size.width;
}

// The data is the token's raw bytes in memory order, 8 of them, so a reader must copy them back
// into a UInt64 rather than parse text. The index is ignored, as the base button offers one
// flavour.
std::string PrefsButton::GetButtonFlavorData(SInt16) {
    const UInt64 token = PrefsToolbar::GetDragToken();
    return std::string(reinterpret_cast<const char*>(&token), sizeof token);
}

PrefsToolbar* PrefsButton::GetToolbar() const { return dynamic_cast<PrefsToolbar*>(mSuperView); }

void PrefsButton::SetPushed(SInt32 inValue) {
    if (mIcon) mIcon->SetValue(inValue);
    if (mText) mText->SetValue(inValue);
}

// The copy's frame keeps the size but moves to the origin, as it has no superview yet: top 6, left
// 40, bottom 46, right 90 becomes 0, 0, 40, 50. The submenu id is not carried over.
void PrefsButton::CopyPaneAttributes(PrefsButton& ioCopy) const {
    ioCopy.mPaneID = mPaneID;
    ioCopy.mFrame = Rect{0, 0, SInt16(mFrame.bottom - mFrame.top), SInt16(mFrame.right - mFrame.left)};
    ioCopy.mFrameBinding = mFrameBinding;
    ioCopy.mUserCon = mUserCon;
    ioCopy.mEnabled = mEnabled;
    ioCopy.ResizeImageTo(mFrame.right - mFrame.left, mFrame.bottom - mFrame.top, ERedraw::No);
    ioCopy.mFlags = mFlags;
    ioCopy.mMessage = mMessage;
    ioCopy.mToolbarID = mToolbarID;
}

PrefsButton* PrefsButton::Clone() {
    auto* copy = new PrefsButton();
    CopyPaneAttributes(*copy);
    if (mText) mText->CopyInto(copy);
    if (mIcon) mIcon->CopyInto(copy);
    // Must come after the parts are copied in: it leads to FinishCreateSelf, which sets the copy's
    // own mText and mIcon. The caller receives a button without a superview and has to place or
    // delete it.
    copy->FinishCreate();
    return copy;
}

// The look follows the pointer in and out of the frame and is left as the last move set it, so the
// caller has to call SetPushed(0) afterwards. Without a window nothing is tracked and the result
// is false.
bool PrefsButton::TrackPushed() {
    LWindow* window = GetWindow();
    if (!window) return false;
    const Point start{};
    const Point release = UEventLoop::TrackMouse(
        *window, start, [this](Point inPort) { SetPushed(PointIsInFrame(inPort.h, inPort.v) ? 1 : 0); });
    return PointIsInFrame(release.h, release.v);
}

void PrefsButton::Click(SMouseDownEvent& inMouseDown) {
    if (!IsEnabled()) return;
    SetPushed(1);
    // A button that may not drag skips the wait and broadcasts at once. If the mouse moved but the
    // toolbar refuses the drag, the press still counts as a click and falls through to the
    // broadcast.
    if (MayDrag() && UEventLoop::WaitMouseMoved(inMouseDown.macEvent.where)) {
        SetPushed(0);
        PrefsToolbar* toolbar = GetToolbar();
        if (!toolbar || toolbar->AllowDrag(0)) {
            PrefsToolbar::DragButton(toolbar, this, inMouseDown);  // may destroy this button
            return;
        }
    }
    // Listeners get a pointer to this local, valid only during the broadcast; one that needs the
    // id later must copy the value.
    PaneIDT id = mPaneID;
    BroadcastMessage(msg_ToolbarOverflowItem, &id);
    SetPushed(0);
}

// --- Overflow ---

PrefsButtonOverflow::PrefsButtonOverflow(PaneIDT inID, const Rect& inFrame, LView* inSuperView)
    : LPane(inID, inFrame, inSuperView) {}

LPane* PrefsButtonOverflow::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* pane =
        new PrefsButtonOverflow(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*pane, inData);
    return pane;
}

// The three lists are parallel, one entry per menu item, and must be cleared and filled together.
void PrefsButtonOverflow::Reset() {
    mTitles.clear();
    mPaneIDs.clear();
    mSubmenuIDs.clear();
}

// A skipped title takes no item number: adding "Back", "" and "Home" makes "Home" item 2, not 3.
void PrefsButtonOverflow::Add(const std::string& inTitle, PaneIDT inPaneID, SInt32 inSubmenuID) {
    if (inTitle.empty()) return;
    mTitles.push_back(inTitle);
    mPaneIDs.push_back(inPaneID);
    mSubmenuIDs.push_back(inSubmenuID);
}

void PrefsButtonOverflow::ChooseItem(SInt16 inItem) {
    // Item numbers start at 1 and the lists at 0; numbers outside the list are ignored. An entry
    // with pane id 0 can be listed but does nothing when chosen.
    if (inItem < 1 || size_t(inItem) > mPaneIDs.size()) return;
    PaneIDT id = mPaneIDs[size_t(inItem) - 1];
    if (id != 0) BroadcastMessage(msg_ToolbarOverflowItem, &id);
}

void PrefsButtonOverflow::DrawSelf() {
    Rect frame;
    if (!IsEnabled() || !CalcLocalFrameRect(frame)) return;
    const SInt32 left = frame.left;
    // The chevrons take a band 10 high, centred vertically: in a frame 30 high it starts 10 down.
    // Horizontally they start at the frame's left edge.
    const SInt32 top = frame.top + (frame.bottom - frame.top - 10) / 2;
    PenNormal();
    const RGBColor light{0xE000, 0xE000, 0xE000}, mid{0x8000, 0x8000, 0x8000};
    RGBForeColor(&light);
    // Ten light strokes side by side form one solid arrow shape, the backing for the two darker
    // chevrons.
    for (SInt32 i = 0; i <= 9; ++i) {
        MoveTo(SInt16(left + i), SInt16(top + 1));
        LineTo(SInt16(left + i + 4), SInt16(top + 5));
        LineTo(SInt16(left + i), SInt16(top + 9));
    }
    RGBForeColor(&mid);
    // Each chevron is three strokes thick, starting at x 1 to 3 and 6 to 8. The light strokes at
    // 0, 4, 5 and 9 stay visible as edges, so the light pass must come first.
    for (SInt32 d : {0, 5}) {
        for (SInt32 k = 0; k <= 2; ++k) {
            MoveTo(SInt16(left + d + k + 1), SInt16(top + 1));
            LineTo(SInt16(left + d + k + 5), SInt16(top + 5));
            LineTo(SInt16(left + d + k + 1), SInt16(top + 9));
        }
    }
    const RGBColor black{0, 0, 0};
    // The colour belongs to the port, not the pane, so it is put back to black for whatever draws
    // next.
    RGBForeColor(&black);
}

void PrefsButtonOverflow::ChooseSubmenuItem(SInt32 inMenuID, SInt32 inItem) {
    if (inMenuID == 0 || inItem == 0) return;
    // The pair lives on the stack, so listeners may read it only during the broadcast.
    SInt32 choice[2] = {inMenuID, inItem};
    BroadcastMessage(msg_ToolbarOverflowSubmenu, choice);
}

void PrefsButtonOverflow::ClickSelf(const SMouseDownEvent& inMouseDown) {
    if (!IsEnabled()) return;
    // The toolbar brings its list up to date first: a folder's submenu is the bar's, made anew
    // when the bookmarks changed.
    if (auto* toolbar = dynamic_cast<PrefsToolbar*>(GetSuperView())) toolbar->PrepareOverflowMenu();
    // Tested only after the toolbar has refreshed the list, which may have emptied or filled it.
    if (mTitles.empty()) return;
    LMenu menu(kMenuID, "");
    for (size_t i = 0; i < mTitles.size(); ++i) {
        SMenuItem item;
        item.text = mTitles[i];
        item.submenuID = ResIDT(mSubmenuIDs[i]);
        // A button that cannot be clicked now (Back without history) is grey here too.
        const LPane* button = GetSuperView() ? GetSuperView()->FindPaneByID(mPaneIDs[i]) : nullptr;
        // An entry whose pane is not found in the superview stays enabled.
        item.enabled = !button || button->IsEnabled();
        // Appending keeps the menu in list order, so menu item i + 1 is entry i, as ChooseItem
        // assumes.
        menu.InsertItem(item, menu.CountItems());
    }
    const Point where = inMouseDown.macEvent.where;
    const SInt32 chosen = UMenuTracking::PopUpMenuSelect(menu, where.v, where.h, 1);
    if (chosen == 0) return;
    // The result packs the menu id in the high 16 bits and the item in the low 16: 0x1A0A0002 is
    // item 2 of menu 6666, this menu itself. 0xFF380003 is item 3 of menu -200; the signed shift
    // keeps the minus.
    const ResIDT menuID = ResIDT(chosen >> 16);  // a bookmark folder's menu id is negative
    if (menuID == kMenuID)
        ChooseItem(SInt16(chosen & 0xFFFF));
    else
        ChooseSubmenuItem(menuID, chosen & 0xFFFF);
}

// --- Separator and palette ---

LPane* PrefsSeparator::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* pane = new PrefsSeparator(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*pane, inData);
    return pane;
}

void PrefsSeparator::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const RGBColor grey{0x7FFF, 0x7FFF, 0x7FFF};
    RGBForeColor(&grey);
    const SInt16 h = SInt16(frame.left + (frame.right - frame.left) / 2);
    // A line from a point to itself paints a single pixel, so a frame from 0 to 10 gets dots at 0,
    // 3, 6 and 9.
    for (SInt32 v = frame.top; v < frame.bottom; v += 3) {
        MoveTo(h, SInt16(v));
        LineTo(h, SInt16(v));
    }
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

LPane* PrefsDefaultView::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* view =
        new PrefsDefaultView(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*view, inData);
    return view;
}

void PrefsDefaultView::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    RGBColor background;
    // Asks for the active dialog background whatever the window's state, so the palette does not
    // change colour when its window goes to the back.
    GetThemeBrushAsColor(kThemeBrushDialogBackgroundActive, 32, true, &background);
    RGBForeColor(&background);
    PaintRect(&frame);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}
