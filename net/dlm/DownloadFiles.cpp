// Where an item's bytes go: choosing the file in the download folder, writing the blocks at
// their offsets, answering the resume question, and finishing the file.
//
// A file being downloaded is always its name plus ".part" (type 'abrt' or 'bzy0'-'bzy5',
// with the URL, ETag and Last-Modified kept in its records), so a file of the final name is
// always complete. When the transfer succeeds the partial file takes the final name; if a file
// of that name appeared meanwhile, the download takes the next free name instead of replacing
// it. Names from a server (a URL's path, a Content-Disposition) are cleaned and never leave
// the download folder; an existing complete file is never replaced, only a partial one of the
// same download resumed. Only a file the user chose in a save dialog is written over.

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "foundation/FileTools.h"
#include "foundation/OnlineTools.h"
#include "net/dlm/DLItem.h"
#include "net/dlm/DownloadManagerHost.h"
#include "net/dlm/DownloadManagerState.h"
#include "net/load/DownloadMessages.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/store/WebArchive.h"
#include "net/url/CURL.h"
#include "net/url/MIMEType.h"
#include "net/url/URLOnlineTools.h"
#include "platform/files/Files.h"
#include "platform/framework/LFileStream.h"
#include "platform/framework/LException.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PString.h"

// A site downloaded into one web archive: each file an entry under its URL's entry path, the
// start page first, so the browser opens the archive as that page.
struct DLArchive {
    FSSpec file;
    WebArchive::Writer writer;
};

