/*
 * Carries out the application's commands and tells the menus how their items look. The table kRows
 * ties ranges of command numbers to a function that obeys and, for many of them, one that gives
 * the item's status; CPPStarterApp's ObeyCommand and FindCommandStatus look a number up there and
 * leave the rest to LApplication. Many handlers work on the front browser window or its current
 * tab and do nothing without one. Handlers that change a setting write it to Preferences first,
 * then save it, and where windows depend on it they tell them through SendMessage.
 */
#include "app/shell/AppCommands.h"

#include <algorithm>

#include "app/print/CPrintPreviewDialog.h"
#include "app/print/Printer.h"
#include "app/shell/CPPStarterApp.h"
#include "app/shell/Speak.h"
#include "app/shell/UpdateChecker.h"
#include "browser/diagnostics/ConsoleWindow.h"
#include "browser/mail/CEmailWindow.h"
#include "browser/dialogs/Dialog.h"
#include "browser/find/FindTargets.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HistoryDocument.h"
#include "browser/window/WindowCommands.h"
#include "browser/window/WindowTools.h"
#include "foundation/FSSpecList.h"
#include "foundation/FileTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "prefs/window/KioskMode.h"
#include "prefs/window/PreferencesWindow.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/PrefsRecords.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "net/url/URLOnlineTools.h"
#include "platform/text/UTF.h"
#include "platform/files/FSSpec.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "scripting/bridge/ScriptBridge.h"
#include "userdata/history/GlobalHistory.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/forms/PageForms.h"
#include "userdata/listwindows/BookmarkDialogs.h"
#include "userdata/listwindows/FilesWindow.h"
#include "userdata/listwindows/FormWindow.h"
#include "userdata/listwindows/ListWindows.h"
#include "userdata/listwindows/StoreMenus.h"

