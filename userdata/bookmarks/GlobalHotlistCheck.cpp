// Checks of subscribed bookmarks for changes: at start, on the user's command, and
// periodically by each bookmark's schedule. The requests go to the load scheduler through
// HotlistCheckService; it reports back with StartCheck and SetCheckResults.
//
// The schedule in a bookmark's flags:
//   bits 0-15   interval, a count of units; 0 means no periodic check
//   bits 16-22  weekdays Monday (0x10000) to Sunday (0x400000)
//   bit 24      check on the user's check command
//   bit 25      check at start
//   bit 26      check periodically
//   bits 28-31  unit, 1-5 into Preferences::Minutes (minutes, hours, days, weeks, 30 days)

#include "userdata/bookmarks/GlobalHotlist.h"

#include "foundation/DateTools.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "net/url/URLText.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LCommander.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"
#include "userdata/bookmarks/HotlistChecker.h"

#include <cstring>

namespace {

constexpr UInt32 kCheckPeriodically = 0x4000000;
constexpr CommandT cmd_OpenBookmarkWindow = 4001;

// Weekday bits by the day of the week, 0 = Sunday.
constexpr UInt32 kWeekdayBits[7] = {0x400000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000, 0x200000};

// Gives the one weekday bit that must be set in a bookmark's flags for a check to run today. The
// GMT offset is added before the split into fields, so the day changes at local midnight. A Monday
// has dayOfWeek 1 and gives 0x10000.
UInt32 TodaysWeekdayBit(SInt64 now) {
    const DateFields fields = SecondsToDateFields(PlatformSecondsToUnixTime(now) + GMTOffset());
    return kWeekdayBits[fields.dayOfWeek % 7];
}

SInt64 UnitSeconds(UInt32 flags) {
    // The shift leaves only bits 28-31. The range test below keeps a unit of 0 or 6-15 from
    // reading outside the valid entries of the table.
    const UInt32 unit = flags >> 28;
    if (unit < 1 || unit > 5) return 0;
    return SInt64(Preferences::Minutes[unit]) * 60;  // the table is indexed from 1
}

bool RequestCheck(HotlistEntry* item) {
    // Empty user, password and realm strings are passed as null pointers, so the service can tell
    // an absent value from a given one.
    const bool queued =
        GlobalHotlist::sCheckService &&
        GlobalHotlist::sCheckService->StartCheck(item->url.c_str(), item->user.empty() ? nullptr : item->user.c_str(),
                                                 item->password.empty() ? nullptr : item->password.c_str(),
                                                 item->realm.empty() ? nullptr : item->realm.c_str());
    if (!queued) DebugMessage("A bookmark check could not be given to the load scheduler.\n");
    return queued;
}

// The load scheduler carries the requests; it reports back through its loading services
// (LoadServices::StartBookmarkCheck and SetBookmarkCheckResults), which pass the reports to
// GlobalHotlist::StartCheck and SetCheckResults.
class LoadSchedulerChecks final : public HotlistCheckService {
public:
    bool StartCheck(const char* url, const char* user, const char* password, const char* realm) override {
        // sStarter is tested before each call into the download manager; without it a check counts
        // as refused, not as an error.
        return GlobalDownloadManager::sStarter && GlobalDownloadManager::StartCheck(url, user, password, realm);
    }
    void StopCheck() override {
        if (GlobalDownloadManager::sStarter) GlobalDownloadManager::StopCheck();
    }
    bool IsChecking() override { return GlobalDownloadManager::sStarter && GlobalDownloadManager::IsChecking(); }
};

// A report names the URL as the scheduler's URL value writes it ("file:///x" comes back as
// "file://localhost/x"): a bookmark matches when its URL is that text or writes as it.
bool SameCheckURL(const HotlistEntry* item, const char* url) {
    // The plain comparison comes first because building a CURL for each bookmark of a large store
    // costs far more.
    if (item->url == url) return true;
    CURL value(item->url.c_str());
    const char* text = value.GetURL();
    return text && std::strcmp(text, url) == 0;
}

LoadSchedulerChecks sLoadSchedulerChecks;

}  // namespace

HotlistCheckService* GlobalHotlist::sCheckService = &sLoadSchedulerChecks;
GlobalHotlist::ConnectQuestion GlobalHotlist::sAskConnect = nullptr;

