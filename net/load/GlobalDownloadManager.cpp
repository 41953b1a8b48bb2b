/*
 * Schedules page, inline, download manager and check requests over a limited number of
 * connections. Each request becomes a heap record that waits in one of four queues; the repeating
 * SpendTime pops records while connections and memory allow, and StartRecord gives each a download
 * and moves it to sDownloads. A relay owned by the record listens to the download and, for page
 * and check requests, ends the record when the download goes. The static front end makes the
 * single starter on the first request, and Finalize stops whatever is left.
 */
#include "net/load/GlobalDownloadManager.h"

#include <algorithm>

#include "foundation/OnlineTools.h"
#include "net/dlm/DLItem.h"
#include "net/dlm/DownloadManagerHost.h"
#include "net/dlm/DownloadManagerState.h"
#include "foundation/settings/Preferences.h"
#include "net/load/Download.h"
#include "net/load/LoadServices.h"
#include "net/load/RequestHelper.h"
#include "net/url/CURL.h"
#include "net/url/URLOnlineTools.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LThread.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Memory.h"

namespace {

// Memory kept back per running request, and the least that must stay free besides.
constexpr Size kMemoryPerRequest = 80000;
constexpr Size kMemoryReserve = 0x27FFF;
constexpr int kInlineQuotaPerTurn = 5;
constexpr SInt16 kLowMemoryAlert = 204;

// A null listener must match nothing, since records may leave their own listener fields null.
bool ReportsTo(const DownloadOptions* inRecord, const LListener* inListener) {
    return inListener != nullptr && (inRecord->relay == inListener || inRecord->secondListener == inListener ||
                                     inRecord->listener == inListener);
}

}  // namespace

// The queues hold untyped pointers to records they own, so whoever pops one must start or stop it.
// They are static and outlast the starter, whose destructor empties them.
Queue GlobalDownloadManagerStarter::sBrowserRequests;
Queue GlobalDownloadManagerStarter::sBrowserInlineRequests;
Queue GlobalDownloadManagerStarter::sDLMReqests;
Queue GlobalDownloadManagerStarter::sHotlistCheckRequests;
Queue GlobalDownloadManagerStarter::sDownloads;

GlobalDownloadManagerStarter* GlobalDownloadManager::sStarter = nullptr;

// DownloadOptions ---------------------------------------------------------------------------------

DownloadOptions::DownloadOptions() = default;

DownloadOptions::~DownloadOptions() {
    // The record owns its relay; code that clears the field for a while, as Stop does, must put it
    // back before the delete.
    if (relay != nullptr) {
        relay->LetGo();
        delete relay;
    }
}

// GlobalDownloadManagerListener ---------------------------------------------------------------------

GlobalDownloadManagerListener::GlobalDownloadManagerListener(DownloadOptions* inRecord,
                                                             GlobalDownloadManagerStarter* inStarter)
    : mRecord(inRecord), mStarter(inStarter) {}

GlobalDownloadManagerListener::~GlobalDownloadManagerListener() = default;

void GlobalDownloadManagerListener::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (mRecord == nullptr) return;
    // Records with a manager item are handled wholly by ItemMessage and do not reach the switch
    // below.
    if (mRecord->kind == kDownloadManagerItem && mRecord->item != nullptr) {
        ItemMessage(inMessage, ioParam);
        return;
    }
    switch (inMessage) {
        case msg_DownloadStart: mFinished = false; break;
        case msg_DownloadGone: {
            // The download is being destroyed: the record ends with it. Stop may delete this relay,
            // so nothing of it is touched afterwards.
            DownloadOptions* record = mRecord;
            // With the download cleared, Stop neither broadcasts through an object under
            // destruction nor aborts it again.
            record->download = nullptr;
            mStarter->Stop(record, nullptr);
            break;
        }
        default: break;
    }
}

// GlobalDownloadManagerStarter ----------------------------------------------------------------------

GlobalDownloadManagerStarter::GlobalDownloadManagerStarter() = default;

GlobalDownloadManagerStarter::~GlobalDownloadManagerStarter() {
    // Pop takes a record off its list before Stop deletes it. Running downloads go first; waiting
    // records end without a message, because no listener is given.
    for (Queue* list : {&sDownloads, &sBrowserRequests, &sBrowserInlineRequests, &sDLMReqests, &sHotlistCheckRequests})
        while (auto* record = static_cast<DownloadOptions*>(list->Pop())) Stop(record, nullptr);
}

