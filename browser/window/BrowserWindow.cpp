#include "browser/window/BrowserWindow.h"

#include <algorithm>
#include <cstring>

#include "browser/controls/CCicnButton.h"
#include "browser/diagnostics/ConsoleWindow.h"
#include "browser/fields/CSourceWindow.h"
#include "browser/mail/CEmailWindow.h"
#include "browser/diagnostics/JSDebuggerWindow.h"
#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/search/LocationField.h"
#include "browser/toolbars/FavIcon.h"
#include "browser/toolbars/FavoritesToolbar.h"
#include "browser/toolbars/LinkButtons.h"
#include "browser/toolbars/TabToolbar.h"
#include "browser/toolbars/NavigationToolbar.h"
#include "browser/toolbars/WindowToolbars.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/WindowOpening.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HistoryDocument.h"
#include "foundation/FileTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LException.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/display/Display.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LCaption.h"
#include "platform/views/LEditField.h"
#include "platform/views/UScreens.h"
#include "platform/views/URegistrar.h"
#include "prefs/GlobalFilterManager.h"
#include "prefs/Kiosk.h"
#include "userdata/history/GlobalHistory.h"

UInt32 BrowserWindow::sUniqueWindowID = 1;
BrowserWindow* BrowserWindow::sConfiguringToolbar = nullptr;
SInt32 BrowserWindow::sWindowNo[kWindowNumbers];
bool BrowserWindow::sWindowNoValid = false;

namespace {

// The busy watch looks again after this many ticks.
constexpr UInt32 kBusyWatchTicks = 180;
// Page views are numbered apart from every other pane.
PaneIDT sNextAreaID = 0x40000000;

bool IsKiosk() { return GetOnlineToolsHost().IsKioskMode(); }

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool SameName(const UniChar* a, const UniChar* b) {
    if (!a || !b) return false;
    for (; *a && *a == *b; ++a, ++b) {}
    return *a == *b;
}

bool IsShift(const void* ioParam) {
    return ioParam && (*static_cast<const UInt16*>(ioParam) & shiftKey) != 0;
}

// The location field when the window has a visible one (the location toolbar's, else the
// navigation toolbar's).
LEditField* FindLocationField(LWindow& inWindow) {
    for (PaneIDT id : {BrowserWindow::kLocationField, BrowserWindow::kNavLocationField}) {
        auto* field = dynamic_cast<LEditField*>(inWindow.FindPaneByID(id));
        if (field && field->IsVisible()) return field;
    }
    return nullptr;
}

// The search field when the window has a visible one (the location toolbar's, else the
// navigation toolbar's).
SearchField* FindSearchField(LWindow& inWindow) {
    for (PaneIDT id : {BrowserWindow::kSearchField, BrowserWindow::kNavSearchField}) {
        auto* field = dynamic_cast<SearchField*>(inWindow.FindPaneByID(id));
        if (field && field->IsVisible()) return field;
    }
    return nullptr;
}

// The location field shows the current page's address (unless the user is typing in it).
void ShowAddress(LWindow& inWindow, const std::string& inURL) {
    if (auto* field = dynamic_cast<LocationField*>(FindLocationField(inWindow))) field->SetURL(inURL.c_str());
}

}  // namespace

// --- Construction ---

BrowserWindow::BrowserWindow(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes,
                             LCommander* inSuper)
    : LWindow(inBounds, inTitle, inAttributes, inSuper) {
    mKiosk = IsKiosk();
    mUniqueWindowID = sUniqueWindowID++;
    ClaimWindowNumber();
}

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

void BrowserWindow::FinishCreateSelf() {
    if (mKiosk) {
        const Rect screen = UScreens::GetScreenBounds(0);
        DoSetBounds(screen);
    } else {
        SInt16 left = 0, top = 0, width = 0, height = 0;
        WindowManager::GetSize(UInt8(10 + mWindowNumber), left, top, width, height);
        WindowTools::ResizeForScreen(this, left, top, width, height);
    }
    mContentPane = dynamic_cast<LView*>(FindPaneByID(kContentPane));
    mTabsAllowed = true;
    CreateTab(0, false);
    mTabsAllowed = Preferences::sUseTabs || mKiosk;
    mFocusState = 1;
    mToolbars = std::make_unique<WindowToolbars>(*this, [this] { return CommandState(); });
    mToolbars->Initialize(mTabsAllowed);
    InitStatusBar();
    SetButtonStatus();
}

void BrowserWindow::DoSetBounds(const Rect& inBounds) {
    LWindow::DoSetBounds(inBounds);
    if (mToolbars) mToolbars->WindowResized();
}

