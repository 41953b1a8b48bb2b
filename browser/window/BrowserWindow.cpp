/*
 * Runs a browser window as the meeting point of its tabs, toolbars, sheets and keyboard focus.
 * Page requests go to the current tab and quietly do nothing, or give an empty answer, when there
 * is none. Commands pass through the tab group, the toolbar group and the window's own switch
 * before the base class gets them. CommandState gathers the window's state into one record, from
 * which both the command enabling and the toolbar buttons are worked out. FinishCreateSelf must
 * build the first tab before the toolbars, so code reachable earlier tests mToolbars first. A
 * sheet's answer comes back through CloseSheetDialog, and mFocusState remembers where the Tab key
 * goes next.
 */
#include "browser/window/BrowserWindow.h"

#include <algorithm>
#include <cstring>

#include "browser/dialogs/SheetWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/search/LocationField.h"
#include "browser/toolbars/FavoritesToolbar.h"
#include "browser/toolbars/LinkButtons.h"
#include "browser/toolbars/WindowToolbars.h"
#include "browser/window/BrowserWindowParts.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/tree/forms/NodeFormElement.h"
#include "foundation/FileTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UScreens.h"

// Ids count up from 1, so an id is never mistaken for the -1 that marks a free entry in sWindowNo.
UInt32 BrowserWindow::sUniqueWindowID = 1;
BrowserWindow* BrowserWindow::sConfiguringToolbar = nullptr;
// Each entry holds the unique id of the window owning that number, or -1 when free. Static storage
// starts as zeros, which would read as taken, so ClaimWindowNumber fills the table once and notes
// that in sWindowNoValid.
SInt32 BrowserWindow::sWindowNo[kWindowNumbers];
bool BrowserWindow::sWindowNoValid = false;

namespace browser_window {

bool IsKiosk() { return GetOnlineToolsHost().IsKioskMode(); }

// The address field exists in two bars, and the first one that is visible wins. Null means neither
// shows, and callers need another way then: cmd_FocusLocation, for instance, opens the location
// sheet.
LEditField* FindLocationField(LWindow& inWindow) {
    for (PaneIDT id : {BrowserWindow::kLocationField, BrowserWindow::kNavLocationField}) {
        auto* field = dynamic_cast<LEditField*>(inWindow.FindPaneByID(id));
        if (field && field->IsVisible()) return field;
    }
    return nullptr;
}

// Works like FindLocationField, for the search field: a hidden field counts as missing, so the
// keys are never sent to something the user cannot see.
SearchField* FindSearchField(LWindow& inWindow) {
    for (PaneIDT id : {BrowserWindow::kSearchField, BrowserWindow::kNavSearchField}) {
        auto* field = dynamic_cast<SearchField*>(inWindow.FindPaneByID(id));
        if (field && field->IsVisible()) return field;
    }
    return nullptr;
}

// Has no effect while both address fields are hidden, since the cast of a null field gives null.
void ShowAddress(LWindow& inWindow, const std::string& inURL) {
    if (auto* field = dynamic_cast<LocationField*>(FindLocationField(inWindow))) field->SetURL(inURL.c_str());
}

}  // namespace browser_window

using namespace browser_window;

