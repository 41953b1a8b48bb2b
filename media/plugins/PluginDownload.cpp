#include "media/plugins/PluginDownload.h"

#include <algorithm>
#include <chrono>

#include "document/controller/Document.h"
#include "document/controller/DocumentMessages.h"
#include "media/plugins/PluginHandler.h"
#include "media/plugins/PluginInterface.h"
#include "media/plugins/PluginObject.h"
#include "net/load/Download.h"
#include "net/load/DownloadMessages.h"
#include "net/load/GlobalDownloadManager.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/services/HelperProcess.h"

std::vector<PluginDownload*> PluginDownload::sDownloads;
uint32_t PluginDownload::sNextID = 1;

namespace {

// Content handed over as a file is copied to a temporary file only below this size.
constexpr size_t kMaxFileCopy = 5000000;
// One idle call delivers for at most this long, so that a fast stream keeps up with the
// network without holding the page's events back.
constexpr auto kDeliveryTime = std::chrono::milliseconds(20);
// The most one write hands over: the size of the block shared with the plug-in host.
constexpr size_t kBlockSize = 4 << 20;
constexpr size_t kMinBlockSize = 64 << 10;

std::vector<FSSpec> sTempFiles;

}  // namespace

PluginDownload::PluginDownload(PluginObject* inInstance) : mID(sNextID++), mInstance(inInstance) {
    sDownloads.push_back(this);
}

PluginDownload::~PluginDownload() {
    std::erase(sDownloads, this);
    mFinished = true;
    StopIdling();
    PluginHandler* module = mInstance->GetModule();
    if (mNotifies) {
        mNotifies = false;
        module->URLNotify(mInstance, mURLText.c_str(), NPRES_USER_BREAK, mNotify);
    } else if (mHasData && mStreamType != NP_SEEK) {
        module->DestroyStream(mInstance, mID, NPRES_USER_BREAK);
    }
    if (mListening) GlobalDownloadManager::Stop(this);
}

PluginDownload* PluginDownload::Find(uint32_t inID, const PluginObject* inInstance) {
    for (PluginDownload* stream : sDownloads)
        if (stream->mID == inID && stream->mInstance == inInstance) return stream;
    return nullptr;
}

void PluginDownload::ForgetEnded(const PluginObject* inInstance) {
    for (size_t at = sDownloads.size(); at-- > 0;) {
        PluginDownload* stream = sDownloads[at];
        if (stream->mInstance == inInstance && stream->mDestroyed) delete stream;
        at = std::min(at, sDownloads.size());
    }
}

void PluginDownload::Finalize() {
    for (const FSSpec& file : sTempFiles) (void)FSpDelete(&file);
    sTempFiles.clear();
}

bool PluginDownload::Start(const CURL& inURL, bool inNotifies, uint64_t inNotify, Document* inDocument,
                           Download* inDownload) {
    mNotifies = inNotifies;
    mNotify = inNotify;
    mDocument = inDocument;
    mURL = inURL;
    mURLText = mURL.GetURL() ? mURL.GetURL() : "";
    if (inDownload) {
        inDownload->AddListener(this);
        mListening = true;
        return true;
    }
    const char* referer = mDocument ? mDocument->GetURL() : nullptr;
    FSSpec* archive = mDocument ? mDocument->GetWebArchive() : nullptr;
    const SInt8 reload = mDocument && mDocument->IsReloading() ? 1 : 0;
    mListening = GlobalDownloadManager::Add(mURL, referer, this, archive, reload, true, false);
    if (mListening) return true;
    // Nothing will come: a notifying request hears of it now.
    if (mNotifies) {
        mNotifies = false;
        mInstance->GetModule()->URLNotify(mInstance, mURLText.c_str(), NPRES_NETWORK_ERR, mNotify);
    }
    return false;
}

void PluginDownload::RecordEnd(bool inSucceeded) {
    if (mFinished) return;
    mFinished = true;
    mSucceeded = inSucceeded;
    mPending |= kPendingEnd;
    StartIdling();
}

