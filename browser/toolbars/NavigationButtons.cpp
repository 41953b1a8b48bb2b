/*
 * Builds the buttons, field slots, spaces, separators and busy wheel of the navigation toolbar and
 * fits them to the display mode and icon size in Preferences. A button comes either from a Create
 * function, by way of MakeButton, or from Clone, which copies attributes and parts and ends in
 * FinishCopy. UpdateIconSize then decides which parts show and sets the frame. NavigationButton's
 * Click asks ClickDrags first, which may turn the press into a drag, and otherwise broadcasts the
 * button's message; a field slot passes the click on to the part under the mouse.
 */
#include "browser/toolbars/NavigationToolbar.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "browser/controls/CCicnButton.h"
#include "browser/controls/CContextualMenu.h"
#include "browser/search/LocationField.h"
#include "browser/toolbars/FavIcon.h"
#include "browser/toolbars/FavoritesToolbar.h"
#include "browser/toolbars/LinkButtons.h"
#include "browser/toolbars/TabPreview.h"
#include "browser/toolbars/WindowToolbars.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LListener.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/UMenuTracking.h"
#include "platform/views/URegistrar.h"

namespace {

// The location field's completion list in a browser window.
constexpr PaneIDT kCompletionList = 312;
// The colour icon shown before the location field while the page has no site icon.
constexpr SInt16 kDefaultSiteIcon = 709;
// The field slots' buttons: colour icons (normal, pushed) and messages, and their room in the
// slot: the engine button before the search field, the go button after either field.
constexpr SInt16 kSearchGoIcon = 700, kSearchGoPushedIcon = 702, kEngineIcon = 701, kEnginePushedIcon = 703,
                 kLocationGoIcon = 707, kLocationGoPushedIcon = 708;
constexpr MessageT kSearchGoMessage = 40012, kEngineMessage = 40013, kLocationGoMessage = 40014;
// The go button starts at the slot's width - 25 + 1 and is 21 wide: in a slot of 130 it covers 106
// to 127, one pixel behind the field, which ends at 105, and three before the slot's edge.
constexpr SInt32 kEngineButtonWidth = 18, kGoButtonWidth = 21, kGoButtonRoom = 25;

// Spaces and separators have no command, so each takes a number of its own from these counters as
// its message. The first separator is 2000, the next 2001; spaces count from 4000.
SInt32 sNextSeparator = 2000;
SInt32 sNextSpace = 4000;

// A setting other than text only or icons only counts as icons and text, so callers need to tell
// just three modes apart.
UInt8 DisplayMode() {
    const UInt8 mode = Preferences::sToolBar;
    return mode == kToolbarTextOnly || mode == kToolbarIconsOnly ? mode : UInt8(kToolbarIconsAndText);
}

bool LargeIcons() { return Preferences::sLargeIcons != 0; }

// The pane data every navigation button's description carries.
struct ButtonData {
    PaneIDT id;
    Rect frame;
    UInt32 flags;
    SInt32 message;
    SInt16 toolbar;
    SInt16 helpList, helpIndex;
};

ButtonData ReadButtonData(const ViewData& inData) {
    const std::vector<double> help = inData.GetNumbers("help");
    return ButtonData{inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                      UInt32(inData.GetInt("flags")),           inData.GetInt("message"),
                      SInt16(inData.GetInt("toolbar")),         SInt16(help.size() > 0 ? help[0] : 0),
                      SInt16(help.size() > 1 ? help[1] : 0)};
}

// Picks the constructor at compile time. A class that can be built without a message, as spaces
// and separators can, numbers itself and the description's message is ignored. Giving another
// button class such a five-argument constructor would silently drop its message here.
template <typename T>
T* MakeButton(const ViewData& inData, LView* inSuperView) {
    const ButtonData d = ReadButtonData(inData);
    T* button;
    if constexpr (std::is_constructible_v<T, PaneIDT, Rect, LView*, UInt32, SInt16>)
        button = new T(d.id, d.frame, inSuperView, d.flags, d.toolbar);  // numbered on its own
    else
        button = new T(d.id, d.frame, inSuperView, d.flags, d.message, d.toolbar);
    URegistrar::ApplyPaneData(*button, inData);
    return button;
}

// The height of a space, separator or error button: the icon's, plus a label's line when
// labels show; inTextOnly in the labels-only mode.
SInt32 SlotHeight(SInt32 inTextOnly) {
    // The sums match the heights NavigationButton::UpdateIconSize sets: 28 + 14 = 42 for large
    // icons with labels, 20 + 14 = 34 for small ones, 28 or 20 without labels.
    if (DisplayMode() == kToolbarTextOnly) return inTextOnly;
    return (LargeIcons() ? 28 : 20) + (DisplayMode() == kToolbarIconsAndText ? 14 : 0);
}

}  // namespace

SInt32 NextSeparatorMessage() { return sNextSeparator++; }
SInt32 NextSpaceMessage() { return sNextSpace++; }

