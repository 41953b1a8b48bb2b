/*
 * Fetches one URL on a cooperative thread and reports to listeners by broadcast messages. Run
 * repeats RunPass, which tries the archive and then a fetcher chosen by scheme, until a pass says
 * done, the download is aborted or the pass limit is reached. A body goes through BeginSendData,
 * DoSendData and EndSendData in that order; mSending marks an open body, and EndSendData does
 * nothing without it. Connection messages and idle time turn the shared byte counters into status
 * texts and a rate. The static sDownloads tells whether a pointer is still live, and sRequests
 * carries work to the main thread.
 */
#include "net/load/Download.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/FileTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "net/http/HTTPStores.h"
#include "net/load/LoadServices.h"
#include "net/mail/MailTo.h"
#include "net/store/SessionProtocol.h"
#include "net/load/RequestHelper.h"
#include "net/url/MIMEType.h"
#include "net/url/URLOnlineTools.h"
#include "platform/framework/LException.h"
#include "platform/framework/LHandleStream.h"
#include "platform/framework/LStream.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Resources.h"

namespace {

// Rate sampling: the first sample comes about three seconds after the start, then one a
// second; 900 ticks (15 s) without a byte count as stalled.
constexpr UInt32 kFirstSampleDelay = 120;
constexpr UInt32 kSampleInterval = 60;
constexpr UInt32 kStalledTicks = 900;
// A recorded session keeps answers up to this size; a larger one is left out of its archive.
constexpr size_t kMaxSessionData = size_t(64) << 20;

// Space, tab and the two line ends; not form feed or vertical tab.
bool IsSpaceTabOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The status text of a connection message: its item with the first "@" replaced by the name
// and any later "@" removed, at most 255 bytes.
std::string StatusText(SInt16 inItem, const std::string& inName) {
    std::string pattern;
    // A string list without this item gives an empty status text, not an error.
    if (!GetIndexedString(kProgressStrings, inItem, pattern)) return std::string();
    std::string text;
    bool replaced = false;
    // The pattern "Loading @ (@)" with the name "a.txt" becomes "Loading a.txt ()".
    for (const char c : pattern) {
        if (c != '@')
            text += c;
        else if (!replaced)
            text += inName, replaced = true;
    }
    if (text.size() > 255) text.resize(255);
    return text;
}

}  // namespace

List Download::sDownloads;
// A queued Request belongs to its download until it is taken off: RemoveRequests deletes those
// still waiting.
Queue Download::sRequests;
UInt32 Download::sTransactionID = 1;

// The listener has to be added first, because the constructor already broadcasts two questions,
// for the asker's URL and the session ID, and takes the answers from whoever listens.
Download::Download(CURL* inURL, const char* inReferer, FSSpec* inArchive, SInt8 inReloadLevel, bool inUseCache,
                   bool inNoRevalidate, bool inNoCredentialDialog, bool inCheck, bool inPage, bool inInline,
                   bool inSilent, bool inDownloadManager, LListener* inListener, bool inPreferCache, bool inHeadOnly,
                   bool inSynchronous)
    : LThread(kStackSize, threadOption_CreateIfNeeded), mURL(*inURL) {
    if (inListener != nullptr) AddListener(inListener);
    sDownloads.Add(this);
    mReloadLevel = inReloadLevel;
    // A cache size below 1 turns the cache off, except for the download manager. mNoRevalidate
    // depends on this result, so it can't stay set for a request that started without the cache.
    mUseCache = inUseCache && (Preferences::sCacheSize >= 1 || inDownloadManager);
    mNoRevalidate = mUseCache && inNoRevalidate;
    mPreferCache = inPreferCache;
    mNoCredentialDialog = inNoCredentialDialog;
    mCheck = inCheck;
    mPage = inPage;
    mInline = inInline;
    mSilent = inSilent;
    mDownloadManager = inDownloadManager;
    mHeadOnly = inHeadOnly;
    mSynchronous = inSynchronous;
    mTransactionID = sTransactionID++;

    if (inReferer != nullptr) mReferer = CURL::WithoutCredentials(inReferer);

    // The listener fills in a pointer to its own text, so the text is copied into mAskerURL at
    // once.
    const char* asker = nullptr;
    BroadcastMessage(msg_DownloadAskerURL, &asker);
    if (asker != nullptr) mAskerURL = asker;
    BroadcastMessage(msg_DownloadSessionID, &mSessionID);
    // A recorded session turns the cache on even when the caller or the preferences had it off;
    // mNoRevalidate keeps the value worked out above.
    if (mSessionID != 0) mUseCache = true;
    // Requests made by the built-in cache page are served from the cache only.
    if (_strnicmp(mAskerURL.c_str(), "about:cache", 11) == 0 || _strnicmp(mReferer.c_str(), "about:cache", 11) == 0) {
        mUseCache = mNoRevalidate = mPreferCache = true;
        mFromCachePage = true;
    }
    if (inArchive != nullptr && !inArchive->IsEmpty()) mArchive = std::make_unique<FSSpec>(*inArchive);
}

