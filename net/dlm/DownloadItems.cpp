// The download manager's list: making, adding, starting, stopping, removing and ordering its
// items, and what each item shows (file name, status, time left, destination).
//
// Add (url, referer, edit, useDefaults) is how the user adds a URL: from the download window,
// an Option-click on a link, a link aimed at the download manager. With useDefaults a URL
// whose name says it is not a page (and one added from the built-in cache page) becomes a
// single file; with edit the properties dialog opens first, and cancelling it removes the item
// again; otherwise the item starts at once.
//
// A kiosk keeps nothing of its visitors on its disk: in kiosk mode nothing is added to the list
// or saved in a file, whichever way it is asked (a response the page cannot show, a link
// aimed at the download manager, a save into a chosen file); the caller tells the visitor.

#include <algorithm>
#include <cctype>

#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "foundation/FileTools.h"
#include "net/dlm/DLItem.h"
#include "net/dlm/DownloadManagerHost.h"
#include "net/dlm/DownloadManagerState.h"
#include "net/load/Download.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "net/url/MIMEType.h"
#include "platform/framework/LFileStream.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/toolbox/Resources.h"

namespace {

constexpr SInt16 kLoadTexts = 133;
constexpr SInt16 kDownloadTexts = 136;
// Indexes into the kDownloadTexts list, read through DownloadText when GetDestination has no file
// path to show.
constexpr SInt16 kDestCacheText = 10, kDestArchiveText = 11;

// Counts from 1, so the 0 that GetID returns for a missing row never matches a new item's id.
long sNextItemID = 1;
// Rows counted from 1, collected by Push and used up by DoMove. They are positions, not items, so
// they mean the same items only while the list keeps its order.
std::vector<SInt16> sDragRows;

bool DLStartsWithNoCase(std::string_view inText, std::string_view inPrefix) {
    if (inText.size() < inPrefix.size()) return false;
    for (size_t i = 0; i < inPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(inText[i])) !=
            std::tolower(static_cast<unsigned char>(inPrefix[i])))
            return false;
    return true;
}

std::string LowerCopy(std::string_view inText) {
    std::string text(inText);
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The file name of a URL's path, %-escapes decoded; empty when the path names no file.
std::string URLFileName(const std::string& inURL) {
    Str255 url, name;
    // A Str255 holds at most 255 characters, hence the cuts. For a URL of 300 characters the
    // second call replaces this text with characters 45 to 299.
    SetPString(url, inURL.substr(0, 255));
    // A long URL keeps its end, where the file name is.
    if (inURL.size() > 255) SetPString(url, inURL.substr(inURL.size() - 255));
    GetFileName(url, name, true);
    return std::string(PStringView(name));
}

// Turns an untyped pointer into an item only if the list holds that address. The pointer is
// compared and not followed, so a null pointer or one that is no longer listed gives null instead
// of a crash.
DLItem* ItemOf(void* inItem) {
    auto& items = DownloadManagerState::Items();
    auto* item = static_cast<DLItem*>(inItem);
    return std::find(items.begin(), items.end(), item) != items.end() ? item : nullptr;
}

// The user's preference wins, then the system's Internet settings. If neither gives a folder the
// result is empty, and CreateInDownloadFolder then refuses to choose a file.
FSSpec DefaultDownloadFolder() {
    if (!Preferences::sDownloadPath.IsEmpty()) return Preferences::sDownloadPath;
    FSSpec folder;
    if (IConfigGetDownloadFolder(&folder) == noErr) return folder;
    return FSSpec();
}

}  // namespace

// Shared state --------------------------------------------------------------------------------

std::vector<DLItem*>& DownloadManagerState::Items() {
    // A static inside the function is built at the first call, so other files' static objects can
    // use the list early. The list owns its items through plain pointers: Remove and RemoveAll
    // delete them, and erasing an entry alone would leak it.
    static std::vector<DLItem*> items;
    return items;
}

LBroadcaster& DownloadManagerState::Notifier() {
    static LBroadcaster notifier;
    return notifier;
}

void DownloadManagerState::Announce(MessageT inMessage, SInt16 inRow) {
    // The record lives on the stack, so a listener may use the pointer it gets only during the
    // broadcast.
    DLNotifyRowRecord record;
    record.row = inRow;
    Notifier().BroadcastMessage(inMessage, &record);
}

void DownloadManagerState::AnnounceRow(DLItem* inItem) {
    // GetIndex gives 0 for an item outside the list, so changing an item that is not yet added, or
    // already taken out, announces nothing.
    if (const SInt16 row = GlobalDownloadManager::GetIndex(inItem)) Announce(kDLNotifyRow, row);
}

std::string DownloadManagerState::LoadText(SInt16 inIndex) {
    std::string text;
    GetIndexedString(kLoadTexts, inIndex, text);
    return text;
}

std::string DownloadManagerState::DownloadText(SInt16 inIndex) {
    std::string text;
    GetIndexedString(kDownloadTexts, inIndex, text);
    return text;
}

using DownloadManagerState::Announce;
using DownloadManagerState::AnnounceRow;
using DownloadManagerState::Items;
using DownloadManagerState::LoadText;

