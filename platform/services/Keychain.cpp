#include "platform/services/Keychain.h"

#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/services/SecretService.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Endian.h"
#include "platform/toolbox/Resources.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The fallback file: the magic "TKCH", a 16-bit version (1), then one record per item: a
// 32-bit length and the bytes of the service name, of the account name and of the data,
// all big-endian. A record cut short or with a length past the end ends the reading; the
// items before it stay usable, and the damaged file is kept aside before the next change
// rewrites it, so the items after the damage are not lost with it.

namespace {

constexpr char kKeychainMagic[4] = {'T', 'K', 'C', 'H'};
constexpr uint16_t kVersion = 1;
// One item is a password, a hash or the packed form contents; far above any of them, and
// low enough that a damaged length never makes us allocate gigabytes.
constexpr uint32_t kMaxItemBytes = 64u * 1024 * 1024;

std::string sFilePath;  // empty: the default in the store folder
constexpr SInt16 kStoreFileNamesList = 131;

struct Item {
    std::string service;
    std::string account;
    std::string data;
};

// The store folder: item 1 of the store-file names inside the user's preferences folder,
// where the settings and the other stores live.
std::string StoreFolder() {
    FSSpec preferences;
    if (FindProfileFolder(ProfileFolder::Preferences, true, &preferences) != noErr) return {};
    std::string name;
    if (!GetIndexedString(kStoreFileNamesList, 1, name) || name.empty()) name = "tolm";
    return preferences.MakeChild(name).GetPath();
}

std::string FilePath() {
    if (!sFilePath.empty()) return sFilePath;
    const std::string folder = StoreFolder();
    return folder.empty() ? std::string() : folder + "/keychain";
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash ? slash : 1);
}

OSStatus ErrnoToOSErr(int error) {
    switch (error) {
        case ENOENT: return fnfErr;
        case ENOSPC: return dskFulErr;
        case EACCES:
        case EPERM: return permErr;
        case EROFS: return wPrErr;
        default: return ioErr;
    }
}

// Reads every item; a missing file is an empty keychain. outDamaged (may be null) tells
// whether the file ended in a damaged record.
OSStatus ReadItems(std::vector<Item>& items, bool* outDamaged = nullptr) {
    items.clear();
    if (outDamaged != nullptr) *outDamaged = false;
    const int fd = open(FilePath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? noErr : ErrnoToOSErr(errno);
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Half a keychain read must not be taken for the whole one and written back.
            const int failure = errno;
            close(fd);
            return ErrnoToOSErr(failure);
        }
        if (n == 0) break;
        bytes.append(buffer, size_t(n));
    }
    close(fd);
    if (bytes.size() < 6 || std::memcmp(bytes.data(), kKeychainMagic, 4) != 0 ||
        ReadBigEndian16(bytes.data() + 4) != kVersion)
        return bytes.empty() ? noErr : ioErr;
    size_t at = 6;
    auto take = [&](std::string& out) {
        if (bytes.size() - at < 4) return false;
        const uint32_t length = ReadBigEndian32(bytes.data() + at);
        at += 4;
        if (length > kMaxItemBytes || bytes.size() - at < length) return false;
        out.assign(bytes, at, length);
        at += length;
        return true;
    };
    while (at < bytes.size()) {
        Item item;
        if (!take(item.service) || !take(item.account) || !take(item.data)) {
            if (outDamaged != nullptr) *outDamaged = true;
            break;
        }
        items.push_back(std::move(item));
    }
    return noErr;
}

void Append32(std::string& out, uint32_t value) {
    char b[4];
    WriteBigEndian32(b, value);
    out.append(b, 4);
}

// Replaces the keychain file in one step, private to the user, so a crash or a full disk leaves
// either the old or the new keychain.
OSStatus WriteItems(const std::vector<Item>& items) {
    std::string bytes(kKeychainMagic, 4);
    bytes.push_back(char(kVersion >> 8));
    bytes.push_back(char(kVersion & 0xFF));
    for (const Item& item : items) {
        for (const std::string* part : {&item.service, &item.account, &item.data}) {
            Append32(bytes, uint32_t(part->size()));
            bytes += *part;
        }
    }
    const std::string path = FilePath();
    if (path.empty()) return fnfErr;
    const std::string folder = FolderOf(path);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return ErrnoToOSErr(errno);
    AtomicFileWriter writer{FSSpec(path), FOUR_CHAR_CODE("TEXT"), AtomicFileWriter::kPrivate};
    if (const OSErr err = writer.Write(bytes); err != noErr) return err;
    return writer.Commit();
}

// Rewrites the keychain after a change; a damaged file keeps a second name first, so what
// could not be read survives the rewrite.
OSStatus Rewrite(const std::vector<Item>& items, bool damaged) {
    if (damaged) {
        FSSpec kept;
        if (const OSErr err = KeepAside(FSSpec(FilePath()), ".damaged", &kept); err != noErr && err != fnfErr)
            return err;
    }
    return WriteItems(items);
}