void PluginDownload::ListenToMessage(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case msg_DownloadStart: mNotFound = false; break;
        case msg_DownloadGone:
            mListening = false;
            if (mStarted && !mFinished) RecordEnd(ioParam && *static_cast<long*>(ioParam) == 0);
            // A request that ends without any data still ends the stream.
            if (!mStarted && !mFinished) RecordEnd(false);
            break;
        case msg_DownloadURLChanged:
            if (ioParam) {
                mURL = *static_cast<CURL*>(ioParam);
                mURLText = mURL.GetURL() ? mURL.GetURL() : "";
            }
            break;
        case msg_DownloadData: {
            const auto* block = static_cast<const DownloadBuffer*>(ioParam);
            if (!block || !block->data || block->length <= 0 || block->offset < 0) break;
            size_t offset = size_t(block->offset), length = size_t(block->length);
            const char* data = block->data;
            // Bytes the plug-in already had and that were let go of are not kept again.
            if (offset + length <= mBase) break;
            if (offset < mBase) {
                data += mBase - offset;
                length -= mBase - offset;
                offset = mBase;
            }
            offset -= mBase;
            try {
                if (offset == mData.size()) {
                    mData.append(data, length);
                } else {
                    if (mData.size() < offset + length) mData.resize(offset + length);
                    std::copy_n(data, length, mData.begin() + long(offset));
                }
                mHasData = true;
            } catch (const std::bad_alloc&) {
                // No memory for the data: it is lost and the stream ends as usual.
            }
            mPending |= kPendingData;
            StartIdling();
            break;
        }
        case msg_DownloadBeginData:
            mStarted = true;
            mPending |= kPendingStart;
            StartIdling();
            break;
        case msg_DownloadEndData: RecordEnd(ioParam && *static_cast<long*>(ioParam) == 0); break;
        case msg_DownloadStatusText:
            if (mDocument && ioParam) mDocument->BroadcastMessage(msg_DocumentStatusText, ioParam);
            break;
        case msg_DownloadMIMEType: mMIMEType = ioParam ? static_cast<const char*>(ioParam) : ""; break;
        case msg_DownloadLastModified:
            if (ioParam) mLastModified = uint32_t(std::clamp<SInt64>(*static_cast<SInt64*>(ioParam), 0, UINT32_MAX));
            break;
        case msg_DownloadExpectedLength:
            if (ioParam) {
                mEnd = uint32_t(std::clamp<long>(*static_cast<long*>(ioParam), 0, long(UINT32_MAX)));
                // Room for the whole body at once spares copying it at every growth.
                try {
                    if (mEnd > mData.size()) mData.reserve(mEnd);
                } catch (const std::bad_alloc&) {}
            }
            break;
        case msg_DownloadStatusCode:
            if (ioParam && *static_cast<long*>(ioParam) == 404) mNotFound = true;
            break;
        case msg_DownloadAskerURL:
            if (mDocument && ioParam) *static_cast<const char**>(ioParam) = mDocument->GetURL();
            break;
        case msg_DownloadAskingDocument:
            if (ioParam) *static_cast<void**>(ioParam) = mDocument;
            break;
        default: break;
    }
}

size_t PluginDownload::DeliverChunk() {
    if (mDelivered >= mBase + mData.size()) return 0;
    const size_t count = WriteBytes(mDelivered, mBase + mData.size() - mDelivered);
    mDelivered += count;
    return count;
}

size_t PluginDownload::WriteBytes(size_t inAt, size_t inCount) {
    PluginHandler* module = mInstance->GetModule();
    // The last write's answer told how much the plug-in takes next; only when it took nothing
    // more is it asked again.
    if (mReady <= 0) mReady = module->WriteReady(mInstance, mID);
    if (mReady <= 0 || mDestroyed) return 0;
    size_t count = std::min({inCount, size_t(mReady), kBlockSize});
    // The block is as large as the stream announces (a small stream does not hold megabytes),
    // else as the write, and grows, at least twofold, for a larger one.
    if (!mBlock || (mBlock->Size() < count && mBlock->Size() < kBlockSize)) {
        const size_t size = std::max({size_t(mEnd), count, mBlock ? 2 * mBlock->Size() : 0, kMinBlockSize});
        mBlock = SharedMemory::Create(std::min(size, kBlockSize));
        mBlockPassed = false;
    }
    if (mBlock) count = std::min(count, mBlock->Size());
    const char* bytes = mData.data() + (inAt - mBase);
    if (mBlock) std::copy_n(bytes, count, static_cast<char*>(mBlock->Data()));
    const bool fresh = mBlock && !mBlockPassed;
    mBlockPassed = mBlock != nullptr;
    module->Write(mInstance, mID, int32_t(inAt), int32_t(count), bytes, mBlock.get(), fresh, mReady);
    return count;
}