DLItem::DLItem() = default;
DLItem::~DLItem() = default;

LBroadcaster& GlobalDownloadManager::GetNotifier() { return DownloadManagerState::Notifier(); }

// Making and adding ----------------------------------------------------------------------------

DLItem* GlobalDownloadManager::NewDLItem() {
    // The new item is not in the list yet and belongs to the caller until Add inserts it.
    auto* item = new DLItem;
    char* const edits[6] = {Preferences::sDownloadEx1Edit, Preferences::sDownloadEx2Edit,
                            Preferences::sDownloadEx3Edit, Preferences::sDownloadEx4Edit,
                            Preferences::sDownloadEx5Edit, Preferences::sDownloadEx6Edit};
    // Must stay in the same order as the texts above: bit i of filterFlags switches filters[i] on.
    // With the first and third boxes checked the flags become 1 + 4 = 5.
    const UInt8 checks[6] = {Preferences::sDownloadEx1Check, Preferences::sDownloadEx2Check,
                             Preferences::sDownloadEx3Check, Preferences::sDownloadEx4Check,
                             Preferences::sDownloadEx5Check, Preferences::sDownloadEx6Check};
    item->filterFlags = 0;
    for (int i = 0; i < 6; ++i) {
        item->filters[size_t(i)] = edits[i] != nullptr ? edits[i] : "";
        if (checks[i] != 0) item->filterFlags |= UInt16(1u << i);
    }
    // The division rounds down, so 5000 becomes 4 and anything below 1024 becomes 0. PostProcess
    // takes a value below 1 as no size limit.
    item->maxSizeKB = Preferences::sDownloadDataSize / 1024;
    // The preferences are wider than the item's 16-bit fields. Without the clamp a value such as
    // 40000 would wrap to a negative number; here it becomes 32767.
    item->maxFiles = SInt16(std::clamp<SInt32>(Preferences::sDownloadFiles, -1, 0x7FFF));
    item->depth = SInt16(std::clamp<SInt32>(Preferences::sDownloadDepth, -1, 0x7FFF));
    item->embedFlags = UInt16((Preferences::sDownloadIMG ? 1 : 0) | (Preferences::sDownloadSound ? 2 : 0) |
                              (Preferences::sDownloadEMBED ? 4 : 0) | (Preferences::sDownloadApplet ? 8 : 0));
    item->postProcess = Preferences::sDownloadPostProcess != 0 ? 1 : 0;
    item->removeWhenDone = Preferences::sDownloadRemoveEntry;
    item->marked = 1;
    // -1 means undecided: SetMIMEType settles it with the first type it gets, 1 for a page and 0
    // for anything else. Until then CreateInDownloadFolder treats it like 0 and makes no site
    // folders.
    item->mirrorPaths = -1;
    item->openAfter = -1;
    // A target equal to the folder is the mark for "no file chosen yet". CreateInDownloadFolder,
    // GetFileSpec, IsPartialFile and SetDownloadFolder all test for it, so the two must start out
    // the same.
    item->folder = item->target = DefaultDownloadFolder();
    // The preference counts from 1 and the item from 0: a stored 3 becomes 2, and both 0 and 1
    // become 0.
    item->destination = SInt8(std::clamp<int>(int(Preferences::sDownloadDest) - 1, 0, 3));
    item->source = SInt8(std::clamp<int>(Preferences::sDownloadWebSite, 0, 3));
    // -1 says the item has not begun; Start replaces it with depth.
    item->levelsLeft = -1;
    item->id = sNextItemID++;
    return item;
}

// Inserts after the first inRow items: with five items and inRow 2 the new one goes to index 2,
// which is row 3. A negative or too large inRow appends. The list owns the item, and the caller
// may go on setting its fields.
DLItem* GlobalDownloadManager::Add(SInt16 inRow, const char* inURL, const char* inReferer, bool inOpenWindow) {
    DLItem* item = NewDLItem();
    SetURL(item, inURL, inReferer);
    auto& items = Items();
    const size_t at = inRow < 0 || size_t(inRow) > items.size() ? items.size() : size_t(inRow);
    items.insert(items.begin() + long(at), item);
    const SInt16 row = SInt16(at + 1);
    // Announced after the insertion, so a listener that asks for this row finds the new item.
    Announce(kDLNotifyInserted, row);
    MarkDirty();
    if (inOpenWindow) Open(false);
    if (size_t(row) == items.size()) ScrollToLastItem();
    return item;
}

