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
#include "prefs/window/PrefsTables.h"
#include "userdata/history/GlobalHistory.h"

using namespace prefs_window;

namespace {

constexpr PaneIDT kPanelBar = 1, kContainer = 2, kOverviewButton = 3, kFavourites = 4, kDefaultsButton = 6,
                  kUndoButton = 7;
constexpr PaneIDT kFirstButton = 3, kLastButton = 35;
constexpr UInt8 kWindowKind = 1;  // the window-positions slot
constexpr PaneIDT kFirstPanel = 601, kLastPanel = 623;

// Sheets: confirm removing rows, the font size, the screen resolution, clearing the caches
// and the history.
constexpr SInt16 kDeleteSheet = 221, kSizeSheet = 196, kResolutionSheet = 209, kClearCacheSheet = 136,
                 kClearHistorySheet = 170;

// Panes the panels' own code answers to.
enum : PaneIDT {
    kSearchTable = 16001,
    kAddEngine = 16003,
    kRemoveEngines = 16004,
    kPathsTable = 5001,
    kAddPath = 5002,
    kRemovePaths = 5004,
    kCSSTable = 29008,
    kAddCSS = 29007,
    kRemoveCSS = 29006,
    kMeasure = 29005,
    kCustomDPI = 29009,
    kAuthTable = 19001,
    kAddAuth = 19002,
    kShowAuth = 19003,
    kRemoveAuth = 19004,
    kKeyring = 19006,
    kKeychainSwitch = 19005,
    kAuthNote = 19007,
    kIDNTable = 11111,
    kPluginTable = 28003,
    kRemoveIDN = 11104,
    kKioskSites = 24002,
    kAddSite = 24003,
    kRemoveSites = 24004,
    kKioskForms = 24006,
    kAddForm = 24007,
    kRemoveForms = 24008,
    kKioskShortcut = 24029,
    kDownloadPath = 14028,
    kChooseDownloads = 14029,
    kDesktopDownloads = 14030,
    kWheel = 1030,
    kTabsFirst = 18017,
    kHomeField = 2001,
    kSearchField = 2002,
    kHelpField = 2003,
    kAcceptMode = 7004,
    kRememberCookies = 7011,
    kShowCookies = 7002,
    kIdentityCustom = 10005,
    kUserAgent = 10006,
    kConnections = 20002,
    kResConnections = 20003,
    kDLMConnections = 20009,
    kAutoProxy = 10012,
    kTrafficPath = 20006,
    kChooseTraffic = 20007,
    kEmptyTraffic = 20008,
    kCachePath = 6001,
    kChooseCache = 6003,
    kClearCache = 6007,
    kCacheUsage = 6014,
    kImageUsage = 6011,
    kEmptyImages = 6010,
    kClearHistory = 6015,
    kHistorySize = 6012,
    kHotlistTime = 12004,
    kHotlistMark = 12014,
    kEditorPath = 17009,
    kChooseEditor = 17011,
};

// The default applications' pop-ups: the scheme(s) each stands for and the applications it
// offers, by creator code (kTolmCreator is this program).
struct AppsPopup {
    PaneIDT popup;
    const char* scheme;
    const char* secondScheme;
    std::vector<UInt32> codes;
};
const std::vector<AppsPopup>& AppsPopups() {
    constexpr auto C = [](const char(&inCode)[5]) { return FOUR_CHAR_CODE(inCode); };
    static const std::vector<AppsPopup> popups = {
        {8003,
         "http",
         "https",
         {kTolmCreator, C("CHIM"), C("OPRA"), C("MOZB"), C("MOSS"), C("MOZZ"), C("OWEB"), C("MSIE"), C("sfri")}},
        {8004, "mailto", nullptr, {C("Cmlt"), C("emal"), C("OPIM"), C("MOZZ"), C("CSOm")}},
        {8005, "nntp", "news", {C("nwSP"), C("OPIM"), C("THTH"), C("NNTP"), C("HLMN"), C("MOZZ")}},
        {8007, "feed", nullptr, {kTolmCreator, C("NFir"), C("sfri")}},
        {8006, "ftp", nullptr, {C("Woof"), C("TrAn"), C("Arch"), C("FTCh")}},
        {8008, "editor", nullptr, {C("R*ch"), C("ttxt")}},
        {8009, "htmleditor", nullptr, {C("R*ch")}},
    };
    return popups;
}
// The creator codes of each pop-up's application items, in item order.
std::map<PaneIDT, std::vector<UInt32>> sAppsItems;

// The script versions' field pairs on the identity panel.
constexpr PaneIDT kVersionFields[3][2] = {{27005, 27008}, {27006, 27009}, {27007, 27010}};

// The font-size pop-ups and the settings they edit.
UInt8* SizeSettingOf(MessageT inPopup) {
    switch (inPopup) {
        case 4004: return &Preferences::sFontSize;
        case 4007: return &Preferences::sFontMinSize;
        case 17013: return &Preferences::sSourceFontSize;
        default: return nullptr;
    }
}

// The older panel numbers.
PaneIDT LegacyPanel(SInt32 inPane) {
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

constexpr PaneIDT kPageCycle[] = {600, 608, 611, 617, 618, 609, 621, 601, 605, 619, 607, 615,
                                  614, 606, 612, 613, 603, 602, 604, 616, 610, 622, 620};

std::vector<std::string> CopyList(const StringList& inList) {
    std::vector<std::string> copy;
    for (UInt16 i = 1; i <= inList.Count(); ++i) copy.emplace_back(inList.Get(i) ? inList.Get(i) : "");
    return copy;
}

void RestoreList(StringList& ioList, const std::vector<std::string>& inCopy) {
    ioList.RemoveAll();
    for (const std::string& text : inCopy) ioList.Add(text.c_str());
}

std::vector<std::string> CopyPaths(const FSSpecList& inList) {
    std::vector<std::string> copy;
    for (UInt16 i = 1; i <= inList.Count(); ++i) copy.push_back(inList.Get(i)->GetPath());
    return copy;
}

void RestorePaths(FSSpecList& ioList, const std::vector<std::string>& inCopy) {
    ioList.RemoveAll();
    for (const std::string& path : inCopy) {
        FSSpec file(path);
        ioList.Add(&file);
    }
}

// Every broadcaster inside a view reports to the window.
void ListenToAll(LView& inView, LListener* inListener) {
    for (LPane* pane : inView.GetSubPanes()) {
        if (auto* broadcaster = dynamic_cast<LBroadcaster*>(pane)) broadcaster->AddListener(inListener);
        if (auto* view = dynamic_cast<LView*>(pane)) ListenToAll(*view, inListener);
    }
}

// Text settings are snapshotted at most 255 characters long.
SettingValue CutForSnapshot(SettingValue inValue) {
    if (inValue.text && inValue.text->size() > 255) {
        size_t length = 255;
        while (length > 0 && (static_cast<unsigned char>((*inValue.text)[length]) & 0xC0) == 0x80) --length;
        inValue.text->resize(length);
    }
    return inValue;
}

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
    const ptrdiff_t index = ((at - begin) + (inForward ? 1 : -1) + count) % count;
    return begin[index];
}

void PreferencesWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowManager::GetSize(kWindowKind, left, top, width, height);
    if (width > 0 && height > 0) {
        // Only the place is kept: the height follows the panel.
        const Rect bounds = GetGlobalBounds();
        DoSetBounds(
            Rect{top, left, SInt16(top + bounds.bottom - bounds.top), SInt16(left + bounds.right - bounds.left)});
    }
    if (auto* button = dynamic_cast<LBroadcaster*>(FindPaneByID(kOverviewButton))) button->AddListener(this);
    SelectBarButton(kOverviewButton);
    mCurrent = dynamic_cast<LView*>(FindPaneByID(kOverview));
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
        const UInt8 count = Preferences::sPrefsButtons[0];
        for (UInt8 i = 1; i <= count && i < sizeof(PrefsButtonList); ++i) {
            auto* button =
                dynamic_cast<PrefsButton*>(mCurrent->FindPaneByID(PaneIDT(Preferences::sPrefsButtons[i]) + 9));
            if (!button || !toolbar->AddButton(button, -1, true, true)) continue;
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
    SetPanel();
}

PreferencesWindow::~PreferencesWindow() {
    StopIdling();
    EndRowEdit();
    if (mSheet) {
        delete mSheet;
        mSheet = nullptr;
    }
    if (auto* toolbar = dynamic_cast<PrefsToolbar*>(FindPaneByID(kFavourites))) toolbar->UpdateToolbarPreferences();
    DeactivatePanel();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowTools::GetWindSize(this, left, top, width, height);
    WindowManager::SetSize(kWindowKind, left, top, width, height);
}

void PreferencesWindow::Select() {
    LWindow::Select();
    if (Preferences::sActivePane >= 1 && Preferences::sActivePane <= 599) SetPanel();
}

void PreferencesWindow::SetPanel() {
    const SInt32 pane = Preferences::sActivePane;
    if (pane < 1 || pane > 599) return;
    SInt32 panel = LegacyPanel(pane);
    ListenToMessage(msg_ChoosePanel, &panel);
}

// ---------------------------------------------------------------------------------------
// Panels

PaneIDT PreferencesWindow::GetCurrentPanel() const { return mCurrent ? mCurrent->GetPaneID() : 0; }

SInt16 PreferencesWindow::GetTab(PaneIDT inPanel) const {
    const auto it = mTabs.find(inPanel);
    return it == mTabs.end() ? 1 : it->second;
}

LView* PreferencesWindow::GetPanelView(PaneIDT inPanel) const {
    const auto it = mPanels.find(inPanel);
    return it == mPanels.end() ? nullptr : it->second;
}

void PreferencesWindow::SelectBarButton(PaneIDT inButton) {
    auto* bar = dynamic_cast<CStatusPanel*>(FindPaneByID(kPanelBar));
    LPane* button = FindPaneByID(inButton);
    if (bar && button && bar->FindPaneByID(inButton) == button) bar->SelectButton(button);
}

void PreferencesWindow::ChoosePanel(SInt32 inPanelOrButton) {
    PrefsButton* button = nullptr;
    PaneIDT panel = 0;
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
    if (panel < kOverview || panel > kLastPanel) return;
    const std::string label = button ? button->GetDescriptor() : std::string();
    SetDescriptor(panel == kOverview || label.empty() ? mInitialTitle : label);
    if (button) SelectBarButton(button->GetPaneID());
    ShowPanel(panel);
}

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
        mPanels[inPanel] = view;
        InitializePanel(*view);
    }
    auto heightOf = [](LView* inView) {
        if (!inView) return SInt32(0);
        SDimension32 size;
        inView->GetFrameSize(size);
        SInt32 height = size.height + (inView->GetPaneID() == kOverview ? 0 : 30);
        return (height + 3) / 4 * 4;
    };
    const SInt32 oldHeight = heightOf(mCurrent);
    const SInt32 newHeight = heightOf(view);
    WindowTools::SetVisible(this, kDefaultsButton, false);
    WindowTools::SetVisible(this, kUndoButton, false);
    if (mCurrent) {
        DeactivatePanel();
        mCurrent->Hide();
    }
    ChangeSize(newHeight - oldHeight);
    mCurrent = view;
    for (LPane* pane : view->GetSubPanes())
        if (auto* background = dynamic_cast<CTabBackground*>(pane)) background->SetupTabControl();
    view->Show();
    ActivatePanel();
    if (inPanel != kOverview) {
        WindowTools::SetVisible(this, kDefaultsButton, true);
        WindowTools::SetVisible(this, kUndoButton, true);
    }
    Refresh();
}

