// Requests handed over by later starts of the program on the same profile.

#include "app/shell/AppInstance.h"
#include "browser/window/BrowserWindow.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LPeriodical.h"
#include "platform/services/InstanceChannel.h"

void CPPStarterApp::ListenForLaterStarts(std::unique_ptr<InstanceChannel> inChannel) {
    mInstancePoller.reset();
    if (inChannel) mInstancePoller = std::make_unique<InstancePoller>(*this, std::move(inChannel));
}

void CPPStarterApp::OpenRequest(const std::vector<std::string>& inWords) {
    // "file PATH" or "url URL"; nothing else asks for a new window.
    if (inWords.size() == 2 && inWords[0] == "file") {
        OpenDocument(FSSpec(inWords[1]));
    } else if (inWords.size() == 2 && inWords[0] == "url") {
        // A link from another program goes where the settings say: 0 the front window, 2 a new
        // tab (a window when tabs are off), else a new window.
        const CURL url(inWords[1].c_str());
        BrowserWindow* front = BrowserWindow::GetTopBrowser();
        BrowserWindow* shown = nullptr;
        if (Preferences::sGURLOpensWindow == 0 && front != nullptr) {
            front->Open(url, "", nullptr, nullptr);
            shown = front;
        } else if (Preferences::sGURLOpensWindow == 2 && Preferences::sUseTabs != 0) {
            shown = BrowserWindow::Open(url, nullptr, nullptr, true, Preferences::sTabsInsteadWindows == 0, false,
                                        nullptr, nullptr);
        } else {
            shown = BrowserWindow::Open(url, nullptr, nullptr, true, Preferences::sTabsInsteadWindows != 0, false,
                                        nullptr, nullptr);
        }
        if (shown != nullptr) shown->Select();
    } else if (inWords.empty()) {
        MakeNewDocument();
    }
}
