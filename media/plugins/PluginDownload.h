#pragma once

// A stream into a plug-in instance: it requests the URL through the download manager (or
// listens to the page's own request), keeps what arrives in memory (a plain stream only until
// the plug-in has had it), and from idle time opens
// the stream in the plug-in, hands the data over in the amounts the plug-in is ready for,
// ends it and reports the end of a notifying request. A seekable stream stays after its end
// for byte-range requests.
//
// The download messages come on the request's thread: there the stream only records (data,
// flags, texts); every call into the plug-in is made from idle time on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/url/CURL.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"

class Document;
class Download;
class PluginObject;
class SharedMemory;

class PluginDownload final : public LListener, public LPeriodical {
public:
    explicit PluginDownload(PluginObject* inInstance);
    ~PluginDownload() override;

    // Starts the request (or joins inDownload, the page's own). False when it cannot start.
    bool Start(const CURL& inURL, bool inNotifies, uint64_t inNotify, Document* inDocument, Download* inDownload);
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    void SpendTime(const EventRecord& inEvent) override;
    // The plug-in's byte ranges of a seekable stream; an error of the plug-in interface.
    int16_t RequestRead(const std::vector<std::pair<int32_t, uint32_t>>& inRanges);
    // The plug-in ended the stream: a pending notification goes out (done) and the stream
    // deletes itself at its next idle call.
    void Destroy();
    uint32_t GetID() const { return mID; }
    // The instance's stream of that number while it is alive (the plug-in's number may name one
    // that ended, or another instance's: neither is found).
    static PluginDownload* Find(uint32_t inID, const PluginObject* inInstance);
    // Deletes the temporary files of as-file streams (when the last instance goes).
    static void Finalize();
    // Deletes the streams the plug-in ended that still wait for their idle call: their instance
    // is going, and they must not reach it afterwards.
    static void ForgetEnded(const PluginObject* inInstance);

    static std::vector<PluginDownload*> sDownloads;

private:
    enum : uint8_t { kPendingStart = 1, kPendingData = 2, kPendingEnd = 4 };
    void RecordEnd(bool inSucceeded);
    // Hands the plug-in one chunk of what it has not had; the bytes handed over.
    size_t DeliverChunk();
    // Hands the plug-in up to inCount bytes from inAt, as much as it is ready for; the bytes
    // handed over (0: it is not ready).
    size_t WriteBytes(size_t inAt, size_t inCount);
    // Drops what a plain stream's plug-in has had.
    void LetGoOfDelivered();
    void Finish();

    uint32_t mID;
    PluginObject* mInstance;
    Document* mDocument = nullptr;
    CURL mURL;
    std::string mURLText;
    std::string mData;
    size_t mBase = 0;  // the stream's offset of mData's first byte
    bool mHasData = false;
    uint16_t mStreamType = 0;
    std::string mMIMEType;
    size_t mDelivered = 0;
    // The bytes go to the plug-in host through memory both share: no copy through the channel.
    std::unique_ptr<SharedMemory> mBlock;
    bool mBlockPassed = false;
    int32_t mReady = 0;  // what the plug-in said it is ready for after its last write
    uint8_t mPending = 0;
    bool mStarted = false, mFinished = false, mNotFound = false, mDestroyed = false, mSucceeded = false;
    bool mNotifies = false;
    uint64_t mNotify = 0;
    uint32_t mEnd = 0, mLastModified = 0;
    bool mListening = false;  // a request reports to this stream

    static uint32_t sNextID;
};
