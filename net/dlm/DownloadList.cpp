// The download-list file (store file 7): "DLM" and a version byte (2; version 1 is read too),
// then each item in list order, all numbers big-endian. The list is saved a minute after it
// changes and at quit; a running item is stored as stopped.
//
// Passwords live in the keychain, never in the file: their field is written empty, and a
// scrambled password an older file still holds is read and moves to the keychain at the next
// save. A file that did not load cleanly is kept aside before the first save replaces it.

#include <algorithm>

#include "foundation/FileTools.h"
#include "foundation/StoreFileGuard.h"
#include "foundation/StoreFiles.h"
#include "foundation/StringTools.h"
#include "net/dlm/DLItem.h"
#include "net/dlm/DownloadManagerState.h"
#include "net/load/GlobalDownloadManager.h"
#include "platform/files/Files.h"
#include "platform/framework/LPeriodical.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"

namespace {

// The first three bytes spell DLM in ASCII and the last is the version, so Load checks both with
// one four-byte read.
constexpr UInt32 kDownloadListVersion1 = 0x444C4D01, kDownloadListVersion2 = 0x444C4D02;
constexpr size_t kMaxStoredURL = 4094;
constexpr size_t kDownloadListReserved = 256;
// TickCount runs at about 60 ticks a second, so 3600 ticks make the minute.
constexpr UInt32 kSaveDelayTicks = 3600;
constexpr const char* kDownloadPasswordService = "Tolm download";

StoreFileGuard sDownloadListGuard(kStoreNameDownloadList);
// Save does nothing while this is false. It is cleared only after a successful write, so a failed
// save leaves the list dirty for the next one.
bool sDownloadListDirty = false;

// Load and Save must build the same key, or a stored password is not found again; changing the
// user or the URL gives a different keychain entry.
std::string DownloadPasswordAccount(const DLItem* inItem) { return inItem->user + "\n" + inItem->url; }

// A length-prefixed text, cut to 255 bytes on a character boundary.
void PutDLString(std::string& ioBytes, std::string_view inText) {
    size_t length = std::min<size_t>(inText.size(), 255);
    // inText[length] is the first byte left out; if it is a UTF-8 continuation byte, the cut falls
    // inside a character and moves back. With a two-byte character at offsets 254 and 255, length
    // goes from 255 to 254 and the whole character is dropped.
    while (length > 0 && length < inText.size() && (static_cast<unsigned char>(inText[length]) & 0xC0) == 0x80)
        --length;
    ioBytes.push_back(char(length));
    ioBytes.append(inText.substr(0, length));
}

void PutDLNumber(std::string& ioBytes, UInt32 inValue, int inBytes) {
    // The highest of the inBytes bytes goes first: 0x1234 in two bytes gives shifts 8 and 0, so
    // 0x12, then 0x34. Bits above the field are dropped.
    for (int shift = (inBytes - 1) * 8; shift >= 0; shift -= 8) ioBytes.push_back(char((inValue >> shift) & 0xFF));
}

// The colon form of a path; empty when it does not fit its field.
std::string ColonPath(const FSSpec& inFile) {
    if (inFile.IsEmpty()) return std::string();
    char path[256] = {0};
    GetPath(&inFile, path, sizeof path, true);
    // An overlong path is given up whole, since a cut one would name something else; 254 bytes
    // still fit, 255 do not.
    return inFile.GetPath().size() >= 255 ? std::string() : std::string(path);
}

bool FromColonPath(const std::string& inText, FSSpec& outFile) {
    if (inText.empty()) return false;
    std::string path = inText;
    // Both separators are swapped in one pass, so a slash inside a name survives: "Disk:a/b"
    // becomes "Disk/a:b".
    for (char& c : path) c = c == ':' ? '/' : c == '/' ? ':' : c;
    FSSpec file;
    const OSErr err = FSMakeFSSpec(path, &file);
    // A file that does not exist yet is still a valid place to save to. On any other error outFile
    // is left untouched, which ReadDLItem relies on for its defaults.
    if (err != noErr && err != fnfErr) return false;
    outFile = file;
    return true;
}

// A cursor over bytes it does not own, so the string must outlive it. mAt never passes the end,
// which keeps the unsigned subtraction in the length checks from wrapping.
class DownloadListReader {
public:
    explicit DownloadListReader(std::string_view inBytes) : mBytes(inBytes) {}
    bool Number(UInt32& outValue, int inBytes) {
        if (mBytes.size() - mAt < size_t(inBytes)) return false;
        outValue = 0;
        // Bytes are joined without sign extension; callers cast for signed fields, so FF FF is
        // read as 65535 and becomes -1 as SInt16.
        for (int i = 0; i < inBytes; ++i) outValue = (outValue << 8) | static_cast<unsigned char>(mBytes[mAt++]);
        return true;
    }
    bool Text(std::string& outText, size_t inLength) {
        if (mBytes.size() - mAt < inLength) return false;
        outText.assign(mBytes.substr(mAt, inLength));
        mAt += inLength;
        return true;
    }
    bool PString(std::string& outText) {
        UInt32 length = 0;
        return Number(length, 1) && Text(outText, length);
    }
    bool Skip(size_t inCount) {
        if (mBytes.size() - mAt < inCount) return false;
        mAt += inCount;
        return true;
    }
    bool AtEnd() const { return mAt == mBytes.size(); }

private:
    std::string_view mBytes;
    size_t mAt = 0;
};

// One item; false when the file ends or breaks inside it.
bool ReadDLItem(DownloadListReader& ioReader, bool inVersion1, DLItem& ioItem) {
    UInt32 value = 0;
    if (inVersion1) {
        if (!ioReader.PString(ioItem.url)) return false;
    } else if (!ioReader.Number(value, 4) || !ioReader.Text(ioItem.url, std::min<UInt32>(value, 0x7FFFFFFF))) {
        return false;
    }
    // The cut comes after the full text is consumed, so the reader stands at the next field even
    // when the URL is too long.
    if (ioItem.url.size() > kMaxStoredURL) ioItem.url.resize(kMaxStoredURL);
    std::string scrambled;
    if (!ioReader.PString(ioItem.user) || !ioReader.PString(scrambled)) return false;
    // An empty field leaves the password empty, which sends Load to the keychain for it.
    if (!scrambled.empty()) {
        Str255 text;
        SetPString(text, scrambled);
        DeCrypt(text);
        ioItem.password = std::string(PStringView(text));
    }
    for (std::string& filter : ioItem.filters)
        if (!ioReader.PString(filter)) return false;
    if (!ioReader.Number(value, 4)) return false;
    ioItem.maxSizeKB = SInt32(value);
    if (inVersion1 && !ioReader.Skip(4)) return false;
    UInt32 maxFiles = 0, depth = 0, embed = 0, status = 0;
    if (!ioReader.Number(maxFiles, 2) || !ioReader.Number(depth, 2) || !ioReader.Number(embed, 2) ||
        !ioReader.Number(status, 2))
        return false;
    ioItem.maxFiles = SInt16(maxFiles);
    ioItem.depth = SInt16(depth);
    ioItem.embedFlags = UInt16(embed);
    ioItem.statusCode = SInt16(status) == kDLStatusRunning ? SInt16(kDLStatusStopped) : SInt16(status);
    UInt32 bytes[5] = {};
    for (UInt32& byte : bytes)
        if (!ioReader.Number(byte, 1)) return false;
    ioItem.marked = UInt8(bytes[0]);
    ioItem.removeWhenDone = UInt8(bytes[1]);
    ioItem.mirrorPaths = SInt8(bytes[2]);
    // The clamp is done on the unsigned value, before the cast: a stored 255 becomes kDLDestFile
    // instead of -1. The source is held to 3 the same way.
    ioItem.destination = SInt8(std::min<UInt32>(bytes[3], kDLDestFile));
    ioItem.source = SInt8(std::min<UInt32>(bytes[4], 3));
    if (inVersion1 && !ioReader.Skip(4)) return false;
    UInt32 openAfter = 0, postProcess = 0, filterFlags = 0;
    if (!ioReader.Number(openAfter, 1) || !ioReader.Number(postProcess, 1) || !ioReader.Number(filterFlags, 2))
        return false;
    ioItem.openAfter = SInt8(openAfter);
    ioItem.postProcess = SInt8(postProcess);
    ioItem.filterFlags = UInt16(filterFlags);
    std::string folder, target;
    if (!ioReader.PString(folder) || !ioReader.PString(target) || !ioReader.PString(ioItem.statusText) ||
        !ioReader.Skip(kDownloadListReserved))
        return false;
    FromColonPath(folder, ioItem.folder);
    // The folder must be resolved first, because it stands in for a target that is empty or
    // unusable. targetFixed is not stored but follows from the two being different.
    if (!FromColonPath(target, ioItem.target)) ioItem.target = ioItem.folder;
    ioItem.targetFixed = ioItem.target != ioItem.folder ? 1 : 0;
    return true;
}

// The fields carry no tags, so their order and widths must match the version 2 path of ReadDLItem
// exactly; even an empty text has to write its length byte.
void WriteDLItem(std::string& ioBytes, DLItem& inItem) {
    const std::string url = inItem.url.substr(0, kMaxStoredURL);
    PutDLNumber(ioBytes, UInt32(url.size()), 4);
    ioBytes.append(url);
    PutDLString(ioBytes, inItem.user);
    PutDLString(ioBytes, "");  // the password is in the keychain
    for (const std::string& filter : inItem.filters) PutDLString(ioBytes, filter);
    PutDLNumber(ioBytes, UInt32(inItem.maxSizeKB), 4);
    PutDLNumber(ioBytes, UInt16(inItem.maxFiles), 2);
    PutDLNumber(ioBytes, UInt16(inItem.depth), 2);
    PutDLNumber(ioBytes, inItem.embedFlags, 2);
    PutDLNumber(ioBytes, UInt16(inItem.statusCode == kDLStatusRunning ? SInt16(kDLStatusStopped) : inItem.statusCode),
                2);
    for (SInt8 byte : {SInt8(inItem.marked), SInt8(inItem.removeWhenDone), inItem.mirrorPaths, inItem.destination,
                       inItem.source, inItem.openAfter, inItem.postProcess})
        ioBytes.push_back(char(byte));
    PutDLNumber(ioBytes, inItem.filterFlags, 2);
    PutDLString(ioBytes, ColonPath(inItem.folder));
    PutDLString(ioBytes, ColonPath(inItem.target));
    PutDLString(ioBytes, inItem.statusText);
    ioBytes.append(kDownloadListReserved, '\0');
}

// Saves the list once its minute has come.
class DownloadListSaver : public LPeriodical {
public:
    void Arm() {
        // Each further change moves the due time on, so a burst of edits is saved once, a minute
        // after the last of them.
        mDue = TickCount() + kSaveDelayTicks;
        StartIdling();
    }
    void SpendTime(const EventRecord&) override {
        if (TickCount() < mDue) return;
        // Idling stops before the save, so a failing save is not repeated at every idle call; the
        // next MarkDirty arms it again.
        StopIdling();
        (void)GlobalDownloadManager::Save();
    }

private:
    UInt32 mDue = 0;
};

DownloadListSaver& Saver() {
    static DownloadListSaver saver;
    return saver;
}

}  // namespace

