// The buttons of the browser window's status bar: the lock of a secure page (its click opens
// the page's certificate chain), the online switch, and the blocked pop-up and feed buttons,
// which show while the current page has refused pop-ups or announces feeds and open their
// menus.

#include "browser/controls/CCicnButton.h"
#include "browser/page/BrowserArea.h"
#include "browser/toolbars/ToolbarButtons.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "net/url/CURL.h"
#include "platform/display/Display.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LMenu.h"
#include "platform/views/UMenuTracking.h"
#include "prefs/GlobalFilterManager.h"

#include <string>
#include <vector>

namespace {

// The numbers by which the functions below look up their buttons. Each lookup is tested, so a
// window without one of these panes simply goes without that button.
constexpr PaneIDT kStatusLockButton = 101, kStatusOnlineButton = 102, kStatusPopupButton = 103, kStatusFeedButton = 104;
// Base icon numbers; IconInSet turns them into the icons of the chosen set.
constexpr SInt16 kStatusLockIcon = 241, kStatusPopupIcon = 201, kStatusFeedIcon = 202;
constexpr SInt16 kStatusMenu = 777, kStatusPopupsHeading = 74, kStatusAllowPopups = 75;

std::string StatusBarString(SInt16 inIndex) {
    std::string text;
    GetIndexedString(kInterfaceStrings, inIndex, text);
    return text;
}

// Shows the menu with its first item at the mouse; the chosen item, 0 when none was.
SInt16 PopUpStatusMenu(LMenu& ioMenu) {
    const Point mouse = GetDisplay().MouseLocation();
    const SInt32 chosen = UMenuTracking::PopUpMenuSelect(ioMenu, mouse.v, mouse.h, 1);
    // The result carries the menu number in its upper 16 bits and the item in the lower 16. For
    // menu 777, 50921477 is item 5; a result for another menu number counts as no choice.
    return (chosen >> 16) == kStatusMenu ? SInt16(chosen & 0xFFFF) : SInt16(0);
}

// Appends at the end, so items are numbered from 1 in the order they are added. The menu functions
// below rely on that to turn a choice back into a list index.
void AddStatusMenuItem(LMenu& ioMenu, const std::string& inText, bool inEnabled) {
    SMenuItem item;
    item.text = inText;
    item.enabled = inEnabled;
    ioMenu.InsertItem(item, ioMenu.CountItems());
}

}  // namespace

// Needs the window's panes to exist already, since a button not found here gets no listener.
void BrowserWindow::InitStatusBar() {
    for (PaneIDT pane : {kStatusLockButton, kStatusOnlineButton, kStatusPopupButton, kStatusFeedButton})
        if (auto* button = dynamic_cast<LBroadcaster*>(FindPaneByID(pane))) button->AddListener(this);
    AdjustStatusIcons();
}

void BrowserWindow::SetSecure(bool inSecure) {
    auto* lock = dynamic_cast<CCicnButton*>(FindPaneByID(kStatusLockButton));
    if (!lock) return;
    // The message changes together with the visibility, so a hidden lock no longer carries the
    // certificate command.
    lock->SetValueMessage(inSecure ? msg_ShowCertificate : msg_Nothing);
    if (inSecure)
        lock->Show();
    else
        lock->Hide();
}

// Having no tab or no document counts as having no blocked pop-ups, so the button is hidden then
// too. The state is read only at the call, so it has to be called again when the page or its list
// changes.
void BrowserWindow::UpdatePopupBlockerStatus() {
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    if (LPane* button = FindPaneByID(kStatusPopupButton)) {
        if (document && document->HasBlockedPopups())
            button->Show();
        else
            button->Hide();
    }
}

// Follows the same rule as the pop-up button, with the document's feeds.
void BrowserWindow::UpdateRSSFeedStatus() {
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    if (LPane* button = FindPaneByID(kStatusFeedButton)) {
        if (document && document->HasRSSFeeds())
            button->Show();
        else
            button->Hide();
    }
}

void BrowserWindow::AdjustOnlineIcon() {
    if (auto* button = dynamic_cast<COnlineButton*>(FindPaneByID(kStatusOnlineButton))) button->RefreshIcon();
}

// Reads the icon set at the call, so a changed preference shows after another call. The online
// button is left out of the table because it refreshes its own icon.
void BrowserWindow::AdjustStatusIcons() {
    const SInt16 set = Preferences::sIconSet;
    const std::pair<PaneIDT, SInt16> icons[] = {{kStatusLockButton, kStatusLockIcon},
                                                {kStatusPopupButton, kStatusPopupIcon},
                                                {kStatusFeedButton, kStatusFeedIcon}};
    for (const auto& [pane, icon] : icons)
        if (auto* button = dynamic_cast<CCicnButton*>(FindPaneByID(pane)))
            button->SetCicns(IconInSet(icon, set), IconInSet(icon, set));
    AdjustOnlineIcon();
}

