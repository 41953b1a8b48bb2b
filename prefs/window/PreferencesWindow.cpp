// The preferences window: opening and closing, the panel bar and the panel shown, Undo and
// Defaults, its messages, commands and sheets. Its work on the panels' own controls is in
// PreferencesPanelWork.cpp.

#include "prefs/window/PreferencesWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "browser/controls/SmallControls.h"
#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/search/INSearchList.h"
#include "browser/toolbars/CStatusPanel.h"
#include "browser/toolbars/CTabButton.h"
#include "browser/toolbars/PrefsToolbar.h"
#include "browser/toolbars/ToolbarButtons.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "foundation/FSSpecList.h"
#include "foundation/OnlineTools.h"
#include "foundation/StringList.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "media/objects/GlobalImageCache.h"
#include "net/store/GlobalCache.h"
#include "net/store/WWWAuth.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/files/FSSpec.h"
#include "platform/services/FileChooser.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"
#include "platform/text/UTF.h"
#include "platform/views/LControl.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/URegistrar.h"
#include "platform/views/LCaption.h"
#include "prefs/Kiosk.h"
#include "prefs/window/PreferencesPanes.h"
#include "prefs/window/PrefsTables.h"
#include "userdata/history/GlobalHistory.h"

using namespace prefs_window;

