/*
 * Keeps downloaded responses on disk, one data file per entry, with an index of their URLs,
 * headers, dates and sizes. Each entry sits both in a set sorted by URL and post body, for lookup,
 * and in a list ordered by use, for eviction. After Initialize and Open, OpenFile hands out a
 * counted handle, data and headers go in through it, and CloseFile measures the file and may trim
 * the cache. Changes raise a modified flag; Save, run by the helper's timer and by Close, rewrites
 * the whole index. The helper also deletes data files that no entry owns.
 */
#include "net/store/GlobalCache.h"

#include "foundation/AsciiCase.h"
#include "foundation/StoreFileGuard.h"
#include "foundation/StoreFiles.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/framework/LException.h"
#include "platform/framework/LFileStream.h"
#include "platform/framework/LStream.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Endian.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

namespace {

constexpr const char* kIndexName = "Tolm Cache 2";
constexpr const char* kOlderIndexName = "Tolm Cache";
constexpr const char* kLockName = "CacheBusy";
constexpr OSType kIndexType = FOUR_CHAR_CODE("MCPR");
// At 60 ticks a second, 18000 ticks are 300 seconds. The helper uses it both as the interval
// between saves and as the time the collector runs before it pauses.
constexpr UInt32 kFiveMinutes = 18000;  // ticks
constexpr size_t kReservedBytes = 126;
constexpr SInt64 kStreamBlock = 0x40000;

using Text = std::optional<std::string>;

// The pointer belongs to the text and lasts until that text is changed or destroyed. An unset text
// gives null, which Compare ranks apart from an empty string.
const char* Get(const Text& text) { return text ? text->c_str() : nullptr; }

bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (!*text || lower(*text) != lower(*prefix)) return false;
    }
    return true;
}

// The URL without its fragment.
std::string_view KeyURL(const char* url) {
    const std::string_view text(url ? url : "");
    // Without a '#', find returns npos and substr keeps the whole URL.
    return text.substr(0, text.find('#'));
}