// --- NavigationButton ---

NavigationButton::NavigationButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, UInt32 inFlags,
                                   SInt32 inMessage, SInt16 inToolbarID)
    : PrefsButton(inID, inFrame, inSuperView, inFlags, inMessage, inToolbarID) {}

LPane* NavigationButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    return MakeButton<NavigationButton>(inData, inSuperView);
}

// Finds the label and icons among the sub panes, so these must exist before FinishCreate runs. The
// frame's size is kept as the design size before UpdateIconSize changes the frame.
void NavigationButton::FinishCreateSelf() {
    GetFrameSize(mDesignSize);
    mText = nullptr;
    mIcon = nullptr;
    mSmallIcon = nullptr;
    for (LPane* pane : mSubPanes) {
        if (auto* text = dynamic_cast<PrefsButtonText*>(pane)) mText = text;
        auto* icon = dynamic_cast<PrefsButtonIcon*>(pane);
        if (!icon) continue;
        SDimension32 size;
        icon->GetFrameSize(size);
        // An icon pane counts as the small one only when it is exactly 20 by 16 and the low three
        // bits of its user constant are zero. Anything else becomes mIcon, and of several
        // candidates the last one wins.
        if (size.width == 20 && size.height == 16 && (icon->GetUserCon() & 7) == 0)
            mSmallIcon = icon;
        else
            mIcon = icon;
    }
    // With both icons the small one hides until UpdateIconSize chooses. A small icon on its own
    // moves to mIcon, so mSmallIcon is set only when there is a real choice, and code that needs
    // just one icon can look at mIcon alone.
    if (mSmallIcon && mIcon)
        mSmallIcon->Hide();
    else if (mSmallIcon)
        std::swap(mIcon, mSmallIcon);
}

// Without labels the width is the icon's plus 2 pixels on either side: 30 + 4 = 34 or 20 + 4 = 24.
// With labels it is the design width, so a long label keeps its room when the icons get smaller.
SInt32 NavigationButton::GetWidth() {
    if (DisplayMode() == kToolbarIconsOnly) return LargeIcons() ? 34 : 24;
    return mDesignSize.width;
}

void NavigationButton::UpdateIconSize() {
    const UInt8 mode = DisplayMode();
    const bool large = LargeIcons();
    SInt32 height = 0;
    if (mode == kToolbarTextOnly) {
        if (mIcon) mIcon->Hide();
        if (mSmallIcon) mSmallIcon->Hide();
        if (mText) {
            mText->PlaceInSuperImageAt(0, -2, ERedraw::No);
            mText->Show();
        }
        height = 14;
    } else {
        // The small icon shows only when small icons are asked for and the button has one;
        // otherwise mIcon stays, even in the small layout.
        const bool useSmall = !large && mSmallIcon;
        if (mIcon) useSmall ? mIcon->Hide() : mIcon->Show();
        if (mSmallIcon) useSmall ? mSmallIcon->Show() : mSmallIcon->Hide();
        if (mode == kToolbarIconsAndText) {
            if (mText) {
                mText->PlaceInSuperImageAt(0, large ? 28 : 20, ERedraw::No);
                mText->Show();
            }
            height = large ? 42 : 34;
        } else {
            if (mText) mText->Hide();
            height = large ? 28 : 20;
        }
    }
    const SInt32 width = GetWidth();
    if (mode == kToolbarIconsOnly) {
        if (mIcon) mIcon->PlaceInSuperImageAt(2, 2, ERedraw::No);
        if (mSmallIcon) mSmallIcon->PlaceInSuperImageAt(2, 2, ERedraw::No);
    } else {
        // Above a label the icon is centred in the design width: in a button 50 wide, a large icon
        // starts at (50 - 30) / 2 = 10 and a small one at (50 - 20) / 2 = 15.
        if (mIcon) mIcon->PlaceInSuperImageAt((mDesignSize.width - 30) / 2, 2, ERedraw::No);
        if (mSmallIcon) mSmallIcon->PlaceInSuperImageAt((mDesignSize.width - 20) / 2, 2, ERedraw::No);
    }
    // ResizeFrameTo can reach an override that stores the new width as the design width, so the
    // old value is kept across the call.
    const SInt32 designWidth = mDesignSize.width;
    ResizeFrameTo(width, height, ERedraw::Yes);
    mDesignSize.width = designWidth;  // only the location slot takes a new design width
    Refresh();
}

void NavigationButton::RefreshIcon() {
    // An icon with user constant 16 keeps its pictures whatever the icon set.
    if (mIcon && mIcon->GetUserCon() != 16) {
        const SInt16 set = Preferences::sIconSet;
        // While the icon's value is set, the pushed picture's id is read from the normal one, so
        // that a refresh during a press does not exchange the two.
        const SInt16 pushed = mIcon->GetValue() ? mIcon->GetNormalID() : mIcon->GetPushedID();
        mIcon->SetCicns(IconInSet(mIcon->GetEnabledID(), set), IconInSet(pushed, set),
                        IconInSet(mIcon->GetDisabledID(), set));
    }
    if (mSmallIcon) {
        const SInt16 pushed = mSmallIcon->GetValue() ? mSmallIcon->GetNormalID() : mSmallIcon->GetPushedID();
        mSmallIcon->SetCicns(mSmallIcon->GetEnabledID(), pushed, mSmallIcon->GetDisabledID());
    }
}

