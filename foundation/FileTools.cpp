/*
 * Builds file names, reads and sets file information, copies and moves files and streams, opens
 * files in other programs, stores small text records with a file, and runs the file dialogs. Names
 * taken from a save dialog or a URL pass through SanitizeFileName. The text records live in a
 * table shared by OpenResource, WriteResource, ReadResource, RemoveResource and CloseResource: the
 * number from OpenResource is the key, sRecordLock guards the table, and each change is written
 * out at once. The dialog functions need an installed FileChooser and answer false without one.
 */
#include "foundation/FileTools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "foundation/MemoryPtr.h"
#include "foundation/OnlineTools.h"
#include "foundation/StringTools.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/framework/LException.h"
#include "platform/framework/LFileStream.h"
#include "platform/services/FileChooser.h"
#include "platform/services/FileSystemServices.h"
#include "platform/services/Launch.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Endian.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"

namespace {

constexpr size_t kMaxNameBytes = 255;  // what the file systems here allow in one name
constexpr size_t kMaxExtensionBytes = 10;
constexpr SInt64 kStreamBlock = 4096;

// Length of the well-formed UTF-8 sequence at inText, or 0.
size_t UTF8SequenceLength(std::string_view inText) {
    const unsigned char b = static_cast<unsigned char>(inText[0]);
    size_t n = 0;
    UInt32 minimum = 0;
    UInt32 value = 0;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) {
        n = 2, minimum = 0x80, value = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, minimum = 0x800, value = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, minimum = 0x10000, value = b & 0x07;
    } else {
        return 0;
    }
    if (inText.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(inText[i]);
        if ((c & 0xC0) != 0x80) return 0;
        value = (value << 6) | (c & 0x3F);
    }
    // Rejects overlong forms, surrogates and values beyond Unicode: the bytes C0 AF decode to
    // 0x2F, below the minimum of 0x80, so they cannot slip in as a slash.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return n;
}

// Shortens a name to inMaximum bytes, moving an extension of up to kMaxExtensionBytes (dot
// included) to the end of the shortened name.
std::string ShortenKeepingExtension(std::string_view inName, size_t inMaximum) {
    if (inName.size() <= inMaximum) return std::string(inName);
    const size_t dot = inName.rfind('.');
    // A dot too near the front leaves no room for a stem: cut plainly.
    if (dot == std::string_view::npos || dot + 1 <= inMaximum - std::min<size_t>(inMaximum, 3))
        return std::string(inName.substr(0, FitUTF8(inName, inMaximum)));
    std::string_view extension = inName.substr(dot);
    extension = extension.substr(0, FitUTF8(extension, kMaxExtensionBytes));
    const std::string_view stem = inName.substr(0, dot);
    // The stem gets what the extension leaves: a 300-byte name with ".html" at byte 295 and a
    // limit of 255 keeps 250 bytes of stem and 5 of extension.
    return std::string(stem.substr(0, FitUTF8(stem, inMaximum - extension.size()))) + std::string(extension);
}

bool IsPartialDownloadType(OSType inType) {
    // The codes bzy0 to bzy5 differ only in their last, lowest byte, so a range test covers all
    // six.
    return inType == FOUR_CHAR_CODE("abrt") || (inType >= FOUR_CHAR_CODE("bzy0") && inType <= FOUR_CHAR_CODE("bzy5"));
}

// The codes of an application bundle, from Contents/PkgInfo ("APPLTOLM").
bool ReadPkgInfo(const FSSpec& inItem, OSType& outType, OSType& outCreator) {
    if (!FSpIsFolder(inItem)) return false;
    std::string bytes;
    if (ReadWholeFile(inItem.MakeChild("Contents/PkgInfo"), bytes) != noErr || bytes.size() < 8) return false;
    outType = ReadBigEndian32(bytes.data());
    outCreator = ReadBigEndian32(bytes.data() + 4);
    return true;
}

// ---- Text records ----

constexpr const char* kRecordsAttribute = "user.tolm.records";

// One open set of records. The map is the working copy that readers see; writable is false when
// the file was opened for reading or its damaged records could not be kept aside.
struct RecordFile {
    FSSpec file;
    bool writable = false;
    std::map<SInt16, std::pair<std::string, std::string>> records;  // id: name, text
};

// Held for each access to the table and to sNextRecordRef, and while a change is being stored, so
// two writers cannot interleave their writes.
std::mutex sRecordLock;
// The table is never destroyed, so a call made while the program exits still finds it.
std::map<SInt16, RecordFile>& RecordFiles() {
    static auto* files = new std::map<SInt16, RecordFile>;
    return *files;
}
SInt16 sNextRecordRef = 1;