// Byte order as signed characters, written out so every processor sorts alike.
int CompareSigned(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Bytes above 0x7F become negative and sort first: 0xE9 is -23 and comes before 'a', which
        // is 97. Index files are saved in this order, so changing it would make Add's hint wrong
        // for indexes already on disk.
        const auto ca = static_cast<signed char>(a[i]), cb = static_cast<signed char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// One cached response, owned through the raw pointer in sURLs and also linked into the date list.
// url and post form its sort key, so they must not change in a way that moves the entry while it
// is in the set.
struct GCacheEntry {
    std::string url;
    Text post;
    Text etag, contentType, contentEncoding, location, refresh, contentDisposition;
    SInt64 lastVisited = 0;  // platform seconds
    SInt64 lastChecked = 0;
    SInt64 lastModified = 0;
    SInt32 fileNumber = 0;
    SInt64 size = 0;
    // Space taken on the volume, where size is the length of the content. sCacheUsed is the sum of
    // this field, so both must change together.
    SInt64 sizeOnDisk = 0;
    std::unique_ptr<LFileStream> file;
    // OpenFile calls not yet matched by CloseFile. Above zero, Remove refuses the entry, which
    // keeps handles valid while other entries are evicted.
    SInt32 useCount = 0;
    UInt16 responseCode = 0;
    // Set when data is written or expected, so that the last CloseFile measures the file again and
    // corrects sCacheUsed.
    bool changed = false;
    GCacheStatus status = kCacheEntryNew;
    GCacheEntry* dateNext = nullptr;
    GCacheEntry* datePrev = nullptr;
};

namespace {

// A lookup key that needs no GCacheEntry. Compare receives url.data() as a C string, so url must
// view a whole text that ends in a nul.
struct Probe {
    std::string_view url;
    const char* post;
};

// Sorts entries by Compare. The is_transparent member lets lower_bound take a Probe, so a lookup
// copies neither the URL nor the post body.
struct KeyLess {
    using is_transparent = void;
    bool operator()(const GCacheEntry* a, const GCacheEntry* b) const {
        return GlobalCache::Compare(a->url.c_str(), Get(a->post), b->url.c_str(), Get(b->post)) < 0;
    }
    bool operator()(const GCacheEntry* a, const Probe& b) const {
        return GlobalCache::Compare(a->url.c_str(), Get(a->post), b.url.data(), b.post) < 0;
    }
    bool operator()(const Probe& a, const GCacheEntry* b) const {
        return GlobalCache::Compare(a.url.data(), a.post, b->url.c_str(), Get(b->post)) < 0;
    }
};

// The URL list (key order; its iteration is the index file's order) and the date list.
std::multiset<GCacheEntry*, KeyLess> sURLs;
// Linked through dateNext from the least recently used entry to the most recently used one;
// eviction starts at this end.
GCacheEntry* sDateFirst = nullptr;
GCacheEntry* sDateLast = nullptr;

// An entry with no neighbour on one side is at that end of the list, so the head or tail pointer
// is updated in the neighbour's place.
void DateUnlink(GCacheEntry* entry) {
    (entry->datePrev ? entry->datePrev->dateNext : sDateFirst) = entry->dateNext;
    (entry->dateNext ? entry->dateNext->datePrev : sDateLast) = entry->datePrev;
    entry->dateNext = entry->datePrev = nullptr;
}

void DateAppend(GCacheEntry* entry) {
    entry->datePrev = sDateLast;
    entry->dateNext = nullptr;
    (sDateLast ? sDateLast->dateNext : sDateFirst) = entry;
    sDateLast = entry;
}

// A null position means the end of the list, which is what a search for a later entry yields when
// it finds none.
void DateInsertBefore(GCacheEntry* entry, GCacheEntry* before) {
    if (!before) {
        DateAppend(entry);
        return;
    }
    entry->dateNext = before;
    entry->datePrev = before->datePrev;
    (before->datePrev ? before->datePrev->dateNext : sDateFirst) = entry;
    before->datePrev = entry;
}

// Keys can repeat, because OpenFile with replace adds a second entry for the same URL. Erasing by
// key would drop them all, so the range of equal keys is searched for this very pointer. It reads
// the entry's key and must therefore run before the entry is deleted.
void EraseFromURLs(GCacheEntry* entry) {
    auto [first, last] = sURLs.equal_range(entry);
    for (auto it = first; it != last; ++it)
        if (*it == entry) {
            sURLs.erase(it);
            return;
        }
}

// Turns a caller's handle into an entry. Once Finalize has run it gives null even for an old
// handle, so methods that start here return their defaults instead of touching freed memory.
GCacheEntry* Entry(void* handle) { return GlobalCache::IsAvailable() ? static_cast<GCacheEntry*>(handle) : nullptr; }

// ---- Index records ----

void PutText(std::string& out, const Text& text) {
    // Unset and empty texts are both written as length 0, and OptionalText reads both back as
    // unset.
    if (!text || text->empty()) {
        AppendBigEndian32(out, 0);
        return;
    }
    AppendBigEndian32(out, UInt32(text->size()));
    out += *text;
}

// The reader takes these words as signed, so larger sizes are capped: 3,000,000,000 is stored as
// 2,147,483,647, where the plain bits would read back as a negative number.
UInt32 Clamp32(SInt64 value) { return UInt32(std::clamp<SInt64>(value, 0, 0x7FFFFFFF)); }

// Walks through index bytes that it does not own, so the buffer must outlive it. mAt moves only
// after a length check and thus stays within mBytes.size(), which keeps the unsigned subtraction
// in those checks from wrapping.
class IndexReader {
public:
    explicit IndexReader(std::string_view bytes) : mBytes(bytes) {}
    bool Number(UInt32& value) {
        if (mBytes.size() - mAt < 4) return false;
        value = ReadBigEndian32(mBytes.data() + mAt);
        mAt += 4;
        return true;
    }
    bool Short(UInt16& value) {
        if (mBytes.size() - mAt < 2) return false;
        value = ReadBigEndian16(mBytes.data() + mAt);
        mAt += 2;
        return true;
    }
    bool Bytes(size_t count, std::string& out) {
        if (mBytes.size() - mAt < count) return false;
        out.assign(mBytes.substr(mAt, count));
        mAt += count;
        return true;
    }
    bool Skip(size_t count) {
        if (mBytes.size() - mAt < count) return false;
        mAt += count;
        return true;
    }
    size_t Position() const { return mAt; }
    bool OptionalText(Text& text) {
        UInt32 length = 0;
        if (!Number(length)) return false;
        // A negative length counts as unset too, so a damaged word with its top bit set does not
        // ask for gigabytes.
        if (SInt32(length) <= 0) {
            text.reset();
            return true;
        }
        std::string value;
        if (!Bytes(length, value)) return false;
        text = std::move(value);
        return true;
    }

private:
    std::string_view mBytes;
    size_t mAt = 0;
};

// One record; false at the end or at a damaged record, whose texts are dropped.
std::unique_ptr<GCacheEntry> ReadRecord(IndexReader& reader, bool withTexts) {
    // A record is a URL length and URL, five optional texts in the newer format, then 158 fixed
    // bytes: six 4-byte numbers, two 2-byte numbers, the gzip word and 126 reserved bytes. A
    // 20-byte URL with no texts makes 4 + 20 + 20 + 158 = 202 bytes. The order must match Save
    // exactly.
    UInt32 length = 0;
    // The closing word of an index ends the reading here if it is 0. If it is 4, it looks like a
    // 4-byte URL, and the read of the URL below fails because nothing follows.
    if (!reader.Number(length) || SInt32(length) <= 0) return nullptr;
    auto entry = std::make_unique<GCacheEntry>();
    if (!reader.Bytes(length, entry->url)) return nullptr;
    // The older index has no text fields, so reading them there would take the dates for lengths.
    if (withTexts && (!reader.OptionalText(entry->etag) || !reader.OptionalText(entry->contentType) ||
                      !reader.OptionalText(entry->location) || !reader.OptionalText(entry->refresh) ||
                      !reader.OptionalText(entry->contentDisposition)))
        return nullptr;
    UInt32 lastVisited = 0, lastChecked = 0, lastModified = 0, fileNumber = 0, size = 0, sizeOnDisk = 0, gzip = 0;
    UInt16 status = 0;
    if (!reader.Number(lastVisited) || !reader.Number(lastChecked) || !reader.Number(lastModified) ||
        !reader.Number(fileNumber) || !reader.Number(size) || !reader.Number(sizeOnDisk) ||
        !reader.Short(entry->responseCode) || !reader.Short(status) || !reader.Number(gzip) ||
        !reader.Skip(kReservedBytes))
        return nullptr;
    entry->lastVisited = lastVisited;
    entry->lastChecked = lastChecked;
    entry->lastModified = lastModified;
    entry->fileNumber = SInt32(fileNumber);
    entry->size = std::max<SInt32>(SInt32(size), 0);
    // A record without a size on disk falls back to the content size, so that the entry still
    // counts towards sCacheUsed.
    entry->sizeOnDisk = SInt32(sizeOnDisk) > 0 ? SInt32(sizeOnDisk) : entry->size;
    entry->status = GCacheStatus(SInt16(status));
    if (SInt32(gzip) == 1) entry->contentEncoding = "gzip";
    return entry;
}

FSSpec FolderItem(const char* name) { return GlobalCache::GetFolder().MakeChild(name); }

// An index that did not load cleanly is kept aside before the first save replaces it.
StoreFileGuard sIndexGuard(kStoreNameCacheIndex);

}  // namespace

FSSpec GlobalCache::sCacheFolder;
bool GlobalCache::sCacheFolderValid = false;
bool GlobalCache::sCacheIsAvailable = true;
bool GlobalCache::sModified = false;
bool GlobalCache::sOpen = false;
// 31,457,280 bytes are 30 MB. Initialize replaces this with the size from the preferences.
SInt64 GlobalCache::sCacheSize = 31457280;
SInt64 GlobalCache::sCacheUsed = 0;
SInt32 GlobalCache::sFileID = 0;
SInt64 GlobalCache::sStartDate = 0;
GlobalCacheHelper* GlobalCache::sCacheHelper = nullptr;

// ---- Keys and names ----

int GlobalCache::Compare(const char* urlA, const char* postA, const char* urlB, const char* postB) {
    if (const int c = CompareSigned(KeyURL(urlA), KeyURL(urlB))) return c;
    if (!postA || !postB) return postA ? 1 : (postB ? -1 : 0);
    return CompareSigned(postA, postB);
}

// Number 27 with a URL ending in "/logo.jpeg?v=2" gives "0000001B.jpeg". The name is stored
// nowhere, so the same entry must yield the same name in every session or its data file is no
// longer found.
std::string GlobalCache::DataFileName(SInt32 fileNumber, const char* url) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X", UInt32(fileNumber));
    std::string_view text(url ? url : "");
    text = text.substr(0, text.find_first_of("?#"));
    const size_t dot = text.rfind('.');
    std::string out = name;
    if (dot != std::string_view::npos && text.find('/', dot) == std::string_view::npos) {
        // Letters and digits only: the extension comes from the network and names a file.
        std::string extension;
        for (size_t i = dot + 1; i < text.size() && extension.size() < 4; ++i) {
            const char c = text[i];
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsAsciiDigit(c)) extension += c;
        }
        if (!extension.empty()) out += "." + extension;
    }
    return out;
}