bool GlobalDownloadManager::Add(const char* inURL, const char* inReferer, bool inEdit, bool inUseDefaults) {
    if (GetOnlineToolsHost().IsKioskMode()) return false;
    const bool noURL = inURL == nullptr || *inURL == 0;
    // Without a URL the item gets a bare scheme as text to complete, and the test below then opens
    // the properties dialog even if inEdit is false.
    DLItem* item = Add(-1, noURL ? "http://" : inURL, inReferer, true);
    if (inUseDefaults) {
        item->removeWhenDone = Preferences::sDownloadRemoveEntry;
        CURL url(item->url.c_str());
        // No request has been made yet, so the type can come only from the URL itself. A null type
        // leaves the item with the preferences that NewDLItem copied.
        const char* type = MIMEType::GetType(url);
        const bool fromCachePage = inReferer != nullptr && DLStartsWithNoCase(inReferer, "about:cache");
        if ((type != nullptr && !MIMEType::IsHTML(type)) || fromCachePage) {
            item->depth = 1;
            item->maxFiles = 1;
            item->source = 0;
            item->destination = kDLDestFolder;
            item->mirrorPaths = 0;
        }
    }
    const SInt16 row = GetIndex(item);
    if (inEdit || noURL) {
        if (!Edit(row)) {
            // The insertion was already announced, so the removal has to be announced too, or the
            // listeners would keep a row that is gone.
            Remove(row, true);
            return false;
        }
        return true;
    }
    Start(row, false);
    return true;
}

// Lists a transfer that may already be under way. It does the work of Start by hand and passes
// inDownload to the starter through SetItem, instead of asking the starter for a new transfer.
bool GlobalDownloadManager::Add(const char* inURL, const char* inReferer, LListener* inListener, SInt8 inOpenAfter,
                                SInt8 inToFile, bool inOpenWindow, bool inRemoveWhenDone, bool inOpen,
                                Download* inDownload) {
    if (inURL == nullptr || *inURL == 0 || GetOnlineToolsHost().IsKioskMode()) return false;
    DLItem* item = Add(-1, inURL, inReferer, inOpenWindow);
    item->removeWhenDone = inRemoveWhenDone ? 1 : 0;
    item->depth = 1;
    item->maxFiles = 1;
    item->source = 0;
    item->mirrorPaths = 0;
    if (inOpen) item->postProcess = 2;
    item->destination = inToFile != 0 ? kDLDestFolder : kDLDestCache;
    item->openAfter = inOpenAfter;
    item->marked = 1;
    // Start is not called here, so the running state is set directly. The queueing step below
    // relies on it: Stop turns Running into Stopped, and only then will Start accept the item.
    item->statusCode = kDLStatusRunning;
    // Start would fill this in from depth; the item must not reach the starter with the -1 of a
    // new one.
    item->levelsLeft = item->depth;
    if (inDownload != nullptr) {
        // The page already asked; what it learnt is not told again.
        if (const char* type = inDownload->GetContentType()) SetMIMEType(item, type);
        // Kept without fragment and credentials, like the item's own URL. It may differ from
        // inURL, and GetCurrURL prefers it from here on.
        item->currentURL = CURL::WithoutCredentials(
            inDownload->GetURL().GetURLwoFragment() != nullptr ? inDownload->GetURL().GetURLwoFragment() : inURL);
        item->statusText = LoadText(kDLTextDownloading);
    }
    Initialize();
    sStarter->SetItem(inListener, inDownload, item);
    // Such a transfer shows no window, writes no file and vanishes when done, so it is never put
    // in the queue, however many others are running.
    const bool inMemoryOnly = inRemoveWhenDone && !inOpenWindow && inToFile == 0;
    if (!inMemoryOnly && sStarter->GetCurrNumberDLMConnections() > sStarter->GetMaxNumberDLMConnections()) {
        // Too many transfers of the download manager: this one waits its turn.
        Stop(static_cast<void*>(item));
        // Works only after the Stop above, since Start ignores a running item. This form does not
        // restart, so levelsLeft stays as set.
        Start(static_cast<void*>(item));
    }
    AnnounceRow(item);
    return true;
}

DLItem* GlobalDownloadManager::SaveInFile(const char* inURL, const char* inReferer, const FSSpec& inFile,
                                          bool inTransient) {
    if (inURL == nullptr || *inURL == 0 || inFile.IsEmpty() || GetOnlineToolsHost().IsKioskMode()) return nullptr;
    DLItem* item = Add(-1, inURL, inReferer, !inTransient);
    // These fields must be set after Add, because its SetURL clears fileName, and before Start,
    // which may begin the transfer.
    item->target = inFile;
    item->fileName = inFile.GetName();
    item->folder = inFile.GetParent();
    // targetFixed makes CreateInDownloadFolder use the target as it is, with no search for a free
    // name. replaceTarget lets SetFileFinished delete an existing file of that name once the
    // transfer has succeeded; until then the bytes go to the ".part" file.
    item->targetFixed = 1;
    item->replaceTarget = true;
    item->depth = 0;
    item->maxFiles = 1;
    if (inTransient) {
        item->removeWhenDone = 1;
        item->postProcess = 0;
    }
    item->source = 0;
    item->destination = kDLDestFile;
    item->mirrorPaths = 0;
    item->marked = 1;
    Start(GetIndex(item), true);
    return item;
}