FSSpec RecordSidecar(const FSSpec& inFile) { return inFile.GetParent().MakeChild("." + inFile.GetName() + ".records"); }

// Stored form: per record a 16-bit id, a 16-bit name length, the name, a 32-bit text length
// and the text, all big-endian.
std::string PackRecords(const RecordFile& inFile) {
    std::string out;
    char number[4];
    for (const auto& [id, record] : inFile.records) {
        WriteBigEndian16(number, UInt16(id));
        out.append(number, 2);
        WriteBigEndian16(number, UInt16(record.first.size()));
        out.append(number, 2);
        out += record.first;
        WriteBigEndian32(number, UInt32(record.second.size()));
        out.append(number, 4);
        out += record.second;
    }
    return out;
}

// False when the bytes end inside a record: what came before it is kept.
bool UnpackRecords(std::string_view inBytes, RecordFile& outFile) {
    size_t at = 0;
    auto get = [&](int bytes, UInt32& value) {
        // The remainder is compared, not at plus the length, so a huge length from damaged bytes
        // cannot overflow the sum.
        if (inBytes.size() - at < size_t(bytes)) return false;
        value = bytes == 2 ? ReadBigEndian16(inBytes.data() + at) : ReadBigEndian32(inBytes.data() + at);
        at += size_t(bytes);
        return true;
    };
    while (at < inBytes.size()) {
        UInt32 id = 0, nameLength = 0, textLength = 0;
        if (!get(2, id) || !get(2, nameLength) || inBytes.size() - at < nameLength) return false;
        std::string name(inBytes.substr(at, nameLength));
        at += nameLength;
        if (!get(4, textLength) || inBytes.size() - at < textLength) return false;
        outFile.records[SInt16(id)] = {std::move(name), std::string(inBytes.substr(at, textLength))};
        at += textLength;
    }
    return true;
}

// Records that could be read only in part are kept as they were beside the file before the
// next change rewrites them: the sidecar's name plus ".damaged" (".damaged.1" … when taken,
// never replacing an older one).
bool KeepDamagedRecords(const FSSpec& inFile, std::string_view inBytes) {
    const FSSpec sidecar = RecordSidecar(inFile);
    // Tries ".damaged", then ".damaged.1" to ".damaged.99"; when all 100 are taken the answer is
    // false and OpenResource keeps the records read only.
    for (int n = 0; n < 100; ++n) {
        const std::string suffix = n == 0 ? ".damaged" : ".damaged." + std::to_string(n);
        const FSSpec kept = sidecar.GetParent().MakeChild(sidecar.GetName() + suffix);
        if (!FSpExists(kept)) return WriteFileAtomically(kept, inBytes) == noErr;
    }
    return false;
}

void StoreRecords(const RecordFile& inFile) {
    const std::string bytes = PackRecords(inFile);
    // The sidecar file is only the fallback for when the attribute cannot be set. OpenResource
    // asks in the same order, so an attribute wins over a sidecar left from before.
    if (SetNamedAttribute(inFile.file, kRecordsAttribute, bytes) == noErr) return;
    if (WriteFileAtomically(RecordSidecar(inFile.file), bytes) != noErr)
        DebugMessage("The records of a partial download could not be kept.\n");
}

FurtherFileHandler sFurtherFileHandler = nullptr;

FileChooser* ChooserOrNote() {
    FileChooser* chooser = GetFileChooser();
    if (chooser == nullptr) DebugMessage("No file chooser is installed: the dialog is answered as cancelled.");
    return chooser;
}

// The name a save dialog suggests: a leading dot would make a hidden file the user never sees.
std::string OfferedName(std::string inName) {
    // For example, ".profile" is offered as "+profile"; the user can still type a dot in front,
    // which SanitizeFileName then strips.
    if (!inName.empty() && inName[0] == '.') inName[0] = '+';
    return inName;
}

