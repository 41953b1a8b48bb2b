/*
 * Keeps visited pages in lists by day, with a map from URL to entry for quick lookups. Visits and
 * records read from the file both enter through Add, which moves the groups on when the day
 * changes, replaces an older entry for the same URL, trims to the maximum and now and then saves.
 * Removal goes through Take, so that lists, map and change flags stay in step. The window's calls
 * translate row numbers, which count only non-empty groups and run from the newest entry, into
 * list positions.
 */
#include "userdata/history/GlobalHistory.h"

#include "document/controller/HistoryDocument.h"
#include "document/controller/InternalHTML.h"
#include "foundation/DateTools.h"
#include "foundation/StoreFileGuard.h"
#include "foundation/StoreFiles.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "net/url/URLText.h"
#include "platform/files/Files.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/services/FileChooser.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Endian.h"
#include "platform/toolbox/Resources.h"

#include <algorithm>

std::array<std::deque<std::unique_ptr<HistoryEntry>>, GlobalHistory::kGroups> GlobalHistory::sHistory;
// The last second of the day that group 0 stands for. It is 0 until the first Add, which then has
// nothing to shift.
SInt64 GlobalHistory::sToday = 0;
SInt32 GlobalHistory::sMaxCount = 10;
bool GlobalHistory::sModified = false;
SInt64 GlobalHistory::sTimeLastSaved = 0;
std::array<bool, GlobalHistory::kGroups> GlobalHistory::sDirty{};
std::array<bool, GlobalHistory::kGroups> GlobalHistory::sOpen{};
LBroadcaster GlobalHistory::sNotify;
// Each key is a view of the url string inside the entry it maps to. That string must not change
// while the entry is listed, and the key must be erased before the entry is destroyed.
std::unordered_map<std::string_view, HistoryEntry*> GlobalHistory::sByURL;

namespace {

constexpr MessageT msg_HistoryRemoved = 4219;
constexpr MessageT msg_HistoryAdded = 4220;
constexpr MessageT msg_HistoryReload = 4221;
constexpr SInt16 kGroupTitles = 139;
// Seconds that must have passed since the last timed save before Add saves again.
constexpr SInt64 kSaveInterval = 150;
// The history file Load could read only in part (or not at all): kept under a second name
// before the first save rewrites it.
StoreFileGuard sHistoryGuard(kStoreNameHistory);

// Cuts UTF-8 text to at most n bytes on a character boundary.
std::string_view CutUTF8(std::string_view text, size_t n) { return text.substr(0, FitUTF8(text, n)); }

bool ReadBigEndian32(std::string_view data, size_t& at, UInt32& value) {
    // If at were past the end, the subtraction would wrap to a huge number and pass the first
    // test; the second one catches that. Neither at nor value changes on failure.
    if (data.size() - at < 4 || at > data.size()) return false;
    value = (UInt32(UInt8(data[at])) << 24) | (UInt32(UInt8(data[at + 1])) << 16) | (UInt32(UInt8(data[at + 2])) << 8) |
            UInt32(UInt8(data[at + 3]));
    at += 4;
    return true;
}

}  // namespace

void GlobalHistory::Initialize() {
    sDirty.fill(true);
    sOpen.fill(false);
}

// A group handle is a small number cast to a pointer, not an address. With only groups 0, 2 and 5
// filled, handle 2 gives index 2 and handle 4 gives -1. The same handle can mean another group
// after one fills up or becomes empty.
int GlobalHistory::GroupIndex(HistoryHandle group) {
    const auto number = reinterpret_cast<uintptr_t>(group);
    if (number < 1 || number > uintptr_t(kGroups)) return -1;
    uintptr_t seen = 0;
    for (int g = 0; g < kGroups; ++g)
        if (!sHistory[size_t(g)].empty() && ++seen == number) return g;
    return -1;
}

void GlobalHistory::Take(int group, size_t position, bool broadcast) {
    auto& list = sHistory[size_t(group)];
    // The key goes first, because it views the string that the next line frees with the entry.
    sByURL.erase(list[position]->url);
    list.erase(list.begin() + std::ptrdiff_t(position));
    sDirty[size_t(group)] = true;
    sModified = true;
    if (broadcast) sNotify.BroadcastMessage(msg_HistoryRemoved, nullptr);
}