void BrowserWindow::UpdateStatusButtons() {
    SetSecure(IsSecure());
    UpdatePopupBlockerStatus();
    UpdateRSSFeedStatus();
}

void BrowserWindow::OpenCertificate() {
    BrowserArea* area = GetCurrentTab();
    if (Document* document = area ? area->GetDocument() : nullptr) document->OpenCertificate();
}

// Builds the menu in a fixed order: item 1 allows pop-ups for the site, 2 is the separator, 3 the
// heading, and the blocked pop-ups start at 4. Adding a fixed item means changing the offsets used
// for the choice below.
void BrowserWindow::OpenBlockedPopup() {
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    if (!document) return;
    std::vector<PageMenuItem> popups;
    document->GetBlockedPopups(popups);
    if (popups.empty()) return;
    // The site: the page's address with its path replaced by "/".
    CURL site(GetCurrentURL().c_str());
    site.SetPath("/");
    // A null address becomes an empty string, since a std::string must not be made from a null
    // pointer.
    const std::string siteText = site.GetURL() ? site.GetURL() : "";
    PrefsScript script;
    // From here on the function must run through to FreePreferences at its end; the early returns
    // all come before the script is filled.
    GlobalFilterManager::GetPreferences(siteText.c_str(), script);
    // Pop-ups count as allowed only when both settings are on, which is why choosing the first
    // item sets both. That item is disabled when there is nothing left to allow.
    const bool allowed = script.mOpenWindows && script.mOpenPopups;

    LMenu menu(kStatusMenu, " ");
    AddStatusMenuItem(menu, StatusBarString(kStatusAllowPopups), !allowed);
    AddStatusMenuItem(menu, "-", false);
    AddStatusMenuItem(menu, StatusBarString(kStatusPopupsHeading), false);
    for (const PageMenuItem& popup : popups) AddStatusMenuItem(menu, popup.label, true);
    const SInt16 chosen = PopUpStatusMenu(menu);
    if (chosen == 1) {
        script.mOpenWindows = 1;
        script.mOpenPopups = 1;
        (void)GlobalFilterManager::AddToDefaultConfig(siteText.c_str(), script, 1);
    } else if (chosen >= 4 && size_t(chosen - 3) <= popups.size()) {
        // Item 4 is index 0. With two pop-ups, item 5 passes the test as 2 <= 2 and gives index 1,
        // while item 6 would fail it.
        const PageMenuItem& popup = popups[size_t(chosen - 4)];
        // The entry's own document opens the pop-up, rather than the current tab's document.
        if (popup.document) popup.document->OpenBlockedPopup(popup.index);
    }
    GlobalFilterManager::FreePreferences(script);
}

// This menu has no fixed items, so item n is simply feed n - 1.
void BrowserWindow::OpenRSSFeed() {
    BrowserArea* area = GetCurrentTab();
    Document* document = area ? area->GetDocument() : nullptr;
    if (!document) return;
    std::vector<PageMenuItem> feeds;
    document->GetRSSFeeds(feeds);
    if (feeds.empty()) return;
    LMenu menu(kStatusMenu, " ");
    for (const PageMenuItem& feed : feeds) AddStatusMenuItem(menu, feed.label, true);
    // The keys held as the menu opened, and those held as it closed: Shift then still asks
    // for a new window.
    const UInt16 before = DisplayEventSource::GetKeyModifiers();
    const SInt16 chosen = PopUpStatusMenu(menu);
    // Also covers 0, the answer when the menu was closed without a choice.
    if (chosen < 1 || size_t(chosen) > feeds.size()) return;
    const UInt16 after = DisplayEventSource::GetKeyModifiers();
    // Normally keys from both moments count: Command at the opening and Shift at the close give a
    // new window behind. If Command and Option were both down at the opening, only the keys of
    // that moment count, so a Shift added later changes nothing.
    const UInt16 held = (before & (cmdKey | optionKey)) == (cmdKey | optionKey) ? before : UInt16(before | after);
    bool newWindow = false, inBack = false, asTab = false;
    WindowTools::GetDestination(held, newWindow, inBack, asTab);
    const PageMenuItem& feed = feeds[size_t(chosen - 1)];
    if (feed.document) feed.document->OpenRSSFeed(feed.index, newWindow, asTab, inBack);
}