namespace {

bool EqualsNoCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has. The casts matter too: tolower is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// --- Construction ---

BrowserWindow::BrowserWindow(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes, LCommander* inSuper)
    : LWindow(inBounds, inTitle, inAttributes, inSuper) {
    // The mode is read once here. FinishCreateSelf and the destructor go by this copy, so a window
    // that was created as a kiosk also ends as one.
    mKiosk = IsKiosk();
    mUniqueWindowID = sUniqueWindowID++;
    ClaimWindowNumber();
}

// Builds the window from its resource data. Only the frame, title and attributes are settled here;
// the panes are looked up later, in FinishCreateSelf.
LPane* BrowserWindow::CreateFromData(const ViewData& inData, LView*, LCommander* inCommander) {
    Rect bounds{};
    UInt32 attributes = 0;
    URegistrar::WindowDataOf(inData, bounds, attributes);
    std::string title = inData.GetString("title");
    if (IsKiosk()) {
        // A kiosk window covers the screen without a title; FinishCreateSelf sizes it.
        bounds = Rect{0, 0, 600, 700};
        title.clear();
        attributes = 0;
    }
    auto* window = new BrowserWindow(bounds, title, attributes, inCommander);
    window->SetPaneID(kWindowID);
    return window;
}

// Gives the window the lowest free number, which also selects the slot where its size and place
// are stored. With windows 0, 1 and 2 open, closing 1 frees that entry, and the next window
// becomes 1 and opens where the closed one stood.
void BrowserWindow::ClaimWindowNumber() {
    if (!sWindowNoValid) {
        std::fill(std::begin(sWindowNo), std::end(sWindowNo), -1);
        sWindowNoValid = true;
    }
    // Beyond fifty windows the rest share the last number without claiming it.
    mWindowNumber = kWindowNumbers - 1;
    for (int i = 0; i < kWindowNumbers; ++i) {
        if (sWindowNo[i] < 0) {
            sWindowNo[i] = SInt32(mUniqueWindowID);
            mWindowNumber = SInt16(i);
            break;
        }
    }
}

// Second half of construction, run when the panes can be found by id. The order matters: size,
// content pane, first tab, toolbars, and only then the button states, which need both the tab and
// the toolbars.
void BrowserWindow::FinishCreateSelf() {
    if (mKiosk) {
        const Rect screen = UScreens::GetScreenBounds(0);
        DoSetBounds(screen);
    } else {
        SInt16 left = 0, top = 0, width = 0, height = 0;
        // The slot is 10 plus the window number, so window 3 uses slot 13. The destructor writes
        // the same slot, and the two expressions must stay alike.
        WindowManager::GetSize(UInt8(10 + mWindowNumber), left, top, width, height);
        WindowTools::ResizeForScreen(this, left, top, width, height);
    }
    mContentPane = dynamic_cast<LView*>(FindPaneByID(kContentPane));
    // Tabs count as allowed while the first page is made, whatever the setting says; the real
    // value follows right after, before the toolbars are given it.
    mTabsAllowed = true;
    CreateTab(0, false);
    mTabsAllowed = Preferences::sUseTabs || mKiosk;
    mFocusState = 1;
    // The callback captures this, which holds because the window owns the toolbars. They call it
    // to get fresh state when the buttons follow the window again after configuring.
    mToolbars = std::make_unique<WindowToolbars>(*this, [this] { return CommandState(); });
    mToolbars->Initialize(mTabsAllowed);
    InitStatusBar();
    SetButtonStatus();
}

void BrowserWindow::DoSetBounds(const Rect& inBounds) {
    LWindow::DoSetBounds(inBounds);
    // The window is already sized in FinishCreateSelf before the toolbars exist. That first change
    // is skipped here, and Initialize does the first layout.
    if (mToolbars) mToolbars->WindowResized();
}

BrowserWindow::~BrowserWindow() {
    // The window stops listening before the sheet is deleted, so nothing the sheet broadcasts on
    // its way out can reach a window that is half gone.
    if (mSheet) {
        mSheet->RemoveListener(this);
        delete mSheet;
        mSheet = nullptr;
    }
    // The tabs go first, with their documents, while the window is whole.
    while (mTabs.Count() > 0) {
        // The tab leaves the list before it is deleted, so code running during the deletion never
        // finds a dead pointer there. Index 1 is taken each time because the list is 1-based and
        // closes up.
        BrowserArea* area = mTabs.Get(1);
        mTabs.Remove(1);
        delete area;
    }
    // The id is compared because windows beyond the table's size carry the last number without
    // owning it. Without the test, closing one of them would free a number another window still
    // holds.
    if (mWindowNumber >= 0 && mWindowNumber < kWindowNumbers && sWindowNo[mWindowNumber] == SInt32(mUniqueWindowID))
        sWindowNo[mWindowNumber] = -1;
    // A size set by a script or by kiosk mode is not the user's choice, so it does not replace the
    // stored one.
    if (!mSizedByScript && !mKiosk) {
        SInt16 left, top, width, height;
        WindowTools::GetWindSize(this, left, top, width, height);
        WindowManager::SetSize(UInt8(10 + mWindowNumber), left, top, width, height);
    }
}

BrowserWindow* BrowserWindow::GetTopBrowser() {
    // The first browser window in the window list is returned; windows of other kinds are passed
    // over.
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* browser = dynamic_cast<BrowserWindow*>(window)) return browser;
    return nullptr;
}

BrowserWindow* BrowserWindow::OpenNewWindow(bool inBehind) {
    // The front window is noted before opening, as the new window may take its place. For a window
    // meant to open behind, the old one is then selected again.
    LWindow* front = LWindow::GetFrontWindow();
    auto* window = dynamic_cast<BrowserWindow*>(WindowTools::Open(kWindowID, nullptr));
    if (window && inBehind && front && front != window) front->Select();
    return window;
}

// --- The current page ---

std::u16string BrowserWindow::GetCurrentTitle() {
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    return document ? document->GetTitle() : std::u16string();
}

std::string BrowserWindow::GetCurrentURL() {
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    // A document may have no address yet, and the null pointer is turned into an empty string
    // because std::string cannot be built from null.
    const char* url = document ? document->GetURL() : nullptr;
    return url ? url : "";
}

bool BrowserWindow::IsBusy() {
    BrowserArea* area = GetCurrentTab();
    return area && area->IsBusy();
}

long BrowserWindow::GetAnimationStatus() {
    BrowserArea* area = GetCurrentTab();
    return area ? area->GetAnimationStatus() : 0;
}

bool BrowserWindow::IsImageMissing() {
    BrowserArea* area = GetCurrentTab();
    return area && area->IsImageMissing();
}

void BrowserWindow::LoadImages() {
    if (BrowserArea* area = GetCurrentTab()) area->LoadImages();
}