// Leaves the live list before anything is broadcast, so a listener that answers the closing
// messages with Abort finds IsLive false and can't touch a half-destroyed object. msg_DownloadGone
// comes last, after a body still open has had its end message.
Download::~Download() {
    sDownloads.Remove(this);
    RemoveRequests();
    EndSendData();
    StopIdling();
    CloseCacheFile();
    long status = mStatusCode;
    BroadcastMessage(msg_DownloadGone, &status);
}

bool Download::OpenCacheFile(bool inForWriting) {
    // The assignment below would destroy the old entry only after the new one had been opened;
    // closing here keeps the two from being open together.
    CloseCacheFile();
    mCacheEntry = GetHTTPStores().OpenCacheEntry(*this, inForWriting && mUseCache);
    return mCacheEntry != nullptr && mCacheEntry->MustFetch();
}

void Download::CloseCacheFile() { mCacheEntry.reset(); }

// Looks the pointer up in the list without dereferencing it, so callers may ask about a download
// that has been deleted in the meantime. Null is not live.
bool Download::IsLive(const Download* inDownload) {
    return inDownload != nullptr && sDownloads.Contains(const_cast<Download*>(inDownload));
}

void Download::RemoveRequests() {
    // Runs from the last position to 1, so a removal doesn't shift entries still to be visited. An
    // empty queue starts at 0 and skips the loop.
    for (UInt16 i = sRequests.Count(); i >= 1; --i) {
        auto* request = static_cast<Request*>(sRequests.Get(i));
        if (request->download == this) {
            sRequests.Remove(i);
            delete request;
        }
    }
}

// Drops the download's waiting requests, sets the flag that the delivery and pass loops test, and
// then stops the connection. The thread itself ends later, when it next runs and sees the flag.
void Download::Abort(Download* inDownload) {
    if (!IsLive(inDownload)) return;
    const UInt16 before = sRequests.Count();
    inDownload->RemoveRequests();
    const bool removed = sRequests.Count() != before;
    inDownload->mAborted = true;
    if (LInternetProtocol* connection = inDownload->mConnection) {
        // Cleared before the call, so an Abort reached again from inside connection->Abort() finds
        // no connection to stop a second time.
        inDownload->mConnection = nullptr;
        connection->Abort();
    }
    // Only a thread whose request was just removed is woken: nobody would answer that request any
    // more, so it would stay suspended for good.
    if (removed && inDownload->IsSuspended()) inDownload->Resume();
}

// The thread ---------------------------------------------------------------------------------------