// True while the toolbar is being arranged, or while a drag that began on it is under way. Field
// slots then keep clicks from their parts, and spaces without a label become visible.
bool NavigationButton::IsConfiguring() const {
    auto* toolbar = dynamic_cast<NavigationToolbar*>(mSuperView);
    return toolbar && (toolbar->GetConfigureView() || toolbar->IsDragFromHere());
}

void NavigationButton::SetPushed(SInt32 inValue) {
    PrefsButton::SetPushed(inValue);
    // The small icon follows even while hidden, so both icons agree on the state when
    // UpdateIconSize swaps them.
    if (mSmallIcon) mSmallIcon->SetValue(inValue);
}

void NavigationButton::CopyAttributes(NavigationButton& ioTo) const {
    CopyPaneAttributes(ioTo);
    ioTo.mHelpListID = mHelpListID;
    ioTo.mHelpIndex = mHelpIndex;
}

void NavigationButton::CopyText(NavigationButton& ioTo) const {
    if (mText) mText->CopyInto(&ioTo);
}

void NavigationButton::CopyIcons(NavigationButton& ioTo) const {
    if (mIcon) mIcon->CopyInto(&ioTo);
    if (mSmallIcon) mSmallIcon->CopyInto(&ioTo);
}

// The last step of a Clone. FinishCreate looks up the copied label and icons, and only then can
// UpdateIconSize place them, so parts must be added to the copy before this call.
void NavigationButton::FinishCopy(NavigationButton& ioCopy) {
    ioCopy.FinishCreate();
    ioCopy.UpdateIconSize();
}

PrefsButton* NavigationButton::Clone() {
    auto* copy = new NavigationButton();
    CopyAttributes(*copy);
    CopyText(*copy);
    CopyIcons(*copy);
    FinishCopy(*copy);
    return copy;
}

// Returns true when the press became a drag. The button may be gone by then, so a caller must
// return at once without touching a member. False means the toolbar does not allow a drag with
// these modifiers, or the mouse did not move away; the button is then popped up and the click is
// still to be handled.
bool NavigationButton::ClickDrags(SMouseDownEvent& inMouseDown) {
    PrefsToolbar* toolbar = GetToolbar();
    if (toolbar && !toolbar->AllowDrag(inMouseDown.macEvent.modifiers)) return false;
    SetPushed(1);
    if (MayDrag() && UEventLoop::WaitMouseMoved(inMouseDown.macEvent.where)) {
        SetPushed(0);
        PrefsToolbar::DragButton(toolbar, this, inMouseDown);  // may destroy this button
        return true;
    }
    SetPushed(0);
    return false;
}

// For buttons that do nothing on a plain click. The result can be ignored because no member is
// used afterwards.
void NavigationButton::ClickOnlyDrags(SMouseDownEvent& inMouseDown) {
    PrefsToolbar* toolbar = GetToolbar();
    if (!IsEnabled() || (toolbar && !toolbar->AllowDrag(inMouseDown.macEvent.modifiers))) return;
    ClickDrags(inMouseDown);
}

void NavigationButton::Click(SMouseDownEvent& inMouseDown) {
    if (ClickDrags(inMouseDown)) return;
    if (!IsEnabled()) return;
    PrefsToolbar* toolbar = GetToolbar();
    // A toolbar that allows drags even without modifier keys is being arranged by hand, so its
    // buttons do not fire. A button outside a toolbar fires only when its toolbar id is 0.
    const bool fires = mMessage != 0 && (toolbar ? !toolbar->AllowDrag(0) : mToolbarID == 0);
    if (!fires) return;
    SetPushed(1);
    const bool inside = TrackPushed();
    SetPushed(0);
    if (!inside) return;
    UInt16 modifiers = inMouseDown.macEvent.modifiers;
    // Listeners get a pointer to a local copy of the modifiers, valid only during the broadcast.
    BroadcastMessage(mMessage, &modifiers);
}

// --- History buttons ---

LPane* NavigationPopupButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* button = MakeButton<NavigationPopupButton>(inData, inSuperView);
    button->mListKind = inData.GetInt("listKind");
    return button;
}

PrefsButton* NavigationPopupButton::Clone() {
    auto* copy = new NavigationPopupButton();
    copy->mListKind = mListKind;
    CopyAttributes(*copy);
    CopyText(*copy);
    CopyIcons(*copy);
    FinishCopy(*copy);
    return copy;
}

