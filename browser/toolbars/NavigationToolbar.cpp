/*
 * Builds the row of buttons from a stored list of pane ids, keeps that list in step with edits,
 * and shares out the row's width. Initialize reads the setting and appends a clone per slot
 * without storing, while the overrides for adding, removing and dropping a button end in
 * GetButtonPrefs, which writes the row back. Width changes pass through AdjustWidths and, after a
 * rebuild, an icon change or a resize, on to UpdateOverflow, which needs the final widths.
 * mButtons and mWidths are parallel arrays counted from 1, so a button's frame and its mWidths
 * entry have to change together.
 */
#include "browser/toolbars/NavigationToolbar.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "browser/controls/CContextualMenu.h"
#include "browser/toolbars/FavoritesToolbar.h"
#include "browser/toolbars/LinkButtons.h"
#include "browser/toolbars/WindowToolbars.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/URegistrar.h"

namespace {

// The configure panel holds the templates.
constexpr PaneIDT kConfigurePanel = 800;
// Not part of the stored list: Initialize appends it directly, because KioskKeepsButton would
// refuse this id.
constexpr PaneIDT kKioskHomeButton = 888;

// In kiosk mode only the buttons whose actions stay inside the kiosk are put up: back,
// forward, reload and stop (pages of the allowed sites), the text size, the busy sign, the
// tabs (a new one where tabs are used) and the spacers. The home and search pages, opening a
// file, printing, the source, the bookmarks, the location and search sheets and the error
// report reach past the kiosk and are absent (their commands are refused in kiosk mode).
bool KioskKeepsButton(PaneIDT inID) {
    // The cases are pane ids, not stored bytes, so callers add kStoredBase first: byte 128 is
    // tested as 820.
    switch (inID) {
        case 820:
        case 821:
        case 824:
        case 828:  // back, forward, reload, stop
        case 829:
        case 831:  // larger and smaller text
        case 833:
        case 837:
        case 840:
        case 842:  // separator, busy, spaces
        case 841:  // close tab (never the kiosk's last)
            return true;
        case 838: return Preferences::sUseTabs != 0;  // new tab
        // An id not listed is refused, so a new kind of button stays out of the kiosk until it
        // gets a case here.
        default: return false;
    }
}

}  // namespace

// --- The toolbar ---

LPane* NavigationToolbar::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* toolbar = new NavigationToolbar(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                          inSuperView, inSuperView ? inSuperView->GetWindow() : nullptr);
    URegistrar::ApplyPaneData(*toolbar, inData);
    return toolbar;
}

// Replaces the whole row. In kiosk mode the filtered row exists only on screen at this point:
// nothing here writes it back, so the full list stays in the setting.
void NavigationToolbar::Initialize() {
    RemoveAllButtons();
    const bool kiosk = GetOnlineToolsHost().IsKioskMode();
    const auto* list = reinterpret_cast<const UInt8*>(&Preferences::sBrowserNavigationIcons);
    // Slot 0 holds the count, so the pane bytes start at 1.
    for (UInt8 i = 1; i <= list[0]; ++i) {
        const UInt8 b = list[i];
        // With sTBURL set, bytes 142 to 144 (panes 834 to 836) are left out. AddDefaultButtons
        // makes the same choice for 834 and 835.
        if (Preferences::sTBURL && b >= 142 && b <= 144) continue;
        if (kiosk && !KioskKeepsButton(PaneIDT(b + kStoredBase))) continue;
        AddButton(PaneIDT(b + kStoredBase));
    }
    if (Preferences::sKioskHome && Preferences::sKioskUserFinished && kiosk) AddButton(kKioskHomeButton);
    // Widths come first, since the overflow check has to see the row as it will finally stand.
    AdjustWidths();
    UpdateOverflow();
}

void NavigationToolbar::AddButton(PaneIDT inPaneID) {
    LWindow* window = GetWindow();
    if (!window) return;
    // The palette's template first: a clone of the same id may already stand in the row.
    LPane* found = nullptr;
    if (LView* panel = dynamic_cast<LView*>(window->FindPaneByID(kConfigurePanel)))
        found = panel->FindPaneByID(inPaneID);
    if (!found) found = window->FindPaneByID(inPaneID);
    auto* button = dynamic_cast<NavigationButton*>(found);
    // An id without a template, or whose pane is of another kind, is passed over silently, so the
    // row can hold fewer buttons than the setting lists.
    if (!button) return;
    // The qualified call goes past this class's override on purpose. Through the override each
    // appended button would store the half-built row, and Initialize would overwrite the very list
    // it is still reading.
    PrefsToolbar::AddButton(button, -1, false, true);
}

