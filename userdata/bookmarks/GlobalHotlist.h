#pragma once

// GlobalHotlist: the bookmark store. A tree of folders, bookmarks, separators and tab groups
// under one invisible root folder, with one folder marked as the favourites folder. All state
// is static; items are handed out as HotlistEntry pointers (owned by the tree, never by the
// caller) or as (parent folder, 1-based index) pairs, a null parent meaning the root.
//
// The store saves itself into the bookmark file (bookmark HTML with extra attributes, see
// GlobalHotlistFile.cpp) one minute after the last change, announces changes to the bookmark
// windows through sNotify (4219 removed, 4220 added, 4221 reload, 4223 one row), and checks
// subscribed pages for changes through the load scheduler (GlobalHotlistCheck.cpp).
//
// Check credentials: the user name and realm are kept in the file; the password only in the
// keychain (service kHotlistPasswordService, account "user\nURL"). Passwords that older files
// kept scrambled are read once and moved there by the next save.
//
// Main thread only.

#include "document/controller/HistoryDocument.h"  // owned by entries; callers pass them in
#include "platform/toolbox/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FSSpec;
class HotlistChecker;
class HotlistSaver;
class LBroadcaster;
class LStream;

// Kinds: a bit set; a separator is exactly 4; 0x10 added to a folder kind makes a tab group.
enum : UInt16 {
    kHotlistBookmark = 0,
    kHotlistOpenFolder = 1,
    kHotlistFoldedFolder = 2,
    kHotlistSeparator = 4,
    kHotlistTabGroup = 0x10,
};

// Results of the last check.
enum : SInt32 { kHotlistResultNone = 0, kHotlistResultChanged = 2, kHotlistResultError = 3 };
// The schedule bits Check looks for: the user's check command, the program's start.
inline constexpr UInt32 kHotlistCheckOnCommand = 0x1000000;
inline constexpr UInt32 kHotlistCheckAtStart = 0x2000000;

// Messages of sNotify.
enum : MessageT {
    msg_HotlistRemoved = 4219,
    msg_HotlistAdded = 4220,
    msg_HotlistReload = 4221,
    msg_HotlistRowChanged = 4223,
};

struct HotlistEntry;

// Data of 4219, 4220 and 4223.
struct HotlistPosition {
    HotlistEntry* parent;  // null for the root
    SInt32 index;          // 1-based for 4223; receivers of 4219 and 4220 do not read it
};

struct HotlistEntry {
    HotlistEntry();
    ~HotlistEntry();

    UInt16 kind = kHotlistBookmark;
    SInt32 command = 0;       // menu command number, unique in the tree
    SInt16 submenuID = 0;     // set while the bookmark menu is built
    SInt32 folderNumber = 0;  // tells folder windows apart
    HotlistEntry* firstChild = nullptr;
    HotlistEntry* parent = nullptr;
    HotlistEntry* previous = nullptr;
    HotlistEntry* next = nullptr;
    std::string url;
    std::u16string title;  // empty: none
    std::u16string comment;
    std::string user;
    std::string password;      // in memory and in the keychain; the file never holds it
    UInt8 passwordStored = 0;  // the keychain holds this password
    std::string realm;
    std::unique_ptr<HistoryDocument> framePage;  // saved frame layout, owned
    UInt8 subscribe = 0;
    SInt64 addDate = 0;     // when it was bookmarked, as other browsers' files give it
    SInt64 lastUpdate = 0;  // platform seconds, 64-bit in memory
    SInt64 lastModified = 0;
    SInt32 lastResult = kHotlistResultNone;
    SInt64 dateFrom = 0;
    SInt64 dateTo = 0;
    UInt32 flags = 0;  // check schedule, see GlobalHotlistCheck.cpp
    UInt8 checking = 0;
};

// What the bookmark checks need of the load scheduler. The one in use passes the requests to
// GlobalDownloadManager (refusing them until it runs); the scheduler reports back through its
// loading services, which call GlobalHotlist::StartCheck and SetCheckResults. Tests put a
// recording one in its place.
class HotlistCheckService {
public:
    virtual ~HotlistCheckService();
    // Queues a check of the page; false when the request could not be queued.
    virtual bool StartCheck(const char* url, const char* user, const char* password, const char* realm) = 0;
    virtual void StopCheck() = 0;
    virtual bool IsChecking() = 0;
};

inline constexpr char kHotlistPasswordService[] = "Tolm Bookmark Check";