void PreferencesWindow::ChangeSize(SInt32 inDelta) {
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
    StoreCurrent(panel);
    if (panel == 622) mErrProtocolShown = Preferences::sErrProtocol;
    const SInt16 tab = GetTab(panel);
    if (!spec->focus.empty())
        FocusField(spec->focus[size_t(std::clamp<SInt16>(tab, 1, SInt16(spec->focus.size()))) - 1]);
}

void PreferencesWindow::DeactivatePanel() {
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
    StoreCurrent(panel);
}

// ---------------------------------------------------------------------------------------
// Undo and defaults

void PreferencesWindow::StoreCurrent(PaneIDT inPanel) {
    const PanelSpec* spec = FindPanelSpec(inPanel);
    if (!spec) return;
    const SInt16 tab = GetTab(inPanel);
    mSnapshot = Snapshot();
    for (const Binding& binding : spec->bindings)
        if (Covers(binding, tab)) mSnapshot.values[&binding] = CutForSnapshot(ReadSetting(binding.setting));
    StoreExtra(inPanel, tab, mSnapshot);
}

void PreferencesWindow::UndoPanel() {
    const PaneIDT panel = GetCurrentPanel();
    const PanelSpec* spec = FindPanelSpec(panel);
    if (!spec) return;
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
        std::optional<SettingValue> value = binding.defaultValue;
        if (!value && binding.systemDefault) value = binding.systemDefault();
        if (!value) continue;
        if (binding.kind == ControlKind::Bit) {
            SettingValue byte = ReadSetting(binding.setting);
            byte.number = value->number ? (byte.number | binding.mask) : (byte.number & ~SInt64(binding.mask));
            value = byte;
        }
        WriteSetting(binding.setting, *value);
    }
    DefaultsExtra(panel, tab);
    LoadPanel(panel);
    AfterChange(panel, 0);
}