DownloadOptions* GlobalDownloadManagerStarter::NewRecord(CURL& inURL, const char* inReferer, LListener* inListener,
                                                         FSSpec* inArchive, SInt8 inReloadLevel, bool inInline,
                                                         bool inSilent, LListener* inSecondListener, bool inPreferCache,
                                                         bool inAsynchronous, void* inItem, bool inHeadOnly) {
    auto* record = new DownloadOptions;
    // URL, referer and archive are copied, so the caller's objects may go away while the request
    // waits.
    record->url = std::make_unique<CURL>(inURL);
    if (inReferer != nullptr) record->referer = inReferer;
    if (inArchive != nullptr && !inArchive->IsEmpty()) record->archive = std::make_unique<FSSpec>(*inArchive);
    record->reloadLevel = inReloadLevel;
    record->inlineObject = inInline;
    record->silent = inSilent;
    // Kept so that the record can be found by this listener; it is not subscribed here.
    record->secondListener = inSecondListener;
    record->preferCache = inPreferCache;
    record->synchronous = !inAsynchronous;
    record->headOnly = inHeadOnly;
    record->relay = new GlobalDownloadManagerListener(record, this);
    record->AddListener(record->relay);
    // An item takes the place of the listener: inListener is then ignored and the relay alone is
    // subscribed.
    if (inItem != nullptr) {
        record->kind = kDownloadManagerItem;
        record->item = inItem;
    } else {
        record->kind = kDownloadBrowser;
        record->listener = inListener;
        if (inListener != nullptr) record->AddListener(inListener);
    }
    return record;
}

bool GlobalDownloadManagerStarter::Add(CURL& inURL, const char* inReferer, LListener* inListener, FSSpec* inArchive,
                                       SInt8 inReloadLevel, bool inInline, bool inSilent, LListener* inSecondListener,
                                       bool inPreferCache, bool inAtFront, bool inAsynchronous, void* inItem,
                                       bool inHeadOnly) {
    // Only page requests are turned away here. Inline objects go on to the queue whatever their
    // scheme, and manager items have theirs checked in StartRecord.
    if (inItem == nullptr && !inInline) {
        if (!inURL.Supported()) {
            IConfigOpenURL(inURL, true);
            return false;
        }
        if (inURL.GetSchemeType() == kURLMailto && inURL.GetFormEnctype() == nullptr) {
            if (!GetOnlineToolsHost().IsKioskMode()) GetLoadServices().SendMailTo(inURL);
            return false;
        }
    }

    DownloadOptions* record = NewRecord(inURL, inReferer, inListener, inArchive, inReloadLevel, inInline, inSilent,
                                        inSecondListener, inPreferCache, inAsynchronous, inItem, inHeadOnly);
    // A synchronous request goes to the front of the page queue, even when it is inline, because
    // its caller is blocked until it ends. Requests put at the front of the inline queue run last
    // in, first out: place A, then B, and B starts first.
    if (record->kind == kDownloadManagerItem)
        sDLMReqests.Push(record);
    else if (record->synchronous)
        sBrowserRequests.InsertAfter(0, record);
    else if (!inInline)
        sBrowserRequests.Push(record);
    else if (inAtFront)
        sBrowserInlineRequests.InsertAfter(0, record);
    else
        sBrowserInlineRequests.Push(record);

    record->BroadcastMessage(msg_DownloadQueued, nullptr);
    StartRepeating();
    if (inAsynchronous) return true;

    // The caller waits: keep the scheduler and the request helper turning from here, so the
    // request completes even though the caller holds up the event loop. The record is only
    // compared by address; it may be gone.
    const EventRecord nullEventRecord{};
    while (sBrowserRequests.Contains(record) || sDownloads.Contains(record)) {
        // The zeroed event reads as a null event, so these turns may start manager items and
        // checks too.
        SpendTime(nullEventRecord);
        if (RequestHelper::sSelf != nullptr) RequestHelper::sSelf->SpendTime(nullEventRecord);
        LThread::Yield();
    }
    return false;
}

