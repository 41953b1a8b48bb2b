// Requests handed over by later starts of the program on the same profile.

#include "app/shell/AppInstance.h"
#include "browser/window/BrowserWindow.h"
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
        if (BrowserWindow* window = BrowserWindow::Open(CURL(inWords[1].c_str()), true)) window->Select();
    } else if (inWords.empty()) {
        MakeNewDocument();
    }
}
