/*
 * Loads one file for a document through the global download manager and gathers its body in
 * memory. Start places the request with this object as listener; the download's messages then pass
 * through ListenToMessage to Handle, which stores the data, answers questions from the document
 * and ends the load. Once the finished flag is set later messages are dropped, so each ending sets
 * it before calling anything that may talk back. A started load ends in a finished record or a
 * stopped message, not both.
 */
#include "net/load/ExternalFileLoader.h"

#include "foundation/CHandleStream.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "net/load/DownloadMessages.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "net/url/URLOnlineTools.h"
#include "platform/files/FSSpec.h"

ExternalFileLoader::ExternalFileLoader(ExternalFileDocument* inDocument, const char* inURL, const char* inReferer,
                                       long inIndex, bool inHeadOnly, bool inAsynchronous, const char* inCharset)
    : mDocument(inDocument), mIndex(inIndex) {
    AddListener(inDocument);
    mURL = inURL != nullptr ? inURL : "";
    mReferer = inReferer != nullptr ? inReferer : "";
    // The caller's charset wins over the document's; one reported by the download later replaces
    // either.
    const char* charset = inCharset != nullptr ? inCharset : inDocument->GetCharset();
    mCharset = charset != nullptr ? charset : "";
    if (inHeadOnly) mFlags |= kHeadOnly;
    if (inAsynchronous) mFlags |= kAsynchronous;
}

// A loader deleted in mid-load takes its request back from the manager here.
ExternalFileLoader::~ExternalFileLoader() { Stop(); }

void ExternalFileLoader::Start() {
    if (IsRunning()) return;
    // Set before the request is placed, because a synchronous Add runs the load to its end before
    // it returns.
    mFlags |= kRunning;
    const char* referer = mReferer.empty() ? nullptr : mReferer.c_str();
    bool placed = false;
    if (mFlags & kHeadOnly) {
        placed = GlobalDownloadManager::GetHead(mURL.c_str(), referer, this, mDocument->GetWebArchive());
    } else {
        // A cached sheet or script is checked with its server by the rules pages follow (the
        // cache says when an entry is due, a reload always asks); offline the copy serves.
        const bool preferCache = Preferences::sOfflineMode != 0;
        CURL url(mURL.c_str());
        // The document goes along as second listener, so a stop for the document finds this
        // request too.
        placed =
            GlobalDownloadManager::Add(url, referer, this, mDocument->GetWebArchive(), mDocument->IsReloading() ? 1 : 0,
                                       true, false, mDocument, preferCache, true, (mFlags & kAsynchronous) != 0);
        // A synchronous request has ended when Add returns; that is no refusal.
        placed = placed || (mFlags & kAsynchronous) == 0;
    }
    BroadcastMessage(msg_ExternalFilePlaced, nullptr);
    if (!placed) Stop();
}

void ExternalFileLoader::Stop() {
    if (!IsRunning()) return;
    // Both flags change before the manager is called: a nested Stop returns at once, and what the
    // ending download still sends is ignored.
    mFlags &= UInt8(~kRunning);
    if (!IsFinished()) {
        mFlags |= kFinished;
        GlobalDownloadManager::Stop(this);
    }
    BroadcastMessage(msg_ExternalFileStopped, nullptr);
}

void ExternalFileLoader::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (IsFinished()) return;
    // Messages that arrive while one is handled (a broadcast of ours makes the download talk)
    // are dropped.
    StopListening();
    Handle(inMessage, ioParam);
    if (!IsFinished()) StartListening();
}

void ExternalFileLoader::FinishTooLarge() {
    mData.reset();
    mFlags |= kNetworkError | kTooLarge | kFinished;
    mFlags &= UInt8(~kRunning);
    GlobalDownloadManager::Stop(this);
    ExternalFileFinished finished;
    finished.url = mURL.c_str();
    finished.index = mIndex;
    finished.failed = true;
    finished.tooLarge = true;
    BroadcastMessage(msg_ExternalFileFinished, &finished);
}

void ExternalFileLoader::Handle(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case msg_DownloadGone:
        case msg_DownloadEndData: {
            mFlags |= kFinished;
            // Whichever of the two messages comes first settles the result. On a non-zero value
            // Stop finds the finished flag set, so it leaves the manager alone and only
            // broadcasts.
            if (*static_cast<long*>(ioParam) != 0) {
                Stop();
                break;
            }
            mFlags &= UInt8(~kRunning);
            ExternalFileFinished finished;
            finished.url = mURL.c_str();
            finished.contentType = mContentType.empty() ? nullptr : mContentType.c_str();
            finished.charset = mCharset.empty() ? nullptr : mCharset.c_str();
            finished.data = mData.get();
            finished.index = mIndex;
            // A head request has no body, so missing data fails only a full load.
            finished.failed = (mFlags & kNetworkError) != 0 || ((mFlags & kHeadOnly) == 0 && mData == nullptr);
            BroadcastMessage(msg_ExternalFileFinished, &finished);
            break;
        }
        case msg_DownloadData:
            if ((mFlags & kNetworkError) == 0) {
                const auto* buffer = static_cast<const DownloadBuffer*>(ioParam);
                // The limit of 33554432 bytes may be reached exactly: offset 33554000 with length
                // 432 passes, while length 433 ends the load before the block is stored.
                if (buffer->offset + buffer->length > kMaxBytes) {
                    FinishTooLarge();
                    break;
                }
                if (mData == nullptr) mData = std::make_unique<CHandleStream>();
                mData->SetMarker(buffer->offset, streamFrom_Start);
                if (mData->GetMarker() != buffer->offset) {  // a gap: fill it, so the block lands at its offset
                    mData->SetLength(buffer->offset);
                    mData->SetMarker(buffer->offset, streamFrom_Start);
                }
                mData->WriteData(buffer->data, buffer->length);
            }
            break;
        case msg_DownloadStatusText: BroadcastMessage(msg_DownloadStatusText, ioParam); break;
        case msg_DownloadMIMEType: mContentType = ioParam != nullptr ? static_cast<const char*>(ioParam) : ""; break;
        case msg_DownloadCharset:
            if (ioParam != nullptr) mCharset = static_cast<const char*>(ioParam);
            break;
        case msg_DownloadExpectedLength: mExpectedLength = *static_cast<long*>(ioParam); break;
        case msg_DownloadRate: {
            Str255 text;
            CreateStringFileBytesPerSecond(mURL.c_str(), *static_cast<long*>(ioParam),
                                           mData != nullptr ? long(mData->GetLength()) : 0, mExpectedLength, text);
            // The text is a Pascal string: text[0] holds the length and the characters follow. The
            // copy supplies the terminating null that listeners expect.
            std::string status(reinterpret_cast<const char*>(text + 1), text[0]);
            BroadcastMessage(msg_DownloadStatusText, status.data());
            break;
        }
        case msg_DownloadNetworkError:
            // The partial body is dropped and the flag keeps later blocks out; the load itself
            // goes on until its end message.
            mData.reset();
            mFlags |= kNetworkError;
            break;
        case msg_DownloadAskerURL: *static_cast<const char**>(ioParam) = mDocument->GetReferer(); break;
        case msg_DownloadSessionID: *static_cast<long*>(ioParam) = mDocument->GetSessionID(); break;
        // Whoever reads this must cast it back to ExternalFileDocument, the type it had when it
        // became void.
        case msg_DownloadAskingDocument: *static_cast<void**>(ioParam) = mDocument; break;
        default: break;
    }
}