void NavigationPopupButton::OpenMenu(Point inGlobal) {
    std::vector<std::u16string> titles;
    // A question to the window: a listener fills the vector before the broadcast returns. If it
    // stays empty no menu opens and item 1 is sent, the same as a plain click.
    BroadcastMessage(mListKind == 1 ? msg_NavBackTitles : msg_NavForwardTitles, &titles);
    SInt32 item = 1;
    if (!titles.empty()) {
        LMenu menu(666, "");
        for (const std::u16string& title : titles) {
            SMenuItem entry;
            // A title that reads as a separator or is empty still shows as an item.
            entry.text = UTF16ToUTF8(title);
            // A lone "-" becomes " -" and an empty title a single space.
            if (entry.text.empty() || entry.text == "-") entry.text = " " + entry.text;
            menu.InsertItem(entry, menu.CountItems());
        }
        const SInt32 chosen = UMenuTracking::PopUpMenuSelect(menu, inGlobal.v, inGlobal.h, 1);
        // The high word is the menu's id, the low word the item counted from 1. Item 3 is
        // broadcast as 3, the number of steps to go.
        if ((chosen >> 16) != 666 || (chosen & 0xFFFF) == 0) return;  // dismissed: nothing
        item = chosen & 0xFFFF;
    }
    BroadcastMessage(mMessage, &item);
}

// A short click goes one step, while holding the button, the control key or the icon's corner
// opens the list of titles. The button works only inside a toolbar that does not allow a drag
// without modifier keys.
void NavigationPopupButton::Click(SMouseDownEvent& inMouseDown) {
    if (ClickDrags(inMouseDown)) return;
    if (!IsEnabled()) return;
    PrefsToolbar* toolbar = GetToolbar();
    if (!toolbar || toolbar->AllowDrag(0) || mMessage == 0) return;
    LWindow* window = GetWindow();
    if (!window) return;
    Rect frame;
    CalcPortFrameRect(frame);
    // The menu opens a third of the way into the button, from the top and from the left. The point
    // is made global now, for the tracking call in OpenMenu.
    Point menuAt{SInt16(frame.top + (frame.bottom - frame.top) / 3),
                 SInt16(frame.left + (frame.right - frame.left) / 3)};
    window->PortToGlobalPoint(menuAt);
    SetPushed(1);
    bool openMenu = (inMouseDown.macEvent.modifiers & controlKey) != 0;
    if (!openMenu && mIcon) {
        // The bottom-right corner of the icon opens the menu at once.
        Rect icon;
        mIcon->CalcPortFrameRect(icon);
        const Point p = inMouseDown.wherePort;
        openMenu = PtInRect(p, &icon) && p.h >= icon.right - 6 && p.v >= icon.bottom - 6;
    }
    if (!openMenu) {
        // Held inside for the context delay: the menu; released inside before: one step.
        const UInt32 delay = UInt32(6 * std::max<SInt16>(Preferences::sContextDelay, 0));
        const UInt32 start = TickCount();
        bool left = false;
        // The pass limit ends the loop even if no release is ever seen; then neither a step nor a
        // menu follows.
        for (int pass = 0; pass < 36000; ++pass) {
            EventRecord e;
            const bool got = UEventLoop::NextEvent(e, 1);
            Point where = e.where;
            window->GlobalToPortPoint(where);
            const bool inside = PointIsInFrame(where.h, where.v);
            // Once the mouse has left the button, holding no longer opens the menu, even after it
            // comes back. A release back inside still goes one step.
            left = left || !inside;
            SetPushed(inside ? 1 : 0);
            // The release is either the mouseUp event itself or, when no event came, a modifiers
            // word without btnState, so a mouseUp taken elsewhere does not leave the loop waiting.
            if ((got && e.what == mouseUp) || (!got && (e.modifiers & btnState) == 0)) {
                SetPushed(0);
                if (inside) {
                    SInt32 one = 1;
                    BroadcastMessage(mMessage, &one);
                }
                return;
            }
            if (!left && TickCount() - start >= delay) {
                openMenu = true;
                break;
            }
        }
    }
    SetPushed(0);
    if (openMenu) OpenMenu(menuAt);
}

// --- Field slots ---

LPane* NavigationSearchButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    return MakeButton<NavigationSearchButton>(inData, inSuperView);
}

bool NavigationSearchButton::EditFieldIsVisible() { return DisplayMode() != kToolbarTextOnly; }

SInt32 NavigationSearchButton::GetWidth() { return EditFieldIsVisible() ? 130 : 70; }

// The search parts are made new rather than copied, so text typed into the original's field does
// not come along. They must exist before FinishCopy, whose UpdateIconSize lays them out.
PrefsButton* NavigationSearchButton::Clone() {
    auto* copy = new NavigationSearchButton();
    CopyAttributes(*copy);
    CopyText(*copy);
    copy->MakeField(GetWindow());
    FinishCopy(*copy);
    return copy;
}