class GlobalHotlist {
public:
    // ---- Inspection (a null item answers 0, false or null) ----
    static bool HasChilds(const HotlistEntry* item);
    static bool IsSeparator(const HotlistEntry* item);
    static bool IsTabGroup(const HotlistEntry* item);
    static bool IsEntry(const HotlistEntry* item);
    // The folder itself, or the root (made when missing) for null.
    static HotlistEntry* GetFolder(HotlistEntry* folder);
    static SInt32 Count(HotlistEntry* folder);
    static HotlistEntry* FirstItem(HotlistEntry* folder);
    // The next item of a depth-first walk that stays below start.
    static HotlistEntry* NextItem(HotlistEntry* start, HotlistEntry* item);
    // Index 0 gives the first child, a negative index the last one.
    static HotlistEntry* GetItem(HotlistEntry* folder, SInt32 index);
    static HotlistEntry* Get(HotlistEntry* folder, SInt32 index) { return GetItem(folder, index); }
    static bool HasChilds(HotlistEntry* folder, SInt32 index);
    static bool IsOpen(HotlistEntry* folder, SInt32 index);
    static bool IsTabGroup(HotlistEntry* folder, SInt32 index);
    static UInt8 GetCheckStatus(HotlistEntry* folder, SInt32 index);
    static SInt32 GetLastResult(HotlistEntry* folder, SInt32 index);
    // The parent (null for the root) and the 1-based position.
    static HotlistEntry* GetParentAndIndex(const HotlistEntry* item, SInt32& index);

    static const std::u16string* GetTitle(const HotlistEntry* item);
    static const char* GetURL(const HotlistEntry* item);
    static const std::u16string* GetComment(const HotlistEntry* item);
    static const char* GetUser(const HotlistEntry* item);
    static const char* GetPassword(const HotlistEntry* item);
    static const char* GetRealm(const HotlistEntry* item);
    static UInt8 GetCheck(const HotlistEntry* item);
    static SInt64 GetLastUpdate(const HotlistEntry* item);
    static SInt64 GetDate(const HotlistEntry* item);
    static SInt32 GetLastResult(const HotlistEntry* item);
    static SInt64 GetDateFrom(const HotlistEntry* item);
    static SInt64 GetDateTo(const HotlistEntry* item);
    static UInt32 GetFlags(const HotlistEntry* item);
    static bool GetFramePage(const HotlistEntry* item);
    static SInt32 GetFolderIndex(const HotlistEntry* item);
    static SInt32 GetMenuID(const HotlistEntry* item);
    static SInt16 GetMenuHandle(const HotlistEntry* item);
    // Length-prefixed copies (at most 255 bytes) and the numbers; flags as their low half.
    static void Get(const HotlistEntry* item, unsigned char* url, unsigned char* title, unsigned char* comment,
                    SInt64* lastModified, SInt64* lastUpdate, UInt16* flags);
    static void Get(HotlistEntry* folder, SInt32 index, unsigned char* url, unsigned char* title);
    // The favourites folder; the root when none is set.
    static HotlistEntry* GetFavorites();

    // ---- Changes ----
    // Makes an item in folder (null: root) before the child at 0-based index (negative:
    // append): no URL and no title a separator, a title only a folded folder, else a bookmark.
    static HotlistEntry* Add(HotlistEntry* folder, SInt32 index, const char* url, std::u16string_view title,
                             std::unique_ptr<HistoryDocument> framePage, bool broadcast);
    static HotlistEntry* Add(const char* url, std::u16string_view title, std::unique_ptr<HistoryDocument> framePage);
    static HotlistEntry* AddFavorite(const char* url, std::u16string_view title, SInt32 index);
    static void Remove(HotlistEntry* folder, SInt32 index, bool broadcast);
    static void RemoveFavorite(SInt32 index);
    static void SetTitle(HotlistEntry* item, std::u16string_view title);
    static void SetComment(HotlistEntry* item, std::u16string_view comment);
    static void SetURL(HotlistEntry* item, const char* url);
    static void SetUser(HotlistEntry* item, const unsigned char* user);
    static void SetPassword(HotlistEntry* item, const unsigned char* password);
    static void SetRealm(HotlistEntry* item, const unsigned char* realm);
    static void SetTabGroup(HotlistEntry* item, bool on);
    static void Open(HotlistEntry* folder, SInt32 index);
    static void Close(HotlistEntry* folder, SInt32 index);
    static void SetFavorites(HotlistEntry* folder, SInt32 index);
    // Sorts the folder's direct children by a column of the bookmark window: 0 title, 1 URL,
    // 2 schedule, 3 last check, 4 last modified, 5 comment.
    static void Sort(HotlistEntry* folder, SInt16 column);
    static void InitMove();
    static void AddMoveItem(HotlistEntry* folder, SInt32 index);
    static void DoMove(HotlistEntry* folder, SInt32 index);
    static void RefreshWindow();
    // At quit: removes every item without broadcasts.
    static void Finalize();
    // The next free menu command number (10001 to 19999), 0 when none is left.
    static SInt32 GetFreeMenuID();

