/*
 * Holds the bookmark tree in memory and carries out the changes to it: adding, removing, editing,
 * sorting and moving items. Siblings form a doubly linked list under their parent, and the helpers
 * in the linking section keep these pointers consistent for the public calls, which find their
 * items by folder and index. A change marks the store dirty; many also restart the autosave timer,
 * flag the menu as outdated, broadcast to the bookmark windows or refresh the favourites. Menu
 * command numbers come from a counter first and from a table of used numbers once the counter has
 * run out. Deleting an item goes through Destroy, which first clears the pointers and the command
 * number that refer to it.
 */
#include "userdata/bookmarks/GlobalHotlist.h"

#include "document/controller/HistoryDocument.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "net/url/URLText.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LCommander.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PString.h"
#include "userdata/bookmarks/HotlistChecker.h"
#include "userdata/bookmarks/HotlistSaver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Made on first need by MakeRoot and kept by Finalize, which only empties it. Code that reads it
// directly has to expect null.
HotlistEntry* GlobalHotlist::sRoot = nullptr;
// Null means that no folder was chosen, and GetFavorites then answers the root. It may also point
// at the root itself, after SetFavorites with a null folder and index 0.
HotlistEntry* GlobalHotlist::sFavorites = nullptr;
UInt8 GlobalHotlist::sDirty = 0;
UInt8 GlobalHotlist::sMenuChanged = 1;
UInt8 GlobalHotlist::sBackup = 1;
UInt8 GlobalHotlist::sImportFavorites = 1;
SInt32 GlobalHotlist::sFolderID = 1;
// The number the counter gave out last, so the first item gets 10001.
SInt32 GlobalHotlist::sMenuID = 10000;
UInt32 GlobalHotlist::sLastBeep = 0;
LBroadcaster GlobalHotlist::sNotify;
HotlistSaver GlobalHotlist::sSaver;
HotlistChecker* GlobalHotlist::sChecker = nullptr;
// Raw pointers to items that stay linked in the tree until DoMove; Destroy takes a deleted item
// out of this list so that none is left dangling.
std::vector<HotlistEntry*> GlobalHotlist::sMoveItems;
OSErr GlobalHotlist::sLastSaveError = noErr;

namespace {

constexpr CommandT cmd_RefreshFavorites = 40002;
constexpr SInt32 kFirstMenuCommand = 10000;
constexpr SInt32 kLastMenuCommand = 19999;
// The counter gives out numbers up to and including this one; 19999 can only come from the table
// search in GetFreeMenuID.
constexpr SInt32 kMenuCounterEnd = 19998;

// Command numbers in use, made once the counter has run out; index = command - 10000.
std::vector<UInt8> sMenuIDArray;
// Counts the marked slots of sMenuIDArray. It has to change together with the marks, since
// GetFreeMenuID trusts it to tell that no number is left.
size_t sMenuIDsInUse = 0;
size_t sFirstFreeMenuID = 1;  // no free slot lies below it

// Tests bits instead of comparing, so a tab group made from a folder, such as 0x12 (folded folder
// plus tab group), still counts as a folder.
bool IsFolderKind(UInt16 kind) { return (kind & (kHotlistOpenFolder | kHotlistFoldedFolder)) != 0; }

}  // namespace

HotlistCheckService::~HotlistCheckService() = default;

HotlistEntry::HotlistEntry() = default;
HotlistEntry::~HotlistEntry() = default;

// ---- Inspection ----

bool GlobalHotlist::HasChilds(const HotlistEntry* item) { return item && IsFolderKind(item->kind); }
// A separator is compared as a whole value, not as a bit, in line with the rule that its kind is
// exactly 4.
bool GlobalHotlist::IsSeparator(const HotlistEntry* item) { return item && item->kind == kHotlistSeparator; }
bool GlobalHotlist::IsTabGroup(const HotlistEntry* item) { return item && (item->kind & kHotlistTabGroup); }
bool GlobalHotlist::IsEntry(const HotlistEntry* item) {
    return item && !IsFolderKind(item->kind) && item->kind != kHotlistSeparator;
}