void GlobalHistory::Add(std::string_view url, std::u16string_view title, SInt64 time, bool broadcast) {
    if (url.empty() || url.starts_with("javascript:")) return;
    const SInt64 now = GetDateTime64();
    auto entry = std::make_unique<HistoryEntry>();
    entry->time = time ? time : now;
    // Credentials are dropped and the length is cut before anything is compared or stored, so the
    // map sees only this form of the URL.
    entry->url = CURL::WithoutCredentials(url);
    entry->url.resize(FitUTF8(entry->url, kMaxURLLength));
    entry->title = title.substr(0, kMaxTitleUnits);

    bool saveDue = false;
    // The time is noted before the save is tried, so a failed save is not repeated on each visit
    // but after another interval. The save itself waits until the end, when lists and map agree
    // again.
    if (now > sTimeLastSaved + kSaveInterval) {
        sTimeLastSaved = now;
        saveDue = true;
    }
    const SInt64 today = EndOfDay(now);
    // Both values are ends of days, so their difference is a whole number of days. A visit three
    // days back goes to group 3, one twenty days back to group 13, and one dated in the future to
    // group 0.
    int group = int(std::clamp<SInt64>((today - EndOfDay(entry->time)) / 86400, 0, kGroups - 1));

    bool newDay = false;
    // A clock set back to an earlier day moves nothing.
    if (today > sToday) {
        if (sToday != 0) {
            newDay = true;
            const SInt64 days = (today - sToday) / 86400;
            // Runs from the older groups to the newer, so a target has already been emptied, and
            // where several groups merge into the last one the older entries go in first. After
            // two days group 12 and then group 11 are appended to group 13, 10 moves to 12, and 0
            // moves to 2.
            for (int g = kGroups - 2; g >= 0; --g) {
                const int to = int(std::min<SInt64>(g + days, kGroups - 1));
                auto& from = sHistory[size_t(g)];
                if (to != g)
                    for (auto& moved : from) sHistory[size_t(to)].push_back(std::move(moved));
                if (to != g) from.clear();
                sDirty[size_t(g)] = true;
            }
            sDirty[kGroups - 1] = true;
        }
        sToday = today;
    }

    // One entry per URL: the stored form is compared, so a visit with credentials replaces
    // the visit without them.
    if (auto found = sByURL.find(entry->url); found != sByURL.end()) {
        // The map gives the entry but not its place, so the lists are searched for the same
        // pointer. Take erases the map element, so found must not be used after it.
        for (int g = 0; g < kGroups; ++g) {
            auto& list = sHistory[size_t(g)];
            const auto it = std::find_if(list.begin(), list.end(),
                                         [&](const auto& candidate) { return candidate.get() == found->second; });
            if (it != list.end()) {
                Take(g, size_t(it - list.begin()), broadcast);
                break;
            }
        }
    }

    sModified = true;
    // Taken before the move empties entry. Moving the unique_ptr leaves the HistoryEntry where it
    // is, so the view used as the key stays valid. The old entry's key must be gone by now, as the
    // map would otherwise keep that key with its view of a freed string.
    HistoryEntry* added = entry.get();
    sHistory[size_t(group)].push_back(std::move(entry));
    sByURL[added->url] = added;
    sDirty[size_t(group)] = true;
    if (broadcast) {
        // After a day change the rows of many groups have moved, so listeners are told to reload
        // instead of hearing of one addition.
        if (newDay) {
            sNotify.BroadcastMessage(msg_HistoryReload, nullptr);
        } else {
            HistoryAddition addition{group + 1, SInt32(sHistory[size_t(group)].size())};
            sNotify.BroadcastMessage(msg_HistoryAdded, &addition);
        }
    }
    // Called with the unchanged maximum just to trim. It can remove the entry just added, for
    // instance with a maximum of 0, so added must not be used afterwards.
    SetMaxCount(sMaxCount, broadcast);
    if (saveDue) (void)Save();  // a failure keeps the history modified; the save at quit tries again
}

void GlobalHistory::Add(HistoryDocument& entry) {
    const char* url = entry.GetURL().GetURL();
    Add(url ? url : "", entry.GetTitle(), 0, true);
}