Boolean RunPutFile(const unsigned char* inPrompt, const std::string& inName, FSSpec* outFile, Boolean inFormatChoice,
                   bool inCreate) {
    FileChooser* chooser = ChooserOrNote();
    if (chooser == nullptr || outFile == nullptr) return false;
    SaveFileRequest request;
    request.prompt = std::string(PStringView(inPrompt));
    request.suggestedName = OfferedName(inName);
    request.offerFormats = inFormatChoice != 0;
    request.format = Preferences::sSavePageFormat;
    SaveFileAnswer answer;
    if (!chooser->ChooseFileToSave(request, answer)) return false;
    FSSpec file;
    // The answered name goes through SanitizeFileName here, so the file may be named differently
    // from what the user typed.
    if (MakeFileSpecInFolder(answer.folder, answer.name, file) != noErr) return false;
    if (inCreate && !FSpExists(file)) {
        const OSErr err = FSpCreate(&file, kTolmCreator, FOUR_CHAR_CODE("TEXT"), smSystemScript);
        if (err != noErr && err != dupFNErr) return false;
    }
    // The format is remembered only after the last failing exit, so a cancelled or failed dialog
    // keeps the old preference.
    if (inFormatChoice) Preferences::sSavePageFormat = answer.format;
    *outFile = file;
    return true;
}

}  // namespace

// ---- Names and paths ----

void GetExtension(const unsigned char* inName, unsigned char* outExtension) {
    const std::string_view name = PStringView(inName);
    outExtension[0] = 0;
    // Searches from the end and gives up at a path separator: "a.tar.gz" gives "gz", while
    // "dir.d/file" gives nothing although a dot comes earlier.
    for (size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == '/' || c == '\\' || c == ':') return;
        if (c == '.') {
            SetPString(outExtension, name.substr(i + 1));
            return;
        }
    }
}

void ValidatefileName(unsigned char* ioName, short inMaximum) {
    std::string name(PStringView(ioName));
    // Each replacement is byte for byte, so the length does not change, and bytes of 0x80 and
    // above pass, which keeps UTF-8 characters whole.
    for (char& c : name) {
        if (c == ':' || c == '/')
            c = '-';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    }
    const size_t maximum = size_t(std::clamp<short>(inMaximum, 1, 255));
    SetPString(ioName, ShortenKeepingExtension(name, maximum));
}

bool SanitizeFileName(std::string_view inName, std::string& outName) {
    std::string name;
    name.reserve(inName.size());
    for (size_t i = 0; i < inName.size();) {
        const unsigned char c = static_cast<unsigned char>(inName[i]);
        const size_t length = UTF8SequenceLength(inName.substr(i));
        // A byte that starts no valid sequence becomes one "_" and the scan resumes at the next
        // byte, so a single bad byte does not swallow the characters after it.
        if (length == 0 || c < 0x20 || c == 0x7F || c == '/') {
            name.push_back('_');
            i += 1;
        } else {
            name.append(inName.substr(i, length));
            i += length;
        }
    }
    // A leading "-" reads as an option to the programs that open the file; a leading "."
    // hides it, and "." and ".." are not files at all.
    const size_t start = name.find_first_not_of("-.");
    // With "../a" the slash has already become "_", giving ".._a", and stripping leaves "_a"; a
    // name made only of dots and dashes ends empty and gives false.
    name = start == std::string::npos ? std::string() : name.substr(start);
    outName = ShortenKeepingExtension(name, kMaxNameBytes);
    return !outName.empty();
}

OSErr MakeFileSpecInFolder(const FSSpec& inFolder, std::string_view inName, FSSpec& outFile) {
    std::string name;
    if (inFolder.IsEmpty() || !SanitizeFileName(inName, name)) return bdNamErr;
    FSSpec file = inFolder.MakeChild(name);
    if (file.GetParent() != inFolder) return bdNamErr;
    // An alias already under that name is refused, since writing to it could reach a file
    // elsewhere. outFile is set only on success.
    if (IsAliasFile(file)) return permErr;
    outFile = file;
    return noErr;
}

void GetFileName(const unsigned char* inURL, unsigned char* outName, Boolean inDecode) {
    std::string_view url = PStringView(inURL);
    // The query and fragment go first, so that a slash inside them is not taken for the last path
    // separator: "dir/a.txt?x=/y" gives "a.txt".
    url = url.substr(0, url.find_first_of("#?"));
    const size_t slash = url.find_last_of("/\\:");
    if (slash != std::string_view::npos) url = url.substr(slash + 1);
    std::string name;
    for (size_t i = 0; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        // Decoding comes after the path is cut, so "x%2Fy" stays one name and SanitizeFileName
        // turns its slash into "_". An incomplete escape such as "%4" at the end is copied as it
        // stands.
        if (inDecode && c == '%' && i + 2 < url.size() && Dec(url[i + 1], 0) >= 0 && Dec(url[i + 2], 0) >= 0) {
            name.push_back(char(Dec(url[i + 1], 0) * 16 + Dec(url[i + 2], 0)));
            i += 2;
        } else {
            name.push_back(char(c));
        }
    }
    std::string safe;
    SanitizeFileName(name, safe);
    SetPString(outName, safe);
}