LPane* NavigationSearchButton::GetField() const {
    for (LPane* pane : mSubPanes)
        if (pane->GetPaneID() == FieldID()) return pane;
    return nullptr;
}

// Lays out engine button, field and go button from the current frame. In a slot of 130 the engine
// button covers 2 to 20, the field 21 to 105 and the go button 106 to 127. In a very narrow slot
// the field keeps at least 8 pixels.
void NavigationSearchButton::MakeField(LCommander* inCommander) {
    SDimension32 size;
    GetFrameSize(size);
    // The engine button acts on the press (user constant 1): its menu follows the mouse at once.
    auto* engine = new CCicnButton(kEngineButtonID, Rect{5, 2, 25, SInt16(2 + kEngineButtonWidth)}, this,
                                   kEngineMessage, IconInSet(kEngineIcon, Preferences::sIconSet),
                                   IconInSet(kEnginePushedIcon, Preferences::sIconSet));
    engine->SetUserCon(1);
    engine->SetFrameBinding(SBooleanRect{true, true, false, false});
    const SInt32 left = 3 + kEngineButtonWidth;
    auto* field =
        new SearchField(FieldID(), Rect{4, SInt16(left), 26, SInt16(std::max(size.width - kGoButtonRoom, left + 8))},
                        this, inCommander);
    field->SetFrameBinding(SBooleanRect{true, true, true, false});
    field->FinishCreate();
    MakeGoButton(kGoButtonID, kSearchGoMessage, kSearchGoIcon, kSearchGoPushedIcon);
}

void NavigationSearchButton::MakeGoButton(PaneIDT inID, MessageT inMessage, SInt16 inNormal, SInt16 inPushed) {
    SDimension32 size;
    GetFrameSize(size);
    const SInt32 left = std::max<SInt32>(size.width - kGoButtonRoom + 1, 0);
    auto* go = new CCicnButton(inID, Rect{5, SInt16(left), 25, SInt16(left + kGoButtonWidth)}, this, inMessage,
                               IconInSet(inNormal, Preferences::sIconSet), IconInSet(inPushed, Preferences::sIconSet));
    // Bound to the top and right, so the button keeps its distance from the slot's right edge when
    // the slot is resized.
    go->SetFrameBinding(SBooleanRect{false, true, true, false});
}

// Tells the field and its companions from the label, which UpdateIconSize shows and hides by other
// rules. The site icon is listed for the location slot, which shares this code.
bool NavigationSearchButton::IsPart(const LPane& inPane) const {
    const PaneIDT id = inPane.GetPaneID();
    return id == FieldID() || id == GoButtonID() || id == kEngineButtonID || id == NavigationURLButton::kFavIconID;
}

void NavigationSearchButton::SetListener(LListener* inListener) {
    NavigationButton::SetListener(inListener);
    // The buttons beside the field speak to the window as the field does.
    for (LPane* pane : mSubPanes)
        if (IsPart(*pane))
            if (auto* part = dynamic_cast<LBroadcaster*>(pane)) part->AddListener(inListener);
}

void NavigationSearchButton::Click(SMouseDownEvent& inMouseDown) {
    if (!IsEnabled()) return;
    if (ClickDrags(inMouseDown)) return;
    if (IsConfiguring() || mMessage == 0) return;
    // With the field shown the click goes to the part under the mouse (the field or a button
    // beside it); in the labels-only mode the slot is a button.
    if (EditFieldIsVisible()) {
        for (LPane* pane : mSubPanes) {
            if (IsPart(*pane) && pane->IsVisible() &&
                pane->PointIsInFrame(inMouseDown.wherePort.h, inMouseDown.wherePort.v)) {
                pane->Click(inMouseDown);
                return;
            }
        }
        // A click between the parts ends here; the slot's own message is sent only in the
        // labels-only mode.
        return;
    }
    NavigationButton::Click(inMouseDown);
}