namespace {

constexpr PaneIDT kPanelBar = 1, kContainer = 2, kOverviewButton = 3, kFavourites = 4, kDefaultsButton = 6,
                  kUndoButton = 7;
// ChoosePanel tries the pane IDs in this range, both ends included, when it looks for the button
// that carries a given panel's number.
constexpr PaneIDT kFirstButton = 3, kLastButton = 35;
constexpr UInt8 kWindowKind = 1;  // the window-positions slot
constexpr PaneIDT kFirstPanel = 601, kLastPanel = 623;

// The font-size pop-ups and the settings they edit.
UInt8* SizeSettingOf(MessageT inPopup) {
    // A null result also serves as a test: SheetEnded takes any message that has a setting here as
    // the answer of the size sheet, before it looks at anything else. A new size pop-up therefore
    // needs its pane ID in this switch.
    switch (inPopup) {
        case 4004: return &Preferences::sFontSize;
        case 4007: return &Preferences::sFontMinSize;
        case 17013: return &Preferences::sSourceFontSize;
        default: return nullptr;
    }
}

// The older panel numbers.
PaneIDT LegacyPanel(SInt32 inPane) {
    // Several old numbers can lead to one panel, such as 1, 18 and 28 to 608. A number without a
    // case, such as 8 or 26, falls back to the overview, 600.
    switch (inPane) {
        case 1:
        case 18:
        case 28: return 608;
        case 2: return 609;
        case 3:
        case 24: return 621;
        case 4: return 611;
        case 5:
        case 16: return 602;
        case 6: return 616;
        case 7: return 612;
        case 9:
        case 20:
        case 36: return 614;
        case 10: return 613;
        case 11:
        case 19: return 603;
        case 12: return 617;
        case 13: return 622;
        case 14:
        case 27: return 606;
        case 15: return 619;
        case 17: return 620;
        case 21: return 605;
        case 22: return 618;
        case 23:
        case 32: return 610;
        case 25:
        case 33:
        case 34: return 604;
        case 29:
        case 31: return 601;
        case 30: return 615;
        case 35: return 607;
        default: return 600;
    }
}

// The order in which page up and page down walk the panels, which is not numeric. StepPanel finds
// its position by value, so each panel may stand here only once.
constexpr PaneIDT kPageCycle[] = {600, 608, 611, 617, 618, 609, 621, 601, 605, 619, 607, 615,
                                  614, 606, 612, 613, 603, 602, 604, 616, 610, 622, 620};

// Every broadcaster inside a view reports to the window.
void ListenToAll(LView& inView, LListener* inListener) {
    // Goes down through nested views, so a control inside a group is reached too. A pane that is
    // both a view and a broadcaster is registered and then searched as well.
    for (LPane* pane : inView.GetSubPanes()) {
        if (auto* broadcaster = dynamic_cast<LBroadcaster*>(pane)) broadcaster->AddListener(inListener);
        if (auto* view = dynamic_cast<LView*>(pane)) ListenToAll(*view, inListener);
    }
}

// Text settings are snapshotted at most 255 characters long.
SettingValue CutForSnapshot(SettingValue inValue) {
    if (inValue.text && inValue.text->size() > 255) {
        // Byte 255 is the first one to be cut off. If it is a UTF-8 continuation byte (10xxxxxx),
        // the cut would split a character, so it moves back to that character's first byte. With a
        // three-byte character at bytes 254 to 256, the length goes from 255 to 254 and the whole
        // character is dropped.
        size_t length = 255;
        while (length > 0 && (static_cast<unsigned char>((*inValue.text)[length]) & 0xC0) == 0x80) --length;
        inValue.text->resize(length);
    }
    return inValue;
}

// A binding with tab 0 belongs to every tab of its panel; the others count only while their own
// tab is on. Tabs are numbered from 1, so 0 never clashes with a real one.
bool Covers(const Binding& inBinding, SInt16 inTab) { return inBinding.tab == 0 || inBinding.tab == inTab; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Opening and closing

LPane* PreferencesWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return URegistrar::MakeWindow<PreferencesWindow>(inData, inCommander, kWindowID);
}

PreferencesWindow* PreferencesWindow::Find() {
    return dynamic_cast<PreferencesWindow*>(WindowTools::FindWindowByID(kWindowID));
}

PreferencesWindow* PreferencesWindow::Open(SInt32 inPane) {
    // The number has to be stored before the window opens, because FinishCreateSelf ends by
    // reading it in SetPanel. If the window is already open, Select reads it instead. Zero keeps
    // whatever was stored last.
    if (inPane != 0) Preferences::sActivePane = inPane;
    auto* window = dynamic_cast<PreferencesWindow*>(WindowTools::OpenOnce(kWindowID, nullptr));
    if (window) window->Select();
    return window;
}

void PreferencesWindow::UpdateID() {
    PreferencesWindow* window = Find();
    if (!window) return;
    for (PaneIDT panel : {PaneIDT(613), PaneIDT(601)})
        if (window->mPanels.count(panel)) window->LoadPanel(panel);
}

PaneIDT PreferencesWindow::StepPanel(PaneIDT inCurrent, bool inForward) {
    const auto* begin = std::begin(kPageCycle);
    const auto* end = std::end(kPageCycle);
    const auto* at = std::find(begin, end, inCurrent);
    if (at == end) at = begin;  // a panel outside the cycle counts as its first entry
    const ptrdiff_t count = end - begin;
    // Adding the count before the remainder keeps the index from going negative. With 23 entries,
    // a step back from index 0 gives (0 - 1 + 23) % 23 = 22, which is panel 620, and a step
    // forward from 22 returns to 0.
    const ptrdiff_t index = ((at - begin) + (inForward ? 1 : -1) + count) % count;
    return begin[index];
}

void PreferencesWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowManager::GetSize(kWindowKind, left, top, width, height);
    // A width or height of zero means there is no usable stored place, and the window stays where
    // its resource put it.
    if (width > 0 && height > 0) {
        // Only the place is kept: the height follows the panel.
        const Rect bounds = GetGlobalBounds();
        // Rect takes top, left, bottom, right. With a stored left of 40 and top of 60 and a window
        // 500 wide and 300 high, this gives {60, 40, 360, 540}.
        DoSetBounds(
            Rect{top, left, SInt16(top + bounds.bottom - bounds.top), SInt16(left + bounds.right - bounds.left)});
    }
    if (auto* button = dynamic_cast<LBroadcaster*>(FindPaneByID(kOverviewButton))) button->AddListener(this);
    SelectBarButton(kOverviewButton);
    mCurrent = dynamic_cast<LView*>(FindPaneByID(kOverview));
    // The overview may already be part of the window; it is built inside the container only if it
    // was not found. Either way it is entered in mPanels, so ShowPanel does not create a second
    // one.
    if (auto* container = dynamic_cast<LView*>(FindPaneByID(kContainer)); !mCurrent && container) {
        mCurrent = dynamic_cast<LView*>(UReanimator::CreateView(kOverview, container, this));
    }
    if (mCurrent) {
        mPanels[kOverview] = mCurrent;
        for (LPane* pane : mCurrent->GetSubPanes())
            if (auto* button = dynamic_cast<PrefsButton*>(pane)) button->AddListener(this);
    }
    for (PaneIDT id : {kDefaultsButton, kUndoButton})
        if (auto* control = dynamic_cast<LControl*>(FindPaneByID(id))) control->AddListener(this);
    // The favourite panels' buttons, as the user arranged them.
    if (auto* toolbar = dynamic_cast<PrefsToolbar*>(FindPaneByID(kFavourites)); toolbar && mCurrent) {
        // The list is counted like a Pascal string: byte 0 holds the number of entries and the
        // entries start at byte 1. The size check stops a count larger than the array from reading
        // past its end.
        const UInt8 count = Preferences::sPrefsButtons[0];
        for (UInt8 i = 1; i <= count && i < sizeof(PrefsButtonList); ++i) {
            // A stored entry is nine less than the pane ID of its button in the overview, so entry
            // 1 means pane 10. Entries without such a button are skipped.
            auto* button =
                dynamic_cast<PrefsButton*>(mCurrent->FindPaneByID(PaneIDT(Preferences::sPrefsButtons[i]) + 9));
            if (!button || !toolbar->AddButton(button, -1, true, true)) continue;
            // The button was added at the end, so the last one in the toolbar is the new one. It
            // needs the window as a listener of its own, apart from the overview's buttons
            // registered above.
            if (PrefsButton* added = toolbar->GetButton(toolbar->CountButtons())) added->AddListener(this);
        }
        if (auto* overflow = dynamic_cast<LBroadcaster*>(toolbar->FindPaneByID(PrefsToolbar::kOverflowID)))
            overflow->AddListener(this);
    }
    mInitialTitle = GetDescriptor();
    if (mCurrent) {
        // The overview pane's height sets the window's.
        Rect frame;
        mCurrent->CalcPortFrameRect(frame);
    }
    // Comes last because it can switch panels at once, and that needs mCurrent, mPanels and
    // mInitialTitle to be set.
    SetPanel();
}