Boolean GetUniqueFileName(FSSpec& ioFile, Boolean inOverwritePartial) {
    return GetUniqueFileName(ioFile, [inOverwritePartial](const FSSpec& inCandidate) {
        // IsAliasFile is asked as well, so a name held by an alias does not count as free even if
        // FSpExists reports nothing there.
        if (!FSpExists(inCandidate) && !IsAliasFile(inCandidate)) return true;
        FInfo info;
        return inOverwritePartial && FSpGetFInfo(&inCandidate, &info) == noErr && IsPartialDownloadType(info.fdType);
    });
}

// Tries the name itself, then the numbers 1 to 999 before the extension, and asks inFree about
// each: "page.html" becomes "page.1.html". ioFile changes only when a free name is found; after
// 1000 refusals the answer is false.
Boolean GetUniqueFileName(FSSpec& ioFile, const std::function<bool(const FSSpec&)>& inFree) {
    const std::string name = ioFile.GetName();
    std::string stem = name;
    std::string extension;
    // An extension is recognised only near the end, so "archive.2024.tar" keeps its middle dot.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0 && name.size() - dot <= 5) {
        // The limit of 5 counts the dot, so ".html" is split off but "x.torrent" becomes
        // "x.torrent.1"; a dot at the front, as in ".profile", starts no extension.
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    FSSpec candidate = ioFile;
    for (int n = 0; n <= 999; ++n) {
        if (n > 0) {
            const std::string suffix = "." + std::to_string(n) + extension;
            // The stem is cut to make room for the number, at most ".999" plus 5 bytes of
            // extension, so the result stays within 255 bytes.
            candidate.SetName(stem.substr(0, FitUTF8(stem, kMaxNameBytes - suffix.size())) + suffix);
        }
        if (inFree(candidate)) {
            ioFile = candidate;
            return true;
        }
    }
    return false;
}

void GetPath(const FSSpec* inFile, unsigned char* outPath, Boolean inOldStyle) {
    char path[256];
    GetPath(inFile, path, sizeof path, inOldStyle);
    SetPString(outPath, path);
}

void GetPath(const FSSpec* inFile, char* outPath, long inSize, Boolean /*inOldStyle*/) {
    if (outPath == nullptr || inSize <= 0) return;
    std::string path = inFile != nullptr ? inFile->GetPath() : std::string();
    // The two separators are swapped rather than one replaced, so names stay distinct: "/home/a:b"
    // becomes ":home:a/b".
    for (char& c : path) c = c == '/' ? ':' : c == ':' ? '/' : c;
    const size_t length = FitUTF8(path, size_t(inSize - 1));
    std::memcpy(outPath, path.data(), length);
    outPath[length] = 0;
}

Boolean FSSpecIsEqual(const FSSpec* inA, const FSSpec* inB) { return inA != nullptr && inB != nullptr && *inA == *inB; }

// ---- File information ----

OSType GetFileType(const FSSpec& inFile) {
    OSType type = 0, creator = 0;
    if (ReadPkgInfo(inFile, type, creator)) return type;
    FInfo info;
    return FSpGetFInfo(&inFile, &info) == noErr ? info.fdType : 0;
}

OSType GetFileCreator(const FSSpec& inFile) {
    OSType type = 0, creator = 0;
    if (ReadPkgInfo(inFile, type, creator)) return creator;
    FInfo info;
    return FSpGetFInfo(&inFile, &info) == noErr ? info.fdCreator : 0;
}

OSErr SetFileTypeCreator(const FSSpec& inFile, OSType inType, OSType inCreator) {
    FInfo info;
    // The existing information is read first so that the fields other than type and creator are
    // written back unchanged.
    if (const OSErr err = FSpGetFInfo(&inFile, &info); err != noErr) return err;
    info.fdType = inType;
    info.fdCreator = inCreator;
    return FSpSetFInfo(&inFile, &info);
}

OSErr SetFileType(const FSSpec& inFile, OSType inType) {
    FInfo info;
    if (const OSErr err = FSpGetFInfo(&inFile, &info); err != noErr) return err;
    info.fdType = inType;
    const OSErr err = FSpSetFInfo(&inFile, &info);
    NotifyFinderAboutChanges(inFile);
    return err;
}

