/*
 * Keeps the window's tabs and decides where a page opens: in the current tab, a tab of a given
 * name, a new tab or a new window. The static Open picks the window and the place, and the member
 * Open then resolves a target name to a tab and loads the page there. Tab indexes start at 1, and
 * 0 means no tab. SetCurrentTab is where one page view is swapped for another and the bars and
 * fields are brought into line, so CreateTab, DeleteTab and GetCurrentTab go through it.
 */
#include "browser/window/BrowserWindow.h"

// The browser window's tabs and the opening of pages in windows and tabs.

#include <algorithm>
#include <cstring>

#include "browser/page/BrowserArea.h"
#include "browser/search/LocationField.h"
#include "browser/toolbars/TabToolbar.h"
#include "browser/toolbars/WindowToolbars.h"
#include "browser/window/BrowserWindowParts.h"
#include "browser/window/WindowOpening.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"
#include "platform/views/UScreens.h"

using namespace browser_window;

namespace {

// Page views are numbered apart from every other pane.
PaneIDT sNextAreaID = 0x40000000;

// The loop stops at the first difference or at the end of a, so the names match only if both end
// there: "ab" against "abc" compares 0 with c and fails. A null name matches nothing, not even
// another null.
bool SameName(const UniChar* a, const UniChar* b) {
    if (!a || !b) return false;
    for (; *a && *a == *b; ++a, ++b) {}
    return *a == *b;
}

}  // namespace

// --- Tabs ---