namespace {

constexpr SInt16 kRecordETag = 256, kRecordURL = 257, kRecordModified = 263;
constexpr OSType kTypeAborted = FOUR_CHAR_CODE("abrt");
constexpr OSType kTypeBusy0 = FOUR_CHAR_CODE("bzy0");

bool IsPartialType(OSType inType) {
    return inType == kTypeAborted || (inType >= kTypeBusy0 && inType <= kTypeBusy0 + 5);
}

// The name made safe for the download folder: no path separators of any system, no control
// characters, no leading dots or dashes, no names that some systems keep for devices.
std::string CleanName(std::string_view inName) {
    std::string name(inName);
    for (char& c : name)
        if (c == '\\' || c == ':') c = '_';
    std::string clean;
    if (!SanitizeFileName(name, clean)) return std::string();
    std::string stem = clean.substr(0, clean.find('.'));
    for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    bool device = std::any_of(std::begin(kDevices), std::end(kDevices), [&](const char* d) { return stem == d; });
    if (!device && stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
        stem[3] <= '9')
        device = true;
    return device ? "_" + clean : clean;
}

// Another running item writes this partial file now.
bool InUseByAnother(const DLItem* inItem, const FSSpec& inPartial) {
    for (DLItem* other : DownloadManagerState::Items())
        if (other != inItem && other->hasOutput && other->file != nullptr && other->outputFile == inPartial)
            return true;
    return false;
}

// The records of a partial file where the file system keeps none in the file itself.
FSSpec RecordSidecarOf(const FSSpec& inFile) {
    return inFile.GetParent().MakeChild("." + inFile.GetName() + ".records");
}

void RemoveRecords(const FSSpec& inFile) {
    const SInt16 ref = OpenResource(&inFile, fsRdWrPerm);
    for (SInt16 id : {kRecordETag, kRecordURL, kRecordModified}) RemoveResource(ref, id);
    CloseResource(ref);
    const FSSpec sidecar = RecordSidecarOf(inFile);
    if (FSpExists(sidecar)) (void)FSpDelete(&sidecar);
}

std::string ReadDLRecord(const FSSpec& inFile, SInt16 inID) {
    const SInt16 ref = OpenResource(&inFile, fsRdPerm);
    char* text = ReadResource(ref, inID);
    CloseResource(ref);
    std::string value = text != nullptr ? text : "";
    std::free(text);
    return value;
}

// The file of a chosen name: the name, else name.1.ext … name.999.ext. A complete file is
// skipped; this download's partial file (not written by another item) is taken to go on.
bool ChooseFree(const DLItem* inItem, const FSSpec& inFolder, const std::string& inName, bool inKeepExisting,
                FSSpec& outFile) {
    FSSpec file;
    if (MakeFileSpecInFolder(inFolder, inName, file) != noErr) return false;
    const bool found = GetUniqueFileName(file, [&](const FSSpec& inCandidate) {
        if (FSpExists(inCandidate)) return false;
        const FSSpec partial = GlobalDownloadManager::PartialFileOf(inCandidate);
        if (!FSpExists(partial)) return true;
        if (!inKeepExisting || !IsPartialType(GetFileType(partial)) || InUseByAnother(inItem, partial)) return false;
        const std::string url = ReadDLRecord(partial, kRecordURL);
        return url.empty() || url == GlobalDownloadManager::GetCurrURL(const_cast<DLItem*>(inItem));
    });
    if (found) outFile = file;
    return found;
}

// The name for the current file when the URL gives none.
std::string NameFromType(const std::string& inType) {
    std::string type = inType;
    std::string lower = type;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (type.empty() || lower == "text/html") return "index.html";
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    std::replace(type.begin(), type.end(), '/', '.');
    return type;
}

// Chooses the file of the item's current transfer (CreateInDownloadFolder).
bool CreateInDownloadFolder(DLItem* inItem, FSSpec& outFile, bool inForArchive, bool inKeepExisting) {
    if (inItem->folder.IsEmpty()) return false;
    if (inForArchive) {
        if (!inItem->target.IsEmpty() && inItem->target != inItem->folder) {
            outFile = inItem->target;
            return true;
        }
        CURL start(inItem->url.c_str());
        const char* host = start.GetHost();
        std::string name = CleanName(host != nullptr && *host != 0 ? host : "archive");
        return !name.empty() && ChooseFree(inItem, inItem->folder, name + ".zip", false, outFile);
    }
    if (inItem->destination == kDLDestFile && inItem->targetFixed && inItem->target != inItem->folder) {
        outFile = inItem->target;
        return true;
    }
    const std::string url = GlobalDownloadManager::GetCurrURL(inItem);
    CURL parsed(url.c_str());
    FSSpec folder = inItem->folder;
    std::string name;
    if (inItem->mirrorPaths < 1) {
        Str255 text, file;
        SetPString(text, url.size() > 255 ? url.substr(url.size() - 255) : url);
        GetFileName(text, file, true);
        name = CleanName(PStringView(file));
    } else {
        // The site's folders below a folder named after its host.
        const char* host = parsed.GetHost();
        std::vector<std::string> parts{host != nullptr && *host != 0 ? host : "site"};
        std::string path = parsed.GetPath() != nullptr ? parsed.GetPath() : "";
        path = path.substr(0, path.find_first_of("?#"));
        size_t at = 0;
        while (at <= path.size()) {
            const size_t slash = path.find('/', at);
            std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
            for (size_t blank; (blank = part.find("%20")) != std::string::npos;) part.replace(blank, 3, " ");
            parts.push_back(part);
            if (slash == std::string::npos) break;
            at = slash + 1;
        }
        name = CleanName(parts.back());
        parts.pop_back();
        for (const std::string& part : parts) {
            const std::string clean = CleanName(part);
            if (clean.empty()) continue;
            FSSpec sub;
            if (MakeFileSpecInFolder(folder, clean, sub) != noErr) return false;
            if (FSpExists(sub) && !FSpIsFolder(sub)) {
                // A file is in the way: the folder takes the next free name.
                if (!GetUniqueFileName(sub, [](const FSSpec& inCandidate) {
                        return !FSpExists(inCandidate) || FSpIsFolder(inCandidate);
                    }))
                    return false;
            }
            if (!FSpExists(sub) && CreateFolderPath(sub) != noErr) return false;
            folder = sub;
        }
    }
    if (name.empty()) name = CleanName(NameFromType(inItem->mimeType));
    if (!inItem->attachmentName.empty()) {
        const std::string attachment = CleanName(inItem->attachmentName);
        if (!attachment.empty()) name = attachment;
    }
    if (name.empty()) name = "download";
    if (!ChooseFree(inItem, folder, name, inKeepExisting, outFile)) return false;
    if (inItem->target == inItem->folder || inItem->target.IsEmpty()) {
        inItem->target = outFile;
        inItem->destinationText.clear();
    }
    return true;
}

void FailOutput(DLItem* inItem) {
    inItem->file.reset();
    inItem->hasOutput = false;
    inItem->error = true;
    inItem->statusText = DownloadManagerState::LoadText(kDLTextCannotCreate);
    DownloadManagerState::AnnounceRow(inItem);
}

// Opens the partial file of a file output; false (and the item failed) when it cannot be made.
bool OpenFileOutput(DLItem* inItem, long inOffset) {
    FSSpec file;
    if (!CreateInDownloadFolder(inItem, file, false, true)) {
        FailOutput(inItem);
        return false;
    }
    const FSSpec partial = GlobalDownloadManager::PartialFileOf(file);
    try {
        if (!FSpExists(partial)) {
            if (FSpCreate(&partial, kTolmCreator, kTypeAborted, smSystemScript) != noErr) {
                FailOutput(inItem);
                return false;
            }
        } else {
            (void)SetFileType(partial, kTypeAborted);
        }
        SetURLasComment(partial, inItem->url.c_str());
        auto stream = std::make_unique<LFileStream>(partial);
        stream->OpenDataFork(fsRdWrPerm);
        // Only a file that has bytes is cut: cutting even an empty one makes ext4 write the
        // whole download out to disk when it is closed (its guard for replaced files).
        if (inOffset == 0 && stream->GetLength() > 0) stream->SetLength(0);
        inItem->file = std::move(stream);
    } catch (...) {
        FailOutput(inItem);
        return false;
    }
    inItem->outputFile = partial;
    inItem->fileProgress = -1;
    const SInt16 ref = OpenResource(&partial, fsRdWrPerm);
    WriteResource(ref, kRecordURL, reinterpret_cast<const unsigned char*>("\003URL"),
                  GlobalDownloadManager::GetCurrURL(inItem));
    WriteResource(ref, kRecordETag, reinterpret_cast<const unsigned char*>("\004ETag"), inItem->eTag.c_str());
    if (inItem->lastModified != 0)
        WriteResource(ref, kRecordModified, reinterpret_cast<const unsigned char*>("\015Last-Modified"),
                      std::to_string(inItem->lastModified).c_str());
    CloseResource(ref);
    return true;
}

void CloseArchive(DLItem* inItem) {
    if (inItem->archive == nullptr) return;
    std::unique_ptr<DLArchive> archive = std::move(inItem->archive);
    // The kind entry alone is no archive: nothing came.
    if (archive->writer.CountEntries() > 1 && archive->writer.Write(archive->file) == noErr)
        SetURLasComment(archive->file, inItem->url.c_str());
}

}  // namespace