bool GlobalHistory::Contains(std::u16string_view url) { return sByURL.count(urltext::ToUTF8(url)) != 0; }

bool GlobalHistory::Contains(const char* baseURL, std::u16string_view link, const char* charset) {
    const size_t n = link.size();
    // These links resolve to addresses that need not end in the link's own text, so the suffix
    // test is skipped for them.
    const bool everything = n == 0 || link == u"." || link == u"./" || link == u"../";
    std::u16string filter(link);
    // Keeps the slash: "../b/c.html" looks for entries ending in "/b/c.html".
    if (!everything && link.starts_with(u"../")) filter = link.substr(2);
    const std::string suffix = urltext::ToUTF8(filter);
    std::string resolved;
    bool haveResolved = false;
    // This runs for the links of a page, so the costly resolving waits until some entry passes the
    // cheap length and suffix tests. That entry only triggers it; the answer comes from looking
    // the resolved URL up in the map.
    for (const auto& list : sHistory)
        for (const auto& entry : list) {
            if (entry->url.size() < n || (!everything && !entry->url.ends_with(suffix))) continue;
            if (!haveResolved) {
                const std::u16string linkText(link);
                CURL url(baseURL, reinterpret_cast<const UniChar*>(linkText.c_str()), charset);
                const char* text = url.GetURL();
                resolved = text ? text : "";
                haveResolved = true;
            }
            return sByURL.count(resolved) != 0;
        }
    return false;
}

HistoryHandle GlobalHistory::Contains(std::string_view url, SInt32& index) {
    index = 0;
    const auto found = sByURL.find(url);
    if (found == sByURL.end()) return nullptr;
    uintptr_t number = 0;
    for (int g = 0; g < kGroups; ++g) {
        const auto& list = sHistory[size_t(g)];
        if (list.empty()) continue;
        ++number;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == found->second) {
                // Lists run from oldest to newest while rows count from the newest: in a list of
                // five, position 4 is index 1 and position 0 is index 5.
                index = SInt32(list.size() - i);
                return reinterpret_cast<HistoryHandle>(number);
            }
    }
    return nullptr;
}

void GlobalHistory::Remove(std::string_view url) {
    const auto found = sByURL.find(url);
    if (found == sByURL.end()) return;
    for (int g = 0; g < kGroups; ++g) {
        auto& list = sHistory[size_t(g)];
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == found->second) {
                // Nothing is broadcast here, so a caller with an open view has to refresh it
                // itself.
                Take(g, i, false);
                return;
            }
    }
}

void GlobalHistory::Remove(HistoryHandle group, SInt32 index, bool broadcast) {
    if (!group) {
        // The handle is resolved once, before the group is emptied, because the numbers of the
        // groups after it drop by one when it disappears.
        const int g = GroupIndex(reinterpret_cast<HistoryHandle>(uintptr_t(index)));
        if (g < 0) return;
        while (!sHistory[size_t(g)].empty()) Take(g, sHistory[size_t(g)].size() - 1, broadcast);
        return;
    }
    const int g = GroupIndex(group);
    if (g < 0 || index < 1 || size_t(index) > sHistory[size_t(g)].size()) return;
    Take(g, sHistory[size_t(g)].size() - size_t(index), broadcast);
}

void GlobalHistory::RemoveAll() {
    for (int g = 0; g < kGroups; ++g)
        while (!sHistory[size_t(g)].empty()) Take(g, sHistory[size_t(g)].size() - 1, true);
}

void GlobalHistory::SetMaxCount(SInt32 count, bool broadcast) {
    sMaxCount = count;
    // Newer groups use up the allowance first. With a maximum of 10 and groups of 6, 3 and 4, the
    // third has 1 left and loses its three oldest entries, and later groups are emptied. A
    // negative count acts as 0.
    SInt64 allowance = std::max<SInt32>(count, 0);
    for (int g = 0; g < kGroups; ++g) {
        auto& list = sHistory[size_t(g)];
        while (SInt64(list.size()) > allowance) Take(g, 0, broadcast);  // the oldest first
        allowance -= SInt64(list.size());
    }
}