HotlistEntry* GlobalHotlist::MakeRoot() {
    if (!sRoot) sRoot = new HotlistEntry();
    return sRoot;
}

HotlistEntry* GlobalHotlist::GetFolder(HotlistEntry* folder) { return folder ? folder : MakeRoot(); }

SInt32 GlobalHotlist::Count(HotlistEntry* folder) {
    SInt32 count = 0;
    for (HotlistEntry* child = FirstItem(folder); child; child = child->next) ++count;
    return count;
}

HotlistEntry* GlobalHotlist::FirstItem(HotlistEntry* folder) {
    // Unlike GetFolder, reading does not create the root: without one, the store simply looks
    // empty.
    if (!folder) return sRoot ? sRoot->firstChild : nullptr;
    return folder->firstChild;
}

// Goes down to the first child if there is one, else to the next sibling, else climbs until an
// ancestor has one. Reaching start ends the climb, so siblings of start are never visited. For a
// folder F holding A (with child A1) and B, the walk from FirstItem(F) gives A, A1, B, then null.
HotlistEntry* GlobalHotlist::NextItem(HotlistEntry* start, HotlistEntry* item) {
    if (!item || item == start) return nullptr;
    if (item->firstChild) return item->firstChild;
    for (HotlistEntry* at = item; at && at != start; at = at->parent)
        if (at->next) return at->next;
    return nullptr;
}

// Positions are 1-based: index 3 takes two steps from the first child. Indexes 0 and 1 both give
// the first child, a negative index gives the last, and an index past the end gives null because
// the walk runs off the list.
HotlistEntry* GlobalHotlist::GetItem(HotlistEntry* folder, SInt32 index) {
    HotlistEntry* child = FirstItem(folder);
    if (index < 0) {
        while (child && child->next) child = child->next;
        return child;
    }
    for (SInt32 i = 1; child && i < index; ++i) child = child->next;
    return child;
}

bool GlobalHotlist::HasChilds(HotlistEntry* folder, SInt32 index) { return HasChilds(GetItem(folder, index)); }
bool GlobalHotlist::IsOpen(HotlistEntry* folder, SInt32 index) {
    const HotlistEntry* item = GetItem(folder, index);
    return item && (item->kind & kHotlistOpenFolder);
}
bool GlobalHotlist::IsTabGroup(HotlistEntry* folder, SInt32 index) { return IsTabGroup(GetItem(folder, index)); }
SInt32 GlobalHotlist::GetLastResult(HotlistEntry* folder, SInt32 index) {
    return GetLastResult(GetItem(folder, index));
}
UInt8 GlobalHotlist::GetCheckStatus(HotlistEntry* folder, SInt32 index) {
    const HotlistEntry* item = GetItem(folder, index);
    return item ? item->checking : 0;
}

// Counts siblings from the front until it meets the item, so the first child gets 1. A null item
// or one without a parent leaves index at 0, which tells it apart from a top-level item, where the
// result is also null but index is at least 1.
HotlistEntry* GlobalHotlist::GetParentAndIndex(const HotlistEntry* item, SInt32& index) {
    index = 0;
    if (!item || !item->parent) return nullptr;
    index = 1;
    for (const HotlistEntry* at = item->parent->firstChild; at && at != item; at = at->next) ++index;
    // A top-level item answers null, the form in which the other calls take the root, so the pair
    // can be passed straight back to GetItem.
    return item->parent == sRoot ? nullptr : item->parent;
}

