#pragma once

// The download manager's host in the running program: its window is the download list
// window, its questions are the program's dialogs, "download finished" is a desktop
// notification. What a download thread tells (a finished download) waits for the main thread.

#include <string>
#include <vector>

#include "net/dlm/DownloadManagerHost.h"
#include "platform/framework/LPeriodical.h"

class AppDownloadManagerHost final : public DownloadManagerHost, public LPeriodical {
public:
    AppDownloadManagerHost();
    ~AppDownloadManagerHost() override;

    void OpenWindow() override;
    void CloseWindow() override;
    bool IsWindowOpen() override;
    void RefreshStatusPanel() override;
    void SetCheckboxValue(SInt16 inRow, bool inValue) override;
    bool IsListDialogInFront() override;
    bool EditProperties(const std::vector<SInt16>& inRows) override;
    SInt16 Ask(SInt16 inDialogID) override;
    void DownloadFinished(const char* inURL) override;

    void SpendTime(const EventRecord& inMacEvent) override;

private:
    std::vector<std::string> mFinished;  // URLs to tell about on the main thread
};