bool NavigationToolbar::AddButton(PrefsButton* inButton, SInt16 inAfter, bool inNoShift, bool inClone) {
    const bool added = PrefsToolbar::AddButton(inButton, inAfter, inNoShift, inClone);
    // Runs whether or not the button was added; the list is taken from the row as it now stands,
    // so a refused button does no harm to it.
    GetButtonPrefs();
    return added;
}

void NavigationToolbar::RemoveButton(PrefsButton* inButton) {
    PrefsToolbar::RemoveButton(inButton);
    GetButtonPrefs();
}

void NavigationToolbar::ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                                        Rect& inItemBounds) {
    PrefsToolbar::ReceiveDragItem(inDrag, inAttributes, inItem, inItemBounds);
    // Stored once the base has dealt with the drop, so the setting gets the final order.
    GetButtonPrefs();
}

// Appends to whatever the row already holds and uses the pane-id form of AddButton, which leaves
// the setting alone. With sTBURL set the order is 820, 821, 824, 828, 833, 822, 827, 829, 840,
// 837.
void NavigationToolbar::AddDefaultButtons() {
    std::vector<PaneIDT> ids{820, 821, 824, 828, 833};
    if (Preferences::sTBURL)
        ids.insert(ids.end(), {822, 827, 829, 840});
    else
        ids.insert(ids.end(), {835, 834});
    ids.push_back(837);
    for (PaneIDT id : ids) AddButton(id);
}

// Despite its name this writes the setting. A row longer than the setting's storage is cut at its
// end.
void NavigationToolbar::GetButtonPrefs() {
    const std::string bytes = RowBytes(kStoredBase);
    auto* list = reinterpret_cast<UInt8*>(&Preferences::sBrowserNavigationIcons);
    const size_t n = std::min(bytes.size(), sizeof Preferences::sBrowserNavigationIcons);
    std::memcpy(list, bytes.data(), n);
    // The count is set again from what was really copied, as a cut row has fewer slots than it
    // claims: 6 copied bytes mean a count of 5.
    list[0] = UInt8(n - 1);
    AdjustWidths();
}

// Gives the flexible buttons the room left by the others. It measures the row, works out all new
// widths, then resizes and shifts. The least widths can still add up to more than the room, which
// is why callers that change the frame run UpdateOverflow afterwards.
void NavigationToolbar::AdjustWidths() {
    SDimension32 size;
    GetFrameSize(size);
    // Holds back 16 pixels for the overflow button until the fixed parts are known to fit: at a
    // width of 600, room starts at 584 and returns to 600 if fixed stays below 600.
    SInt32 room = size.width - 16;
    const SInt32 gap = GetButtonGap();
    SInt32 total = 0, fixed = 0;
    SInt16 url = 0;
    std::vector<SInt16> flexible;
    for (SInt16 i = 1; i <= mCount; ++i) {
        if (!mButtons[i]) continue;
        total += mWidths[i] + gap;
        fixed += mWidths[i] + gap;
        auto* button = dynamic_cast<NavigationButton*>(mButtons[i]);
        if (!button || !button->HasFlexibleWidth()) continue;
        fixed -= mWidths[i] + gap;
        flexible.push_back(i);
        // In labels-only mode the location slot has no field, so it shares like any other flexible
        // button and url stays 0, which no slot uses.
        if (dynamic_cast<NavigationURLButton*>(button) && NavigationSearchButton::EditFieldIsVisible()) {
            fixed += gap + 70;  // its least width
            url = i;
        }
    }
    // No overflow button will be needed: its 16 pixels are free.
    if (fixed < room + 16) room += 16;
    if (flexible.empty() || room == total) return;
    // Adding back the flexible buttons' present widths leaves what they may share. With room 600,
    // total 480 and flexible widths of 100 and 32, that is 120 + 132 = 252.
    SInt32 avail = room - total;
    for (SInt16 i : flexible) avail += mWidths[i];
    avail = std::max<SInt32>(avail, 0);
    const SInt32 n = SInt32(flexible.size());
    SInt32 each = avail / n, u = 0;
    if (!url) {
        each = std::max<SInt32>(each, 8);
    } else if (n >= 2) {
        // The location field gets a quarter more than an even share, at least 100, and the others
        // split the rest. For 300 pixels and three buttons: each is 100, u becomes 125, and the
        // other two get 87.
        u = std::max<SInt32>(each * 5 / 4, 100);
        each = std::max<SInt32>((avail - u) / (n - 1), 8);
    } else {
        u = each > 99 ? each : 100;
    }
    std::vector<SInt32> widths(flexible.size());
    // Goes from right to left so that the leftmost button absorbs the rounding: in the 300-pixel
    // case, a space there gets 300 - 87 - 125 = 88.
    for (SInt32 k = n - 1; k >= 0; --k) {
        const SInt16 i = flexible[size_t(k)];
        SInt32 w;
        if (i == url)
            w = u;
        else if (k == 0)
            w = std::max<SInt32>(avail, 0);  // the leftmost takes the rest, never below nothing
        else
            w = each;
        avail -= w;
        widths[size_t(k)] = w;
    }
    // Each change of width pushes every later button by the same delta, so the gaps hold and no
    // position has to be computed anew.
    for (size_t k = 0; k < flexible.size(); ++k) {
        const SInt16 i = flexible[k];
        const SInt32 delta = widths[k] - mWidths[i];
        if (delta == 0) continue;
        mButtons[i]->ResizeFrameBy(delta, 0, ERedraw::Yes);
        for (SInt16 j = i + 1; j <= mCount; ++j)
            if (mButtons[j]) mButtons[j]->MoveBy(delta, 0, ERedraw::Yes);
        mWidths[i] = widths[k];
    }
    Refresh();
}