BrowserWindow::~BrowserWindow() {
    if (mSheet) {
        mSheet->RemoveListener(this);
        delete mSheet;
        mSheet = nullptr;
    }
    // The tabs go first, with their documents, while the window is whole.
    while (mTabs.Count() > 0) {
        BrowserArea* area = mTabs.Get(1);
        mTabs.Remove(1);
        delete area;
    }
    if (mWindowNumber >= 0 && mWindowNumber < kWindowNumbers && sWindowNo[mWindowNumber] == SInt32(mUniqueWindowID))
        sWindowNo[mWindowNumber] = -1;
    if (!mSizedByScript && !mKiosk) {
        SInt16 left, top, width, height;
        WindowTools::GetWindSize(this, left, top, width, height);
        WindowManager::SetSize(UInt8(10 + mWindowNumber), left, top, width, height);
    }
}

BrowserWindow* BrowserWindow::GetTopBrowser() {
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* browser = dynamic_cast<BrowserWindow*>(window)) return browser;
    return nullptr;
}

BrowserWindow* BrowserWindow::OpenNewWindow(bool inBehind) {
    LWindow* front = LWindow::GetFrontWindow();
    auto* window = dynamic_cast<BrowserWindow*>(WindowTools::Open(kWindowID, nullptr));
    if (window && inBehind && front && front != window) front->Select();
    return window;
}

// --- Tabs ---

BrowserArea* BrowserWindow::CreateTab(int inAfterIndex, bool inBackground, bool inForce) {
    if (!mTabsAllowed && mTabs.Count() > 0 && !inForce) return nullptr;
    if (!mContentPane) return nullptr;
    SDimension32 size;
    mContentPane->GetFrameSize(size);
    auto* area = new BrowserArea(sNextAreaID++, Rect{1, 1, size.height - 1, size.width - 1}, mContentPane, this);
    area->SetFrameBinding(SBooleanRect{true, true, true, true});
    area->SetShowsSiteIcon(true);
    area->Hide();
    area->AddListener(this);
    mTabs.Insert(area, inAfterIndex);
    if (mTabs.BecomesCurrent(inBackground)) SetCurrentTab(area);
    InitTabToolbar();
    if (mToolbars) mToolbars->SetButtonStatus(CommandState());
    return area;
}

void BrowserWindow::SetCurrentTab(BrowserArea* inArea) {
    BrowserArea* old = mTabs.Get(mTabs.GetCurrentIndex());
    if (!inArea) {
        if (old) old->Hide();
        mTabs.SetCurrentIndex(0);
        return;
    }
    if (inArea == old) return;
    const int index = mTabs.IndexOf(inArea);
    if (index == 0) return;
    if (old) {
        old->Deactivate();
        old->Hide();
    }
    mTabs.SetCurrentIndex(index);
    if (auto* bar = dynamic_cast<TabToolbar*>(FindPaneByID(kTabBar))) bar->Select(index);
    SetStatus("");
    SetButtonStatus();
    if (auto* field = dynamic_cast<LocationField*>(FindLocationField(*this))) field->SetDirtyFlag(false);
    ShowAddress(*this, GetCurrentURL());
    UpdateFavIcon();
    inArea->Show();
    if (IsActive()) inArea->Activate();
    inArea->Refresh();
    SetTabFocus(true);
}

void BrowserWindow::SetCurrentTab(int inIndex) {
    if (BrowserArea* area = mTabs.Get(inIndex)) SetCurrentTab(area);
}

BrowserArea* BrowserWindow::GetCurrentTab() {
    BrowserArea* area = mTabs.Get(mTabs.GetCurrentIndex());
    if (!area && mTabs.Count() > 0) {
        mTabs.SetCurrentIndex(0);
        SetCurrentTab(1);
        return nullptr;
    }
    return area;
}

void BrowserWindow::DeleteTab(int inIndex) {
    BrowserArea* area = mTabs.Get(inIndex);
    if (!area) return;
    const bool wasCurrent = inIndex == mTabs.GetCurrentIndex();
    const int current = mTabs.Remove(inIndex);
    mClosing.erase(std::remove(mClosing.begin(), mClosing.end(), area), mClosing.end());
    if (LCommander::GetTarget() == area) LCommander::SwitchTarget(this);
    delete area;
    if (wasCurrent && current > 0) {
        mTabs.SetCurrentIndex(0);
        SetCurrentTab(current);
    }
    InitTabToolbar();
    if (mToolbars) mToolbars->SetButtonStatus(CommandState());
    if (mTabs.Count() > 0) return;
    if (mKiosk) {
        // The kiosk keeps its one window, empty.
        SetDescriptor(kUntitledWindowName);
        mTitle.clear();
        Refresh();
        return;
    }
    DoClose();
}

void BrowserWindow::InitTabToolbar() {
    if (auto* bar = dynamic_cast<TabToolbar*>(FindPaneByID(kTabBar)))
        bar->Rebuild(mTabs.All(), mTabs.GetCurrentIndex(), this);
}

BrowserArea* BrowserWindow::GetNamedBrowserArea(const UniChar* inName) const {
    if (!inName) return nullptr;
    for (BrowserArea* area : mTabs.All())
        if (SameName(area->GetName(), inName)) return area;
    return nullptr;
}