OSErr SetFileCreator(const FSSpec& inFile, OSType inCreator) {
    FInfo info;
    if (const OSErr err = FSpGetFInfo(&inFile, &info); err != noErr)
        return err;
    info.fdCreator = inCreator;
    return FSpSetFInfo(&inFile, &info);
}

SInt64 GetFileSize(const FSSpec& inFile) {
    SInt64 size = 0;
    return FSpGetFileSize(inFile, &size) == noErr ? size : 0;
}

SInt64 GetModificationDate(const FSSpec& inFile) {
    SInt64 unixTime = 0;
    if (GetModificationUnixTime(inFile, &unixTime) != noErr) return 0;
    return UnixTimeToPlatformSeconds(unixTime);
}

void NotifyFinderAboutChanges(const FSSpec&) {}

OSErr ResolveAliasFile(FSSpec& ioFile, Boolean inResolveChains, Boolean& outTargetIsFolder, Boolean& outWasAliased) {
    return ResolveAliasFile(&ioFile, inResolveChains, &outTargetIsFolder, &outWasAliased);
}

// Follows chains of aliases. True only when the item was an alias and was resolved, so false can
// mean either a plain file or a failure.
Boolean ResolveAliasFile(FSSpec& ioFile) {
    Boolean isFolder = false;
    Boolean wasAlias = false;
    if (ResolveAliasFile(&ioFile, true, &isFolder, &wasAlias) != noErr) return false;
    return wasAlias;
}

void RevealInFinder(const FSSpec& inFile) {
    if (OpenWithDesktop(inFile.GetParent().GetPath()) != noErr) DebugMessage("The file manager could not be started.");
}

Boolean GetMacOSHelpFile(FSSpec&) {
    return false;
}

// ---- Copying and moving ----

Boolean CopyStreams(LStream* inSource, LStream* inDestination, Boolean* outTruncated) {
    // The two streams must differ, since the destination is emptied before the source is read.
    if (inSource == nullptr || inDestination == nullptr) return false;
    if (outTruncated != nullptr) *outTruncated = false;
    // An empty source empties the destination too.
    inDestination->SetLength(0);
    inDestination->SetMarker(0, streamFrom_Start);
    if (inSource->GetLength() == 0) return true;
    const SInt64 marker = inSource->GetMarker();
    inSource->SetMarker(0, streamFrom_Start);
    char block[kStreamBlock];
    // A block shorter than 4096 bytes ends the loop: 10000 bytes are read as 4096, 4096 and 1808,
    // and a source of 8192 needs a third read that gives 0.
    for (;;) {
        SInt64 count = kStreamBlock;
        (void)inSource->GetBytes(block, count);  // the count says how far it got
        if (count > 0) {
            SInt64 written = count;
            (void)inDestination->PutBytes(block, written);
            // A short write is reported through outTruncated only; the result stays true and the
            // part written is kept.
            if (written < count) {
                if (outTruncated != nullptr) *outTruncated = true;
                break;
            }
        }
        if (count < kStreamBlock) break;
    }
    inSource->SetMarker(marker, streamFrom_Start);
    return true;
}

Boolean AppendStream(LStream* inSource, LStream* inDestination, long inCount, Boolean* outTruncated) {
    if (outTruncated != nullptr) *outTruncated = false;
    if (inSource == nullptr || inDestination == nullptr || inSource->GetLength() == 0) return true;
    const SInt64 sourceMarker = inSource->GetMarker();
    const SInt64 destinationMarker = inDestination->GetMarker();
    inSource->SetMarker(0, streamFrom_Start);
    inDestination->SetMarker(0, streamFrom_End);
    // A negative count means the whole source; a count beyond its end stops when a read gives
    // nothing.
    SInt64 left = inCount < 0 ? inSource->GetLength() : SInt64(inCount);
    char block[kStreamBlock];
    while (left > 0) {
        SInt64 count = std::min(left, kStreamBlock);
        (void)inSource->GetBytes(block, count);
        if (count <= 0) break;
        SInt64 written = count;
        (void)inDestination->PutBytes(block, written);
        if (written < count) {
            if (outTruncated != nullptr) *outTruncated = true;
            break;
        }
        left -= count;
    }
    // Both markers go back to where the caller had them, so appending does not disturb a reader of
    // the destination.
    inSource->SetMarker(sourceMarker, streamFrom_Start);
    inDestination->SetMarker(destinationMarker, streamFrom_Start);
    return true;
}