// The order matters: the slot is resized first, which can already move or stretch bound parts, and
// their frames are read afterwards. Each part is then moved by the difference to its target, so
// running this twice leaves the layout unchanged.
void NavigationSearchButton::UpdateIconSize() {
    SInt32 width = GetWidth(), height = 28;
    if (!EditFieldIsVisible()) {
        if (mText) {
            mText->PlaceInSuperImageAt(0, -2, ERedraw::No);
            mText->Show();
        }
        height = 14;
    } else {
        const bool large = LargeIcons();
        // The label shows only below large icons. With small icons and labels chosen the slot has
        // no label and stays 28 high.
        const bool labels = DisplayMode() == kToolbarIconsAndText && large;
        if (mText) {
            if (labels) {
                mText->PlaceInSuperImageAt(0, 28, ERedraw::No);
                mText->Show();
            } else {
                mText->Hide();
            }
        }
        if (labels) height = mDesignSize.height;
    }
    ResizeFrameTo(width, height, ERedraw::Yes);
    LPane* field = GetField();
    if (!field) return;
    if (!EditFieldIsVisible()) {
        for (LPane* pane : mSubPanes)
            if (IsPart(*pane)) pane->Hide();
        return;
    }
    // The field sits in the icons' row: 4 pixels higher with small icons only; the buttons
    // beside it one pixel lower than its top, the go button at the slot's right.
    const SInt32 top = DisplayMode() == kToolbarIconsOnly && !LargeIcons() ? 0 : 4;
    const Rect frame = field->GetFrameInSuper();
    field->MoveBy(0, top - frame.top, ERedraw::No);
    // The left edge stays and the width follows the slot: with the field at 21 in a slot of 130
    // that is 130 - 25 - 21 = 84.
    field->ResizeFrameTo(std::max<SInt32>(width - kGoButtonRoom - frame.left, 8), 22, ERedraw::No);
    field->Show();
    for (PaneIDT id : {kEngineButtonID, GoButtonID()}) {
        auto* button = dynamic_cast<CCicnButton*>(FindPaneByID(id));
        // The search goes by pane id, so the superview is checked to make sure the button belongs
        // to this slot. The location slot has no engine button and skips it here.
        if (!button || button->GetSuperView() != this) continue;
        const Rect at = button->GetFrameInSuper();
        const SInt32 left = id == kEngineButtonID ? at.left : std::max<SInt32>(width - kGoButtonRoom + 1, 0);
        button->MoveBy(left - at.left, top + 1 - at.top, ERedraw::No);
        // The icon set's own icons.
        button->SetCicns(IconInSet(button->GetNormalIcon(), Preferences::sIconSet),
                         IconInSet(button->GetPushedIcon(), Preferences::sIconSet));
        button->Show();
    }
    Refresh();
}

LPane* NavigationURLButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    return MakeButton<NavigationURLButton>(inData, inSuperView);
}

// This slot has no fixed width: ResizeFrameBy stores what the toolbar's sharing gave it. In the
// labels-only mode it is 70, and the stored width waits unchanged: 400 before the switch is 400
// after it.
SInt32 NavigationURLButton::GetWidth() { return EditFieldIsVisible() ? mDesignSize.width : 70; }

PrefsButton* NavigationURLButton::Clone() {
    auto* copy = new NavigationURLButton();
    CopyAttributes(*copy);
    CopyText(*copy);
    copy->MakeField(GetWindow());
    FinishCopy(*copy);
    return copy;
}

// Like the search slot's, with the site icon in the engine button's place: in a slot of 400 the
// icon covers 2 to 23, the field 24 to 375 and the go button 376 to 397. The field is at least 10
// wide.
void NavigationURLButton::MakeField(LCommander* inCommander) {
    SDimension32 size;
    GetFrameSize(size);
    // The site icon, then the field.
    auto* icon = new FavIcon(kFavIconID, Rect{5, 2, 25, 23}, this, kDefaultSiteIcon, FieldID());
    icon->SetFrameBinding(SBooleanRect{true, true, false, false});
    auto* field = new LocationField(
        FieldID(), Rect{4, 24, 26, SInt16(std::max<SInt32>(size.width - kGoButtonRoom, 34))}, this, inCommander);
    field->SetFrameBinding(SBooleanRect{true, true, true, false});
    field->FinishCreate();
    MakeGoButton(kGoButtonID, kLocationGoMessage, kLocationGoIcon, kLocationGoPushedIcon);
}

// The base lays out the field first, since the icon takes its vertical place from the field's
// frame.
void NavigationURLButton::UpdateIconSize() {
    NavigationSearchButton::UpdateIconSize();
    LPane* field = GetField();
    LPane* icon = nullptr;
    for (LPane* pane : mSubPanes)
        if (pane->GetPaneID() == kFavIconID) icon = pane;
    if (!field || !icon) return;
    if (!EditFieldIsVisible()) {
        icon->Hide();
        return;
    }
    // In the field's row.
    const Rect frame = field->GetFrameInSuper(), at = icon->GetFrameInSuper();
    icon->MoveBy(0, frame.top + 1 - at.top, ERedraw::No);
    icon->Show();
}

// The site icon gets its click before the base class asks ClickDrags, so a press on it does not
// start dragging the whole slot. While the toolbar is being arranged this shortcut is off and the
// slot moves as one.
void NavigationURLButton::Click(SMouseDownEvent& inMouseDown) {
    if (IsEnabled() && !IsConfiguring() && EditFieldIsVisible()) {
        for (LPane* pane : mSubPanes) {
            if (pane->GetPaneID() == kFavIconID && pane->IsVisible() &&
                pane->PointIsInFrame(inMouseDown.wherePort.h, inMouseDown.wherePort.v)) {
                pane->Click(inMouseDown);
                return;
            }
        }
    }
    NavigationSearchButton::Click(inMouseDown);
}

void NavigationURLButton::SetListener(LListener* inListener) {
    NavigationSearchButton::SetListener(inListener);
    if (auto* field = dynamic_cast<LocationField*>(GetField())) field->SetURLListPane(kCompletionList);
}