// Brings each button to the current display mode and to the width GetWidth reports, flexible ones
// included; AdjustWidths then hands out the spare room again.
void NavigationToolbar::AdjustIcons() {
    SInt32 x = 0;
    bool changed = false;
    for (SInt16 i = 1; i <= mCount; ++i) {
        auto* button = dynamic_cast<NavigationButton*>(mButtons[i]);
        if (!button) continue;
        // Buttons before the first changed width are already in place. After it each is put at the
        // running x: if a 40-pixel first button shrinks to 32, the second moves from 45 to 37.
        if (changed) button->PlaceInSuperImageAt(x, 0, ERedraw::Yes);
        button->RefreshIcon();
        button->UpdateIconSize();
        const SInt32 width = button->GetWidth();
        if (width != mWidths[i]) {
            mWidths[i] = width;
            changed = true;
            button->ResizeFrameTo(width, button->GetFrameInSuper().bottom - button->GetFrameInSuper().top,
                                  ERedraw::Yes);
        }
        x += mWidths[i] + GetButtonGap();
    }
    AdjustWidths();
    UpdateOverflow();
    if (changed) Refresh();
}

void NavigationToolbar::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    // The frame must have its new size first, because AdjustWidths measures it.
    LView::ResizeFrameBy(inWidthDelta, inHeightDelta, inRefresh);
    AdjustWidths();
    UpdateOverflow();
}

bool NavigationToolbar::AllowDrag(UInt16 inModifiers) {
    // A kiosk's visitor rearranges nothing: the row is the settings' (and the kiosk's own).
    if (GetOnlineToolsHost().IsKioskMode()) return false;
    // Outside configure mode a drag needs the Command key, so plain clicks still work the buttons.
    return mConfigureView != nullptr || (inModifiers & cmdKey) != 0;
}

bool NavigationToolbar::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    // A hidden toolbar takes no drops, and outside configure mode mDragFromHere must be set.
    return (mConfigureView || mDragFromHere) && IsVisible() && PrefsToolbar::ItemIsAcceptable(inDrag, inItem);
}

NavigationButton* NavigationToolbar::FindButton(PaneIDT inPaneID) const {
    // Searches the row only, so a palette template with the same id is not returned; among
    // duplicates the leftmost wins.
    for (SInt16 i = 1; i <= mCount; ++i)
        if (mButtons[i] && mButtons[i]->GetPaneID() == inPaneID) return dynamic_cast<NavigationButton*>(mButtons[i]);
    return nullptr;
}