OSErr CopyFile(LStream* inSource, const FSSpec& inDestination) {
    if (inSource == nullptr) return 1;
    AtomicFileWriter destination(inDestination, FOUR_CHAR_CODE("TEXT"));
    const SInt64 marker = inSource->GetMarker();
    inSource->SetMarker(0, streamFrom_Start);
    char block[kStreamBlock];
    // A failed write is not checked in the loop body: GetError ends the loop, and Commit is asked
    // for the result afterwards.
    for (SInt64 left = inSource->GetLength(); left > 0 && destination.GetError() == noErr;) {
        SInt64 count = std::min<SInt64>(left, kStreamBlock);
        (void)inSource->GetBytes(block, count);
        if (count <= 0) break;
        (void)destination.Write(std::string_view(block, size_t(count)));
        left -= count;
    }
    inSource->SetMarker(marker, streamFrom_Start);
    if (destination.Commit() != noErr) return 1;
    FSSpec file = inDestination;
    IConfigSetFileType(file, nullptr);
    return noErr;
}

OSErr CopyFile(const FSSpec& inSource, const FSSpec& inDestination) {
    try {
        LFileStream source(inSource);
        source.OpenDataFork(fsRdPerm);
        // The copy replaces the destination only once it is whole: a failed copy leaves it as it
        // was, and a shorter source leaves nothing of its old content behind.
        AtomicFileWriter destination(inDestination, FOUR_CHAR_CODE("TEXT"));
        const SInt64 length = source.GetLength();
        // At most 512 KB at a time: with a full buffer, 1300000 bytes go as 524288, 524288 and
        // 251424. A length of 0 needs no buffer, so the next line does not take an empty one for
        // lack of memory.
        TempMemoryPtr buffer(long(std::min<SInt64>(length, 512 * 1024)));
        if (length > 0 && buffer.GetSize() == 0) return memFullErr;
        for (SInt64 left = length; left > 0;) {
            SInt64 count = std::min<SInt64>(left, buffer.GetSize());
            if (const ExceptionCode err = source.GetBytes(buffer.GetPtr(), count); err != noErr && err != eofErr)
                return OSErr(err);
            if (count <= 0) break;
            if (const OSErr err = destination.Write(std::string_view(buffer.GetPtr(), size_t(count))); err != noErr)
                return err;
            left -= count;
        }
        source.CloseDataFork();
        if (const OSErr err = destination.Commit(); err != noErr) return err;
        FInfo info;
        if (FSpGetFInfo(&inSource, &info) == noErr && info.fdType != 0)
            (void)SetFileTypeCreator(inDestination, info.fdType, info.fdCreator);
        return noErr;
    } catch (const LException& e) {
        return OSErr(e.GetErrorCode());
    }
}

OSErr MoveFile(const FSSpec& inSource, const FSSpec& inDestination) {
    if (!FSpExists(inSource)) return fnfErr;
    const OSErr err = MoveItem(inSource, inDestination);
    // Only a move between volumes goes on to copy and delete; any other result, success included,
    // is final.
    if (err != diffVolErr) return err;
    // CopyFile would replace an existing destination, so it is refused here. This also means that
    // the delete after a failed copy is not aimed at a file that was there before.
    if (FSpExists(inDestination)) return dupFNErr;
    if (const OSErr copyErr = CopyFile(inSource, inDestination); copyErr != noErr) {
        (void)FSpDelete(&inDestination);  // a half copy is worth nothing; the source stays
        return copyErr;
    }
    // The source goes last, so until here a failure leaves it in place; if this delete fails, both
    // files exist and the error is returned.
    return FSpDelete(&inSource);
}

// ---- Opening with other programs ----

OSErr LaunchTheDocument(const FSSpec& inDocument, UInt32& ioCreator, const FSSpec* inApplication) {
    if (inApplication == nullptr && ioCreator == 0) ioCreator = GetFileCreator(inDocument);
    if (inApplication != nullptr && !inApplication->IsEmpty())
        return LaunchProgram({inApplication->GetPath(), inDocument.GetPath()});
    return OpenWithDesktop(inDocument.GetPath());
}

OSErr LaunchTheDocument(const FSSpec& inDocument, const FSSpec& inApplication) {
    UInt32 creator = GetFileCreator(inApplication);
    return LaunchTheDocument(inDocument, creator, &inApplication);
}