namespace {

// A failure is only logged: the change stays in force in memory for this run.
void SaveSettings() {
    if (Preferences::Save() != noErr) DebugMessage("The settings could not be saved.\n");
}

AppCommandStatus Enabled(CommandT) { return {true, false, 0}; }

// The item is said to use a mark even when it is off, so that the 0 takes an earlier check mark
// away.
AppCommandStatus Marked(bool inEnabled, bool inOn) { return {inEnabled, true, UInt16(inOn ? kCheckMarkChar : 0)}; }

// Shared by the handlers and status functions that move windows about, so that both follow the
// same rule.
bool NoFileDialogOrKiosk() { return !CPPStarterApp::sNavServicesOpen && !GetOnlineToolsHost().IsKioskMode(); }

// A setting switched by a menu item: its flag, and whether the toolbars show it.
struct Toggle {
    CommandT command;
    // Points at the setting itself, so a flip through it needs no writing back.
    UInt8* flag;
    // True where the browser windows must be told, since they show or hide a bar by this flag.
    bool toolbars;
};

// Null for a command without an entry. ObeyToggle and ToggleStatus use the result untested, so
// every command that a kRows row sends to them needs an entry here, including those inside a row's
// range.
const Toggle* FindToggle(CommandT inCommand) {
    static const Toggle toggles[] = {
        {cmd_AppPrefetch, &Preferences::sPrefetch, false},
        {cmd_AppSaveAllWindows, &Preferences::sSaveAllWindows, false},
        {cmd_AppLocationToolbar, &Preferences::sTBURL, true},
        {cmd_AppShowImages, &Preferences::sEmbed.mShowImages, false},
        {cmd_AppSiteSettings, &Preferences::sFilterManager, false},
        {cmd_AppWatchFiles, &Preferences::sCheckFile, false},
        {cmd_AppFavoritesToolbar, &Preferences::sTBFavorites, true},
        {cmd_AppLinksToolbar, &Preferences::sTBLINK, true},
        {cmd_AppStatusBar, &Preferences::sTBStatus, true},
    };
    for (const Toggle& toggle : toggles)
        if (toggle.command == inCommand) return &toggle;
    return nullptr;
}

void ObeyToggle(CPPStarterApp&, CommandT inCommand, void*) {
    const Toggle* toggle = FindToggle(inCommand);
    *toggle->flag = *toggle->flag ? 0 : 1;
    // Sent after the flip, so that windows reading the setting while they handle the message see
    // the new value.
    if (toggle->toolbars) CPPStarterApp::SendMessage(cmd_ToolbarsChanged);
    SaveSettings();
}

AppCommandStatus ToggleStatus(CommandT inCommand) {
    // Prefetching fills the disk cache: without one it has nothing to do.
    const bool enabled = inCommand != cmd_AppPrefetch || Preferences::sCacheSize > 0;
    return Marked(enabled, *FindToggle(inCommand)->flag != 0);
}

void ObeyNavigationToolbar(CPPStarterApp&, CommandT, void*) {
    // Hiding keeps the chosen style: 3 is added, and taken off again when shown.
    Preferences::sToolBar = UInt8(Preferences::sToolBar < 3 ? Preferences::sToolBar + 3 : Preferences::sToolBar - 3);
    CPPStarterApp::SendMessage(cmd_ToolbarsChanged);
    SaveSettings();
}

// Below 3 the bar is shown. Style 1 becomes 4 when hidden, which this reads as off, and 1 again
// when shown.
AppCommandStatus NavigationToolbarStatus(CommandT) { return Marked(true, Preferences::sToolBar < 3); }

void ObeyRunScripts(CPPStarterApp&, CommandT, void*) {
    const bool wasOff = Preferences::sScript.mRunScripts == 0;
    Preferences::sScript.mRunScripts = wasOff ? 1 : 0;
    // The windows are told only when scripts go from off to on; switching them off just changes
    // and saves the setting.
    if (wasOff) CPPStarterApp::SendMessage(cmd_AppScriptsChanged);
    SaveSettings();
}

AppCommandStatus RunScriptsStatus(CommandT) { return Marked(true, Preferences::sScript.mRunScripts != 0); }

void ObeyOffline(CPPStarterApp&, CommandT, void*) {
    // The argument is the state wanted, so the present one is turned round here; the test further
    // down reads the state after the change.
    Preferences::GoOffline(Preferences::sOfflineMode ? 0 : 1);  // tells the windows
    SaveSettings();
    // Downloads left waiting while offline start as the user's setting says.
    if (Preferences::sOfflineMode == 0) GlobalDownloadManager::OnlineMode();
}

AppCommandStatus OfflineStatus(CommandT) { return Marked(true, Preferences::sOfflineMode != 0); }

void ObeyFocusLocation(CPPStarterApp&, CommandT inCommand, void*) {
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    // The command needs a window to act in, so a blank one is opened first. Its result is tested
    // again below, as opening can fail.
    if (!browser) browser = BrowserWindow::Open(CURL("about:blank"), true);
    if (browser) browser->ProcessCommand(inCommand, nullptr);
}

void ObeyNewTab(CPPStarterApp&, CommandT inCommand, void* ioParam) {
    // Without a browser window a new one opens, tabs or not.
    if (BrowserWindow* browser = BrowserWindow::GetTopBrowser())
        browser->ObeyCommand(inCommand, ioParam);
    else
        BrowserWindow::OpenNewWindow(false);
}

// Grey when the settings do without tabs.
AppCommandStatus NewTabStatus(CommandT) { return {Preferences::sUseTabs != 0, false, 0}; }

void ObeyNewWindow(CPPStarterApp& inApp, CommandT, void*) { inApp.MakeNewDocument(); }

void ObeyAbout(CPPStarterApp& inApp, CommandT, void*) { inApp.ShowAboutBox(); }

void ObeySaveSession(CPPStarterApp& inApp, CommandT, void*) { inApp.SaveWindows(); }

AppCommandStatus HasBrowserStatus(CommandT) { return {BrowserWindow::GetTopBrowser() != nullptr, false, 0}; }

void ObeyQuit(CPPStarterApp& inApp, CommandT, void*) { inApp.DoQuit(); }

void ObeyHomeOrSearch(CPPStarterApp&, CommandT inCommand, void*) {
    const char* page = inCommand == cmd_AppHome ? Preferences::HomePage() : Preferences::SearchPage();
    // True leaves the modifier keys out of it. OpenURL returns on a null or empty address, so an
    // unset page does nothing even if the command comes from somewhere other than the menu.
    CPPStarterApp::OpenURL(page, true);
}

AppCommandStatus HomeOrSearchStatus(CommandT inCommand) {
    const char* page = inCommand == cmd_AppHome ? Preferences::HomePage() : Preferences::SearchPage();
    // The item is grey while the page is unset or its address is empty.
    return {page && *page, false, 0};
}

// With windows A, B, C from front to back, cmd_AppCycleWindows selects C and gives C, A, B. The
// other direction selects C and then B, which gives B, C, A: A has gone to the back and the others
// have kept their order.
void ObeyCycle(CPPStarterApp&, CommandT inCommand, void*) {
    if (!NoFileDialogOrKiosk()) return;
    // A copy, because each Select reorders the application's own list while this one is walked.
    const std::vector<LWindow*> windows = LWindow::GetWindowList();
    // Besides sparing needless work, this keeps back() and rend() - 1 below from being used on an
    // empty list.
    if (windows.size() < 2) return;
    if (inCommand == cmd_AppCycleWindows) {
        windows.back()->Select();  // the backmost comes to the front
    } else {
        // The front window goes behind the others: each of them is brought forward in turn,
        // back to front, which keeps their order.
        for (auto it = windows.rbegin(); it != windows.rend() - 1; ++it) (*it)->Select();
    }
}

void ObeyArrange(CPPStarterApp&, CommandT inCommand, void*) { WindowTools::ArrangeWindows(inCommand); }

// Arranging or cycling a single window changes nothing: the items are grey until there are two.
void ObeyMinimize(CPPStarterApp&, CommandT inCommand, void*) {
    // Tested here as well as in MinimizeStatus, because ObeyCommand runs a handler without asking
    // its status first.
    if (!NoFileDialogOrKiosk()) return;
    WindowTools::CollapseWindows(inCommand == cmd_AppMinimizeWindow);
}

// A kiosk keeps its window on the screen.
AppCommandStatus MinimizeStatus(CommandT inCommand) {
    return {NoFileDialogOrKiosk() && WindowTools::AreWindowsCollapsable(inCommand == cmd_AppMinimizeWindow), false, 0};
}

// A new message: the program's mail window when it sends mail itself, else the desktop's
// mail program.
void ObeyNewMessage(CPPStarterApp&, CommandT, void*) {
    CURL url("mailto:");
    if (url.Supported())
        (void)CEmailWindow::SendMailTo(url);
    else
        (void)IConfigOpenURL(url, true);
}

// The characters a mailto: body must not carry as they are: the URL's own delimiters, quotes
// and every byte of a multi-byte character.
std::string MailBodyEscaped(const std::string& inText) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : inText) {
        // Unsigned, so that bytes from 0x80 up compare as large numbers and the shift below gives
        // an index from 0 to 15.
        const auto byte = static_cast<unsigned char>(c);
        // "a=b?" becomes "a%3Db%3F", and the two bytes C3 A9 become "%C3%A9". The percent sign is
        // escaped too: "%20" in an address turns into "%2520", which decoding once brings back to
        // "%20".
        if (byte >= 0x80 || c == '?' || c == '%' || c == '&' || c == '=' || c == '"' || c == '\'' || byte < 0x20) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

void ObeySendPage(CPPStarterApp&, CommandT, void*) {
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    if (browser == nullptr) return;
    const std::string address = browser->GetCurrentURL();
    CURL url(("mailto:?body=" + MailBodyEscaped(address)).c_str());
    // Without mail of its own the program hands the desktop a complete mailto: address, with the
    // page's address escaped in its body. Its own mail window is opened empty instead and given
    // the address as it is, since nothing has to be parsed out of a URL there.
    if (!url.Supported()) {
        (void)IConfigOpenURL(url, true);
        return;
    }
    CURL empty("mailto:");
    CEmailWindow* window = CEmailWindow::SendMailTo(empty);
    if (window == nullptr) return;
    window->SetBody(address.c_str());
    // The subject is one line of at most 255 bytes, cut on a character boundary.
    std::string subject = UTF16ToUTF8(browser->GetCurrentTitle());
    // A title may contain line breaks, which would end a one-line subject early.
    for (char& c : subject)
        if (c == '\r' || c == '\n') c = ' ';
    if (subject.size() > 255) {
        // subject[cut] is the first byte to be dropped. While it is a continuation byte (10xxxxxx)
        // the cut would split a character, so it moves back. For a three-byte character at 254 to
        // 256, the cut goes from 255 to 254 and the whole character is left out.
        size_t cut = 255;
        while (cut > 0 && (static_cast<unsigned char>(subject[cut]) & 0xC0) == 0x80) --cut;
        subject.resize(cut);
    }
    window->SetSubject(subject);
}

AppCommandStatus BrowserOpenStatus(CommandT) {
    return {WindowTools::FindWindowByID(BrowserWindow::kWindowID) != nullptr, false, 0};
}

// A download-manager row for the front page's address (1005), or for the address text the
// command carries (1055), with its properties open to change it before it starts.
void ObeyDownloadAddress(CPPStarterApp&, CommandT inCommand, void* ioParam) {
    if (inCommand == cmd_AppDownloadURLText) {
        // The command's parameter is the address as text; without one there is nothing to add.
        if (ioParam != nullptr)
            (void)GlobalDownloadManager::Add(static_cast<const char*>(ioParam), nullptr, true, false);
        return;
    }
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    // With no browser window, or one that shows no address, Add gets null and the row starts
    // without an address.
    const std::string address = browser != nullptr ? browser->GetCurrentURL() : std::string();
    (void)GlobalDownloadManager::Add(address.empty() ? nullptr : address.c_str(), nullptr, true, false);
}

AppCommandStatus TwoWindowsStatus(CommandT) { return {LWindow::GetWindowList().size() >= 2, false, 0}; }

AppCommandStatus TwoBrowsersStatus(CommandT) {
    size_t browsers = 0;
    // The comparison adds 1 for a browser window and 0 for others. Arranging needs two of these,
    // while cycling counts windows of every kind.
    for (LWindow* window : LWindow::GetWindowList()) browsers += dynamic_cast<BrowserWindow*>(window) != nullptr;
    return {browsers >= 2, false, 0};
}

void ObeyToolbarColor(CPPStarterApp&, CommandT inCommand, void*) {
    // The colour is the command's distance from the first of its range, so the order of the menu's
    // commands is the order of the stored numbers.
    Preferences::sToolbarColor = UInt8(inCommand - cmd_AppToolbarColorFirst);
    Preferences::SetToolbarColor(true);
    SaveSettings();
    CPPStarterApp::SendMessage(cmd_RedrawWindow);
}

// --- Text size, encodings and identities of the front browser window's tab ---

BrowserArea* TopTab() {
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    return browser ? browser->GetCurrentTab() : nullptr;
}

void ObeyTextSize(CPPStarterApp&, CommandT inCommand, void*) {
    BrowserArea* tab = TopTab();
    if (!tab) return;
    switch (inCommand) {
        // Commands not named here carry the size in their number: cmd_AppTextSizeDialog + 12 sets
        // size 12. TextSizeStatus takes the same difference to find the item to mark.
        case cmd_AppSmallerText: tab->DecreaseTextSize(); break;
        case cmd_AppLargerText: tab->IncreaseTextSize(); break;
        case cmd_AppStandardText: tab->StandardTextSize(); break;
        default: tab->SetFontSize(short(inCommand - cmd_AppTextSizeDialog)); break;
    }
}

AppCommandStatus TextSizeStatus(CommandT inCommand) {
    BrowserArea* tab = TopTab();
    // The standard size (no enlarging or reducing) is offered when the text is enlarged or reduced.
    if (inCommand == cmd_AppStandardText) return {tab && tab->GetFontScalingFactor() != 1.0f, false, 0};
    // Relies on the commands for smaller and larger text being numbered below cmd_AppStandardText;
    // they are plain actions without a mark.
    if (inCommand <= cmd_AppStandardText) return {tab != nullptr, false, 0};
    // The tab is tested again inside the second argument because both arguments are worked out
    // even when the first is false.
    return Marked(tab != nullptr, tab && tab->GetFontSize() == inCommand - cmd_AppTextSizeDialog);
}

void ObeyReadAloud(CPPStarterApp&, CommandT inCommand, void*) {
    if (inCommand == cmd_AppStopReading)
        Speak::Stop();
    else
        (void)Speak::Start(static_cast<Document*>(nullptr));
}

AppCommandStatus ReadAloudStatus(CommandT inCommand) {
    if (inCommand == cmd_AppStopReading) return {Speak::IsReading(), false, 0};
    // Needs both a speech service and a browser window whose page can be read. Stopping, above,
    // depends only on whether reading is going on.
    return {Speak::SpeechAvailable() && BrowserWindow::GetTopBrowser() != nullptr, false, 0};
}

AppCommandStatus ToolbarColorStatus(CommandT inCommand) {
    // The last colour has no mark of its own.
    if (inCommand == cmd_AppToolbarColorLast) return Enabled(inCommand);
    return Marked(true, Preferences::sToolbarColor == inCommand - cmd_AppToolbarColorFirst);
}

void ObeyEncoding(CPPStarterApp&, CommandT inCommand, void*) {
    const SInt16 encoding = SInt16(inCommand - cmd_AppEncodingFirst);
    // The choice becomes the default even when no window is open. Of the tabs already open, only
    // the front one is switched over here.
    Preferences::sFontDefaultEncoding = UInt8(encoding);
    UnicodeText::SetDefaultEncoding(encoding);
    SaveSettings();
    if (BrowserArea* tab = TopTab()) tab->SetEncoding(encoding);
}

AppCommandStatus EncodingStatus(CommandT inCommand) {
    BrowserArea* tab = TopTab();
    // The front tab's own encoding is the one marked, as it can differ from the default; without a
    // tab the default is shown.
    const SInt16 shown = tab ? tab->GetEncoding() : SInt16(Preferences::sFontDefaultEncoding);
    return Marked(true, shown == inCommand - cmd_AppEncodingFirst);
}

constexpr SInt32 kIdentityPanel = 10;  // the preferences window's identity panel

// The browser identities the program can take: the User-Agent's and the script engine's.
struct IdentityPreset {
    UInt8 agent, script;
    // Names the version field in PrefsScript that belongs to this identity, so that one piece of
    // code can read and write a different field for each preset.
    UInt32 PrefsScript::*version;
    UInt8 engineFlag0, engineFlag1;
};

// The position in this table is the command's distance from cmd_AppIdentityFirst. Moving a row
// changes which identity a menu item chooses.
const IdentityPreset kIdentities[] = {
    {0, 0, &PrefsScript::mVersion, 0, 1},       {10, 3, &PrefsScript::mVersionThird, 1, 0},
    {7, 1, &PrefsScript::mVersionSecond, 0, 0}, {8, 1, &PrefsScript::mVersionSecond, 0, 1},
    {6, 2, &PrefsScript::mVersionThird, 1, 0},  {43, 1, &PrefsScript::mVersionSecond, 0, 1},
};
// Goes with kIdentities by index, so a preset added or moved there must be added or moved here
// too.
constexpr UInt32 kIdentityVersions[] = {kPackedVersion50, kPackedVersion60, kPackedVersion50,
                                        kPackedVersion50, kPackedVersion60, kPackedVersion50};

// For preset 1, for example, the agent must be 10, the script identity 3, the two flags 1 and 0,
// and mVersionThird must hold kPackedVersion60. One setting that differs is enough for the preset
// not to count as chosen.
bool IdentityIs(size_t inPreset) {
    const IdentityPreset& p = kIdentities[inPreset];
    const PrefsScript& s = Preferences::sScript;
    // The first identity is known by its four values; the others by the version word too.
    return Preferences::sNetwork.mIdentity == p.agent && s.mIdentity == p.script && s.mEngineFlag0 == p.engineFlag0 &&
           s.mEngineFlag1 == p.engineFlag1 && (inPreset == 0 || s.*p.version == kIdentityVersions[inPreset]);
}

void ObeyIdentity(CPPStarterApp&, CommandT inCommand, void*) {
    if (inCommand == cmd_AppIdentityCustom) {
        // The preferences window is not opened over a modal one.
        if (WindowTools::TopWindowIsModal()) return;
        Preferences::OpenPreferences(kIdentityPanel);
        return;
    }
    const size_t preset = size_t(inCommand - cmd_AppIdentityFirst);
    const IdentityPreset& p = kIdentities[preset];
    Preferences::sNetwork.mIdentity = p.agent;
    Preferences::sScript.mIdentity = p.script;
    // Only the field this preset names is written; the other version fields keep their values, and
    // IdentityIs does not look at them for this preset.
    Preferences::sScript.*p.version = kIdentityVersions[preset];
    Preferences::sScript.mEngineFlag0 = p.engineFlag0;
    Preferences::sScript.mEngineFlag1 = p.engineFlag1;
    SaveSettings();
    // After the settings are stored: the preferences window is brought up to date, and the front
    // page is loaded again so that it meets the new identity.
    PreferencesWindow::UpdateID();
    if (BrowserWindow* browser = BrowserWindow::GetTopBrowser()) browser->Reload(false);
}

AppCommandStatus IdentityStatus(CommandT inCommand) {
    bool on = false;
    if (inCommand == cmd_AppIdentityCustom) {
        on = true;
        // The custom item is marked when none of the presets matches, so exactly the settings that
        // no other item stands for end up here.
        for (size_t i = 0; i < std::size(kIdentities); ++i) on = on && !IdentityIs(i);
    } else {
        on = IdentityIs(size_t(inCommand - cmd_AppIdentityFirst));
    }
    return Marked(true, on);
}

// --- Help ---

// Help pages open in one window of their own name: the front browser window's, or a new one.
void OpenHelpWindowPage(const char* inURL) {
    CURL url(inURL);
    // Kept in a variable that lives until the function returns, past both calls of Open, since
    // SetTarget is given a pointer into it.
    const std::u16string target = u"Tolm-Help-Window";
    url.SetTarget(reinterpret_cast<const UniChar*>(target.c_str()));
    if (BrowserWindow* browser = BrowserWindow::GetTopBrowser())
        browser->Open(url, nullptr, nullptr, nullptr);
    else
        BrowserWindow::Open(url, true);
}

// The cache's contents open in one window of their own name, as the help pages do.
void ObeyCacheContents(CPPStarterApp&, CommandT, void*) {
    CURL url("about:cache");
    const std::u16string target = u"Tolm-CacheBrowser";
    url.SetTarget(reinterpret_cast<const UniChar*>(target.c_str()));
    if (BrowserWindow* browser = BrowserWindow::GetTopBrowser())
        browser->Open(url, nullptr, nullptr, nullptr);
    else
        BrowserWindow::Open(url, true);
}

// Asked by ObeyHelp and by HelpStatus, so the item is grey in just the cases in which the command
// would do nothing.
bool MayCheckForUpdates() {
    return !CPPStarterApp::sNavServicesOpen && !GetOnlineToolsHost().IsKioskMode() &&
           !UpdateChecker::VersionFileURL().empty();
}

void ObeyHelp(CPPStarterApp&, CommandT inCommand, void*) {
    if (inCommand == cmd_AppHelpCheckUpdate) {
        if (MayCheckForUpdates()) UpdateChecker::CanCheckNow(true);
        return;
    }
    // The row covers the whole help range, so commands in it that have no page of their own arrive
    // here and are dropped.
    if (CPPStarterApp::sNavServicesOpen || inCommand != cmd_AppHelpPage) return;
    const char* page = Preferences::HelpPage();
    // An unset or empty help page falls back to the introduction.
    OpenHelpWindowPage(page && *page ? page : "help:introduction");
}

// The help page, and the update check where the settings name a version file (marked while
// the daily check is on). This build has no product site or support address to go to, so
// those items are grey.
AppCommandStatus HelpStatus(CommandT inCommand) {
    if (inCommand == cmd_AppHelpCheckUpdate) return Marked(MayCheckForUpdates(), Preferences::sLastUpdateCheck > 1);
    return {inCommand == cmd_AppHelpPage && !CPPStarterApp::sNavServicesOpen, false, 0};
}

// The command number itself is the message. SendMessage decides from it whether browser windows
// alone are told.
void ObeyBroadcast(CPPStarterApp&, CommandT inCommand, void*) { CPPStarterApp::SendMessage(inCommand); }

void ObeyOpen(CPPStarterApp&, CommandT inCommand, void* ioParam) {
    // Tested before the casts below: what the pointer leads to depends on the command, and each
    // case reads it as its own type.
    if (!ioParam) return;
    switch (inCommand) {
        case cmd_AppOpenBlock:
        case cmd_AppOpenBlockText: {
            // The block's url is again one of two types: a CURL for cmd_AppOpenBlock and plain
            // text for cmd_AppOpenBlockText. A caller that mixes them up would have its memory
            // read as the wrong thing, as nothing here can check it.
            const auto* block = static_cast<const OpenURLBlock*>(ioParam);
            if (!block->url) return;
            const CURL url = inCommand == cmd_AppOpenBlock ? *static_cast<const CURL*>(block->url)
                                                           : CURL(static_cast<const char*>(block->url));
            BrowserWindow::Open(url, nullptr, static_cast<const FSSpec*>(block->file), true, false, false, nullptr,
                                nullptr);
            return;
        }
        case cmd_AppOpenCURL: BrowserWindow::Open(*static_cast<const CURL*>(ioParam), true); return;
        case cmd_AppOpenText: BrowserWindow::Open(CURL(static_cast<const char*>(ioParam)), true); return;
        // The remaining command, cmd_AppOpenTextHere, lets the modifier keys decide where the page
        // goes.
        default: CPPStarterApp::OpenURL(static_cast<const char*>(ioParam), false); return;
    }
}

void ObeyListWindow(CPPStarterApp&, CommandT inCommand, void*) { OpenListWindowForCommand(inCommand); }

void ObeyPreferences(CPPStarterApp&, CommandT, void*) { Preferences::OpenPreferences(0); }

void ObeyKioskMode(CPPStarterApp&, CommandT, void*) { KioskMode::GoKioskMode(); }

void ObeyStoreMenu(CPPStarterApp&, CommandT inCommand, void*) {
    // Commands outside the bookmark range come from two rows, the history entries and the history
    // days, and OpenHistoryCommand takes both.
    if (inCommand >= kFirstBookmarkCommand && inCommand <= kLastBookmarkCommand)
        (void)OpenBookmarkCommand(inCommand, WindowTools::kCurrentModifiers);
    else
        (void)OpenHistoryCommand(inCommand, WindowTools::kCurrentModifiers);
}

// The front browser window's page, bookmarked at the end of the top level, or through the
// dialog that asks for its title, comment and folder.
void ObeyBookmarkPage(CPPStarterApp&, CommandT inCommand, void*) {
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    if (!browser) return;
    const std::string url = browser->GetCurrentURL();
    // A window that shows no address has nothing to bookmark, though HasBrowserStatus leaves the
    // item enabled for it.
    if (url.empty()) return;
    if (inCommand == cmd_AppBookmarkPage)
        GlobalHotlist::Add(nullptr, -1, url.c_str(), browser->GetCurrentTitle(), nullptr, true);
    else
        (void)AddBookmarkWithDialog(url.c_str(), browser->GetCurrentTitle(), nullptr, nullptr);
}

// Bookmarks > Bookmark All Tabs…: the front browser window's tabs as a tab group.
void ObeyBookmarkAllTabs(CPPStarterApp&, CommandT, void*) {
    if (BrowserWindow* browser = BrowserWindow::GetTopBrowser()) AddHotlistTabGroup(*browser);
}

AppCommandStatus HasTabsStatus(CommandT) {
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    return {browser != nullptr && browser->CountTabs() > 1, false, 0};
}

// The subscribed bookmarks checked now, after the checker settings were confirmed.
void ObeyBookmarkChecks(CPPStarterApp&, CommandT inCommand, void*) {
    // Stopping asks nothing. A check starts only if the settings dialog was left with OK, so
    // cancelling it cancels the check as well.
    if (inCommand == cmd_AppStopBookmarkChecks) {
        GlobalHotlist::StopCheck();
    } else if (EditBookmarkCheckSettings(nullptr) == msg_OK) {
        GlobalHotlist::Check(kHotlistCheckOnCommand);
    }
}

AppCommandStatus BookmarkChecksStatus(CommandT inCommand) {
    if (inCommand == cmd_AppStopBookmarkChecks) return {GlobalHotlist::IsChecking(), false, 0};
    return {GlobalHotlist::Count(nullptr) > 0, false, 0};
}

// Another browser's bookmarks, chosen in the import dialog, land in a new folder. Without
// another browser's bookmarks the user is asked for a bookmark file instead.
void ObeyImportBookmarks(CPPStarterApp&, CommandT, void*) {
    if (GlobalHotlist::FindImportSources().empty()) {
        FSSpec file;
        // The conditions run in order: a cancelled file dialog imports nothing, and the bookmark
        // window is refreshed only when an import succeeded.
        if (GetFile(&file, false) && GlobalHotlist::Import(file)) GlobalHotlist::RefreshWindow();
        return;
    }
    if (GlobalHotlist::Import()) GlobalHotlist::RefreshWindow();
}

// Files chosen in the open dialog go to their stores by their kind; a file that cannot be
// imported is said so.
void ObeyImport(CPPStarterApp& inApp, CommandT, void*) {
    FSSpec file;
    if (GetFile(&file, true)) (void)inApp.ImportDocument(file);
}

// The page of the front browser window's tab, or null.
Document* TopPage() {
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    BrowserArea* area = browser ? browser->GetCurrentTab() : nullptr;
    return area ? area->GetDocument() : nullptr;
}

AppCommandStatus HasPageStatus(CommandT) { return {TopPage() != nullptr, false, 0}; }

void ObeyPageForms(CPPStarterApp&, CommandT inCommand, void*) {
    Document* page = TopPage();
    // Tested although HasPageStatus greys the items, since a command can arrive without the menu.
    if (!page) return;
    if (inCommand == cmd_AppSaveForms) {
        (void)SavePageForms(*page);
        CFormWindow::Update();
        SaveSettings();
    } else {
        (void)FillInPageForms(*page);
    }
}

// The front browser window's pictures: load the missing ones; start or stop the animations.
void ObeyPagePictures(CPPStarterApp&, CommandT inCommand, void*) {
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    if (!browser) return;
    if (inCommand == cmd_AppLoadImages)
        browser->LoadImages();
    else
        browser->AnimateImages(inCommand == cmd_AppStartAnimations);
}

// Load Images while a picture is missing; Start Animations while one is stopped, Stop
// Animations while one runs.
AppCommandStatus PagePicturesStatus(CommandT inCommand) {
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    if (!browser) return {};
    if (inCommand == cmd_AppLoadImages) return {browser->IsImageMissing(), false, 0};
    const long status = browser->GetAnimationStatus();
    // Bit 2 is read for Start Animations and bit 1 for Stop Animations. A page with one animation
    // stopped and another running has both bits, 3, and offers both items.
    return {(status & (inCommand == cmd_AppStartAnimations ? 2 : 1)) != 0, false, 0};
}

void ObeyPageFiles(CPPStarterApp&, CommandT, void*) {
    if (Document* page = TopPage()) (void)CFilesWindow::OpenFor(*page);
}

void ObeyExportHistory(CPPStarterApp&, CommandT, void*) { (void)GlobalHistory::Export(); }

AppCommandStatus HistoryStatus(CommandT) { return {GlobalHistory::Count(nullptr) > 0, false, 0}; }

void ObeyLinkList(CPPStarterApp&, CommandT, void*) {
    if (Document* page = TopPage()) page->OpenLinkManager();
}

// Session recording of the front tab: on asks where to keep it; the window comes to the front.
void ObeySessionRecording(CPPStarterApp&, CommandT, void*) {
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    BrowserArea* tab = TopTab();
    if (!tab) return;
    // The new state is the opposite of the tab's present one, so the command needs no parameter.
    const bool on = !tab->SessionProtocolActive();
    // When recording is switched off, or could not be started, the order of the windows is left
    // alone.
    if (tab->ActivateSessionProtocol(on) == noErr && on && browser) browser->Select();
}

AppCommandStatus SessionRecordingStatus(CommandT) {
    BrowserArea* tab = TopTab();
    return Marked(tab != nullptr, tab != nullptr && tab->SessionProtocolActive());
}

void ObeyShowErrors(CPPStarterApp&, CommandT, void*) {
    if (BrowserArea* tab = TopTab()) tab->ShowErrors();
}

AppCommandStatus ShowErrorsStatus(CommandT) {
    BrowserArea* tab = TopTab();
    return {tab != nullptr && tab->GetErrorStatus(true) > 0, false, 0};
}

void ObeyScriptConsole(CPPStarterApp&, CommandT, void*) { (void)ConsoleWindow::Open(); }

void ObeyViewSource(CPPStarterApp&, CommandT, void*) {
    if (Document* page = TopPage()) (void)ShowDocumentSource(*page, 0, 0);
}

void ObeyScriptDebugger(CPPStarterApp&, CommandT, void*) {
    if (BrowserArea* tab = TopTab()) tab->OpenScriptDebugger();
}

AppCommandStatus ScriptDebuggerStatus(CommandT) {
    // Also needs the debugger switched on in the settings, which ObeyScriptDebugger does not test
    // itself.
    return {Preferences::sJScriptDebugger != 0 && TopTab() != nullptr, false, 0};
}

void ObeyFind(CPPStarterApp&, CommandT inCommand, void*) {
    if (inCommand == cmd_AppFind)
        FindTargets::FindDialog();
    else
        FindTargets::FindAgain(true);
}

AppCommandStatus FindStatus(CommandT inCommand) {
    return {inCommand == cmd_AppFind || FindTargets::IsFindAgainValid(), false, 0};
}

// --- The style-sheet menu: the user's sheet and the front page's alternate sheets ---

// Either choice shows the page again, read anew with the sheets chosen.
void ReRenderTopBrowser() {
    // Without a browser window the choice is still stored by the caller; there is just no page to
    // show again.
    if (BrowserWindow* browser = BrowserWindow::GetTopBrowser()) browser->ReRender(true);
}

void ObeyUserStyleSheet(CPPStarterApp&, CommandT inCommand, void*) {
    // Number 0 chooses none of the user's sheets; a higher one names the entry of that number in
    // sCSSPaths.
    Preferences::sDefaultCSS = SInt16(inCommand - cmd_AppDefaultStyleSheetFirst);
    SaveSettings();
    ReRenderTopBrowser();
}

AppCommandStatus UserStyleSheetStatus(CommandT inCommand) {
    const UInt16 n = UInt16(inCommand - cmd_AppDefaultStyleSheetFirst);
    // Item 3, say, can be chosen only if sCSSPaths has an entry 3. Item 0 needs no file and is
    // offered in any case.
    const bool offered = n == 0 || Preferences::sCSSPaths.Get(n) != nullptr;
    return Marked(offered, Preferences::sDefaultCSS == n);
}

void ObeyAlternateStyleSheet(CPPStarterApp&, CommandT inCommand, void*) {
    Document* page = TopPage();
    if (!page) return;
    // The page keeps the choice and is rendered again afterwards; the user's settings are not
    // touched.
    page->ActivateAlternateStyleSheet(long(inCommand - cmd_AppAlternateStyleSheetFirst));
    ReRenderTopBrowser();
}

AppCommandStatus AlternateStyleSheetStatus(CommandT inCommand) {
    const long n = inCommand - cmd_AppAlternateStyleSheetFirst;
    Document* page = TopPage();
    // Without a page the basic page style is what any page starts with.
    if (!page) return Marked(false, n == 0);
    // Number 0 is the basic style and the alternates count from 1. A page with two alternates
    // offers 0, 1 and 2, and greys 3 and up.
    return Marked(n <= page->AlternativeStyleSheetCount(), page->ActivateAlternateStyleSheetIndex() == n);
}

// The text size of the front page, asked for in the font-size dialog.
void ObeyTextSizeDialog(CPPStarterApp&, CommandT, void*) {
    BrowserArea* tab = TopTab();
    if (!tab) return;
    // Goes into the dialog as the present size and comes back as the chosen one, which is applied
    // only after OK.
    SInt16 size = tab->GetFontSize();
    if (Dialog::FontSize(size, nullptr) == msg_OK) tab->SetFontSize(size);
}

// The front window's item is the checked one: choosing it leaves it in front.
AppCommandStatus WindowMenuStatus(CommandT inCommand) { return Marked(true, inCommand == cmd_AppWindowMenuFirst); }

void ObeyWindowMenu(CPPStarterApp&, CommandT inCommand, void*) {
    // A reference is enough here, unlike in ObeyCycle: one window is selected, and the list is not
    // read after that.
    const std::vector<LWindow*>& windows = LWindow::GetWindowList();
    const size_t index = size_t(inCommand - cmd_AppWindowMenuFirst);
    // The item's number is a place in the front-to-back list, so cmd_AppWindowMenuFirst + 2
    // selects the third window. The range holds more numbers than there may be windows, hence the
    // test.
    if (index < windows.size()) windows[index]->Select();
}

void ObeyPrintPreview(CPPStarterApp& inApp, CommandT, void*) {
    BrowserArea* tab = TopTab();
    // Set before the dialog opens, and set to null when there is no tab, so that a page from an
    // earlier preview does not stay behind.
    CPrintPreviewDialog::sPrintPreviewDocument = tab ? tab->GetDocument() : nullptr;
    (void)CPrintPreviewDialog::Open(&inApp);
}

AppCommandStatus PrintPreviewStatus(CommandT) {
    return {TopTab() != nullptr && !GetOnlineToolsHost().IsKioskMode(), false, 0};
}

void ObeyPageSetup(CPPStarterApp&, CommandT, void*) { Printer::SetupPage(); }

AppCommandStatus PageSetupStatus(CommandT) { return {!GetOnlineToolsHost().IsKioskMode(), false, 0}; }

// The first row that contains a command wins, so a row for commands inside a wider range has to
// stand before the row of that range. Both ends of a range belong to it. A null status function
// leaves the question to LApplication, as for the broadcasts and the commands that carry a
// parameter. A row added with ObeyToggle also needs its entries in FindToggle.
const std::vector<AppCommandRow> kRows = {
    {cmd_AppPageSetup, cmd_AppPageSetup, ObeyPageSetup, PageSetupStatus},
    {cmd_AppPrintPreview, cmd_AppPrintPreview, ObeyPrintPreview, PrintPreviewStatus},
    {cmd_About, cmd_About, ObeyAbout, Enabled},
    {cmd_AppNew, cmd_AppNew, ObeyNewWindow, Enabled},
    {cmd_AppQuit, cmd_AppQuit, ObeyQuit, Enabled},
    {cmd_AppFocusLocation, cmd_AppFocusLocation, ObeyFocusLocation, Enabled},
    {cmd_AppOffline, cmd_AppOffline, ObeyOffline, OfflineStatus},
    {cmd_AppImport, cmd_AppImport, ObeyImport, Enabled},
    {cmd_AppPrefetch, cmd_AppPrefetch, ObeyToggle, ToggleStatus},
    {cmd_AppNewTab, cmd_AppNewTab, ObeyNewTab, NewTabStatus},
    {cmd_AppSaveAllWindows, cmd_AppSaveAllWindows, ObeyToggle, ToggleStatus},
    {cmd_AppSaveSession, cmd_AppSaveSession, ObeySaveSession, HasBrowserStatus},
    {cmd_AppHome, cmd_AppSearch, ObeyHomeOrSearch, HomeOrSearchStatus},
    {cmd_AppNavigationToolbar, cmd_AppNavigationToolbar, ObeyNavigationToolbar, NavigationToolbarStatus},
    {cmd_AppLocationToolbar, cmd_AppLocationToolbar, ObeyToggle, ToggleStatus},
    {cmd_AppShowImages, cmd_AppSiteSettings, ObeyToggle, ToggleStatus},
    {cmd_AppWatchFiles, cmd_AppWatchFiles, ObeyToggle, ToggleStatus},
    {cmd_AppReadAloud, cmd_AppStopReading, ObeyReadAloud, ReadAloudStatus},
    {cmd_AppFavoritesToolbar, cmd_AppLinksToolbar, ObeyToggle, ToggleStatus},
    {cmd_AppRunScripts, cmd_AppRunScripts, ObeyRunScripts, RunScriptsStatus},
    {cmd_AppStatusBar, cmd_AppStatusBar, ObeyToggle, ToggleStatus},
    {cmd_AppArrangeCascade, cmd_AppArrangeCascade, ObeyArrange, TwoBrowsersStatus},
    {cmd_AppArrangeSideBySide, cmd_AppArrangeStacked, ObeyArrange, TwoBrowsersStatus},
    {cmd_AppCycleWindows, cmd_AppCycleWindows, ObeyCycle, TwoWindowsStatus},
    {cmd_AppMinimizeWindow, cmd_AppMinimizeAllWindows, ObeyMinimize, MinimizeStatus},
    {cmd_AppNewMessage, cmd_AppNewMessage, ObeyNewMessage, Enabled},
    {cmd_AppSendPage, cmd_AppSendPage, ObeySendPage, BrowserOpenStatus},
    {cmd_AppDownloadAddress, cmd_AppDownloadAddress, ObeyDownloadAddress, Enabled},
    {cmd_AppDownloadURLText, cmd_AppDownloadURLText, ObeyDownloadAddress, nullptr},
    {cmd_AppCycleWindowsBack, cmd_AppCycleWindowsBack, ObeyCycle, TwoWindowsStatus},
    {cmd_AppToolbarColorFirst, cmd_AppToolbarColorLast, ObeyToolbarColor, ToolbarColorStatus},
    {cmd_AppIdentityFirst, cmd_AppIdentityCustom, ObeyIdentity, IdentityStatus},
    {cmd_AppSmallerText, cmd_AppTextSizeLast, ObeyTextSize, TextSizeStatus},  // after the rows within
    {cmd_AppEncodingFirst, cmd_AppEncodingLast, ObeyEncoding, EncodingStatus},
    {cmd_AppHelpFirst, cmd_AppHelpLast, ObeyHelp, HelpStatus},
    {cmd_AppDefaultStyleSheetFirst, cmd_AppDefaultStyleSheetLast, ObeyUserStyleSheet, UserStyleSheetStatus},
    {cmd_AppAlternateStyleSheetFirst, cmd_AppAlternateStyleSheetLast, ObeyAlternateStyleSheet,
     AlternateStyleSheetStatus},
    {cmd_AppScriptsChanged, cmd_AppScriptsChanged, ObeyBroadcast, nullptr},
    {cmd_StandardTextSize, cmd_StandardTextSize, ObeyBroadcast, nullptr},
    {cmd_AppOpenBlock, cmd_AppOpenBlockText, ObeyOpen, nullptr},
    {cmd_AppOpenCURL, cmd_AppOpenTextHere, ObeyOpen, nullptr},
    {cmd_AppWindowMenuFirst, cmd_AppWindowMenuLast, ObeyWindowMenu, WindowMenuStatus},
    {cmd_AppShowHistory, cmd_AppShowHistory, ObeyListWindow, Enabled},
    {cmd_AppExportHistory, cmd_AppExportHistory, ObeyExportHistory, HistoryStatus},
    {cmd_AppShowBookmarks, cmd_AppShowBookmarks, ObeyListWindow, Enabled},
    {cmd_AppShowCookies, cmd_AppShowCookies, ObeyListWindow, Enabled},
    {cmd_AppShowSiteSettings, cmd_AppShowSiteSettings, ObeyListWindow, Enabled},
    {cmd_AppShowDownloads, cmd_AppShowDownloads, ObeyListWindow, Enabled},
    {cmd_AppShowFormData, cmd_AppShowFormData, ObeyListWindow, Enabled},
    {cmd_AppShowCertificates, cmd_AppShowCertificates, ObeyListWindow, Enabled},
    {cmd_AppPreferences, cmd_AppPreferences, ObeyPreferences, Enabled},
    {cmd_AppFind, cmd_AppFindAgain, ObeyFind, FindStatus},
    {cmd_AppTextSizeDialog, cmd_AppTextSizeDialog, ObeyTextSizeDialog, HasPageStatus},
    {cmd_AppKioskMode, cmd_AppKioskMode, ObeyKioskMode, Enabled},
    {cmd_AppShowErrors, cmd_AppShowErrors, ObeyShowErrors, ShowErrorsStatus},
    {cmd_AppScriptConsole, cmd_AppScriptConsole, ObeyScriptConsole, Enabled},
    {cmd_AppScriptDebugger, cmd_AppScriptDebugger, ObeyScriptDebugger, ScriptDebuggerStatus},
    {cmd_AppFillInForms, cmd_AppSaveForms, ObeyPageForms, HasPageStatus},
    {cmd_AppShowPageFiles, cmd_AppShowPageFiles, ObeyPageFiles, HasPageStatus},
    {cmd_AppLinkList, cmd_AppLinkList, ObeyLinkList, HasPageStatus},
    {cmd_AppCacheContents, cmd_AppCacheContents, ObeyCacheContents, Enabled},
    {cmd_AppLoadImages, cmd_AppLoadImages, ObeyPagePictures, PagePicturesStatus},
    {cmd_AppStartAnimations, cmd_AppStopAnimations, ObeyPagePictures, PagePicturesStatus},
    {cmd_AppSessionRecording, cmd_AppSessionRecording, ObeySessionRecording, SessionRecordingStatus},
    {cmd_AppViewSource, cmd_AppViewSource, ObeyViewSource, HasPageStatus},
    {cmd_AppBookmarkPage, cmd_AppBookmarkPage, ObeyBookmarkPage, HasBrowserStatus},
    {cmd_AppBookmarkPageAsked, cmd_AppBookmarkPageAsked, ObeyBookmarkPage, HasBrowserStatus},
    {cmd_AppBookmarkAllTabs, cmd_AppBookmarkAllTabs, ObeyBookmarkAllTabs, HasTabsStatus},
    {cmd_AppCheckBookmarks, cmd_AppCheckBookmarks, ObeyBookmarkChecks, BookmarkChecksStatus},
    {cmd_AppStopBookmarkChecks, cmd_AppStopBookmarkChecks, ObeyBookmarkChecks, BookmarkChecksStatus},
    {cmd_AppImportBookmarks, cmd_AppImportBookmarks, ObeyImportBookmarks, Enabled},
    {kFirstBookmarkCommand, kLastBookmarkCommand, ObeyStoreMenu, Enabled},
    {kFirstHistoryCommand, kLastHistoryCommand, ObeyStoreMenu, Enabled},
    {kFirstHistoryDay, kLastHistoryDay, ObeyStoreMenu, Enabled},
    {cmd_RefreshToolbarIcons, cmd_RefreshFavorites, ObeyBroadcast, nullptr},
};

}  // namespace