void* Download::Run() {
    BroadcastMessage(msg_DownloadStart, nullptr);
    StartIdling();
    mRunning = true;
    try {
        if (mCheck) {
            const EURLType scheme = mURL.GetSchemeType();
            if (scheme == kURLFile)
                CheckFILE();
            else if ((scheme == kURLHTTP || scheme == kURLHTTPS || scheme == kURLFeed) &&
                     Preferences::sOfflineMode == 0)
                GetLoadServices().CheckHTTP(*this);
        } else {
            bool done = false;
            // mPasses goes up before the pass runs, so a fetcher that asks for another pass 25
            // times gets no 26th; the loop then ends with done still false.
            while (mPasses < kMaxPasses && !done && !mAborted) {
                ++mPasses;
                done = RunPass();
            }
            // Redirected on and on: the page says so where the last one led, instead of
            // leaving the page before under that address.
            if (!done && !mAborted) {
                DownloadNetworkError error;
                // error.host points into this local string, which therefore has to live until both
                // calls below have returned.
                const std::string host = mURL.GetHost() != nullptr ? mURL.GetHost() : "";
                error.host = host.c_str();
                error.kind = kRedirectLoopErrorKind;
                // Keeps the status of the last redirect from being reported along with the error.
                SetStatusCode(0);
                BroadcastMessage(msg_DownloadNetworkError, &error);
                GetInternalNetError(error, false);
            }
        }
    } catch (const LException& e) {
        // A failing fetcher ends the passes; what was delivered stands, the end still follows.
        DebugMessage((std::string("Download ended by error ") + std::to_string(e.GetErrorCode()) + "\n").c_str());
    } catch (const std::exception& e) {
        DebugMessage((std::string("Download ended by error: ") + e.what() + "\n").c_str());
    } catch (long code) {
        DebugMessage((std::string("Download ended by error ") + std::to_string(code) + "\n").c_str());
    }
    // A fetcher that threw in the middle of a body leaves mSending set; this sends the end message
    // its listeners wait for. After an ordinary end it does nothing.
    EndSendData();
    mRunning = false;
    StopIdling();
    return nullptr;
}

// Makes one attempt at the current mURL. True ends the loop in Run; false asks for another pass,
// usually because the fetcher has changed the URL or the credentials.
bool Download::RunPass() {
    // A recorded session learns its first page, or where that page's request was sent on to.
    if (mSessionID != 0) {
        const std::string url = mURL.GetURL() != nullptr ? mURL.GetURL() : "";
        if (mSessionURL.empty())
            (void)SessionProtocol::Start(mSessionID, url.c_str());
        else
            SessionProtocol::Redirected(mSessionID, mSessionURL.c_str(), url.c_str());
        // Kept for the next pass, which reports the step from this URL to its own. If the URL
        // hasn't changed by then, both addresses are the same.
        mSessionURL = url;
    }
    // Has to come before the archive and the fetchers, since they fill the fields that this
    // clears.
    InitConnection();
    if (GetFromArchive()) return true;
    BroadcastMessage(msg_DownloadNextPass, nullptr);
    mArchive.reset();  // only the first pass may serve from the archive
    // A page whose scheme isn't supported is handed to IConfigOpenURL and counts as done. A mailto
    // URL with a form encoding is the exception: it goes on to the mail fetcher.
    if (mPage && !mURL.Supported() && !(mURL.GetSchemeType() == kURLMailto && mURL.GetFormEnctype() != nullptr)) {
        IConfigOpenURL(mURL, true);
        return true;
    }
    return FetchByScheme();
}

bool Download::FetchByScheme() {
    LoadServices& services = GetLoadServices();
    switch (mURL.GetSchemeType()) {
        case kURLFTP:
            return services.FTPGoesThroughHTTPProxy(mURL) ? services.GetFromHTTP(*this) : services.GetFromFTP(*this);
        case kURLMailto: return services.GetFromMAILTO(*this);
        case kURLHTTP:
        case kURLHTTPS:
        case kURLFeed: return services.GetFromHTTP(*this);
        case kURLFile: return GetFromFILE();
        // Both schemes share one fetcher; the flag tells it which of them the URL has.
        case kURLJavaScript: return GetFromZEPH(false);
        case kURLZeph: return GetFromZEPH(true);
        case kURLData: return GetFromDATA();
        default: return GetFromInternal(nullptr);
    }
}