OSErr GetApplicationFSSpec(UInt32 inCreator, FSSpec& outApplication) {
    outApplication = FSSpec();
    // noErr with an empty spec means that no particular program is asked for, and
    // LaunchTheDocument with such a spec leaves the choice to the desktop.
    if (inCreator == 0 || inCreator == FOUR_CHAR_CODE("????")) return noErr;
    return fnfErr;
}

OSErr LaunchApplication(const FSSpec& inApplication, AppParameters*) {
    if (inApplication.IsEmpty()) return paramErr;
    return LaunchProgram({inApplication.GetPath()});
}

OSErr LaunchApplication(UInt32 inCreator, AppParameters* inParameters) {
    FSSpec application;
    if (const OSErr err = GetApplicationFSSpec(inCreator, application); err != noErr) return err;
    if (application.IsEmpty()) return fnfErr;
    return LaunchApplication(application, inParameters);
}

bool IsUnsafeToOpenAutomatically(const FSSpec& inFile) {
    static const char* const kRunnable[] = {
        "desktop", "directory", "kdelnk", "sh",  "bash", "zsh",        "csh",     "ksh",    "fish", "command",
        "py",      "pyc",       "pyw",    "pl",  "pm",   "rb",         "php",     "js",     "mjs",  "jar",
        "exe",     "msi",       "bat",    "cmd", "com",  "scr",        "ps1",     "vbs",    "wsf",  "appimage",
        "run",     "bin",       "deb",    "rpm", "snap", "flatpakref", "flatpak", "so",     "elf",  "out",
        "apk",     "lnk",       "url",    "tcl", "lua",  "awk",        "ps",      "x86_64", "sfx",
    };
    if (FSpIsFolder(inFile)) return true;  // a folder of unknown content is for the user to look into
    const std::string name = inFile.GetName();
    // Only the last extension counts, compared in lower case: "photo.jpg.SH" is caught by "sh".
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) {
        std::string extension = name.substr(dot + 1);
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const char* runnable : kRunnable)
            if (extension == runnable) return true;
    }
    if (IsExecutableFile(inFile)) return true;
    try {
        LFileStream file(inFile);
        file.OpenDataFork(fsRdPerm);
        char start[4] = {};
        SInt64 count = sizeof start;
        (void)file.GetBytes(start, count);
        const std::string_view head(start, size_t(count));
        // The ELF mark is written as two literals because a hex escape takes every hex digit that
        // follows, and the E would become part of it. A file shorter than a mark does not match
        // it.
        return head.starts_with("#!") ||
               head.starts_with(
                   "\x7F"
                   "ELF") ||
               head.starts_with("MZ");
    } catch (const LException&) {
        return true;  // what cannot be read cannot be checked
    }
}

// ---- Text records of partial downloads ----

SInt16 OpenResource(const FSSpec* inFile, SInt16 inPermission) {
    if (inFile == nullptr || inFile->IsEmpty()) return 0;
    // Any permission other than fsRdPerm counts as writing, and then a missing file is created.
    const bool writable = inPermission != fsRdPerm;
    if (!FSpExists(*inFile)) {
        if (!writable) return 0;
        if (FSpCreate(inFile, kTolmCreator, FOUR_CHAR_CODE("TEXT"), smSystemScript) != noErr) return 0;
    }
    RecordFile file;
    file.file = *inFile;
    file.writable = writable;
    std::string bytes;
    // The order of the tests matters: records come from the attribute or else the sidecar, and
    // only when they are damaged and the file is open for writing is the old state put aside.
    if ((GetNamedAttribute(*inFile, kRecordsAttribute, bytes) == noErr ||
         ReadWholeFile(RecordSidecar(*inFile), bytes) == noErr) &&
        !UnpackRecords(bytes, file) && writable && !KeepDamagedRecords(*inFile, bytes)) {
        DebugMessage("Damaged records of a partial download could not be kept aside: they are read only.\n");
        file.writable = false;
    }
    std::lock_guard<std::mutex> guard(sRecordLock);
    auto& files = RecordFiles();
    // Numbers run through the whole 16-bit range, from 32767 on to -32768, and skip 0 because the
    // other functions take it as no file.
    SInt16 ref = sNextRecordRef;
    while (ref == 0 || files.count(ref) != 0) ref = SInt16(ref + 1);
    sNextRecordRef = SInt16(ref + 1);
    files.emplace(ref, std::move(file));
    return ref;
}