DLItem* GlobalDownloadManager::SaveInCache(const char* inURL, const char* inReferer, bool inTransient) {
    if (inURL == nullptr || *inURL == 0) return nullptr;
    DLItem* item = Add(-1, inURL, inReferer, !inTransient);
    item->depth = 0;
    item->maxFiles = 1;
    if (inTransient) {
        item->removeWhenDone = 1;
        item->postProcess = 0;
    }
    item->source = 0;
    // With this destination SetData opens no file. It keeps a copy in memory only for an HTML
    // page, so that SetFileFinished can find its links.
    item->destination = kDLDestCache;
    item->marked = 1;
    Start(GetIndex(item), true);
    return item;
}

// Goes on with a partial file, guided by the URL in its records. Without that record there is
// nothing to fetch, and the answer is false.
bool GlobalDownloadManager::Resume(const FSSpec& inPartialFile) {
    const SInt16 ref = OpenResource(&inPartialFile, fsRdPerm);
    // 257 is the record that OpenFileOutput writes as kRecordURL; the two numbers must stay equal.
    // The text returned is the caller's to free, so it is copied first.
    char* text = ReadResource(ref, 257);
    CloseResource(ref);
    if (text == nullptr) return false;
    const std::string url = text;
    std::free(text);
    for (DLItem* item : Items())
        if (item->url == url) {
            Start(static_cast<void*>(item));
            return true;
        }
    // The partial file is the target's name plus ".part".
    std::string name = inPartialFile.GetName();
    // "photo.zip.part" becomes "photo.zip". A name that is only ".part" has five characters and
    // stays whole, because cutting it would leave no name.
    FSSpec target = inPartialFile;
    if (name.size() > 5 && name.ends_with(".part"))
        target = inPartialFile.GetParent().MakeChild(name.substr(0, name.size() - 5));
    DLItem* item = Add(-1, url.c_str(), nullptr, true);
    item->target = target;
    item->fileName = target.GetName();
    item->folder = target.GetParent();
    // The fixed target leads OpenFileOutput back to the same ".part" file. Unlike SaveInFile this
    // does not set replaceTarget, as nobody was asked here about writing over a complete file.
    item->targetFixed = 1;
    item->depth = 0;
    item->maxFiles = 1;
    item->source = 0;
    item->destination = kDLDestFile;
    item->mirrorPaths = 0;
    Start(static_cast<void*>(item));
    return true;
}

// Removing -------------------------------------------------------------------------------------

void GlobalDownloadManager::Remove(SInt16 inRow, bool inNotify) {
    DLItem* item = GetItem(inRow);
    if (item == nullptr) return;
    auto& items = Items();
    // The item leaves the list first, so that anything called while the starter stops it no longer
    // finds it through ItemOf or GetIndex. The starter must let go of it before the delete, or it
    // would keep a dangling pointer.
    items.erase(items.begin() + (inRow - 1));
    if (sStarter != nullptr) sStarter->Stop(static_cast<void*>(item));
    item->file.reset();
    delete item;
    // The row is the one the item had; the list is already shorter when listeners hear of it.
    if (inNotify) Announce(kDLNotifyRemoved, inRow);
    MarkDirty();
}

void GlobalDownloadManager::Remove(void* inItem) {
    if (DLItem* item = ItemOf(inItem)) Remove(GetIndex(item), true);
}

// Empties the list from the back, each item taken out before it is stopped and deleted. Unlike
// Remove it neither announces rows nor marks the list as changed.
void GlobalDownloadManager::RemoveAll() {
    auto& items = Items();
    while (!items.empty()) {
        DLItem* item = items.back();
        items.pop_back();
        if (sStarter != nullptr) sStarter->Stop(static_cast<void*>(item));
        delete item;
    }
    sDragRows.clear();
}

void GlobalDownloadManager::StopAllItems() {
    // Walks a copy, because Stop calls the starter and announces rows; a change to the list itself
    // during the loop would invalidate its iterators.
    for (DLItem* item : std::vector<DLItem*>(Items()))
        if (item->statusCode == kDLStatusRunning) Stop(static_cast<void*>(item));
}

bool GlobalDownloadManager::Edit(SInt16 inRow) {
    DownloadManagerHost& host = GetDownloadManagerHost();
    if (GetOnlineToolsHost().IsKioskMode() || GetItem(inRow) == nullptr) return false;
    return host.EditProperties({inRow});
}

// Starting and stopping ---------------------------------------------------------------------------