bool GlobalDownloadManagerStarter::Add(void* inItem) {
    auto* item = static_cast<DLItem*>(inItem);
    const char* urlText = GlobalDownloadManager::GetCurrURL(item);
    if (item == nullptr || *urlText == 0) {
        GetLoadServices().ConsolePrint("GlobalDownloadManagerStarter::Add() - url undefined");
        SysBeep(10);
        return false;
    }
    CURL url(urlText);
    // The item's login goes with the request, never with its stored URL.
    if (!item->user.empty()) {
        url.SetUserName(item->user.c_str());
        url.SetPassword(item->password.c_str());
    }
    DownloadOptions* record = NewRecord(url, GlobalDownloadManager::GetReferer(item), nullptr, nullptr, 0, false, false,
                                        nullptr, false, true, inItem, false);
    sDLMReqests.Push(record);
    // The item counts as running from the moment it is queued, though its connection may open only
    // some turns later.
    item->statusCode = kDLStatusRunning;
    GetDownloadManagerHost().RefreshStatusPanel();
    record->BroadcastMessage(msg_DownloadQueued, nullptr);
    StartRepeating();
    return true;
}

bool GlobalDownloadManagerStarter::GetHead(const char* inURL, const char* inReferer, LListener* inListener,
                                           FSSpec* inArchive) {
    CURL url(inURL);
    return Add(url, inReferer, inListener, inArchive, 0, true, false, nullptr, true, true, true, nullptr, true);
}

bool GlobalDownloadManagerStarter::StartCheck(const char* inURL, const char* inA, const char* inB, const char* inC) {
    // A check has no listener besides the relay, which deletes the record when the download goes.
    auto* record = new DownloadOptions;
    record->kind = kDownloadCheck;
    record->url = std::make_unique<CURL>(inURL);
    record->checkTexts[0] = inA != nullptr ? inA : "";
    record->checkTexts[1] = inB != nullptr ? inB : "";
    record->checkTexts[2] = inC != nullptr ? inC : "";
    record->relay = new GlobalDownloadManagerListener(record, this);
    record->AddListener(record->relay);
    sHotlistCheckRequests.Push(record);
    record->BroadcastMessage(msg_DownloadQueued, nullptr);
    StartRepeating();
    return true;
}

// Sees waiting checks only; one that has started has moved to sDownloads.
bool GlobalDownloadManagerStarter::IsChecking() const { return !sHotlistCheckRequests.IsEmpty(); }

void GlobalDownloadManagerStarter::StopCheck() {
    // Walks backwards because removing an entry shifts the later ones down; the unsigned index
    // ends the loop at 0 without wrapping.
    for (UInt16 i = sHotlistCheckRequests.Count(); i >= 1; --i) {
        auto* record = static_cast<DownloadOptions*>(sHotlistCheckRequests.Get(i));
        sHotlistCheckRequests.Remove(i);
        Stop(record, nullptr);
    }
}

// Ends and deletes a record. A waiting record must already be off its queue, since only sDownloads
// is searched here. A running page request sends the stopped message through its download. A
// waiting one has no download to speak for it, so when a listener is given the record itself sends
// stopped and then gone; otherwise it ends silently.
void GlobalDownloadManagerStarter::Stop(DownloadOptions* inRecord, LListener* inListener) {
    // A null relay marks a record that is already being stopped.
    if (inRecord == nullptr || inRecord->relay == nullptr) return;
    sDownloads.Remove(inRecord);
    Download* download = inRecord->download;
    inRecord->download = nullptr;
    if (inRecord->kind == kDownloadBrowser && inRecord->listener != nullptr) {
        if (download != nullptr) {
            download->BroadcastMessage(msg_DownloadStopped, nullptr);
        } else if (inListener != nullptr) {
            // Cleared first, so that the relay hearing the record's 75001 cannot stop it twice.
            GlobalDownloadManagerListener* relay = inRecord->relay;
            inRecord->relay = nullptr;
            inRecord->listener = nullptr;
            inRecord->BroadcastMessage(msg_DownloadStopped, nullptr);
            long status = 0;
            inRecord->BroadcastMessage(msg_DownloadGone, &status);
            inRecord->relay = relay;
        }
    }
    // The record and its relay go before the abort, so the messages of the ending download cannot
    // reach the relay and stop the record a second time.
    delete inRecord;
    if (download != nullptr) Download::Abort(download);
}