// Reads the number back from a data file's name: "0000001B.jpeg" gives 27. After at most eight hex
// digits the name must end or go on with a dot; otherwise the result is 0, which the collector
// takes as a file to leave alone. New entries count up from 1, so 0 is free for this use.
SInt32 GlobalCache::GetFileID(std::string_view name) {
    UInt32 value = 0;
    size_t i = 0;
    for (; i < name.size() && i < 8; ++i) {
        const char c = name[i];
        int digit = -1;
        if (IsAsciiDigit(c))
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0) break;
        value = value * 16 + UInt32(digit);
    }
    if (i == 0 || (i < name.size() && name[i] != '.')) return 0;
    return SInt32(value);
}

FSSpec GlobalCache::DataFile(const GCacheEntry& entry) {
    // Spreads the files over 26 folders: number 27 leaves 1 and goes into "b". The unsigned cast
    // keeps the remainder from being negative. CheckCacheEntry walks the same folders 'a' to 'z'.
    const char letter[2] = {char('a' + (UInt32(entry.fileNumber) % 26)), 0};
    return sCacheFolder.MakeChild(letter).MakeChild(DataFileName(entry.fileNumber, entry.url.c_str()));
}

bool GlobalCache::OpenDataFile(GCacheEntry& entry, bool create) {
    const FSSpec file = DataFile(entry);
    if (!FSpExists(file)) {
        if (!create || FSpCreate(&file, kTolmCreator, kTextType, smSystemScript) != noErr) return false;
    }
    try {
        // The stream moves into the entry once the fork is open, so a failed open leaves
        // entry.file as it was.
        auto stream = std::make_unique<LFileStream>(file);
        stream->OpenDataFork(fsRdWrPerm);
        entry.file = std::move(stream);
        return true;
    } catch (const LException&) {
        return false;
    }
}

// ---- Life cycle ----

void GlobalCache::Initialize() {
    sCacheIsAvailable = true;
    sCacheSize = Preferences::sCacheSize;
    // With no path in the preferences the folder stays unset, and Open picks the default one.
    if (!Preferences::sCachePath.IsEmpty()) {
        FSSpec folder = Preferences::sCachePath;
        Boolean isFolder = false, wasAliased = false;
        (void)ResolveAliasFile(&folder, true, &isFolder, &wasAliased);
        sCacheFolder = folder;
        sCacheFolderValid = true;
    }
    // Start of this run, which ShouldCheckForUpdate compares dates with when pages are checked
    // once per session.
    sStartDate = GetDateTime64();
    if (!sCacheHelper) {
        sCacheHelper = new GlobalCacheHelper;
        sCacheHelper->StartIdling();
    }
}

void GlobalCache::Open() {
    // An early return leaves sOpen false, so Open may simply be called again after a failure.
    if (!sCacheIsAvailable || sOpen) return;
    if (!sCacheFolderValid) {
        FSSpec folder;
        if (GetCacheFolder(&folder) != noErr) return;
        Boolean isFolder = false, wasAliased = false;
        (void)ResolveAliasFile(&folder, true, &isFolder, &wasAliased);
        sCacheFolder = folder;
        sCacheFolderValid = true;
    }
    if (CreateFolderPath(sCacheFolder) != noErr) return;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const char name[2] = {letter, 0};
        (void)CreateFolderPath(sCacheFolder.MakeChild(name));
    }
    Load();
    const FSSpec lock = FolderItem(kLockName);
    // Close deletes this file, so finding it means that the last session ended without Close. The
    // index may then be behind the folders, and the collector looks for data files it does not
    // list.
    if (FSpExists(lock)) {
        if (sCacheHelper) sCacheHelper->StartGarbageCollector();
    } else {
        (void)FSpCreate(&lock, kTolmCreator, kTextType, smSystemScript);
    }
    sOpen = true;
}

void GlobalCache::Add(GCacheEntry* entry) {
    // The index is in key order: appending keeps the list sorted.
    sURLs.insert(sURLs.end(), entry);
    GCacheEntry* before = sDateFirst;
    while (before && before->lastVisited < entry->lastVisited) before = before->dateNext;
    // The search above stops at the first entry that is not older, so the list grows in date order
    // although the index comes in URL order. With dates 10 and 30 present, 20 goes in before 30.
    DateInsertBefore(entry, before);
    // Keeps sFileID at the highest number in use, so the next ++sFileID cannot give a new entry
    // the data file of a loaded one.
    sFileID = std::max(sFileID, entry->fileNumber);
    sCacheUsed += entry->sizeOnDisk;
}