const std::u16string* GlobalHotlist::GetTitle(const HotlistEntry* item) { return item ? &item->title : nullptr; }
const char* GlobalHotlist::GetURL(const HotlistEntry* item) {
    return item && !item->url.empty() ? item->url.c_str() : nullptr;
}
const std::u16string* GlobalHotlist::GetComment(const HotlistEntry* item) { return item ? &item->comment : nullptr; }
const char* GlobalHotlist::GetUser(const HotlistEntry* item) {
    return item && !item->user.empty() ? item->user.c_str() : nullptr;
}
const char* GlobalHotlist::GetPassword(const HotlistEntry* item) {
    return item && !item->password.empty() ? item->password.c_str() : nullptr;
}
const char* GlobalHotlist::GetRealm(const HotlistEntry* item) {
    return item && !item->realm.empty() ? item->realm.c_str() : nullptr;
}
UInt8 GlobalHotlist::GetCheck(const HotlistEntry* item) { return item ? item->subscribe : 0; }
SInt64 GlobalHotlist::GetLastUpdate(const HotlistEntry* item) { return item ? item->lastUpdate : 0; }
SInt64 GlobalHotlist::GetDate(const HotlistEntry* item) { return item ? item->lastModified : 0; }
SInt32 GlobalHotlist::GetLastResult(const HotlistEntry* item) { return item ? item->lastResult : 0; }
SInt64 GlobalHotlist::GetDateFrom(const HotlistEntry* item) { return item ? item->dateFrom : 0; }
SInt64 GlobalHotlist::GetDateTo(const HotlistEntry* item) { return item ? item->dateTo : 0; }
UInt32 GlobalHotlist::GetFlags(const HotlistEntry* item) { return item ? item->flags : 0; }
bool GlobalHotlist::GetFramePage(const HotlistEntry* item) { return item && item->framePage; }
SInt32 GlobalHotlist::GetFolderIndex(const HotlistEntry* item) { return item ? item->folderNumber : 0; }
SInt32 GlobalHotlist::GetMenuID(const HotlistEntry* item) { return item ? item->command : 0; }
SInt16 GlobalHotlist::GetMenuHandle(const HotlistEntry* item) { return item ? item->submenuID : 0; }

// Each output pointer may be null and is then skipped. A null item still writes the others, with
// empty strings and zeros, so the caller's buffers never keep old contents.
void GlobalHotlist::Get(const HotlistEntry* item, unsigned char* url, unsigned char* title, unsigned char* comment,
                        SInt64* lastModified, SInt64* lastUpdate, UInt16* flags) {
    if (url) urltext::SetPascal(url, item ? std::string_view(item->url) : std::string_view());
    if (title) urltext::SetPascal(title, item ? urltext::ToUTF8(item->title) : std::string());
    if (comment) urltext::SetPascal(comment, item ? urltext::ToUTF8(item->comment) : std::string());
    if (lastModified) *lastModified = item ? item->lastModified : 0;
    if (lastUpdate) *lastUpdate = item ? item->lastUpdate : 0;
    // Only the low 16 bits fit: flags of 0x227F001E come out as 0x001E, without the schedule bits
    // above them.
    if (flags) *flags = item ? UInt16(item->flags & 0xFFFF) : 0;
}

void GlobalHotlist::Get(HotlistEntry* folder, SInt32 index, unsigned char* url, unsigned char* title) {
    Get(GetItem(folder, index), url, title, nullptr, nullptr, nullptr, nullptr);
}

HotlistEntry* GlobalHotlist::GetFavorites() {
    if (!sFavorites) return MakeRoot();
    return sFavorites;
}

// ---- Bookkeeping ----

void GlobalHotlist::StartSaver() { sSaver.StartIdling(); }

// Asks the top commander to refresh the favourites if the changed folder is the one they show: the
// chosen folder, or the root while none is chosen. A null folder skips that test and always asks,
// so callers that mean the root must pass the root itself.
void GlobalHotlist::AdjustFavorites(HotlistEntry* folder) {
    if (folder && folder != sFavorites && !(folder == sRoot && !sFavorites)) return;
    if (LCommander* top = LCommander::GetTopCommander()) top->ProcessCommand(cmd_RefreshFavorites);
}