// Takes out and returns the first match, running downloads before waiting requests, or null. A
// non-null item decides alone and the listener is ignored. The caller takes over the record and
// must stop it.
DownloadOptions* GlobalDownloadManagerStarter::TakeRecord(LListener* inListener, void* inItem) {
    for (Queue* list :
         {&sDownloads, &sBrowserRequests, &sBrowserInlineRequests, &sDLMReqests, &sHotlistCheckRequests}) {
        for (UInt16 i = 1; i <= list->Count(); ++i) {
            auto* record = static_cast<DownloadOptions*>(list->Get(i));
            if (inItem != nullptr ? record->item == inItem : ReportsTo(record, inListener)) {
                list->Remove(i);
                return record;
            }
        }
    }
    return nullptr;
}

// One listener may have several records. The search restarts after each stop, because the
// broadcasts in between may change the lists and make an index stale.
void GlobalDownloadManagerStarter::Stop(LListener* inListener) {
    if (inListener == nullptr) return;
    while (DownloadOptions* record = TakeRecord(inListener, nullptr)) Stop(record, inListener);
}

// The same item may have been queued more than once, so this too runs until no record holds it.
void GlobalDownloadManagerStarter::Stop(void* inItem) {
    if (inItem == nullptr) return;
    while (DownloadOptions* record = TakeRecord(nullptr, inItem)) Stop(record, nullptr);
}

// Hands running downloads over to the download manager in mid-transfer; waiting requests are not
// searched. From then on the relay passes their messages to ItemMessage, and they count against
// the manager's connection limit.
void GlobalDownloadManagerStarter::SetItem(LListener* inListener, LBroadcaster* inDownload, void* inItem) {
    for (UInt16 i = 1; i <= sDownloads.Count(); ++i) {
        auto* record = static_cast<DownloadOptions*>(sDownloads.Get(i));
        // The null test keeps a call without a broadcaster from matching a record whose download
        // is null.
        const bool ofDownload = inDownload != nullptr && static_cast<LBroadcaster*>(record->download) == inDownload;
        if (!ofDownload && (inListener == nullptr || (record->relay != inListener && record->listener != inListener)))
            continue;
        record->kind = kDownloadManagerItem;
        record->item = inItem;
        if (record->listener != nullptr && inDownload != nullptr) inDownload->RemoveListener(record->listener);
        record->listener = nullptr;
    }
}

bool GlobalDownloadManagerStarter::IsBusy() const {
    return !sBrowserRequests.IsEmpty() || !sBrowserInlineRequests.IsEmpty() || !sDLMReqests.IsEmpty() ||
           !sHotlistCheckRequests.IsEmpty() || !sDownloads.IsEmpty();
}

// Looks at waiting requests only: SpendTime asks whether something still to be started needs the
// proxy script.
bool GlobalDownloadManagerStarter::HasRemoteURL() const {
    for (const Queue* list : {&sBrowserRequests, &sBrowserInlineRequests, &sDLMReqests, &sHotlistCheckRequests})
        for (UInt16 i = 1; i <= list->Count(); ++i)
            if (static_cast<DownloadOptions*>(list->Get(i))->url->IsRemote()) return true;
    return false;
}

// The setting counts one for one below 8 and four per step from there, plus one, up to 32: 7 gives
// 8, 8 gives 12, 10 gives 20, and 14 would give 36 but is cut to 32.
SInt16 GlobalDownloadManagerStarter::GetMaxNumberConnections() const {
    if (Preferences::sMultipleConnection == 0) return 1;
    const SInt16 n = Preferences::sNumConnection;
    const SInt16 f = n < 8 ? n : SInt16(4 * n - 21);
    return std::min<SInt16>(32, SInt16(f + 1));
}

// Goes negative when the setting is lowered while downloads run: 10 running with a maximum of 8
// gives -2. Compare the result, do not test it for zero.
SInt16 GlobalDownloadManagerStarter::GetMaxNumberFreeConnections() const {
    return SInt16(GetMaxNumberConnections() - SInt16(sDownloads.Count()));
}

// The setting is taken as it is up to 8, then in steps of four: 9 gives 12, 10 gives 16. It has no
// cap here, but manager items also fall under the overall connection limit.
SInt16 GlobalDownloadManagerStarter::GetMaxNumberDLMConnections() const {
    const SInt16 n = Preferences::sNumDLMConnection;
    return n < 9 ? n : SInt16(4 * n - 24);
}