void GlobalCache::Load() {
    sModified = false;
    std::string bytes;
    bool older = false;
    const FSSpec olderIndex = FolderItem(kOlderIndexName);
    // Indexes are tried in turn: the older name first, then the current one, then a still older
    // format with fixed records. The two old kinds are deleted after conversion, and sModified
    // makes the next Save write the entries in the current format.
    if (ReadWholeFile(olderIndex, bytes) == noErr) {
        older = true;
    } else if (const OSErr err = sIndexGuard.Read(FolderItem(kIndexName), bytes); err != noErr) {
        if (err != fnfErr) {
            // The cache starts over: the index is kept aside by the first save, and the
            // collector removes the data files no entry names now.
            sModified = true;
            if (sCacheHelper) sCacheHelper->StartGarbageCollector();
            return;
        }
        Str255 name;
        GetIndString(name, kStoreFileNames, kOldCacheIndexItem);
        const FSSpec oldest = FolderItem(std::string(PStringView(name)).c_str());
        if (name[0] && ReadWholeFile(oldest, bytes) == noErr) {
            // Fixed 256-byte records: a length-prefixed URL, then file number, date and size.
            for (size_t at = 0; at + 256 <= bytes.size(); at += 256) {
                const auto* record = reinterpret_cast<const unsigned char*>(bytes.data() + at);
                auto entry = std::make_unique<GCacheEntry>();
                // The URL field starts at byte 1 and the file number at byte 240. Capping the
                // length at 238 keeps a wrong length byte, such as 255, from pulling the numbers
                // into the URL.
                entry->url.assign(reinterpret_cast<const char*>(record + 1), std::min<size_t>(record[0], 238));
                entry->fileNumber = SInt32(ReadBigEndian32(record + 240));
                entry->lastVisited = ReadBigEndian32(record + 244);
                entry->size = entry->sizeOnDisk = std::max<SInt32>(SInt32(ReadBigEndian32(record + 248)), 0);
                entry->status = kCacheEntryComplete;
                // Entries without a data file are dropped, and for a repeated URL the first record
                // wins. The unique_ptr frees the skipped ones.
                if (entry->url.empty() || !FSpExists(DataFile(*entry)) || Find(entry->url.c_str(), nullptr)) continue;
                GCacheEntry* raw = entry.release();
                // These records are not known to be sorted, so the set finds the place itself,
                // without the end hint that Add uses.
                sURLs.insert(raw);
                GCacheEntry* before = sDateFirst;
                while (before && before->lastVisited < raw->lastVisited) before = before->dateNext;
                DateInsertBefore(raw, before);
                sFileID = std::max(sFileID, raw->fileNumber);
                sCacheUsed += raw->sizeOnDisk;
            }
            (void)FSpDelete(&oldest);
            sModified = true;
            if (sCacheHelper) sCacheHelper->StartGarbageCollector();
        }
        return;
    }
    IndexReader reader(bytes);
    size_t end = 0;  // where the last whole record ends
    while (auto entry = ReadRecord(reader, !older)) {
        end = reader.Position();
        if (entry->status == kCacheEntryHadPost) entry->post.reset();
        Add(entry.release());
    }
    // A whole index ends in one length word of 4 (or 0) and nothing after it.
    const std::string_view rest = std::string_view(bytes).substr(end);
    // The lengths are given explicitly because a string_view made from the bare literal would stop
    // at its first zero byte.
    if (!older && !rest.empty() && rest != std::string_view("\0\0\0\4", 4) && rest != std::string_view("\0\0\0\0", 4))
        sIndexGuard.NoteDamaged(FolderItem(kIndexName));
    if (older) {
        (void)FSpDelete(&olderIndex);
        sModified = true;
        if (sCacheHelper) sCacheHelper->StartGarbageCollector();
    }
}

void GlobalCache::Save() {
    if (!sModified || !sCacheFolderValid) return;
    std::string out;
    for (auto it = sURLs.begin(); it != sURLs.end();) {
        // The iterator moves on first, because Remove erases the entry from sURLs and would
        // invalidate it.
        GCacheEntry* entry = *it++;
        if (entry->url.empty()) {
            Remove(entry);
            continue;
        }
        AppendBigEndian32(out, UInt32(entry->url.size()));
        out += entry->url;
        PutText(out, entry->etag);
        PutText(out, entry->contentType);
        PutText(out, entry->location);
        PutText(out, entry->refresh);
        PutText(out, entry->contentDisposition);
        AppendBigEndian32(out, ClampPlatformSeconds(entry->lastVisited));
        AppendBigEndian32(out, ClampPlatformSeconds(entry->lastChecked));
        AppendBigEndian32(out, ClampPlatformSeconds(entry->lastModified));
        AppendBigEndian32(out, UInt32(entry->fileNumber));
        AppendBigEndian32(out, Clamp32(entry->size));
        AppendBigEndian32(out, Clamp32(entry->sizeOnDisk));
        unsigned char two[2];
        WriteBigEndian16(two, entry->responseCode);
        out.append(reinterpret_cast<const char*>(two), 2);
        // The post body itself is not saved. This status records that there was one, so after a
        // reload the entry does not pass for a complete answer to the plain URL.
        WriteBigEndian16(two, UInt16(entry->post ? kCacheEntryHadPost : entry->status));
        out.append(reinterpret_cast<const char*>(two), 2);
        // Of the content encoding only gzip survives a restart, as 1; any other value is stored as
        // 0 and reads back as unset.
        AppendBigEndian32(out,
                          entry->contentEncoding && StartsWithNoCase(entry->contentEncoding->c_str(), "gzip") ? 1 : 0);
        out.append(kReservedBytes, '\0');
    }
    // The closing word by which Load tells a whole index from one that was cut off.
    AppendBigEndian32(out, 4);
    // A failed write keeps the old index; the whole index is written again next time.
    if (sIndexGuard.Write(FolderItem(kIndexName), out, kIndexType) == noErr) sModified = false;
}

