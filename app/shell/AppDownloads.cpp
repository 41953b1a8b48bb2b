/*
 * Answers the download manager by looking the list window up by its ID whenever it is needed, so
 * no window pointer is kept, and by running dialogs for its questions. A finished download takes
 * two steps: DownloadFinished queues the URL in mFinished and starts idling, then SpendTime
 * empties the queue and sends the notifications. The constructor registers the object as the host
 * and the destructor withdraws it.
 */
#include "app/shell/AppDownloads.h"

#include "browser/dialogs/Dialog.h"
#include "platform/views/LWindow.h"
#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/DownloadWindow.h"

AppDownloadManagerHost::AppDownloadManagerHost() { SetDownloadManagerHost(this); }

AppDownloadManagerHost::~AppDownloadManagerHost() { SetDownloadManagerHost(nullptr); }

void AppDownloadManagerHost::OpenWindow() { CListWindow::Open(kDownloadWindowID); }

void AppDownloadManagerHost::CloseWindow() {
    if (CListWindow* window = CListWindow::FindWindow(kDownloadWindowID, nullptr)) window->DoClose();
}

bool AppDownloadManagerHost::IsWindowOpen() { return CListWindow::FindWindow(kDownloadWindowID, nullptr) != nullptr; }

void AppDownloadManagerHost::RefreshStatusPanel() { CListWindow::UpdateStatus(kDownloadWindowID); }

void AppDownloadManagerHost::SetCheckboxValue(SInt16 inRow, bool inValue) {
    if (CListWindow* window = CListWindow::FindWindow(kDownloadWindowID, nullptr))
        if (CListData* data = window->GetListData()) data->SetCheckboxValue(nullptr, inRow, inValue);
}

bool AppDownloadManagerHost::IsListDialogInFront() {
    LWindow* front = LWindow::GetFrontWindow();
    if (front == nullptr) return false;
    const PaneIDT id = front->GetPaneID();
    return id == kDLAskProperties || id == kDLAskRemoveRunning || id == kRemoveConfirmSheet;
}

bool AppDownloadManagerHost::EditProperties(const std::vector<SInt16>& inRows) {
    return Dialog::DLProperties(inRows) == kDLAnswerOK;
}

SInt16 AppDownloadManagerHost::Ask(SInt16 inDialogID) { return SInt16(Dialog::Do(inDialogID)); }

void AppDownloadManagerHost::DownloadFinished(const char* inURL) {
    if (inURL == nullptr || *inURL == 0) return;
    mFinished.emplace_back(inURL);
    StartIdling();
}

void AppDownloadManagerHost::SpendTime(const EventRecord&) {
    std::vector<std::string> finished;
    finished.swap(mFinished);
    // Idling stops before the notifications go out, so a URL that arrives while they are sent
    // lands in the emptied mFinished and starts it again; stopping afterwards could leave it
    // waiting.
    StopIdling();
    for (const std::string& url : finished) Notify::DownloadFinished(url.c_str());
}