SInt16 GlobalDownloadManagerStarter::GetCurrNumberDLMConnections() const {
    SInt16 count = 0;
    for (UInt16 i = 1; i <= sDownloads.Count(); ++i)
        if (static_cast<DownloadOptions*>(sDownloads.Get(i))->kind == kDownloadManagerItem) ++count;
    return count;
}

bool GlobalDownloadManagerStarter::CanOpenConnection() {
    if (GetMaxNumberFreeConnections() < 1) return false;
    const Size running = Size(sDownloads.Count());
    // MaxBlock is the largest single free block, not the total. With 3 requests running it must
    // exceed 240000 + 163839 = 403839 bytes.
    if (MaxBlock() - kMemoryPerRequest * running > kMemoryReserve) return true;
    // The alert comes only when nothing is running whose end could free memory. It shows once,
    // then stays quiet until a shortage met while requests run arms it again.
    if (running == 0) {
        if (mMemoryAlertArmed) {
            mMemoryAlertArmed = false;
            GetLoadServices().DialogDo(kLowMemoryAlert);
        }
    } else {
        mMemoryAlertArmed = true;
    }
    return false;
}

// The record must already be off its waiting queue. Afterwards it is either listed in sDownloads
// with its download or, for an item with a refused scheme, deleted.
void GlobalDownloadManagerStarter::StartRecord(DownloadOptions* inRecord) {
    const bool manager = inRecord->kind == kDownloadManagerItem;
    bool useCache = Preferences::sCacheSize > 0;
    if (manager) {
        auto* item = static_cast<DLItem*>(inRecord->item);
        const EURLType scheme = inRecord->url->GetSchemeType();
        if (scheme == kURLMailto || scheme == kURLZeph || scheme == kURLJavaScript) {
            if (item != nullptr) {
                item->statusCode = kDLStatusStopped;
                GlobalDownloadManager::SetStatus(item, DownloadManagerState::LoadText(kDLTextRefused).c_str());
            }
            Stop(inRecord, nullptr);
            return;
        }
        // An item meant for the cache uses it even when the cache size is 0; other items bypass
        // the cache.
        if (item != nullptr && item->destination == kDLDestCache) {
            inRecord->reloadLevel = 1;
            useCache = true;
        } else {
            useCache = false;
        }
    }
    const bool noRevalidate = inRecord->preferCache || (inRecord->inlineObject && Preferences::sCacheCheckNoIMG == 1);
    // Manager items and checks have no listener, so the relay stands in.
    LListener* listener = inRecord->listener != nullptr ? inRecord->listener : inRecord->relay;
    auto* download = new Download(inRecord->url.get(), inRecord->referer.empty() ? nullptr : inRecord->referer.c_str(),
                                  inRecord->archive.get(), inRecord->reloadLevel, useCache, noRevalidate,
                                  inRecord->silent, inRecord->kind == kDownloadCheck, !inRecord->inlineObject,
                                  inRecord->inlineObject, inRecord->silent, manager, listener, inRecord->preferCache,
                                  inRecord->headOnly, inRecord->synchronous);
    inRecord->download = download;
    inRecord->started = true;
    download->AddListener(inRecord->relay);
    if (inRecord->listener != nullptr) download->AddListener(inRecord->listener);
    // Everything is wired up and listed before Resume, so the first message from the started
    // thread finds the record in place.
    sDownloads.Push(inRecord);
    download->Resume();
}