// A value of 7 with a unit worth 1440 minutes gives 7 * 1440 * 60 = 604,800 seconds, so entries
// last visited more than a week ago go. A unit outside 1 to 5 counts as 0, which puts the limit at
// the present moment.
void GlobalCache::ClearAge() {
    const SInt64 unit = (Preferences::sCacheAgeUnit >= 1 && Preferences::sCacheAgeUnit <= 5)
                            ? Preferences::Minutes[Preferences::sCacheAgeUnit]
                            : 0;
    const SInt64 limit = GetDateTime64() - SInt64(Preferences::sCacheAgeValue) * unit * 60;
    for (GCacheEntry* entry = sDateFirst; entry && entry->lastVisited < limit;) {
        // Remove deletes the entry, so its successor is fetched beforehand.
        GCacheEntry* next = entry->dateNext;
        Remove(entry);
        entry = next;
    }
}

// Frees memory and leaves data files and index alone. It does not look at useCount, so handles
// still held by callers are dead afterwards.
void GlobalCache::FreeAll() {
    for (GCacheEntry* entry : sURLs) delete entry;
    sURLs.clear();
    sDateFirst = sDateLast = nullptr;
    sCacheUsed = 0;
    sFileID = 0;
}

void GlobalCache::Close(unsigned char keepAll) {
    if (!sOpen) return;
    // keepAll skips the clean-up that the preferences ask for: 2 empties the cache, 1 drops old
    // entries, other values keep everything. Save must follow it and come before FreeAll, or the
    // index would be written from an empty set.
    if (!sURLs.empty() && !keepAll) {
        if (Preferences::sCacheDelete == 2)
            ClearAll();
        else if (Preferences::sCacheDelete == 1)
            ClearAge();
    }
    // Also when it became empty: the index on disk still lists what was removed.
    Save();
    const FSSpec lock = FolderItem(kLockName);
    (void)FSpDelete(&lock);
    // Must come before FreeAll: with the set empty, GetFileByID would find no owner for any
    // number, and a running collector would delete every data file it met.
    if (sCacheHelper) sCacheHelper->StopGarbageCollector();
    FreeAll();
    sOpen = false;
}

void GlobalCache::Finalize() {
    Close(false);
    sCacheIsAvailable = false;
}

void GlobalCache::SetPath(const FSSpec& folder, unsigned char reopen, unsigned char keepAll) {
    // The old cache is closed first, because saving the index, deleting the lock file and removing
    // entries all build their paths from sCacheFolder.
    Close(keepAll);
    FSSpec resolved = folder;
    Boolean isFolder = false, wasAliased = false;
    (void)ResolveAliasFile(&resolved, true, &isFolder, &wasAliased);
    sCacheFolder = resolved;
    sCacheFolderValid = true;
    if (reopen) Open();
}

void GlobalCache::SetSize(long bytes) {
    sCacheSize = bytes;
    AdjustSize();
}

SInt64 GlobalCache::BytesUsed() { return sCacheUsed; }

// Entries in use survive, since Remove refuses them; the walk just goes on to the next.
void GlobalCache::ClearAll() {
    for (GCacheEntry* entry = sDateFirst; entry;) {
        GCacheEntry* next = entry->dateNext;
        Remove(entry);
        entry = next;
    }
}

// ---- Entries ----

void* GlobalCache::Find(const char* url, const char* post) {
    if (!sCacheIsAvailable || !url) return nullptr;
    const Probe probe{url, post};
    // lower_bound gives the first entry not below the key, which may be a different one, hence the
    // comparison that follows. Among equal keys it is the entry inserted last by OpenFile.
    const auto it = sURLs.lower_bound(probe);
    if (it == sURLs.end() || Compare((*it)->url.c_str(), Get((*it)->post), url, post) != 0) return nullptr;
    return *it;
}

bool GlobalCache::Contains(const char* url, const char* post) { return Find(url, post) != nullptr; }

// Returns a handle that must be paired with CloseFile. needsData tells the caller to fetch the
// content. touch marks a real visit and moves the entry to the recent end of the list; replace
// makes a new entry even if the URL is already cached.
void* GlobalCache::OpenFile(const char* url, const char* post, unsigned char create, unsigned char& needsData,
                            unsigned char replace, unsigned char touch) {
    needsData = false;
    if (!sCacheIsAvailable || !sOpen || !url || !*url) return nullptr;
    if (sCacheHelper) sCacheHelper->ResumeGarbageCollector();
    GCacheEntry* entry = replace ? nullptr : static_cast<GCacheEntry*>(Find(url, post));
    if (entry) {
        // A 301 is answered from its stored location, so an empty body is no reason to fetch.
        // Offline, an incomplete entry with some data is used as it is, but an empty one still
        // needs data.
        if (touch && entry->responseCode != 301 &&
            (entry->size <= 0 || (!Preferences::sOfflineMode && entry->status != kCacheEntryComplete))) {
            needsData = true;
            entry->changed = true;
        }
        ++entry->useCount;
        if (touch) {
            DateUnlink(entry);
            DateAppend(entry);
        }
    } else {
        if (!replace && (sCacheSize <= 0 || !create)) return nullptr;
        needsData = true;
        entry = new GCacheEntry;
        entry->url = url;
        if (post) entry->post = post;
        entry->fileNumber = ++sFileID;
        entry->useCount = 1;
        entry->changed = true;
        // Inserting at the lower bound puts the new entry ahead of those with the same key, so
        // Find returns it while an older one may still be open elsewhere.
        sURLs.insert(sURLs.lower_bound(Probe{url, post}), entry);
        DateAppend(entry);
        sModified = true;
    }
    // The first user opens the file and later ones share the same stream. If opening fails, the
    // handle is still returned, with status kCacheEntryFailed and no stream, so reads give 0 and
    // writes give false.
    if (entry->useCount == 1) {
        if (entry->lastVisited == 0 || touch) {
            entry->lastVisited = GetDateTime64();
            sModified = true;
        }
        if (!OpenDataFile(*entry, create)) entry->status = kCacheEntryFailed;
    }
    return entry;
}