// Serves the body from the archive given to the constructor. False means that nothing has been
// sent yet, so RunPass can go on to the ordinary fetchers.
bool Download::GetFromArchive() {
    if (mArchive == nullptr) return false;
    const EURLType scheme = mURL.GetSchemeType();
    if (scheme != kURLHTTP && scheme != kURLHTTPS && scheme != kURLFeed && scheme != kURLFile && scheme != kURLFTP)
        return false;
    SInt64 modified = 0;
    std::unique_ptr<LStream> entry = GetLoadServices().GetArchiveEntry(*mArchive, mURL, modified);
    if (entry == nullptr) return false;
    mLastModified = modified;
    // The type comes from the URL first. No type, or a text type other than HTML, XML or CSS, is
    // too vague, so the archived data decides instead; a type such as CSS or an image is kept.
    const char* type = MIMEType::GetType(mURL);
    if (type == nullptr ||
        (MIMEType::IsText(type) && !MIMEType::IsHTML(type) && !MIMEType::IsXML(type) && !MIMEType::IsCSS(type)))
        type = MIMEType::GetType(entry.get());
    SetContentType(type);
    // No server answers here, so the status is set by hand; EndSendData records only answers with
    // status 200.
    mStatusCode = 200;
    SendData(entry.get());
    return true;
}

// Clears what the previous pass learned about its answer, so a redirect's type, tag or file name
// can't stick to the target's. The URL and the user's credentials stay, because the next pass
// needs them.
void Download::InitConnection() {
    mContentType.clear();
    mETag.clear();
    mAttachmentName.clear();
    mLastModified = 0;
    mAborted = false;
    mConnection = nullptr;
    mBytesDone = 0;
    mExpectedLength = 0;
    // Zero makes the next SpendTime refill the whole sample ring, so the rate doesn't mix byte
    // counts of two passes.
    mLastSample = 0;
    mZeroRateSince = 0;
    mSending = false;
    mSecure = false;
    mAttachment = false;
}

// Delivery -------------------------------------------------------------------------------------------

void Download::BroadcastLong(MessageT inMessage, long inValue) { BroadcastMessage(inMessage, &inValue); }

void Download::BroadcastStatus(long inStatus) { BroadcastLong(msg_DownloadStatusCode, inStatus); }

// Offers the answer to the listeners, which reply by changing the query record. It runs before the
// first data message, so another listener can still take over the body.
void Download::CheckForListener(char* inSample) {
    DownloadAcceptQuery query;
    query.contentType = GetContentType();
    query.sample = inSample;
    query.url = &mURL;
    query.download = this;
    query.useCache = mUseCache;
    query.attachment = mAttachment;
    BroadcastMessage(msg_DownloadAccept, &query);
    if (query.listenerChanged) {
        // A listener can turn the cache off here but not on.
        if (!query.useCache) {
            mUseCache = false;
            mNoRevalidate = false;
        }
        // The new listener missed what was broadcast before it joined, so the start and the
        // details known so far are told again.
        BroadcastMessage(msg_DownloadStart, nullptr);
        if (mLastModified != 0) BroadcastMessage(msg_DownloadLastModified, &mLastModified);
        if (!mETag.empty()) BroadcastMessage(msg_DownloadETag, const_cast<char*>(mETag.c_str()));
        if (!mAttachmentName.empty())
            BroadcastMessage(msg_DownloadFileName, const_cast<char*>(mAttachmentName.c_str()));
    }
    if (mArchive != nullptr) BroadcastMessage(msg_DownloadFromArchive, mArchive.get());
}