// ---------------------------------------------------------------------------------------
// Messages

void PreferencesWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    EndRowEdit();
    switch (inMessage) {
        case SheetWindow::msg_Ended: {
            if (!mSheet) return;
            const MessageT message = ioParam ? MessageT(*static_cast<const SInt32*>(ioParam)) : msg_Nothing;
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
    if (inMessage == msg_EditChanged) pane = PaneIDT(reinterpret_cast<intptr_t>(ioParam));
    // A tab button that was switched on.
    if (std::find(spec->tabs.begin(), spec->tabs.end(), pane) != spec->tabs.end()) {
        if (auto* tab = dynamic_cast<LControl*>(view->FindPaneByID(pane)); tab && tab->GetValue() != 0) TabChosen(pane);
        return;
    }
    if (PanelCommand(panel, pane)) return;
    const Binding* binding = FindBinding(*spec, pane);
    if (!binding) {
        AfterChange(panel, pane);  // the panel's own controls (others are ignored there)
        return;
    }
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
        SInt32 panel = StepPanel(GetCurrentPanel(), key == 12);
        ListenToMessage(msg_ChoosePanel, &panel);
        return true;
    }
    return LWindow::HandleKeyPress(inKeyEvent);
}

void PreferencesWindow::SpendTime(const EventRecord&) {
    if (mSheet) {
        SheetWindow* sheet = mSheet;
        mSheet = nullptr;
        delete sheet;
    }
    StopIdling();
}

void PreferencesWindow::OpenSheet(SInt16 inResID, MessageT inMessage) {
    if (mSheet) return;
    try {
        mSheet = SheetWindow::Create(inResID, this, SInt32(inMessage));
    } catch (...) {
        mSheet = nullptr;
    }
    if (!mSheet) return;
    mSheet->AddListener(this);
    if (inResID == kSizeSheet) {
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
            if (number >= 1) *size = UInt8(std::min<long>(number, 255));
        }
        LoadPanel(panel);  // the pop-up shows the size now in force
        if (ok) AfterChange(panel, PaneIDT(inMessage));
        return;
    }
    if (!ok) return;
    switch (inMessage) {
        case kSearchTable:
        case kPathsTable:
        case kCSSTable:
        case kAuthTable:
        case kIDNTable:
        case kKioskSites:
        case kKioskForms:
            if (auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(PaneIDT(inMessage)))) table->Remove(false);
            if (inMessage == kAuthTable) WWWAuthList::DeleteCache();
            UpdateAllTableButtons();
            break;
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
            std::replace(text.begin(), text.end(), ',', '.');
            const double length = std::strtod(text.c_str(), nullptr);
            const SInt32 unit = WindowTools::GetValue(mSheet, 4);
            if (std::isfinite(length) && length > 0) {
                const double inches = unit == 1 ? length / 25.4 : unit == 2 ? length / 2.54 : length;
                Preferences::sCSSdpiCustom = SInt16(std::clamp(std::trunc(330.0 / inches), 0.0, 32767.0));
            }
            WindowTools::SetText(this, kCustomDPI, std::to_string(Preferences::sCSSdpiCustom));
            UpdateCorrection();
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------------------------------
// Tables

void PreferencesWindow::EndRowEdit() {
    if (!mEditing) return;
    LEditableOutlineItem* item = mEditing;
    mEditing = nullptr;
    item->StopInPlaceEdit();
}

void PreferencesWindow::UpdateTable(PaneIDT inTable) {
    if (auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(inTable))) table->UpdateAll();
}