PreferencesWindow::~PreferencesWindow() {
    // Idling stops first, so SpendTime cannot run on a window that is being taken down. The panes
    // are still alive in this body, which the calls below depend on.
    StopIdling();
    EndRowEdit();
    if (mSheet) {
        delete mSheet;
        mSheet = nullptr;
    }
    // Runs before DeactivatePanel, whose save then includes whatever the toolbar puts into the
    // preferences.
    if (auto* toolbar = dynamic_cast<PrefsToolbar*>(FindPaneByID(kFavourites))) toolbar->UpdateToolbarPreferences();
    DeactivatePanel();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowTools::GetWindSize(this, left, top, width, height);
    WindowManager::SetSize(kWindowKind, left, top, width, height);
}

void PreferencesWindow::Select() {
    LWindow::Select();
    // Only the old numbers, 1 to 599, ask for a panel here. ShowPanel replaces the number with the
    // new one, 600 or above, so bringing the window forward again does not switch panels a second
    // time.
    if (Preferences::sActivePane >= 1 && Preferences::sActivePane <= 599) SetPanel();
}

void PreferencesWindow::SetPanel() {
    const SInt32 pane = Preferences::sActivePane;
    if (pane < 1 || pane > 599) return;
    SInt32 panel = LegacyPanel(pane);
    // Sent as a message, as a button would send it, so that an open row edit ends before the panel
    // changes. The local variable is enough because the message is handled before the call
    // returns.
    ListenToMessage(msg_ChoosePanel, &panel);
}

// ---------------------------------------------------------------------------------------
// Panels

PaneIDT PreferencesWindow::GetCurrentPanel() const { return mCurrent ? mCurrent->GetPaneID() : 0; }

SInt16 PreferencesWindow::GetTab(PaneIDT inPanel) const {
    const auto it = mTabs.find(inPanel);
    // A panel whose tabs were never touched counts as being on tab 1, and so does a panel without
    // tabs.
    return it == mTabs.end() ? 1 : it->second;
}