void BrowserWindow::AnimateImages(bool inOn) {
    if (BrowserArea* area = GetCurrentTab()) area->AnimateImages(inOn);
}

bool BrowserWindow::HasScriptTimer() {
    BrowserArea* area = GetCurrentTab();
    return area && area->HasScriptTimer();
}

bool BrowserWindow::HasFastScriptTimer() {
    BrowserArea* area = GetCurrentTab();
    return area && area->HasFastScriptTimer();
}

// Only the tab's top document is asked; a tab without a document counts as not secure.
bool BrowserWindow::IsSecure() {
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    return document && document->IsSecure();
}

void BrowserWindow::StopLoading() {
    if (BrowserArea* area = GetCurrentTab()) area->Stop();
}

void BrowserWindow::Reload(bool inFromServer) {
    if (BrowserArea* area = GetCurrentTab()) area->Reload(inFromServer);
}

void BrowserWindow::ReRender(bool inReload) {
    if (BrowserArea* area = GetCurrentTab()) area->ReRender(inReload);
}

// Only the sign of the direction counts: negative asks about going back, zero or positive about
// going forward.
bool BrowserWindow::HasHistory(int inDirection) {
    BrowserArea* area = GetCurrentTab();
    if (!area) return false;
    return (inDirection < 0 ? area->CountPrevHistory() : area->CountNextHistory()) > 0;
}

void BrowserWindow::GoHistory(int inSteps) {
    BrowserArea* area = GetCurrentTab();
    if (!area) return;
    // The page half loaded keeps its entry: the step goes from it.
    if (area->IsBusy()) area->StopAndKeepPage();
    // The clamp comes before the narrowing to SInt16, so a huge step count from a caller is cut to
    // the history's size instead of wrapping round. The sign then picks the direction: -2 becomes
    // HistoryPrev(2), 3 becomes HistoryNext(3).
    const int steps = std::clamp(inSteps, -int(LocalHistory::kMaxEntries), int(LocalHistory::kMaxEntries));
    if (steps < 1)
        area->HistoryPrev(SInt16(-steps));
    else
        area->HistoryNext(SInt16(steps));
}

// Titles are appended, nearest entry first, and what the vector already holds is kept. An entry
// without a title still adds an empty string, so the nth added title stays the entry n steps away.
void BrowserWindow::GetHistory(std::vector<std::u16string>& outTitles, int inDirection) {
    BrowserArea* area = GetCurrentTab();
    if (!area) return;
    const SInt16 count = inDirection < 0 ? area->CountPrevHistory() : area->CountNextHistory();
    for (SInt16 n = 1; n <= count; ++n) {
        const std::u16string* title = inDirection < 0 ? area->GetPrevHistoryTitle(n) : area->GetNextHistoryTitle(n);
        outTitles.push_back(title ? *title : std::u16string());
    }
}

// --- Display ---

void BrowserWindow::SetStatus(const std::string& inText) {
    auto* caption = dynamic_cast<LCaption*>(FindPaneByID(kStatusCaption));
    if (!caption) return;
    // The text is cut to 255 bytes before the comparison, so a longer text that was already set is
    // recognised as the same and not set again.
    const std::string text = inText.substr(0, 255);
    if (!EqualsNoCase(caption->GetDescriptor(), text)) caption->SetDescriptor(text);
}

std::string BrowserWindow::GetStatusText() {
    auto* caption = dynamic_cast<LCaption*>(FindPaneByID(kStatusCaption));
    return caption ? caption->GetDescriptor() : std::string();
}

void BrowserWindow::SetTitle(const std::u16string& inTitle) {
    // A page still loading shows "* " before its title.
    std::u16string title = IsBusy() && !inTitle.empty() ? u"* " + inTitle : inTitle;
    // The comparison includes the loading mark, so the end of loading counts as a change: "* News"
    // is replaced by "News" although the page's own title stayed the same.
    if (title == mTitle) return;
    mTitle = title;
    SetDescriptor(UTF16ToUTF8(title));
    // A page without a title (a new tab's) leaves the window named by the program, not blank
    // in the window manager's lists; the Window menu numbers such windows itself.
    if (title.empty()) GetDisplay().SetWindowTitle(GetDisplayWindow(), kUntitledWindowName);
}

void BrowserWindow::UpdateFavIcon() {
    // The location toolbar's area when it shows, else the navigation toolbar's location slot.
    LPane* area = FindPaneByID(kLocationArea);
    // Only what is visible is redrawn. The tab bar is handled separately below, since it can show
    // along with either of the two location areas.
    if (!area || !area->IsVisible()) area = FindPaneByID(kNavLocationSlot);
    if (area && area->IsVisible()) area->Refresh();
    if (LPane* bar = FindPaneByID(kTabBar); bar && bar->IsVisible()) bar->Refresh();
}

// inBusy only starts the idling. The buttons are set from CommandState, which asks the current tab
// itself whether it is loading, so they follow the tab even if the argument differs.
void BrowserWindow::SetBusy(bool inBusy) {
    if (inBusy) {
        mBusyDeadline = 1;
        StartIdling();
    }
    LCommander::SetUpdateCommandStatus(true);
    if (mToolbars) mToolbars->SetButtonStatus(CommandState());
}