void GlobalDownloadManager::Start(SInt16 inRow, bool inRestart) {
    // A running item is left alone, even when a restart is asked for. Callers that want one must
    // call Stop first.
    DLItem* item = GetItem(inRow);
    if (item == nullptr || item->statusCode == kDLStatusRunning) return;
    // Set before the starter gets the item, so that any status written while it is being taken on
    // is not overwritten.
    item->statusText = LoadText(kDLTextWaiting);
    if (inRestart) {
        item->doneLinks.clear();
        item->pendingLinks.clear();
        item->pendingLevels.clear();
        item->levelsLeft = -1;
        item->currentURL.clear();
        // Asked before the lines below reset target, since IsPartialFile looks for the ".part"
        // file next to the target.
        const bool partial = IsPartialFile(item);
        if (item->transmitted > 0 && !item->eTag.empty() && !partial) {
            // What was fetched is complete: a new fetch starts over, into a new file.
            item->eTag.clear();
            item->transmitted = 0;
            // An item with a user-chosen file keeps that file. The others go back to the "no file
            // chosen" state, so CreateInDownloadFolder picks a new name and the earlier complete
            // file stays.
            if (item->destination != kDLDestFile) {
                item->targetFixed = 0;
                item->target = item->folder;
                item->fileName.clear();
            }
        }
        // PostProcess compares this total with maxSizeKB, so a restarted item gets its whole size
        // allowance again.
        item->transferredTotal = 0;
    }
    // Only a new or restarted item takes its full depth. One stopped with 1 level left out of 3
    // goes on with 1.
    if (item->levelsLeft == -1) item->levelsLeft = item->depth;
    item->error = false;
    // Must come before the use of sStarter, which can still be null; the methods that only stop
    // things test for that instead.
    Initialize();
    if (!sStarter->Add(static_cast<void*>(item))) item->statusCode = kDLStatusStopped;
    AnnounceRow(item);
    MarkDirty();
}

void GlobalDownloadManager::Start() {
    // Starting may remove nothing, but it announces rows: walk by id.
    std::vector<long> ids;
    for (DLItem* item : Items())
        if (item->marked && item->statusCode != kDLStatusRunning) ids.push_back(item->id);
    // An id whose item has gone gives row 0, which Start ignores.
    for (long id : ids) Start(GetIndexFromID(id), false);
}

void GlobalDownloadManager::Start(void* inItem) {
    if (DLItem* item = ItemOf(inItem)) Start(GetIndex(item), false);
}

void GlobalDownloadManager::Stop(void* inItem) {
    DLItem* item = ItemOf(inItem);
    if (item == nullptr) return;
    // Comes first, while the output is still attached: it closes the file and marks the partial
    // one as aborted, so it can be resumed. Without an open output it does nothing.
    SetFileFinished(item, false);
    item->archive.reset();
    if (sStarter != nullptr) sStarter->Stop(static_cast<void*>(item));
    // An item that has already ended in some other state keeps its own code and text; only a
    // running or newly queued one is shown as stopped.
    if (item->statusCode == kDLStatusRunning || item->statusCode == kDLStatusNew) {
        item->statusCode = kDLStatusStopped;
        item->statusText = LoadText(kDLTextStopped);
    }
    // GetCurrURL falls back to the item's own URL from here on.
    item->currentURL.clear();
    item->timeLeftText.clear();
    AnnounceRow(item);
    MarkDirty();
}

// A row outside the list gives a null item, which the other Stop ignores.
void GlobalDownloadManager::Stop(SInt16 inRow) { Stop(static_cast<void*>(GetItem(inRow))); }

void GlobalDownloadManager::Startup() {
    if (!Pending()) return;
    // From 3 up nothing is started, 2 starts without a question, and lower values ask first. In
    // offline mode the question is a different one, and agreeing to it also ends offline mode.
    const UInt8 setting = Preferences::sDownloadStartup;
    if (setting >= 3) return;
    if (setting != 2) {
        DownloadManagerHost& host = GetDownloadManagerHost();
        if (Preferences::sOfflineMode != 0) {
            if (host.Ask(kDLAskStartOffline) != kDLAnswerOK) return;
            Preferences::sOfflineMode = 0;
        } else if (host.Ask(kDLAskStartPending) != kDLAnswerOK) {
            return;
        }
    }
    Start();
}

void GlobalDownloadManager::OnlineMode() {
    if (!Pending()) return;
    const UInt8 setting = Preferences::sDownloadOnline;
    if (setting >= 3) return;
    if (setting != 2 && GetDownloadManagerHost().Ask(kDLAskStartPending) != kDLAnswerOK) return;
    Start();
}

// Uses the same test as Start(), so the user is asked about pending items only when Start() would
// have something to try.
bool GlobalDownloadManager::Pending() {
    for (DLItem* item : Items())
        if (item->marked && item->statusCode != kDLStatusRunning) return true;
    return false;
}

bool GlobalDownloadManager::IsBusy() {
    for (DLItem* item : Items())
        if (item->statusCode == kDLStatusRunning) return true;
    return false;
}

// IsBusy sees only items marked as running; the starter adds the work it still holds, such as
// items waiting their turn.
bool GlobalDownloadManager::IsBusyOrWaiting() {
    return (sStarter != nullptr && sStarter->IsBusy()) || IsBusy();
}

// Rows ------------------------------------------------------------------------------------------

SInt16 GlobalDownloadManager::Count() { return SInt16(std::min<size_t>(Items().size(), 0x7FFF)); }

// Rows count from 1 throughout, with 0 for "none". Row 1 is items[0]; 0, negative rows and rows
// past the end give null.
DLItem* GlobalDownloadManager::GetItem(SInt16 inRow) {
    auto& items = Items();
    return inRow >= 1 && size_t(inRow) <= items.size() ? items[size_t(inRow - 1)] : nullptr;
}

SInt16 GlobalDownloadManager::GetIndex(const DLItem* inItem) {
    auto& items = Items();
    const auto found = std::find(items.begin(), items.end(), inItem);
    return found == items.end() || inItem == nullptr ? 0 : SInt16(found - items.begin() + 1);
}