FSSpec GlobalDownloadManager::PartialFileOf(const FSSpec& inTarget) {
    return inTarget.GetParent().MakeChild(inTarget.GetName() + ".part");
}

bool GlobalDownloadManager::IsPartialFile(DLItem* inItem) {
    if (inItem == nullptr || (inItem->destination != kDLDestFolder && inItem->destination != kDLDestFile) ||
        inItem->target.IsEmpty() || inItem->target == inItem->folder)
        return false;
    return IsPartialType(GetFileType(PartialFileOf(inItem->target)));
}

void GlobalDownloadManager::AnswerResume(DLItem* inItem, DownloadResumeQuery& outQuery) {
    if (inItem == nullptr || inItem->mirrorPaths != 0 || !IsPartialFile(inItem)) return;
    const FSSpec partial = PartialFileOf(inItem->target);
    // A partial file of another URL is not this download's to go on with.
    const std::string url = ReadDLRecord(partial, kRecordURL);
    if (!url.empty() && url != GetCurrURL(inItem)) return;
    inItem->eTag = ReadDLRecord(partial, kRecordETag);
    outQuery.eTag = inItem->eTag.empty() ? nullptr : inItem->eTag.c_str();
    outQuery.partialSize = long(::GetFileSize(partial));
    outQuery.lastModified = std::strtoll(ReadDLRecord(partial, kRecordModified).c_str(), nullptr, 10);
    outQuery.isPartial = true;
}