bool BrowserWindow::ContainsTarget(const UniChar* inTarget) const {
    return std::any_of(mTabs.All().begin(), mTabs.All().end(),
                       [inTarget](BrowserArea* area) { return area->ContainsTarget(inTarget); });
}

void BrowserWindow::CloseTabUnlessLastKiosk(int inIndex) {
    if (mKiosk && mTabs.Count() < 2) return;
    DeleteTab(inIndex);
}

void BrowserWindow::KeepOnlyTab(int inIndex) {
    for (int index : mTabs.CloseOrderKeeping(inIndex)) DeleteTab(index);
}

// --- Opening ---

BrowserWindow* BrowserWindow::Open(const CURL& inURL, const char* inReferrer, const FSSpec* inFile, bool inNewWin,
                                   bool inAsTab, bool inInBack, BrowserWindow* inWindow,
                                   std::unique_ptr<HistoryDocument> inHistory) {
    const OpenDecision decision = DecideOpen(inNewWin, inAsTab, inInBack, TabSettings::Current(), IsKiosk());
    BrowserWindow* window = inWindow ? inWindow : GetTopBrowser();
    if (window && decision.place == OpenPlace::kThisWindow) {
        window->Open(inURL, inReferrer, inFile, std::move(inHistory));
        return window;
    }
    if (window && decision.place == OpenPlace::kNewTab) {
        BrowserArea* current = window->GetCurrentTab();
        std::string currentURL = window->GetCurrentURL();
        BrowserArea* tab = current && IsReusableTab(window->CountTabs(), current->IsBusy(), currentURL.c_str())
                               ? current
                               : window->CreateTab(window->CountTabs(), decision.inBack);
        if (tab) {
            CURL url(inURL);
            url.SetTarget(nullptr);
            tab->Open(url, inReferrer, inFile, std::move(inHistory));
            if (!decision.inBack) {
                window->SetCurrentTab(tab);
                window->SetTabFocus(true);
            }
            return window;
        }
    }
    BrowserWindow* made = OpenNewWindow(decision.inBack);
    if (!made) return nullptr;
    CURL url(inURL);
    if (const UniChar* target = url.GetTarget(); target && *target) {
        if (BrowserArea* tab = made->GetCurrentTab()) tab->SetName(target);
    }
    url.SetTarget(nullptr);
    made->Open(url, inReferrer, inFile, std::move(inHistory));
    return made;
}

BrowserWindow* BrowserWindow::Open(const CURL& inURL, bool inNewWin) {
    return Open(inURL, "", nullptr, inNewWin, false, false, nullptr, nullptr);
}

void BrowserWindow::Open(const CURL& inURL, const char* inReferrer, const FSSpec* inFile,
                         std::unique_ptr<HistoryDocument> inHistory) {
    CURL url(inURL);
    const UniChar* target = url.GetTarget();
    if (target && !*target) target = nullptr;
    BrowserWindow* window = this;
    if (target && !ContainsTarget(target)) {
        for (LWindow* other : LWindow::GetWindowList()) {
            auto* browser = dynamic_cast<BrowserWindow*>(other);
            if (browser && browser != this && browser->ContainsTarget(target)) {
                window = browser;
                break;
            }
        }
    }
    if (window->CountTabs() == 0) window->CreateTab(-1, false, true);
    BrowserArea* tab = window->GetCurrentTab();
    if (target && (!tab || !tab->ContainsTarget(target))) {
        for (BrowserArea* other : window->mTabs.All())
            if (other->ContainsTarget(target)) {
                tab = other;
                break;
            }
    }
    if (!tab) tab = window->GetCurrentTab();
    if (!tab) return;  // the history entry goes with inHistory
    const char* text = url.GetURL();
    const bool blank = !text || std::strcmp(text, "about:blank") == 0;
    if (target && !tab->ContainsTarget(target) && !blank) {
        // A name no tab has: a new place for it.
        BrowserArea* made = nullptr;
        if (window->mTabsAllowed && (Preferences::sTabsInsteadWindows || window->mKiosk))
            made = window->CreateTab(-1, Preferences::sOpenTabsInBG != 0);
        else if (BrowserWindow* fresh = OpenNewWindow(false)) {
            window = fresh;
            made = fresh->GetCurrentTab();
        }
        if (made) tab = made;
        tab->SetName(target);
    }
    url.SetTarget(nullptr);
    tab->Open(url, inReferrer, inFile, std::move(inHistory));
    if (!window->IsActive())
        window->mFocusPageOnActivate = !blank;
    else if (!blank)
        window->SetTabFocus(true);
}

void BrowserWindow::OpenPage(const char* inURL) {
    if (!inURL || !*inURL) return;
    bool newWin = false, inBack = false, asTab = false;
    WindowTools::GetDestination(WindowTools::kCurrentModifiers, newWin, inBack, asTab);
    Open(CURL(inURL), "", nullptr, newWin, asTab, inBack, this, nullptr);
}