LView* PreferencesWindow::GetPanelView(PaneIDT inPanel) const {
    const auto it = mPanels.find(inPanel);
    return it == mPanels.end() ? nullptr : it->second;
}

void PreferencesWindow::SelectBarButton(PaneIDT inButton) {
    auto* bar = dynamic_cast<CStatusPanel*>(FindPaneByID(kPanelBar));
    LPane* button = FindPaneByID(inButton);
    // The pane is looked up in the whole window, so it may lie outside the bar, among the
    // favourites for example. Only a button that the bar itself contains may be selected in it.
    if (bar && button && bar->FindPaneByID(inButton) == button) bar->SelectButton(button);
}

void PreferencesWindow::ChoosePanel(SInt32 inPanelOrButton) {
    PrefsButton* button = nullptr;
    PaneIDT panel = 0;
    // Numbers from 600 up are panels, smaller ones are button panes. For 608 the search looks for
    // a button whose message is 608; for a button's pane ID, the panel comes from that button's
    // message.
    if (inPanelOrButton >= kOverview) {
        panel = PaneIDT(inPanelOrButton);
        for (PaneIDT id = kFirstButton; id <= kLastButton && !button; ++id) {
            auto* candidate = dynamic_cast<PrefsButton*>(FindPaneByID(id));
            if (candidate && candidate->GetMessage() == panel) button = candidate;
        }
    } else {
        button = dynamic_cast<PrefsButton*>(FindPaneByID(PaneIDT(inPanelOrButton)));
        if (button) panel = PaneIDT(button->GetMessage());
    }
    // Also catches a pane ID that matched no button, since panel is still 0 then. A valid panel
    // without a button is still shown, under the window's initial title.
    if (panel < kOverview || panel > kLastPanel) return;
    const std::string label = button ? button->GetDescriptor() : std::string();
    SetDescriptor(panel == kOverview || label.empty() ? mInitialTitle : label);
    if (button) SelectBarButton(button->GetPaneID());
    ShowPanel(panel);
}

// Panels are created on first use and then kept hidden in mPanels. The order of a switch matters:
// the old panel is finished while mCurrent still points to it, and the new one is activated only
// after mCurrent has changed and the view is visible.
void PreferencesWindow::ShowPanel(PaneIDT inPanel) {
    LView* view = GetPanelView(inPanel);
    if (view && view == mCurrent && view->IsVisible()) return;
    Preferences::sActivePane = inPanel;
    if (!view) {
        auto* container = dynamic_cast<LView*>(FindPaneByID(kContainer));
        if (!container) return;
        try {
            view = dynamic_cast<LView*>(UReanimator::CreateView(SInt16(inPanel), container, this));
        } catch (...) {
            view = nullptr;
        }
        if (!view) return;  // the current panel stays
        view->Hide();
        view->PlaceInSuperImageAt(10, 5, ERedraw::No);
        // The view must be in mPanels before InitializePanel, because LoadPanel finds it through
        // GetPanelView and would otherwise return without filling the controls.
        mPanels[inPanel] = view;
        InitializePanel(*view);
    }
    auto heightOf = [](LView* inView) {
        if (!inView) return SInt32(0);
        SDimension32 size;
        inView->GetFrameSize(size);
        // Panels other than the overview get 30 more, and the sum is rounded up to a multiple of
        // 4. A panel 301 high gives 331 and then 332; an overview of the same height gives 304.
        SInt32 height = size.height + (inView->GetPaneID() == kOverview ? 0 : 30);
        return (height + 3) / 4 * 4;
    };
    const SInt32 oldHeight = heightOf(mCurrent);
    const SInt32 newHeight = heightOf(view);
    WindowTools::SetVisible(this, kDefaultsButton, false);
    WindowTools::SetVisible(this, kUndoButton, false);
    if (mCurrent) {
        // Must come before mCurrent changes: it finalizes whichever panel mCurrent names, then
        // saves the preferences.
        DeactivatePanel();
        mCurrent->Hide();
    }
    ChangeSize(newHeight - oldHeight);
    mCurrent = view;
    for (LPane* pane : view->GetSubPanes())
        if (auto* background = dynamic_cast<CTabBackground*>(pane)) background->SetupTabControl();
    view->Show();
    // Needs the view shown first, since FocusField passes over a field that is not visible.
    ActivatePanel();
    if (inPanel != kOverview) {
        WindowTools::SetVisible(this, kDefaultsButton, true);
        WindowTools::SetVisible(this, kUndoButton, true);
    }
    Refresh();
}