// One scheduler turn. Page requests come first, then inline ones; manager items and checks get
// their chance only when both those queues are empty and the event is a null event.
void GlobalDownloadManagerStarter::SpendTime(const EventRecord& inMacEvent) {
    if (CanOpenConnection()) {
        LoadServices& services = GetLoadServices();
        // While the script is needed and a remote request waits, this branch holds back all the
        // queues, local requests included.
        if (Preferences::sOfflineMode == 0 && services.NeedAutoConfigScript() && HasRemoteURL()) {
            // The proxy auto-config script comes before every remote request.
            if (!services.IsDownloadingAutoConfigScript() && Preferences::sAutoProxy != nullptr) {
                CURL url(Preferences::sAutoProxy);
                // Made outside the queues and started at once, so it cannot get stuck behind the
                // requests that wait for it.
                DownloadOptions* record =
                    NewRecord(url, nullptr, nullptr, nullptr, 2, true, false, nullptr, false, true, nullptr, false);
                if (LListener* proxy = services.StartAutoConfigScript())
                    record->listener = proxy, record->AddListener(proxy);
                StartRecord(record);
            }
        } else {
            int inlineQuota = kInlineQuotaPerTurn;
            // Manager items and checks start only while at least this many connections are free:
            // with 8 allowed and 3 reserved, the sixth download may be one of them, the seventh
            // may not.
            const SInt16 reserve = Preferences::sMultipleConnection != 0 ? SInt16(Preferences::sNumResConnection) : 0;
            while (CanOpenConnection()) {
                if (auto* record = static_cast<DownloadOptions*>(sBrowserRequests.Pop())) {
                    StartRecord(record);
                } else if (auto* inlineRecord = static_cast<DownloadOptions*>(sBrowserInlineRequests.Pop())) {
                    StartRecord(inlineRecord);
                    if (--inlineQuota == 0) break;
                } else if (inMacEvent.what != nullEvent) {
                    break;
                } else if (!sDLMReqests.IsEmpty() && GetMaxNumberFreeConnections() >= reserve &&
                           GetCurrNumberDLMConnections() < GetMaxNumberDLMConnections()) {
                    StartRecord(static_cast<DownloadOptions*>(sDLMReqests.Pop()));
                    break;  // one per turn
                } else if (!sHotlistCheckRequests.IsEmpty() && GetMaxNumberFreeConnections() >= reserve) {
                    // Checks have no limit per turn and go on until the reserve or the memory test
                    // holds them back.
                    StartRecord(static_cast<DownloadOptions*>(sHotlistCheckRequests.Pop()));
                } else {
                    break;
                }
            }
        }
    }
    // Running downloads count as busy too. Adding a request starts the repeating again.
    if (!IsBusy()) StopRepeating();
}

// GlobalDownloadManager --------------------------------------------------------------------------------

void GlobalDownloadManager::Initialize() {
    if (sStarter == nullptr) sStarter = new GlobalDownloadManagerStarter;
}

void GlobalDownloadManager::Finalize() {
    // The destructor stops all records; with the pointer cleared, a later request makes a new
    // starter.
    delete sStarter;
    sStarter = nullptr;
}

bool GlobalDownloadManager::Add(CURL& inURL, const char* inReferer, LListener* inListener, FSSpec* inArchive,
                                SInt8 inReloadLevel, bool inInline, bool inSilent, LListener* inSecondListener,
                                bool inPreferCache, bool inAtFront, bool inAsynchronous) {
    Initialize();
    return sStarter->Add(inURL, inReferer, inListener, inArchive, inReloadLevel, inInline, inSilent, inSecondListener,
                         inPreferCache, inAtFront, inAsynchronous, nullptr, false);
}

bool GlobalDownloadManager::Add(const char* inURL, const char* inReferer, LListener* inListener, FSSpec* inArchive,
                                SInt8 inReloadLevel, bool inInline, bool inSilent, LListener* inSecondListener,
                                bool inPreferCache, bool inAtFront, bool inAsynchronous) {
    // The local URL may end with this call, because NewRecord copies it.
    CURL url(inURL);
    return Add(url, inReferer, inListener, inArchive, inReloadLevel, inInline, inSilent, inSecondListener,
               inPreferCache, inAtFront, inAsynchronous);
}

bool GlobalDownloadManager::GetHead(const char* inURL, const char* inReferer, LListener* inListener,
                                    FSSpec* inArchive) {
    Initialize();
    return sStarter->GetHead(inURL, inReferer, inListener, inArchive);
}

bool GlobalDownloadManager::StartCheck(const char* inURL, const char* inA, const char* inB, const char* inC) {
    Initialize();
    return sStarter->StartCheck(inURL, inA, inB, inC);
}

// Without a starter there are no records, so asking or stopping does not create one.
bool GlobalDownloadManager::IsChecking() { return sStarter != nullptr && sStarter->IsChecking(); }

void GlobalDownloadManager::StopCheck() {
    if (sStarter != nullptr) sStarter->StopCheck();
}

void GlobalDownloadManager::Stop(LListener* inListener) {
    if (sStarter != nullptr) sStarter->Stop(inListener);
}