// Command-drags come first, then contextual clicks, then ordinary handling. While dragging is
// allowed, as in configure mode, a Control-click opens no menu from here and goes on as an
// ordinary click.
void NavigationToolbar::Click(SMouseDownEvent& inMouseDown) {
    const UInt16 modifiers = inMouseDown.macEvent.modifiers;
    if (AllowDrag(modifiers) && (modifiers & cmdKey)) {
        // Even a disabled button can be dragged with the Command key.
        for (auto it = mSubPanes.rbegin(); it != mSubPanes.rend(); ++it) {
            LPane* pane = *it;
            if (pane->IsVisible() && pane->Contains(inMouseDown.wherePort.h, inMouseDown.wherePort.v)) {
                pane->Click(inMouseDown);
                return;
            }
        }
    } else if (!AllowDrag(modifiers) && (modifiers & controlKey)) {
        // A contextual click: an edit field's own menu, a history button's menu, else the
        // toolbar's.
        const Point at = inMouseDown.wherePort;
        // The field sits inside its slot, so it takes the deep search; history buttons stand
        // directly in the row.
        auto* field = dynamic_cast<LEditField*>(FindDeepSubPaneContaining(at.h, at.v));
        auto* history = dynamic_cast<NavigationPopupButton*>(FindSubPaneHitBy(at.h, at.v));
        // A disabled history button counts as empty toolbar, so the toolbar's menu opens over it.
        if (history && !history->IsEnabled()) history = nullptr;
        if (field) {
            field->Click(inMouseDown);
            if (history) history->Click(inMouseDown);
        } else if (history) {
            history->Click(inMouseDown);
        } else {
            ShowContextMenu(inMouseDown.macEvent.where);
        }
        return;
    }
    LView::Click(inMouseDown);
}

void NavigationToolbar::ShowContextMenu(Point inGlobal) {
    std::unique_ptr<LMenu> menu;
    try {
        menu = std::make_unique<LMenu>(kContextMenuID);
    } catch (...) {
        return;  // no menu resource: no menu
    }
    UInt32 kind = 0;
    SInt16 menuID = 0, item = 0;
    // A failed call, or any kind but 1, ends here with nothing broadcast.
    if (CContextualMenu::ShowMenu(menu.get(), inGlobal, kind, menuID, item) != noErr || kind != 1) return;
    if (menuID != kContextMenuID) return;
    const CommandT command = menu->CommandFromIndex(item);
    // Items without a positive command are ignored. The toolbar carries out nothing itself; its
    // listeners act on the message.
    if (command > 0) BroadcastMessage(MessageT(command), nullptr);
}

// Ties the class codes used in view data to their Create functions. It has to run before a window
// using these codes is built.
void RegisterToolbarClasses() {
    URegistrar::RegisterClass("PrBt", &PrefsButton::Create);
    URegistrar::RegisterClass("PrTx", &PrefsButtonText::Create);
    URegistrar::RegisterClass("PrIc", &PrefsButtonIcon::Create);
    URegistrar::RegisterClass("PrOv", &PrefsButtonOverflow::Create);
    URegistrar::RegisterClass("VSep", &PrefsSeparator::Create);
    URegistrar::RegisterClass("PrDV", &PrefsDefaultView::Create);
    URegistrar::RegisterClass("PrTb", &PrefsToolbar::Create);
    URegistrar::RegisterClass("NvTb", &NavigationToolbar::Create);
    URegistrar::RegisterClass("NvBt", &NavigationButton::Create);
    URegistrar::RegisterClass("NvPB", &NavigationPopupButton::Create);
    // Codes are case-sensitive: NvsB is the search slot, while NvSB below is the separator.
    URegistrar::RegisterClass("NvsB", &NavigationSearchButton::Create);
    URegistrar::RegisterClass("NvUB", &NavigationURLButton::Create);
    URegistrar::RegisterClass("NvSp", &NavigationSpaceButton::Create);
    URegistrar::RegisterClass("NvSB", &NavigationSepButton::Create);
    URegistrar::RegisterClass("NvBB", &NavigationBusyButton::Create);
    URegistrar::RegisterClass("NvEB", &NavigationErrorButton::Create);
    URegistrar::RegisterClass("NvDB", &NavigationDefaultButtons::Create);
    URegistrar::RegisterClass("UsDv", &URLSearchDivider::Create);
    URegistrar::RegisterClass("TbSt", &ToolbarStrip::Create);
    RegisterFavoritesToolbar();
    RegisterLinkButtons();
}