long GlobalDownloadManager::GetID(SInt16 inRow) {
    const DLItem* item = GetItem(inRow);
    return item != nullptr ? item->id : 0;
}

// Ids stay with their items while rows shift on every insertion, removal, sort or move, so code
// that must find an item again later should keep the id.
SInt16 GlobalDownloadManager::GetIndexFromID(long inID) {
    auto& items = Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->id == inID) return SInt16(i + 1);
    return 0;
}

bool GlobalDownloadManager::IsRemoteURL(SInt16 inRow) {
    DLItem* item = GetItem(inRow);
    if (item == nullptr) return false;
    return item->source == 0 || CURL::IsRemote(GetCurrURL(item));
}

void GlobalDownloadManager::Open(bool inForce) {
    if (inForce || Preferences::sDownloadOpenWin != 0) GetDownloadManagerHost().OpenWindow();
}

void GlobalDownloadManager::Close(bool inForce) {
    DownloadManagerHost& host = GetDownloadManagerHost();
    if (!inForce && (Preferences::sDownloadCloseWin == 0 || IsBusy())) return;
    // Holds for a forced close too: the window stays while the list has a dialog in front.
    if (host.IsListDialogInFront()) return;
    host.CloseWindow();
}

// Sorts by the text each column shows, not by value: a status starting with "10" comes before one
// starting with "9". Columns outside 0 to 3 sort by the current URL.
void GlobalDownloadManager::Sort(SInt16 inColumn) {
    auto key = [inColumn](DLItem* inItem) -> std::string {
        switch (inColumn) {
            case 0: return LowerCopy(GetFileName(inItem));
            case 1: return LowerCopy(inItem->statusText);
            case 2: return LowerCopy(inItem->timeLeftText);
            case 3: return LowerCopy(GetDestination(inItem));
            default: return LowerCopy(GetCurrURL(inItem));
        }
    };
    auto& items = Items();
    // A stable sort keeps rows with equal text in their former order, so sorting by one column and
    // then another keeps the first order within equal rows.
    std::stable_sort(items.begin(), items.end(), [&](DLItem* a, DLItem* b) { return key(a) < key(b); });
    RefreshWindow();
    MarkDirty();
}

void GlobalDownloadManager::InitMove() { sDragRows.clear(); }

void GlobalDownloadManager::Push(SInt16 inRow) {
    if (GetItem(inRow) != nullptr) sDragRows.push_back(inRow);
}

// Moves the pushed rows to just after inRow, or to the top if that row does not exist. With A B C
// D E, pushed rows 2 and 4 and inRow 5, the result is A C E B D.
void GlobalDownloadManager::DoMove(SInt16 inRow) {
    auto& items = Items();
    DLItem* after = GetItem(inRow);
    std::vector<DLItem*> moved;
    // Rows become item pointers before anything is erased, since each erase shifts the rows behind
    // it. Repeated rows count once, and the item moved to is itself left in place, because it
    // marks the position.
    for (SInt16 row : sDragRows)
        if (DLItem* item = GetItem(row);
            item != nullptr && item != after && std::find(moved.begin(), moved.end(), item) == moved.end())
            moved.push_back(item);
    sDragRows.clear();
    if (moved.empty()) return;
    for (DLItem* item : moved) items.erase(std::find(items.begin(), items.end(), item));
    // Looked up only now, because the erasures have moved it and invalidated earlier iterators.
    auto at = after != nullptr ? std::find(items.begin(), items.end(), after) + 1 : items.begin();
    items.insert(at, moved.begin(), moved.end());
    RefreshWindow();
    MarkDirty();
}

void GlobalDownloadManager::RefreshWindow() { Announce(kDLNotifyReload, 0); }

void GlobalDownloadManager::ScrollToLastItem() { GetDownloadManagerHost().ScrollToRow(Count()); }

// Accessors --------------------------------------------------------------------------------------

const char* GlobalDownloadManager::GetURL(DLItem* inItem) { return inItem != nullptr ? inItem->url.c_str() : ""; }

// The pointer leads into the item's own strings and is good only until they change. PostProcess
// therefore copies the text before it clears currentURL.
const char* GlobalDownloadManager::GetCurrURL(DLItem* inItem) {
    if (inItem == nullptr) return "";
    return inItem->currentURL.empty() ? inItem->url.c_str() : inItem->currentURL.c_str();
}

// A file reached from the start page names the item's own URL as its referer, however deep the
// link was. The start URL itself uses the referer given to Add, or null if there is none.
const char* GlobalDownloadManager::GetReferer(DLItem* inItem) {
    if (inItem == nullptr) return nullptr;
    if (!inItem->currentURL.empty() && inItem->currentURL != inItem->url) return inItem->url.c_str();
    return inItem->referer.empty() ? nullptr : inItem->referer.c_str();
}

const char* GlobalDownloadManager::GetStatus(DLItem* inItem) {
    return inItem != nullptr ? inItem->statusText.c_str() : "";
}