// Brings everything that depends on the current page up to date: buttons, title, status bar and
// the standard link buttons.
void BrowserWindow::SetButtonStatus() {
    SetBusy(IsBusy());
    SetTitle(GetCurrentTitle());
    UpdateStatusButtons();
    InitStdLinksToolbar();
}

// Works in two passes. The first empties every link button, even when there is no document, so
// links of the previous page never stay behind; the second hands out the current document's links.
void BrowserWindow::InitStdLinksToolbar() {
    std::vector<StdLinkButton*> buttons;
    for (PaneIDT id = StdLinkButton::kFirstButton; id <= StdLinkButton::kAllLinksButton; ++id) {
        auto* button = dynamic_cast<StdLinkButton*>(FindPaneByID(id));
        if (!button) continue;
        // This runs at every refresh, so the listener is added only if it is not there yet;
        // otherwise one click could be reported several times.
        if (!button->HasListener(this)) button->AddListener(this);
        button->RemoveContent();
        buttons.push_back(button);
    }
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    if (buttons.empty() || !document) return;
    for (const PageLink& link : document->GetStdLinks()) {
        // Every link goes to the button for all links, and a kind from 1 to 12 also to its own
        // button: kind 3 belongs to the pane numbered kFirstButton + 2. Kinds of 13 and above have
        // no button of their own.
        const SInt16 kind = StdLinkKind(link.relation);
        for (StdLinkButton* button : buttons)
            if (button->GetPaneID() == StdLinkButton::kAllLinksButton ||
                (kind < 13 && button->GetPaneID() == StdLinkButton::kFirstButton - 1 + kind))
                button->AddContent(link.url.c_str(), &link.name, SInt8(link.direction));
    }
}

void BrowserWindow::DrawSelf() {
    if (mTabs.Count() > 0) return;
    // The empty kiosk window: white where the page would be.
    Rect frame;
    if (mContentPane && mContentPane->CalcPortFrameRect(frame)) {
        frame.bottom -= 1;
        EraseRect(&frame);
    }
}

void BrowserWindow::ActivateSelf() {
    LWindow::ActivateSelf();
    Preferences::SetupCmdWShortcut(1);  // with a browser window in front, Ctrl-W may close its tab
    // SetTabFocus left this request while the window was inactive. The flag is cleared before the
    // call, because SetTabFocus sets it again if the window should still be inactive.
    if (mFocusPageOnActivate) {
        mFocusPageOnActivate = false;
        SetTabFocus(true);
    }
    if (BrowserArea* tab = GetCurrentTab()) tab->OnFocus();
}

void BrowserWindow::DeactivateSelf() {
    LWindow::DeactivateSelf();
    Preferences::SetupCmdWShortcut(0);
    if (BrowserArea* tab = GetCurrentTab()) tab->OnBlur();
}

// --- Commands and keys ---

WindowCommandState BrowserWindow::CommandState() {
    // A snapshot, not a live view: it is built anew for each question and must not be kept across
    // a change of tab or settings.
    WindowCommandState s;
    s.kiosk = mKiosk;
    s.hasTab = GetCurrentTab() != nullptr;
    s.tabCount = mTabs.Count();
    s.tabsAllowed = mTabsAllowed;
    s.useTabs = Preferences::sUseTabs != 0;
    s.showSingleTab = Preferences::sShowSingleTab != 0;
    s.busy = IsBusy();
    s.sheetOpen = mSheet != nullptr;
    s.toolBar = Preferences::sToolBar;
    s.anyConfiguring = sConfiguringToolbar != nullptr;
    s.canGoBack = HasHistory(-1);
    s.canGoForward = HasHistory(1);
    BrowserArea* tab = GetCurrentTab();
    s.hasSelection = tab != nullptr && tab->GetDocument() != nullptr && tab->GetDocument()->HasSelection();
    // Without a tab the level is 0 while errors are collected and -1 while they are not, so the
    // error buttons can tell "no errors" from "not watching".
    s.errorStatus = tab != nullptr ? tab->GetErrorStatus(false) : (Preferences::sErrProtocol ? 0 : -1);
    return s;
}