// Requests a check of each subscribed bookmark whose flags contain the given bit. The preferences
// for local and remote addresses and the offline question apply to the user's command alone; for
// other bits the flags decide.
void GlobalHotlist::Check(UInt32 bit) {
    bool askedOnline = false;
    bool skipRemote = false;
    for (HotlistEntry* item = FirstItem(nullptr); item; item = NextItem(sRoot, item)) {
        if (!item->subscribe || item->url.empty() || !(item->flags & bit)) continue;
        if (bit == kHotlistCheckOnCommand) {
            if (urltext::StartsWithIC(item->url, "file:")) {
                if (!Preferences::sHotlistLocal) continue;
            } else if (CURL::IsRemote(item->url.c_str())) {
                if (!Preferences::sHotlistRemote || skipRemote) continue;
                // The question is asked at most once per call. A yes ends offline mode for the
                // whole program, not just for this check. A no, or no question function, skips
                // this and all later remote bookmarks, while "file:" ones are still checked.
                if (Preferences::sOfflineMode && Preferences::sHotlistConnect && !askedOnline) {
                    askedOnline = true;
                    if (sAskConnect && sAskConnect()) {
                        Preferences::sOfflineMode = 0;
                    } else {
                        skipRemote = true;
                        continue;
                    }
                }
            }
        }
        (void)RequestCheck(item);
    }
}

// True only when a request was really handed over. lastUpdate is not touched here but in
// SetCheckResults, so a bookmark whose request was refused stays due and is tried again on a later
// pass.
bool GlobalHotlist::Check(HotlistEntry* bookmark, SInt64 now) {
    if (!bookmark || !bookmark->subscribe || !(bookmark->flags & kCheckPeriodically)) return false;
    const UInt32 interval = bookmark->flags & 0xFFFF;
    if (interval == 0) return false;
    // With interval 2 and unit 2 (hours) the wait is 2 * 3600 = 7200 seconds, so the bookmark is
    // due from second 7201 after lastUpdate. The product is formed in 64 bits, as 65535 units of
    // 30 days would overflow 32.
    if (!(now > bookmark->lastUpdate + SInt64(interval) * UnitSeconds(bookmark->flags))) return false;
    if (!(bookmark->flags & TodaysWeekdayBit(now))) return false;
    // A date of 0 leaves that end of the period open; both limits themselves still count as
    // inside.
    if ((bookmark->dateFrom != 0 && now < bookmark->dateFrom) || (bookmark->dateTo != 0 && now > bookmark->dateTo))
        return false;
    if (bookmark->url.empty()) return false;
    return RequestCheck(bookmark);
}

void GlobalHotlist::StopCheck() {
    if (sCheckService) sCheckService->StopCheck();
}

bool GlobalHotlist::IsChecking() { return sCheckService && sCheckService->IsChecking(); }

void GlobalHotlist::StartCheck(const char* url) {
    if (!url) return;
    for (HotlistEntry* item = FirstItem(nullptr); item; item = NextItem(sRoot, item)) {
        // The walk goes on after a match, since several bookmarks may hold the same URL and one
        // report serves them all.
        if (!item->subscribe || !SameCheckURL(item, url)) continue;
        item->checking = 1;
        RefreshCheck(item, false);
    }
}

void GlobalHotlist::SetCheckResults(const char* url, SInt64 lastModified, SInt32 status) {
    if (!url) return;
    const SInt64 now = GetDateTime64();
    for (HotlistEntry* item = FirstItem(nullptr); item; item = NextItem(sRoot, item)) {
        if (!item->subscribe || !SameCheckURL(item, url)) continue;
        item->checking = 0;
        // Cleared first, so a successful check without a newer date also removes an earlier change
        // or error mark.
        item->lastResult = kHotlistResultNone;
        // Status 0 is treated like success, as are 200-299; a 404 marks an error and leaves the
        // stored lastModified alone.
        if (status != 0 && (status < 200 || status > 299)) {
            item->lastResult = kHotlistResultError;
            // Only an error or a change makes the store dirty. After an unchanged result, the new
            // lastUpdate reaches the file with the next save that has another cause.
            sDirty = 1;
        } else if (lastModified != 0 && lastModified != item->lastModified) {
            item->lastModified = lastModified;
            item->lastResult = kHotlistResultChanged;
            sDirty = 1;
        }
        // Set after errors too, so a failing address waits a full interval before the next
        // periodic check.
        item->lastUpdate = now;
        RefreshCheck(item, true);
    }
    StartSaver();
}

void GlobalHotlist::RefreshCheck(HotlistEntry* bookmark, bool notify) {
    SInt32 index = 0;
    HotlistEntry* parent = GetParentAndIndex(bookmark, index);
    // The position lives on the stack, so listeners may use the pointer only during the broadcast.
    HotlistPosition position{parent, index};
    sNotify.BroadcastMessage(msg_HotlistRowChanged, &position);
    if (!notify) return;
    // 0 announces every result, 1 only changes, 2 only errors, and other values nothing.
    // lastResult must therefore be set before this method is called.
    switch (Preferences::sHotlistNotify) {
        case 0: break;
        case 1:
            if (bookmark->lastResult != kHotlistResultChanged) return;
            break;
        case 2:
            if (bookmark->lastResult != kHotlistResultError) return;
            break;
        default: return;
    }
    // sLastBeep holds the tick up to which sounds are held back, not that of the last one: a sound
    // at tick 1000 sets 1600, and the next can play from 1601.
    if (Preferences::sHotlistSound && TickCount() > sLastBeep) {
        PlaySound(Preferences::sHotlistSoundPopup);
        sLastBeep = TickCount() + 600;  // at most one sound every ten seconds
    }
    if (Preferences::sHotlistOpenWind)
        if (LCommander* top = LCommander::GetTopCommander()) top->ProcessCommand(cmd_OpenBookmarkWindow);
}

