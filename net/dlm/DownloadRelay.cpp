// The relay of a download-manager request: the download's messages become updates of its
// item (the file's start, blocks, sizes, rate and end), and the end of the transfer decides
// what the item shows and whether it goes on with the next page of a site download.

#include "net/dlm/DLItem.h"
#include "net/dlm/DownloadManagerState.h"
#include "net/load/Download.h"
#include "net/load/DownloadMessages.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"

void GlobalDownloadManagerListener::ItemMessage(MessageT inMessage, void* ioParam) {
    auto* item = static_cast<DLItem*>(mRecord->item);
    if (GlobalDownloadManager::GetIndex(item) == 0) return;
    switch (inMessage) {
        case msg_DownloadStart: mFinished = false; break;
        // Each pass (the first, or another after a redirect or for credentials) starts afresh;
        // the start itself is told again when the answer's listener changes.
        case msg_DownloadNextPass: mNetworkFailed = false; break;
        case msg_DownloadBeginData: {
            mFinished = false;
            GlobalDownloadManager::SetStatus(item, DownloadManagerState::LoadText(kDLTextDownloading).c_str());
            GlobalDownloadManager::SetFileStart(item);
            if (auto* url = static_cast<CURL*>(ioParam))
                GlobalDownloadManager::SetCurrentURL(item, url->GetURLwoFragment());
            // The page of a network error is not written as the download, which has failed.
            if (mNetworkFailed) GlobalDownloadManager::SetError(item);
            mRecord->statusCode = 0;
            break;
        }
        case msg_DownloadURLChanged:
            if (auto* url = static_cast<CURL*>(ioParam)) {
                GlobalDownloadManager::SetCurrentURL(item, url->GetURLwoFragment());
                GlobalDownloadManager::Redirected(item);
            }
            break;
        case msg_DownloadData:
            if (const auto* buffer = static_cast<const DownloadBuffer*>(ioParam))
                GlobalDownloadManager::SetData(item, buffer->data, buffer->length, buffer->offset);
            break;
        case msg_DownloadStatusText:
            if (ioParam != nullptr) {
                mSavedStatus = static_cast<const char*>(ioParam);
                if (mSavedStatus.size() > 255) mSavedStatus.resize(255);
                GlobalDownloadManager::SetStatus(item, mSavedStatus.c_str());
            }
            break;
        case msg_DownloadMIMEType: GlobalDownloadManager::SetMIMEType(item, static_cast<const char*>(ioParam)); break;
        case msg_DownloadLastModified:
            if (ioParam != nullptr) item->lastModified = *static_cast<SInt64*>(ioParam);
            break;
        case msg_DownloadExpectedLength:
            if (ioParam != nullptr) GlobalDownloadManager::SetFileSize(item, *static_cast<long*>(ioParam));
            break;
        case msg_DownloadBytesDone:
            if (ioParam != nullptr) GlobalDownloadManager::SetTransmittedSize(item, *static_cast<long*>(ioParam));
            break;
        case msg_DownloadRate:
            if (ioParam != nullptr) GlobalDownloadManager::SetTimeBPS(item, *static_cast<long*>(ioParam));
            break;
        case msg_DownloadFileName:
            if (ioParam != nullptr) item->attachmentName = static_cast<const char*>(ioParam);
            break;
        case msg_DownloadResume:
            if (ioParam != nullptr)
                GlobalDownloadManager::AnswerResume(item, *static_cast<DownloadResumeQuery*>(ioParam));
            break;
        case msg_DownloadNetworkError:
            mNetworkFailed = true;
            GlobalDownloadManager::SetError(item);
            break;
        case msg_DownloadTimeLeft:
            if (ioParam != nullptr) GlobalDownloadManager::SetTimeLeft(item, *static_cast<long*>(ioParam));
            break;
        case msg_DownloadETag: item->eTag = ioParam != nullptr ? static_cast<const char*>(ioParam) : ""; break;
        case msg_DownloadStatusCode:
            if (ioParam != nullptr) mRecord->statusCode = UInt16(*static_cast<long*>(ioParam));
            break;
        case msg_DownloadEndData:
        case msg_DownloadGone: EndItemTransfer(inMessage == msg_DownloadGone); break;
        default: break;
    }
}

void GlobalDownloadManagerListener::EndItemTransfer(bool inFromGone) {
    if (mFinished) {
        if (inFromGone) {
            // The download is gone without (another) end of data: the record ends with it.
            DownloadOptions* record = mRecord;
            record->download = nullptr;
            mStarter->Stop(record, nullptr);
        }
        return;
    }
    mFinished = true;
    DownloadOptions* record = mRecord;
    auto* item = static_cast<DLItem*>(record->item);
    if (inFromGone) record->download = nullptr;
    const UInt16 status = record->statusCode == 0 ? 200 : record->statusCode;
    item->statusCode = kDLStatusDone;
    const bool success = status >= 200 && status <= 299 && !item->error;
    if (!success) {
        const bool failedHere = item->error && !item->statusText.empty() &&
                                item->statusText == DownloadManagerState::LoadText(kDLTextCannotCreate);
        GlobalDownloadManager::SetFileFinished(item, false);
        item->currentURL.clear();
        item->statusCode = kDLStatusStopped;
        if (!failedHere)
            item->statusText =
                !mSavedStatus.empty() && status >= 300 ? mSavedStatus : DownloadManagerState::LoadText(kDLTextFailed);
        mSavedStatus.clear();
    } else {
        GlobalDownloadManager::SetFileFinished(item, true);
        const SInt64 size = item->transmitted;
        std::string text = DownloadManagerState::LoadText(kDLTextFinished) + " (";
        text += size < 10241 ? std::to_string(size) + DownloadManagerState::LoadText(kDLTextBytes)
                             : std::to_string(size / 1024) + DownloadManagerState::LoadText(kDLTextKB);
        item->statusText = text + ")";
        item->transferredTotal += size;
        item->marked = 0;
    }
    GlobalDownloadManager::MarkDirty();
    DownloadManagerState::AnnounceRow(item);
    // The record is not the relay's any more: whatever comes now of the download is not heard.
    mRecord = nullptr;
    bool keep = true;
    if (success) {
        keep = GlobalDownloadManager::PostProcess(item);
        if (keep) GlobalDownloadManager::Close(false);
    } else if (GlobalDownloadManager::LinkedPagesPending(item)) {
        keep = GlobalDownloadManager::PostProcess(item);
    }
    // A removed item stopped its records already (and this relay with them).
    if (!keep) return;
    if (!inFromGone && record->download != nullptr) {
        // The download still runs to its end: it is not aborted, only no longer listened to.
        record->download->RemoveListener(this);
        record->download = nullptr;
    }
    mStarter->Stop(record, nullptr);
}
