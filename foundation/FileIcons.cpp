/*
 * Chooses an icon for a file system item and hands out its PNG bytes. GetFileIcon checks that the
 * item exists, asks GetFileIconKind for an icon number, turns the number into a resource path
 * through kIcons, and looks that path up among the embedded files. The number is the only link
 * between choosing and loading, so a new kind needs a constant, a row in kIcons and an embedded
 * file.
 */
#include "foundation/FileIcons.h"

#include <string>
#include <string_view>

#include "foundation/OnlineTools.h"
#include "platform/EmbeddedFiles.h"
#include "platform/files/Files.h"
#include "platform/services/FileSystemServices.h"
#include "platform/toolbox/Memory.h"

namespace {

struct IconRow {
    SInt16 number;
    const char* resource;
};

constexpr IconRow kIcons[] = {
    {kGenericDocumentIconResource, "icons/document.png"},
    {kGenericFolderIconResource, "icons/folder.png"},
    {kGenericApplicationIconResource, "icons/application.png"},
    {kTextIconResource, "icons/text.png"},
    {kHTMLIconResource, "icons/html.png"},
    {kImageIconResource, "icons/image.png"},
    {kArchiveIconResource, "icons/archive.png"},
    {kAudioIconResource, "icons/audio.png"},
    {kVideoIconResource, "icons/video.png"},
};

// Expects the bare type in lower case, without parameters: "text/html; charset=utf-8" misses the
// first test and counts as plain text.
SInt16 KindOfMIMEType(std::string_view inType) {
    if (inType == "text/html" || inType == "application/xhtml+xml") return kHTMLIconResource;
    if (inType.starts_with("text/")) return kTextIconResource;
    if (inType.starts_with("image/")) return kImageIconResource;
    if (inType.starts_with("audio/")) return kAudioIconResource;
    if (inType.starts_with("video/")) return kVideoIconResource;
    static const char* const kArchives[] = {"application/zip",
                                            "application/gzip",
                                            "application/x-tar",
                                            "application/x-bzip2",
                                            "application/x-xz",
                                            "application/x-7z-compressed",
                                            "application/vnd.rar",
                                            "application/x-rar-compressed",
                                            "application/x-compressed-tar",
                                            "application/zstd"};
    for (const char* archive : kArchives)
        if (inType == archive) return kArchiveIconResource;
    return kGenericDocumentIconResource;
}

}  // namespace

SInt16 GetFileIconKind(const FSSpec& inItem) {
    // Folders are asked first because a directory normally carries the execute bit too and could
    // pass for a program.
    if (FSpIsFolder(inItem)) return kGenericFolderIconResource;
    if (IsExecutableFile(inItem)) return kGenericApplicationIconResource;
    ICMapEntry entry;
    if (IConfigMapFileName(inItem.GetName(), entry)) return KindOfMIMEType(entry.MIMEType);
    return kGenericDocumentIconResource;
}

const char* GetFileIconResourceName(SInt16 inIconResource) {
    for (const IconRow& row : kIcons)
        if (row.number == inIconResource) return row.resource;
    return nullptr;
}

OSErr GetFileIcon(const FSSpec& inItem, long, Handle* outSuite) {
    if (outSuite == nullptr) return paramErr;
    *outSuite = nullptr;
    // The suite is already null here, so the fnfErr and resNotFound exits leave no stale handle
    // with the caller.
    if (!FSpExists(inItem)) return fnfErr;
    const char* resource = GetFileIconResourceName(GetFileIconKind(inItem));
    if (resource == nullptr) return resNotFound;
    for (size_t i = 0; i < kEmbeddedFileCount; ++i) {
        // Compared as string_view, so by content: two equal paths need not share an address.
        if (std::string_view(kEmbeddedFiles[i].path) != resource) continue;
        return PtrToHand(kEmbeddedFiles[i].data, outSuite, Size(kEmbeddedFiles[i].size));
    }
    return resNotFound;
}