void PreferencesWindow::AddTableRow(PaneIDT inTable, SInt32 inRow, bool inEdit) {
    auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(inTable));
    if (!table || inRow < 1) return;
    table->AddRow(TableIndexT(inRow), true);
    if (!inEdit) return;
    UpdatePort();
    if (auto* item = dynamic_cast<LEditableOutlineItem*>(table->FindItemForRow(TableIndexT(inRow)))) {
        item->StartInPlaceEdit(
            STableCell{TableIndexT(inRow), inTable == kSearchTable ? TableIndexT(2) : TableIndexT(1)});
        mEditing = item;
    }
}

void PreferencesWindow::RemoveTableRows(PaneIDT inTable) {
    auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(inTable));
    if (!table || !table->IsSelected()) return;
    const bool ask = Preferences::sDelete == 2 || (Preferences::sDelete == 1 && table->ManySelected());
    if (ask) {
        OpenSheet(kDeleteSheet, inTable);
        return;
    }
    table->Remove(false);
    if (inTable == kAuthTable) WWWAuthList::DeleteCache();
    if (inTable == kCSSTable) SettingsChanged();
    UpdateAllTableButtons();
}

void PreferencesWindow::ActivateTableButtons(PaneIDT inTable, PaneIDT inButton, PaneIDT inSecond) {
    auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(inTable));
    const bool selected = table && table->IsSelected() && table->IsEnabled();
    WindowTools::SetEnabled(this, inButton, selected);
    if (inSecond) WindowTools::SetEnabled(this, inSecond, selected);
}

void PreferencesWindow::UpdateAllTableButtons() {
    ActivateTableButtons(kSearchTable, kRemoveEngines, 0);
    ActivateTableButtons(kPathsTable, kRemovePaths, 0);
    ActivateTableButtons(kCSSTable, kRemoveCSS, 0);
    ActivateTableButtons(kIDNTable, kRemoveIDN, 0);
    ActivateTableButtons(kKioskSites, kRemoveSites, 0);
    ActivateTableButtons(kKioskForms, kRemoveForms, 0);
    if (FindPaneByID(kAuthTable)) UpdateSecurityControls();
}

// ---------------------------------------------------------------------------------------
// What panels do beyond their settings

void PreferencesWindow::SetLabel(PaneIDT inPane, const std::string& inText) {
    if (LPane* pane = FindPaneByID(inPane)) {
        if (auto* caption = dynamic_cast<LCaption*>(pane))
            caption->SetDescriptor(inText);
        else
            WindowTools::SetText(this, inPane, inText);
    }
}

void PreferencesWindow::ShowUsage() {
    if (FindPaneByID(kCacheUsage))
        SetLabel(kCacheUsage, std::to_string((GlobalCache::BytesUsed() / 1024 + 768) / 1024));
    if (FindPaneByID(kImageUsage)) SetLabel(kImageUsage, std::to_string(GlobalImageCache::GetUsed() / 1024));
}

void PreferencesWindow::UpdateCorrection() {
    switch (Preferences::sCSSdpi) {
        case 1: Preferences::sDPICorrection = 4.0f / 3.0f; break;
        case 2:
            if (Preferences::sCSSdpiCustom > 0) {
                Preferences::sDPICorrection = float(Preferences::sCSSdpiCustom) / 72.0f;
                break;
            }
            Preferences::sCSSdpi = 0;
            [[fallthrough]];
        default: Preferences::sDPICorrection = 1.0f; break;
    }
}

void PreferencesWindow::UpdateShortcutCaptions() {
    if (!FindPaneByID(18030)) return;
    const bool a = Preferences::sUseTabs == 0 || Preferences::sTabsInsteadWindows == 0;
    const bool b = Preferences::sUseTabs == 0 || Preferences::sTabsInsteadWindows == 1;
    const bool background = Preferences::sOpenTabsInBG != 0;
    const SInt16 items[5] = {1,
                             SInt16(a            ? 2
                                    : background ? 5
                                                 : 3),
                             SInt16(b            ? 2
                                    : background ? 5
                                                 : 3),
                             SInt16(a            ? 4
                                    : background ? 3
                                                 : 5),
                             SInt16(b            ? 4
                                    : background ? 3
                                                 : 5)};
    for (int i = 0; i < 5; ++i) {
        Str255 text = {0};
        GetIndString(text, 311, items[i]);
        SetLabel(PaneIDT(18030 + i), std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    }
}

void PreferencesWindow::UpdateSecurityControls() {
    const bool keychain = Preferences::sUseKeychainManager != 0;
    WindowTools::SetEnabled(this, kKeyring, keychain);
    for (PaneIDT id : {kAuthTable, kAddAuth, kAuthNote}) WindowTools::SetEnabled(this, id, !keychain);
    auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(kAuthTable));
    const bool selected = !keychain && table && table->IsSelected();
    WindowTools::SetEnabled(this, kShowAuth, selected);
    WindowTools::SetEnabled(this, kRemoveAuth, selected);
}

void PreferencesWindow::UpdateConnectionLimits() {
    const SInt32 connections = Preferences::sNumConnection;
    for (const auto& [popupID, limit] :
         {std::pair{kResConnections, connections + 1}, std::pair{kDLMConnections, connections}}) {
        auto* popup = dynamic_cast<LStdPopupMenu*>(FindPaneByID(popupID));
        if (!popup || !popup->GetMacMenu()) continue;
        for (SInt16 item = 1; item <= popup->GetMacMenu()->CountItems(); ++item)
            popup->GetMacMenu()->GetItem(item)->enabled = item <= limit;
    }
}