// Null means that the application has no row for the command, and both callers then ask
// LApplication. The pointer stays good because the table does not change.
const AppCommandRow* FindAppCommand(CommandT inCommand) {
    for (const AppCommandRow& row : kRows)
        if (inCommand >= row.first && inCommand <= row.last) return &row;
    return nullptr;
}

// --- The application's side ---

bool CPPStarterApp::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (const AppCommandRow* row = FindAppCommand(inCommand)) {
        // The command counts as handled once a row was found, even if the handler found no window
        // or page to work on, so LApplication does not see it.
        row->obey(*this, inCommand, ioParam);
        return true;
    }
    return LApplication::ObeyCommand(inCommand, ioParam);
}

bool CPPStarterApp::HandleKeyPress(const EventRecord& inKeyEvent) {
    // The low byte of a key event's message is the character; the bits above it hold the key code.
    const char key = char(inKeyEvent.message & charCodeMask);
    // Both cases of the letter are accepted, as Shift and Caps Lock change which one arrives. This
    // is tested before the base class, so a running script can be broken off by key.
    if ((inKeyEvent.modifiers & cmdKey) && (inKeyEvent.modifiers & shiftKey) && (key == 'J' || key == 'j')) {
        ScriptBridge::AbortScriptExecution();
        return true;
    }
    // Ctrl-K enters kiosk mode where the kiosk setting gives it the key, and leaves it (with
    // the password) while it is on.
    if ((inKeyEvent.modifiers & cmdKey) && !(inKeyEvent.modifiers & shiftKey) && (key == 'K' || key == 'k') &&
        (Preferences::sKioskShortcut || GetOnlineToolsHost().IsKioskMode())) {
        // Command with Shift and K is kept out by the test above and goes on to the base class.
        KioskMode::GoKioskMode();
        return true;
    }
    return LApplication::HandleKeyPress(inKeyEvent);
}