void WriteResource(SInt16 inRef, SInt16 inID, const unsigned char* inName, const char* inText) {
    if (inRef == 0 || inText == nullptr || *inText == 0) return;
    std::string_view text(inText);
    const size_t start = text.find_first_not_of(' ');
    // Leading spaces are dropped; a text of spaces alone is stored as "text/html".
    text = start == std::string_view::npos ? std::string_view("text/html") : text.substr(start);
    std::lock_guard<std::mutex> guard(sRecordLock);
    auto it = RecordFiles().find(inRef);
    if (it == RecordFiles().end() || !it->second.writable) return;
    it->second.records[inID] = {std::string(PStringView(inName)), std::string(text)};
    // The whole set is rewritten on each change, so CloseResource has nothing left to save.
    StoreRecords(it->second);
}

char* ReadResource(SInt16 inRef, SInt16 inID) {
    if (inRef == 0) return nullptr;
    std::lock_guard<std::mutex> guard(sRecordLock);
    auto it = RecordFiles().find(inRef);
    if (it == RecordFiles().end()) return nullptr;
    auto record = it->second.records.find(inID);
    if (record == it->second.records.end()) return nullptr;
    const std::string& text = record->second.second;
    // A copy made under the lock, so it outlives later changes to the record; the caller releases
    // it with free. Null stands for an unknown number, an unknown id or no memory.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = 0;
    }
    return copy;
}

void RemoveResource(SInt16 inRef, SInt16 inID) {
    if (inRef == 0) return;
    std::lock_guard<std::mutex> guard(sRecordLock);
    auto it = RecordFiles().find(inRef);
    if (it == RecordFiles().end() || !it->second.writable || it->second.records.erase(inID) == 0) return;
    StoreRecords(it->second);
}

void CloseResource(SInt16 inRef) {
    if (inRef == 0) return;
    std::lock_guard<std::mutex> guard(sRecordLock);
    RecordFiles().erase(inRef);
}

// ---- File choosers ----

void SetFurtherFileHandler(FurtherFileHandler inHandler) { sFurtherFileHandler = inHandler; }

Boolean GetFile(FSSpec* outFirstFile, Boolean inImport) {
    FileChooser* chooser = ChooserOrNote();
    if (chooser == nullptr || outFirstFile == nullptr) return false;
    OpenFileRequest request;
    if (inImport) {
        GetIndexedString(kInterfaceStrings, 38, request.windowTitle);
        GetIndexedString(kInterfaceStrings, 39, request.actionButton);
        GetIndexedString(kInterfaceStrings, 16, request.message);
    }
    std::vector<FSSpec> files;
    if (!chooser->ChooseFilesToOpen(request, files) || files.empty()) return false;
    // Aliases are resolved in place before a file is handed on, so the first file and the further
    // ones are treated alike.
    for (FSSpec& file : files) ResolveAliasFile(file);
    *outFirstFile = files[0];
    for (size_t i = 1; i < files.size(); ++i) {
        if (sFurtherFileHandler != nullptr)
            sFurtherFileHandler(files[i], inImport != 0);
        else
            DebugMessage("More files were chosen than can be opened here; only the first is used.");
    }
    return true;
}

Boolean PutFile(const unsigned char* inPrompt, const UniChar* inSuggestedName, FSSpec* outFile,
                Boolean inFormatChoice) {
    std::string name;
    if (inSuggestedName != nullptr) {
        char* utf8 = UnicodeText::UnicodeToUTF8(inSuggestedName);
        if (utf8 != nullptr) {
            name = utf8;
            std::free(utf8);
        }
    }
    // This overload also creates the file if there is none; the one taking a length-prefixed name
    // only returns the spec.
    return RunPutFile(inPrompt, name, outFile, inFormatChoice, true);
}

Boolean PutFile(const unsigned char* inPrompt, const unsigned char* inSuggestedName, FSSpec* outFile,
                Boolean inFormatChoice) {
    std::string_view name = PStringView(inSuggestedName);
    name = name.substr(0, FitUTF8(name, 30));
    return RunPutFile(inPrompt, std::string(name), outFile, inFormatChoice, false);
}

Boolean GetDirectory(FSSpec* outFolder, short) {
    FileChooser* chooser = ChooserOrNote();
    if (chooser == nullptr || outFolder == nullptr) return false;
    FSSpec folder;
    // outFolder is written only when a folder was really chosen; a cancelled dialog leaves it as
    // it was.
    if (!chooser->ChooseFolder(std::string(), folder) || folder.IsEmpty()) return false;
    *outFolder = folder;
    return true;
}
