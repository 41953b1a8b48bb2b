#pragma once

// GlobalImageCache: the one store of image objects in memory. Every user of an image goes
// through it: Add finds or makes the image for a URL and registers the user, and every later
// call takes the returned handle (the image object's address), which is looked up in the
// cache's list before use, so a handle to an image that is gone answers the stated default
// and does nothing else.
//
// Images stay after their last user has gone, most recently used last, until the memory
// they hold passes the byte limit (or memory runs short); they are then released from the
// least recently used end. An image still loading or decoding waits in a second list until
// it can be deleted. Main thread only.
//
// The limit is applied when it is set and whenever an image's request ends; this platform
// tells programs of no memory shortage, so there is no low-memory release.

#include "platform/toolbox/Types.h"

class Download;
class LListener;
class FSSpec;
class ImageObject;
struct PrefsEmbed;

// Whether the site settings show an object (kind, page URL, object URL, name, width,
// height, the page's embedding settings); installed by the program, which owns the filter.
using ImageFilterProc = bool (*)(SInt16 kind, const char* pageURL, const char* objectURL, const char* name,
                                 int32_t width, int32_t height, PrefsEmbed& embed);

class GlobalImageCache {
public:
    // Set-up and limit ------------------------------------------------------------------------
    static void SetSize(long limit);
    static long GetSize() { return sSize; }
    static long GetUsed();
    // Releases images not in use and without a decoder, least recently used first, until
    // `bytes` are freed; a negative count releases all of them.
    static void Free(long bytes);
    // Applies the limit (an image calls it when its request has ended).
    static void CheckUsage();
    static void Finalize();
    // The filter that decides whether a user sees an image. Without one, the page's
    // embedding settings alone decide (their show-images switch).
    static void SetFilter(ImageFilterProc filter) { sFilter = filter; }
    static bool ShowObject(const char* pageURL, const char* objectURL, const char* name, int32_t width, int32_t height,
                           PrefsEmbed& embed);

    // Users -------------------------------------------------------------------------------------
    // The image for the URL with the user added (made and loading when new); null without a
    // URL or while another Add runs (an image's notifications may lead a user to call it).
    static void* Add(const char* url, const char* referer, const char* linkURL, FSSpec* archive, int32_t width,
                     int32_t height, PrefsEmbed& embedSettings, void* user, LListener* listener, SInt8 reloadLevel,
                     bool noFilter, Download* download);
    // Keeps the handle when it already shows the URL and reloadLevel and noFilter are both 0;
    // otherwise moves the user from the old image to a fresh Add.
    static void* Change(const char* url, const char* referer, const char* linkURL, FSSpec* archive, int32_t width,
                        int32_t height, PrefsEmbed& embedSettings, void* handle, void* user, LListener* listener,
                        SInt8 reloadLevel, bool noFilter);
    static void Remove(void* handle, void* user, LListener* listener, bool keepListener);
    // Forgets a listener in every image; images then unused that may not be cached go.
    static void Remove(LListener* listener);
    static void Stop(LListener* listener);

    // Queries, each answering the default shown for a handle that is not listed -----------------
    static bool IsAnimation(void* handle);                     // false
    static bool IsAnimationRunning(void* handle, void* user);  // false
    static void StartAnimation(void* handle, void* user);      // forced start
    static void StopAnimation(void* handle, void* user);
    static void StepAnimation(void* handle, void* user);
    static bool IsMissing(void* handle);                                                            // true
    static bool IsExternal(void* handle);                                                           // false
    static bool IsFiltered(void* handle, void* user);                                               // true
    static void GetDimensions(void* handle, int32_t& width, int32_t& height, const char* altText);  // 0, 0
    static const char* GetURL(void* handle);                                                        // null

    // Drawing into the current port -------------------------------------------------------------
    // Scaled into box; a missing image draws its replacement with the alternative text.
    static void Draw(void* handle, void* user, Rect& box, const UniChar* altText, SInt16 textSize, bool printing,
                     RGBColor* textColor);
    // Tiled over (left, top, width, height) from (left + offsetX, top + offsetY), repeated in
    // the directions asked, clipped to clip.
    static void Draw(void* handle, void* user, Rect& clip, long left, long top, long width, long height, bool repeatX,
                     bool repeatY, long offsetX, long offsetY, bool printing);
    static void DrawBar(void* handle, void* user, Rect& box, long column, long columnWidth);
    static void DrawIcon(void* handle, void* user, Rect& box);

    // Saving ------------------------------------------------------------------------------------
    // Writes the image's bytes as loaded into the file (a local file's copy when no bytes
    // were kept); noErr, or the error of the copy; paramErr for an unlisted handle or when
    // there is nothing to write.
    [[nodiscard]] static OSErr Save(void* handle, FSSpec& file);
    // Opens a picture loaded from a local file in the desktop's application for its type; false
    // for an unlisted handle, a picture from elsewhere, or when nothing opened it.
    static bool OpenInHelper(void* handle);

    // Built-in icon URLs ------------------------------------------------------------------------
    // "internal-fileicon-" or "internal-foldericon-", then a file's path; at most 255 bytes.
    static void CreateURLForFileIcon(const FSSpec& file, bool isFolder, Str255 url);
    static void CreateURLForParentFolderIcon(Str255 url);

    // The image of a handle, or null when it is not listed.
    static ImageObject* Find(void* handle);
    // The image for url that may serve a page at referer (see ImageObject::AskedRemotely).
    static ImageObject* FindURL(const char* url, const char* referer);
    static bool IsLocalFileURL(const char* url);

private:
    static void RemoveImage(ImageObject* image);
    static void TidyUp();

    static ImageObject* sFirstImage;
    static ImageObject* sLastImage;
    static ImageObject* sFirstDeletedImage;
    static ImageObject* sLastDeletedImage;
    static long sSize;
    static ImageFilterProc sFilter;
    static SInt16 sAddSemaphore;
};