// Opens a body: settles who receives it, then broadcasts the status, the final URL and the header
// values ahead of the first block. A body still open is ended first.
void Download::BeginSendData(char* inSample) {
    if (mSending) EndSendData();
    // A fetcher that resumes part way through a body has to call SetBytesDone after this, or its
    // offset is lost.
    mBytesDone = 0;
    CheckForListener(inSample);
    // The listeners could read the sample only during the query above. It may be null, which free
    // accepts.
    std::free(inSample);
    mSending = true;
    mSessionData.clear();
    mSessionDataTooLarge = false;
    BroadcastStatus(mStatusCode);
    BroadcastLong(msg_DownloadSecure, mSecure ? 1 : 0);
    BroadcastMessage(msg_DownloadBeginData, &mURL);
    if (mLastModified != 0) BroadcastMessage(msg_DownloadLastModified, &mLastModified);
    if (!mLinkHeader.empty()) BroadcastMessage(msg_DownloadLink, const_cast<char*>(mLinkHeader.c_str()));
    if (!mRefreshHeader.empty()) BroadcastMessage(msg_DownloadRefresh, const_cast<char*>(mRefreshHeader.c_str()));
    BroadcastMessage(msg_DownloadMIMEType, const_cast<char*>(GetContentType()));
    if (!mAttachmentName.empty()) BroadcastMessage(msg_DownloadFileName, const_cast<char*>(mAttachmentName.c_str()));
    if (const char* type = GetContentType()) {
        // Adding 8 skips "charset=" itself: "text/html; charset=utf-8" sends "utf-8". The text
        // runs to the end of the type, with any parameter that follows.
        if (const char* charset = stristr(type, "charset="))
            BroadcastMessage(msg_DownloadCharset, const_cast<char*>(charset + 8));
    }
    // Sent in addition to the body, not in place of it: the blocks of a 404 page still follow.
    if (mStatusCode >= 400) {
        DownloadNetworkError error;
        error.code = mStatusCode;
        error.host = mURL.GetHost();
        BroadcastMessage(msg_DownloadNetworkError, &error);
    }
}

// Hands one block to the listeners and moves ioBuffer.offset past it, so a caller can reuse the
// buffer for the next block. An empty block sends nothing but may still yield.
void Download::DoSendData(DownloadBuffer& ioBuffer, bool inMayYield) {
    if (ioBuffer.length != 0) {
        if (mSessionID != 0 && !mSessionDataTooLarge) {
            if (mSessionData.size() + size_t(ioBuffer.length) > kMaxSessionData) {
                mSessionDataTooLarge = true;
                // Assigning a new string gives the memory back, which clear() need not do. The
                // flag then keeps later blocks out, so no body with a gap gets recorded.
                mSessionData = std::string();
            } else {
                mSessionData.append(ioBuffer.data, size_t(ioBuffer.length));
            }
        }
        BroadcastMessage(msg_DownloadData, &ioBuffer);
        // Moved only after the broadcast, since listeners read offset as the start of this block.
        // A block of 500 bytes at 1000 leaves 1500 as the count done.
        ioBuffer.offset += ioBuffer.length;
        mBytesDone = ioBuffer.offset;
        BroadcastLong(msg_DownloadBytesDone, mBytesDone);
    }
    if (mSynchronous || !inMayYield || mURL.GetSchemeType() == kURLData) return;
    // A fast transfer lets the other threads run every few milliseconds, not after every
    // block: each turn of the baton waits for the other threads' own turn (a gigabyte over
    // loopback is thousands of blocks), and the window still gets a turn well within a frame.
    const auto now = std::chrono::steady_clock::now();
    if (now - mLastYield < kYieldInterval) return;
    LThread::Yield();
    // The time is read again, so the turns of the other threads don't count towards the next
    // interval.
    mLastYield = std::chrono::steady_clock::now();
}

void Download::ReceiveBuffer(const char* inData, long inLength, long inOffset) {
    DownloadBuffer buffer;
    buffer.data = inData;
    buffer.length = inLength;
    // A negative offset means "go on where the last block ended"; zero or more places the block
    // explicitly.
    buffer.offset = inOffset < 0 ? mBytesDone : inOffset;
    DoSendData(buffer, true);
}