void GlobalCache::CloseFile(void* handle, unsigned char trim) {
    GCacheEntry* entry = Entry(handle);
    if (!entry || entry->useCount <= 0) return;
    if (entry->useCount == 1) {
        if (entry->changed) {
            SInt64 onDisk = 0;
            if (FSpGetPhysicalSize(DataFile(*entry), &onDisk) != noErr)
                onDisk = entry->file ? entry->file->GetLength() : 0;
            // Only the difference is added: an entry counted at 4096 bytes that now takes 12,288
            // raises the total by 8192.
            sCacheUsed += onDisk - entry->sizeOnDisk;
            entry->sizeOnDisk = onDisk;
            entry->changed = false;
            entry->lastChecked = GetDateTime64();
            sModified = true;
        }
        entry->file.reset();
        --entry->useCount;
        // useCount is zero by now, so trimming may evict this very entry. The handle must not be
        // used after the last close.
        if (trim) AdjustSize();
        return;
    }
    --entry->useCount;
}

// A negative offset appends. Any other offset first sets the file's length to it, so later content
// is lost: 100 bytes written at 50 into a 400-byte file leave 150.
bool GlobalCache::SetFileData(void* handle, long offset, const char* data, long length) {
    GCacheEntry* entry = Entry(handle);
    if (!entry || !entry->file || length < 0) return false;
    entry->changed = true;
    const bool append = offset < 0;
    // Measured once, before the attempts, so a retry starts at the same place and overwrites
    // whatever a failed write left behind.
    const SInt64 at = append ? entry->file->GetLength() : offset;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ExceptionCode err = noErr;
        SInt64 count = length;
        try {
            // Only a real truncation: on ext4 a file truncated to nothing, even an empty one,
            // is written back as it closes, a disk wait for every new entry.
            if (!append && entry->file->GetLength() != at) entry->file->SetLength(at);
            entry->file->SetMarker(at, streamFrom_Start);
            err = entry->file->PutBytes(data, count);
        } catch (const LException& e) {
            err = e.GetErrorCode();
        }
        if (err == noErr) {
            entry->size = append ? entry->size + count : at + count;
            return true;
        }
        // A full disk: make room once by evicting what is least recently used, then retry.
        if (err != dskFulErr || attempt > 0 || !Clear(length)) return false;
    }
    return false;
}

bool GlobalCache::AddFileData(void* handle, const char* data, long length) {
    GCacheEntry* entry = Entry(handle);
    // Passing the recorded size as the offset, and not -1, cuts off bytes that a failed write may
    // have left beyond it.
    return entry && SetFileData(handle, long(entry->size), data, length);
}

// Copies the stream in blocks of 262,144 bytes: 600,000 bytes go as two full blocks and one of
// 75,712. The first block, at offset 0, replaces the old content; an empty stream writes nothing
// and leaves that content in place. After a failure the blocks already written stay.
bool GlobalCache::SetFileData(void* handle, LStream* stream) {
    if (!Entry(handle) || !stream) return false;
    std::unique_ptr<char[]> block(new (std::nothrow) char[kStreamBlock]);
    if (!block) return false;
    stream->SetMarker(0, streamFrom_Start);
    long offset = 0;
    while (true) {
        SInt64 count = kStreamBlock;
        stream->GetBytes(block.get(), count);
        if (count <= 0) return true;
        if (!SetFileData(handle, offset, block.get(), long(count))) return false;
        offset += long(count);
    }
}

long GlobalCache::GetFileData(void* handle, long offset, char* buffer, long length) {
    GCacheEntry* entry = Entry(handle);
    if (!entry || !entry->file || !buffer || length <= 0) return 0;
    try {
        // A negative offset reads on from the stream's marker. All users of the entry share that
        // marker, so another read or write in between moves it.
        if (offset >= 0) entry->file->SetMarker(offset, streamFrom_Start);
        SInt64 count = length;
        const ExceptionCode err = entry->file->GetBytes(buffer, count);
        // Reaching the end of the file is no failure: the bytes read up to there are returned.
        return err == noErr || err == eofErr ? long(count) : 0;
    } catch (const LException&) {
        return 0;
    }
}

// A true answer for a complete entry also sets lastChecked to now, so asking counts as checking
// and a second call may say no. An incomplete entry needs a check whatever the preferences say,
// even offline.
bool GlobalCache::ShouldCheckForUpdate(void* handle) {
    GCacheEntry* entry = Entry(handle);
    if (!entry) return false;
    if (entry->status != kCacheEntryComplete) return true;
    if (Preferences::sOfflineMode || Preferences::sCacheCheck == 0) return false;
    const SInt64 now = GetDateTime64();
    switch (Preferences::sCacheCheck) {
        case 1:
            if (entry->lastChecked >= sStartDate && entry->lastVisited >= sStartDate) return false;
            break;
        case 2: {
            const UInt8 unitIndex = Preferences::sCacheCheckUnit;
            const SInt64 unit = unitIndex >= 1 && unitIndex <= 5 ? Preferences::Minutes[unitIndex] : 0;
            // A value of 2 with a unit worth 60 minutes gives 7200 seconds between checks. An
            // unknown unit counts as 0, so the entry is due at once.
            if (now - entry->lastChecked < SInt64(Preferences::sCacheCheckValue) * unit * 60) return false;
            break;
        }
        case 3: break;
        default: return false;
    }
    entry->lastChecked = now;
    sModified = true;
    return true;
}

bool GlobalCache::ShouldCheckForUpdate(const char* url, unsigned char oncePerRun) {
    void* entry = Find(url, nullptr);
    if (!entry) return false;
    const UInt8 saved = Preferences::sCacheCheck;
    // The other overload reads the preference directly, so it is switched to once per session for
    // that call and then restored. Modes that check less often or not at all are left as they are.
    if (oncePerRun && (saved == 2 || saved == 3)) Preferences::sCacheCheck = 1;
    const bool check = ShouldCheckForUpdate(entry);
    Preferences::sCacheCheck = saved;
    return check;
}