void BrowserWindow::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                      Str255 outName) {
    // The shared rules are asked first. The two bookmark commands are decided here because they
    // depend on hooks the program may not have installed, and whatever is left goes to the base
    // class.
    if (GetWindowCommandStatus(inCommand, CommandState(), outEnabled)) return;
    if (inCommand == cmd_BookmarkTab || inCommand == cmd_BookmarkAllTabs) {
        outEnabled = !mKiosk && (inCommand == cmd_BookmarkTab ? sBookmarkTab != nullptr : sBookmarkTabGroup != nullptr);
        return;
    }
    LWindow::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

// False means "not now", not "no": the question is put in a sheet, and an OK comes back later
// through ProcessSheetValue, which sets mCloseConfirmed. A window with one tab closes without
// being asked about.
bool BrowserWindow::ConfirmClose() {
    if (Preferences::sConfirmCloseWin && mTabs.Count() > 1) {
        OpenSheetDialog(kCloseSheet, "");
        return false;
    }
    return true;
}

// The tabs' commands; false for a command of another group. They carry the tab's 1-based
// index (0: the current tab).
bool BrowserWindow::ObeyTabCommand(CommandT inCommand, void* ioParam) {
    // A null parameter, zero or a negative number all mean the current tab. cmd_CloseTab goes
    // further and ignores the parameter, closing the current tab in every case.
    const int param = ioParam ? int(*static_cast<const SInt32*>(ioParam)) : 0;
    const int tabIndex = param > 0 ? param : mTabs.GetCurrentIndex();
    switch (inCommand) {
        case cmd_NewTab:
            // The keys go to the address field, not the page, so an address can be typed into the
            // new tab at once.
            if (CreateTab(-1, false)) SetTabFocus(false);
            return true;
        case cmd_CloseTabAt:
        case cmd_CloseTab:
            CloseTabUnlessLastKiosk(inCommand == cmd_CloseTab ? mTabs.GetCurrentIndex() : tabIndex);
            return true;
        case cmd_TabIntoWindow:
        case cmd_TabIntoWindowBehind: TabIntoWindow(tabIndex, inCommand == cmd_TabIntoWindowBehind); return true;
        case cmd_AllTabsIntoWindows:
        case cmd_AllTabsIntoWindowsBehind:
            for (int i = 1, n = mTabs.Count(); i <= n; ++i) TabIntoWindow(i, inCommand == cmd_AllTabsIntoWindowsBehind);
            return true;
        case cmd_KeepOnlyTab: KeepOnlyTab(tabIndex); return true;
        case cmd_BookmarkTab:
            if (sBookmarkTab != nullptr && !mKiosk) sBookmarkTab(*this, tabIndex);
            return true;
        case cmd_BookmarkAllTabs:
            if (sBookmarkTabGroup != nullptr && !mKiosk) sBookmarkTabGroup(*this);
            return true;
        case cmd_NextTab:
        case cmd_PreviousTab:
            // With a single tab there is nothing to switch to, but the command still counts as
            // handled and goes no further.
            if (mTabs.Count() > 1) SetCurrentTab(inCommand == cmd_NextTab ? mTabs.NextIndex() : mTabs.PreviousIndex());
            return true;
        default: return false;
    }
}

// The toolbars' and the window's icons' commands; false for a command of another group.
bool BrowserWindow::ObeyToolbarCommand(CommandT inCommand, void* ioParam) {
    const int param = ioParam ? int(*static_cast<const SInt32*>(ioParam)) : 0;
    switch (inCommand) {
        case cmd_RefreshToolbarIcons:
            if (mToolbars) mToolbars->AdjustIcons();
            AdjustStatusIcons();
            return true;
        case cmd_ToolbarsChanged:
            if (mToolbars) mToolbars->AdjustToolbars(true);
            // The preferences window sends it after the settings changed: every tab's page
            // takes the new fonts and colours.
            for (int i = 1; i <= mTabs.Count(); ++i)
                if (BrowserArea* area = mTabs.Get(i)) area->ApplyChangedSettings();
            return true;
        case cmd_ConfigureToolbar:
            if (mToolbars) mToolbars->StartConfigureToolbar(true);
            return true;
        case cmd_ToolbarIconsAndText:
        case cmd_ToolbarIconsOnly:
        case cmd_ToolbarTextOnly:
            // Turns the command into mode 1, 2 or 3, which relies on the three commands having
            // consecutive numbers in this order: icons and text, icons only, text only.
            if (mToolbars) mToolbars->ChangeToolbarIcons(inCommand - cmd_ToolbarIconsAndText + 1);
            return true;
        case cmd_ToggleToolbars:
            // Commands carry a 32-bit value: here the modifier keys (none: those held now).
            if (mToolbars) mToolbars->ToggleToolbar(ioParam ? UInt16(param) : WindowTools::kCurrentModifiers);
            return true;
        case cmd_RefreshIcons:  // another icon set: the toolbars' and the status bar's icons
            if (mToolbars) mToolbars->AdjustIcons();
            AdjustStatusIcons();
            // A button keeps its icon numbers and redraws only when they change; the set gave
            // the same numbers new pictures, so the whole window is drawn again.
            Refresh();
            return true;
        case cmd_RefreshFavorites:
            if (auto* bar = dynamic_cast<FavoritesToolbar*>(FindPaneByID(FavoritesToolbar::kPaneID)))
                bar->RefreshFavoritesSoon();
            return true;
        default: return false;
    }
}

bool BrowserWindow::ObeyCommand(CommandT inCommand, void* ioParam) {
    // The two groups come first and report whether the command was theirs, so a command they
    // handle never reaches the switch below.
    if (ObeyTabCommand(inCommand, ioParam) || ObeyToolbarCommand(inCommand, ioParam)) return true;
    switch (inCommand) {
        case cmd_OpenFile: {
            FSSpec file;
            if (GetFile(&file, false)) {
                CURL url(file);
                OpenPage(url.GetURL());
            }
            return true;
        }
        case cmd_CloseWindow:
            // When the question has to be asked, the command is still finished here; the close
            // then waits for the sheet's answer.
            if (ConfirmClose()) DoClose();
            return true;
        case cmd_SaveAs: SaveAs(); return true;
        // The page's own commands, when the page view is not the target itself.
        case cmd_Copy:
        case cmd_Clear:
        case cmd_SelectAll:
            if (BrowserArea* tab = GetCurrentTab()) tab->ObeyCommand(inCommand, ioParam);
            return true;
        case cmd_PrintPage:
            if (BrowserArea* tab = GetCurrentTab(); tab && !mKiosk) tab->Print(false);
            return true;
        case cmd_FocusLocation:
            if (!IsFront()) Select();
            if (LEditField* field = FindLocationField(*this)) {
                LCommander::SwitchTarget(field);
                field->SelectAll();
                mFocusState = 1;
            } else {
                // With no address field visible, a sheet asks for the address instead.
                ListenToMessage(msg_OpenLocationSheet, nullptr);
            }
            return true;
        case cmd_ConsumedOnly: return true;
        case cmd_StopLoading: StopLoading(); return true;
        case cmd_Reload: Reload(false); return true;
        case cmd_Back: GoHistory(-1); return true;
        case cmd_Forward: GoHistory(1); return true;
        case cmd_StandardTextSize:
            if (BrowserArea* area = GetCurrentTab()) area->StandardTextSize();
            return true;
        case cmd_RedrawWindow: Refresh(); return true;
        case cmd_OnlineChanged: AdjustOnlineIcon(); return true;
        default: return LWindow::ObeyCommand(inCommand, ioParam);
    }
}

// The window's own keys are taken before the page sees them. inForward tells whether the others
// are passed on to the current tab; false is for keys the page has already turned down, which
// would otherwise go round in a circle.
bool BrowserWindow::KeyPress(const EventRecord& inKeyEvent, bool inForward) {
    switch (ClassifyWindowKey(inKeyEvent, mTabs.Count())) {
        case WindowKey::kNextTab: ObeyCommand(cmd_NextTab); return true;
        case WindowKey::kPreviousTab: ObeyCommand(cmd_PreviousTab); return true;
        case WindowKey::kConsumed: return true;
        case WindowKey::kSearchField:
            // The key is used up even when no search field shows, so it does not reach the page as
            // ordinary typing.
            if (SearchField* search = FindSearchField(*this)) {
                LCommander::SwitchTarget(search);
                mFocusState = 2;
            }
            return true;
        case WindowKey::kSearchSelection: SearchForSelection(); return true;
        case WindowKey::kNotMine: break;
    }
    if (!inForward) return false;
    BrowserArea* area = GetCurrentTab();
    return area && area->KeyPress(inKeyEvent);
}

void BrowserWindow::SearchForSelection() {
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    // An empty selection is tested as well as a missing one, so no search is started for an empty
    // text.
    if (!document || !document->HasSelection() || document->GetSelection().empty()) return;
    CURL url;
    if (SearchField::GetSearchURL(Preferences::sSearchEngine, url, document->GetSelection()))
        Open(url, nullptr, nullptr, true, false, false, this, nullptr);
}

bool BrowserWindow::HandleKeyPress(const EventRecord& inKeyEvent) {
    // Keys reach the window after the page passed them on: only the window's own.
    if (KeyPress(inKeyEvent, false)) return true;
    return LWindow::HandleKeyPress(inKeyEvent);
}

void BrowserWindow::SetTabFocus(bool inToPage) {
    if (!IsActive()) {
        // An inactive window only remembers the wish, and ActivateSelf carries it out. A later
        // call with false withdraws an earlier request for the page.
        mFocusPageOnActivate = inToPage;
        return;
    }
    if (inToPage) {
        if (BrowserArea* area = GetCurrentTab()) {
            LCommander::SwitchTarget(area);
            mFocusState = 3;
        }
    } else if (LEditField* field = FindLocationField(*this)) {
        LCommander::SwitchTarget(field);
        mFocusState = 1;
    }
}

void BrowserWindow::TabKeyPress(bool inForward) {
    // mFocusState says who has the keys: 1 the address field, 2 the search field, 3 the page, 4 a
    // form control in it. From the fields the state counts up, skipping a field that is hidden:
    // from 1 with no search field it passes 2 and goes into the page.
    LEditField* location = FindLocationField(*this);
    if (auto* field = dynamic_cast<LocationField*>(location)) field->SetDirtyFlag(false);
    BrowserArea* area = GetCurrentTab();
    // On the page the key walks the form controls of its documents in turn (the top one's,
    // then each frame's), forward or back; past the last (or before the first) it goes on to
    // the fields.
    if (mFocusState >= 3 && area) {
        if (TabThroughPage(*area, inForward)) return;
        // The walk through the page is over, so its position is reset. The keys then go to the
        // address field, else the search field, and back to the page only if neither shows.
        area->SetActiveFrame(0);
        if (location) {
            LCommander::SwitchTarget(location);
            mFocusState = 1;
        } else if (SearchField* search = FindSearchField(*this)) {
            LCommander::SwitchTarget(search);
            mFocusState = 2;
        } else {
            LCommander::SwitchTarget(area);
            mFocusState = 3;
        }
        return;
    }
    ++mFocusState;
    if (mFocusState <= 1) {
        if (location) {
            LCommander::SwitchTarget(location);
            mFocusState = 1;
            return;
        }
        mFocusState = 2;
    }
    if (mFocusState == 2) {
        if (SearchField* search = FindSearchField(*this)) {
            LCommander::SwitchTarget(search);
            return;
        }
        mFocusState = 3;
    }
    if (!area) return;
    // From the fields into the page: its first document (its last, going back).
    area->SetActiveFrame(inForward ? 0 : SInt16(std::min<size_t>(area->GetFocusDocuments().size() + 1, 0x7FFF)));
    if (!TabThroughPage(*area, inForward)) {
        LCommander::SwitchTarget(area);
        mFocusState = 3;
    }
}

bool BrowserWindow::TabThroughPage(BrowserArea& ioArea, bool inForward) {
    // True when a control or a document took the keys, false when the walk has run off either end
    // and the caller must choose the next target. f is the place of the current document, where 0
    // and count + 1 mean before the first and after the last.
    const std::vector<Document*> documents = ioArea.GetFocusDocuments();
    const SInt16 count = SInt16(std::min<size_t>(documents.size(), 0x7FFF));
    SInt16 f = ioArea.GetActiveFrame();
    // A click may have put the keys into another document or control since: the walk goes on
    // from there.
    LCommander* target = LCommander::GetTarget();
    for (SInt16 i = 1; i <= count && mFocusState >= 3; ++i) {
        Document* page = documents[size_t(i - 1)];
        if (target == ioArea.GetDocumentCommander(page)) {
            f = i;
            break;
        }
        const std::vector<Node*>& controls = page->GetFormControls();
        auto* control = dynamic_cast<NodeFormElement*>(target);
        if (control && std::find(controls.begin(), controls.end(), control) != controls.end()) {
            // The control that really has the keys becomes the document's active one, so the step
            // below starts from it and not from where an earlier walk stopped.
            page->SetActiveFormElement(control);
            f = i;
            break;
        }
    }
    // The next control of the document the walk is in.
    if (f >= 1 && f <= count) {
        Document* page = documents[size_t(f - 1)];
        if (inForward)
            page->SetNextActiveFormElement();
        else
            page->SetPrevActiveFormElement();
        // False means this document has no further control in that direction, and the search goes
        // on with the next document.
        if (page->FocusActiveFormElement()) {
            Rect box;
            if (page->GetActiveFormElement()->GetContentBox(box)) ioArea.ScrollBoxIntoView(page, box);
            mFocusState = 4;
            return true;
        }
    }
    // Past its controls: the next document itself takes the keys (they scroll it), and the
    // next Tab goes on into its controls from its first or last.
    for (f = SInt16(inForward ? f + 1 : f - 1); f >= 1 && f <= count; f = SInt16(inForward ? f + 1 : f - 1)) {
        Document* page = documents[size_t(f - 1)];
        LCommander* keys = ioArea.GetDocumentCommander(page);
        // A document that cannot take keys is stepped over. With three documents, leaving the
        // first when the second has none ends at the third.
        if (!keys) continue;
        ioArea.SetActiveFrame(f);
        page->RestartFormWalk(inForward);
        LCommander::SwitchTarget(keys);
        mFocusState = 3;
        return true;
    }
    return false;
}

bool BrowserWindow::ReturnKeyPress(const EventRecord& inKeyEvent) {
    // Only while a page's form control has the focus does Return go to the page.
    if (mFocusState < 4) return false;
    BrowserArea* area = GetCurrentTab();
    Document* page = area ? area->GetDocument() : nullptr;
    // With a tab but no document the key is still used up, as there is no form to submit; without
    // a tab it is not.
    if (!page) return area != nullptr;
    // The submission may open pages and move the focus; the state comes back after it.
    const SInt16 state = mFocusState;
    mFocusState = 0;
    page->SubmitActiveForm(inKeyEvent);
    mFocusState = state;
    return true;
}

// --- Sheets ---

void BrowserWindow::OpenSheetDialog(SInt16 inSheetID, const std::string& inText) {
    // One sheet at a time: while mSheet is set, a request for another is dropped without notice.
    if (mSheet) return;
    mSheet = SheetWindow::Create(inSheetID, this, inSheetID);
    if (!mSheet) return;
    mSheetClosed = false;
    // Pane 3 is the sheet's text field by convention; the same number is used below to focus it
    // and in CloseSheetDialog to read the answer. A sheet without an editable field there just
    // skips the focusing.
    WindowTools::SetText(mSheet, 3, inText);
    mSheet->ShowSheet();
    if (auto* field = dynamic_cast<LEditField*>(mSheet->FindPaneByID(3))) {
        LCommander::SwitchTarget(field);
        field->SelectAll();
    }
    LCommander::SetUpdateCommandStatus(true);
    StopIdling();
}

void BrowserWindow::CloseSheetDialog(SInt16 inSheetID) {
    if (!mSheet) return;
    // The sheet is only marked as closed. It must stay alive here, because its result and text are
    // still read below.
    mSheetClosed = true;
    StartIdling();
    // The text is passed on only after OK, and only for sheet ids in this range. The replace
    // question is answered separately below, since its result concerns a waiting file and not a
    // text.
    if (mSheet->GetResult() == msg_OK && inSheetID >= kFavoriteSheet && inSheetID <= kCloseSheet)
        ProcessSheetValue(inSheetID, WindowTools::GetText(mSheet, 3));
    if (inSheetID == kReplaceSheet) {
        // The waiting file is taken out of the member whatever the answer was, so a cancelled save
        // is forgotten and cannot be picked up by a later sheet.
        std::unique_ptr<FSSpec> file = std::move(mPendingSave);
        if (file && mSheet->GetResult() == msg_OK) SavePage(*file, mPendingSaveFormat);
    }
}

void BrowserWindow::ProcessSheetValue(SInt16 inSheetID, const std::string& inText) {
    switch (inSheetID) {
        case kFavoriteSheet:
            if (auto* bar = dynamic_cast<FavoritesToolbar*>(FindPaneByID(FavoritesToolbar::kPaneID)))
                bar->SetFavTitle(inText);
            break;
        case kLocationSheet: {
            // What the field would open for the text (an engine's shortcut, a completed
            // address), with the keys held now; the field may be hidden (the sheet stands in for
            // it then) or, in a window made without one, missing.
            if (inText.empty()) break;
            LocationField* field = nullptr;
            for (PaneIDT id : {kLocationField, kNavLocationField})
                if (!field) field = dynamic_cast<LocationField*>(FindPaneByID(id));
            if (field) {
                // Start reads the field's own text, so the sheet's text has to be placed in it
                // first.
                field->SetDescriptor(inText);
                field->Start(LocationField::kCurrentModifiers);
                break;
            }
            OpenURLMessage message;
            std::u16string shown;
            // Without a field, the address is worked out directly and sent as the same message a
            // link or field would use; a text that gives no address opens nothing.
            if (!LocationField::DecideAddress(UTF8ToUTF16(inText), message.url, shown)) break;
            WindowTools::GetDestination(LocationField::kCurrentModifiers, message);
            ListenToMessage(msg_OpenURL, &message);
            break;
        }
        case kCloseSheet:
            // Only the consent is noted here, as this runs while the sheet is still being dealt
            // with; idling is started so that the window gets time to act on it.
            mCloseConfirmed = true;
            StartIdling();
            break;
        case kSearchSheet:
            if (SearchField* search = FindSearchField(*this); search && !inText.empty()) {
                search->SetDescriptor(inText);
                search->Start(0xFFFF);
            }
            break;
        default:
            // The window serves only the sheets above; any other has no receiver here.
            DebugMessage(("Sheet " + std::to_string(inSheetID) + " has nothing to hand its text to yet.\n").c_str());
            break;
    }
}

bool BrowserWindow::Search(bool inAgain) {
    BrowserArea* tab = GetCurrentTab();
    // Without a tab there is no page to search, and the general text search is used instead.
    return tab != nullptr ? tab->Search(inAgain) : FindText::Search(inAgain);
}

void BrowserWindow::AttemptClose() {
    // When the sheet was opened instead, the base class must not run, or the window would close
    // before the question is answered.
    if (!ConfirmClose()) return;
    LWindow::AttemptClose();
}

// Hooks the program may install; they start as null, so each call in this code tests its hook
// first. For the two bookmark hooks, null also greys out their commands in FindCommandStatus.
void (*BrowserWindow::sLastWindowClosing)() = nullptr;
void (*BrowserWindow::sKioskHome)() = nullptr;
void (*BrowserWindow::sBookmarkTab)(BrowserWindow&, int) = nullptr;
void (*BrowserWindow::sBookmarkTabGroup)(BrowserWindow&) = nullptr;
void (*BrowserWindow::sTabChanged)() = nullptr;

void BrowserWindow::DoClose() {
    // Only other browser windows count, so an open window of another kind does not stop this one
    // from being the last. The hook runs before the base class closes the window, while its tabs
    // and state can still be read. No question is asked here; callers go through ConfirmClose
    // first.
    bool last = true;
    for (LWindow* window : LWindow::GetWindowList())
        if (window != this && dynamic_cast<BrowserWindow*>(window)) last = false;
    if (last && sLastWindowClosing) sLastWindowClosing();
    LWindow::DoClose();
}