void BrowserWindow::TabIntoWindow(int inIndex, bool inBackground) {
    BrowserArea* area = mTabs.Get(inIndex);
    Document* document = area ? area->GetDocument() : nullptr;
    const char* text = document ? document->GetURL() : nullptr;
    if (!text || !*text) return;
    const std::string url = text;
    Open(CURL(url.c_str()), "", nullptr, true, Preferences::sTabsInsteadWindows != 0, inBackground, this, nullptr);
}

void BrowserWindow::SetJavaScriptWindowSize(SInt32 inWidth, SInt32 inHeight, SInt32 inOuterWidth,
                                            SInt32 inOuterHeight, SInt32 inLeft, SInt32 inTop) {
    if (UScreens::GetScreenCount() < 1) return;
    ScriptWindowFrame frame;
    frame.screen = UScreens::GetScreenBounds(0);
    frame.content = GetGlobalBounds();
    frame.structure = frame.content;  // the window manager draws the frame, outside the content
    frame.menuBarHeight = UScreens::GetAvailableBounds(0).top - frame.screen.top;
    frame.border = Preferences::sDefaultBorder;
    if (BrowserArea* area = GetCurrentTab()) {
        SDimension32 size;
        area->GetFrameSize(size);
        frame.chromeHeight = (frame.content.bottom - frame.content.top) - size.height;
    }
    const ScriptWindowPlacement place =
        ::SetJavaScriptWindowSize(frame, inWidth, inHeight, inOuterWidth, inOuterHeight, inLeft, inTop);
    Rect bounds = GetGlobalBounds();
    if (place.move) {
        bounds = Rect{place.top, place.left, place.top + (bounds.bottom - bounds.top),
                      place.left + (bounds.right - bounds.left)};
        mSizedByScript = true;
    }
    if (place.resize) {
        bounds.right = bounds.left + place.width;
        bounds.bottom = bounds.top + place.height;
        mSizedByScript = true;
    }
    if (bounds != GetGlobalBounds()) DoSetBounds(bounds);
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
    const char* url = document ? document->GetURL() : nullptr;
    return url ? url : "";
}

bool BrowserWindow::IsBusy() {
    BrowserArea* area = GetCurrentTab();
    return area && area->IsBusy();
}

bool BrowserWindow::HasScriptTimer() {
    BrowserArea* area = GetCurrentTab();
    return area && area->HasScriptTimer();
}

bool BrowserWindow::HasFastScriptTimer() {
    BrowserArea* area = GetCurrentTab();
    return area && area->HasFastScriptTimer();
}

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
    const int steps = std::clamp(inSteps, -int(LocalHistory::kMaxEntries), int(LocalHistory::kMaxEntries));
    if (steps < 1) area->HistoryPrev(SInt16(-steps));
    else area->HistoryNext(SInt16(steps));
}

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
    if (!area || !area->IsVisible()) area = FindPaneByID(kNavLocationSlot);
    if (area && area->IsVisible()) area->Refresh();
    if (LPane* bar = FindPaneByID(kTabBar); bar && bar->IsVisible()) bar->Refresh();
}

void BrowserWindow::SetBusy(bool inBusy) {
    if (inBusy) {
        mBusyDeadline = 1;
        StartIdling();
    }
    LCommander::SetUpdateCommandStatus(true);
    if (mToolbars) mToolbars->SetButtonStatus(CommandState());
}

void BrowserWindow::SetButtonStatus() {
    SetBusy(IsBusy());
    SetTitle(GetCurrentTitle());
    UpdateStatusButtons();
    InitStdLinksToolbar();
}

void BrowserWindow::InitStdLinksToolbar() {
    std::vector<StdLinkButton*> buttons;
    for (PaneIDT id = StdLinkButton::kFirstButton; id <= StdLinkButton::kAllLinksButton; ++id) {
        auto* button = dynamic_cast<StdLinkButton*>(FindPaneByID(id));
        if (!button) continue;
        if (!button->HasListener(this)) button->AddListener(this);
        button->RemoveContent();
        buttons.push_back(button);
    }
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    if (buttons.empty() || !document) return;
    for (const Document::PageLink& link : document->GetStdLinks()) {
        const SInt16 kind = StdLinkKind(link.relation);
        for (StdLinkButton* button : buttons)
            if (button->GetPaneID() == StdLinkButton::kAllLinksButton ||
                (kind < 13 && button->GetPaneID() == StdLinkButton::kFirstButton - 1 + kind))
                button->AddContent(link.url.c_str(), &link.name, SInt8(link.direction));
    }
}

void BrowserWindow::RefreshFromTab(BrowserArea* inArea) {
    if (inArea && inArea == GetCurrentTab()) SetButtonStatus();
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
    if (mFocusPageOnActivate) {
        mFocusPageOnActivate = false;
        SetTabFocus(true);
    }
}

void BrowserWindow::DeactivateSelf() {
    LWindow::DeactivateSelf();
    Preferences::SetupCmdWShortcut(0);
}

// --- Commands and keys ---

WindowCommandState BrowserWindow::CommandState() {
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
    s.errorStatus = tab != nullptr ? tab->GetErrorStatus(false) : (Preferences::sErrProtocol ? 0 : -1);
    return s;
}