// Sends a whole stream from its beginning: a memory stream as one block straight from its handle,
// others through a buffer of at most kStreamBlockSize bytes.
void Download::ReceiveBuffer(LStream* inStream, long inOffset) {
    inStream->SetMarker(0, streamFrom_Start);
    DownloadBuffer buffer;
    buffer.offset = inOffset < 0 ? mBytesDone : inOffset;
    if (auto* handleStream = dynamic_cast<LHandleStream*>(inStream)) {
        if (handleStream->GetDataHandle() != nullptr) {
            // The block points into the handle itself, so the stream must not be changed until
            // DoSendData returns.
            buffer.data = *handleStream->GetDataHandle();
            buffer.length = long(handleStream->GetLength());
            DoSendData(buffer, true);
        }
    } else {
        // A file of 300000 bytes goes out as 128000, 128000 and 44000. The lower bound of 1 keeps
        // a zero or negative length from becoming the buffer size.
        const long size = long(std::min<SInt64>(kStreamBlockSize, std::max<SInt64>(inStream->GetLength(), 1)));
        std::string block(size_t(size), '\0');
        for (;;) {
            SInt64 count = size;
            inStream->GetBytes(block.data(), count);
            if (count <= 0) break;
            buffer.data = block.data();
            buffer.length = long(count);
            DoSendData(buffer, true);
            // DoSendData may have let the main thread run, and Abort may have been called there.
            if (mAborted) break;
        }
    }
    // Memory streams are emptied once delivered; a file stream is left alone, since setting
    // its length would cut the file on disk.
    if (dynamic_cast<LHandleStream*>(inStream) != nullptr) inStream->SetLength(0);
}

// Closes the open body; further calls do nothing, so Run and the destructor can call it without
// checking.
void Download::EndSendData() {
    if (!mSending) return;
    // Cleared before the broadcast, so a listener that leads back here doesn't send the end twice.
    mSending = false;
    // A complete answer of a recorded session goes into its archive.
    if (mSessionID != 0 && !mAborted && mStatusCode == 200 && !mSessionDataTooLarge)
        (void)SessionProtocol::AddData(mSessionID, mURL, mSessionData,
                                       mLastModified != 0 ? PlatformSecondsToUnixTime(mLastModified) : 0);
    mSessionData = std::string();
    BroadcastLong(msg_DownloadEndData, mAborted ? 1 : 0);
}

// Sends a complete body held in a stream, from the sample to the end message, so the caller needs
// no other delivery call.
void Download::SendData(LStream* inStream) {
    BeginSendData(GetSampleData(inStream));
    // BeginSendData has just told mSecure; this later message replaces it, as the data comes from
    // a stream and not from a secure connection.
    BroadcastLong(msg_DownloadSecure, 0);
    BroadcastLong(msg_DownloadExpectedLength, long(inStream->GetLength()));
    ReceiveBuffer(inStream, 0);
    EndSendData();
}

void Download::SendData(const char* inData, long inLength) {
    BeginSendData(GetSampleData(inData, inLength));
    BroadcastLong(msg_DownloadSecure, 0);
    BroadcastLong(msg_DownloadExpectedLength, inLength);
    ReceiveBuffer(inData, inLength, 0);
    EndSendData();
}

// Copies up to kSampleSize bytes from the first one that isn't blank, so "\r\n <html>" gives
// "<html>". Empty or blank data gives null. The caller owns the copy; BeginSendData frees the one
// it is given.
char* Download::GetSampleData(const char* inData, long inLength) {
    if (inData == nullptr) return nullptr;
    long start = 0;
    while (start < inLength && IsSpaceTabOrLineEnd(inData[start])) ++start;
    if (start >= inLength) return nullptr;
    return NewString(inData + start, std::min(inLength - start, kSampleSize));
}

char* Download::GetSampleData(LStream* inStream) {
    // Twice the sample size, so leading blanks don't use up the sample: after 300 of them, 500
    // bytes can still be taken.
    char bytes[kSampleSize * 2];
    const SInt64 count = inStream->PeekData(bytes, sizeof bytes);
    return GetSampleData(bytes, long(count));
}