void PreferencesWindow::ChangeSize(SInt32 inDelta) {
    // Only the bottom edge moves, so the window keeps its top left corner. A negative delta makes
    // it shorter.
    if (inDelta == 0) return;
    Rect bounds = GetGlobalBounds();
    bounds.bottom = SInt16(bounds.bottom + inDelta);
    DoSetBounds(bounds);
}

void PreferencesWindow::InitializePanel(LView& inView) {
    ListenToAll(inView, this);
    // The tabs' linked views follow the tab that is on.
    const PaneIDT panel = inView.GetPaneID();
    if (const PanelSpec* spec = FindPanelSpec(panel); spec && !spec->tabs.empty()) {
        const SInt16 tab = GetTab(panel);
        for (size_t i = 0; i < spec->tabs.size(); ++i)
            if (auto* button = dynamic_cast<CTabButton*>(inView.FindPaneByID(spec->tabs[i]))) {
                // The window already listens to these buttons, so without this pause setting a
                // value here would arrive as a tab chosen by the user.
                button->StopBroadcasting();
                button->SetValue(SInt16(i + 1) == tab ? 1 : 0);
                button->StartBroadcasting();
            }
    }
    LoadPanel(panel);
}

void PreferencesWindow::LoadPanel(PaneIDT inPanel) {
    LView* view = GetPanelView(inPanel);
    const PanelSpec* spec = FindPanelSpec(inPanel);
    if (!view || !spec) return;
    // Setting the controls raises their broadcasts: they are not the user's changes.
    StopListening();
    for (const Binding& binding : spec->bindings) LoadControl(*view, binding);
    AfterLoad(inPanel);
    StartListening();
}

void PreferencesWindow::FocusField(PaneIDT inField) {
    if (inField == 0 || !mCurrent) return;
    if (auto* field = dynamic_cast<LEditField*>(mCurrent->FindPaneByID(inField)); field && field->IsVisible()) {
        LCommander::SwitchTarget(field);
        field->SelectAll();
    }
}

void PreferencesWindow::ActivatePanel() {
    const PaneIDT panel = GetCurrentPanel();
    const PanelSpec* spec = FindPanelSpec(panel);
    if (!spec) return;
    if (panel == 609) LoadPanel(panel);  // the pages are shown as they are now
    // The snapshot is taken on every showing, so Undo goes back to the state at that moment and
    // not to the first opening of the window.
    StoreCurrent(panel);
    if (panel == 622) mErrProtocolShown = Preferences::sErrProtocol;
    const SInt16 tab = GetTab(panel);
    if (!spec->focus.empty())
        FocusField(spec->focus[size_t(std::clamp<SInt16>(tab, 1, SInt16(spec->focus.size()))) - 1]);
}

void PreferencesWindow::DeactivatePanel() {
    // Ends a row edit before the panel is finalized and the settings are saved, so that the edit
    // is not still open when they are written.
    EndRowEdit();
    if (!mCurrent) return;
    FinalizePanel(GetCurrentPanel());
    (void)Preferences::Save();
}

