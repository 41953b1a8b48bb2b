/*
 * Keeps image objects in a doubly linked list, finds them by URL or by handle, and drops unused
 * ones when their memory passes a limit. Add puts the image it finds or makes at the end of the
 * list, so Free, walking from the front, meets the least recently added ones first. RemoveImage
 * moves an image to a second list, and TidyUp deletes it from there once the image reports that it
 * may go. The calls that take a handle look it up with Find and pass the work on to the image.
 */
#include "media/objects/GlobalImageCache.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/CHandleStream.h"
#include "foundation/FileTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/PrefsRecords.h"
#include "media/objects/ImageObject.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"

ImageObject* GlobalImageCache::sFirstImage = nullptr;
ImageObject* GlobalImageCache::sLastImage = nullptr;
// Images already out of the main list but not yet deleted. Find and FindURL do not search here, so
// such an image can no longer be reached by handle or URL.
ImageObject* GlobalImageCache::sFirstDeletedImage = nullptr;
ImageObject* GlobalImageCache::sLastDeletedImage = nullptr;
// In bytes: 2 MiB until SetSize changes it.
long GlobalImageCache::sSize = 2097152;
ImageFilterProc GlobalImageCache::sFilter = nullptr;
// Above zero while Add is inside an image's constructor or its Add.
SInt16 GlobalImageCache::sAddSemaphore = 0;

// ---- Handles --------------------------------------------------------------------------------

ImageObject* GlobalImageCache::Find(void* handle) {
    if (!handle) return nullptr;
    for (ImageObject* image = sFirstImage; image; image = image->next)
        if (image == handle) return image;
    return nullptr;
}

ImageObject* GlobalImageCache::FindURL(const char* url, const char* referer) {
    if (!url) return nullptr;
    // A picture of a local file is loaded once for local pages and once for remote ones: the
    // loader refuses local files to remote pages, and a copy made for a local page must not
    // reach a remote one past that check.
    const bool local = IsLocalFileURL(url);
    // A null or empty referer counts as local.
    const bool remote = referer && *referer && CURL::IsRemote(referer);
    for (ImageObject* image = sFirstImage; image; image = image->next)
        if (std::strcmp(image->GetURL(), url) == 0 && (!local || image->AskedRemotely() == remote)) return image;
    return nullptr;
}

// The test ignores case. Each number is the length of the prefix beside it and must change with
// it. The parent folder icon's URL matches none of these, so it is shared between local and remote
// pages.
bool GlobalImageCache::IsLocalFileURL(const char* url) {
    // The built-in file and folder icons name a local path too.
    return url && (strnicmp(url, "file:", 5) == 0 || strnicmp(url, "internal-fileicon-", 18) == 0 ||
                   strnicmp(url, "internal-foldericon-", 20) == 0);
}

// ---- Set-up and limit -----------------------------------------------------------------------

void GlobalImageCache::SetSize(long limit) {
    TidyUp();
    if (sSize > limit) Free(sSize - limit);
    sSize = limit;
}

// Images waiting to be deleted still hold memory, so both lists count.
long GlobalImageCache::GetUsed() {
    long used = 0;
    for (ImageObject* image = sFirstImage; image; image = image->next) used += image->GetSize();
    for (ImageObject* image = sFirstDeletedImage; image; image = image->next) used += image->GetSize();
    return used;
}

void GlobalImageCache::Free(long bytes) {
    // Fixed before the loop because bytes shrinks as images go: freeing a 300-byte image for a
    // request of 100 leaves -200, which must end the loop and not be taken for a request to
    // release everything.
    const bool all = bytes < 0;
    for (ImageObject* image = sFirstImage; image && (all || bytes > 0);) {
        // Read before RemoveImage, which relinks the image into the other list and may delete it.
        ImageObject* following = image->next;
        if (!image->IsUsed() && !image->HasDecoder()) {
            bytes -= image->GetSize();
            RemoveImage(image);
        }
        image = following;
    }
}