// ---- Fields ----

const char* GlobalCache::GetURL(void* h) { return Entry(h) ? Entry(h)->url.c_str() : nullptr; }
// The text pointers returned here and below belong to the entry: they end when the field is set
// again or the entry is removed. Null stands for an unset field as well as for a null handle.
const char* GlobalCache::GetContentType(void* h) { return Entry(h) ? Get(Entry(h)->contentType) : nullptr; }
const char* GlobalCache::GetEtag(void* h) { return Entry(h) ? Get(Entry(h)->etag) : nullptr; }
const char* GlobalCache::GetContentEncoding(void* h) { return Entry(h) ? Get(Entry(h)->contentEncoding) : nullptr; }
const char* GlobalCache::GetLocation(void* h) { return Entry(h) ? Get(Entry(h)->location) : nullptr; }
const char* GlobalCache::GetRefresh(void* h) { return Entry(h) ? Get(Entry(h)->refresh) : nullptr; }
const char* GlobalCache::GetContentDisposition(void* h) {
    return Entry(h) ? Get(Entry(h)->contentDisposition) : nullptr;
}
SInt64 GlobalCache::GetLastVisitedDate(void* h) { return Entry(h) ? Entry(h)->lastVisited : 0; }
SInt64 GlobalCache::GetLastModifiedDate(void* h) { return Entry(h) ? Entry(h)->lastModified : 0; }
SInt64 GlobalCache::GetFileSize(void* h) { return Entry(h) ? Entry(h)->size : 0; }
UInt16 GlobalCache::GetResponseCode(void* h) { return Entry(h) ? Entry(h)->responseCode : 0; }
GCacheStatus GlobalCache::GetStatus(void* h) { return Entry(h) ? Entry(h)->status : kCacheEntryFailed; }

namespace {
// Null clears the field. The text is copied before the old value goes, so a pointer obtained from
// the matching getter may be passed back in.
void SetText(void* handle, Text GCacheEntry::*field, const char* text, bool& modified) {
    GCacheEntry* entry = Entry(handle);
    if (!entry) return;
    if (text)
        entry->*field = std::string(text);
    else
        (entry->*field).reset();
    modified = true;
}
}  // namespace

void GlobalCache::SetContentType(void* h, const char* t) { SetText(h, &GCacheEntry::contentType, t, sModified); }
void GlobalCache::SetContentEncoding(void* h, const char* t) {
    SetText(h, &GCacheEntry::contentEncoding, t, sModified);
}
void GlobalCache::SetEtag(void* h, const char* t) { SetText(h, &GCacheEntry::etag, t, sModified); }
void GlobalCache::SetLocation(void* h, const char* t) { SetText(h, &GCacheEntry::location, t, sModified); }
void GlobalCache::SetRefresh(void* h, const char* t) { SetText(h, &GCacheEntry::refresh, t, sModified); }
void GlobalCache::SetContentDisposition(void* h, const char* t) {
    SetText(h, &GCacheEntry::contentDisposition, t, sModified);
}
void GlobalCache::SetLastModifiedDate(void* h, SInt64 date) {
    if (GCacheEntry* entry = Entry(h)) {
        entry->lastModified = date;
        sModified = true;
    }
}
void GlobalCache::SetResponseCode(void* h, UInt16 code) {
    if (GCacheEntry* entry = Entry(h)) {
        entry->responseCode = code;
        sModified = true;
    }
}
void GlobalCache::SetStatus(void* h, GCacheStatus status) {
    if (GCacheEntry* entry = Entry(h)) {
        entry->status = status;
        sModified = true;
    }
}

// Creates an empty file if there is none, so the caller gets a path it can write to. The overload
// by URL creates nothing and succeeds only for an entry with content whose file exists.
bool GlobalCache::GetFSSpec(void* handle, FSSpec& file) {
    GCacheEntry* entry = Entry(handle);
    if (!entry) return false;
    file = DataFile(*entry);
    if (!FSpExists(file) && FSpCreate(&file, kTolmCreator, kTextType, smSystemScript) != noErr) return false;
    return true;
}

bool GlobalCache::GetFSSpec(const char* url, const char* post, FSSpec& file) {
    GCacheEntry* entry = static_cast<GCacheEntry*>(Find(url, post));
    if (!entry || entry->size <= 0) return false;
    file = DataFile(*entry);
    return FSpExists(file);
}

SInt64 GlobalCache::GetLastModifiedDate(const char* url) { return GetLastModifiedDate(Find(url, nullptr)); }

void GlobalCache::Remove(const char* url) {
    if (GCacheEntry* entry = static_cast<GCacheEntry*>(Find(url, nullptr))) Remove(entry);
}

// ---- Browsing ----

bool GlobalCache::MatchType(const char* type, long mask) {
    if (mask == 0) return true;
    if (!type) return false;
    return ((mask & kCacheTypeHTML) && StartsWithNoCase(type, "text/html")) ||
           ((mask & kCacheTypeCSS) && StartsWithNoCase(type, "text/css")) ||
           ((mask & kCacheTypeScript) &&
            (StartsWithNoCase(type, "text/javascript") || StartsWithNoCase(type, "application/javascript") ||
             StartsWithNoCase(type, "application/x-javascript"))) ||
           ((mask & kCacheTypeImage) && StartsWithNoCase(type, "image/")) ||
           ((mask & kCacheTypeAudio) && StartsWithNoCase(type, "audio/")) ||
           ((mask & kCacheTypePlainText) && StartsWithNoCase(type, "text/plain")) ||
           ((mask & kCacheTypeVideo) && StartsWithNoCase(type, "video/")) ||
           ((mask & kCacheTypeXML) && std::strstr(type, "xml")) ||
           ((mask & kCacheTypeFlash) && StartsWithNoCase(type, "application/x-shockwave-flash"));
}

long GlobalCache::Count(long mask) {
    if (!sCacheIsAvailable) return 0;
    long count = 0;
    for (GCacheEntry* entry : sURLs)
        if (MatchType(Get(entry->contentType), mask)) ++count;
    return count;
}