void PreferencesWindow::SetAppsMenu(PaneIDT inPopup) {
    const auto apps =
        std::find_if(AppsPopups().begin(), AppsPopups().end(), [&](const AppsPopup& a) { return a.popup == inPopup; });
    auto* popup = dynamic_cast<LStdPopupMenu*>(FindPaneByID(inPopup));
    if (apps == AppsPopups().end() || !popup || !popup->GetMacMenu()) return;
    LMenu& menu = *popup->GetMacMenu();
    std::vector<UInt32>& codes = sAppsItems[inPopup];
    codes.clear();
    while (menu.CountItems() > 2) menu.RemoveItem(1);  // the last two (a line and "Other…") stay
    const UInt32 current = IConfigGetDefaultApp(apps->scheme);
    SInt16 currentItem = 0;
    auto addItem = [&](UInt32 inCode) {
        unsigned char name[256] = {0};
        GetApplicationNameForType(inCode, name);
        if (name[0] == 0) return;
        menu.InsertItem(SMenuItem{std::string(reinterpret_cast<const char*>(name + 1), name[0]), 0},
                        SInt16(codes.size()));
        codes.push_back(inCode);
        if (inCode == current) currentItem = SInt16(codes.size());
    };
    for (UInt32 code : apps->codes) addItem(code);
    if (currentItem == 0 && current != 0) addItem(current);
    popup->MenuChanged();
    popup->SetMinValue(0);  // no item chosen when the system names no application
    const bool listening = IsListening();
    StopListening();
    popup->SetValue(currentItem);
    if (listening) StartListening();
}

bool PreferencesWindow::ChooseApplication(PaneIDT inPopup) {
    const auto apps =
        std::find_if(AppsPopups().begin(), AppsPopups().end(), [&](const AppsPopup& a) { return a.popup == inPopup; });
    auto* popup = dynamic_cast<LStdPopupMenu*>(FindPaneByID(inPopup));
    if (apps == AppsPopups().end() || !popup || !popup->GetMacMenu()) return false;
    const SInt32 item = popup->GetValue();
    const std::vector<UInt32>& codes = sAppsItems[inPopup];
    UInt32 code = 0;
    if (item == popup->GetMacMenu()->CountItems()) {
        // Another application: only this program can be made a scheme's handler here, so a
        // chosen program changes nothing, as a cancelled dialog does.
        std::vector<FSSpec> files;
        OpenFileRequest request;
        request.allowMultiple = false;
        if (FileChooser* chooser = GetFileChooser()) (void)chooser->ChooseFilesToOpen(request, files);
        SysBeep(1);
    } else if (item >= 1 && size_t(item) <= codes.size()) {
        code = codes[size_t(item) - 1];
    }
    if (code != 0 && !IConfigSetDefaultApp(code, apps->scheme, apps->secondScheme)) SysBeep(1);
    SetAppsMenu(inPopup);
    return true;
}

void PreferencesWindow::SettingsChanged() {
    if (LCommander* top = LCommander::GetTopCommander()) top->ObeyCommand(cmd_SettingsChanged, nullptr);
}

