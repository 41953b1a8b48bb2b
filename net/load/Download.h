#pragma once

// One URL request on its own cooperative thread. The scheduler makes it (suspended) from a
// request record and resumes it; the thread picks a fetcher by scheme, runs the fetch in
// passes while a fetcher asks for another one (redirect, new credentials, a changed URL), at
// most 25, and reports everything to its listeners by the messages of DownloadMessages.h.
// It also holds the delivery half every fetcher shares: the accept query, the begin of data,
// the data blocks, the end of data, the rate, and the status texts of connection objects.
//
// Abort may be called from the main thread at any time: it only sets the aborted flag,
// aborts the connection and wakes a thread that waits for the request helper.

#include <chrono>
#include <memory>
#include <string>

#include "foundation/List.h"
#include "foundation/Queue.h"
#include "net/load/DownloadMessages.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/net/LInternetProtocol.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"

class LStream;
class Request;

class HTTPCacheEntry;

class Download : public LThread, public LListener, public LBroadcaster, public LPeriodical {
public:
    static constexpr UInt32 kStackSize = 44000;  // raised to the platform's minimum
    static constexpr int kMaxPasses = 25;
    // The text in string list 144 of a request redirected more than kMaxPasses times.
    static constexpr SInt16 kRedirectLoopErrorKind = 14;
    static constexpr long kSampleSize = 500;
    static constexpr long kStreamBlockSize = 128000;
    // A delivering thread lets the others run at most this often (see DoSendData).
    static constexpr std::chrono::milliseconds kYieldInterval{4};

    Download(CURL* inURL, const char* inReferer, FSSpec* inArchive, SInt8 inReloadLevel, bool inUseCache,
             bool inNoRevalidate, bool inNoCredentialDialog, bool inCheck, bool inPage, bool inInline, bool inSilent,
             bool inDownloadManager, LListener* inListener, bool inPreferCache, bool inHeadOnly, bool inSynchronous);
    ~Download() override;

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    void SpendTime(const EventRecord& inMacEvent) override;

    // Aborts a live download; ignored for one that has ended.
    static void Abort(Download* inDownload);
    static bool IsLive(const Download* inDownload);

    // Delivery, shared by the fetchers ----------------------------------------------------------
    void InitConnection();
    // Closes the open disk-cache entry, then opens the one for the URL and its POST body;
    // with inForWriting a missing one is made when the request may use the cache. Whether
    // the entry must be filled from the network (false without an entry).
    bool OpenCacheFile(bool inForWriting);
    HTTPCacheEntry* GetCacheEntry() const { return mCacheEntry.get(); }
    void CloseCacheFile();
    void CheckForListener(char* inSample);
    void BeginSendData(char* inSample);  // takes the sample (malloc'd) and frees it
    void SendData(LStream* inStream);
    void SendData(const char* inData, long inLength);
    void DoSendData(DownloadBuffer& ioBuffer, bool inMayYield);
    void ReceiveBuffer(const char* inData, long inLength, long inOffset);
    void ReceiveBuffer(LStream* inStream, long inOffset);
    void EndSendData();
    static char* GetSampleData(const char* inData, long inLength);
    static char* GetSampleData(LStream* inStream);
    void SetContentType(const char* inType);

    // Fetchers: true when the download is done, false for another pass ------------------------
    bool GetFromArchive();
    bool GetFromFILE();
    bool CheckFILE();
    bool GetFromDATA();
    bool GetFromZEPH(bool inZephScheme);
    bool GetFromInternal(const char* inDetail);
    bool GetInternalNetError(DownloadNetworkError& inError, bool inBare);
    bool RunExternal(FSSpec& inFile);
    bool OpenInFinder(FSSpec& inFile);
    static bool CreateLegalFilename(const char* inDisposition, unsigned char* outName);

    // Credentials the request helper hands back after the user answered.
    static void SetAuthUserPasswd(Download* inDownload, const char* inURL, const char* inRealm, const char* inUser,
                                  const char* inPassword, bool inSave);
    static void AbortAuthorisation(Download* inDownload);
    // Queues work for the main thread (see RequestHelper.h); null for a bookmark check.
    Request* AddRequest(Request* ioRequest, SInt16 inType, const char* inURL, const char* inText, long inLength);

    // State the fetchers read and set ------------------------------------------------------------
    CURL& GetURL() { return mURL; }
    const char* GetReferer() const { return mReferer.empty() ? nullptr : mReferer.c_str(); }
    const char* GetContentType() const { return mContentType.empty() ? nullptr : mContentType.c_str(); }
    long GetStatusCode() const { return mStatusCode; }
    void SetStatusCode(long inStatus) { mStatusCode = inStatus; }
    SInt64 GetLastModified() const { return mLastModified; }
    void SetLastModified(SInt64 inDate) { mLastModified = inDate; }
    void SetExpectedLength(long inLength) { mExpectedLength = inLength; }
    long GetBytesDone() const { return mBytesDone; }
    // Where the next data block goes in the body (a resumed answer starts past its beginning).
    void SetBytesDone(long inOffset) { mBytesDone = inOffset; }
    void SetConnection(LInternetProtocol* inConnection) { mConnection = inConnection; }
    void SetAttachmentName(const char* inName) { mAttachmentName = inName != nullptr ? inName : ""; }
    void SetETag(const char* inTag) { mETag = inTag != nullptr ? inTag : ""; }
    void SetLinkHeader(const char* inLink) { mLinkHeader = inLink != nullptr ? inLink : ""; }
    // The reply's Refresh header, told to the listeners after the final URL (msg_DownloadBeginData)
    // so that it is read against the page that sent it.
    void SetRefreshHeader(const char* inRefresh) { mRefreshHeader = inRefresh != nullptr ? inRefresh : ""; }
    const std::string& GetAuthUser() const { return mAuthUser; }
    const std::string& GetAuthPassword() const { return mAuthPassword; }
    bool GetAuthSave() const { return mAuthSave; }
    // Forgets the last answer before the user is asked again.
    void ClearAuthAnswer() {
        mAuthUser.clear();
        mAuthPassword.clear();
        mAuthSave = false;
    }
    long GetSessionID() const { return mSessionID; }
    UInt32 GetTransactionID() const { return mTransactionID; }
    const std::string& GetAskerURL() const { return mAskerURL; }