void NavigationURLButton::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    NavigationSearchButton::ResizeFrameBy(inWidthDelta, inHeightDelta, inRefresh);
    SDimension32 size;
    GetFrameSize(size);
    // The width sharing's result is the slot's width from now on (not in the labels-only mode,
    // where the slot is a 70-pixel button).
    if (EditFieldIsVisible()) mDesignSize.width = size.width;
}

// --- Spaces and separators ---

NavigationSpaceButton::NavigationSpaceButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, UInt32 inFlags,
                                             SInt16 inToolbarID)
    : NavigationButton(inID, inFrame, inSuperView, inFlags, NextSpaceMessage(), inToolbarID) {}

LPane* NavigationSpaceButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    return MakeButton<NavigationSpaceButton>(inData, inSuperView);
}

// The constructor has drawn a fresh number. It is saved across CopyAttributes and put back, so
// that two spaces on one bar can be told apart by their messages.
PrefsButton* NavigationSpaceButton::Clone() {
    auto* copy = new NavigationSpaceButton(mPaneID, Rect{}, nullptr, mFlags, mToolbarID);
    const SInt32 message = copy->mMessage;
    CopyAttributes(*copy);
    copy->mMessage = message;  // a kind of its own
    FinishCopy(*copy);
    return copy;
}

void NavigationSpaceButton::UpdateIconSize() { ResizeFrameTo(GetWidth(), SlotHeight(10), ERedraw::Yes); }

void NavigationSpaceButton::DrawSelf() {
    // A space without a label is visible only while the toolbar is arranged; one with a label is
    // always drawn.
    if (!IsConfiguring() && !mText) return;
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    frame.left += 1;
    frame.right -= 1;
    // Leaves the label's line free, then trims a tenth of the height at top and bottom: a labelled
    // space 42 high is drawn from 3 to 27.
    if (mText) frame.bottom -= 12;
    const SInt32 trim = (frame.bottom - frame.top) / 10;
    frame.top += trim;
    frame.bottom -= trim;
    // A labelled space, or one with a zero low byte in its user constant, is drawn at most 30 wide
    // and centred: a frame from 1 to 99 becomes 35 to 65. An unlabelled one with a nonzero byte
    // shows its full width.
    if ((mText || (mUserCon & 0xFF) == 0) && frame.right - frame.left > 30) {
        const SInt32 mid = (frame.left + frame.right) / 2;
        frame.left = SInt16(mid - 15);
        frame.right = SInt16(mid + 15);
    }
    if (frame.bottom - frame.top > 30) {
        const SInt32 mid = (frame.top + frame.bottom) / 2;
        frame.top = SInt16(mid - 15);
        frame.bottom = SInt16(mid + 15);
    }
    PenNormal();
    const RGBColor fill{0xEEEE, 0xEEEE, 0xEEEE}, edge{0xAAAA, 0xAAAA, 0xAAAA}, arrow{0x5555, 0x5555, 0x5555};
    RGBForeColor(&fill);
    PaintRect(&frame);
    RGBForeColor(&edge);
    FrameRect(&frame);
    if (mText && (mUserCon & 0xFF) != 0) {
        // A double arrow: this space stretches.
        const SInt16 m = SInt16((frame.top + frame.bottom) / 2), L = frame.left;
        RGBForeColor(&arrow);
        MoveTo(L + 1, m);
        LineTo(L + 28, m);
        // Each head is two short lines above and two below the shaft, shorter the farther out: on
        // the left from L + 3 and L + 5, both to L + 6, mirrored on the right.
        for (SInt16 k = 1; k <= 2; ++k) {
            for (SInt16 v : {SInt16(m - k), SInt16(m + k)}) {
                MoveTo(SInt16(L + 1 + 2 * k), v);
                LineTo(SInt16(L + 6), v);
                MoveTo(SInt16(L + 28 - 2 * k), v);
                LineTo(SInt16(L + 23), v);
            }
        }
    }
    // Black is put back so that later drawing does not inherit the arrow's or edge's grey.
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

void NavigationSpaceButton::Click(SMouseDownEvent& inMouseDown) { ClickOnlyDrags(inMouseDown); }

NavigationSepButton::NavigationSepButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, UInt32 inFlags,
                                         SInt16 inToolbarID)
    : NavigationButton(inID, inFrame, inSuperView, inFlags, NextSeparatorMessage(), inToolbarID) {}

LPane* NavigationSepButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    return MakeButton<NavigationSepButton>(inData, inSuperView);
}

