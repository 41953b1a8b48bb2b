#pragma once

// The download manager's shared state, for its own files only (net/dlm).

#include <string>
#include <vector>

#include "platform/toolbox/Types.h"

struct DLItem;
class LBroadcaster;

namespace DownloadManagerState {

std::vector<DLItem*>& Items();
// The window listens here: 4219 row removed, 4220 row inserted, 4221 everything, 4223 a row.
LBroadcaster& Notifier();
void Announce(MessageT inMessage, SInt16 inRow);
void AnnounceRow(DLItem* inItem);
// A text of string list 133 (the loading texts) or 136 (the download texts).
std::string LoadText(SInt16 inIndex);
std::string DownloadText(SInt16 inIndex);

}  // namespace DownloadManagerState

// Texts of string list 133 the download manager shows.
enum : SInt16 {
    kDLTextWaiting = 11,
    kDLTextFinished = 12,
    kDLTextDownloading = 26,
    kDLTextCannotCreate = 32,
    kDLTextRefused = 35,
    kDLTextFailed = 36,
    kDLTextKB = 37,
    kDLTextBytes = 38,
    kDLTextKBps = 39,
    kDLTextBytesps = 40,
    kDLTextStalled = 41,
    kDLTextStopped = 44,
};