void GlobalImageCache::CheckUsage() {
    TidyUp();
    const long used = GetUsed();
    // The check keeps the argument positive, since a negative count would empty the cache of all
    // unused images. With 3,000,000 bytes used and the first limit of 2,097,152, Free is asked for
    // 902,848. Images in use or with a decoder are skipped, so the total can stay above the limit.
    if (used > sSize) Free(used - sSize);
}

void GlobalImageCache::Finalize() {
    while (sFirstImage) RemoveImage(sFirstImage);
    // Images are removed above even while in use. One that is not ready for deletion stays in the
    // second list after this sweep.
    TidyUp();
}

bool GlobalImageCache::ShowObject(const char* pageURL, const char* objectURL, const char* name, int32_t width,
                                  int32_t height, PrefsEmbed& embed) {
    if (sFilter) return sFilter(PrefsEmbed::kImage, pageURL, objectURL, name, width, height, embed);
    return embed.mShowImages != 0;
}

// The image must be in the main list. It may be deleted before this returns, so callers must not
// touch it afterwards and must read its next pointer beforehand.
void GlobalImageCache::RemoveImage(ImageObject* image) {
    if (image->previous)
        image->previous->next = image->next;
    else
        sFirstImage = image->next;
    if (image->next)
        image->next->previous = image->previous;
    else
        sLastImage = image->previous;
    // Called once the image is unlinked, so a lookup of its handle from here on finds nothing. The
    // image's own links still hold the old neighbours until they are reset below.
    image->WillBeRemoved();
    image->next = nullptr;
    image->previous = sLastDeletedImage;
    if (sLastDeletedImage)
        sLastDeletedImage->next = image;
    else
        sFirstDeletedImage = image;
    sLastDeletedImage = image;
    // An image that is already finished is deleted at once; any other waits for a later sweep.
    TidyUp();
}

void GlobalImageCache::TidyUp() {
    for (ImageObject* image = sFirstDeletedImage; image;) {
        // Saved first because the image may be deleted in this pass.
        ImageObject* following = image->next;
        // An image that still answers false keeps its place and is asked again at the next sweep,
        // which Add, SetSize, CheckUsage and each removal start.
        if (image->IsDeleted()) {
            if (image->previous)
                image->previous->next = image->next;
            else
                sFirstDeletedImage = image->next;
            if (image->next)
                image->next->previous = image->previous;
            else
                sLastDeletedImage = image->previous;
            // The image is fully unlinked before its destructor runs, so it holds no pointer to
            // its former neighbours.
            image->next = image->previous = nullptr;
            delete image;
        }
        image = following;
    }
}

// ---- Users ----------------------------------------------------------------------------------

void* GlobalImageCache::Add(const char* url, const char* referer, const char* linkURL, FSSpec* archive, int32_t width,
                            int32_t height, PrefsEmbed& embedSettings, void* user, LListener* listener,
                            SInt8 reloadLevel, bool noFilter, Download* download) {
    TidyUp();
    if (!url) return nullptr;
    ImageObject* image = FindURL(url, referer);
    // An image's notifications may lead a user to ask again: that inner call gets nothing.
    if (sAddSemaphore > 0) return nullptr;
    // Raised before the image is touched and lowered after it returns, so it covers both branches
    // below.
    ++sAddSemaphore;
    if (image) {
        // Moves the image to the most recently used end. In a list A, B, C, asking for A gives B,
        // C, A.
        if (image != sLastImage) {
            // Must come before MoveAfter, which changes the image's next pointer. The image is not
            // the last one here, so next is not null.
            if (image == sFirstImage) sFirstImage = image->next;
            image->MoveAfter(sLastImage);
            sLastImage = image;
        }
        image->Add(referer, linkURL, archive, width, height, embedSettings, user, listener, reloadLevel, noFilter,
                   download);
    } else {
        // The current last image and null are handed over as the neighbours of the new one, which
        // becomes the end of the list below.
        image = new ImageObject(url, referer, linkURL, archive, width, height, embedSettings, user, listener,
                                reloadLevel, noFilter, sLastImage, nullptr, download);
        sLastImage = image;
        if (!sFirstImage) sFirstImage = image;
    }
    --sAddSemaphore;
    return image;
}