// Counts up without looking at the tree until 19998 has been given out. After that it builds a
// table of the numbers in use and searches it, so numbers of deleted items come back into use only
// from then on.
SInt32 GlobalHotlist::GetFreeMenuID() {
    if (sMenuID < kMenuCounterEnd) return ++sMenuID;
    if (sMenuIDArray.empty()) {
        sMenuIDArray.assign(size_t(kLastMenuCommand - kFirstMenuCommand + 1), 0);
        sMenuIDsInUse = 0;
        // Numbers freed before the table existed were not recorded anywhere, but their items are
        // gone from the tree, so this walk leaves their slots free. The test for an existing mark
        // keeps the count right if two items share a number.
        for (HotlistEntry* item = FirstItem(nullptr); item; item = NextItem(sRoot, item))
            if (item->command > kFirstMenuCommand && item->command <= kLastMenuCommand &&
                !sMenuIDArray[size_t(item->command - kFirstMenuCommand)]) {
                sMenuIDArray[size_t(item->command - kFirstMenuCommand)] = 1;
                ++sMenuIDsInUse;
            }
    }
    // Numbers run out long before the store does: items beyond get 0 and stay out of menus.
    if (sMenuIDsInUse >= sMenuIDArray.size() - 1) return 0;
    for (size_t i = sFirstFreeMenuID; i < sMenuIDArray.size(); ++i)
        if (!sMenuIDArray[i]) {
            sMenuIDArray[i] = 1;
            ++sMenuIDsInUse;
            // The search took the lowest free slot, so everything up to i is now in use and the
            // next search can start behind it.
            sFirstFreeMenuID = i + 1;
            return kFirstMenuCommand + SInt32(i);
        }
    return 0;
}

// Does nothing before the table exists, as the table is built from the items present at that time.
// The range test also drops command 0, which items get when the numbers have run out.
void GlobalHotlist::ForgetMenuID(SInt32 command) {
    if (sMenuIDArray.empty() || command <= kFirstMenuCommand || command > kLastMenuCommand) return;
    UInt8& mark = sMenuIDArray[size_t(command - kFirstMenuCommand)];
    if (mark) {
        mark = 0;
        --sMenuIDsInUse;
        // A freed slot below the search start must pull the start back, or the search would never
        // find it again.
        sFirstFreeMenuID = std::min(sFirstFreeMenuID, size_t(command - kFirstMenuCommand));
    }
}

// ---- Linking ----

HotlistEntry* GlobalHotlist::NewItem(HotlistEntry* parent, HotlistEntry* previous) {
    // Links the item right behind previous, or as the parent's first child when previous is null.
    // The caller vouches that previous is a child of parent; this is not checked.
    auto* item = new HotlistEntry();
    item->parent = parent;
    item->previous = previous;
    if (previous) {
        item->next = previous->next;
        if (item->next) item->next->previous = item;
        previous->next = item;
    } else {
        item->next = parent->firstChild;
        if (item->next) item->next->previous = item;
        parent->firstChild = item;
    }
    // The item is already linked here, but its command is still 0, so a table built during this
    // call passes over it.
    item->command = GetFreeMenuID();
    return item;
}

// Expects an item that is in no list, since its old neighbours are not updated. With children A,
// B, C, index 0 puts it before A, index 2 takes one step to B and puts it between B and C, and
// index 9 or -1 puts it after C.
void GlobalHotlist::Link(HotlistEntry* folder, SInt32 index, HotlistEntry* item) {
    item->parent = folder;
    item->previous = item->next = nullptr;
    HotlistEntry* first = folder->firstChild;
    if (!first || index == 0) {
        item->next = first;
        if (first) first->previous = item;
        folder->firstChild = item;
        return;
    }
    // After the child reached by walking index steps (0-based: the index-th child), or after
    // the last one when the walk runs out; a negative index appends.
    HotlistEntry* after = first;
    for (SInt32 i = 1; (index < 0 || i < index) && after->next; ++i) after = after->next;
    item->previous = after;
    item->next = after->next;
    if (after->next) after->next->previous = item;
    after->next = item;
}

// Takes the item out of its sibling list but leaves its own children attached, so a whole subtree
// can be linked elsewhere or destroyed. The pointers are cleared last because the lines above
// still need them.
void GlobalHotlist::Unlink(HotlistEntry* item) {
    if (item->previous)
        item->previous->next = item->next;
    else if (item->parent)
        item->parent->firstChild = item->next;
    if (item->next) item->next->previous = item->previous;
    item->previous = item->next = nullptr;
    item->parent = nullptr;
}