Item* FindItem(std::vector<Item>& items, std::string_view service, std::string_view account) {
    for (Item& item : items)
        if (item.service == service && item.account == account) return &item;
    return nullptr;
}

std::optional<Keychain::Backend> sBackend;

// Moves the file's items into the keyring; each leaves the file only once the keyring has it.
void MoveFileItemsToKeyring() {
    std::vector<Item> items;
    bool damaged = false;
    if (ReadItems(items, &damaged) != noErr || (items.empty() && !damaged)) return;
    std::vector<Item> left;
    for (Item& item : items)
        if (secretservice::Store(item.service, item.account, item.data, {}) != noErr) left.push_back(std::move(item));
    if (left.size() == items.size() && !damaged) return;
    OSStatus err = noErr;
    if (left.empty() && !damaged) {
        if (unlink(FilePath().c_str()) != 0 && errno != ENOENT) err = ErrnoToOSErr(errno);
    } else {
        err = Rewrite(left, damaged);
    }
    const std::string text =
        "Tolm moved " + std::to_string(items.size() - left.size()) +
        " saved items from its keychain file into the desktop keyring" +
        (left.empty() ? std::string() : "; " + std::to_string(left.size()) + " stay in the file for now") +
        (err != noErr ? " (the file could not be rewritten: they are in both)" : "") + ".\n";
    DebugMessage(text.c_str());
}

// The keyring's reason for the last refusal that was logged; empty once a call went through.
std::string sLoggedRefusal;

// A refusal of the desktop keyring is logged with the keyring's reason, once until a call
// goes through again or the reason changes: a store that retries at each save does not fill
// the log.
OSStatus NoteKeyringAnswer(OSStatus err) {
    if (err == noErr || err == errKCItemNotFound) {
        sLoggedRefusal.clear();
        return err;
    }
    std::string reason = secretservice::LastError();
    if (reason.empty()) reason = "error " + std::to_string(err);
    if (reason != sLoggedRefusal) {
        DebugMessage(("The desktop keyring refused a password request: " + reason + ".\n").c_str());
        sLoggedRefusal = std::move(reason);
    }
    return err;
}

}  // namespace

Keychain::Backend Keychain::GetBackend() {
    if (sBackend) return *sBackend;
    const char* forced = std::getenv("TOLM_KEYCHAIN");
    if (forced != nullptr && std::string_view(forced) == "file") {
        sBackend = Backend::File;
        DebugMessage(("Passwords are kept in the file " + FilePath() + " (TOLM_KEYCHAIN=file).\n").c_str());
    } else if (secretservice::Available()) {
        sBackend = Backend::SecretService;
        DebugMessage("Passwords are kept in the desktop keyring (Secret Service).\n");
        MoveFileItemsToKeyring();
    } else {
        sBackend = Backend::File;
        const std::string reason = secretservice::LastError();
        DebugMessage(("No desktop keyring answers" + (reason.empty() ? std::string() : " (" + reason + ")") +
                      "; passwords are kept in the file " + FilePath() + ".\n")
                         .c_str());
    }
    return *sBackend;
}

void Keychain::ResetBackend() {
    sBackend.reset();
    sLoggedRefusal.clear();
}

std::string Keychain::GetFilePath() { return FilePath(); }

void Keychain::SetFilePath(std::string_view path) { sFilePath.assign(path); }

OSStatus Keychain::FindGenericPassword(std::string_view service, std::string_view account, std::string& data) {
    if (GetBackend() == Backend::SecretService) return NoteKeyringAnswer(secretservice::Find(service, account, data));
    std::vector<Item> items;
    if (const OSStatus err = ReadItems(items); err != noErr) return err;
    const Item* item = FindItem(items, service, account);
    if (!item) return errKCItemNotFound;
    data = item->data;
    return noErr;
}

OSStatus Keychain::AddGenericPassword(std::string_view service, std::string_view account, std::string_view data,
                                      const Attributes& attributes) {
    if (data.size() > kMaxItemBytes || service.size() > kMaxItemBytes || account.size() > kMaxItemBytes)
        return errKCDataTooLarge;
    if (GetBackend() == Backend::SecretService)
        return NoteKeyringAnswer(secretservice::Store(service, account, data, attributes));
    std::vector<Item> items;
    bool damaged = false;
    if (const OSStatus err = ReadItems(items, &damaged); err != noErr) return err;
    if (Item* item = FindItem(items, service, account)) {
        if (item->data == data) return noErr;
        item->data.assign(data);
    } else {
        items.push_back({std::string(service), std::string(account), std::string(data)});
    }
    return Rewrite(items, damaged);
}

OSStatus Keychain::DeleteGenericPassword(std::string_view service, std::string_view account) {
    if (GetBackend() == Backend::SecretService) return NoteKeyringAnswer(secretservice::Delete(service, account));
    std::vector<Item> items;
    bool damaged = false;
    if (const OSStatus err = ReadItems(items, &damaged); err != noErr) return err;
    const size_t before = items.size();
    std::erase_if(items, [&](const Item& item) { return item.service == service && item.account == account; });
    if (items.size() == before) return errKCItemNotFound;
    return Rewrite(items, damaged);
}