void* GlobalImageCache::Change(const char* url, const char* referer, const char* linkURL, FSSpec* archive, int32_t width,
                               int32_t height, PrefsEmbed& embedSettings, void* handle, void* user, LListener* listener,
                               SInt8 reloadLevel, bool noFilter) {
    ImageObject* image = Find(handle);
    // The handle is kept only if it is still listed; a stale one falls through to a fresh Add.
    if (reloadLevel == 0 && !noFilter && image && url && std::strcmp(image->GetURL(), url) == 0) return image;
    // The user leaves the old image before Add runs. With a null url that still happens, and the
    // result is null. The true asks to keep the listener, as the same one is passed to Add next.
    if (image) image->Remove(user, listener, true);
    return Add(url, referer, linkURL, archive, width, height, embedSettings, user, listener, reloadLevel, noFilter,
               nullptr);
}

void GlobalImageCache::Remove(void* handle, void* user, LListener* listener, bool keepListener) {
    if (ImageObject* image = Find(handle)) image->Remove(user, listener, keepListener);
}

void GlobalImageCache::Remove(LListener* listener) {
    for (ImageObject* image = sFirstImage; image;) {
        // Saved first because RemoveImage below may delete the image.
        ImageObject* following = image->next;
        image->Remove(listener);
        // An image whose response forbade caching goes with its last user.
        if (!image->IsUsed() && image->NotToBeCached()) RemoveImage(image);
        image = following;
    }
}

void GlobalImageCache::Stop(LListener* listener) {
    for (ImageObject* image = sFirstImage; image; image = image->next) image->Stop(listener);
}

// ---- Queries --------------------------------------------------------------------------------

bool GlobalImageCache::IsAnimation(void* handle) {
    ImageObject* image = Find(handle);
    return image && image->IsAnimation();
}

bool GlobalImageCache::IsAnimationRunning(void* handle, void* user) {
    ImageObject* image = Find(handle);
    return image && image->IsAnimationRunning(user);
}

void GlobalImageCache::StartAnimation(void* handle, void* user) {
    if (ImageObject* image = Find(handle)) image->StartAnimation(user, true);
}

void GlobalImageCache::StopAnimation(void* handle, void* user) {
    if (ImageObject* image = Find(handle)) image->StopAnimation(user);
}

void GlobalImageCache::StepAnimation(void* handle, void* user) {
    if (ImageObject* image = Find(handle)) image->StepAnimation(user);
}

bool GlobalImageCache::IsMissing(void* handle) {
    ImageObject* image = Find(handle);
    return !image || image->IsMissing();
}

bool GlobalImageCache::IsExternal(void* handle) {
    ImageObject* image = Find(handle);
    return image && image->IsExternal();
}

bool GlobalImageCache::IsFiltered(void* handle, void* user) {
    ImageObject* image = Find(handle);
    return !image || image->IsFiltered(user);
}

void GlobalImageCache::GetDimensions(void* handle, int32_t& width, int32_t& height, const char* altText) {
    // Set before the lookup so that the caller gets 0, 0 for an unlisted handle.
    width = height = 0;
    if (ImageObject* image = Find(handle)) image->GetDimensions(width, height, altText);
}

const char* GlobalImageCache::GetURL(void* handle) {
    ImageObject* image = Find(handle);
    return image ? image->GetURL() : nullptr;
}

// ---- Drawing --------------------------------------------------------------------------------

void GlobalImageCache::Draw(void* handle, void* user, Rect& box, const UniChar* altText, SInt16 textSize, bool printing,
                            RGBColor* textColor) {
    if (ImageObject* image = Find(handle)) image->Draw(user, box, altText, textSize, printing, textColor);
}