// Settles the type that listeners will be told. A feed URL overrides whatever was given, and a
// missing type or one without a slash becomes HTML.
void Download::SetContentType(const char* inType) {
    if (mURL.GetSchemeType() == kURLFeed) {
        mContentType = mt_rss;
        return;
    }
    if (inType == nullptr || std::strchr(inType, '/') == nullptr) {
        mContentType = mt_texthtml;
        return;
    }
    mContentType = inType;
    // Compares only the first 10 characters, so "text/plain; charset=utf-8" is checked against the
    // file name as well.
    if (_strnicmp(inType, "text/plain", 10) != 0) return;
    // Servers label many files text/plain; the name knows better.
    Str255 name;
    Str255 extension;
    mURL.GetFile(name);
    GetExtension(name, extension);
    // A Str255 keeps its length in byte 0 and its text from byte 1.
    const std::string ext(reinterpret_cast<const char*>(extension + 1), extension[0]);
    // A "setup.exe" labelled text/plain becomes mt_octetstream, and an "index.php" becomes HTML.
    // The new type replaces the whole text, including a charset.
    for (const char* binary : {"dmg", "gz", "zip", "sit", "exe", "sitx", "tgz", "hqx"})
        if (_stricmp(ext.c_str(), binary) == 0) mContentType = mt_octetstream;
    for (const char* page : {"asp", "html", "htm", "shtml", "php"})
        if (_stricmp(ext.c_str(), page) == 0) mContentType = mt_texthtml;
}

// Rate and connection messages -------------------------------------------------------------------------

void Download::SpendTime(const EventRecord&) {
    const UInt32 now = TickCount();
    if (mLastSample == 0) {
        // With every slot set to the start time and zero bytes, the first rates are averages since
        // the start.
        std::fill(std::begin(mSampleTicks), std::end(mSampleTicks), now);
        std::fill(std::begin(mSampleBytes), std::end(mSampleBytes), 0L);
        mLastSample = now + kFirstSampleDelay;
        return;
    }
    // The signed difference lets mLastSample lie in the future. Started at tick 1000, it holds
    // 1120; at 1100 the difference is -20, and the first sample comes at 1181.
    if (SInt32(now - mLastSample) <= SInt32(kSampleInterval)) return;
    mLastSample = now;
    mSampleIndex = UInt8((mSampleIndex + 1) % 9);
    mSampleTicks[mSampleIndex] = now;
    mSampleBytes[mSampleIndex] = mBytesDone;
    // The slot after the newest is the next to be overwritten, so it holds the oldest sample,
    // eight steps back once the ring is full.
    const UInt8 oldest = UInt8((mSampleIndex + 1) % 9);
    const long ticks = std::max<long>(1, long(now - mSampleTicks[oldest]));
    // There are 60 ticks in a second: 480000 bytes in 480 ticks give 60000 bytes a second. The
    // lower bound on ticks prevents a division by zero.
    long rate = (mSampleBytes[mSampleIndex] - mSampleBytes[oldest]) * 60 / ticks;
    if (rate == 0) {
        // The first zero rate only starts the clock. Later ones turn into -1, the sign of a stall,
        // once more than kStalledTicks have passed; any other rate resets the clock.
        if (mZeroRateSince == 0)
            mZeroRateSince = now;
        else if (now - mZeroRateSince > kStalledTicks)
            rate = -1;
    } else {
        mZeroRateSince = 0;
    }
    // Without an expected length no time is told. With one, -1 stands for unknown while nothing
    // arrives, which also avoids dividing by zero.
    if (mExpectedLength != 0)
        BroadcastLong(msg_DownloadTimeLeft, rate > 0 ? (mExpectedLength - mBytesDone) / rate : -1);
    BroadcastLong(msg_DownloadRate, rate);
}