void GlobalDownloadManager::MarkDirty() {
    sDownloadListDirty = true;
    Saver().Arm();
}

bool GlobalDownloadManager::IsDirty() { return sDownloadListDirty; }

void GlobalDownloadManager::Load() {
    FSSpec file;
    if (GetPrefsFile(&file, kDownloadListItem, false) != noErr) return;
    std::string bytes;
    if (sDownloadListGuard.Read(file, bytes) != noErr || bytes.empty()) return;
    DownloadListReader reader(bytes);
    UInt32 header = 0;
    if (!reader.Number(header, 4) || (header != kDownloadListVersion1 && header != kDownloadListVersion2)) {
        sDownloadListGuard.NoteDamaged(file);
        return;
    }
    auto& items = DownloadManagerState::Items();
    while (!reader.AtEnd()) {
        DLItem* item = NewDLItem();
        if (!ReadDLItem(reader, header == kDownloadListVersion1, *item)) {
            // The broken item is not in the list yet and is freed here; the complete items before
            // it stay.
            delete item;
            sDownloadListGuard.NoteDamaged(file);
            break;
        }
        // An item with an empty URL is taken as the end of the list, not as damage.
        if (item->url.empty()) {
            delete item;
            break;
        }
        if (item->password.empty() && !item->user.empty()) {
            std::string secret;
            if (Keychain::FindGenericPassword(kDownloadPasswordService, DownloadPasswordAccount(item), secret) == noErr)
                item->password = std::move(secret);
        } else if (!item->password.empty()) {
            // Only the flag is set and no timer is armed, so this waits for whatever calls Save
            // next.
            sDownloadListDirty = true;  // an old scrambled password moves to the keychain
        }
        items.push_back(item);
    }
    DownloadManagerState::Announce(kDLNotifyReload, 0);
}

OSErr GlobalDownloadManager::Save() {
    if (!sDownloadListDirty) return noErr;
    FSSpec file;
    OSErr err = GetPrefsFile(&file, kDownloadListItem, false);
    // A missing file is fine here, as the write below creates it.
    if (err != noErr && err != fnfErr) return sDownloadListGuard.ReportFailure(file, err);
    std::string bytes;
    PutDLNumber(bytes, kDownloadListVersion2, 4);
    for (DLItem* item : DownloadManagerState::Items()) {
        WriteDLItem(bytes, *item);
        if (!item->password.empty() &&
            Keychain::AddGenericPassword(kDownloadPasswordService, DownloadPasswordAccount(item), item->password) !=
                noErr)
            DebugMessage("A download's password could not be kept in the keychain.\n");
    }
    err = sDownloadListGuard.Write(file, bytes, kStoreFileType);
    if (err == noErr) {
        sDownloadListDirty = false;
        // A save called directly, as at quit, also cancels the timed one still waiting.
        Saver().StopIdling();
    }
    return err;
}