void BrowserWindow::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                      Str255 outName) {
    if (GetWindowCommandStatus(inCommand, CommandState(), outEnabled)) return;
    LWindow::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

bool BrowserWindow::ConfirmClose() {
    if (Preferences::sConfirmCloseWin && mTabs.Count() > 1) {
        OpenSheetDialog(kCloseSheet, "");
        return false;
    }
    return true;
}

bool BrowserWindow::ObeyCommand(CommandT inCommand, void* ioParam) {
    // Tab commands carry the tab's 1-based index (0: the current tab).
    const int param = ioParam ? int(*static_cast<const SInt32*>(ioParam)) : 0;
    const int tabIndex = param > 0 ? param : mTabs.GetCurrentIndex();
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
            if (ConfirmClose()) DoClose();
            return true;
        case cmd_SaveAs: SaveAs(); return true;
        // The page's own commands, when the page view is not the target itself.
        case cmd_Copy:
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
                ListenToMessage(msg_OpenLocationSheet, nullptr);
            }
            return true;
        case cmd_NewTab:
            if (CreateTab(-1, false)) SetTabFocus(false);
            return true;
        case cmd_CloseTabAt:
        case cmd_CloseTab:
            CloseTabUnlessLastKiosk(inCommand == cmd_CloseTab ? mTabs.GetCurrentIndex() : tabIndex);
            return true;
        case cmd_TabIntoWindow:
        case cmd_TabIntoWindowBehind:
            TabIntoWindow(tabIndex, inCommand == cmd_TabIntoWindowBehind);
            return true;
        case cmd_AllTabsIntoWindows:
        case cmd_AllTabsIntoWindowsBehind:
            for (int i = 1, n = mTabs.Count(); i <= n; ++i) TabIntoWindow(i, inCommand == cmd_AllTabsIntoWindowsBehind);
            return true;
        case cmd_KeepOnlyTab:
            KeepOnlyTab(tabIndex);
            return true;
        case cmd_ConsumedOnly: return true;
        case cmd_StopLoading: StopLoading(); return true;
        case cmd_Reload: Reload(false); return true;
        case cmd_Back: GoHistory(-1); return true;
        case cmd_Forward: GoHistory(1); return true;
        case cmd_NextTab:
        case cmd_PreviousTab:
            if (mTabs.Count() > 1) SetCurrentTab(inCommand == cmd_NextTab ? mTabs.NextIndex() : mTabs.PreviousIndex());
            return true;
        case cmd_StandardTextSize:
            if (BrowserArea* area = GetCurrentTab()) area->StandardTextSize();
            return true;
        case cmd_RedrawWindow: Refresh(); return true;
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
            if (mToolbars) mToolbars->ChangeToolbarIcons(inCommand - cmd_ToolbarIconsAndText + 1);
            return true;
        case cmd_ToggleToolbars:
            // Commands carry a 32-bit value: here the modifier keys (none: those held now).
            if (mToolbars) mToolbars->ToggleToolbar(ioParam ? UInt16(param) : WindowTools::kCurrentModifiers);
            return true;
        case cmd_RefreshIcons: AdjustStatusIcons(); return true;
        case cmd_RefreshFavorites:
            if (auto* bar = dynamic_cast<FavoritesToolbar*>(FindPaneByID(FavoritesToolbar::kPaneID))) bar->RefreshFavoritesSoon();
            return true;
        case cmd_OnlineChanged: AdjustOnlineIcon(); return true;
        default: return LWindow::ObeyCommand(inCommand, ioParam);
    }
}