    void BroadcastStatus(long inStatus);  // 75023
    void BroadcastLong(MessageT inMessage, long inValue);

    bool IsAborted() const { return mAborted; }
    bool IsSending() const { return mSending; }
    bool IsRunning() const { return mRunning; }
    bool IsPage() const { return mPage; }
    bool IsInline() const { return mInline; }
    bool IsSilent() const { return mSilent; }
    bool IsCheck() const { return mCheck; }
    bool IsDownloadManager() const { return mDownloadManager; }
    bool IsSynchronous() const { return mSynchronous; }
    bool IsHeadOnly() const { return mHeadOnly; }
    bool UsesCache() const { return mUseCache; }
    bool NoRevalidate() const { return mNoRevalidate; }
    bool PrefersCache() const { return mPreferCache; }
    bool NoCredentialDialog() const { return mNoCredentialDialog; }
    bool IsSecure() const { return mSecure; }
    bool IsFromCachePage() const { return mFromCachePage; }
    SInt8 GetReloadLevel() const { return mReloadLevel; }
    void SetReloadLevel(SInt8 inLevel) { mReloadLevel = inLevel; }
    void SetSecure(bool inSecure) { mSecure = inSecure; }
    void SetAttachment(bool inAttachment) { mAttachment = inAttachment; }
    int GetPassCount() const { return mPasses; }

    static List sDownloads;        // live downloads
    static Queue sRequests;        // work waiting for the main thread (RequestHelper)
    static UInt32 sTransactionID;  // next transaction id

protected:
    void* Run() override;

private:
    bool RunPass();
    bool FetchByScheme();
    void RemoveRequests();
    void ConnectionStatus(MessageT inMessage, void* ioParam);
    bool ReadFILE();
    void EndReadingStatus(bool inAnswered);
    bool DeliverFile(const FSSpec& inFile);
    bool FailWithErrorPage();
    // A web archive opened as a file: the page it keeps, served from it on the next pass.
    bool OpenWebArchive(const FSSpec& inArchive);
    bool SendBuiltin(std::unique_ptr<LStream> inPage);
    bool GetAboutPage(const char* inWhat);
    bool GetHelpPage(const char* inWhat);

    CURL mURL;
    std::string mReferer;
    std::string mContentType;
    std::string mETag;
    std::string mAttachmentName;
    std::string mLinkHeader;
    std::string mRefreshHeader;
    std::string mAskerURL;
    std::string mAuthUser;
    std::string mAuthPassword;
    bool mAuthSave = false;
    long mSessionID = 0;
    std::string mSessionURL;   // the URL of this pass, for a session being recorded
    std::string mSessionData;  // what this answer delivered, for the session's archive
    bool mSessionDataTooLarge = false;
    SInt64 mLastModified = 0;
    std::unique_ptr<FSSpec> mArchive;
    SInt8 mReloadLevel = 0;
    LInternetProtocol* mConnection = nullptr;  // not owned: the fetcher that made it deletes it
    long mBytesDone = 0;
    long mExpectedLength = 0;
    long mStatusCode = 0;
    UInt32 mTransactionID = 0;
    int mPasses = 0;

    // When the delivery of a block last let the other threads run.
    std::chrono::steady_clock::time_point mLastYield{};

    // Rate samples: a ring of nine (ticks, bytes) pairs.
    UInt32 mZeroRateSince = 0;
    UInt32 mLastSample = 0;
    UInt32 mSampleTicks[9] = {};
    long mSampleBytes[9] = {};
    UInt8 mSampleIndex = 0;

    bool mSending = false;
    bool mUseCache = false;
    bool mNoRevalidate = false;
    bool mPreferCache = false;
    bool mPage = false;
    bool mCheck = false;
    bool mInline = false;
    bool mSilent = false;
    bool mNoCredentialDialog = false;
    bool mDownloadManager = false;
    bool mSecure = false;
    bool mReadingShown = false;  // "Reading the local file…" is the status text until the read ends
    bool mAborted = false;
    bool mAuthBasic = true;
    bool mHeadOnly = false;
    bool mFromCachePage = false;
    bool mAttachment = false;
    bool mSynchronous = false;
    bool mRunning = false;
    std::unique_ptr<HTTPCacheEntry> mCacheEntry;
};