    // ---- The bookmark file (GlobalHotlistFile.cpp) ----
    // Writes the bookmark file when the store is dirty. On failure the store stays dirty, the
    // old file is untouched, and the error is answered (and reported once).
    static OSErr Save();
    // The whole file for one folder (null: root) into a file, atomically.
    [[nodiscard]] static OSErr Save(const FSSpec& file, HotlistEntry* folder);
    // The file's bytes for one folder.
    static std::string Write(HotlistEntry* folder);
    // Asks where with the save dialog and writes one folder (null: root) there as a bookmark
    // file; false when the user cancelled or the file could not be written.
    static bool Export(HotlistEntry* folder);
    // Reads the bookmark file at start; an empty or missing file imports other browsers'
    // bookmarks.
    static void Load();
    // Parses file data into the tree; with import the result goes into a new folder (or the
    // empty root), the store is marked dirty and saved at once, or with inSaveLater by the
    // autosave (the first start's import: its source is still there, and the flush to disk
    // would hold the first window back).
    enum ImportSave { kSaveAtOnce, kSaveLater };
    static void Read(std::string_view data, bool import, const unsigned char* sourceName,
                     ImportSave inSave = kSaveAtOnce);
    // True when the file is one Read understands.
    static bool IsHotlist(const FSSpec& file);

    // ---- Import (GlobalHotlistImport.cpp) ----
    struct ImportSource {
        std::string path;  // absolute
        std::string name;  // the browser's name as shown
    };
    // Other browsers' bookmark files of this user, in the order they are offered.
    static std::vector<ImportSource> FindImportSources();
    // Fills data with the chosen source's bytes (or, at the first start, the built-in default
    // list) and source with its name; false when there is nothing to read. inCommand is false
    // at the first start and true for the import command.
    static bool CopyImportData(std::string& data, unsigned char* source, bool inCommand);
    // The import command: the chosen source (the first when no chooser is installed) lands
    // in a new folder. False when there was nothing to import.
    static bool Import();
    // Imports a file the user opened or dropped. False when it could not be read.
    static bool Import(const FSSpec& file);
    // The import dialog: picks one of the sources (its index) or cancels (-1). Installed by
    // the interface; without one the import command takes the first source.
    using ImportChooser = SInt32 (*)(const std::vector<ImportSource>& sources);
    static ImportChooser sImportChooser;

    // ---- Checks (GlobalHotlistCheck.cpp) ----
    static void Check(UInt32 bit);
    static bool Check(HotlistEntry* bookmark, SInt64 now);
    static void StopCheck();
    static bool IsChecking();
    static void StartCheck(const char* url);
    static void SetCheckResults(const char* url, SInt64 lastModified, SInt32 status);
    static void SetCheck(HotlistEntry* item, bool on, bool recursive);
    static void SetDateFrom(HotlistEntry* item, SInt64 date, bool recursive);
    static void SetDateTo(HotlistEntry* item, SInt64 date, bool recursive);
    static void SetFlags(HotlistEntry* item, UInt32 flags, bool recursive);
    static void AddCheck(HotlistEntry* item);
    static void RefreshCheck(HotlistEntry* bookmark, bool notify);
    static void SetCheckService(HotlistCheckService* service) { sCheckService = service; }
    // Asked before the first remote check of a command while offline; true goes online.
    using ConnectQuestion = bool (*)();
    static ConnectQuestion sAskConnect;

    // ---- State ----
    static HotlistEntry* sRoot;
    static HotlistEntry* sFavorites;
    static UInt8 sDirty;
    static UInt8 sMenuChanged;
    static UInt8 sBackup;
    static UInt8 sImportFavorites;
    static SInt32 sFolderID;
    static SInt32 sMenuID;
    static UInt32 sLastBeep;
    static LBroadcaster sNotify;
    static HotlistSaver sSaver;
    static HotlistChecker* sChecker;
    static std::vector<HotlistEntry*> sMoveItems;
    static HotlistCheckService* sCheckService;
    static OSErr sLastSaveError;

    // Restarts the autosave: one minute after the last change.
    static void StartSaver();
    static void AdjustFavorites(HotlistEntry* folder);

private:
    friend class HotlistFileReader;
    static HotlistEntry* MakeRoot();
    static HotlistEntry* NewItem(HotlistEntry* parent, HotlistEntry* previous);
    static void Link(HotlistEntry* folder, SInt32 index, HotlistEntry* item);
    static void Unlink(HotlistEntry* item);
    static void Destroy(HotlistEntry* item);
    static bool IsAncestor(const HotlistEntry* ancestor, const HotlistEntry* item);
    static void SetString(std::string& field, const unsigned char* value);
    static void ForgetMenuID(SInt32 command);
};