SInt32 GlobalHistory::Count(HistoryHandle group) {
    if (!group)
        return SInt32(std::count_if(sHistory.begin(), sHistory.end(), [](const auto& list) { return !list.empty(); }));
    const int g = GroupIndex(group);
    return g < 0 ? 0 : SInt32(sHistory[size_t(g)].size());
}

HistoryHandle GlobalHistory::Get(HistoryHandle group, SInt32 index) {
    if (!group)
        return index >= 1 && index <= Count(nullptr) ? reinterpret_cast<HistoryHandle>(uintptr_t(index)) : nullptr;
    const int g = GroupIndex(group);
    if (g < 0 || index < 1 || size_t(index) > sHistory[size_t(g)].size()) return nullptr;
    const auto& list = sHistory[size_t(g)];
    // The handle is the entry's address, so it is good only until that entry is removed or
    // replaced.
    return list[list.size() - size_t(index)].get();
}

const HistoryEntry* GlobalHistory::GetEntry(HistoryHandle handle) {
    // Group handles go up to kGroups, so a number in that range is never used as an address.
    if (reinterpret_cast<uintptr_t>(handle) <= uintptr_t(kGroups)) return nullptr;  // null or a group handle
    return static_cast<const HistoryEntry*>(handle);
}

void GlobalHistory::Get(HistoryHandle group, SInt32 index, unsigned char* url, unsigned char* title, SInt64* time) {
    // The outputs are cleared first, so a row that does not exist gives empty strings and 0. Each
    // output may be null when it is not wanted.
    if (url) url[0] = 0;
    if (title) title[0] = 0;
    if (time) *time = 0;
    if (!group) {
        if (title) SetPString(title, GetGroupTitle(GetList(Get(nullptr, index))));
        return;
    }
    const HistoryEntry* entry = GetEntry(Get(group, index));
    if (!entry) return;
    if (url) SetPString(url, entry->url);
    if (title) SetPString(title, entry->title.empty() ? entry->url : urltext::ToUTF8(entry->title));
    if (time) *time = entry->time;
}

// With yesterday empty, handle 2 stands for the day before it and gives 3, which is the number
// GetGroupTitle expects.
SInt32 GlobalHistory::GetList(HistoryHandle group) {
    const int g = GroupIndex(group);
    return g < 0 ? 0 : g + 1;
}

// The open state belongs to the day group and not to the row number, so it survives other groups
// filling or emptying. Rows with a parent are entries and count as closed.
bool GlobalHistory::IsOpen(HistoryHandle parent, SInt32 index) {
    const int g = parent ? -1 : GroupIndex(reinterpret_cast<HistoryHandle>(uintptr_t(index)));
    return g >= 0 && sOpen[size_t(g)];
}

void GlobalHistory::Open(HistoryHandle parent, SInt32 index) {
    if (const int g = parent ? -1 : GroupIndex(reinterpret_cast<HistoryHandle>(uintptr_t(index))); g >= 0)
        sOpen[size_t(g)] = true;
}

void GlobalHistory::Close(HistoryHandle parent, SInt32 index) {
    if (const int g = parent ? -1 : GroupIndex(reinterpret_cast<HistoryHandle>(uintptr_t(index))); g >= 0)
        sOpen[size_t(g)] = false;
}

HistoryHandle GlobalHistory::GetSelf(HistoryHandle parent, SInt32 index) {
    return parent ? nullptr : Get(nullptr, index);
}

bool GlobalHistory::Export() {
    FileChooser* chooser = GetFileChooser();
    if (chooser == nullptr) return false;
    SaveFileRequest request;
    (void)GetIndexedString(kStoreFileNames, kHistoryExportItem, request.suggestedName);
    SaveFileAnswer answer;
    if (!chooser->ChooseFileToSave(request, answer)) return false;
    std::vector<InternalHTML::HistoryVisit> visits;
    // The lists are stored oldest first, so each is walked backwards, starting with today's group.
    for (auto group = sHistory.begin(); group != sHistory.end(); ++group)
        for (auto entry = group->rbegin(); entry != group->rend(); ++entry)
            visits.push_back({(*entry)->url, (*entry)->title, (*entry)->time});
    return InternalHTML::History(answer.folder.MakeChild(answer.name), visits) == noErr;
}