// Deletes the item and everything below it, children first. The item itself must already be
// unlinked, because its parent and siblings are not touched here. Each Unlink moves firstChild on
// to the next child, which is what ends the loop.
void GlobalHotlist::Destroy(HotlistEntry* item) {
    while (HotlistEntry* child = item->firstChild) {
        Unlink(child);
        Destroy(child);
    }
    if (sChecker) sChecker->Remove(item);
    // With the pointer cleared, GetFavorites falls back to the root instead of answering a deleted
    // folder.
    if (item == sFavorites) sFavorites = nullptr;
    if (std::find(sMoveItems.begin(), sMoveItems.end(), item) != sMoveItems.end())
        sMoveItems.erase(std::remove(sMoveItems.begin(), sMoveItems.end(), item), sMoveItems.end());
    ForgetMenuID(item->command);
    delete item;
}

// An item counts as its own ancestor. AddMoveItem relies on this to drop duplicates, and DoMove to
// leave the drop target in place. A null item gives false.
bool GlobalHotlist::IsAncestor(const HotlistEntry* ancestor, const HotlistEntry* item) {
    for (const HotlistEntry* at = item; at; at = at->parent)
        if (at == ancestor) return true;
    return false;
}

// ---- Changes ----

HotlistEntry* GlobalHotlist::Add(HotlistEntry* folder, SInt32 index, const char* url, std::u16string_view title,
                                 std::unique_ptr<HistoryDocument> framePage, bool broadcast) {
    HotlistEntry* target = GetFolder(folder);
    auto* item = new HotlistEntry();
    const bool hasURL = url && *url;
    if (!hasURL && title.empty()) {
        item->kind = kHotlistSeparator;
    } else if (!hasURL) {
        item->kind = kHotlistFoldedFolder;
        item->folderNumber = sFolderID++;
        item->title = title;
    } else {
        item->kind = kHotlistBookmark;
        item->url = url;
        item->title = title;
        if (item->title.empty()) {
            // The file name of the URL, else its host, else the URL itself.
            unsigned char name[256];
            CURL::GetFile(url, name);
            // The name arrives with its length in the first byte, so 256 bytes hold the longest
            // one, and the text starts at the second byte.
            std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
            if (text.empty()) {
                CURL parsed(url);
                if (const char* host = parsed.GetHost()) text = host;
            }
            if (text.empty()) text = url;
            item->title = urltext::FromUTF8(text);
        }
        item->framePage = std::move(framePage);
        // The check time goes in the low bits and its unit in the top four, masked so that it
        // cannot spill over. A time of 30 (0x1E) and unit 2 give 0x207F001E; with check setting 1
        // the switch below makes it 0x227F001E, which has the bit for checks at the program's
        // start.
        item->flags =
            UInt32(Preferences::sHotlistTime) | 0x7F0000u | (UInt32(Preferences::sHotlistTimeUnit & 0xF) << 28);
        item->subscribe = 1;
        switch (Preferences::sHotlistCheck) {
            case 0: item->flags |= 0x1000000; break;
            case 1: item->flags |= 0x2000000; break;
            case 2: item->flags |= 0x4000000; break;
            case 3: item->subscribe = 0; break;
            default: break;
        }
    }
    item->command = GetFreeMenuID();
    Link(target, index, item);
    if (item->kind == kHotlistBookmark) AddCheck(item);

    sDirty = 1;
    sMenuChanged = 1;
    StartSaver();
    if (broadcast) {
        HotlistPosition position{folder, index};
        sNotify.BroadcastMessage(msg_HotlistAdded, &position);
    }
    // Passes the resolved folder, not the parameter: a null there would refresh the favourites for
    // every item added to the root.
    AdjustFavorites(target);
    return item;
}

HotlistEntry* GlobalHotlist::Add(const char* url, std::u16string_view title,
                                 std::unique_ptr<HistoryDocument> framePage) {
    return Add(nullptr, -1, url, title, std::move(framePage), true);
}

HotlistEntry* GlobalHotlist::AddFavorite(const char* url, std::u16string_view title, SInt32 index) {
    return Add(GetFavorites(), index, url, title, nullptr, true);
}