bool BrowserWindow::KeyPress(const EventRecord& inKeyEvent, bool inForward) {
    switch (ClassifyWindowKey(inKeyEvent, mTabs.Count())) {
        case WindowKey::kNextTab: ObeyCommand(cmd_NextTab); return true;
        case WindowKey::kPreviousTab: ObeyCommand(cmd_PreviousTab); return true;
        case WindowKey::kConsumed: return true;
        case WindowKey::kSearchField:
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
    LEditField* location = FindLocationField(*this);
    if (auto* field = dynamic_cast<LocationField*>(location)) field->SetDirtyFlag(false);
    // On the page the key walks its form controls in tab order, forward or back; past the
    // last (or before the first) it goes on to the fields.
    const bool fromPage = mFocusState >= 3;
    if (fromPage) {
        BrowserArea* area = GetCurrentTab();
        Document* page = area ? area->GetDocument() : nullptr;
        if (page) {
            if (inForward)
                page->SetNextActiveFormElement();
            else
                page->SetPrevActiveFormElement();
            if (page->FocusActiveFormElement()) {
                Rect box;
                if (page->GetActiveFormElement()->GetContentBox(box)) area->ScrollBoxIntoView(box);
                mFocusState = 4;
                return;
            }
        }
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
    BrowserArea* area = GetCurrentTab();
    if (!area) return;
    if (!fromPage && area->GetDocument()) {
        LCommander::SwitchTarget(area);
        mFocusState = 3;
        return;
    }
    // Past the page's last frame: round to the fields, or stay on the page without them.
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
}

bool BrowserWindow::ReturnKeyPress(const EventRecord& inKeyEvent) {
    // Only while a page's form control has the focus does Return go to the page.
    if (mFocusState < 4) return false;
    BrowserArea* area = GetCurrentTab();
    Document* page = area ? area->GetDocument() : nullptr;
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
    if (mSheet) return;
    mSheet = SheetWindow::Create(inSheetID, this, inSheetID);
    if (!mSheet) return;
    mSheetClosed = false;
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
    mSheetClosed = true;
    StartIdling();
    if (mSheet->GetResult() == msg_OK && inSheetID >= kFavoriteSheet && inSheetID <= kCloseSheet)
        ProcessSheetValue(inSheetID, WindowTools::GetText(mSheet, 3));
    if (inSheetID == kReplaceSheet) {
        std::unique_ptr<FSSpec> file = std::move(mPendingSave);
        if (file && mSheet->GetResult() == msg_OK) SavePage(*file, mPendingSaveFormat);
    }
}

void BrowserWindow::ProcessSheetValue(SInt16 inSheetID, const std::string& inText) {
    switch (inSheetID) {
        case kFavoriteSheet:
            if (auto* bar = dynamic_cast<FavoritesToolbar*>(FindPaneByID(FavoritesToolbar::kPaneID))) bar->SetFavTitle(inText);
            break;
        case kLocationSheet:
            // Without a location field the address opens directly.
            if (!inText.empty()) {
                if (LEditField* field = FindLocationField(*this)) field->SetDescriptor(inText);
                OpenPage(inText.c_str());
            }
            break;
        case kCloseSheet:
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
    return tab != nullptr ? tab->Search(inAgain) : FindText::Search(inAgain);
}

void BrowserWindow::AttemptClose() {
    if (!ConfirmClose()) return;
    LWindow::AttemptClose();
}

void (*BrowserWindow::sLastWindowClosing)() = nullptr;
void (*BrowserWindow::sKioskHome)() = nullptr;

void BrowserWindow::DoClose() {
    bool last = true;
    for (LWindow* window : LWindow::GetWindowList())
        if (window != this && dynamic_cast<BrowserWindow*>(window)) last = false;
    if (last && sLastWindowClosing) sLastWindowClosing();
    LWindow::DoClose();
}

// --- Messages ---

void BrowserWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    auto* area = static_cast<BrowserArea*>(nullptr);
    if ((inMessage >= msg_AreaBusyChanged && inMessage <= msg_AreaStdLinksChanged) ||
        inMessage == msg_AreaSiteIconChanged) {
        for (BrowserArea* tab : mTabs.All())
            if (static_cast<void*>(static_cast<LBroadcaster*>(tab)) == ioParam || static_cast<void*>(tab) == ioParam)
                area = tab;
        if (!area) return;
        // Only the current tab's state reaches the window's bars; every tab has its icon in
        // the tab bar.
        if (area != mTabs.Get(mTabs.GetCurrentIndex())) {
            if (inMessage == msg_AreaSiteIconChanged)
                if (LPane* bar = FindPaneByID(kTabBar); bar && bar->IsVisible()) bar->Refresh();
            return;
        }
    }
    switch (inMessage) {
        case msg_OpenURL: {
            auto* message = static_cast<OpenURLMessage*>(ioParam);
            if (auto* field = dynamic_cast<LocationField*>(FindLocationField(*this))) field->SetDirtyFlag(false);
            if (message)
                Open(message->url, "", nullptr, message->newWin, message->asTab, message->inBack, this, nullptr);
            break;
        }
        case msg_StatusText:
            if (ioParam) SetStatus(static_cast<const char*>(ioParam));
            break;
        case msg_Stop: StopLoading(); break;
        case msg_BackTitles:
        case msg_ForwardTitles:
            if (ioParam)
                GetHistory(*static_cast<std::vector<std::u16string>*>(ioParam), inMessage == msg_BackTitles ? -1 : 1);
            break;
        case msg_GoBack:
        case msg_GoForward: {
            const int steps = ioParam ? int(*static_cast<const SInt32*>(ioParam)) : 1;
            GoHistory(inMessage == msg_GoBack ? -steps : steps);
            break;
        }
        case msg_AreaHistoryChanged:
            // The bars follow at once; the menus ask again when they are next shown.
            LCommander::SetUpdateCommandStatus(true);
            if (mToolbars) mToolbars->SetButtonStatus(CommandState());
            break;
        case msg_Reload: Reload(IsShift(ioParam)); break;
        case msg_Home: OpenPage(Preferences::HomePage()); break;
        case msg_SearchPage: OpenPage(Preferences::SearchPage()); break;
        case msg_OpenFile: ObeyCommand(cmd_OpenFile); break;
        case msg_FocusLocation: ObeyCommand(cmd_FocusLocation); break;
        case msg_LargerText:
        case msg_SmallerText:
            if (BrowserArea* tab = GetCurrentTab()) {
                if (IsShift(ioParam)) tab->StandardTextSize();
                else if (inMessage == msg_LargerText) tab->IncreaseTextSize();
                else tab->DecreaseTextSize();
            }
            break;
        case msg_GetDocumentInfo:
            if (auto* info = static_cast<DocumentInfo*>(ioParam)) {
                info->url = GetCurrentURL();
                info->title = GetCurrentTitle();
            }
            break;
        case msg_WebSearchSheet: OpenSheetDialog(kSearchSheet, ""); break;
        case msg_OpenLocationSheet: {
            LEditField* field = FindLocationField(*this);
            std::string text = field ? field->GetDescriptor() : std::string();
            if (text.empty()) text = GetCurrentURL().substr(0, 255);
            OpenSheetDialog(kLocationSheet, text);
            break;
        }
        case msg_AreaBusyChanged: SetBusy(area->IsBusy()); SetTitle(GetCurrentTitle()); break;
        case msg_AreaTitleChanged: SetTitle(GetCurrentTitle()); break;
        case msg_AreaSecureChanged: SetSecure(IsSecure()); break;
        case msg_ShowCertificate: OpenCertificate(); break;
        case msg_BlockedPopupMenu: OpenBlockedPopup(); break;
        case msg_FeedMenu: OpenRSSFeed(); break;
        case msg_AreaPopupsChanged: UpdatePopupBlockerStatus(); break;
        case msg_AreaFeedsChanged: UpdateRSSFeedStatus(); break;
        case msg_AreaStdLinksChanged: InitStdLinksToolbar(); break;
        case msg_AreaAddressChanged:
            ShowAddress(*this, GetCurrentURL());
            UpdateFavIcon();
            break;
        case msg_AreaSiteIconChanged: UpdateFavIcon(); break;
        case msg_StartLocation:
            if (auto* field = dynamic_cast<LocationField*>(FindLocationField(*this)))
                field->Start(WindowTools::kCurrentModifiers);
            break;
        case msg_StartSearch:
            if (SearchField* field = FindSearchField(*this)) field->Start(WindowTools::kCurrentModifiers);
            break;
        case msg_RefreshLocation:
            if (auto* field = dynamic_cast<LocationField*>(FindLocationField(*this))) field->UpdateURL(true);
            break;
        case msg_AreaStatusChanged: SetStatus(area->GetStatus()); break;
        case msg_SelectTab:
            if (ioParam) SetCurrentTab(int(*static_cast<const SInt32*>(ioParam)));
            break;
        case msg_CloseTab:
            if (ioParam) CloseTabUnlessLastKiosk(int(*static_cast<const SInt32*>(ioParam)));
            break;
        case msg_AreaClose: {
            // A page's window.close: the tab goes on the next pass, outside the page's message.
            auto* closing = static_cast<BrowserArea*>(ioParam);
            if (GetIndex(closing) == 0) {
                for (BrowserArea* tab : mTabs.All())
                    if (static_cast<void*>(static_cast<LBroadcaster*>(tab)) == ioParam) closing = tab;
            }
            if (GetIndex(closing) == 0 || (mKiosk && mTabs.Count() < 2)) break;
            mClosing.push_back(closing);
            StartIdling();
            break;
        }
        case msg_NewTab:
            if (CreateTab(-1, false)) SetTabFocus(false);
            break;
        case msg_KioskHome:
            if (sKioskHome) sKioskHome();
            break;
        case msg_FieldKey:
            if (auto* event = static_cast<EventRecord*>(ioParam); event && KeyPress(*event)) event->what = nullEvent;
            break;
        case msg_CloseCurrentTab: CloseTabUnlessLastKiosk(mTabs.GetCurrentIndex()); break;
        case msg_LocationFocused: mFocusState = 1; break;
        case msg_SearchFocused: mFocusState = 2; break;
        case msg_FieldBlurred:
            if (mTabs.Count() < 2) mFocusState = 0;
            break;
        case msg_AreaFormFocus: mFocusState = 4; break;
        case msg_AreaErrorStatusChanged:
            if (mToolbars) mToolbars->SetButtonStatus(CommandState());
            break;
        case msg_ErrorButton:
            if (BrowserArea* tab = GetCurrentTab()) {
                const SInt16 level = tab->GetErrorStatus(true);
                // With Shift the page's level is heard instead of seen.
                if (IsShift(ioParam)) {
                    const char* sounds[] = {"tolm-happy", "tolm-medium", "tolm-sad"};
                    if (level >= 0 && level <= 2) PlaySound(sounds[level]);
                } else if (level != 0) {
                    tab->ShowErrors();
                }
            }
            break;
        case msg_Print: ObeyCommand(cmd_PrintPage); break;  // the toolbar's button prints as File > Print does
        case msg_ViewSource:
            if (BrowserArea* tab = GetCurrentTab(); tab && tab->GetDocument())
                (void)ShowDocumentSource(*tab->GetDocument(), 0, 0);
            break;
        case SheetWindow::msg_Ended:
            if (ioParam) CloseSheetDialog(SInt16(*static_cast<const SInt32*>(ioParam)));
            break;
        default:
            if (mToolbars) mToolbars->ListenToMessage(inMessage, ioParam);
            break;  // the rest belong to the bars
    }
}

void BrowserWindow::SpendTime(const EventRecord& inMacEvent) {
    if (mSheet && mSheetClosed) {
        mSheetClosed = false;
        SheetWindow* sheet = mSheet;
        mSheet = nullptr;
        delete sheet;
        LCommander::SetUpdateCommandStatus(true);
    }
    if (mCloseConfirmed) {
        mCloseConfirmed = false;
        LWindow::AttemptClose();  // may delete the window: nothing after this
        return;
    }
    if (!mClosing.empty()) {
        std::vector<BrowserArea*> closing;
        closing.swap(mClosing);
        // With a single tab the window goes, unless it is the kiosk's.
        for (BrowserArea* tab : closing) {
            const int index = GetIndex(tab);
            if (index == 0) continue;
            if (mTabs.Count() < 2) {
                if (!mKiosk) DoClose();  // the window is gone
                return;
            }
            DeleteTab(index);
        }
    }
    if (mBusyDeadline == 1) {
        mBusyDeadline = inMacEvent.when + kBusyWatchTicks;
        return;
    }
    if (mBusyDeadline > inMacEvent.when && IsBusy()) {
        mBusyDeadline = inMacEvent.when + kBusyWatchTicks;
        return;
    }
    if (mBusyDeadline > inMacEvent.when) {
        mBusyDeadline = 0;
        SetBusy(false);
        SetTitle(GetCurrentTitle());
    }
    if (!mSheetClosed && mClosing.empty()) StopIdling();
}

void RegisterBrowserWindowClasses() {
    URegistrar::RegisterClass("BrWn", &BrowserWindow::CreateFromData);
    RegisterIconButtonClasses();
    RegisterFavIconClass();
    RegisterTabBarClasses();
    RegisterToolbarClasses();
    RegisterConsoleWindowClasses();
    RegisterMailWindowClasses();
    RegisterDebuggerWindowClasses();
}

namespace {

// What pages ask of the program: new windows and tabs (links with a target, modifier
// clicks), the site settings of a URL, the global history behind visited links, alerts, and
// whether to go online for a page the cache does not have.
class BrowserWindowServices : public DocumentServices {
public:
    void GetPreferences(const char* url, PrefsDisplay& display, PrefsEmbed& embed, PrefsScript& script,
                        PrefsNetwork& network, PrefsCookie& cookie, PrefsCompatibility& compatibility) override {
        GlobalFilterManager::GetPreferences(url, display);
        GlobalFilterManager::GetPreferences(url, embed);
        // A page keeps its records without freeing rule chains; embedded objects are judged
        // by the site settings' own rules when they load (GlobalFilterManager::ShowObject).
        GlobalFilterManager::FreePreferences(embed);
        GlobalFilterManager::GetPreferences(url, script);
        GlobalFilterManager::GetPreferences(url, network);
        GlobalFilterManager::GetPreferences(url, cookie);
        GlobalFilterManager::GetPreferences(url, compatibility);
    }
    void ShowAlert(SInt16 resourceID) override { Dialog::AddAlert(resourceID); }
    MessageT AskToGoOnline() override { return Dialog::OfflineMode(BrowserWindow::GetTopBrowser()); }
    bool ShowSourceWindow(const UniChar* text, long length, const FSSpec* file, const char* charset, short line,
                          short column) override {
        CSourceWindow* window = CSourceWindow::OpenOnce(nullptr);
        if (file) return window->SetContent(*file, charset, line, column);
        window->SetContent(text, SInt32(length), line, column);
        return true;
    }
    bool KioskContainsSite(CURL& url) override { return Kiosk::ContainsSite(url.GetURL() ? url.GetURL() : ""); }
    void AddToGlobalHistory(const char* url) override {
        if (url != nullptr) GlobalHistory::Add(url, {}, 0, true);
    }
    bool IsInGlobalHistory(const char* url) override {
        return url != nullptr && *url != 0 && GlobalHistory::Contains(UTF8ToUTF16(url));
    }
    bool OpenBrowserWindow(CURL& url, const char* referrer, const FSSpec* archive, bool newWindow, bool chooseTab,
                           bool background) override {
        return BrowserWindow::Open(url, referrer, archive, newWindow, chooseTab, background, nullptr, nullptr) != nullptr;
    }
    Zeph* OpenWindowForPage(Document* requester, const char* url, const UniChar* target, const char* features,
                            bool force) override {
        return BrowserWindow::Open(requester, url, target, features, force);
    }
};

BrowserWindowServices sServices;

}  // namespace

void InstallBrowserWindowServices(bool inInstall) {
    SetDocumentServices(inInstall ? &sServices : nullptr);
}