void PreferencesWindow::TabChosen(PaneIDT inTab) {
    const PaneIDT panel = GetCurrentPanel();
    const PanelSpec* spec = FindPanelSpec(panel);
    if (!spec) return;
    const auto it = std::find(spec->tabs.begin(), spec->tabs.end(), inTab);
    if (it == spec->tabs.end()) return;
    const SInt16 tab = SInt16(it - spec->tabs.begin() + 1);
    // Recorded before anything below asks for the tab: StoreCurrent reads it through GetTab to
    // decide which bindings belong in the snapshot.
    mTabs[panel] = tab;
    // The other tabs are off, however this one was switched on.
    if (LView* view = GetPanelView(panel))
        for (PaneIDT other : spec->tabs)
            if (auto* button = dynamic_cast<LControl*>(view->FindPaneByID(other));
                button && other != inTab && button->GetValue()) {
                button->StopBroadcasting();
                button->SetValue(0);
                button->StartBroadcasting();
            }
    if (tab - 1 < SInt16(spec->focus.size())) FocusField(spec->focus[size_t(tab - 1)]);
    // The new snapshot replaces the one of the tab just left. From here on Undo covers this tab
    // and the settings shared by all tabs, as they were at the switch.
    StoreCurrent(panel);
}

// ---------------------------------------------------------------------------------------
// Undo and defaults

void PreferencesWindow::StoreCurrent(PaneIDT inPanel) {
    const PanelSpec* spec = FindPanelSpec(inPanel);
    if (!spec) return;
    const SInt16 tab = GetTab(inPanel);
    // Starts empty, so nothing from another panel or tab can be restored by mistake. The keys are
    // addresses of bindings in the panel's spec, which must therefore stay in place for as long as
    // the snapshot is used.
    mSnapshot = Snapshot();
    for (const Binding& binding : spec->bindings)
        if (Covers(binding, tab)) mSnapshot.values[&binding] = CutForSnapshot(ReadSetting(binding.setting));
    StoreExtra(inPanel, tab, mSnapshot);
}

void PreferencesWindow::UndoPanel() {
    const PaneIDT panel = GetCurrentPanel();
    const PanelSpec* spec = FindPanelSpec(panel);
    if (!spec) return;
    // Settings are written first and the controls loaded from them afterwards. The snapshot itself
    // is kept, so a second Undo returns to the same state.
    for (const auto& [binding, value] : mSnapshot.values) WriteSetting(binding->setting, value);
    UndoExtra(panel, GetTab(panel), mSnapshot);
    LoadPanel(panel);
    AfterChange(panel, 0);
}

void PreferencesWindow::SetDefaultsPanel() {
    const PaneIDT panel = GetCurrentPanel();
    const PanelSpec* spec = FindPanelSpec(panel);
    if (!spec) return;
    const SInt16 tab = GetTab(panel);
    for (const Binding& binding : spec->bindings) {
        if (!Covers(binding, tab)) continue;
        // A fixed default wins over the computed one. A binding with neither is left as the user
        // set it.
        std::optional<SettingValue> value = binding.defaultValue;
        if (!value && binding.systemDefault) value = binding.systemDefault();
        if (!value) continue;
        // Several check boxes can share one setting, so only the bit in the mask may change. With
        // a setting of 5 and a mask of 4, a default of 0 gives 1, and a default of 1 leaves 5.
        if (binding.kind == ControlKind::Bit) {
            SettingValue byte = ReadSetting(binding.setting);
            byte.number = value->number ? (byte.number | binding.mask) : (byte.number & ~SInt64(binding.mask));
            value = byte;
        }
        WriteSetting(binding.setting, *value);
    }
    DefaultsExtra(panel, tab);
    LoadPanel(panel);
    // Pane 0 stands for the panel as a whole and not one control. No new snapshot is taken here,
    // so Undo can still take the defaults back.
    AfterChange(panel, 0);
}

// ---------------------------------------------------------------------------------------
// Messages

void PreferencesWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    // Happens for every message, so no command, panel switch or setting change runs with a table
    // row still being edited.
    EndRowEdit();
    switch (inMessage) {
        case SheetWindow::msg_Ended: {
            if (!mSheet) return;
            const MessageT message = ioParam ? MessageT(*static_cast<const SInt32*>(ioParam)) : msg_Nothing;
            // The sheet must still exist here, because SheetEnded reads its fields. It is also the
            // sender of this message, so it cannot be deleted until the call has returned;
            // SpendTime does that.
            SheetEnded(message, mSheet->GetResult());
            StartIdling();  // the sheet goes on the next idle pass
            return;
        }
        case msg_Defaults: SetDefaultsPanel(); return;
        case msg_Undo: UndoPanel(); return;
        case msg_ChoosePanel:
            if (ioParam) ChoosePanel(*static_cast<const SInt32*>(ioParam));
            return;
        default: break;
    }
    ChangeSetting(inMessage, ioParam);
}

