#include "prefs/window/KioskMode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/KioskDialogs.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "document/controller/Document.h"
#include "foundation/OnlineTools.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "net/load/LoadServices.h"
#include "net/store/Cookie.h"
#include "net/store/GlobalCache.h"
#include "net/store/WWWAuth.h"
#include "net/url/CURL.h"
#include "platform/framework/CommandStatusFilter.h"
#include "platform/framework/LCommander.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LWindow.h"
#include "platform/views/UCursor.h"
#include "prefs/Kiosk.h"
#include "userdata/history/GlobalHistory.h"

std::unique_ptr<KioskIdler> KioskMode::sIdler;

namespace {

constexpr SInt16 kWrongPasswordAlert = 182;
constexpr MessageT kLeaveAndQuit = 10;
constexpr CommandT kQuit = 10, kKioskToggle = 5014, kNewWindow = 1010;

constexpr SInt16 kHelperFailedError = 3;  // the network error text for a URL no program took

// The program's answers to the online tools: whether this is a kiosk, and the network error
// alert for a URL the desktop could not hand to its program (a download's thread waits while
// the main thread shows it). The URL is shown without its user name and password.
class KioskHost : public OnlineToolsHost {
public:
    bool IsKioskMode() override { return Kiosk::IsKioskMode(); }
    void ReportOpenFailure(const char* inURL) override {
        const std::string url = CURL::WithoutCredentials(inURL != nullptr ? inURL : "");
        GetLoadServices().NetError(kHelperFailedError, url.c_str(), 0);
    }
};
KioskHost sHost;

// The settings kiosk mode replaces while it is on.
struct SavedBars {
    UInt8 navigation = 0, favourites = 0, links = 0, location = 0, status = 0, keychain = 0;
} sSaved;

bool HasHomePage() { return Preferences::sKioskHome && Preferences::sKioskHomeURL && *Preferences::sKioskHomeURL; }

// The front browser window's page, else about:blank.
std::string FrontPage() {
    if (BrowserWindow* browser = BrowserWindow::GetTopBrowser())
        if (BrowserArea* area = browser->GetCurrentTab())
            if (Document* document = area->GetDocument())
                if (const char* url = document->GetDocumentURL().GetURL(); url && *url) return url;
    return "about:blank";
}

// Every window but modal ones is closed.
void CloseWindows() {
    const std::vector<LWindow*> windows = LWindow::GetWindowList();
    for (LWindow* window : windows) {
        const std::vector<LWindow*>& now = LWindow::GetWindowList();
        if (std::find(now.begin(), now.end(), window) == now.end()) continue;
        if (window->GetAttributes() & windAttr_Modal) continue;
        delete window;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------

KioskIdler::KioskIdler() {
    Kiosk::sLastActivity = Kiosk::sSessionStart = 0;
    StartIdling();
}

void KioskIdler::SpendTime(const EventRecord&) {
    const SInt64 now = GetDateTime64();
    if (Kiosk::sStillOnHome) {
        Kiosk::sLastActivity = Kiosk::sSessionStart = now;
        return;
    }
    const bool idle = Preferences::sKioskIdle && Kiosk::sLastActivity + SInt64(Preferences::sKioskIdleTime) * 60 <= now;
    const bool timeout =
        Preferences::sKioskTimeout && Kiosk::sSessionStart + SInt64(Preferences::sKioskTimeoutTime) * 60 <= now;
    if (!idle && !timeout) return;
    LWindow* front = LWindow::GetFrontWindow();
    if (!front || front->GetPaneID() != BrowserWindow::kWindowID) return;  // another window in front: later
    KioskMode::GoHome();
    Kiosk::sLastActivity = Kiosk::sSessionStart = now;
}

// ---------------------------------------------------------------------------------------

void KioskMode::Install() {
    SetOnlineToolsHost(&sHost);
    SetCommandStatusFilter(&FilterCommandStatus);
    BrowserWindow::sKioskHome = &GoHome;
}

void KioskMode::Uninstall() {
    SetOnlineToolsHost(nullptr);
    SetCommandStatusFilter(nullptr);
    BrowserWindow::sKioskHome = nullptr;
    sIdler.reset();
}

bool KioskMode::FilterCommandStatus(CommandT inCommand, bool& outEnabled) {
    if (!Kiosk::IsKioskMode()) return true;
    if ((inCommand >= 11 && inCommand <= 16) || (inCommand >= 3003 && inCommand <= 3006) || inCommand == 5010 ||
        inCommand == 5011 || inCommand == kKioskToggle)
        return true;  // the normal status check decides
    outEnabled = inCommand == kNewWindow && Preferences::sUseTabs != 0;
    return false;
}

void KioskMode::EnterKioskAtStart() { (void)Enter(nullptr, false); }

bool KioskMode::EnterKiosk(const std::string& inPassword, bool inAsk) { return Enter(&inPassword, inAsk); }

bool KioskMode::Enter(const std::string* inPassword, bool inAsk) {
    if (Kiosk::IsKioskMode()) return false;
    std::string password = inPassword ? *inPassword : std::string();
    if (inPassword && (inAsk || password.empty())) {
        Str255 typed = {0};
        const size_t length = std::min<size_t>(password.size(), 255);
        typed[0] = UInt8(length);
        std::memcpy(typed + 1, password.data(), length);
        const MessageT answer = KioskDialogs::DoKioskEnter(typed, LCommander::GetTopCommander());
        password.assign(reinterpret_cast<const char*>(typed + 1), typed[0]);
        std::memset(typed, 0, sizeof typed);
        if (answer != msg_OK) return false;
    }
    // Only the password's hash is kept (at start the one kept from before stays).
    if (inPassword && Preferences::SetKioskPassword(password.c_str()) != noErr) return false;
    std::fill(password.begin(), password.end(), '\0');
    Preferences::sKioskMode = 1;
    if (Preferences::sKioskOffline) Preferences::GoOffline(1);

    std::string start = FrontPage();
    CloseWindows();
    if (HasHomePage()) {
        sIdler = std::make_unique<KioskIdler>();
        start = Preferences::sKioskHomeURL;
    }
    Kiosk::SetKioskMode(true);
    if (Preferences::sKioskHideMouse) UCursor::Hide();  // a touch screen shows no pointer

    sSaved = SavedBars{Preferences::sToolBar, Preferences::sTBFavorites, Preferences::sTBLINK,
                       Preferences::sTBURL,   Preferences::sTBStatus,    Preferences::sUseKeychainManager};
    Preferences::sToolBar = Preferences::sKioskNavigation ? 0 : 3;
    Preferences::sTBFavorites = Preferences::sKioskFavorites;
    Preferences::sTBLINK = Preferences::sKioskStdLinks;
    Preferences::sTBURL = Preferences::sKioskLocation;
    Preferences::sTBStatus = Preferences::sKioskStatus;
    if (HasHomePage() && Preferences::sKioskRmHistoryCookies) Preferences::sUseKeychainManager = 0;

    Kiosk::sStillOnHome = false;
    if (Preferences::sKioskRoot && Preferences::sKioskRootURL && *Preferences::sKioskRootURL)
        start = Preferences::sKioskRootURL;
    Kiosk::sSessionStart = Kiosk::sLastActivity = GetDateTime64();
    (void)BrowserWindow::Open(CURL(start.c_str()), true);
    (void)Preferences::Save();
    if (Preferences::sKioskLogfile) Kiosk::OpenLog();
    if (HasHomePage()) {
        if (sIdler && Preferences::sKioskRoot && Preferences::sKioskRootURL && *Preferences::sKioskRootURL)
            sIdler->StopIdling();  // the visitor starts on the root page
        else
            GoHome();
    }
    Preferences::sPrefetch = 0;
    LCommander::SetUpdateCommandStatus(true);
    return true;
}

bool KioskMode::LeaveKiosk(const std::string& inPassword, bool inAsk) { return Leave(inPassword, inAsk, false); }

bool KioskMode::LeaveKioskQuietly(const std::string& inPassword) { return Leave(inPassword, false, true); }

bool KioskMode::Leave(const std::string& inPassword, bool inAsk, bool inQuiet) {
    if (!Kiosk::IsKioskMode()) return false;
    std::string typed = inPassword;
    MessageT answer = msg_OK;
    if (!inQuiet && (inAsk || (Preferences::HasKioskPassword() && typed.empty()))) {
        Str255 text = {0};
        answer = KioskDialogs::DoKioskLeave(text, LCommander::GetTopCommander());
        if (answer == msg_Cancel) return false;
        typed.assign(reinterpret_cast<const char*>(text + 1), text[0]);
        std::memset(text, 0, sizeof text);
    }
    const bool match = Preferences::HasKioskPassword() ? Preferences::CheckKioskPassword(typed.c_str()) : typed.empty();
    std::fill(typed.begin(), typed.end(), '\0');
    if (!match) {
        if (!inQuiet) (void)Dialog::Do(kWrongPasswordAlert);
        return false;
    }
    Kiosk::CloseLog();
    Preferences::sToolBar = sSaved.navigation;
    Preferences::sTBFavorites = sSaved.favourites;
    Preferences::sTBLINK = sSaved.links;
    Preferences::sTBURL = sSaved.location;
    Preferences::sTBStatus = sSaved.status;
    Preferences::sUseKeychainManager = sSaved.keychain;
    UCursor::Show();
    if (answer == kLeaveAndQuit) {
        // Quit now; the setting stays on, so the next start is a kiosk again.
        Kiosk::SetKioskMode(false);
        sIdler.reset();
        if (LCommander* top = LCommander::GetTopCommander()) top->ObeyCommand(kQuit, nullptr);
        return true;
    }
    Preferences::sKioskMode = 0;
    (void)Preferences::Save();
    const std::string page = FrontPage();
    CloseWindows();
    Kiosk::SetKioskMode(false);
    sIdler.reset();
    (void)BrowserWindow::Open(CURL(page.c_str()), true);
    LCommander::SetUpdateCommandStatus(true);
    return true;
}

void KioskMode::GoKioskMode() {
    if (Kiosk::IsKioskMode())
        (void)LeaveKiosk(std::string(), true);
    else
        (void)EnterKiosk(std::string(), true);
}

void KioskMode::GoHome() {
    if (!HasHomePage()) return;
    const bool wipe = Preferences::sKioskRmHistoryCookies != 0;
    if (wipe) {
        // The next visitor finds nothing of the last one: cookies (a visitor's persistent ones
        // end with the session in a kiosk), history, credentials, search keywords, the form
        // values typed for completion, the pages kept in the web cache, and every tab but the
        // first in every browser window, whose back and forward lists start afresh.
        Cookie::RemoveEndOfSessionCookies();
        GlobalHistory::RemoveAll();
        WWWAuthList::DeleteCache();
        Preferences::sSearchEngineKeywords.RemoveAll();
        Preferences::sFormStrings.RemoveAll();
        GlobalCache::ClearAll();
        for (LWindow* window : std::vector<LWindow*>(LWindow::GetWindowList())) {
            auto* browser = dynamic_cast<BrowserWindow*>(window);
            if (browser == nullptr || browser->CountTabs() == 0) continue;
            SInt32 first = 1;
            browser->ObeyCommand(cmd_KeepOnlyTab, &first);
            if (BrowserArea* tab = browser->GetTab(1)) tab->ClearHistory();
        }
    }
    // A wiped kiosk shows its home page afresh even to a visitor who never left it: what was
    // typed into its fields goes too.
    if (!Kiosk::sStillOnHome || wipe) {
        if (sIdler && Preferences::sKioskRoot) sIdler->StartIdling();
        Kiosk::sSessionStart = GetDateTime64();
        // In the front kiosk window.
        (void)BrowserWindow::Open(CURL(Preferences::sKioskHomeURL), false);
    }
    Kiosk::sStillOnHome = true;
}