void PluginDownload::SpendTime(const EventRecord&) {
    StopIdling();
    if (mDestroyed) {
        delete this;
        return;
    }
    PluginHandler* module = mInstance->GetModule();
    const uint8_t pending = mPending;
    mPending = 0;
    if ((pending & kPendingStart) && mStreamType == 0) {
        mStreamType = NP_NORMAL;
        std::string type = mMIMEType;
        const char* own = mInstance->GetMimeType();
        if ((type == "text/plain" && own) || type.empty()) type = own ? own : "";
        uint16_t chosen = NP_NORMAL;
        if (module->NewStream(mInstance, mID, type.c_str(), mURLText.c_str(), mEnd, mLastModified, mNotify, false,
                              &chosen) == NPERR_NO_ERROR)
            mStreamType = chosen;
        else
            mStreamType = 0;
        // The plug-in's calls may have ended the stream meanwhile.
        if (mDestroyed) {
            delete this;
            return;
        }
    }
    const bool normal = mStreamType == NP_NORMAL || mStreamType == NP_ASFILE;
    if ((pending & kPendingData) && normal && mHasData) {
        const auto until = std::chrono::steady_clock::now() + kDeliveryTime;
        while (DeliverChunk() > 0 && !mDestroyed && std::chrono::steady_clock::now() < until) {}
        if (mDestroyed) {
            delete this;
            return;
        }
        LetGoOfDelivered();
        // What the plug-in was not ready for waits for the next idle call.
        if (mDelivered < mBase + mData.size() && !(pending & kPendingEnd)) {
            mPending |= kPendingData;
            StartIdling();
        }
    }
    if (!(pending & kPendingEnd)) return;
    if (!mFinished) return;
    Finish();
}

void PluginDownload::LetGoOfDelivered() {
    // Only a plain stream: a seekable one answers byte ranges after its end and a file's is
    // written whole. Once a block's worth has gone, what the plug-in has is dropped, so the
    // buffer's memory is used again instead of growing by the whole stream.
    if (mStreamType != NP_NORMAL || mDelivered - mBase < std::min(kBlockSize, mData.size())) return;
    mData.erase(0, mDelivered - mBase);
    mBase = mDelivered;
}

void PluginDownload::Finish() {
    PluginHandler* module = mInstance->GetModule();
    mEnd = uint32_t(std::min<size_t>(mBase + mData.size(), UINT32_MAX));
    const bool normal = mStreamType == NP_NORMAL || mStreamType == NP_ASFILE;
    bool failed = !mSucceeded;
    if (normal) {
        while (DeliverChunk() > 0 && !mDestroyed) {}
        if (mDestroyed) {
            delete this;
            return;
        }
    }
    if (mStreamType == NP_ASFILE || mStreamType == NP_ASFILEONLY) {
        std::string path;
        FSSpec file;
        if (mURL.GetFSSpec(file, 0) && FSpExists(file)) {
            path = file.GetPath();
        } else if (mData.size() < kMaxFileCopy && CreateTemporaryFileWith("plugin", mData, &file) == noErr) {
            sTempFiles.push_back(file);
            path = file.GetPath();
        } else {
            failed = true;
        }
        module->StreamAsFile(mInstance, mID, path.empty() ? nullptr : path.c_str());
        if (mDestroyed) {
            delete this;
            return;
        }
    }
    if (mStreamType == NP_SEEK && !mHasData) failed = true;
    if (mHasData && (failed || mStreamType != NP_SEEK)) {
        module->DestroyStream(mInstance, mID, failed ? NPRES_NETWORK_ERR : NPRES_DONE);
        mHasData = false;
        std::string().swap(mData);
    }
    if (mNotifies) {
        mNotifies = false;
        module->URLNotify(mInstance, mURLText.c_str(), !failed && !mNotFound ? NPRES_DONE : NPRES_NETWORK_ERR, mNotify);
    }
    // A seekable stream that succeeded stays for byte ranges until the plug-in ends it (or its
    // instance goes, which deletes the streams it still lists).
    if (mStreamType == NP_SEEK && !failed) return;
    mInstance->Remove(this);
    mHasData = false;
    delete this;
}

int16_t PluginDownload::RequestRead(const std::vector<std::pair<int32_t, uint32_t>>& inRanges) {
    if (!mFinished || !mHasData || mStreamType != NP_SEEK) return NPERR_STREAM_NOT_SEEKABLE;
    for (const auto& [offset, length] : inRanges) {
        // Ranges outside what arrived are cut to it.
        if (offset < 0 || size_t(offset) >= mData.size()) continue;
        const size_t end = std::min(mData.size(), size_t(offset) + length);
        size_t at = size_t(offset);
        while (at < end) {
            const size_t count = WriteBytes(at, end - at);
            if (count == 0) return NPERR_NO_DATA;
            at += count;
        }
    }
    return NPERR_NO_ERROR;
}

void PluginDownload::Destroy() {
    mInstance->Remove(this);
    if (mNotifies) {
        mNotifies = false;
        mInstance->GetModule()->URLNotify(mInstance, mURLText.c_str(), NPRES_DONE, mNotify);
    }
    // The plug-in ended it: it hears of it no more.
    mHasData = false;
    mDestroyed = true;
    if (mListening) {
        GlobalDownloadManager::Stop(this);
        mListening = false;
    }
    StartIdling();
}