void Download::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (inMessage == msg_ConnectionSecure) {
        // Only stored here; listeners hear of it when BeginSendData runs.
        mSecure = ioParam != nullptr && *static_cast<long*>(ioParam) != 0;
        return;
    }
    if (inMessage >= msg_ConnectionFirst && inMessage <= msg_ConnectionLast) ConnectionStatus(inMessage, ioParam);
}

// Turns a connection message into a status text from the string list. Numbers without a case go to
// HTTPProcessMessage, which then handles them alone.
void Download::ConnectionStatus(MessageT inMessage, void* ioParam) {
    SInt16 item = 0;
    switch (inMessage) {
        case 601:
        case 615: item = 3; break;
        case 602:
        case 617: item = 4; break;
        case 604: item = 9; break;
        case 606: item = 21; break;
        case 607: item = 22; break;
        case 608:
            item = 2;
            mStatusCode = 200;
            break;
        case 609:
            // Not loaded with a 2xx answer: a failure only from 400 on (or without an answer).
            // A 304 shows the kept copy, which is loaded; a redirect goes on to its target.
            if (mStatusCode == 304)
                item = 2;
            else if (mStatusCode >= 300 && mStatusCode < 400)
                return;
            else
                item = 1;
            break;
        case 612: item = 20; break;
        case 613: item = 5; break;
        case 619: return;
        default: GetLoadServices().HTTPProcessMessage(*this, inMessage, ioParam); return;
    }
    if (inMessage == 604 && ioParam != nullptr) {
        const auto* progress = static_cast<const SProgressMessage*>(ioParam);
        // A known total is sent as numbers, and no text follows. With a total of 0 the message
        // falls through to the text.
        if (progress->total != 0) {
            mExpectedLength = progress->total;
            mBytesDone = progress->done;
            DownloadProgress block;
            block.bytesDone = progress->done;
            block.total = progress->total;
            BroadcastMessage(msg_DownloadProgress, &block);
            return;
        }
    }
    std::string name;
    // These four messages name the file, the others the host. The host also steps in when the URL
    // has no file name.
    if (inMessage == 604 || inMessage == 608 || inMessage == 609 || inMessage == 613) {
        Str255 file;
        mURL.GetFile(file);
        name.assign(reinterpret_cast<const char*>(file + 1), file[0]);
    }
    if (mURL.GetSchemeType() == kURLMailto)
        name = UserMailServer();  // a mail is sent to the user's mail server
    else if (name.empty() && mURL.GetHost() != nullptr)
        name = mURL.GetHost();
    const std::string text = StatusText(item, name);
    BroadcastMessage(msg_DownloadStatusText, const_cast<char*>(text.c_str()));
}

// Work for the main thread ---------------------------------------------------------------------------------

Request* Download::AddRequest(Request* ioRequest, SInt16 inType, const char* inURL, const char* inText, long inLength) {
    if (mCheck) return nullptr;
    if (ioRequest == nullptr) {
        ioRequest = new Request;
        ioRequest->url = inURL != nullptr ? inURL : "";
        ioRequest->type = inType;
        ioRequest->download = this;
        sRequests.Push(ioRequest);
    }
    if (inText != nullptr) ioRequest->texts.Add(inText, inLength < 0 ? long(std::strlen(inText)) : inLength);
    return ioRequest;
}

void Download::SetAuthUserPasswd(Download* inDownload, const char*, const char*, const char* inUser,
                                 const char* inPassword, bool inSave) {
    // The download may have ended while the user was typing, so the pointer is checked before it
    // is used. The answer is only stored; the thread isn't resumed here.
    if (!IsLive(inDownload)) return;
    inDownload->mAuthUser = inUser != nullptr ? inUser : "";
    inDownload->mAuthPassword = inPassword != nullptr ? inPassword : "";
    inDownload->mAuthSave = inSave;
}

void Download::AbortAuthorisation(Download* inDownload) {
    // InitConnection doesn't clear this flag, so it holds for all later passes of this download.
    if (IsLive(inDownload)) inDownload->mNoCredentialDialog = true;
}