void PreferencesWindow::ChangeSetting(MessageT inMessage, void* ioParam) {
    const PaneIDT panel = GetCurrentPanel();
    LView* view = GetPanelView(panel);
    const PanelSpec* spec = FindPanelSpec(panel);
    if (!view || !spec) return;
    PaneIDT pane = PaneIDT(inMessage);
    // Controls send their own pane ID as the message. An edit field sends msg_EditChanged instead,
    // with the pane ID packed into the pointer argument, which must not be dereferenced.
    if (inMessage == msg_EditChanged) pane = PaneIDT(reinterpret_cast<intptr_t>(ioParam));
    // A tab button that was switched on.
    if (std::find(spec->tabs.begin(), spec->tabs.end(), pane) != spec->tabs.end()) {
        // A tab button that was switched off also reports, and is dropped here without any further
        // handling.
        if (auto* tab = dynamic_cast<LControl*>(view->FindPaneByID(pane)); tab && tab->GetValue() != 0) TabChosen(pane);
        return;
    }
    if (PanelCommand(panel, pane)) return;
    const Binding* binding = FindBinding(*spec, pane);
    if (!binding) {
        AfterChange(panel, pane);  // the panel's own controls (others are ignored there)
        return;
    }
    // When nothing was stored there is no change to pass on. For a size pop-up with an item
    // chosen, the size is asked for in a sheet; the pane ID goes along so that SheetEnded knows
    // which setting to write.
    if (!StoreControl(*view, *binding, pane)) {
        if (binding->kind == ControlKind::SizePopup) {
            auto* popup = dynamic_cast<LControl*>(view->FindPaneByID(pane));
            if (popup && popup->GetValue() > 0) OpenSheet(kSizeSheet, pane);
        }
        return;
    }
    AfterChange(panel, pane);
}

bool PreferencesWindow::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (inCommand == cmd_TogglePanelBar) {
        auto* bar = dynamic_cast<CStatusPanel*>(FindPaneByID(kPanelBar));
        if (!bar) return true;
        SDimension32 size;
        bar->GetFrameSize(size);
        WindowTools::SetVisible(this, kDefaultsButton, false);
        WindowTools::SetVisible(this, kUndoButton, false);
        if (mCurrent) mCurrent->Hide();
        mBarOpen = !mBarOpen;
        if (mBarOpen)
            bar->Show();
        else
            bar->Hide();
        // The window grows or shrinks by the bar's height plus 3, so a bar 60 high moves the
        // bottom edge by 63. Both directions must use the same amount, or the window would creep
        // with each toggle.
        ChangeSize(mBarOpen ? size.height + 3 : -(size.height + 3));
        if (mCurrent) mCurrent->Show();
        if (GetCurrentPanel() != kOverview) {
            WindowTools::SetVisible(this, kDefaultsButton, true);
            WindowTools::SetVisible(this, kUndoButton, true);
        }
        return true;
    }
    return LWindow::ObeyCommand(inCommand, ioParam);
}

bool PreferencesWindow::HandleKeyPress(const EventRecord& inKeyEvent) {
    const int key = int(inKeyEvent.message & charCodeMask);
    if (key == 11 || key == 12) {  // page up, page down
        // Goes through the same message as a button, so the title, the selected bar button and the
        // panel change together.
        SInt32 panel = StepPanel(GetCurrentPanel(), key == 12);
        ListenToMessage(msg_ChoosePanel, &panel);
        return true;
    }
    return LWindow::HandleKeyPress(inKeyEvent);
}

void PreferencesWindow::SpendTime(const EventRecord&) {
    if (mSheet) {
        SheetWindow* sheet = mSheet;
        // The member is cleared before the delete, so that anything called while the sheet goes
        // away finds no sheet. One pass is enough, and idling stops again until the next sheet
        // ends.
        mSheet = nullptr;
        delete sheet;
    }
    StopIdling();
}

