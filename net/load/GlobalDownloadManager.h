#pragma once

// The one way into the network: every URL the program loads is queued here as a request
// record (DownloadOptions) and started by the scheduler (GlobalDownloadManagerStarter), a
// main-thread periodical, within the connection limits, each as one Download thread.
//
// The record's relay (GlobalDownloadManagerListener) hears the download's messages and
// ends the record when its download is gone; for download-manager requests it would feed
// the download-manager item, which does not exist yet: items are refused (see Add(void*)).

#include <memory>
#include <string>

#include "foundation/Queue.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Types.h"

class CURL;
class Download;
class FSSpec;
class GlobalDownloadManagerListener;
class GlobalDownloadManagerStarter;

enum EDownloadKind : SInt32 {
    kDownloadBrowser = 0,
    kDownloadCheck = 1,
    kDownloadManagerItem = 2,
};

// One queued or running request, owned by the scheduler's lists.
class DownloadOptions : public LBroadcaster {
public:
    DownloadOptions();
    ~DownloadOptions() override;

    EDownloadKind kind = kDownloadBrowser;
    Download* download = nullptr;                  // the running thread; null while queued and after it ended
    GlobalDownloadManagerListener* relay = nullptr;  // owned
    LListener* listener = nullptr;                 // the caller's (browser requests only)
    LListener* secondListener = nullptr;           // only used to find the request when it stops its loads
    void* item = nullptr;                          // the download-manager item (kind 2)
    std::unique_ptr<CURL> url;
    std::string referer;                           // empty: none
    std::unique_ptr<FSSpec> archive;               // web archive to serve from, or null
    std::string checkTexts[3];                     // what a bookmark check passes
    bool inlineObject = false;
    bool silent = false;
    bool preferCache = false;
    bool started = false;
    bool headOnly = false;
    bool synchronous = false;
    SInt8 reloadLevel = 0;
    UInt16 statusCode = 0;
};

// The per-record relay.
class GlobalDownloadManagerListener : public LListener {
public:
    GlobalDownloadManagerListener(DownloadOptions* inRecord, GlobalDownloadManagerStarter* inStarter);
    ~GlobalDownloadManagerListener() override;

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    // The record is being destroyed, or the relay is done with it.
    void LetGo() { mRecord = nullptr; }

private:
    DownloadOptions* mRecord;  // not owned; cleared when the relay lets go
    GlobalDownloadManagerStarter* mStarter;
    bool mFinished = true;
};

// The scheduler: one instance, GlobalDownloadManager::sStarter.
class GlobalDownloadManagerStarter : public LPeriodical {
public:
    GlobalDownloadManagerStarter();
    ~GlobalDownloadManagerStarter() override;

    bool Add(CURL& inURL, const char* inReferer, LListener* inListener, FSSpec* inArchive, SInt8 inReloadLevel,
             bool inInline, bool inSilent, LListener* inSecondListener, bool inPreferCache, bool inAtFront,
             bool inAsynchronous, void* inItem, bool inHeadOnly);
    // Queues a download-manager item.
    bool Add(void* inItem);
    bool GetHead(const char* inURL, const char* inReferer, LListener* inListener, FSSpec* inArchive);
    bool StartCheck(const char* inURL, const char* inA, const char* inB, const char* inC);
    bool IsChecking() const;
    void StopCheck();

    // Stops one record (already taken out of its list), for a listener or for none.
    void Stop(DownloadOptions* inRecord, LListener* inListener);
    void Stop(LListener* inListener);
    void Stop(void* inItem);
    void SetItem(LListener* inListener, LBroadcaster* inDownload, void* inItem);

    bool IsBusy() const;
    bool HasRemoteURL() const;
    SInt16 GetMaxNumberConnections() const;
    SInt16 GetMaxNumberFreeConnections() const;
    SInt16 GetMaxNumberDLMConnections() const;
    SInt16 GetCurrNumberDLMConnections() const;
    bool CanOpenConnection();

    void SpendTime(const EventRecord& inMacEvent) override;

    static Queue sBrowserRequests;
    static Queue sBrowserInlineRequests;
    static Queue sDLMReqests;
    static Queue sHotlistCheckRequests;
    static Queue sDownloads;

private:
    DownloadOptions* NewRecord(CURL& inURL, const char* inReferer, LListener* inListener, FSSpec* inArchive,
                               SInt8 inReloadLevel, bool inInline, bool inSilent, LListener* inSecondListener,
                               bool inPreferCache, bool inAsynchronous, void* inItem, bool inHeadOnly);
    void StartRecord(DownloadOptions* inRecord);
    // Takes the next record that reports to the listener (or belongs to the item) out of its list.
    DownloadOptions* TakeRecord(LListener* inListener, void* inItem);

    bool mMemoryAlertArmed = true;  // alert 204 once per low-memory episode
};

// The static facade.
class GlobalDownloadManager {
public:
    static void Initialize();  // makes the scheduler (program start)
    static void Finalize();    // stops everything and deletes it (quit)

    static bool Add(CURL& inURL, const char* inReferer, LListener* inListener, FSSpec* inArchive = nullptr,
                    SInt8 inReloadLevel = 0, bool inInline = false, bool inSilent = false,
                    LListener* inSecondListener = nullptr, bool inPreferCache = false, bool inAtFront = false,
                    bool inAsynchronous = true);
    static bool Add(const char* inURL, const char* inReferer, LListener* inListener, FSSpec* inArchive = nullptr,
                    SInt8 inReloadLevel = 0, bool inInline = false, bool inSilent = false,
                    LListener* inSecondListener = nullptr, bool inPreferCache = false, bool inAtFront = false,
                    bool inAsynchronous = true);
    static bool GetHead(const char* inURL, const char* inReferer, LListener* inListener, FSSpec* inArchive);
    static bool StartCheck(const char* inURL, const char* inA, const char* inB, const char* inC);
    static bool IsChecking();
    static void StopCheck();
    static void Stop(LListener* inListener);

    static GlobalDownloadManagerStarter* sStarter;
};