void GlobalDownloadManager::SetFileStart(DLItem* inItem) {
    if (inItem == nullptr) return;
    inItem->attachmentName.clear();
    inItem->file.reset();
    inItem->memory.reset();
    inItem->hasOutput = false;
    inItem->lastModified = 0;
    inItem->transmitted = 0;
    inItem->fileSize = 0;
    inItem->error = false;
}

void GlobalDownloadManager::SetError(DLItem* inItem) {
    if (inItem == nullptr) return;
    inItem->error = true;
    if (inItem->file != nullptr) {
        inItem->file.reset();
        (void)SetFileType(inItem->outputFile, kTypeAborted);
    }
    inItem->memory.reset();
    inItem->hasOutput = false;
}

void GlobalDownloadManager::SetData(DLItem* inItem, const char* inData, long inLength, long inOffset) {
    if (inItem == nullptr || inItem->error) return;
    if (!inItem->hasOutput) {
        switch (inItem->destination) {
            case kDLDestCache:
                // The cache keeps the data; a page is kept here too for its links.
                if (MIMEType::IsHTML(inItem->mimeType.c_str())) inItem->memory = std::make_unique<std::string>();
                break;
            case kDLDestArchive:
                inItem->memory = std::make_unique<std::string>();
                if (inItem->archive == nullptr) {
                    FSSpec file;
                    if (!CreateInDownloadFolder(inItem, file, true, false)) {
                        FailOutput(inItem);
                        return;
                    }
                    inItem->archive = std::make_unique<DLArchive>();
                    inItem->archive->file = file;
                    inItem->target = file;
                    inItem->destinationText.clear();
                }
                break;
            default:
                if (!OpenFileOutput(inItem, inOffset)) return;
                break;
        }
        inItem->hasOutput = true;
    }
    if (inLength <= 0) return;
    if (inItem->file != nullptr) {
        try {
            if (inOffset >= 0)
                inItem->file->SetMarker(inOffset, streamFrom_Start);
            else
                inItem->file->SetMarker(0, streamFrom_End);
            SInt64 count = inLength;
            if (inItem->file->PutBytes(inData, count) != noErr || count != inLength) throw LException(dskFulErr);
        } catch (...) {
            // A block that cannot be written (a full disk) fails the transfer: the partial file
            // stays as far as it got, to go on from later.
            SetError(inItem);
            inItem->statusText = DownloadManagerState::LoadText(kDLTextCannotCreate);
        }
    } else if (inItem->memory != nullptr) {
        std::string& memory = *inItem->memory;
        const size_t at = inOffset >= 0 ? size_t(inOffset) : memory.size();
        if (memory.size() < at + size_t(inLength)) memory.resize(at + size_t(inLength));
        memory.replace(at, size_t(inLength), inData, size_t(inLength));
    }
}

void GlobalDownloadManager::SetTransmittedSize(DLItem* inItem, SInt64 inSize) {
    if (inItem == nullptr) return;
    inItem->transmitted = inSize;
    if (inItem->fileSize <= 0 || inItem->file == nullptr) return;
    const SInt64 step = std::min<SInt64>(
        5, inItem->fileSize > 100000 ? inSize / (inItem->fileSize / 5) : inSize * 5 / inItem->fileSize);
    if (step != inItem->fileProgress) {
        inItem->fileProgress = SInt8(step);
        (void)SetFileType(inItem->outputFile, kTypeBusy0 + OSType(step));
    }
}