void PreferencesWindow::OpenSheet(SInt16 inResID, MessageT inMessage) {
    // One sheet at a time: a request is dropped while another sheet is open or still waiting for
    // the idle pass to delete it.
    if (mSheet) return;
    try {
        mSheet = SheetWindow::Create(inResID, this, SInt32(inMessage));
    } catch (...) {
        mSheet = nullptr;
    }
    if (!mSheet) return;
    mSheet->AddListener(this);
    if (inResID == kSizeSheet) {
        // Pane 3 is the sheet's entry field. It is filled before the sheet appears, then focused
        // and selected below so that typing replaces the old size.
        if (UInt8* size = SizeSettingOf(inMessage)) WindowTools::SetText(mSheet, 3, std::to_string(*size));
    }
    mSheet->ShowSheet();
    if (auto* field = dynamic_cast<LEditField*>(mSheet->FindPaneByID(3))) {
        LCommander::SwitchTarget(field);
        field->SelectAll();
    }
}

void PreferencesWindow::SheetEnded(MessageT inMessage, MessageT inResult) {
    const bool ok = inResult == msg_OK;
    const PaneIDT panel = GetCurrentPanel();
    if (UInt8* size = SizeSettingOf(inMessage)) {
        if (ok) {
            const long number = std::strtol(WindowTools::GetText(mSheet, 3).c_str(), nullptr, 10);
            // An entry of 300 is stored as 255, the most the byte can hold. Zero, a negative
            // number or text without a leading number leaves the old size.
            if (number >= 1) *size = UInt8(std::min<long>(number, 255));
        }
        // Done after a cancel as well, because the pop-up would otherwise stay on the item that
        // opened the sheet.
        LoadPanel(panel);  // the pop-up shows the size now in force
        if (ok) AfterChange(panel, PaneIDT(inMessage));
        return;
    }
    if (!ok) return;
    if (IsEditableTable(inMessage)) {  // the rows to remove are confirmed
        if (auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(PaneIDT(inMessage)))) table->Remove(false);
        // Removing password rows also drops the cached logins, so that they do not outlive the
        // rows.
        if (inMessage == kAuthTable) WWWAuthList::DeleteCache();
        UpdateAllTableButtons();
        return;
    }
    switch (inMessage) {
        case kClearCache:
            GlobalCache::ClearAll();
            ShowUsage();
            break;
        case kEmptyImages:
            GlobalImageCache::Free(-1);
            ShowUsage();
            break;
        case kClearHistory: GlobalHistory::RemoveAll(); break;
        case kMeasure: {
            std::string text = WindowTools::GetText(mSheet, 3);
            // A decimal comma is accepted too; strtod would otherwise stop at it and read 12,5 as
            // 12.
            std::replace(text.begin(), text.end(), ',', '.');
            const double length = std::strtod(text.c_str(), nullptr);
            const SInt32 unit = WindowTools::GetValue(mSheet, 4);
            if (std::isfinite(length) && length > 0) {
                const double inches = unit == 1 ? length / 25.4 : unit == 2 ? length / 2.54 : length;
                // The resolution is 330 divided by the measured length in inches, with the
                // fraction dropped. For 100 mm that is 3.937 inches, then 83.8, stored as 83. The
                // clamp comes before the cast because a tiny length would overflow SInt16.
                Preferences::sCSSdpiCustom = SInt16(std::clamp(std::trunc(330.0 / inches), 0.0, 32767.0));
            }
            // Written back even when the length was rejected, so the field shows the value in
            // force.
            WindowTools::SetText(this, kCustomDPI, std::to_string(Preferences::sCSSdpiCustom));
            UpdateCorrection();
            break;
        }
        default: break;
    }
}

void RegisterPreferencesWindowClasses() {
    URegistrar::RegisterClass("PrWn", &PreferencesWindow::Create);
    // The panel-button bar and the favourite panels' toolbar.
    RegisterStatusPanelClasses();
    RegisterToolbarClasses();
    RegisterPrefsTables();
    // Lets other code open the window through Preferences without knowing this class. The 0 leaves
    // the stored panel number as it is.
    Preferences::sOpenPreferencesHook = [] { (void)PreferencesWindow::Open(0); };
}