// Keeps its own message as a copied space does. The line is made new, bound to top and bottom, so
// it stretches when FinishCopy changes the height.
PrefsButton* NavigationSepButton::Clone() {
    auto* copy = new NavigationSepButton(mPaneID, Rect{}, nullptr, mFlags, mToolbarID);
    const SInt32 message = copy->mMessage;
    CopyAttributes(*copy);
    copy->mMessage = message;
    const SInt32 height = mFrame.bottom - mFrame.top;
    copy->ResizeFrameTo(13, height, ERedraw::No);
    auto* line = new PrefsSeparator(PaneIDT_Unspecified, Rect{0, 0, SInt16(height), 13}, copy);
    line->SetFrameBinding(SBooleanRect{false, true, false, true});
    FinishCopy(*copy);
    return copy;
}

void NavigationSepButton::UpdateIconSize() { ResizeFrameTo(GetWidth(), SlotHeight(14), ERedraw::Yes); }

void NavigationSepButton::Click(SMouseDownEvent& inMouseDown) { ClickOnlyDrags(inMouseDown); }

// --- Busy and error ---

LPane* NavigationBusyButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    return MakeButton<NavigationBusyButton>(inData, inSuperView);
}

void NavigationBusyButton::FinishCreateSelf() {
    NavigationButton::FinishCreateSelf();
    // Takes the first indicator among the sub panes. The assignment in the test leaves mIndicator
    // null when there is none, and one is then made.
    for (LPane* pane : mSubPanes)
        if ((mIndicator = dynamic_cast<BusyIndicator*>(pane)) != nullptr) break;
    if (!mIndicator) {
        SDimension32 size;
        GetFrameSize(size);
        mIndicator = new BusyIndicator(PaneIDT_Unspecified, Rect{0, 2, SInt16(size.height), 18}, this);
    }
    // The wheel turns only while the window says it is busy.
    if (mIndicator->IsRunning() != mBusy) {
        if (mBusy)
            mIndicator->Start();
        else
            mIndicator->Stop();
    }
}

// The copy's wheel is made and stopped before FinishCopy, so FinishCreateSelf finds it and does
// not add a second one. The busy state is not copied.
PrefsButton* NavigationBusyButton::Clone() {
    auto* copy = new NavigationBusyButton();
    CopyAttributes(*copy);
    SDimension32 size;
    GetFrameSize(size);
    copy->mIndicator = new BusyIndicator(PaneIDT_Unspecified, Rect{0, 2, SInt16(size.height), 18}, copy);
    copy->mIndicator->Stop();
    FinishCopy(*copy);
    return copy;
}

// Wheel and slot change together: 14 high with labels only, 18 for small icons alone, 22 for large
// ones, and 22 + 14 = 36 with labels.
void NavigationBusyButton::UpdateIconSize() {
    if (!mIndicator) return;
    SInt32 height = 14;
    if (DisplayMode() == kToolbarTextOnly) {
        mIndicator->ResizeFrameTo(20, 14, ERedraw::No);
    } else {
        const SInt32 wheel = DisplayMode() == kToolbarIconsOnly && !LargeIcons() ? 18 : 22;
        mIndicator->ResizeFrameTo(20, wheel, ERedraw::No);
        height = DisplayMode() == kToolbarIconsOnly ? wheel : wheel + 14;
    }
    ResizeFrameTo(20, height, ERedraw::Yes);
}

void NavigationBusyButton::SetBusy(bool inOn) {
    if (inOn == mBusy) return;
    // The state is stored even without an indicator; FinishCreateSelf starts the wheel later to
    // match it.
    mBusy = inOn;
    if (!mIndicator) return;
    if (inOn && !mIndicator->IsRunning())
        mIndicator->Start();
    else if (!inOn && mIndicator->IsRunning())
        mIndicator->Stop();
}

LPane* NavigationErrorButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    return MakeButton<NavigationErrorButton>(inData, inSuperView);
}

PrefsButton* NavigationErrorButton::Clone() {
    auto* copy = new NavigationErrorButton();
    CopyAttributes(*copy);
    CopyIcons(*copy);
    copy->ResizeFrameTo(24, mFrame.bottom - mFrame.top, ERedraw::No);
    FinishCopy(*copy);
    return copy;
}

void NavigationErrorButton::UpdateIconSize() {
    if (mIcon && DisplayMode() == kToolbarTextOnly) {
        mIcon->Hide();
    } else if (mIcon) {
        mIcon->Show();
        const bool smallOnly = DisplayMode() == kToolbarIconsOnly && !LargeIcons();
        // The icon sits 6 pixels down, and only 2 in the low slot of small icons without labels.
        mIcon->PlaceInSuperImageAt(2, smallOnly ? 2 : 6, ERedraw::No);
    }
    ResizeFrameTo(24, SlotHeight(14), ERedraw::Yes);
}

LPane* NavigationDefaultButtons::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    return MakeButton<NavigationDefaultButtons>(inData, inSuperView);
}

// Serves only as something to drag: a click without movement does nothing. The drag is started
// with no source toolbar.
void NavigationDefaultButtons::Click(SMouseDownEvent& inMouseDown) {
    if (UEventLoop::WaitMouseMoved(inMouseDown.macEvent.where)) PrefsToolbar::DragButton(nullptr, this, inMouseDown);
}