void GlobalHotlist::Remove(HotlistEntry* folder, SInt32 index, bool broadcast) {
    HotlistEntry* item = GetItem(folder, index);
    // The index is 1-based as in GetItem, unlike the 0-based one of Add.
    if (!item || (index > 0 && Count(folder) < index)) return;
    HotlistEntry* parent = item->parent;
    // Has to be worked out before the item goes: Destroy frees it and may clear sFavorites, after
    // which neither comparison would mean anything.
    const bool touchesFavorites = item == sFavorites || (parent && parent == GetFavorites());
    // Bookmarks the user removes take their check passwords out of the keychain (the store
    // emptied at quit keeps them).
    const auto forgetPasswords = [](const auto& self, const HotlistEntry* at) -> void {
        if (at->passwordStored)
            (void)Keychain::DeleteGenericPassword(kHotlistPasswordService, at->user + "\n" + at->url);
        for (const HotlistEntry* child = at->firstChild; child; child = child->next) self(self, child);
    };
    // Runs while the subtree still exists, because the keychain account name is built from each
    // item's user and URL. The lambda is handed to itself so that it can recurse into the
    // children.
    forgetPasswords(forgetPasswords, item);
    Unlink(item);
    Destroy(item);
    sDirty = 1;
    sMenuChanged = 1;
    StartSaver();
    if (broadcast) {
        HotlistPosition position{folder, index};
        sNotify.BroadcastMessage(msg_HotlistRemoved, &position);
    }
    if (touchesFavorites) AdjustFavorites(nullptr);
}

void GlobalHotlist::RemoveFavorite(SInt32 index) { Remove(GetFavorites(), index, true); }

void GlobalHotlist::SetTitle(HotlistEntry* item, std::u16string_view title) {
    if (!item) return;
    item->title = title;
    sDirty = 1;
    sMenuChanged = 1;
    StartSaver();
    // Only the folder that shows the item matters here, so a rename elsewhere leaves the
    // favourites alone.
    AdjustFavorites(item->parent);
}

void GlobalHotlist::SetComment(HotlistEntry* item, std::u16string_view comment) {
    if (!IsEntry(item)) return;
    item->comment = comment;
    sDirty = 1;
    StartSaver();
}

namespace {

// Equal as the store compares stored strings: by their first 254 bytes.
bool SameStoredText(std::string_view a, std::string_view b) {
    if (a.empty() && b.empty()) return true;
    return a.substr(0, 254) == b.substr(0, 254) && (a.size() < 254) == (b.size() < 254);
}

}  // namespace

void GlobalHotlist::SetURL(HotlistEntry* item, const char* url) {
    if (!item) return;
    const std::string_view value = url ? url : "";
    // An unchanged URL returns before anything is marked, so it causes neither a save nor a menu
    // update.
    if (SameStoredText(item->url, value)) return;
    item->url = value;
    sDirty = 1;
    sMenuChanged = 1;
    StartSaver();
    AdjustFavorites(item->parent);
}

void GlobalHotlist::SetString(std::string& field, const unsigned char* value) {
    // Setting a credential marks the store dirty even when nothing changes.
    sDirty = 1;
    // The value is a length-prefixed string; null is taken as empty and so clears the field.
    const std::string_view text =
        value ? std::string_view(reinterpret_cast<const char*>(value + 1), value[0]) : std::string_view();
    if (SameStoredText(field, text)) return;
    field = text;
    StartSaver();
}

void GlobalHotlist::SetUser(HotlistEntry* item, const unsigned char* user) {
    if (IsEntry(item)) SetString(item->user, user);
}
void GlobalHotlist::SetPassword(HotlistEntry* item, const unsigned char* password) {
    if (!IsEntry(item)) return;
    // SetString writes into the field itself and does not report whether it did, so the old value
    // is copied for the comparison below.
    const std::string before = item->password;
    SetString(item->password, password);
    if (item->password == before) return;
    // The keychain item follows at the next save; a cleared password leaves it now.
    if (item->passwordStored && item->password.empty())
        (void)Keychain::DeleteGenericPassword(kHotlistPasswordService, item->user + "\n" + item->url);
    item->passwordStored = 0;
}
void GlobalHotlist::SetRealm(HotlistEntry* item, const unsigned char* realm) {
    if (IsEntry(item)) SetString(item->realm, realm);
}