void GlobalDownloadManager::SetFileFinished(DLItem* inItem, bool inSuccess) {
    if (inItem == nullptr || !inItem->hasOutput) return;
    inItem->timeLeftText.clear();
    DownloadManagerState::AnnounceRow(inItem);
    const bool html = MIMEType::IsHTML(inItem->mimeType.c_str());
    if (inItem->archive != nullptr && inItem->memory != nullptr && inSuccess) {
        // A second file of the same entry path (the same file under another scheme) keeps the first.
        CURL url(GetCurrURL(inItem));
        (void)inItem->archive->writer.Add(url, *inItem->memory, inItem->lastModified);
    }
    if (inSuccess && html) {
        if (inItem->memory != nullptr) {
            ExtractURLs(inItem, *inItem->memory);
        } else if (inItem->file != nullptr) {
            std::string page;
            inItem->file.reset();
            if (ReadWholeFile(inItem->outputFile, page) == noErr) ExtractURLs(inItem, page);
        }
    }
    inItem->memory.reset();
    inItem->hasOutput = false;
    if (inItem->outputFile.IsEmpty() || (inItem->destination != kDLDestFolder && inItem->destination != kDLDestFile))
        return;
    inItem->file.reset();
    const FSSpec partial = inItem->outputFile;
    inItem->outputFile = FSSpec();
    if (!inSuccess) {
        (void)SetFileType(partial, kTypeAborted);
        return;
    }
    // The complete file takes its final name.
    std::string finalName = partial.GetName();
    finalName.resize(finalName.size() - 5);
    FSSpec file = partial.GetParent().MakeChild(finalName);
    RemoveRecords(partial);
    if (inItem->destination == kDLDestFile && inItem->replaceTarget && file == inItem->target) {
        if (FSpExists(file)) (void)FSpDelete(&file);  // the user chose to replace it
    } else if (FSpExists(file)) {
        FSSpec free;
        if (!ChooseFree(inItem, file.GetParent(), finalName, false, free)) {
            (void)SetFileType(partial, kTypeAborted);
            return;
        }
        file = free;
    }
    if (FSpRename(&partial, file.GetName()) != noErr) {
        (void)SetFileType(partial, kTypeAborted);
        return;
    }
    if (inItem->target == file.GetParent().MakeChild(finalName) || inItem->target == inItem->folder)
        inItem->target = file;
    inItem->destinationText.clear();
    if (!IConfigSetFileType(file, inItem->mimeType.empty() ? nullptr : inItem->mimeType.c_str()) || html)
        (void)SetFileType(file, html ? FOUR_CHAR_CODE("TEXT") : FOUR_CHAR_CODE("????"));
    if (!html && (inItem->postProcess != 0 || inItem->openAfter >= 1))
        IConfigStartHelper(file, inItem->postProcess >= 2,
                           inItem->mimeType.empty() ? nullptr : inItem->mimeType.c_str());
}

bool GlobalDownloadManager::PostProcess(DLItem* inItem) {
    if (inItem == nullptr) return false;
    const bool sizeLeft = inItem->maxSizeKB < 1 ||
                          std::min<SInt64>(SInt64(inItem->maxSizeKB) * 1024, 0x7FFFFFFF) > inItem->transferredTotal;
    if (!inItem->pendingLinks.empty() && sizeLeft) {
        const std::string next = inItem->pendingLinks.front();
        inItem->pendingLinks.erase(inItem->pendingLinks.begin());
        inItem->levelsLeft = inItem->pendingLevels.empty() ? 0 : inItem->pendingLevels.front();
        if (!inItem->pendingLevels.empty()) inItem->pendingLevels.erase(inItem->pendingLevels.begin());
        inItem->doneLinks.push_back(next);
        inItem->currentURL = next;
        inItem->fileName.clear();
        inItem->statusCode = kDLStatusNew;
        Initialize();
        if (!sStarter->Add(static_cast<void*>(inItem))) inItem->statusCode = kDLStatusStopped;
        return true;
    }
    inItem->pendingLinks.clear();
    inItem->pendingLevels.clear();
    inItem->doneLinks.clear();
    const std::string finishedURL = GetCurrURL(inItem);
    inItem->currentURL.clear();
    CloseArchive(inItem);
    DownloadManagerHost& host = GetDownloadManagerHost();
    host.DownloadFinished(finishedURL.c_str());
    if (!host.IsListDialogInFront() && inItem->removeWhenDone && !inItem->error) {
        Remove(static_cast<void*>(inItem));
        return false;
    }
    DownloadManagerState::AnnounceRow(inItem);
    MarkDirty();
    return true;
}