void GlobalImageCache::Draw(void* handle, void* user, Rect& clip, long left, long top, long width, long height,
                            bool repeatX, bool repeatY, long offsetX, long offsetY, bool printing) {
    if (ImageObject* image = Find(handle))
        image->Draw(user, clip, left, top, width, height, repeatX, repeatY, offsetX, offsetY, printing);
}

void GlobalImageCache::DrawBar(void* handle, void* user, Rect& box, long column, long columnWidth) {
    if (ImageObject* image = Find(handle)) image->DrawBar(user, box, column, columnWidth);
}

void GlobalImageCache::DrawIcon(void* handle, void* user, Rect& box) {
    if (ImageObject* image = Find(handle)) image->DrawIcon(user, box);
}

// ---- Saving ---------------------------------------------------------------------------------

OSErr GlobalImageCache::Save(void* handle, FSSpec& file) {
    ImageObject* image = Find(handle);
    if (!image) return paramErr;
    if (CHandleStream* data = image->GetRawData(); data && data->GetLength() > 0) {
        // The stream belongs to the image, so its position is noted, moved to the start for a
        // whole copy, and put back whether or not the copy succeeded.
        const SInt64 marker = data->GetMarker();
        data->SetMarker(0, streamFrom_Start);
        const OSErr result = CopyFile(data, file) == 0 ? noErr : ioErr;
        data->SetMarker(marker, streamFrom_Start);
        return result;
    }
    // Nothing kept: a local file is copied.
    CURL url(image->GetURL());
    std::string path;
    // URLtoMacPath returns a true value on failure, hence the negation; path is used only after it
    // succeeds.
    if (*image->GetURL() && url.GetSchemeType() == kURLFile && !CURL::URLtoMacPath(url, path))
        return CopyFile(FSSpec(path), file);
    return paramErr;
}

bool GlobalImageCache::OpenInHelper(void* handle) {
    ImageObject* image = Find(handle);
    if (!image || !*image->GetURL()) return false;
    CURL url(image->GetURL());
    std::string path;
    if (url.GetSchemeType() != kURLFile || CURL::URLtoMacPath(url, path)) return false;
    FSSpec file(path);
    // A file without an extension says nothing of its type: pictures are most often JPEG.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // Only the last path component is searched, so a dot in a folder name does not count:
    // /a.b/photo has no extension and is opened as JPEG. A path without a slash is searched whole,
    // because npos + 1 is 0.
    const bool hasExtension = name.find('.') != std::string::npos;
    return IConfigStartHelper(file, true, hasExtension ? nullptr : "image/jpeg");
}

// ---- Built-in icon URLs ---------------------------------------------------------------------

void GlobalImageCache::CreateURLForFileIcon(const FSSpec& file, bool isFolder, Str255 url) {
    // The two numbers that named a volume and a folder mean nothing here: they are zero, and
    // the item's path follows them.
    std::string text =
        std::string("internal-") + (isFolder ? "foldericon-" : "fileicon-") + "0000000000000000" + file.GetPath();
    // A Str255 holds its length in one byte, so 255 is the most it can carry. The file prefix and
    // zeros take 18 + 16 = 34 bytes, which leaves 221 for the path; a longer path loses its end.
    if (text.size() > 255) text.resize(255);
    // Pascal string: the length goes in byte 0, the text follows from byte 1, and no terminating
    // zero is written.
    url[0] = UInt8(text.size());
    std::memcpy(url + 1, text.data(), text.size());
}

void GlobalImageCache::CreateURLForParentFolderIcon(Str255 url) {
    static const char kURL[] = "internal-icon-parentfolder";
    // sizeof counts the literal's terminating zero, which is left out: 27 - 1 = 26 characters.
    url[0] = UInt8(sizeof kURL - 1);
    std::memcpy(url + 1, kURL, sizeof kURL - 1);
}