void GlobalHotlist::SetTabGroup(HotlistEntry* item, bool on) {
    if (!item) return;
    if (on)
        item->kind |= kHotlistTabGroup;
    else
        item->kind &= UInt16(~kHotlistTabGroup);
    sDirty = 1;
    StartSaver();
    if (on) AdjustFavorites(nullptr);
}

void GlobalHotlist::Open(HotlistEntry* folder, SInt32 index) {
    HotlistEntry* item = GetItem(folder, index);
    if (!item || !(item->kind & kHotlistFoldedFolder)) return;
    // Swaps just the two folder bits, so a tab group stays one: 0x12 becomes 0x11. Close does the
    // reverse. Both mark the store dirty without starting the autosave timer.
    item->kind = UInt16((item->kind & ~kHotlistFoldedFolder) | kHotlistOpenFolder);
    sDirty = 1;
}

void GlobalHotlist::Close(HotlistEntry* folder, SInt32 index) {
    HotlistEntry* item = GetItem(folder, index);
    if (!item || !(item->kind & kHotlistOpenFolder)) return;
    item->kind = UInt16((item->kind & ~kHotlistOpenFolder) | kHotlistFoldedFolder);
    sDirty = 1;
}

void GlobalHotlist::SetFavorites(HotlistEntry* folder, SInt32 index) {
    if (!folder && index == 0) {
        sFavorites = MakeRoot();
    } else {
        HotlistEntry* item = GetItem(folder, index);
        if (!item) return;
        // Choosing something that is not a folder makes the folder around it the favourites.
        sFavorites = HasChilds(item) ? item : GetFolder(item->parent);
    }
    sDirty = 1;
    StartSaver();
    AdjustFavorites(nullptr);
}

// ---- Sorting ----

