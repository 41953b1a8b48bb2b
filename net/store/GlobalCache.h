#pragma once

// The persistent disk cache: one entry per cached response, keyed by URL text (without its
// fragment) and POST body. Each entry's body lies in a data file of its own in one of the 26
// sub-folders "a" to "z" of the cache folder; the entries' header data lie in the index file
// "Tolm Cache 2". The cache keeps itself under the size limit and a free-space reserve by
// evicting the least recently visited entries, decides when an entry must be revalidated,
// and a garbage collector removes data files that no entry names.
//
// The index is written whole to a temporary file and renamed over the old one, so a full
// disk or a crash never leaves a half-written index; a truncated index still loads every
// record before the damage. The lock file "CacheBusy" lies in the folder while the cache is
// open: found at the next start, it tells that the cache was not closed, and the garbage
// collector runs.
//
// Entry handles are opaque (void*). An entry in use (opened and not yet closed) is never
// removed. Used from the main thread and from the cooperative download threads; no locks.

#include "platform/files/FSSpec.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Types.h"

#include <string>
#include <string_view>
#include <vector>

class LStream;
struct GCacheEntry;

enum GCacheStatus : SInt32 {
    kCacheEntryNew = 0,  // new or being filled
    kCacheEntryComplete = 1,
    kCacheEntryFailed = 2,
    kCacheEntryHadPost = 4,  // loaded from the index: its POST body was not stored
};

// Type mask bits of the cache pages (MatchType).
enum : SInt32 {
    kCacheTypeHTML = 1,
    kCacheTypeCSS = 2,
    kCacheTypeScript = 4,
    kCacheTypeImage = 8,
    kCacheTypeAudio = 16,
    kCacheTypePlainText = 32,
    kCacheTypeVideo = 64,
    kCacheTypeXML = 128,
    kCacheTypeFlash = 256,
};

// Saves the index every five minutes and runs the garbage collector, one data file per call.
class GlobalCacheHelper : public LPeriodical {
public:
    void SpendTime(const EventRecord& inMacEvent) override;

    void StartGarbageCollector();
    void StopGarbageCollector() { mItem = 0; }
    void ResumeGarbageCollector();
    bool IsCollecting() const { return mItem != 0; }

private:
    void CheckCacheEntry();

    UInt32 mLastSave = 0;
    char mLetter = 'a';
    SInt32 mItem = 0;                 // 1-based; 0 stopped, negative paused
    UInt32 mPauseDeadline = 0;        // ticks; 0 none
    std::vector<std::string> mItems;  // the current sub-folder's names, read when it is entered
    bool mItemsRead = false;
};

class GlobalCache {
public:
    // ---- Life cycle ----
    static void Initialize();
    static void Open();
    static void Save();
    static void Close(unsigned char keepAll);
    static void Finalize();
    static void SetPath(const FSSpec& folder, unsigned char reopen, unsigned char keepAll);
    static void SetSize(long bytes);
    static SInt64 BytesUsed();
    static void ClearAll();

    // ---- Entries ----
    static void* Find(const char* url, const char* post);
    static bool Contains(const char* url, const char* post);
    static void* OpenFile(const char* url, const char* post, unsigned char create, unsigned char& needsData,
                          unsigned char replace, unsigned char touch);
    static void CloseFile(void* entry, unsigned char trim);
    static bool SetFileData(void* entry, long offset, const char* data, long length);
    static bool AddFileData(void* entry, const char* data, long length);
    static bool SetFileData(void* entry, LStream* stream);
    static long GetFileData(void* entry, long offset, char* buffer, long length);
    static bool ShouldCheckForUpdate(void* entry);
    static bool ShouldCheckForUpdate(const char* url, unsigned char oncePerRun);

    // ---- Fields ----
    static const char* GetURL(void* entry);
    static const char* GetContentType(void* entry);
    static const char* GetEtag(void* entry);
    static const char* GetContentEncoding(void* entry);
    static const char* GetLocation(void* entry);
    static const char* GetRefresh(void* entry);
    static const char* GetContentDisposition(void* entry);
    static SInt64 GetLastVisitedDate(void* entry);
    static SInt64 GetLastModifiedDate(void* entry);
    static SInt64 GetFileSize(void* entry);
    static UInt16 GetResponseCode(void* entry);
    static GCacheStatus GetStatus(void* entry);
    static void SetContentType(void* entry, const char* text);
    static void SetContentEncoding(void* entry, const char* text);
    static void SetEtag(void* entry, const char* text);
    static void SetLocation(void* entry, const char* text);
    static void SetRefresh(void* entry, const char* text);
    static void SetContentDisposition(void* entry, const char* text);
    static void SetLastModifiedDate(void* entry, SInt64 date);
    static void SetResponseCode(void* entry, UInt16 code);
    static void SetStatus(void* entry, GCacheStatus status);

    static bool GetFSSpec(void* entry, FSSpec& file);
    static bool GetFSSpec(const char* url, const char* post, FSSpec& file);
    static SInt64 GetLastModifiedDate(const char* url);
    static void Remove(const char* url);

    // ---- Browsing ----
    static long Count(long mask);
    static void* GetFileByIndex(long index, unsigned char urlOrder, long mask);
    static void* GetNextFile(void* entry, unsigned char urlOrder, long mask);
    static void* GetFileByID(long fileNumber);
    static bool MatchType(const char* contentType, long mask);

    // ---- Size control ----
    static bool Clear(SInt64 bytes);
    static void AdjustSize();

    // The key order: URLs by signed bytes with fragments ignored, then no body before a body.
    static int Compare(const char* urlA, const char* postA, const char* urlB, const char* postB);
    // The data file's name for a file number and URL ("0000001B.jpeg").
    static std::string DataFileName(SInt32 fileNumber, const char* url);
    // The file number a data file's name gives, 0 when it is none.
    static SInt32 GetFileID(std::string_view name);

    static FSSpec GetFolder() { return sCacheFolder; }
    static GlobalCacheHelper* GetHelper() { return sCacheHelper; }
    static bool IsAvailable() { return sCacheIsAvailable; }

private:
    friend class GlobalCacheHelper;
    static void Load();
    static void Add(GCacheEntry* entry);
    static SInt64 Remove(GCacheEntry* entry);
    static void ClearAge();
    static void FreeAll();
    static FSSpec DataFile(const GCacheEntry& entry);
    static bool OpenDataFile(GCacheEntry& entry, bool create);

    static FSSpec sCacheFolder;
    static bool sCacheFolderValid;
    static bool sCacheIsAvailable;
    static bool sModified;
    static bool sOpen;
    static SInt64 sCacheSize;
    static SInt64 sCacheUsed;
    static SInt32 sFileID;
    static SInt64 sStartDate;
    static GlobalCacheHelper* sCacheHelper;
};