void PreferencesWindow::AfterLoad(PaneIDT inPanel) {
    switch (inPanel) {
        case 602:
            UpdateTable(kSearchTable);
            UpdateTable(kPathsTable);
            break;
        case 603:
            UpdateTable(kAuthTable);
            UpdateTable(kIDNTable);
            break;
        case 604:
            UpdateTable(kKioskSites);
            UpdateTable(kKioskForms);
            break;
        case 606: SetLabel(kDownloadPath, Preferences::sDownloadPath.GetPath()); break;
        case 607: UpdateTable(kCSSTable); break;
        case 615: UpdateTable(kPluginTable); break;
        case 608: UpdateShortcutCaptions(); break;
        case 609: {
            // The pages as they are in force (the system's for "\x01").
            const char* pages[3] = {Preferences::HomePage(), Preferences::SearchPage(), Preferences::HelpPage()};
            for (int i = 0; i < 3; ++i) WindowTools::SetText(this, PaneIDT(kHomeField + i), pages[i] ? pages[i] : "");
            break;
        }
        case 612: WindowTools::SetEnabled(this, kRememberCookies, Preferences::sCookies.mAcceptMode > 1); break;
        case 613: {
            if (Preferences::sNetwork.mIdentity == 43) {
                unsigned char name[256] = {0};
                GetUserAgentName(name, 43, nullptr);
                WindowTools::SetValue(this, kIdentityCustom, 1);
                WindowTools::SetText(this, kUserAgent, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
            }
            const UInt32 versions[3] = {Preferences::sScript.mVersion, Preferences::sScript.mVersionSecond,
                                        Preferences::sScript.mVersionThird};
            for (int i = 0; i < 3; ++i) {
                unsigned char major[4] = {0}, minor[4] = {0};
                Preferences::GetJSVersion(versions[i], major, minor);
                WindowTools::SetText(this, kVersionFields[i][0],
                                     std::string(reinterpret_cast<const char*>(major + 1), major[0]));
                WindowTools::SetText(this, kVersionFields[i][1],
                                     std::string(reinterpret_cast<const char*>(minor + 1), minor[0]));
            }
            break;
        }
        case 614:
            UpdateConnectionLimits();
            SetLabel(kTrafficPath, Preferences::sProtocolFilePath.GetPath());
            Preferences::SetDNSCache(Preferences::sDNSCache);
            break;
        case 616:
            SetLabel(kCachePath, Preferences::sCachePath.GetPath());
            ShowUsage();
            break;
        case 620: SetLabel(kEditorPath, Preferences::sEditorPath.GetPath()); break;
        case 623:
            for (const AppsPopup& apps : AppsPopups()) SetAppsMenu(apps.popup);
            break;
        default: break;
    }
    UpdateAllTableButtons();
}

void PreferencesWindow::AfterChange(PaneIDT inPanel, PaneIDT inPane) {
    switch (inPanel) {
        case 607:
            UpdateCorrection();
            if (inPane == 29004 || inPane == 0) WindowTools::SetValue(this, 29002 + Preferences::sCSSdpi, 1);
            mDisplayChanged = true;
            break;
        case 608:
            if (inPane >= 18017 && inPane <= 18020) {
                Preferences::SetupCmdWShortcut(0);
                UpdateShortcutCaptions();
            }
            break;
        case 611:
        case 621: mDisplayChanged = true; break;
        case 612:
            if (inPane == kAcceptMode) LoadPanel(inPanel);
            break;
        case 603:
            if (inPane == kKeychainSwitch) LoadPanel(inPanel);
            break;
        case 613:
            if (inPane >= 27005 && inPane <= 27010) {
                UInt32* versions[3] = {&Preferences::sScript.mVersion, &Preferences::sScript.mVersionSecond,
                                       &Preferences::sScript.mVersionThird};
                for (int i = 0; i < 3; ++i) {
                    if (inPane != kVersionFields[i][0] && inPane != kVersionFields[i][1]) continue;
                    Str255 major = {0}, minor = {0};
                    const std::string majorText = WindowTools::GetText(this, kVersionFields[i][0]).substr(0, 2);
                    const std::string minorText = WindowTools::GetText(this, kVersionFields[i][1]).substr(0, 2);
                    major[0] = UInt8(majorText.size());
                    std::memcpy(major + 1, majorText.data(), majorText.size());
                    minor[0] = UInt8(minorText.size());
                    std::memcpy(minor + 1, minorText.data(), minorText.size());
                    *versions[i] = Preferences::GetJSVersion(major, minor);
                }
            }
            break;
        case 614:
            if (inPane == kConnections) {
                Preferences::sNumResConnection =
                    UInt8(std::min<int>(Preferences::sNumResConnection, Preferences::sNumConnection + 1));
                Preferences::sNumDLMConnection =
                    UInt8(std::min<int>(Preferences::sNumDLMConnection, Preferences::sNumConnection));
                LoadPanel(inPanel);
            }
            if (inPane == kAutoProxy) Preferences::sAutoProxyValid = 0;
            break;
        default: break;
    }
}

bool PreferencesWindow::PanelCommand(PaneIDT inPanel, PaneIDT inPane) {
    switch (inPane) {
        case kSearchTable:
        case kPathsTable:
        case kCSSTable:
        case kAuthTable:
        case kIDNTable:
        case kKioskSites:
        case kKioskForms:
            UpdateAllTableButtons();  // the selection changed
            return true;
        case kAddEngine: {
            INSearchList list;
            if (list.Add(SearchEngine{"???", "http://", ""})) AddTableRow(kSearchTable, list.Count(), true);
            return true;
        }
        case kRemoveEngines: RemoveTableRows(kSearchTable); return true;
        case kAddPath: {
            FSSpec folder;
            if (FileChooser* chooser = GetFileChooser(); chooser && chooser->ChooseFolder(std::string(), folder)) {
                if (Preferences::sPaths.Add(&folder)) AddTableRow(kPathsTable, Preferences::sPaths.Count(), false);
            }
            return true;
        }
        case kRemovePaths: RemoveTableRows(kPathsTable); return true;
        case kAddCSS: {
            std::vector<FSSpec> files;
            OpenFileRequest request;
            request.allowMultiple = false;
            if (FileChooser* chooser = GetFileChooser();
                chooser && chooser->ChooseFilesToOpen(request, files) && !files.empty()) {
                if (Preferences::sCSSPaths.Add(&files.front())) {
                    ++Preferences::sCSSHashValue;
                    AddTableRow(kCSSTable, Preferences::sCSSPaths.Count(), false);
                    mDisplayChanged = true;
                }
            }
            return true;
        }
        case kRemoveCSS:
            RemoveTableRows(kCSSTable);
            mDisplayChanged = true;
            return true;
        case kMeasure: OpenSheet(kResolutionSheet, kMeasure); return true;
        case kAddAuth: {
            Str255 host = {0}, realm = {0}, user = {0}, password = {0};
            bool save = Preferences::sInternetAuthSave != 0;
            UInt16 port = 0;
            const MessageT answer = Dialog::EditAuth(host, realm, user, password, save, port, this);
            Preferences::sInternetAuthSave = save ? 1 : 0;
            if (answer == msg_OK && host[0] != 0 && realm[0] != 0) {
                const UInt16 before = WWWAuthList::CountEntries();
                auto text = [](const unsigned char* p) {
                    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
                };
                WWWAuthList::Add(text(host), text(user), text(password), text(realm), true, port, true, false, "http",
                                 "");
                std::memset(password, 0, sizeof password);
                if (WWWAuthList::CountEntries() > before)
                    AddTableRow(kAuthTable, WWWAuthList::CountEntries(), false);
                else
                    UpdateTable(kAuthTable);
            }
            std::memset(password, 0, sizeof password);
            UpdateSecurityControls();
            return true;
        }
        case kShowAuth:
            if (auto* table = dynamic_cast<CAuthTable*>(FindPaneByID(kAuthTable))) table->ShowInfo(this);
            return true;
        case kRemoveAuth: RemoveTableRows(kAuthTable); return true;
        case kKeyring: return true;  // the desktop's keyring has no window of its own to open here
        case kRemoveIDN: RemoveTableRows(kIDNTable); return true;
        case kAddSite:
        case kAddForm: {
            StringList& list = inPane == kAddSite ? Kiosk::mSite : Kiosk::mForm;
            if (list.Add("???")) AddTableRow(inPane == kAddSite ? kKioskSites : kKioskForms, list.Count(), true);
            return true;
        }
        case kRemoveSites: RemoveTableRows(kKioskSites); return true;
        case kRemoveForms: RemoveTableRows(kKioskForms); return true;
        case kChooseDownloads:
        case kDesktopDownloads: {
            FSSpec folder;
            if (inPane == kChooseDownloads) {
                FileChooser* chooser = GetFileChooser();
                if (!chooser || !chooser->ChooseFolder(std::string(), folder)) return true;
            } else {
                const char* home = std::getenv("HOME");
                if (!home || !*home) return true;
                folder = FSSpec(std::string(home) + "/Desktop");
                if (!FSpIsFolder(folder)) return true;
            }
            Preferences::sDownloadPath = folder;
            SetLabel(kDownloadPath, folder.GetPath());
            return true;
        }
        case kShowCookies:
            if (LCommander* top = LCommander::GetTopCommander()) top->ObeyCommand(5021, nullptr);
            return true;
        case kChooseTraffic: {
            SaveFileRequest request;
            SaveFileAnswer answer;
            request.suggestedName = Preferences::sProtocolFilePath.GetName();
            FileChooser* chooser = GetFileChooser();
            if (!chooser || !chooser->ChooseFileToSave(request, answer)) return true;
            Preferences::sProtocolFilePath = FSSpec(answer.folder.GetPath() + "/" + answer.name);
            SetLabel(kTrafficPath, Preferences::sProtocolFilePath.GetPath());
            return true;
        }
        case kEmptyTraffic: {
            const std::string path = Preferences::sProtocolFilePath.GetPath();
            std::error_code error;
            if (!path.empty() && FSpExists(Preferences::sProtocolFilePath) &&
                !FSpIsFolder(Preferences::sProtocolFilePath))
                std::filesystem::resize_file(path, 0, error);  // a file that cannot be opened stays as it is
            return true;
        }
        case kChooseCache: {
            FSSpec folder;
            FileChooser* chooser = GetFileChooser();
            if (!chooser || !chooser->ChooseFolder(std::string(), folder)) return true;
            if (folder.GetPath() != Preferences::sCachePath.GetPath()) {
                Preferences::sCachePath = folder;
                GlobalCache::SetPath(folder, 1, 1);
                SetLabel(kCachePath, folder.GetPath());
                ShowUsage();
            }
            return true;
        }
        case kClearCache:
        case kEmptyImages:
            if (Preferences::sDelete == 0) {
                if (inPane == kClearCache)
                    GlobalCache::ClearAll();
                else
                    GlobalImageCache::Free(-1);
                ShowUsage();
            } else {
                OpenSheet(kClearCacheSheet, inPane);
            }
            return true;
        case kClearHistory:
            if (Preferences::sDelete == 0 || GlobalHistory::Count(nullptr) == 0)
                GlobalHistory::RemoveAll();
            else
                OpenSheet(kClearHistorySheet, kClearHistory);
            return true;
        case 8003:
        case 8004:
        case 8005:
        case 8006:
        case 8007:
        case 8008:
        case 8009:
            if (inPanel == 623) return ChooseApplication(inPane);
            return false;
        case kChooseEditor: {
            std::vector<FSSpec> files;
            OpenFileRequest request;
            request.allowMultiple = false;
            FileChooser* chooser = GetFileChooser();
            if (!chooser || !chooser->ChooseFilesToOpen(request, files) || files.empty()) return true;
            Preferences::sEditorPath = files.front();
            SetLabel(kEditorPath, files.front().GetPath());
            return true;
        }
        default: break;
    }
    (void)inPanel;
    return false;
}

void PreferencesWindow::FinalizePanel(PaneIDT inPanel) {
    switch (inPanel) {
        case 607:
        case 611:
        case 621:
            // Open pages take the new fonts, colours and style sheets.
            if (mDisplayChanged) SettingsChanged();
            mDisplayChanged = false;
            break;
        case 608: (void)XFrameworks::QDAntiAliasing(Preferences::sQuartzTextRendering); break;
        case 609: {
            char** pages[3] = {&Preferences::sHomePage, &Preferences::sSearchPage, &Preferences::sHelpPage};
            for (int i = 0; i < 3; ++i) {
                std::string text = WindowTools::GetText(this, PaneIDT(kHomeField + i));
                if (text.empty() || text[0] == 0x01) {
                    if (text.empty()) {
                        std::free(*pages[i]);
                        *pages[i] = nullptr;
                    }
                    continue;
                }
                std::u16string wide = UTF8ToUTF16(text);
                if (CURL::AutoComplete(wide)) text = UTF16ToUTF8(wide);
                WriteSetting(pages[i], SettingValue{0, text, {}});
            }
            SettingsChanged();
            break;
        }
        case 614: Preferences::SetDNSCache(Preferences::sDNSCache); break;
        case 617:
            if (Preferences::sHotlistTime == 0) Preferences::sHotlistTime = 1;
            if (Preferences::sHotlistTimeUnit == 1 && Preferences::sHotlistTime < 15) Preferences::sHotlistTime = 15;
            if (Preferences::sHotlistMark == 0) Preferences::sHotlistMark = 1;
            break;
        case 618: GlobalHistory::SetMaxCount(Preferences::sHCacheSize, true); break;
        case 622:
            if (Preferences::sErrProtocol != mErrProtocolShown) SettingsChanged();
            break;
        default: break;
    }
}

void PreferencesWindow::StoreExtra(PaneIDT inPanel, SInt16 inTab, Snapshot& ioSnapshot) {
    switch (inPanel) {
        case 602:
            if (inTab == 1)
                ioSnapshot.strings = CopyList(Preferences::sInternetSearch);
            else
                ioSnapshot.paths = CopyPaths(Preferences::sPaths);
            break;
        case 603:
            if (inTab == 2) ioSnapshot.strings = CopyList(Preferences::sInternetAuth);
            break;
        case 604:
            if (inTab == 3) {
                ioSnapshot.strings = CopyList(Kiosk::mSite);
                ioSnapshot.strings2 = CopyList(Kiosk::mForm);
            }
            break;
        case 606:
            if (inTab == 1) ioSnapshot.file = Preferences::sDownloadPath;
            break;
        case 607: ioSnapshot.paths = CopyPaths(Preferences::sCSSPaths); break;
        case 615:
            if (auto* table = dynamic_cast<CPluginTable*>(FindPaneByID(kPluginTable)))
                for (SInt32 row = 1; row <= table->GetCount(); ++row)
                    ioSnapshot.boxes.push_back(CPluginTable::RowIsOn(TableIndexT(row)));
            break;
        case 613: {
            ioSnapshot.extra[0] = Preferences::sScript.mVersion;
            ioSnapshot.extra[1] = Preferences::sScript.mVersionSecond;
            ioSnapshot.extra[2] = Preferences::sScript.mVersionThird;
            break;
        }
        case 614:
            if (inTab == 5) ioSnapshot.file = Preferences::sProtocolFilePath;
            break;
        case 616:
            if (inTab == 1) ioSnapshot.file = Preferences::sCachePath;
            break;
        case 623:
            for (size_t i = 0; i < AppsPopups().size() && i < std::size(ioSnapshot.extra); ++i)
                ioSnapshot.extra[i] = IConfigGetDefaultApp(AppsPopups()[i].scheme);
            break;
        default: break;
    }
}

void PreferencesWindow::UndoExtra(PaneIDT inPanel, SInt16 inTab, const Snapshot& inSnapshot) {
    switch (inPanel) {
        case 602:
            if (inTab == 1)
                RestoreList(Preferences::sInternetSearch, inSnapshot.strings);
            else
                RestorePaths(Preferences::sPaths, inSnapshot.paths);
            break;
        case 603:
            if (inTab == 2) {
                RestoreList(Preferences::sInternetAuth, inSnapshot.strings);
                WWWAuthList::DeleteCache();
            }
            break;
        case 604:
            if (inTab == 3) {
                RestoreList(Kiosk::mSite, inSnapshot.strings);
                RestoreList(Kiosk::mForm, inSnapshot.strings2);
            }
            break;
        case 606:
            if (inTab == 1) Preferences::sDownloadPath = inSnapshot.file;
            break;
        case 607:
            RestorePaths(Preferences::sCSSPaths, inSnapshot.paths);
            ++Preferences::sCSSHashValue;
            break;
        case 615:
            // Row by row, each box that differs switched as a click would (its type's other
            // plug-in follows).
            if (auto* table = dynamic_cast<CPluginTable*>(FindPaneByID(kPluginTable)))
                for (size_t row = 0; row < inSnapshot.boxes.size(); ++row)
                    table->SetRow(TableIndexT(row + 1), inSnapshot.boxes[row]);
            break;
        case 613:
            if (inTab == 2) {
                Preferences::sScript.mVersion = UInt32(inSnapshot.extra[0]);
                Preferences::sScript.mVersionSecond = UInt32(inSnapshot.extra[1]);
                Preferences::sScript.mVersionThird = UInt32(inSnapshot.extra[2]);
            }
            break;
        case 614:
            if (inTab == 5) Preferences::sProtocolFilePath = inSnapshot.file;
            break;
        case 616:
            if (inTab == 1 && inSnapshot.file.GetPath() != Preferences::sCachePath.GetPath()) {
                Preferences::sCachePath = inSnapshot.file;
                GlobalCache::SetPath(inSnapshot.file, 1, 1);
            }
            break;
        case 623:
            for (size_t i = 0; i < AppsPopups().size() && i < std::size(inSnapshot.extra); ++i) {
                const AppsPopup& apps = AppsPopups()[i];
                if (inSnapshot.extra[i] != 0 && IConfigGetDefaultApp(apps.scheme) != UInt32(inSnapshot.extra[i]))
                    (void)IConfigSetDefaultApp(UInt32(inSnapshot.extra[i]), apps.scheme, apps.secondScheme);
            }
            break;
        default: break;
    }
}

void PreferencesWindow::DefaultsExtra(PaneIDT inPanel, SInt16 inTab) {
    switch (inPanel) {
        case 602:
            if (inTab == 1) Preferences::SetDefaultSearchEngines();
            break;
        case 604:
            if (inTab == 3) Kiosk::RemoveAll();
            break;
        case 606:
            if (inTab == 1) Preferences::SetDefaultDLPath();
            break;
        case 607: {
            // The display does not report its physical size here: the measured value is the
            // common 100 dots per inch until the user measures it in the resolution sheet.
            Preferences::sCSSdpiCustom = 100;
            break;
        }
        case 613:
            if (inTab == 2) {
                Preferences::sScript.mVersion = kPackedVersion50;
                Preferences::sScript.mVersionSecond = kPackedVersion50;
                Preferences::sScript.mVersionThird = kPackedVersion60;
            }
            break;
        case 614:
            if (inTab == 5) Preferences::SetDefaultProtocolFile();
            break;
        case 623: (void)IConfigSetDefaultApp(kTolmCreator, "http", "https"); break;
        default: break;
    }
}

void RegisterPreferencesWindowClasses() {
    URegistrar::RegisterClass("PrWn", &PreferencesWindow::Create);
    // The panel-button bar and the favourite panels' toolbar.
    RegisterStatusPanelClasses();
    RegisterToolbarClasses();
    RegisterPrefsTables();
    Preferences::sOpenPreferencesHook = [] { (void)PreferencesWindow::Open(0); };
}