namespace {

// Turns a column's value into text so that Sort can order all columns with one comparison. An
// unknown column gives empty keys, which leaves the order as it was.
std::string SortKey(const HotlistEntry* item, SInt16 column) {
    char buffer[16];
    switch (column) {
        case 0: return urltext::ToUTF8(item->title).substr(0, 255);
        case 1: return item->url;
        case 2: {
            // The top bit makes the number of a subscribed item negative. The keys are compared as
            // text, and '-' sorts before the digits, so the minus sign decides before the digits
            // do.
            const SInt32 value = SInt32(item->subscribe ? (item->flags | 0x80000000u) : item->flags);
            std::snprintf(buffer, sizeof buffer, "%d", int(value));
            return buffer;
        }
        case 3:
        case 4: {
            // One character per 4-bit group from the most significant, '0' plus the group's value,
            // so the text orders as the number does.
            const UInt32 value = ClampPlatformSeconds(column == 3 ? item->lastUpdate : item->lastModified);
            // Digits above 9 become the characters ':' to '?', which follow '9' in ASCII and have
            // no upper or lower case, so CompareIC keeps their order. The value 0x1F gives
            // "0000001?".
            std::string key(8, '0');
            for (int i = 0; i < 8; ++i) key[size_t(i)] = char('0' + ((value >> (28 - 4 * i)) & 0xF));
            return key;
        }
        case 5: return urltext::ToUTF8(item->comment);
        default: return {};
    }
}

// Compares bytes as unsigned, so the bytes of non-ASCII UTF-8 characters sort after ASCII. If one
// text begins with the whole of the other, the shorter comes first.
int CompareIC(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = urltext::ToLowerASCII(a[i]);
        const char y = urltext::ToLowerASCII(b[i]);
        if (x != y) return UInt8(x) < UInt8(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// Makes each key once, sorts the pairs, then rebuilds the sibling list in the new order. Items
// below the direct children keep their places.
void GlobalHotlist::Sort(HotlistEntry* folder, SInt16 column) {
    HotlistEntry* parent = GetFolder(folder);
    std::vector<std::pair<std::string, HotlistEntry*>> items;
    for (HotlistEntry* child = parent->firstChild; child; child = child->next)
        items.emplace_back(SortKey(child, column), child);
    // A stable sort: items with equal keys keep their order, which the in-place quicksort
    // would not promise but nobody relies on the opposite.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return CompareIC(a.first, b.first) < 0; });
    HotlistEntry* previous = nullptr;
    for (auto& [key, item] : items) {
        item->previous = previous;
        // Cleared for each item and filled in when the next one follows, so the last item ends the
        // list instead of keeping its old neighbour.
        item->next = nullptr;
        if (previous)
            previous->next = item;
        else
            parent->firstChild = item;
        previous = item;
    }
    sDirty = 1;
    sMenuChanged = 1;
}

// ---- Moving ----

void GlobalHotlist::InitMove() { sMoveItems.clear(); }

void GlobalHotlist::AddMoveItem(HotlistEntry* folder, SInt32 index) {
    HotlistEntry* item = GetItem(folder, index);
    if (!item) return;
    // An item that is listed already, or lies inside a listed folder, is left out, since it
    // travels along with that folder.
    for (HotlistEntry* listed : sMoveItems)
        if (IsAncestor(listed, item)) return;
    sMoveItems.push_back(item);
}

// Moves the listed items behind the child at the 1-based index, keeping the order in which they
// were listed; 0 means the front and a negative index the end. With children A, B, C, D and a list
// of A and D, index 2 picks B: A goes behind B, then D behind A, giving B, A, D, C.
void GlobalHotlist::DoMove(HotlistEntry* folder, SInt32 index) {
    HotlistEntry* targetFolder = GetFolder(folder);
    if (index < 0) index = Count(folder);
    HotlistEntry* target = GetItem(folder, index);
    HotlistEntry* placed = nullptr;
    for (HotlistEntry* item : sMoveItems) {
        // Skipping the target itself also keeps it linked, so the items that follow can still be
        // placed behind it.
        if (IsAncestor(item, target) || IsAncestor(item, targetFolder)) continue;  // a folder never moves into itself
        Unlink(item);
        item->parent = targetFolder;
        // The first moved item takes its place from the target, and each later one goes behind the
        // item placed before it. At index 0 the target is ignored, because GetItem answers the
        // first child there and not "before the first".
        HotlistEntry* after = placed ? placed : (index == 0 ? nullptr : target);
        if (!targetFolder->firstChild || (!after && index == 0)) {
            item->next = targetFolder->firstChild;
            if (item->next) item->next->previous = item;
            targetFolder->firstChild = item;
        } else {
            if (!after) {
                // No target was found at this index, so the item goes behind the last child.
                after = targetFolder->firstChild;
                while (after->next) after = after->next;
            }
            item->previous = after;
            item->next = after->next;
            if (after->next) after->next->previous = item;
            after->next = item;
        }
        placed = item;
    }
    sMoveItems.clear();
    sDirty = 1;
    sMenuChanged = 1;
    sNotify.BroadcastMessage(msg_HotlistReload, nullptr);
    AdjustFavorites(nullptr);
}

void GlobalHotlist::RefreshWindow() { sNotify.BroadcastMessage(msg_HotlistReload, nullptr); }

// Empties the tree but keeps the root. Changes not saved before this call are lost, as the items
// are gone afterwards.
void GlobalHotlist::Finalize() {
    if (!sRoot) return;
    while (HotlistEntry* child = sRoot->firstChild) {
        Unlink(child);
        Destroy(child);
    }
    // Destroy clears this for a deleted folder, but it may point at the root, which is not
    // destroyed.
    sFavorites = nullptr;
    // Stops a pending autosave, which would otherwise find the emptied tree.
    sSaver.StopIdling();
}

// ---- The autosave ----

void HotlistSaver::StartIdling() {
    // Every change moves the due time forward, so a run of quick changes ends in one save after
    // the last of them.
    mDue = TickCount64() + kDelay;
    LPeriodical::StartIdling();
}

void HotlistSaver::SpendTime(const EventRecord&) {
    if (TickCount64() <= mDue) return;
    // Stops the timer before saving, so one due time leads to one save; the next StartSaver sets
    // it going again.
    StopIdling();
    (void)GlobalHotlist::Save();  // a failure keeps the store dirty and is reported by Save
}
