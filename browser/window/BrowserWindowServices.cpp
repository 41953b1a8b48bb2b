#include "browser/window/BrowserWindow.h"

// The services pages ask of the program, answered by the browser windows.

#include <algorithm>
#include <cstring>

#include "browser/dialogs/Dialog.h"
#include "browser/fields/CSourceWindow.h"
#include "browser/page/BrowserArea.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HistoryDocument.h"
#include "platform/text/UTF.h"
#include "prefs/GlobalFilterManager.h"
#include "prefs/Kiosk.h"
#include "userdata/history/GlobalHistory.h"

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
        return BrowserWindow::Open(url, referrer, archive, newWindow, chooseTab, background, nullptr, nullptr) !=
               nullptr;
    }
    bool OpenWindowWithTabs(const std::vector<std::string>& urls) override {
        if (urls.empty()) return false;
        BrowserWindow* window =
            BrowserWindow::Open(CURL(urls.front().c_str()), nullptr, nullptr, true, false, false, nullptr, nullptr);
        if (window == nullptr) return false;
        for (size_t i = 1; i < urls.size(); ++i) {
            const CURL url(urls[i].c_str());
            // Behind the first, which stays in front; where tabs are off, a window each.
            if (BrowserArea* tab = window->CreateTab(-1, true))
                tab->Open(url);
            else
                (void)BrowserWindow::Open(url, nullptr, nullptr, true, false, true, nullptr, nullptr);
        }
        return true;
    }
    Zeph* OpenWindowForPage(Document* requester, const char* url, const UniChar* target, const char* features,
                            bool force) override {
        return BrowserWindow::Open(requester, url, target, features, force);
    }
    bool MayOpenPopupForPage(Document* requester, const char* url) override {
        return BrowserWindow::MayOpenPopup(requester, url, false);
    }
};

BrowserWindowServices sServices;

}  // namespace

void InstallBrowserWindowServices(bool inInstall) { SetDocumentServices(inInstall ? &sServices : nullptr); }