const char* GlobalDownloadManager::GetTimeLeft(DLItem* inItem) {
    return inItem != nullptr ? inItem->timeLeftText.c_str() : "";
}

const char* GlobalDownloadManager::GetFileName(DLItem* inItem) {
    if (inItem == nullptr) return "";
    // Worked out on first use and then kept. The setters that change the URL or the source clear
    // it, and a new one that does so must clear it as well.
    if (inItem->fileName.empty()) {
        const std::string url = GetCurrURL(inItem);
        if (inItem->source == 0) inItem->fileName = URLFileName(url);
        // The path named no file, or the item covers more than one file: the host stands in, and
        // without a host the whole URL, minus credentials.
        if (inItem->fileName.empty()) {
            CURL parsed(url.c_str());
            const char* host = parsed.GetHost();
            inItem->fileName = host != nullptr && *host != 0 ? host : CURL::WithoutCredentials(url);
        }
    }
    return inItem->fileName.c_str();
}

const char* GlobalDownloadManager::GetDestination(DLItem* inItem) {
    if (inItem == nullptr) return "";
    // Kept after the first call like the file name, so whatever changes the destination, target or
    // folder has to clear it.
    if (inItem->destinationText.empty()) {
        if (inItem->destination == kDLDestCache)
            inItem->destinationText = DownloadManagerState::DownloadText(kDestCacheText);
        else if (inItem->destination == kDLDestArchive)
            inItem->destinationText = DownloadManagerState::DownloadText(kDestArchiveText);
        else
            inItem->destinationText = GetFileSpec(inItem).GetPath();
    }
    return inItem->destinationText.c_str();
}

FSSpec GlobalDownloadManager::GetFileSpec(DLItem* inItem) {
    if (inItem == nullptr) return FSSpec();
    // While no file is chosen, this gives the place the file would have by its shown name. It may
    // still change, since CreateInDownloadFolder looks for a free name. If fileName has not been
    // worked out yet, the result is the folder.
    if (inItem->target == inItem->folder && !inItem->fileName.empty() && !inItem->targetFixed) {
        FSSpec file;
        if (MakeFileSpecInFolder(inItem->folder, inItem->fileName, file) == noErr) return file;
    }
    return inItem->target;
}

bool GlobalDownloadManager::IsBusy(DLItem* inItem) {
    return inItem != nullptr && inItem->statusCode == kDLStatusRunning;
}

bool GlobalDownloadManager::LinkedPagesPending(DLItem* inItem) {
    return inItem != nullptr && !inItem->pendingLinks.empty();
}

SInt16 GlobalDownloadManager::GetPercentage(DLItem* inItem) {
    // -1 means the size is unknown, which differs from 0 percent.
    if (inItem == nullptr || inItem->fileSize <= 0) return -1;
    // Small sizes multiply first to stay exact: 12345 of 50000 gives 24. Larger ones divide first,
    // so the product cannot overflow: 250000 of 1000000 is 250000 / 10000 = 25. The clamp catches
    // a count beyond the announced size.
    const SInt64 percent = inItem->fileSize <= 100000 ? inItem->transmitted * 100 / inItem->fileSize
                                                      : inItem->transmitted / (inItem->fileSize / 100);
    return SInt16(std::clamp<SInt64>(percent, 0, 100));
}

// Setters -------------------------------------------------------------------------------------------

void GlobalDownloadManager::SetURL(DLItem* inItem, const char* inURL, const char* inReferer) {
    if (inItem == nullptr) return;
    CURL url(inURL != nullptr ? inURL : "");
    // A URL without a user name or password leaves the ones the item already has.
    if (const char* user = url.GetUserName(); user != nullptr && *user != 0) inItem->user = user;
    if (const char* password = url.GetPassword(); password != nullptr && *password != 0) inItem->password = password;
    // Credentials live in the item's own fields, never in its URL text.
    const char* text = url.GetURLwoFragment();
    inItem->url = CURL::WithoutCredentials(text != nullptr ? text : (inURL != nullptr ? inURL : ""));
    // A null referer keeps the old one; an empty string clears it.
    if (inReferer != nullptr) inItem->referer = CURL::WithoutCredentials(inReferer);
    inItem->fileName.clear();
    inItem->destinationText.clear();
    MarkDirty();
}

void GlobalDownloadManager::SetDest(DLItem* inItem, SInt8 inDestination) {
    if (inItem == nullptr || inDestination < kDLDestCache || inDestination > kDLDestFile) return;
    inItem->destination = inDestination;
    inItem->destinationText.clear();
    // A folder download goes back to undecided, so the next type given to SetMIMEType chooses
    // between site folders and a flat file. A single chosen file never gets site folders.
    if (inDestination == kDLDestFolder && inItem->mirrorPaths == 0)
        inItem->mirrorPaths = -1;
    else if (inDestination == kDLDestFile)
        inItem->mirrorPaths = 0;
    MarkDirty();
}

void GlobalDownloadManager::SetSource(DLItem* inItem, SInt8 inSource) {
    if (inItem == nullptr) return;
    inItem->source = SInt8(std::clamp<int>(inSource, 0, 3));
    inItem->fileName.clear();
    MarkDirty();
}