void GlobalHotlist::SetCheck(HotlistEntry* item, bool on, bool recursive) {
    if (!item) return;
    // A folder passes the setting down to its children and is not changed itself.
    if (recursive && HasChilds(item)) {
        for (HotlistEntry* child = item->firstChild; child; child = child->next) SetCheck(child, on, true);
        return;
    }
    if (item->kind != kHotlistBookmark || item->subscribe == UInt8(on)) return;
    item->subscribe = on ? 1 : 0;
    sDirty = 1;
    StartSaver();
    // Must follow the change of subscribe, which AddCheck reads to decide between adding and
    // removing.
    AddCheck(item);
}

// Shared by the setters below: writes one field, given as a member pointer, to an item or to the
// items under it. With folders true, items other than bookmarks take the value as well.
template <typename Field, typename Value>
static void SetField(HotlistEntry* item, Field HotlistEntry::*field, Value value, bool recursive, bool folders) {
    if (!item) return;
    if (recursive && GlobalHotlist::HasChilds(item)) {
        for (HotlistEntry* child = item->firstChild; child; child = child->next)
            SetField(child, field, value, true, folders);
        return;
    }
    if (item->kind != kHotlistBookmark && !folders) return;
    if (item->*field != Field(value)) {
        item->*field = Field(value);
        GlobalHotlist::sDirty = 1;
        GlobalHotlist::StartSaver();
    }
    // Called even when the value was already there; this does no harm, because the checker ignores
    // repeated adds and removals.
    GlobalHotlist::AddCheck(item);
}

void GlobalHotlist::SetDateFrom(HotlistEntry* item, SInt64 date, bool recursive) {
    SetField(item, &HotlistEntry::dateFrom, date, recursive, false);
}
void GlobalHotlist::SetDateTo(HotlistEntry* item, SInt64 date, bool recursive) {
    SetField(item, &HotlistEntry::dateTo, date, recursive, false);
}
// Replaces the whole flags word, so the caller must pass interval, unit, weekdays and check bits
// together.
void GlobalHotlist::SetFlags(HotlistEntry* item, UInt32 flags, bool recursive) {
    SetField(item, &HotlistEntry::flags, flags, recursive, true);
}

// Brings the checker's list in line with the item's subscribe and flags. Call it after changing
// either of them.
void GlobalHotlist::AddCheck(HotlistEntry* item) {
    if (!item) return;
    const bool periodic = item->subscribe && (item->flags & kCheckPeriodically);
    if (!periodic) {
        if (sChecker) sChecker->Remove(item);
        return;
    }
    if (!sChecker) sChecker = new HotlistChecker();  // lives to the end of the program
    sChecker->Add(item);
}

// ---- The periodical ----

void HotlistChecker::Add(HotlistEntry* bookmark) {
    // The set refuses duplicates and answers membership quickly; the vector keeps the order of
    // checking. Both must always hold the same entries.
    if (!bookmark || !mMembers.insert(bookmark).second) return;
    mBookmarks.push_back(bookmark);
    StartIdling();
}

// The checker keeps bare pointers, so a bookmark has to be removed here before it is freed.
void HotlistChecker::Remove(HotlistEntry* bookmark) {
    if (!mMembers.erase(bookmark)) return;
    std::erase(mBookmarks, bookmark);
    if (mBookmarks.empty()) StopIdling();
}

bool HotlistChecker::Contains(const HotlistEntry* bookmark) const { return mMembers.count(bookmark) != 0; }

void HotlistChecker::SpendTime(const EventRecord&) {
    const SInt64 now = GetDateTime64();
    // Limits the passes to about one a minute: a pass at second 1000 sets mNextRun to 1060, and
    // the next starts at 1061 at the earliest.
    if (now <= mNextRun) return;
    // A copy: a request may end at once and its report change the list.
    const std::vector<HotlistEntry*> bookmarks = mBookmarks;
    // Membership is looked up by address alone, so an entry removed during this pass is skipped
    // without being read.
    for (HotlistEntry* bookmark : bookmarks)
        if (mMembers.count(bookmark)) (void)GlobalHotlist::Check(bookmark, now);
    mNextRun = now + 60;
}
