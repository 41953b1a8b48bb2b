#pragma once

// GlobalHistory: the pages visited in the last days, in 14 day groups (today, yesterday, the
// eleven days before, and everything older), at most one entry per URL in the whole history,
// the newest count entries kept (the setting sHCacheSize). Static-only; main thread only.
//
// Handles for the history window: a day-group row is addressed by its number among the
// non-empty groups, counted from 1 (today first), and that number is its handle; an entry is
// addressed by (group handle, index), the index counted from 1 at the group's newest entry,
// and its handle is the entry itself.
//
// The history file is a sequence of records, big-endian: time (32-bit platform seconds,
// clamped), URL (32-bit length, bytes), title (32-bit length, at most 400 bytes of UTF-8).
// In memory times are 64-bit and URLs whole up to kMaxURLLength; a longer URL field, or a title
// field beyond kMaxTitleField, marks the file as damaged from there on.

#include "platform/toolbox/Types.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class HistoryDocument;
class LBroadcaster;

struct HistoryEntry {
    std::string url;       // without user name and password
    std::u16string title;  // at most kMaxTitleUnits; may be empty
    SInt64 time = 0;       // platform seconds of the visit
    UInt8 inCache = 0;
    UInt64 cacheChecked = 0;
};

using HistoryHandle = const void*;

// Data of 4220.
struct HistoryAddition {
    SInt32 group;  // 1 to 14
    SInt32 count;  // entries of the group
};

class GlobalHistory {
public:
    static constexpr int kGroups = 14;
    static constexpr size_t kMaxURLLength = 64 * 1024;
    static constexpr size_t kMaxTitleUnits = 399;
    static constexpr size_t kMaxTitleBytes = 400;
    static constexpr size_t kMaxTitleField = 64 * 1024;

    static void Initialize();
    // A visit; time 0 means now.
    static void Add(std::string_view url, std::u16string_view title, SInt64 time, bool broadcast);
    // A top-level page that finished loading, from its back/forward entry: now, announced.
    static void Add(HistoryDocument& entry);
    static bool Contains(std::u16string_view url);
    // The visited-link test: the link resolved against the base is in the history.
    static bool Contains(const char* baseURL, std::u16string_view link, const char* charset);
    // The group handle and index of the entry with exactly this URL, or null.
    static HistoryHandle Contains(std::string_view url, SInt32& index);
    static void Remove(std::string_view url);
    // With a null group the index is a group handle and the whole group is emptied.
    static void Remove(HistoryHandle group, SInt32 index, bool broadcast);
    static void RemoveAll();
    static void SetMaxCount(SInt32 count, bool broadcast);
    // Entries of a group; with null, the number of non-empty groups.
    static SInt32 Count(HistoryHandle group);
    static HistoryHandle Get(HistoryHandle group, SInt32 index);
    // Length-prefixed URL and title (the URL when there is no title) and the time; a group
    // row gives its title, no URL and 0.
    static void Get(HistoryHandle group, SInt32 index, unsigned char* url, unsigned char* title, SInt64* time);
    static const HistoryEntry* GetEntry(HistoryHandle handle);
    // 1 to 14 for a group handle, 0 when there is no such non-empty group.
    static SInt32 GetList(HistoryHandle group);
    static bool HasChilds(HistoryHandle parent, SInt32 index) { return parent == nullptr && index >= 1; }
    static bool IsOpen(HistoryHandle parent, SInt32 index);
    static void Open(HistoryHandle parent, SInt32 index);
    static void Close(HistoryHandle parent, SInt32 index);
    static HistoryHandle GetSelf(HistoryHandle parent, SInt32 index);
    // The title of a group row: today, yesterday, the date, or "older".
    static std::string GetGroupTitle(SInt32 groupNumber);

    // The history file. Save writes only when something changed (or always empties the file
    // when no history is to be kept); a failure keeps the history modified and is answered.
    [[nodiscard]] static OSErr Save();
    // Asks where to save and writes the history there as a page (by day, newest first);
    // false when cancelled or not written.
    static bool Export();
    static void Load();
    // The file's bytes, and reading them (what Load does with the file's data).
    static std::string Write();
    // Answers false when the data end in a damaged record (what comes before it is read).
    static bool Read(std::string_view data);

    // The last second of the day of a time.
    static SInt64 EndOfDay(SInt64 time) { return FloorDiv(time, 86400) * 86400 + 86399; }

    static std::array<std::deque<std::unique_ptr<HistoryEntry>>, kGroups> sHistory;  // oldest first
    static SInt64 sToday;
    static SInt32 sMaxCount;
    static bool sModified;
    static SInt64 sTimeLastSaved;
    static std::array<bool, kGroups> sDirty;  // the group's menu must be rebuilt
    static std::array<bool, kGroups> sOpen;
    static LBroadcaster sNotify;

private:
    static SInt64 FloorDiv(SInt64 a, SInt64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
    static int GroupIndex(HistoryHandle group);
    static void Take(int group, size_t position, bool broadcast);
    static std::unordered_map<std::string_view, HistoryEntry*> sByURL;
};
