#pragma once

// Loads one external style sheet or script for a document that waits for it to go on
// parsing. The body is collected in memory; the document hears three messages: the request
// was placed (it suspends its parser), the load was stopped without a result, and the load
// ended with the finished record (it takes the file and resumes). The document keeps the
// loader, and with it the data the record points to, until it has applied its pending files.

#include <memory>
#include <string>

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/toolbox/Types.h"

class CHandleStream;
class FSSpec;
class LStream;

enum : MessageT {
    msg_ExternalFilePlaced = 76001,    // null
    msg_ExternalFileStopped = 76002,   // null
    msg_ExternalFileFinished = 76003,  // ExternalFileFinished*
};

struct ExternalFileFinished {
    const char* url = nullptr;
    const char* contentType = nullptr;
    const char* charset = nullptr;
    LStream* data = nullptr;  // null when nothing arrived
    long index = 0;
    bool failed = false;
    bool tooLarge = false;  // failed: the body went past ExternalFileLoader::kMaxBytes
};

// What a loader asks of its document, which listens to the loader.
class ExternalFileDocument : public LListener {
public:
    virtual const char* GetCharset() = 0;
    virtual bool IsReloading() = 0;
    virtual FSSpec* GetWebArchive() = 0;  // null: none
    virtual const char* GetReferer() = 0;
    virtual long GetSessionID() = 0;
};

class ExternalFileLoader : public LListener, public LBroadcaster {
public:
    // What one sheet or script may hold: a body that goes past it stops its download and
    // the file is left out, as one that failed. The biggest scripts real pages bundle are
    // a few megabytes, their sheets less; a server sending without end would fill the memory.
    static constexpr long kMaxBytes = 32L << 20;

    ExternalFileLoader(ExternalFileDocument* inDocument, const char* inURL, const char* inReferer, long inIndex,
                       bool inHeadOnly, bool inAsynchronous, const char* inCharset);
    ~ExternalFileLoader() override;

    // Places the request, once.
    void Start();
    void Stop();
    void ListenToMessage(MessageT inMessage, void* ioParam) override;

    bool IsRunning() const { return (mFlags & kRunning) != 0; }
    bool IsFinished() const { return (mFlags & kFinished) != 0; }

private:
    enum : UInt8 { kRunning = 1, kNetworkError = 2, kFinished = 4, kHeadOnly = 8, kAsynchronous = 16, kTooLarge = 32 };

    // The body went past kMaxBytes: the download stops and the file ends as failed.
    void FinishTooLarge();

    void Handle(MessageT inMessage, void* ioParam);

    ExternalFileDocument* mDocument;  // not owned: the document owns the loader
    std::unique_ptr<CHandleStream> mData;
    std::string mURL;
    std::string mReferer;
    std::string mContentType;  // empty: none reported
    std::string mCharset;
    long mExpectedLength = 0;
    long mIndex;
    UInt8 mFlags = 0;
};