void GlobalDownloadManager::SetCheck(DLItem* inItem, bool inMarked) {
    if (inItem == nullptr) return;
    inItem->marked = inMarked ? 1 : 0;
    GetDownloadManagerHost().SetCheckboxValue(GetIndex(inItem), inMarked);
    MarkDirty();
}

void GlobalDownloadManager::SetFileSpec(DLItem* inItem, const FSSpec& inFile) {
    if (inItem == nullptr) return;
    // Only the target and its shown name change. For this exact file to be used, folder and
    // targetFixed must be set too, as SaveInFile does.
    inItem->target = inFile;
    inItem->fileName = inFile.GetName();
    inItem->destinationText.clear();
    MarkDirty();
}

void GlobalDownloadManager::SetDownloadFolder(DLItem* inItem, const FSSpec& inFolder) {
    if (inItem == nullptr) return;
    // Must be tested before folder changes; afterwards a target that was never chosen would look
    // like a chosen file.
    const bool unchosen = inItem->target == inItem->folder;
    inItem->folder = inFolder;
    if (unchosen) inItem->target = inFolder;
    inItem->destinationText.clear();
    MarkDirty();
}

void GlobalDownloadManager::SetMIMEType(DLItem* inItem, const char* inType) {
    if (inItem == nullptr) return;
    std::string_view type = inType != nullptr ? inType : "";
    while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
    inItem->mimeType = type;
    // Decided once, by the first type that is not empty; later types leave it alone.
    if (inItem->mirrorPaths == -1 && !type.empty())
        inItem->mirrorPaths = MIMEType::IsHTML(inItem->mimeType.c_str()) ? 1 : 0;
}

void GlobalDownloadManager::SetStatus(DLItem* inItem, const char* inText) {
    if (inItem == nullptr) return;
    inItem->statusText = inText != nullptr ? inText : "";
    AnnounceRow(inItem);
    MarkDirty();
}

void GlobalDownloadManager::SetStatusCode(DLItem* inItem, SInt16 inCode) {
    if (inItem == nullptr) return;
    // Announces no row, unlike SetStatus, so the caller has to see to the display.
    inItem->statusCode = inCode;
    MarkDirty();
}

void GlobalDownloadManager::SetCurrentURL(DLItem* inItem, const char* inURL) {
    if (inItem == nullptr) return;
    inItem->currentURL = inURL != nullptr ? CURL::WithoutCredentials(inURL) : std::string();
    inItem->fileName.clear();
    // SetData ignores all bytes while error is set, so a failure on one URL would otherwise block
    // the next one too.
    inItem->error = false;
    AnnounceRow(inItem);
}

void GlobalDownloadManager::Redirected(DLItem* inItem) {
    if (inItem != nullptr) inItem->fileName.clear();
}

void GlobalDownloadManager::SetTimeBPS(DLItem* inItem, long inRate) {
    if (inItem == nullptr) return;
    // One unit serves both numbers: 5000 of 20480 bytes reads 4/20 in kilobytes, because the size
    // alone is past 10240.
    const bool kilo = inItem->transmitted > 10240 || inItem->fileSize > 10240;
    const SInt64 unit = kilo ? 1024 : 1;
    std::string text = std::to_string(inItem->transmitted / unit);
    if (inItem->fileSize > 0) text += "/" + std::to_string(inItem->fileSize / unit);
    text += LoadText(kilo ? kDLTextKB : kDLTextBytes);
    // A rate of 0 adds nothing, and a negative one stands for a stalled transfer.
    if (inRate > 0) {
        const bool kiloRate = inRate > 1024;
        text += " (" + std::to_string(kiloRate ? inRate / 1024 : inRate) +
                LoadText(kiloRate ? kDLTextKBps : kDLTextBytesps) + ")";
    } else if (inRate < 0) {
        text += " (" + LoadText(kDLTextStalled) + ")";
    }
    inItem->statusText = text;
    AnnounceRow(inItem);
}

void GlobalDownloadManager::SetTimeLeft(DLItem* inItem, long inSeconds) {
    if (inItem == nullptr || inSeconds < 0) return;
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as "1h 2min " because
    // seconds are left out once there are hours. 125 seconds give "2min 5s ".
    const long hours = inSeconds / 3600, minutes = inSeconds / 60 % 60, seconds = inSeconds % 60;
    std::string text;
    if (hours > 0) text += std::to_string(hours) + "h ";
    if (hours > 0 || minutes > 0) text += std::to_string(minutes) + "min ";
    if (hours == 0) text += std::to_string(seconds) + "s ";
    if (text.size() > 15) text.resize(15);
    inItem->timeLeftText = text;
}

void GlobalDownloadManager::SetFileSize(DLItem* inItem, SInt64 inSize) {
    // A size of 0 or less counts as unknown: GetPercentage then gives -1, SetTimeBPS leaves out
    // the total, and SetTransmittedSize does not update the file's type.
    if (inItem != nullptr) inItem->fileSize = inSize;
}