std::string GlobalHistory::GetGroupTitle(SInt32 groupNumber) {
    std::string title;
    if (groupNumber == 1 || groupNumber == 2 || groupNumber == kGroups) {
        (void)GetIndexedString(kGroupTitles, SInt16(groupNumber == kGroups ? 3 : groupNumber), title);
        return title;
    }
    if (groupNumber < 1 || groupNumber > kGroups) return title;
    Str255 date;
    // Steps back whole days from now: group 5 gets the date four days ago.
    MacDateToString(GetDateTime64() - SInt64(groupNumber - 1) * 86400, date, false);
    return std::string(PStringView(date));
}

// ---- The file ----

std::string GlobalHistory::Write() {
    std::string out;
    // With this setting on, the empty result makes Save write an empty file.
    if (Preferences::sHCacheDelete) return out;
    // An upper bound for reserve: three 32-bit fields make 12 bytes, and a UTF-16 unit needs at
    // most 3 bytes of UTF-8, since a surrogate pair takes 4 for its two units.
    size_t size = 0;
    for (const auto& list : sHistory)
        for (const auto& entry : list)
            size += 12 + entry->url.size() + std::min(3 * entry->title.size(), kMaxTitleBytes);
    out.reserve(size);
    for (const auto& list : sHistory)
        for (const auto& entry : list) {
            AppendBigEndian32(out, ClampPlatformSeconds(entry->time));
            AppendBigEndian32(out, UInt32(entry->url.size()));
            out += entry->url;
            const std::string title = urltext::ToUTF8(entry->title);
            // 399 units can take far more than 400 bytes, so the title is cut here, and the length
            // written must be that of the cut text.
            const std::string_view cut = CutUTF8(title, kMaxTitleBytes);
            AppendBigEndian32(out, UInt32(cut.size()));
            out += cut;
        }
    return out;
}

OSErr GlobalHistory::Save() {
    if (!sModified && !Preferences::sHCacheDelete) return noErr;
    FSSpec file;
    OSErr err = GetPrefsFile(&file, kHistoryItem, false);
    // A file that does not exist yet is no failure; the write goes ahead.
    if (err != noErr && err != fnfErr) return sHistoryGuard.ReportFailure(file, err);
    err = sHistoryGuard.Write(file, Write(), FOUR_CHAR_CODE("MCPR"));
    if (err != noErr) return err;  // still modified: the next save tries again
    sModified = false;
    return noErr;
}

bool GlobalHistory::Read(std::string_view data) {
    size_t at = 0;
    for (;;) {
        // Only an end exactly between two records counts as complete. Each length is checked
        // against the bytes left before at moves, so at cannot pass the end.
        if (at == data.size()) return true;
        UInt32 time = 0, urlLength = 0, titleLength = 0;
        if (!ReadBigEndian32(data, at, time) || !ReadBigEndian32(data, at, urlLength)) return false;
        // A length beyond the caps (or "negative") cannot come from a writer: the rest of the
        // file is damaged and is not read.
        if (urlLength > kMaxURLLength || urlLength > data.size() - at) return false;
        const std::string_view url = data.substr(at, urlLength);
        at += urlLength;
        if (!ReadBigEndian32(data, at, titleLength) || titleLength > kMaxTitleField || titleLength > data.size() - at)
            return false;
        const std::string_view title = data.substr(at, titleLength);
        at += titleLength;
        const std::u16string title16 = urltext::FromUTF8(title);
        // Adding without broadcast keeps listeners from hearing of each record. A title field may
        // be longer than Write makes it and is cut to the limit held in memory.
        Add(url, std::u16string_view(title16).substr(0, kMaxTitleUnits), time, false);
    }
}

void GlobalHistory::Load() {
    // Both values are set before reading: the time keeps Add from starting a timed save over the
    // file while it is being loaded, and the maximum makes Add trim to the user's setting.
    sTimeLastSaved = GetDateTime64();
    sMaxCount = Preferences::sHCacheSize;
    FSSpec file;
    if (GetPrefsFile(&file, kHistoryItem, false) != noErr) return;
    std::string data;
    if (sHistoryGuard.Read(file, data) != noErr) return;
    // Records before the damage stay in the history.
    if (!Read(data)) sHistoryGuard.NoteDamaged(file);
}
