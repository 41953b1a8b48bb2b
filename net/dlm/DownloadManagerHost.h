#pragma once

// What the download manager asks of the parts above it: its window, its dialogs, the
// "download finished" notification. The application installs the real host; without one
// nothing is shown, every question is answered Cancel and nothing runs by itself.

#include <vector>

#include "platform/toolbox/Types.h"

// What the list's broadcaster (GlobalDownloadManager::GetNotifier) tells the window; the data
// is the row (the list windows' row record: no parent, the 1-based row; 0 for all).
struct DLNotifyRowRecord {
    void* parent = nullptr;
    SInt32 row = 0;
};
enum : MessageT {
    kDLNotifyRemoved = 4219,
    kDLNotifyInserted = 4220,
    kDLNotifyReload = 4221,
    kDLNotifyRow = 4223,
};

// The dialogs the download manager asks.
enum : SInt16 {
    kDLAskStartOffline = 140,  // start pending downloads and go online?
    kDLAskProperties = 141,
    kDLAskGoOnline = 143,       // go online to start the selected downloads?
    kDLAskRemoveRunning = 165,  // remove a running download?
    kDLAskStartPending = 175,   // start pending downloads?
    kDLAskQuit = 176,           // downloads run: quit anyway (and stop them)?
    kDLAnswerOK = 900,
    kDLAnswerCancel = 901,
};

class DownloadManagerHost {
public:
    virtual ~DownloadManagerHost();

    // The download window (139): shown or brought to the front, closed, whether it is open.
    virtual void OpenWindow();
    virtual void CloseWindow();
    virtual bool IsWindowOpen();
    // A notification of the list (4219 removed, 4220 inserted, 4221 everything, 4223 a row)
    // reaches the window through GlobalDownloadManager's broadcaster; these refresh its panel
    // and its check boxes.
    virtual void RefreshStatusPanel();
    virtual void SetCheckboxValue(SInt16 inRow, bool inValue);
    virtual void ScrollToRow(SInt16 inRow);
    // A dialog that edits the list (141, 165, 221) is the front window.
    virtual bool IsListDialogInFront();
    // The properties dialog for the rows; true on OK or start.
    virtual bool EditProperties(const std::vector<SInt16>& inRows);
    // A modal dialog by number (140, 143, 165, 175); 900 OK, 901 Cancel.
    virtual SInt16 Ask(SInt16 inDialogID);
    virtual void DownloadFinished(const char* inURL);
};

DownloadManagerHost& GetDownloadManagerHost();
// Installs a host (null puts back the default); the caller keeps ownership.
void SetDownloadManagerHost(DownloadManagerHost* inHost);
