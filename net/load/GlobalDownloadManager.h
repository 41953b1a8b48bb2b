#pragma once

// The one way into the network: every URL the program loads is queued here as a request
// record (DownloadOptions) and started by the scheduler (GlobalDownloadManagerStarter), a
// main-thread periodical, within the connection limits, each as one Download thread.
//
// The record's relay (GlobalDownloadManagerListener) hears the download's messages and
// ends the record when its download is gone; for download-manager requests it feeds the
// download-manager item (net/dlm).

#include <memory>
#include <string>

#include "foundation/Queue.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Types.h"

class CURL;
struct DLItem;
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
    Download* download = nullptr;                    // the running thread; null while queued and after it ended
    GlobalDownloadManagerListener* relay = nullptr;  // owned
    LListener* listener = nullptr;                   // the caller's (browser requests only)
    LListener* secondListener = nullptr;             // only used to find the request when it stops its loads
    void* item = nullptr;                            // the download-manager item (kind 2)
    std::unique_ptr<CURL> url;
    std::string referer;              // empty: none
    std::unique_ptr<FSSpec> archive;  // web archive to serve from, or null
    std::string checkTexts[3];        // what a bookmark check passes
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
    // A download-manager record's messages become item updates (net/dlm/DownloadRelay.cpp).
    void ItemMessage(MessageT inMessage, void* ioParam);
    void EndItemTransfer(bool inFromGone);

    DownloadOptions* mRecord;  // not owned; cleared when the relay lets go
    GlobalDownloadManagerStarter* mStarter;
    bool mFinished = true;
    // The transfer reported a network error (a refused or dropped connection): the page that
    // tells of it, which follows as data, is no download.
    bool mNetworkFailed = false;
    std::string mSavedStatus;  // the last status text the transfer sent, for a failure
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

    // The download manager's list (net/dlm). Rows are 1-based; every operation takes a row or
    // an item and is safe with one that is not (or no longer) in the list. -----------------------
    static DLItem* NewDLItem();
    // Inserts a new item after the row (at the end below 0).
    static DLItem* Add(SInt16 inRow, const char* inURL, const char* inReferer, bool inOpenWindow);
    // Without a URL "http://" and the properties dialog; see the file comment of DownloadItems.cpp.
    static bool Add(const char* inURL, const char* inReferer, bool inEdit, bool inUseDefaults);
    // Takes over a running page load that a document does not show.
    static bool Add(const char* inURL, const char* inReferer, LListener* inListener, SInt8 inOpenAfter, SInt8 inToFile,
                    bool inOpenWindow, bool inRemoveWhenDone, bool inOpen, Download* inDownload);
    static DLItem* SaveInFile(const char* inURL, const char* inReferer, const FSSpec& inFile, bool inTransient);
    static DLItem* SaveInCache(const char* inURL, const char* inReferer, bool inTransient);
    static bool Resume(const FSSpec& inPartialFile);
    static void Remove(SInt16 inRow, bool inNotify);
    static void Remove(void* inItem);
    static bool Edit(SInt16 inRow);
    static void Start(SInt16 inRow, bool inRestart);
    static void Start();
    static void Start(void* inItem);
    static void Stop(void* inItem);
    static void Stop(SInt16 inRow);
    static void Startup();
    static void OnlineMode();
    static bool Pending();
    static bool IsBusy();
    static bool IsBusyOrWaiting();
    static SInt16 Count();
    static DLItem* GetItem(SInt16 inRow);
    static SInt16 GetIndex(const DLItem* inItem);
    static long GetID(SInt16 inRow);
    static SInt16 GetIndexFromID(long inID);
    static bool IsRemoteURL(SInt16 inRow);
    static void Open(bool inForce);
    static void Close(bool inForce);
    static void Sort(SInt16 inColumn);
    static void InitMove();
    static void Push(SInt16 inRow);
    static void DoMove(SInt16 inRow);
    static void RefreshWindow();
    static void ScrollToLastItem();
    static void RemoveAll();     // quit and tests: every item stopped and freed, nothing announced
    static void StopAllItems();  // quit: every running item stopped (its partial file kept)

    // Item accessors and setters (null-safe).
    static const char* GetURL(DLItem* inItem);
    static const char* GetCurrURL(DLItem* inItem);
    static const char* GetReferer(DLItem* inItem);
    static const char* GetStatus(DLItem* inItem);
    static const char* GetTimeLeft(DLItem* inItem);
    static const char* GetFileName(DLItem* inItem);
    static const char* GetDestination(DLItem* inItem);
    static FSSpec GetFileSpec(DLItem* inItem);
    static bool IsBusy(DLItem* inItem);
    static bool LinkedPagesPending(DLItem* inItem);
    static SInt16 GetPercentage(DLItem* inItem);
    static void SetURL(DLItem* inItem, const char* inURL, const char* inReferer);
    static void SetDest(DLItem* inItem, SInt8 inDestination);
    static void SetSource(DLItem* inItem, SInt8 inSource);
    static void SetCheck(DLItem* inItem, bool inMarked);
    static void SetFileSpec(DLItem* inItem, const FSSpec& inFile);
    static void SetDownloadFolder(DLItem* inItem, const FSSpec& inFolder);
    static void SetMIMEType(DLItem* inItem, const char* inType);
    static void SetStatus(DLItem* inItem, const char* inText);
    static void SetStatusCode(DLItem* inItem, SInt16 inCode);
    static void SetCurrentURL(DLItem* inItem, const char* inURL);
    static void SetTimeBPS(DLItem* inItem, long inRate);
    static void SetTimeLeft(DLItem* inItem, long inSeconds);
    static void SetTransmittedSize(DLItem* inItem, SInt64 inSize);
    static void SetFileSize(DLItem* inItem, SInt64 inSize);
    static void MarkDirty();  // the list changed: saved a minute later
    static LBroadcaster& GetNotifier();
    // The target's partial file holds data a transfer can go on from.
    static bool IsPartialFile(DLItem* inItem);

    // Called by the relay of an item's transfer.
    static void SetFileStart(DLItem* inItem);
    static void SetData(DLItem* inItem, const char* inData, long inLength, long inOffset);
    static void SetError(DLItem* inItem);
    static void SetFileFinished(DLItem* inItem, bool inSuccess);
    static bool PostProcess(DLItem* inItem);
    static void Redirected(DLItem* inItem);
    // The resume question: what the item's partial file holds.
    static void AnswerResume(DLItem* inItem, struct DownloadResumeQuery& outQuery);
    // The partial file beside a target: its name plus ".part".
    static FSSpec PartialFileOf(const FSSpec& inTarget);

    // Site downloads (net/dlm/SiteLinks.cpp).
    static void ExtractURLs(DLItem* inItem, const std::string& inPage);

    // The list file.
    static void Load();
    static OSErr Save();
    static bool IsDirty();
};