void CPPStarterApp::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                      Str255 outName) {
    const AppCommandRow* row = FindAppCommand(inCommand);
    // outName is left untouched for the commands answered here, so their items keep the names they
    // have.
    if (row && row->status) {
        const AppCommandStatus status = row->status(inCommand);
        outEnabled = status.enabled;
        outUsesMark = status.usesMark;
        outMark = status.mark;
        return;
    }
    LApplication::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

void CPPStarterApp::SendMessage(CommandT inMessage) {
    static bool sending = false;
    // A message sent by a window while it handles one is dropped, not queued, which stops two
    // windows from setting each other off without end. The flag is cleared at the bottom alone, so
    // a return added to the loop would silence every later message.
    if (sending) return;
    sending = true;
    // These messages concern pages and toolbars, so windows of other kinds are passed over; a
    // message not listed here goes to every window.
    const bool browsersOnly = inMessage == cmd_AppScriptsChanged || inMessage == cmd_StandardTextSize ||
                              inMessage == cmd_RefreshToolbarIcons || inMessage == cmd_ToolbarsChanged ||
                              inMessage == cmd_RefreshFavorites || inMessage == cmd_OnlineChanged;
    // A window may close while it handles the message: the list is copied, and each window is
    // looked for again before it is told.
    const std::vector<LWindow*> windows = LWindow::GetWindowList();
    for (LWindow* window : windows) {
        // Fetched afresh for each window, since the one before may have closed others. The pointer
        // is only compared until it has been found, and the pane id is read after that.
        const std::vector<LWindow*>& now = LWindow::GetWindowList();
        if (std::find(now.begin(), now.end(), window) == now.end()) continue;
        if (browsersOnly && window->GetPaneID() != BrowserWindow::kWindowID) continue;
        // The parameter the windows receive is the top commander, not one handed in by the sender.
        window->ObeyCommand(inMessage, GetTopCommander());
    }
    sending = false;
}

void CPPStarterApp::OpenURL(const char* inURL, bool inIgnoreModifiers) {
    bool newWin = false, inBack = false, asTab = false;
    // The three values stay false when modifiers are ignored, so Open is then asked for neither a
    // new window nor a tab nor the background.
    if (!inIgnoreModifiers) WindowTools::GetDestination(WindowTools::kCurrentModifiers, newWin, inBack, asTab);
    if (!inURL || !*inURL) return;
    CURL url(inURL);
    BrowserWindow* window = BrowserWindow::Open(url, nullptr, nullptr, newWin, asTab, inBack, nullptr, nullptr);
    // While a file dialog or a modal window is up, the page loads without its window being brought
    // in front of it.
    if (window && !sNavServicesOpen && !WindowTools::TopWindowIsModal()) window->Select();
}

LCommander* CPPStarterApp::MakeNewDocument() {
    // The home page is used only for the setting 1 and only if one is set; otherwise the window
    // starts blank. The null test also keeps a null pointer from being handed to CURL.
    const bool home = Preferences::sNewBrowserHome == 1 && Preferences::HomePage();
    const CURL url(home ? Preferences::HomePage() : "about:blank");
    return BrowserWindow::Open(url, nullptr, nullptr, true, Preferences::sTabsInsteadWindows != 0, false, nullptr,
                               nullptr);
}