BrowserArea* BrowserWindow::CreateTab(int inAfterIndex, bool inBackground, bool inForce) {
    // The first tab is let through even where tabs are off, since the window needs one to show a
    // page. Callers must expect null for later ones.
    if (!mTabsAllowed && mTabs.Count() > 0 && !inForce) return nullptr;
    if (!mContentPane) return nullptr;
    SDimension32 size;
    mContentPane->GetFrameSize(size);
    // The view sits one pixel inside the content pane on each side: a pane 600 high and 800 wide
    // gives top 1, left 1, bottom 599, right 799.
    auto* area = new BrowserArea(sNextAreaID++, Rect{1, 1, size.height - 1, size.width - 1}, mContentPane, this);
    area->SetFrameBinding(SBooleanRect{true, true, true, true});
    area->SetShowsSiteIcon(true);
    // Starts hidden, so a background tab does not cover the current page; SetCurrentTab shows it
    // if it becomes current.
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
    // Choosing the tab that is already current does nothing. Callers that need the full switch set
    // the current index to 0 first.
    if (inArea == old) return;
    const int index = mTabs.IndexOf(inArea);
    if (index == 0) return;
    if (old) {
        old->Deactivate();
        old->Hide();
    }
    // The index changes before the bars, address and icon are updated, because those calls read
    // the current tab's state.
    mTabs.SetCurrentIndex(index);
    // The first tab of a window replaces nothing, so it is not reported as a change.
    if (old && sTabChanged) sTabChanged();
    if (auto* bar = dynamic_cast<TabToolbar*>(FindPaneByID(kTabBar))) bar->Select(index);
    SetStatus("");
    SetButtonStatus();
    // Text typed for the previous tab is given up here; otherwise ShowAddress would leave it in
    // the field.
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

// With tabs present but none current, this selects the first one yet returns null for this call;
// the next call returns it. Callers must therefore check for null even when the window has tabs.
BrowserArea* BrowserWindow::GetCurrentTab() {
    BrowserArea* area = mTabs.Get(mTabs.GetCurrentIndex());
    if (!area && mTabs.Count() > 0) {
        mTabs.SetCurrentIndex(0);
        SetCurrentTab(1);
        return nullptr;
    }
    return area;
}

// The tab leaves the list and the closing queue before it is deleted, so neither keeps a dangling
// pointer. Deleting the last tab outside the kiosk closes the window, so callers must not touch
// the window after that.
void BrowserWindow::DeleteTab(int inIndex) {
    BrowserArea* area = mTabs.Get(inIndex);
    if (!area) return;
    const bool wasCurrent = inIndex == mTabs.GetCurrentIndex();
    const int current = mTabs.Remove(inIndex);
    mClosing.erase(std::remove(mClosing.begin(), mClosing.end(), area), mClosing.end());
    // The command target must not be left pointing at a deleted view, so the window takes over
    // first.
    if (LCommander::GetTarget() == area) LCommander::SwitchTarget(this);
    delete area;
    if (wasCurrent && current > 0) {
        // With index 0 there is no old tab, so SetCurrentTab cannot leave early and does show the
        // tab that takes over.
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

// Compares only the tabs' own names, and the first match wins; ContainsTarget asks each page view
// instead.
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
    // Each deletion shifts the indexes behind it: with four tabs, deleting 1 first would turn tab
    // 4 into tab 3. The order given by CloseOrderKeeping has to allow for that.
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
        // A current tab judged reusable takes the page itself; otherwise a new tab is added after
        // the last one.
        BrowserArea* tab = current && IsReusableTab(window->CountTabs(), current->IsBusy(), currentURL.c_str())
                               ? current
                               : window->CreateTab(window->CountTabs(), decision.inBack);
        // If no tab could be made, control falls through to a new window. inHistory is moved only
        // inside this branch, so it is still whole for that window.
        if (tab) {
            CURL url(inURL);
            url.SetTarget(nullptr);
            tab->Open(url, inReferrer, inFile, std::move(inHistory));
            if (!decision.inBack) {
                window->SetCurrentTab(tab);
                // Needed as well as the line above, because SetCurrentTab returns early when the
                // reused tab is already current.
                window->SetTabFocus(true);
            }
            return window;
        }
    }
    BrowserWindow* made = OpenNewWindow(decision.inBack);
    if (!made) return nullptr;
    CURL url(inURL);
    // The new window's tab takes the target name, and the name is then cleared from the address.
    // Left in, it would send the member Open looking through other windows for it.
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

// Looks for the target in this window first, then in the others, and within the chosen window
// prefers the current tab. A name found nowhere gets a new tab or window, except for a blank page,
// which loads in the current tab.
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
    // The first GetCurrentTab may have returned null while selecting a tab; asking again picks
    // that tab up.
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
            // The focus rule at the end must apply to the window that received the page, so window
            // follows it.
            window = fresh;
            made = fresh->GetCurrentTab();
        }
        // If neither a tab nor a window could be made, the current tab takes both the name and the
        // page.
        if (made) tab = made;
        tab->SetName(target);
    }
    // Cleared only now, because target came from this address and was needed until here.
    url.SetTarget(nullptr);
    tab->Open(url, inReferrer, inFile, std::move(inHistory));
    // An inactive window only notes whether to focus the page once it is activated. A blank page
    // does not take the focus in either case.
    if (!window->IsActive())
        window->mFocusPageOnActivate = !blank;
    else if (!blank)
        window->SetTabFocus(true);
}

// The modifier keys held at this moment choose between this window, a new tab and a new window.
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
    // Only the address is carried over, without referrer or history, and the original tab stays
    // open. A tab with no document or address is left alone.
    if (!text || !*text) return;
    const std::string url = text;
    Open(CURL(url.c_str()), "", nullptr, true, Preferences::sTabsInsteadWindows != 0, inBackground, this, nullptr);
}

void BrowserWindow::SetJavaScriptWindowSize(SInt32 inWidth, SInt32 inHeight, SInt32 inOuterWidth, SInt32 inOuterHeight,
                                            SInt32 inLeft, SInt32 inTop) {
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
        // What the bars take up is the content height less the page view's height: 600 less 520
        // gives 80. Without a current tab the field keeps its initial value.
        frame.chromeHeight = (frame.content.bottom - frame.content.top) - size.height;
    }
    // The leading :: calls the free function of the same name, which works out the placement; this
    // method only applies it.
    const ScriptWindowPlacement place =
        ::SetJavaScriptWindowSize(frame, inWidth, inHeight, inOuterWidth, inOuterHeight, inLeft, inTop);
    Rect bounds = GetGlobalBounds();
    if (place.move) {
        // Moving keeps the size, and resizing then measures from the new corner. A window 500 wide
        // moved to left 40 ends at 540; a width of 300 then brings its right edge to 340.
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