void* GlobalCache::GetNextFile(void* handle, unsigned char urlOrder, long mask) {
    GCacheEntry* entry = Entry(handle);
    while (entry) {
        if (urlOrder) {
            // Several entries can share a key, so the walk must continue from this exact pointer;
            // starting from the first equal key could return the same entries again and again.
            auto [first, last] = sURLs.equal_range(entry);
            auto it = std::find(first, last, entry);
            entry = it == sURLs.end() || ++it == sURLs.end() ? nullptr : *it;
        } else {
            entry = entry->dateNext;
        }
        if (entry && MatchType(Get(entry->contentType), mask)) return entry;
    }
    return nullptr;
}

// index counts matching entries from 0. Each call walks from the start, so listing everything is
// cheaper with GetNextFile.
void* GlobalCache::GetFileByIndex(long index, unsigned char urlOrder, long mask) {
    if (!sCacheIsAvailable || index < 0) return nullptr;
    GCacheEntry* entry = urlOrder ? (sURLs.empty() ? nullptr : *sURLs.begin()) : sDateFirst;
    if (entry && !MatchType(Get(entry->contentType), mask))
        entry = static_cast<GCacheEntry*>(GetNextFile(entry, urlOrder, mask));
    for (long i = 0; entry && i < index; ++i) entry = static_cast<GCacheEntry*>(GetNextFile(entry, urlOrder, mask));
    return entry;
}

void* GlobalCache::GetFileByID(long fileNumber) {
    if (!sCacheIsAvailable) return nullptr;
    for (GCacheEntry* entry : sURLs)
        if (entry->fileNumber == fileNumber) return entry;
    return nullptr;
}

// ---- Size control ----

SInt64 GlobalCache::Remove(GCacheEntry* entry) {
    // Returns the bytes freed, or 0 for an entry in use, which stays as it is. Both unlinking
    // steps and the path to the data file read the entry, so the delete comes last.
    if (!entry || entry->useCount > 0) return 0;
    EraseFromURLs(entry);
    DateUnlink(entry);
    const FSSpec file = DataFile(*entry);
    (void)FSpDelete(&file);
    const SInt64 freed = entry->sizeOnDisk;
    sCacheUsed -= freed;
    sModified = true;
    delete entry;
    return freed;
}

// Evicts from the least recently used end until enough is freed; entries in use add 0 and are
// passed over. Asked for 5000 bytes with entries of 4096 each, it removes two and returns true.
// False means that the list ran out first, though what was removed stays removed.
bool GlobalCache::Clear(SInt64 bytes) {
    SInt64 freed = 0;
    for (GCacheEntry* entry = sDateFirst; entry && freed < bytes;) {
        GCacheEntry* next = entry->dateNext;
        freed += Remove(entry);
        entry = next;
    }
    return freed >= bytes;
}

void GlobalCache::AdjustSize() {
    if (sCacheUsed > sCacheSize) Clear(sCacheUsed - sCacheSize);
    // Free space is read after the first trim, so what that released already counts towards the
    // reserve.
    SInt64 free = 0;
    if (sCacheFolderValid && FSpGetVolumeFreeBytes(sCacheFolder, &free) == noErr && free < Preferences::sCacheKeepFree)
        Clear(Preferences::sCacheKeepFree - free);
}

// ---- The helper ----

void GlobalCacheHelper::StartGarbageCollector() {
    // mItem is the collector's whole state: positive is the 1-based position in the current
    // folder, negative the same position while paused, and 0 means finished.
    mLetter = 'a';
    mItem = 1;
    mItemsRead = false;
}

void GlobalCacheHelper::ResumeGarbageCollector() {
    // A zero deadline makes the next SpendTime start a fresh five minutes. OpenFile calls this, so
    // the collector works while the cache is in use and pauses some time after the last use.
    mPauseDeadline = 0;
    if (mItem < 0) mItem = -mItem;
}

void GlobalCacheHelper::SpendTime(const EventRecord& inMacEvent) {
    const UInt32 now = inMacEvent.when;
    if (mLastSave == 0) {
        // 0 means that no time has been noted yet, so a clock reading of 0 is stored as 1.
        mLastSave = now ? now : 1;
    } else if (now - mLastSave >= kFiveMinutes) {
        GlobalCache::Save();
        mLastSave = now;
    }
    if (mItem <= 0) return;
    if (mPauseDeadline == 0) mPauseDeadline = now + kFiveMinutes;
    // The signed difference orders the two times correctly across a wrap, where a plain comparison
    // would not.
    if (SInt32(now - mPauseDeadline) >= 0) {
        mItem = -mItem;
        return;
    }
    CheckCacheEntry();
}

// Does one small step per call, so idle time stays short: it examines one file or moves on to the
// next folder.
void GlobalCacheHelper::CheckCacheEntry() {
    const char name[2] = {mLetter, 0};
    const FSSpec folder = GlobalCache::GetFolder().MakeChild(name);
    if (!mItemsRead) {
        // The folder's names are read once on entering it, so deleting does not move the rest.
        if (FSpGetFolderItems(folder, mItems) != noErr) mItems.clear();
        mItemsRead = true;
    }
    if (size_t(mItem) <= mItems.size()) {
        const std::string& item = mItems[size_t(mItem) - 1];
        ++mItem;
        const SInt32 number = GlobalCache::GetFileID(item);
        // A file is deleted if its name holds a number that no entry has at this moment. The
        // lookup uses the live set, so files of entries added since the folder was read are kept.
        if (number != 0 && !GlobalCache::GetFileByID(number)) {
            const FSSpec file = folder.MakeChild(item);
            (void)FSpDelete(&file);
        }
        return;
    }
    mItemsRead = false;
    mItems.clear();
    if (mLetter >= 'z') {
        // After folder 'z' the collector rests at 0, and ResumeGarbageCollector does not wake it;
        // a new pass needs StartGarbageCollector.
        mItem = 0;
        return;
    }
    ++mLetter;
    mItem = 1;
}
